// The ASIO family over the host layer: the list rules, host states, the real-time path and the
// engine's error paths through a simulated driver, and a tone through the built-in driver into
// the capture sink.
#include "AsioTestSupport.h"

#include "libs/ljudra/AsioSoundDriver.h"
#include "libs/ljudra/SampleConversion.h"
#include "base/Exceptions.h"
#include "platform/winaudio/AudioDevice.h"

#include <algorithm>
#include <cmath>

using namespace NSLjudraTest;
using namespace NSTrasko;

namespace {

// The key holds the whole name from the driver list, "ASIO Sim", after the "Trasko ASIO " prefix.
// The device name drops the leading "ASIO " instead.
constexpr char16_t kSimKey[] = u"Trasko ASIO ASIO Sim";

// Writes a constant into every enabled output.
class CConstantRenderer : public MSoundRenderer
{
public:
    void Render(uint32_t frames, const CBufferList&, const CBufferList& outputs, uint64_t, uint64_t, uint64_t,
                uint64_t) override
    {
        // Counted before the throw, so a render that fails still shows up in the count.
        ++fCalls;
        if (fThrow) {
            throw std::runtime_error("render failed");
        }
        for (float* out : outputs) {
            if (out != nullptr) {
                std::fill(out, out + frames, fValue);
            }
        }
    }
    float fValue{0.5f};
    std::atomic<int> fCalls{0};
    bool fThrow{false};
};

// Registers the ASIO family on top of the base fixture, which has already written the driver list
// and added the "sim" class. Registration reads both, so the base set-up has to come first.
class AsioDriver : public CAsioFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CAsioFixture::SetUp());
        RegisterASIODrivers(false);
    }
    void TearDown() override
    {
        // The open driver goes first, while its family, its class and the renderer it was given
        // still exist.
        fOpen.reset();
        UnregisterASIODrivers();
        // Drops the capture sink that the built-in driver test installs, so it does not reach the
        // next test.
        NSWinAudio::SetAudioDevices(nullptr);
        CAsioFixture::TearDown();
    }

    // Searches a copy of the registry's list. The returned pointer keeps the driver alive even if
    // it is unregistered afterwards.
    CRegisteredDriverPtr Find(const std::u16string& key)
    {
        for (auto& driver : Registry().GetDrivers()) {
            if (driver->GetInfo().fKey == key) {
                return driver;
            }
        }
        return nullptr;
    }

    // Null settings open the driver with its defaults. The result is borrowed from fOpen and dies
    // with it. Called while a driver is already open, it would open the new one before closing the
    // old, because the argument of reset is evaluated first.
    COpenASIOSoundDriver* OpenSim(const CSoundDriverSettings* settings = nullptr)
    {
        auto driver = Find(kSimKey);
        EXPECT_NE(driver, nullptr);
        fOpen.reset(settings != nullptr ? driver->OpenWithSettings(*settings, &fRenderer, nullptr)
                                        : driver->Open(&fRenderer, nullptr));
        return static_cast<COpenASIOSoundDriver*>(fOpen.get());
    }

    // Declared before fOpen, so it is destroyed after the open driver that renders through it.
    CConstantRenderer fRenderer;
    std::unique_ptr<CABCOpenSoundDriver> fOpen;
};

} // namespace

// A positive granularity is a step: 64 to 256 by 64 gives 64, 128, 192 and 256, and the preferred
// 96 is sorted in. Zero and negative values double from the minimum. Doubling does not add a
// maximum it misses: from 8 with a maximum of 40 the list is 8, 16, 32.
TEST(AsioLists, BufferSizeRules)
{
    struct Case
    {
        int32_t fMin, fMax, fPreferred, fGranularity;
        std::vector<uint32_t> fWant;
    };
    const Case cases[] = {
        {64, 2048, 256, -1, {64, 128, 256, 512, 1024, 2048}},
        {64, 256, 128, 0, {64, 128, 256}},
        {64, 256, 96, 64, {64, 96, 128, 192, 256}},                           // preferred sorted in
        {32, 8192, 256, 32, {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}}, // 256 steps: doubling
        {64, 1024, 96, -1, {64, 96, 128, 256, 512, 1024}},
        {0, 16, 16, -1, {1, 2, 4, 8, 16}},      // min 0 cannot loop
        {8, 40, 8, -5, {8, 16, 32}},            // negative steps double
        {1 << 30, 0x7FFFFFFF, 1 << 30, -1, {}}, // beyond the bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeASIOBufferSizes(c.fMin, c.fMax, c.fPreferred, c.fGranularity), c.fWant)
            << c.fMin << " " << c.fMax << " " << c.fPreferred << " " << c.fGranularity;
    }
    // Doubling from 2^0 to 2^16 makes 17 sizes, so here the built-in bound ends the list, not the
    // driver's maximum.
    EXPECT_EQ(MakeASIOBufferSizes(1, 0x7FFFFFFF, 1, -1).size(), 17u); // 1 .. 65536
}

TEST(AsioLists, PairMasksAndNearestRate)
{
    // The mask is fitted to the number of pairs that exist: three entries are cut to two, and one
    // entry is padded to three with false.
    EXPECT_EQ(BuildPairMask({true, false, true}, 2), (CPairMask{true, false}));
    EXPECT_EQ(BuildPairMask({true}, 3), (CPairMask{true, false, false}));
    CPairMask inputs{false, false};
    EnsureOneInputPair(inputs);
    EXPECT_EQ(inputs, (CPairMask{true, false}));
    // With no pairs at all, inputs may stay empty, but outputs get a first pair added, because an
    // open driver needs something to play into.
    CPairMask none;
    EnsureOneInputPair(none);
    EXPECT_TRUE(none.empty());
    EnsureOneOutputPair(none);
    EXPECT_EQ(none, (CPairMask{true}));
    // 47000 is 2900 away from 44100 and 1000 from 48000, so 48000 wins. 46050 is 1950 away from
    // both.
    EXPECT_EQ(NearestASIOSampleRate({44100, 48000, 96000}, 47000), 48000u);
    EXPECT_EQ(NearestASIOSampleRate({44100, 48000}, 46050), 44100u); // the earlier among equals
    EXPECT_EQ(NearestASIOSampleRate({96000}, 44100), 96000u);
}

TEST(AsioLists, DriverListFileIsBounded)
{
    // Two of the six lines are valid. The comment line, the line without a name, the one without
    // an equals sign and the one with a 200-character name are dropped without stopping the parse.
    // The trailing comment and the blanks around name and class are stripped.
    const std::string text = "# drivers\nASIO One = builtin\n  = nameless\nno equals sign\n"
                             "ASIO Two=sim # comment\n" +
                             std::string(200, 'x') + " = sim\n";
    const auto entries = NSWinAudio::ParseASIODriverList(text.data(), text.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fName, u"ASIO One");
    EXPECT_EQ(entries[1].fName, u"ASIO Two");
    EXPECT_EQ(entries[1].fClass, "sim");
    // The 500 lines are well formed and their names differ, so only the cap can shorten the
    // result.
    std::string many;
    for (int i = 0; i < 500; ++i) {
        many += 'D';
        many += std::to_string(i);
        many += " = sim\n";
    }
    EXPECT_EQ(NSWinAudio::ParseASIODriverList(many.data(), many.size()).size(), NSWinAudio::kMaxASIODrivers);
}

TEST_F(AsioDriver, RegistersListedDriversWithTheirKeysAndNames)
{
    std::vector<CRegisteredSoundDriverInfo> asio;
    // The registry also holds the null driver, so the entries are filtered by family before they
    // are counted.
    for (auto& driver : Registry().GetDrivers()) {
        if (driver->GetInfo().fFamily == u"ASIO") {
            asio.push_back(driver->GetInfo());
        }
    }
    // The order is that of the driver list file: the simulated driver first, then the built-in
    // one.
    ASSERT_EQ(asio.size(), 2u);
    EXPECT_EQ(asio[0].fKey, kSimKey);
    EXPECT_EQ(asio[0].fDeviceName, u"Sim");
    EXPECT_EQ(asio[1].fKey, u"Trasko ASIO ASIO Tavorin Output");
    EXPECT_EQ(asio[1].fDeviceName, u"Tavorin Output");
    EXPECT_TRUE(asio[0].fCanPlay && asio[0].fCanRecord && asio[0].fFlag3 && asio[0].fFlag4);
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);

    // A rescan brings back a driver missing from the registry.
    Registry().UnregisterDriver(Find(kSimKey).get());
    // The entry was taken straight out of the registry, behind the back of the ASIO layer. The
    // rescan therefore has to compare the list file with the registry itself.
    EXPECT_EQ(Find(kSimKey), nullptr);
    RescanASIODrivers();
    EXPECT_NE(Find(kSimKey), nullptr);
}

TEST_F(AsioDriver, HostStatesFollowOpenAndStop)
{
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);
    COpenASIOSoundDriver* open = OpenSim();
    EXPECT_EQ(GetASIOHostState(), kASIOHostRunning);
    EXPECT_EQ(fRenderer.fCalls.load(), 1); // half 1 rendered before the driver starts
    open->Engine().Stop();
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);
    open->Engine().Stop(); // harmless twice
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);
    fOpen.reset();
    // With no driver open and the family gone the host is idle. Registering the family again is
    // enough to return it to the listed state.
    UnregisterASIODrivers();
    EXPECT_EQ(GetASIOHostState(), kASIOHostIdle);
    RegisterASIODrivers(false);
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);
}

// The expected values come from the defaults in TSimConfig: the current rate 48000 and the
// preferred size 256. Two inputs make one pair and four outputs make two, of which the first is
// switched on.
TEST_F(AsioDriver, DefaultOpenUsesPreferredSizeAndFirstPairs)
{
    COpenASIOSoundDriver* open = OpenSim();
    const CSoundDriverSettings settings = open->GetSettings();
    EXPECT_EQ(settings.fSampleRate, 48000u);
    EXPECT_EQ(settings.fBufferSize, 256u);
    EXPECT_EQ(settings.fInputPairs, (CPairMask{true}));
    EXPECT_EQ(settings.fOutputPairs, (CPairMask{true, false}));
    EXPECT_EQ(settings.fMonitors.size(), 2u);
    const COpenSoundDriverInfo info = open->GetInfo();
    // The simulated driver accepts these two rates and refuses the others, so they are what the
    // engine may offer.
    EXPECT_EQ(info.fSampleRates, (std::vector<uint32_t>{44100, 48000}));
    EXPECT_EQ(info.fBufferSizes, (std::vector<uint32_t>{64, 128, 256, 512, 1024, 2048}));
    EXPECT_EQ(info.fInputNames, (std::vector<std::u16string>{u"In 1", u"In 2"}));
    EXPECT_EQ(info.fOutputNames.size(), 4u);
    // The second clock has an empty name in the configuration, so the engine makes one from its
    // index.
    EXPECT_EQ(info.fClockSources, (std::vector<std::u16string>{u"Internal", u"Clock Source 1"}));
    // Latencies arrive in frames and are reported in whole microseconds, rounded down: 64 frames
    // at 48000 are 1333 and 128 frames are 2666.
    EXPECT_EQ(open->GetInputLatency(), 64u * 1000000 / 48000);
    EXPECT_EQ(open->GetOutputLatency(), 128u * 1000000 / 48000);
    // Opening counts as a format change. Taking the notice clears it, which is why later tests
    // discard it before they watch for a new one.
    EXPECT_TRUE(open->TakeFormatChanged());
    EXPECT_FALSE(open->TakeFormatChanged());
    EXPECT_TRUE(open->HasControlPanel());
    EXPECT_FALSE(open->HasHardwareControls());
}

TEST_F(AsioDriver, SettingsFallBackToWhatTheDriverOffers)
{
    Sim().fConfig.fRate = 0; // no rate yet: 44100 is chosen
    // Each value here is one the driver cannot provide: the rate, the size, input pair 1, output
    // pair 2 and clock 7. None of them may make the open fail.
    CSoundDriverSettings wanted(96000, 333, {false, true}, {false, false, true}, 7, false, {});
    COpenASIOSoundDriver* open = OpenSim(&wanted);
    const CSoundDriverSettings settings = open->GetSettings();
    EXPECT_EQ(settings.fSampleRate, 44100u);            // 96000 unsupported: the first listed rate
    EXPECT_EQ(settings.fBufferSize, 256u);              // not in the list: preferred
    EXPECT_EQ(settings.fInputPairs, (CPairMask{true})); // pair 1 does not exist: the first pair
    // Four outputs make pairs 0 and 1. Cutting the request to two pairs leaves none enabled, so
    // the first is switched on.
    EXPECT_EQ(settings.fOutputPairs, (CPairMask{true, false}));
    EXPECT_EQ(settings.fClockSource, 0u);
    // The starting value -1 shows that SetClockSource was not called.
    EXPECT_EQ(Sim().fSelectedClock, -1); // source 0 already current
}

// Follows one buffer switch through four situations: normal, lock held elsewhere, renderer
// throwing, and after that failure. The driver must get its output-ready call in all four, whether
// or not anything was rendered.
TEST_F(AsioDriver, BufferSwitchConvertsAndSignalsOnceEvenWhenBusy)
{
    COpenASIOSoundDriver* open = OpenSim();
    CSimDriver* sim = Sim().fCurrent;
    ASSERT_NE(sim, nullptr);
    const int frames = sim->Frames();
    // One enabled pair each way gives four buffer infos: slots 0 and 1 are the inputs, slots 2 and
    // 3 the outputs.
    ASSERT_EQ(sim->Infos().size(), 4u); // two inputs, two outputs
    // Every sample of both outputs in one half of the double buffer.
    auto silent = [&](int half) {
        for (size_t slot : {size_t{2}, size_t{3}}) {
            const std::vector<int32_t>& buffer = sim->Buffer(slot, half);
            if (buffer.size() != static_cast<size_t>(frames) ||
                std::any_of(buffer.begin(), buffer.end(), [](int32_t v) { return v != 0; })) {
                return false;
            }
        }
        return true;
    };
    // Taken as a baseline, because the counts below matter only relative to the state after
    // opening.
    const int ready = Sim().fOutputReady;
    sim->Switch(0);
    EXPECT_EQ(Sim().fOutputReady, ready + 1);
    // The first call was made while opening, for half 1. This switch adds the second.
    EXPECT_EQ(fRenderer.fCalls.load(), 2);
    // Half of 2147483647 is 1073741823.5, and the conversion truncates it to 1073741823.
    EXPECT_EQ(sim->Buffer(2, 0)[0], static_cast<int32_t>(0.5 * 2147483647.0));
    EXPECT_EQ(sim->Buffer(3, 0)[frames - 1], static_cast<int32_t>(0.5 * 2147483647.0));

    // The control thread holds the lock: silence, no render, still one output-ready.
    ASSERT_TRUE(open->Engine().Lock().TryLock());
    // The switch runs on the thread that holds the lock, so the engine may only try the lock:
    // waiting for it would hang the test. Half 0 still holds 0.5 from the switch before, so the
    // zeros checked below must have been written by this one.
    sim->Switch(0);
    open->Engine().Lock().Unlock();
    EXPECT_EQ(Sim().fOutputReady, ready + 2);
    EXPECT_EQ(fRenderer.fCalls.load(), 2);
    EXPECT_TRUE(silent(0));

    // A renderer failure: silence from then on, and Idle reports the driver as not ready.
    fRenderer.fThrow = true;
    sim->Switch(1);
    fRenderer.fThrow = false;
    sim->Switch(1);
    // The third call is the one that threw. The switch after it did not reach the renderer,
    // although the renderer would have worked again.
    EXPECT_EQ(fRenderer.fCalls.load(), 3);
    EXPECT_EQ(Sim().fOutputReady, ready + 4);
    EXPECT_TRUE(silent(1));
    // Asked twice to show that the failure lasts: the first exception does not clear it.
    for (int i = 0; i < 2; ++i) {
        try {
            open->Idle();
            ADD_FAILURE() << "Idle did not throw";
        } catch (const NSCorvel::XNotReady&) {}
    }
}

// A reset request reaches the engine from inside the driver's own callback. Restarting unloads
// that driver, so doing it at once would delete the object whose function is still running. The
// request is therefore noted, and Idle carries it out later.
TEST_F(AsioDriver, ResetRequestIsCarriedOutByIdleOnly)
{
    COpenASIOSoundDriver* open = OpenSim();
    (void)open->TakeFormatChanged();
    // Each load constructs a new simulated driver, so this count shows restarts.
    const int loads = Sim().fLoads;
    EXPECT_EQ(Sim().fCurrent->Message(NSWinAudio::kAsioSelectorSupported, NSWinAudio::kAsioResetRequest), 1);
    EXPECT_EQ(Sim().fCurrent->Message(NSWinAudio::kAsioSelectorSupported, NSWinAudio::kAsioSupportsTimeCode), 0);
    EXPECT_EQ(Sim().fCurrent->Message(NSWinAudio::kAsioEngineVersion, 0), 2);
    EXPECT_EQ(Sim().fCurrent->Message(NSWinAudio::kAsioResetRequest, 0), 1);
    EXPECT_EQ(Sim().fLoads, loads); // nothing restarted yet
    // The generation goes up by one for a start, which lets others notice a restart without
    // looking at the driver.
    const uint32_t generation = CASIOEngine::GetStartGeneration();
    open->Idle();
    EXPECT_EQ(Sim().fLoads, loads + 1);
    EXPECT_EQ(CASIOEngine::GetStartGeneration(), generation + 1);
    EXPECT_TRUE(open->TakeFormatChanged());
    open->Idle();
    EXPECT_EQ(Sim().fLoads, loads + 1); // once per request

    // A request while the engine is stopped is dropped by the stop.
    Sim().fCurrent->Message(NSWinAudio::kAsioResetRequest, 0);
    open->Engine().Stop();
    open->Idle();
    EXPECT_EQ(Sim().fLoads, loads + 1);
}

// The engine compares the rate in the time info with its own. The same rate gives no notice, a new
// one is stored and reported, and repeating it is then no change.
TEST_F(AsioDriver, TimeInfoRateChangeRaisesFormatChangedOnce)
{
    COpenASIOSoundDriver* open = OpenSim();
    (void)open->TakeFormatChanged();
    Sim().fCurrent->SwitchWithTime(0, 48000.0);
    EXPECT_FALSE(open->TakeFormatChanged());
    Sim().fCurrent->SwitchWithTime(1, 44100.0);
    EXPECT_TRUE(open->TakeFormatChanged());
    EXPECT_EQ(open->GetSettings().fSampleRate, 44100u);
    Sim().fCurrent->SwitchWithTime(0, 44100.0);
    EXPECT_FALSE(open->TakeFormatChanged());
}

TEST_F(AsioDriver, FailingCreateBuffersKeepsThePreviousSettings)
{
    CSoundDriverSettings first(48000, 512, {true}, {true, false}, 0, false, {});
    COpenASIOSoundDriver* open = OpenSim(&first);
    EXPECT_EQ(open->GetSettings().fBufferSize, 512u);
    // Only size 1024 fails, so going back to the earlier 512 frames can succeed.
    Sim().fConfig.fFailBufferSizes = {1024};
    CSoundDriverSettings second(44100, 1024, {true}, {false, true}, 0, false, {});
    (void)open->TakeFormatChanged();
    // The failure stays inside as long as the earlier settings can be brought back. They return as
    // a whole: rate and output pairs are undone too, although only the size was refused.
    EXPECT_NO_THROW(open->SetSettings(second));
    const CSoundDriverSettings now = open->GetSettings();
    EXPECT_EQ(now.fBufferSize, 512u);
    EXPECT_EQ(now.fSampleRate, 48000u);
    EXPECT_EQ(now.fOutputPairs, (CPairMask{true, false}));
    EXPECT_EQ(GetASIOHostState(), kASIOHostRunning);
    // The notice is raised even though the settings are the same as before, since the engine was
    // stopped and started on the way.
    EXPECT_TRUE(open->TakeFormatChanged());

    // When the previous settings fail too, the failure is raised and the driver is stopped.
    Sim().fConfig.fFailing = {"CreateBuffers"};
    // Now CreateBuffers fails for all sizes, so the way back is closed as well.
    EXPECT_THROW(open->SetSettings(second), NSCorvel::XOpen);
    EXPECT_EQ(GetASIOHostState(), kASIOHostListed);
}

// Each case breaks one step of the open sequence or one value the driver reports. Whatever the
// step, the exception must leave no loaded driver behind.
TEST_F(AsioDriver, DriverFailuresStopAndUnloadBeforeTheyLeave)
{
    struct Case
    {
        const char* fWhat;
        std::function<void(TSimConfig&)> fSetup;
    };
    const Case cases[] = {
        {"odd channel count", [](TSimConfig& c) { c.fOutputs = 3; }},
        {"one output", [](TSimConfig& c) { c.fOutputs = 0; }},
        {"huge channel count", [](TSimConfig& c) { c.fInputs = 1 << 20; }},
        {"null buffer pointer", [](TSimConfig& c) { c.fNullBuffer = true; }},
        {"create fails", [](TSimConfig& c) { c.fFailing = {"CreateBuffers"}; }},
        {"start fails", [](TSimConfig& c) { c.fFailing = {"Start"}; }},
        {"init fails", [](TSimConfig& c) { c.fInitFails = true; }},
        {"latencies fail", [](TSimConfig& c) { c.fFailing = {"GetLatencies"}; }},
        {"preferred size out of range", [](TSimConfig& c) { c.fPreferred = 0; }},
    };
    auto driver = Find(kSimKey);
    for (const Case& c : cases) {
        // A fresh state keeps the faults of one case out of the next. This is possible here
        // because no driver is loaded between cases; replacing the state under a live driver would
        // lose fCurrent.
        Sim() = TSimState();
        c.fSetup(Sim().fConfig);
        // The result is wrapped so that an open that succeeds by mistake is closed again and does
        // not leak.
        EXPECT_ANY_THROW(std::unique_ptr<CABCOpenSoundDriver>(driver->Open(&fRenderer, nullptr))) << c.fWhat;
        EXPECT_EQ(GetASIOHostState(), kASIOHostListed) << c.fWhat;
        // The destructor of the simulated driver clears this pointer, so null means the driver was
        // unloaded.
        EXPECT_EQ(Sim().fCurrent, nullptr) << c.fWhat;
    }
}

TEST_F(AsioDriver, DirectMonitoringRecords)
{
    COpenASIOSoundDriver* open = OpenSim();
    EXPECT_TRUE(open->CanMonitorInputs());
    open->SetInputMonitor(1, CDirectMonitorSetting(1, 1.0f, 0, 12.0f));
    ASSERT_EQ(Sim().fMonitors.size(), 1u);
    EXPECT_EQ(Sim().fMonitors[0].input, 1);
    EXPECT_EQ(Sim().fMonitors[0].output, 0);
    // The top of the integer range stands for +12 dB.
    EXPECT_EQ(Sim().fMonitors[0].gain, 2147483647);
    EXPECT_EQ(Sim().fMonitors[0].pan, 2147483647);
    EXPECT_EQ(Sim().fMonitors[0].state, 1);
    CDirectMonitorSetting stored;
    open->GetInputMonitor(1, stored);
    EXPECT_EQ(stored, CDirectMonitorSetting(1, 1.0f, 0, 12.0f));
    // A gain that is not a number is treated as the lowest level, -100 dB. That is 112 dB below
    // the top: 2147483647 times 10^(-112/20) gives 5394. Pan maps -1 to 0 and +1 to 2147483647.
    open->SetInputMonitor(0, CDirectMonitorSetting(1, -1.0f, 0, std::nanf("")));
    EXPECT_EQ(Sim().fMonitors[1].pan, 0);
    EXPECT_EQ(Sim().fMonitors[1].gain, 5394); // -100 dB
    // Refused requests and channels past the inputs store nothing.
    Sim().fConfig.fCanMonitor = false;
    open->SetInputMonitor(0, CDirectMonitorSetting(0, 0.0f, 0, 0.0f));
    open->GetInputMonitor(0, stored);
    // Still the setting of the accepted call above, so the refused one did not overwrite it.
    EXPECT_EQ(stored.fOn, 1);
    open->SetInputMonitor(9, CDirectMonitorSetting(1, 0.0f, 0, 0.0f));
    EXPECT_EQ(Sim().fMonitors.size(), 2u);
}

TEST_F(AsioDriver, ControlPanelRestartsOnlyAnUnchangedRunningEngine)
{
    COpenASIOSoundDriver* open = OpenSim();
    // Plays the user changing the preferred size from 256 to 512 while the panel is open. The
    // engine has to restart to take it up.
    Sim().fCurrent->fOnPanel = [] { Sim().fConfig.fPreferred = 512; };
    EXPECT_TRUE(open->ShowControlPanel());
    EXPECT_EQ(open->GetSettings().fBufferSize, 512u);
    // The engine restarted meanwhile: nothing more happens.
    Sim().fCurrent->fOnPanel = [open] { open->Engine().Restart(); };
    // The hook's own restart accounts for the one extra load. The generation has moved by the time
    // the panel returns, so ShowControlPanel does not restart again and answers false.
    const int loads = Sim().fLoads;
    EXPECT_FALSE(open->ShowControlPanel());
    EXPECT_EQ(Sim().fLoads, loads + 1);
}

// The built-in driver over the capture sink, pumped by hand: what the renderer wrote comes out
// of the device bit for bit, in order, with no gap between buffer halves.
TEST_F(AsioDriver, BuiltinDriverPlaysBitExactIntoTheCaptureSink)
{
    auto sink = std::make_shared<NSWinAudio::CCaptureSink>(u"Capture", false, std::vector<uint32_t>{44100});
    // Installed before the driver is opened, so that the built-in driver plays into this sink.
    NSWinAudio::SetAudioDevices(sink);
    class CRamp : public MSoundRenderer
    {
    public:
        void Render(uint32_t frames, const CBufferList&, const CBufferList& outputs, uint64_t, uint64_t, uint64_t,
                    uint64_t) override
        {
            for (uint32_t i = 0; i < frames; ++i, ++fNext) {
                // A ramp in steps of 37 that wraps at 65000: the first values are -32500/32768 and
                // -32463/32768. Each left sample is an exact 16-bit level, so a lost, repeated or
                // swapped frame shows up in the comparison.
                const float value = static_cast<float>(static_cast<int64_t>(fNext * 37 % 65000) - 32500) / 32768.0f;
                fLeft.push_back(value);
                fRight.push_back(-value * 1.5f); // overloads: saturates, never wraps
                outputs[0][i] = fLeft.back();
                outputs[1][i] = fRight.back();
            }
        }
        uint64_t fNext{0};
        std::vector<float> fLeft, fRight;
    } ramp;
    auto driver = Find(u"Trasko ASIO ASIO Tavorin Output");
    ASSERT_NE(driver, nullptr);
    CSoundDriverSettings settings(44100, 128, {}, {true}, 0, false, {});
    std::unique_ptr<CABCOpenSoundDriver> open(driver->OpenWithSettings(settings, &ramp, nullptr));
    EXPECT_EQ(open->GetSettings().fBufferSize, 128u);
    EXPECT_EQ(open->GetInfo().fOutputNames, (std::vector<std::u16string>{u"Left", u"Right"}));
    // The blocks add up to 640 frames, five buffers of 128. They end at 100, 128, 428, 429 and
    // 640, so most reads start or stop inside a buffer and one crosses several.
    for (uint32_t block : {100u, 28u, 300u, 1u, 211u}) {
        ASSERT_TRUE(sink->Pump(block));
    }
    const std::vector<int16_t> captured = sink->TakeCaptured();
    ASSERT_EQ(captured.size(), 640u * 2);
    // The renderer may have worked ahead of the sink, so it can hold more than 640 frames. Only
    // the first 640 are compared.
    ASSERT_GE(ramp.fLeft.size(), 640u);
    std::vector<int16_t> want(640 * 2);
    FloatPairToInterleavedInt16(ramp.fLeft.data(), ramp.fRight.data(), want.data(), 640);
    EXPECT_EQ(captured, want);
    open.reset();
    // With the driver closed nothing feeds the sink, so there is nothing to pump.
    EXPECT_FALSE(sink->Pump(10));
}

// A process that ends while a driver is loaded (the display gone, exit called from a library)
// runs the static destructors with the driver still there; it must end, not crash.
TEST_F(AsioDriver, ExitWithADriverLoadedEndsCleanly)
{
    // In this style the child process runs the test binary anew instead of continuing from a fork,
    // which is needed when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit skips TearDown and the fixture's destructor, so the driver stays loaded while
    // statics are destroyed. Code 3 tells this exit from a crash or a normal end.
    EXPECT_EXIT(
        {
            OpenSim();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(AsioDriver, IdlePollsTheRateEveryThreeSeconds)
{
    // Static, because the clock function below captures nothing and may outlive this test's
    // locals.
    static std::atomic<uint32_t> now{0xFFFFF000u}; // close to the wrap of the millisecond clock
    SetClockSource([] { return now.load(); });
    COpenASIOSoundDriver* open = OpenSim();
    (void)open->TakeFormatChanged();
    open->Idle(); // the first Idle polls
    EXPECT_FALSE(open->TakeFormatChanged());
    // Changed without any callback, so only a poll can find it. At 2000 ms after the first poll it
    // is too early; at 3500 ms the three seconds are over.
    Sim().fConfig.fRate = 44100;
    now += 2000;
    open->Idle();
    EXPECT_FALSE(open->TakeFormatChanged()); // not yet
    now += 1500;                             // past the wrap
    open->Idle();
    EXPECT_TRUE(open->TakeFormatChanged());
    EXPECT_EQ(open->GetSettings().fSampleRate, 44100u);
}

TEST_F(AsioDriver, HardwareControlSkipsDriversWithoutADevice)
{
    // The fixture registered the family with false. It has to be removed before it can be
    // registered again with true, which filters by device.
    UnregisterASIODrivers();
    Sim().fConfig.fHasIdentity = true;
    Sim().fConfig.fIdentifier = u"";
    RegisterASIODrivers(true);
    EXPECT_EQ(Find(kSimKey), nullptr);
    EXPECT_NE(Find(u"Trasko ASIO ASIO Tavorin Output"), nullptr); // no identity interface: kept
    Sim().fConfig.fIdentifier = u"DEV-A";
    RescanASIODrivers();
    EXPECT_NE(Find(kSimKey), nullptr);
    // A rescan also takes entries away: the driver is still in the list file, but its identifier
    // is empty again.
    Sim().fConfig.fIdentifier = u"";
    RescanASIODrivers();
    EXPECT_EQ(Find(kSimKey), nullptr);
}
