// Registry, periodic thread, null driver and the open-driver handle with its fallback.
#include "TestSupport.h"

#include "libs/ljudra/NullSoundDriver.h"
#include "libs/ljudra/OpenSoundDriverHandle.h"
#include "libs/ljudra/PeriodicCallbackThread.h"

using namespace NSLjudraTest;
using namespace NSTrasko;
using Clock = std::chrono::steady_clock;

namespace {

double MeanIntervalMs(const std::vector<TRenderCall>& calls, size_t from)
{
    const auto span = calls.back().fWhen - calls[from].fWhen;
    return std::chrono::duration<double, std::milli>(span).count() / static_cast<double>(calls.size() - 1 - from);
}

} // namespace

using DriverRegistry = CLjudraFixture;

TEST_F(DriverRegistry, StartsWithTheNullDriverAndRejectsDuplicateKeys)
{
    auto drivers = Registry().GetDrivers();
    ASSERT_EQ(drivers.size(), 1u);
    const CRegisteredSoundDriverInfo info = drivers[0]->GetInfo();
    EXPECT_EQ(info.fKey, u"Trasko Null Driver");
    EXPECT_EQ(info.fFamily, u"Off");
    EXPECT_EQ(info.fDeviceName, u"No Sound");

    // A refused driver is deleted.
    struct CWatchedDriver : CTestRegisteredDriver
    {
        explicit CWatchedDriver(bool& deleted)
            : CTestRegisteredDriver(u"Trasko Null Driver", u"Other"), fDeleted(deleted)
        {}
        ~CWatchedDriver() override { fDeleted = true; }
        bool& fDeleted;
    };
    bool deleted = false;
    EXPECT_FALSE(Registry().RegisterDriver(std::make_unique<CWatchedDriver>(deleted)));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Registry().TakeListChanged());
    EXPECT_EQ(Registry().GetDrivers().size(), 1u);

    CTestRegisteredDriver* added = nullptr;
    AddTestDriver(added, u"k1", u"One");
    EXPECT_TRUE(Registry().TakeListChanged());
    EXPECT_FALSE(Registry().TakeListChanged());
    Registry().UnregisterFamily(u"MME");
    EXPECT_FALSE(Registry().TakeListChanged());
    Registry().UnregisterFamily(u"Test");
    EXPECT_TRUE(Registry().TakeListChanged());
    EXPECT_EQ(Registry().GetDrivers().size(), 1u);
}

TEST_F(DriverRegistry, RemovedDriverStaysAliveWhileHeld)
{
    CTestRegisteredDriver* added = nullptr;
    auto held = AddTestDriver(added, u"k1", u"One");
    Registry().UnregisterDriver(added);
    EXPECT_EQ(Registry().GetDrivers().size(), 1u);
    EXPECT_EQ(held->GetInfo().fKey, u"k1");
}

// Records that differ in any one field are unequal: the masks by length and bits, the monitors
// by count and by each of their four fields; a monitor's floats equal when neither is less or
// greater than the other (-0 and 0 alike).
TEST(DriverModelRecords, OneDifferentFieldMakesSettingsUnequal)
{
    const CSoundDriverSettings base(48000, 256, {true, false}, {true}, 1, true,
                                    {CDirectMonitorSetting(1, 0.5f, 2, -6.0f)});
    struct Case
    {
        const char* what;
        void (*change)(CSoundDriverSettings&);
        bool equal;
    };
    const Case cases[] = {
        {"sample rate", [](CSoundDriverSettings& s) { s.fSampleRate = 44100; }, false},
        {"buffer size", [](CSoundDriverSettings& s) { s.fBufferSize = 512; }, false},
        {"an input pair's bit", [](CSoundDriverSettings& s) { s.fInputPairs[1] = true; }, false},
        {"the input mask's length", [](CSoundDriverSettings& s) { s.fInputPairs.push_back(false); }, false},
        {"an output pair's bit", [](CSoundDriverSettings& s) { s.fOutputPairs[0] = false; }, false},
        {"the output mask's length", [](CSoundDriverSettings& s) { s.fOutputPairs.push_back(false); }, false},
        {"clock source", [](CSoundDriverSettings& s) { s.fClockSource = 0; }, false},
        {"monitoring on", [](CSoundDriverSettings& s) { s.fMonitoringOn = false; }, false},
        {"monitor count", [](CSoundDriverSettings& s) { s.fMonitors.emplace_back(); }, false},
        {"monitor on", [](CSoundDriverSettings& s) { s.fMonitors[0].fOn = 0; }, false},
        {"monitor pan", [](CSoundDriverSettings& s) { s.fMonitors[0].fPan = 0.25f; }, false},
        {"monitor output pair", [](CSoundDriverSettings& s) { s.fMonitors[0].fOutputPair = 3; }, false},
        {"monitor gain", [](CSoundDriverSettings& s) { s.fMonitors[0].fGainDB = -5.0f; }, false},
    };
    for (const Case& c : cases) {
        CSoundDriverSettings other = base;
        c.change(other);
        EXPECT_EQ(other == base, c.equal) << c.what;
        EXPECT_EQ(base == other, c.equal) << c.what;
    }
    CSoundDriverSettings zero = base, negativeZero = base;
    zero.fMonitors[0].fPan = 0.0f;
    negativeZero.fMonitors[0].fPan = -0.0f;
    EXPECT_TRUE(zero == negativeZero);
}

TEST(DriverModelRecords, DefaultsEqualityAndBufferSets)
{
    const CSoundDriverSettings a, b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.fSampleRate, 44100u);
    EXPECT_EQ(a.fBufferSize, 1024u);
    CSoundDriverSettings monitoring;
    monitoring.fMonitoringOn = true;
    EXPECT_FALSE(a == monitoring);
    EXPECT_EQ(CDirectMonitorSetting(1, 0.5f, 2, 0.0f), CDirectMonitorSetting(1, 0.5f, 2, -0.0f));
    EXPECT_FALSE(CDirectMonitorSetting(1, 0.5f, 2, 0.0f) == CDirectMonitorSetting(1, 0.25f, 2, 0.0f));

    const CScratchBufferSet set(4096, CPairMask{false, true}, CPairMask{true});
    ASSERT_EQ(set.GetInputBuffers().size(), 4u);
    EXPECT_EQ(set.GetInputBuffers()[0], nullptr);
    EXPECT_EQ(set.GetInputBuffers()[1], nullptr);
    EXPECT_EQ(set.GetInputBuffers()[2], set.GetInputBuffers()[3]);
    EXPECT_EQ(set.GetOutputBuffers()[0], set.GetOutputBuffers()[1]);
    EXPECT_EQ(set.GetInputPairs(), (CPairMask{false, true}));
    EXPECT_EQ(set.GetOutputPairs(), CPairMask{true});

    const COpenSoundDriverInfo info;
    EXPECT_EQ(info.fSampleRates, std::vector<uint32_t>{44100});
    EXPECT_EQ(info.fClockSources, std::vector<std::u16string>{u"Internal"});
    EXPECT_TRUE(info.fInputNames.empty());

    EXPECT_EQ(TicksToMilliseconds(6), 100u);
    EXPECT_EQ(MillisecondsToTicks(1000), 60u);
    // Nine days of uptime in milliseconds would overflow 32-bit tick arithmetic.
    EXPECT_EQ(MillisecondsToTicks(777600000ull), 46656000ull);
}

TEST(PeriodicCallbackThread, CallsAtOnceThenEveryPeriodWithoutCatchingUp)
{
    struct TState
    {
        std::vector<Clock::time_point> fCalls;
        std::mutex fLock;
        int fSlowCalls = 1;
    } state;
    auto callback = [](CPeriodicCallbackThread& thread) {
        auto* s = static_cast<TState*>(thread.GetContext());
        std::lock_guard<std::mutex> guard(s->fLock);
        s->fCalls.push_back(Clock::now());
        if (s->fSlowCalls > 0) {
            --s->fSlowCalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(70)); // three periods late
        }
    };
    CPeriodicCallbackThread thread(callback, &state, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    thread.Stop();

    std::lock_guard<std::mutex> guard(state.fLock);
    ASSERT_GE(state.fCalls.size(), 5u);
    // The late first call is followed at once by one call, then the schedule restarts.
    const auto gap1 = state.fCalls[1] - state.fCalls[0];
    const auto gap2 = state.fCalls[2] - state.fCalls[1];
    EXPECT_GE(gap1, std::chrono::milliseconds(69));
    EXPECT_GE(gap2, std::chrono::milliseconds(15));
    // About 20 ms apart afterwards, never a burst.
    for (size_t i = 3; i < state.fCalls.size(); ++i) {
        EXPECT_GE(state.fCalls[i] - state.fCalls[i - 1], std::chrono::milliseconds(15));
    }
}

TEST(PeriodicCallbackThread, FirstCallComesAtOnceAndStopDoesNotWaitForThePeriod)
{
    std::atomic<int> calls{0};
    const auto start = Clock::now();
    CPeriodicCallbackThread thread(
        [](CPeriodicCallbackThread& t) { ++*static_cast<std::atomic<int>*>(t.GetContext()); }, &calls, 4000);
    ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }, 3000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    const auto stopStart = Clock::now();
    thread.Stop();
    EXPECT_LT(Clock::now() - stopStart, std::chrono::milliseconds(2000));
    EXPECT_EQ(calls.load(), 1);
}

TEST(PeriodicCallbackThread, RunsAtNormalPriorityWhenRealTimeIsRefused)
{
    SetRealtimeRefusedForTesting(true);
    std::atomic<int> calls{0};
    {
        CPeriodicCallbackThread thread(
            [](CPeriodicCallbackThread& t) { ++*static_cast<std::atomic<int>*>(t.GetContext()); }, &calls, 5);
        EXPECT_TRUE(WaitFor([&] { return calls.load() >= 5; }));
        EXPECT_FALSE(thread.HasRealtimePriority());
    }
    SetRealtimeRefusedForTesting(false);
}

using NullDriver = CLjudraFixture;

TEST_F(NullDriver, RendersSilenceInFixedBlocksAtAudioPace)
{
    CRecordingRenderer renderer;
    CNullRegisteredDriver registered;
    std::unique_ptr<CABCOpenSoundDriver> driver(registered.Open(&renderer, nullptr));
    EXPECT_TRUE(driver->TakeFormatChanged());
    EXPECT_FALSE(driver->TakeFormatChanged());
    const CSoundDriverSettings settings = driver->GetSettings();
    EXPECT_EQ(settings.fSampleRate, 44100u);
    EXPECT_EQ(settings.fBufferSize, 4096u);
    EXPECT_EQ(settings.fInputPairs, CPairMask{true});
    EXPECT_EQ(settings.fOutputPairs, CPairMask{true});
    EXPECT_EQ(driver->GetInputLatency(), 92879u);
    EXPECT_EQ(driver->GetInfo().fInputNames.size(), 2u);

    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= 5; }));
    const auto calls = renderer.Calls();
    for (const auto& call : calls) {
        EXPECT_EQ(call.fFrames, 4096u);
        ASSERT_EQ(call.fInputs.size(), 2u);
        ASSERT_EQ(call.fOutputs.size(), 2u);
        EXPECT_EQ(call.fInputs[0], call.fInputs[1]);
        EXPECT_EQ(call.fOutputs[0], call.fOutputs[1]);
        EXPECT_NE(call.fInputs[0], call.fOutputs[0]);
        EXPECT_EQ(call.fInputs[0][0], 0.0f);
        for (uint64_t t : call.fTimes) {
            EXPECT_EQ(t, 0u);
        }
    }
    // Audio pace: never faster than the period (93 ms), and below twice the period even on a
    // machine loaded many times over (a period taken from another buffer size falls outside).
    EXPECT_GE(MeanIntervalMs(calls, 0), 85.0);
    EXPECT_LE(MeanIntervalMs(calls, 0), 185.0);

    // A smaller buffer restarts the thread with a shorter period.
    CSoundDriverSettings smaller = settings;
    smaller.fBufferSize = 1024;
    driver->SetSettings(smaller);
    EXPECT_TRUE(driver->TakeFormatChanged());
    EXPECT_EQ(driver->GetInputLatency(), 1024u * 1000000 / 44100);
    const size_t before = renderer.Count();
    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= before + 10; }));
    const auto later = renderer.Calls();
    EXPECT_EQ(later.back().fFrames, 1024u);
    EXPECT_GE(MeanIntervalMs(later, before + 1), 20.0);
    EXPECT_LE(MeanIntervalMs(later, before + 1), 70.0); // 23 ms a period; the old one was 93
}

TEST_F(NullDriver, PicksTheNearestCandidateRate)
{
    struct Case
    {
        uint32_t fWanted;
        uint32_t fRate;
    };
    for (const Case c :
         {Case{50000, 48000}, Case{46050, 44100}, Case{1000000, 192000}, Case{0, 44100}, Case{90000, 88200}}) {
        EXPECT_EQ(CNullOpenSoundDriver::NearestRate(c.fWanted), c.fRate) << c.fWanted;
    }
}

TEST_F(NullDriver, ARendererThatThrowsStopsRenderingAndFailsIdle)
{
    CRecordingRenderer renderer;
    renderer.fThrow = true;
    CNullRegisteredDriver registered;
    CSoundDriverSettings fast(44100, 1024, {}, {}, 0, false, {});
    std::unique_ptr<CABCOpenSoundDriver> driver(registered.Open(&renderer, nullptr));
    driver->SetSettings(fast);
    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(renderer.Count(), 1u);
    try {
        driver->Idle();
        FAIL() << "Idle must throw";
    } catch (const std::exception& e) {
        EXPECT_TRUE(NSLjudra2::IsAudioDriverNotReady(e));
    }
}

using Handle = CLjudraFixture;

TEST_F(Handle, FailedOpenFallsBackToTheSilentTimerThread)
{
    CTestRegisteredDriver* test = nullptr;
    auto registered = AddTestDriver(test, u"k1", u"Broken");
    test->fOpenThrows = true;
    CRecordingRenderer renderer;
    COpenSoundDriverHandle handle(registered, &renderer, nullptr);
    EXPECT_TRUE(handle.IsFailed());
    EXPECT_TRUE(handle.TakeFormatChanged());
    EXPECT_FALSE(handle.TakeFormatChanged());
    const CSoundDriverSettings settings = handle.GetSettings();
    EXPECT_EQ(settings.fSampleRate, 44100u);
    EXPECT_EQ(settings.fBufferSize, 5120u);
    EXPECT_EQ(handle.GetInputLatency(), 0u);
    EXPECT_EQ(handle.GetInfo(), COpenSoundDriverInfo());

    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= 4; }));
    const auto calls = renderer.Calls();
    for (const auto& call : calls) {
        EXPECT_EQ(call.fFrames, 5120u);
        EXPECT_TRUE(call.fInputs.empty());
        EXPECT_TRUE(call.fOutputs.empty());
    }
    // 5120 frames at 44100 Hz are 116 ms; the 25 ms tick rounds that up to about 125 ms.
    EXPECT_GE(MeanIntervalMs(calls, 0), 110.0);
    EXPECT_LE(MeanIntervalMs(calls, 0), 230.0);
}

TEST_F(Handle, DriverIdleFailureBecomesNotReadyWithItsText)
{
    CTestRegisteredDriver* test = nullptr;
    auto registered = AddTestDriver(test, u"k1", u"Flaky");
    CRecordingRenderer renderer;
    COpenSoundDriverHandle handle(registered, &renderer, nullptr);
    ASSERT_FALSE(handle.IsFailed());
    EXPECT_EQ(handle.GetInputLatency(), 1111u);
    test->fLastOpened->fInputLatency = 3333; // what the driver says later
    EXPECT_EQ(handle.GetInputLatency(), 3333u);
    test->fLastOpened->fIdleThrows = true;
    try {
        handle.Idle();
        FAIL() << "Idle must throw";
    } catch (const std::exception& e) {
        EXPECT_TRUE(NSLjudra2::IsAudioDriverNotReady(e));
        EXPECT_STREQ(e.what(), "device vanished");
    }
    EXPECT_TRUE(handle.IsFailed());
    EXPECT_EQ(handle.GetInputLatency(), 3333u); // the last answer read from the driver
}

TEST_F(Handle, ReleasesNestAndUnpairedReopensAreIgnored)
{
    CTestRegisteredDriver* test = nullptr;
    auto registered = AddTestDriver(test, u"k1", u"Device");
    CRecordingRenderer renderer;
    COpenSoundDriverHandle handle(registered, &renderer, nullptr);
    ASSERT_EQ(test->fOpenCount, 1);

    handle.ReopenDriver(nullptr); // nothing to undo
    EXPECT_EQ(handle.GetReleaseCount(), 0u);
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kOpen);

    handle.ReleaseDriver();
    handle.ReleaseDriver();
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kReleased);
    handle.SetSettings(CSoundDriverSettings()); // ignored while released
    EXPECT_EQ(handle.GetSettings().fSampleRate, 48000u);
    handle.ReopenDriver(nullptr);
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kReleased);
    EXPECT_EQ(test->fOpenCount, 1);
    handle.ReopenDriver(nullptr);
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kOpen);
    EXPECT_EQ(test->fOpenCount, 2);
    EXPECT_TRUE(handle.TakeFormatChanged());
}

TEST_F(Handle, FallbackRequestsWhileReleasedOrFailedChangeNothing)
{
    CTestRegisteredDriver* test = nullptr;
    auto registered = AddTestDriver(test, u"k1", u"Device");
    CRecordingRenderer renderer;
    COpenSoundDriverHandle handle(registered, &renderer, nullptr);
    handle.ReleaseDriver();
    handle.SwitchToFallback(); // the watchdog may ask at any time
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kReleased);
    handle.ReopenDriver(nullptr);
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kOpen);
    handle.SwitchToFallback();
    handle.SwitchToFallback();
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kFailed);
    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= 1; }));
}

TEST_F(Handle, SwitchingAReleasedHandleStopsItsFallback)
{
    CTestRegisteredDriver* first = nullptr;
    CTestRegisteredDriver* second = nullptr;
    auto a = AddTestDriver(first, u"k1", u"First");
    auto b = AddTestDriver(second, u"k2", u"Second");
    CRecordingRenderer renderer;
    COpenSoundDriverHandle handle(a, &renderer, nullptr);
    handle.ReleaseDriver();
    ASSERT_TRUE(WaitFor([&] { return renderer.Count() >= 1; }));
    handle.SwitchDriver(b, nullptr);
    EXPECT_EQ(handle.GetState(), COpenSoundDriverHandle::kOpen);
    EXPECT_EQ(handle.GetReleaseCount(), 0u);
    const size_t count = renderer.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(renderer.Count(), count); // the test driver never renders; the fallback is gone
}
