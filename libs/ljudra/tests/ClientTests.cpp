// The audio client: notices from Idle, the busy guard, switching, settings records and the
// watchdog, over the null driver and test drivers.
#include "TestSupport.h"

#include "Ljudra.h"
#include "libs/ljudra/AudioCardClient.h"
#include "libs/ljudra/DriverSpec.h"
#include "platform/winaudio/AudioDevice.h"

#include <cstring>
#include <thread>
#include <vector>

using namespace NSLjudraTest;
using namespace NSLjudra2;

namespace {

// No audio devices: the MME family lists nothing.
class CNoDevices : public NSWinAudio::IAudioDevices
{
public:
    std::vector<NSWinAudio::TAudioDeviceInfo> ListOutputs() override { return {}; }
    NSWinAudio::EFormatSupport QueryOutput(uint32_t, uint32_t) override
    {
        return NSWinAudio::EFormatSupport::kUnsupported;
    }
    // Refuses every open: the reason goes into result and the stream is null, so a caller that got
    // this far sees kBadDevice and has nothing to release.
    std::unique_ptr<NSWinAudio::IAudioStream> OpenOutput(uint32_t, uint32_t, uint32_t, NSWinAudio::IAudioSource&,
                                                         NSWinAudio::EOpenResult* result) override
    {
        *result = NSWinAudio::EOpenResult::kBadDevice;
        return nullptr;
    }
};

// Notices must reach the host on the thread that calls Idle, never on an audio thread.
class CHostRenderer : public IRenderer
{
public:
    // Every test declares its renderer before its client, so the client is destroyed first and
    // this check also covers notices delivered while the client shuts down.
    ~CHostRenderer() { EXPECT_EQ(fNoticesOffHostThread.load(), 0); }
    // May run on a driver's own thread while the test thread reads the counters, which is why the
    // fields it touches are atomic. The exception comes last, after the sizes are stored and the
    // buffers filled, so a throwing call still counts as a render.
    void Render(IClient*, uint32_t frames, float** inputs, uint32_t inputCount, const CTimeInfo*, float** outputs,
                uint32_t outputCount, const CTimeInfo*) override
    {
        // The count rises before the sizes are stored, so a count of 2 proves only that the first
        // call has finished storing. Tests that read the sizes wait for two calls for this reason.
        ++fRenders;
        fLastFrames = frames;
        fLastInputCount = inputCount;
        fLastOutputCount = outputCount;
        fLastHadArrays = inputs != nullptr && outputs != nullptr;
        // A call without channels may carry no array at all, so the array and then each channel
        // pointer are checked before the fill.
        if (outputs != nullptr) {
            for (uint32_t i = 0; i < outputCount; ++i) {
                if (outputs[i] != nullptr) {
                    std::fill(outputs[i], outputs[i] + frames, 0.25f);
                }
            }
        }
        if (fThrow) {
            throw std::runtime_error("host renderer failed");
        }
    }
    void OnDriverFailed(IClient*) override
    {
        CheckThread();
        ++fFailed;
    }
    void OnDriverFormatChanged(IClient* client, const CDriverSettings* settings) override
    {
        CheckThread();
        ++fFormatChanged;
        // The record is copied because the tests read it after the notice has returned. It is
        // copied before the nested Idle below, so it holds the settings of this notice even if
        // that call were to bring another.
        std::memcpy(&fLastSettings, settings, sizeof(fLastSettings));
        if (fIdleFromNotice) {
            fNestedIdleCode = client->Idle();
        }
    }
    void OnDriverListChanged(IClient*) override
    {
        CheckThread();
        ++fListChanged;
    }
    // Only counts a notice that arrives on a foreign thread; the destructor turns the count into a
    // test failure.
    void CheckThread()
    {
        if (std::this_thread::get_id() != fHostThread) {
            ++fNoticesOffHostThread;
        }
    }

    // Taken at construction, so a renderer has to be built on the same thread that later calls
    // Idle.
    const std::thread::id fHostThread{std::this_thread::get_id()};
    std::atomic<int> fNoticesOffHostThread{0};

    std::atomic<int> fRenders{0};
    std::atomic<uint32_t> fLastFrames{0};
    std::atomic<uint32_t> fLastInputCount{0};
    std::atomic<uint32_t> fLastOutputCount{0};
    std::atomic<bool> fLastHadArrays{false};
    std::atomic<bool> fThrow{false};
    // Plain integers are enough from here on: notices come in on the host thread, which is also
    // the one that reads them.
    int fFailed{0};
    int fFormatChanged{0};
    int fListChanged{0};
    bool fIdleFromNotice{false};
    uint32_t fNestedIdleCode{0};
    CDriverSettings fLastSettings{};
};

// The clock source is a function without state of its own, so the fake time lives here. It counts
// milliseconds: the watchdog's five seconds appear as steps of 5000 in the test below.
std::atomic<uint32_t> gFakeNow{1000};
uint32_t FakeClock() { return gFakeNow.load(); }

// Gives each test a fresh library on a machine without audio devices. The null driver is then spec
// 0, and a driver added by a test is spec 1.
class ClientTest : public ::testing::Test
{
protected:
    // The device list is replaced before the library is created, so that the real devices of the
    // machine running the tests do not get into the driver list and shift the indexes given to
    // SpecAt.
    void SetUp() override
    {
        NSWinAudio::SetAudioDevices(std::make_shared<CNoDevices>());
        uint32_t code = 0;
        fLibrary = Ljudra_Create("ILjudra2", nullptr, &code);
        ASSERT_EQ(code, kLjudraSuccess);
        fUser = std::make_unique<NSTrasko::CSoundDriverRegistryUser>();
    }
    // Clients are locals of the test bodies and are gone by now. The real clock comes back even if
    // the watchdog test stopped halfway, and the device list is put back only after the library
    // has been deleted.
    void TearDown() override
    {
        NSTrasko::SetClockSource(nullptr);
        fUser.reset();
        delete fLibrary;
        NSWinAudio::SetAudioDevices(nullptr);
    }

    // The vector of specs dies with this call, so the caller gets a clone of its own instead of a
    // pointer into the vector. Each call asks the library again, which is how a driver added since
    // SetUp is found.
    std::unique_ptr<IDriverSpec> SpecAt(size_t index)
    {
        uint32_t code = 0;
        std::unique_ptr<IVector<const IDriverSpec*>> specs(fLibrary->GetDriverSpecs(&code));
        EXPECT_EQ(code, kLjudraSuccess);
        EXPECT_LT(index, specs->GetCount());
        return std::unique_ptr<IDriverSpec>(specs->GetData()[index]->Clone(&code));
    }

    // The registry takes ownership; the pointer returned is only for steering the driver, such as
    // making its next open throw, and is valid as long as the driver stays registered.
    CTestRegisteredDriver* AddDriver(const std::u16string& key)
    {
        auto driver = std::make_unique<CTestRegisteredDriver>(key, key);
        CTestRegisteredDriver* listed = driver.get();
        EXPECT_TRUE(fUser->Registry().RegisterDriver(std::move(driver)));
        return listed;
    }

    // Checks only that a client was created. Whether its driver runs is a separate answer, left in
    // working for the test to judge: 1 for a running driver, 0 for one that failed.
    std::unique_ptr<IClient> Open(IRenderer& renderer, const IDriverSpec* spec, uint32_t* working)
    {
        uint32_t code = 0;
        std::unique_ptr<IClient> client(fLibrary->OpenClient(&renderer, nullptr, spec, working, &code));
        EXPECT_EQ(code, kLjudraSuccess);
        return client;
    }

    ILjudra* fLibrary{nullptr};
    std::unique_ptr<NSTrasko::CSoundDriverRegistryUser> fUser;
};

} // namespace

TEST_F(ClientTest, NullDriverRendersAndTheFirstIdleReportsTheFormat)
{
    CHostRenderer renderer;
    auto spec = SpecAt(0);
    // Starts at a value that is neither 0 nor 1, so the check below proves that the call wrote it.
    uint32_t working = 9;
    auto client = Open(renderer, spec.get(), &working);
    EXPECT_EQ(working, 1u);
    // Waiting for the second call makes sure the first has stored its sizes before they are read.
    ASSERT_TRUE(WaitFor([&] { return renderer.fRenders.load() >= 2; }));
    EXPECT_EQ(renderer.fLastFrames.load(), 4096u);
    EXPECT_EQ(renderer.fLastInputCount.load(), 2u);
    EXPECT_EQ(renderer.fLastOutputCount.load(), 2u);

    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFormatChanged, 1);
    EXPECT_EQ(renderer.fLastSettings.fSampleRate, 44100u);
    EXPECT_EQ(renderer.fLastSettings.fBufferSize, 4096u);
    EXPECT_EQ(renderer.fLastSettings.fInputEnables[0], 1u);
    EXPECT_EQ(renderer.fLastSettings.fApplyDirectMonitoring, 0u);
    // The format notice is used up by the first Idle, so a second one without any change in
    // between must leave the count at 1.
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFormatChanged, 1);
    EXPECT_EQ(renderer.fFailed, 0);

    uint32_t code = 0;
    std::unique_ptr<IDriverSpec> current(client->GetDriverSpec(&code));
    uint32_t equal = 0;
    // The client hands back a spec object of its own, so the two are compared by IsEqual and not
    // by address.
    current->IsEqual(spec.get(), &equal);
    EXPECT_EQ(equal, 1u);
    std::unique_ptr<IVector<uint32_t>> rates(client->GetSampleRates(&code));
    ASSERT_EQ(rates->GetCount(), 5u);
    EXPECT_EQ(rates->GetData()[4], 192000u);
}

TEST_F(ClientTest, ARendererThatThrowsIsReportedOnceAndSilenceGoesOn)
{
    CHostRenderer renderer;
    renderer.fThrow = true;
    auto spec = SpecAt(0);
    uint32_t working = 0;
    auto client = Open(renderer, spec.get(), &working);
    // The host hears of it from the first Idle after the driver has caught the exception.
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_EQ(client->Idle(), kLjudraSuccess);
        return renderer.fFailed > 0;
    }));
    // The renderer still throws at this point, so the fallback's calls throw as well, yet the
    // failure stays a single notice.
    EXPECT_EQ(renderer.fFailed, 1);
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFailed, 1);
    // The handle's fallback keeps calling, in 5120-frame blocks without channels.
    const int before = renderer.fRenders.load();
    // Two more calls, so that at least one made after the failure was reported has stored its
    // frame and channel counts.
    ASSERT_TRUE(WaitFor([&] { return renderer.fRenders.load() >= before + 2; }));
    EXPECT_EQ(renderer.fLastFrames.load(), 5120u);
    EXPECT_EQ(renderer.fLastOutputCount.load(), 0u);
    EXPECT_FALSE(renderer.fLastHadArrays.load());
}

// A driver that never calls back is declared failed on the second of two Idles more than five
// seconds apart; one that calls back again while the watchdog suspects it clears the suspicion, so
// that a later stall takes two such Idles again.
TEST_F(ClientTest, WatchdogDeclaresASilentDriverFailedAfterTwoIdlesFiveSecondsApart)
{
    // One Idle at a given fake time, with the total of failure notices expected after it. The
    // total does not go back to zero between steps, so the last step of the first scenario shows
    // that a dead driver is not reported again.
    struct Step
    {
        uint32_t fAt;
        bool fCallsBack; // the driver renders a buffer just before this Idle
        int fFailures;
    };
    // Five seconds must be exceeded, not just reached. In the first scenario 6001 is 5001 after
    // the start and raises the suspicion; 11001 is exactly 5000 later and does nothing; 11002 is
    // 5001 later and declares the failure. In the second, the callback at 7000 clears the
    // suspicion raised at 6001, so 12001 only suspects anew, 17001 is again exactly 5000 later,
    // and 17002 fails.
    const struct
    {
        const char* fWhat;
        std::vector<Step> fSteps;
    } scenarios[] = {
        {"a driver that never calls back",
         {{1000, false, 0},
          {5000, false, 0},
          {6001, false, 0},
          {9000, false, 0},
          {11001, false, 0},
          {11002, false, 1},
          {30000, false, 1}}},
        {"a driver that calls back while suspected",
         {{6001, false, 0},
          {7000, true, 0},
          {8000, false, 0},
          {12001, false, 0},
          {17001, false, 0},
          {17002, false, 1}}},
    };
    NSTrasko::SetClockSource(&FakeClock);
    CTestRegisteredDriver* driver = AddDriver(u"watched");
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.fWhat);
        // Set back before the client is opened, since the previous scenario left the clock far
        // ahead and the watchdog measures from the opening time.
        gFakeNow = 1000;
        CHostRenderer renderer;
        auto spec = SpecAt(1);
        uint32_t working = 0;
        auto client = Open(renderer, spec.get(), &working);
        ASSERT_EQ(working, 1u);
        for (const Step& step : scenario.fSteps) {
            gFakeNow = step.fAt;
            // The callback comes after the clock has moved and before Idle, so this Idle sees a
            // driver that has just rendered.
            if (step.fCallsBack) {
                driver->fLastOpened->CallBack();
            }
            EXPECT_EQ(client->Idle(), kLjudraSuccess);
            EXPECT_EQ(renderer.fFailed, step.fFailures) << "at " << step.fAt;
        }
    }
}

// Without a hardware device every hardware slot answers the tunnelled not-found code; the
// gain-safe indicator does so whatever its mode, since the device is checked first.
TEST_F(ClientTest, HardwareSlotsWithoutAHardwareDeviceAnswerNotFound)
{
    CHostRenderer renderer;
    auto spec = SpecAt(0);
    uint32_t working = 0;
    auto client = Open(renderer, spec.get(), &working);
    uint32_t padded = 0;
    // The first answer serves as the reference for all the others. It is only required to lie in
    // the tunnelled range, so the test does not fix the exact code.
    const uint32_t notFound = client->GetGainSafePaddedChannel(0, &padded);
    EXPECT_GE(notFound, kLjudraTunnelBase);
    float db = 0.0f;
    // The calls are made while the table is built, in the order written; the loop below merely
    // compares the codes they returned.
    const struct
    {
        const char* fSlot;
        uint32_t fCode;
    } cases[] = {
        {"padding", client->GetGainSafePaddingDB(0, &db)},
        {"routing", client->SetGainSafeRoutingEnable(0, 1)},
        {"indicator 777", client->SetGainSafeIndicator(777)},
        {"indicator 779", client->SetGainSafeIndicator(779)},
        {"indicator 780", client->SetGainSafeIndicator(780)},
        {"indicator 0", client->SetGainSafeIndicator(0)},
        {"channel indicator", client->SetChannelActiveIndicator(0, 1)},
        {"direct monitoring", client->DisableDirectMonitoring()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fCode, notFound) << c.fSlot;
    }
}

// Two ways of calling back into the client. From inside ShowControlPanel the client is busy and
// the nested Idle is refused; from inside a notice that Idle delivers, the nested Idle must
// succeed, so the guard is no longer held when notices go out.
TEST_F(ClientTest, GuardedOperationsRefuseReentryButNoticesMayCallBack)
{
    CTestRegisteredDriver* driver = AddDriver(u"panel");
    CHostRenderer renderer;
    renderer.fIdleFromNotice = true;
    auto spec = SpecAt(1);
    uint32_t working = 0;
    auto client = Open(renderer, spec.get(), &working);
    IClient* raw = client.get();
    uint32_t nested = 0;
    // Runs while ShowControlPanel is still on the stack, which is the moment the guard has to
    // refuse.
    driver->fLastOpened->fOnPanel = [&] { nested = raw->Idle(); };
    EXPECT_EQ(client->ShowControlPanel(), kLjudraSuccess);
    EXPECT_EQ(nested, kLjudraNotReady);

    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    // The notice must be marked as delivered before the host is called. Otherwise the nested Idle
    // would find it still pending and deliver it again, each time one level deeper.
    EXPECT_EQ(renderer.fFormatChanged, 1);
    EXPECT_EQ(renderer.fNestedIdleCode, kLjudraSuccess);
}

// Separates two kinds of failure. A spec that matches no registered driver is an error, and the
// out value is left alone; a driver that is found but cannot open is a success with working set to
// 0.
TEST_F(ClientTest, SwitchingToNothingOrToABrokenDriver)
{
    CTestRegisteredDriver* broken = AddDriver(u"broken");
    broken->fOpenThrows = true;
    CHostRenderer renderer;
    auto nullSpec = SpecAt(0);
    auto brokenSpec = SpecAt(1);
    uint32_t working = 0;
    auto client = Open(renderer, nullSpec.get(), &working);
    // Uses up the notices of the first opening, so that they cannot be mixed up with those of the
    // switches below.
    EXPECT_EQ(client->Idle(), kLjudraSuccess);

    CDriverSpecRecord record{};
    // Built by hand with a key that no registered driver has, because the library lists specs of
    // existing drivers only.
    CDriverSpecImpl missing(u"no such key", record);
    working = 7;
    EXPECT_EQ(client->SetDriverSpec(&missing, &working), kLjudraNotFound);
    EXPECT_EQ(working, 7u);

    EXPECT_EQ(client->SetDriverSpec(brokenSpec.get(), &working), kLjudraSuccess);
    EXPECT_EQ(working, 0u);
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFailed, 0); // the caller was told through the out value

    // The failed switch must leave the client usable: going back to the null driver brings working
    // back to 1.
    EXPECT_EQ(client->SetDriverSpec(nullSpec.get(), &working), kLjudraSuccess);
    EXPECT_EQ(working, 1u);
}

TEST_F(ClientTest, AReopenThatFailsIsReportedThroughTheOutValueOnly)
{
    CTestRegisteredDriver* driver = AddDriver(u"fickle");
    CHostRenderer renderer;
    auto spec = SpecAt(1);
    uint32_t working = 0;
    auto client = Open(renderer, spec.get(), &working);
    ASSERT_EQ(working, 1u);
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    ASSERT_EQ(client->ReleaseDriver(), kLjudraSuccess);
    driver->fOpenThrows = true;
    working = 7;
    EXPECT_EQ(client->ReopenDriver(&working), kLjudraSuccess);
    EXPECT_EQ(working, 0u);
    // Two Idles, so that a failure notice held back until the second one would be caught too.
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFailed, 0); // the caller was told through the out value
    // The failed driver renders silence from the fallback, and a later switch brings it back.
    driver->fOpenThrows = false;
    EXPECT_EQ(client->SetDriverSpec(spec.get(), &working), kLjudraSuccess);
    EXPECT_EQ(working, 1u);
}

// A change of the list is reported once for the whole library, to whichever client calls Idle
// first after it. The test checks just the sum and leaves open which of the two hears of it.
TEST_F(ClientTest, OnlyOneOfTwoClientsHearsOfOneListChange)
{
    CHostRenderer first, second;
    auto spec = SpecAt(0);
    uint32_t working = 0;
    auto a = Open(first, spec.get(), &working);
    auto b = Open(second, spec.get(), &working);
    AddDriver(u"arrives");
    a->Idle();
    b->Idle();
    EXPECT_EQ(first.fListChanged + second.fListChanged, 1);
}

// Enables in a record are a fixed array of bytes, one per channel pair; converted, they become a
// mask that ends at the last enabled pair. Pair 3 alone gives a mask of 4, no enabled pair gives
// an empty one.
TEST_F(ClientTest, SettingsRecordsConvertPairByPair)
{
    CDriverSettings record{};
    record.fSampleRate = 48000;
    record.fBufferSize = 512;
    record.fInputEnables[3] = 1;
    // Every channel setting is switched on, so the monitor counts below follow from the length of
    // the mask and not from channels that happen to be off.
    for (auto& c : record.fChannelSettings) {
        c.fOn = 1;
    }
    const NSTrasko::CSoundDriverSettings settings = ConvertSettingsRecord(record);
    EXPECT_EQ(settings.fInputPairs, (NSTrasko::CPairMask{false, false, false, true}));
    EXPECT_TRUE(settings.fOutputPairs.empty());
    // One monitoring record per channel of every pair the mask holds, enabled or not.
    EXPECT_EQ(settings.fMonitors.size(), 8u);

    record.fInputEnables[0] = 1;
    record.fInputEnables[1] = 1;
    record.fInputEnables[2] = 1;
    EXPECT_EQ(ConvertSettingsRecord(record).fMonitors.size(), 8u);
    record.fInputEnables[1] = 0;
    record.fInputEnables[3] = 0;
    // With pairs 0 and 2 enabled the mask ends after pair 2: three pairs, the middle one off, and
    // so six monitoring records.
    EXPECT_EQ(ConvertSettingsRecord(record).fInputPairs, (NSTrasko::CPairMask{true, false, true}));
    EXPECT_EQ(ConvertSettingsRecord(record).fMonitors.size(), 6u);
    record.fInputEnables[1] = 1;
    record.fInputEnables[3] = 1;

    CHostRenderer renderer;
    auto spec = SpecAt(0);
    uint32_t code = 0;
    uint32_t working = 0;
    CDriverSettings bad = record;
    bad.fOutputEnables[0] = 2;
    // Opening with settings is stricter than SetSettings below: an enable byte other than 0 or 1
    // makes it fail, and no client is returned.
    EXPECT_EQ(fLibrary->OpenClientWithSettings(&renderer, nullptr, spec.get(), &bad, &working, &code), nullptr);
    EXPECT_EQ(code, kLjudraInvalidArgument);
    EXPECT_EQ(fLibrary->OpenClient(nullptr, nullptr, spec.get(), &working, &code), nullptr);
    EXPECT_EQ(code, kLjudraInvalidArgument);

    // An enable byte of 2 given to SetSettings disables the pair.
    auto client = Open(renderer, spec.get(), &working);
    CDriverSettings current{};
    // Starts from the settings in force, so that the enable byte and the buffer size are the only
    // fields that differ.
    ASSERT_EQ(client->GetSettings(&current), kLjudraSuccess);
    current.fOutputEnables[0] = 2;
    current.fBufferSize = 1024;
    ASSERT_EQ(client->SetSettings(&current, &working), kLjudraSuccess);
    CDriverSettings after{};
    client->GetSettings(&after);
    EXPECT_EQ(after.fOutputEnables[0], 0u);
    EXPECT_EQ(after.fBufferSize, 1024u);
}

// Values far outside the usual range must neither fail the call nor reach the driver as they are.
// Whatever is asked for, the settings read back have a rate other than 0 and a buffer of 32 to
// 16384 frames.
TEST_F(ClientTest, OddSettingsNeverBreakTheClient)
{
    CHostRenderer renderer;
    auto spec = SpecAt(0);
    uint32_t working = 0;
    auto client = Open(renderer, spec.get(), &working);
    struct Case
    {
        uint32_t fRate;
        uint32_t fFrames;
    };
    // Covers zero, the largest 32-bit value, and a usable value paired with a buffer that is too
    // small or too large. Each pair goes through both SetSettings and a switch with settings, on
    // the same client.
    for (const Case c : {Case{0, 0}, Case{0xFFFFFFFF, 0xFFFFFFFF}, Case{44100, 1}, Case{1, 100000}}) {
        CDriverSettings settings{};
        ASSERT_EQ(client->GetSettings(&settings), kLjudraSuccess);
        settings.fSampleRate = c.fRate;
        settings.fBufferSize = c.fFrames;
        EXPECT_EQ(client->SetSettings(&settings, &working), kLjudraSuccess) << c.fRate;
        EXPECT_EQ(client->SetDriverSpecWithSettings(spec.get(), &settings, &working), kLjudraSuccess);
        EXPECT_EQ(client->Idle(), kLjudraSuccess);
        CDriverSettings after{};
        ASSERT_EQ(client->GetSettings(&after), kLjudraSuccess);
        EXPECT_NE(after.fSampleRate, 0u);
        EXPECT_GE(after.fBufferSize, 32u);
        EXPECT_LE(after.fBufferSize, 16384u);
    }
    const int before = renderer.fRenders.load();
    // The last odd settings are still in force here, so a further render shows that the driver
    // kept running through all of them.
    EXPECT_TRUE(WaitFor([&] { return renderer.fRenders.load() > before; }));
}

// With a host window the families are listed ASIO, DirectSound, MME after the null driver; a
// machine without an audio device lists none of them, the built-in ASIO driver included.
TEST(DriverFamilies, ListedInOrderAndOnlyWhereTheyCanPlay)
{
    // Only the address matters: it stands in as the host window.
    static int window = 0;
    struct Case
    {
        const char* fName;
        std::shared_ptr<NSWinAudio::IAudioDevices> fDevices;
        std::vector<std::u16string> fFamilies;
    } cases[] = {
        {"one device",
         std::make_shared<NSWinAudio::CCaptureSink>(u"Card", false),
         {u"Off", u"ASIO", u"DX", u"DX", u"MME"}},
        {"no device", std::make_shared<CNoDevices>(), {u"Off"}},
    };
    // The devices are set before each library is created, since the list of families depends on
    // what is present then. The DX family appears twice for one device: once as the default output
    // and once as the device itself.
    for (const Case& c : cases) {
        NSWinAudio::SetAudioDevices(c.fDevices);
        CCreateParams params{&window, 0};
        uint32_t code = 0;
        std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", &params, &code));
        ASSERT_EQ(code, kLjudraSuccess) << c.fName;
        std::unique_ptr<IVector<const IDriverSpec*>> specs(library->GetDriverSpecs(&code));
        ASSERT_EQ(code, kLjudraSuccess);
        std::vector<std::u16string> families;
        for (uint32_t i = 0; i < specs->GetCount(); ++i) {
            CDriverSpecRecord record;
            specs->GetData()[i]->GetRecord(&record);
            families.emplace_back(record.fFamily);
        }
        EXPECT_EQ(families, c.fFamilies) << c.fName;
        // The list of specs is released before the library that supplied it.
        specs.reset();
        library.reset();
    }
    NSWinAudio::SetAudioDevices(nullptr);
}
