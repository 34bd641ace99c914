// The MME family over the waveOut-shaped queue, with the in-process capture sink standing in
// for the sound card.
#include "TestSupport.h"

#include "Ljudra.h"
#include "libs/ljudra/MMESoundDriver.h"
#include "libs/ljudra/SampleConversion.h"
#include "platform/winaudio/AudioDevice.h"

using namespace NSLjudraTest;
using namespace NSLjudra2;

namespace {

// A ramp on the left, its mirror on the right, continuing across calls.
float RampValue(uint64_t frame)
{
    // Steps by 7/32768 per frame from -30000/32768, wrapping at 60000: frame 8571 gives 29997 and
    // frame 8572 gives -29996. The cast to signed comes before the subtraction, which would
    // otherwise wrap. As 7 and 60000 share no factor, no value repeats within 60000 frames, so a
    // lost or doubled block can't match by chance. Both the value and its negative fit in 16 bits.
    return static_cast<float>(static_cast<int64_t>(frame * 7 % 60000) - 30000) / 32768.0f;
}

// Produces a signal whose every sample is known from its frame number. The frame counter is atomic
// because the test polls it while the service thread renders.
class CRampRenderer : public IRenderer
{
public:
    void Render(IClient*, uint32_t frames, float**, uint32_t, const CTimeInfo*, float** outputs, uint32_t outputCount,
                const CTimeInfo*) override
    {
        if (outputCount < 2 || outputs == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            outputs[0][i] = RampValue(fNext + i);
            outputs[1][i] = -RampValue(fNext + i);
        }
        // Advanced after the samples are written, so a waiting test sees the new count only once
        // the block is filled.
        fNext += frames;
    }
    void OnDriverFailed(IClient*) override {}
    void OnDriverFormatChanged(IClient*, const CDriverSettings*) override {}
    void OnDriverListChanged(IClient*) override {}

    std::atomic<uint64_t> fNext{0};
};

// Presents a fixed device list for tests that only register drivers: it claims to support every
// format but fails every open.
class CListedDevices : public NSWinAudio::IAudioDevices
{
public:
    explicit CListedDevices(std::vector<NSWinAudio::TAudioDeviceInfo> devices) : fDevices(std::move(devices)) {}
    std::vector<NSWinAudio::TAudioDeviceInfo> ListOutputs() override { return fDevices; }
    NSWinAudio::EFormatSupport QueryOutput(uint32_t, uint32_t) override
    {
        return NSWinAudio::EFormatSupport::kSupported;
    }
    std::unique_ptr<NSWinAudio::IAudioStream> OpenOutput(uint32_t, uint32_t, uint32_t, NSWinAudio::IAudioSource&,
                                                         NSWinAudio::EOpenResult* result) override
    {
        *result = NSWinAudio::EOpenResult::kFailed;
        return nullptr;
    }
    std::vector<NSWinAudio::TAudioDeviceInfo> fDevices;
};

// Returns the driver keys in registry order, copied into strings so that they outlive the registry
// user.
std::vector<std::u16string> Keys()
{
    NSTrasko::CSoundDriverRegistryUser user;
    std::vector<std::u16string> keys;
    for (const auto& driver : user.Registry().GetDrivers()) {
        keys.push_back(driver->GetInfo().fKey);
    }
    return keys;
}

class MMEDriver : public CLjudraFixture
{
protected:
    // Covers tests that end with drivers still registered. The drivers go first, then the devices
    // they were made from, then the base fixture.
    void TearDown() override
    {
        NSTrasko::UnregisterMMEDrivers();
        NSWinAudio::SetAudioDevices(nullptr);
        CLjudraFixture::TearDown();
    }
};

} // namespace

TEST_F(MMEDriver, RegistersStereoDevicesWithNamesUnderTheirIndex)
{
    // Only the third device qualifies: the first is mono and the second has no name. Skipped
    // devices still count, so its key carries index 2. The version is split into bytes, each
    // printed in decimal: 0x050A becomes 5.10.
    NSWinAudio::SetAudioDevices(std::make_shared<CListedDevices>(std::vector<NSWinAudio::TAudioDeviceInfo>{
        {u"Mono Out", 1, 0x0100}, {u"", 2, 0x0100}, {u"Speakers", 2, 0x050A}}));
    NSTrasko::RegisterMMEDrivers();
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"Trasko Null Driver", u"Trasko MME 2:  Speakers 5.10"}));
    NSTrasko::UnregisterMMEDrivers();
    EXPECT_EQ(Keys().size(), 1u);

    NSWinAudio::SetAudioDevices(std::make_shared<CListedDevices>(std::vector<NSWinAudio::TAudioDeviceInfo>{}));
    NSTrasko::RegisterMMEDrivers();
    EXPECT_EQ(Keys().size(), 1u); // no card: only the null driver
    NSTrasko::UnregisterMMEDrivers();

    // A runaway device list is cut off at 256 devices.
    std::vector<NSWinAudio::TAudioDeviceInfo> many;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "Out " + std::to_string(i);
        many.push_back({std::u16string(name.begin(), name.end()), 2, 0x0100});
    }
    NSWinAudio::SetAudioDevices(std::make_shared<CListedDevices>(many));
    NSTrasko::RegisterMMEDrivers();
    const std::vector<std::u16string> keys = Keys();
    // The null driver plus devices 0 to 255; the last key shows that the list is cut at the end
    // and not at the start.
    ASSERT_EQ(keys.size(), 1u + 256u);
    EXPECT_EQ(keys.back(), u"Trasko MME 255:  Out 255 1.0");
}

TEST_F(MMEDriver, DefaultOpenQueueDepthAndSettingsChanges)
{
    auto sink = std::make_shared<NSWinAudio::CCaptureSink>(u"Capture", false, std::vector<uint32_t>{44100, 48000});
    NSWinAudio::SetAudioDevices(sink);
    NSTrasko::RegisterMMEDrivers();
    auto drivers = Registry().GetDrivers();
    // The null driver comes first, so the capture device is at index 1.
    ASSERT_EQ(drivers.size(), 2u);
    CRecordingRenderer renderer;
    std::unique_ptr<NSTrasko::CABCOpenSoundDriver> open(drivers[1]->Open(&renderer, nullptr));
    auto* mme = dynamic_cast<NSTrasko::COpenMMESoundDriver*>(open.get());
    ASSERT_NE(mme, nullptr);
    EXPECT_EQ(open->GetSettings().fSampleRate, 44100u);
    // The buffer size is the whole queue, made of 512-frame buffers: 8192 / 512 = 16. The latency
    // is the time the full queue takes to play, in microseconds and rounded down: 8192 / 44100 s =
    // 185759.6, so 185759.
    EXPECT_EQ(open->GetSettings().fBufferSize, 8192u);
    EXPECT_EQ(mme->GetQueueDepth(), 16u);
    EXPECT_EQ(open->GetOutputLatency(), 185759u);
    EXPECT_EQ(open->GetInfo().fSampleRates, (std::vector<uint32_t>{44100, 48000}));
    EXPECT_EQ(open->GetInfo().fBufferSizes.size(), 31u);
    EXPECT_TRUE(open->TakeFormatChanged());
    // Prefilled on the opening thread: one call for the whole queue.
    ASSERT_GE(renderer.Count(), 1u);
    EXPECT_EQ(renderer.Calls()[0].fFrames, 16u * 512);
    EXPECT_TRUE(renderer.Calls()[0].fInputs.empty());
    EXPECT_EQ(renderer.Calls()[0].fOutputs.size(), 2u);

    struct Case
    {
        uint32_t fRate;
        uint32_t fFrames;
        uint32_t fWantRate;
        uint32_t fWantFrames;
        uint32_t fDepth;
        uint32_t fOpens;
    };
    // The cases run in order on one open driver, so each starts from the settings the last one
    // left and the open count adds up. The depth is the resulting size over 512, such as 2048 /
    // 512 = 4. The refused rate also drops the size asked for with it: 1024 is requested, but 2048
    // comes back, and the open count still rises from 2 to 3.
    const Case cases[] = {
        {44100, 4096, 44100, 4096, 8, 1},     // same rate: no reopen
        {44100, 100, 44100, 512, 1, 1},       // clamped up
        {44100, 100000, 44100, 16384, 32, 1}, // clamped down
        {48000, 2048, 48000, 2048, 4, 2},     // new rate: reopened
        {96000, 1024, 48000, 2048, 4, 3},     // refused: the old rate comes back
    };
    for (const Case& c : cases) {
        NSTrasko::CSoundDriverSettings settings = open->GetSettings();
        settings.fSampleRate = c.fRate;
        settings.fBufferSize = c.fFrames;
        open->SetSettings(settings);
        EXPECT_EQ(open->GetSettings().fSampleRate, c.fWantRate) << c.fRate << " " << c.fFrames;
        EXPECT_EQ(open->GetSettings().fBufferSize, c.fWantFrames) << c.fRate << " " << c.fFrames;
        EXPECT_EQ(mme->GetQueueDepth(), c.fDepth) << c.fRate << " " << c.fFrames;
        EXPECT_EQ(sink->GetOpenCount(), c.fOpens) << c.fRate << " " << c.fFrames;
        EXPECT_TRUE(open->TakeFormatChanged());
    }
}

// Over SDL's audio (its dummy driver here), as the program runs: a stored rate the device cannot
// run fails to open instead of opening a device that takes minutes over a block, and a switch to
// it goes back to the rate that played.
TEST_F(MMEDriver, AnAbsurdRateFailsToOpenAndASwitchToItKeepsTheOldRate)
{
    // SDL reads this variable when its audio starts up, so it has to be set before the devices are
    // made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    NSWinAudio::SetAudioDevices(NSWinAudio::MakeSDLAudioDevices());
    NSTrasko::RegisterMMEDrivers();
    auto drivers = Registry().GetDrivers();
    ASSERT_EQ(drivers.size(), 2u);
    CRecordingRenderer renderer;
    // At 1 frame per second a single 512-frame buffer would last over eight minutes, and at 100
    // about five seconds. The largest rate doesn't fit in the signed int that SDL uses for
    // frequencies.
    for (const uint32_t rate : {1u, 100u, 4000000000u}) {
        const NSTrasko::CSoundDriverSettings settings(rate, 8192, {}, {true}, 0, false, {});
        std::unique_ptr<NSTrasko::CABCOpenSoundDriver> open;
        EXPECT_ANY_THROW(open.reset(drivers[1]->OpenWithSettings(settings, &renderer, nullptr))) << rate;
        if (open) {
            (void)open.release(); // its close could take minutes
        }
    }
    std::unique_ptr<NSTrasko::CABCOpenSoundDriver> open(drivers[1]->Open(&renderer, nullptr));
    ASSERT_EQ(open->GetSettings().fSampleRate, 44100u);
    EXPECT_EQ(open->GetInfo().fSampleRates, (std::vector<uint32_t>{44100, 48000, 88200, 96000, 192000}));
    for (const uint32_t rate : {1u, 100u, 4000000000u}) {
        // Asks for a new buffer size along with the bad rate. Both must stay as they were, 44100
        // and 8192, which shows that a failed switch restores the settings as a whole.
        open->SetSettings(NSTrasko::CSoundDriverSettings(rate, 2048, {}, {true}, 0, false, {}));
        EXPECT_EQ(open->GetSettings().fSampleRate, 44100u) << rate;
        EXPECT_EQ(open->GetSettings().fBufferSize, 8192u) << rate;
    }
    open.reset();
}

TEST(MMEPlayback, ARenderedRampArrivesBitExactWithoutGaps)
{
    auto sink = std::make_shared<NSWinAudio::CCaptureSink>(u"Capture", false);
    // Installed before the library is created, so that the capture device shows up in its driver
    // specs.
    NSWinAudio::SetAudioDevices(sink);
    uint32_t code = 0;
    ILjudra* library = Ljudra_Create("ILjudra2", nullptr, &code);
    ASSERT_EQ(code, kLjudraSuccess);
    {
        std::unique_ptr<IVector<const IDriverSpec*>> specs(library->GetDriverSpecs(&code));
        ASSERT_EQ(specs->GetCount(), 2u);
        CDriverSpecRecord record;
        specs->GetData()[1]->GetRecord(&record);
        EXPECT_EQ(std::u16string(record.fFamily), u"MME");
        EXPECT_EQ(std::u16string(record.fDevice), u"Capture");
        EXPECT_EQ(record.fFlags[0], 1u);
        EXPECT_EQ(record.fFlags[1], 0u);

        CRampRenderer renderer;
        uint32_t working = 0;
        std::unique_ptr<IClient> client(library->OpenClient(&renderer, nullptr, specs->GetData()[1], &working, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        ASSERT_EQ(working, 1u);
        // Odd block sizes, so that pulls straddle the 512-frame buffers.
        constexpr uint32_t kPulls = 90;
        // 441 and 512 share no factor, so the pulls end at shifting places inside the buffers: the
        // first at frame 441 of buffer 0, the second at frame 370 of buffer 1. The 90 pulls take
        // 39690 frames, less than the ramp's 60000-frame period.
        constexpr uint32_t kBlock = 441;
        for (uint32_t i = 0; i < kPulls; ++i) {
            ASSERT_TRUE(sink->Pump(kBlock));
            // The service thread polls every millisecond; let it fill the queue again (16 chunks
            // ahead, less the one being played) before the device takes more.
            const uint64_t played = uint64_t{i + 1} * kBlock;
            // After the first pull the target is 441 + 7680 = 8121, which the 8192 prefilled
            // frames already meet. After the second it is 8562, so a 17th chunk has to be
            // rendered, bringing the count to 8704. Without this wait the device could overtake
            // the service thread and the capture would depend on timing.
            ASSERT_TRUE(WaitFor([&] { return renderer.fNext.load() >= played + 15 * 512; }));
        }
        // Closed before the capture is read, so nothing is still playing. The exact size check
        // then shows that closing added no samples beyond those pumped.
        client.reset();
        const std::vector<int16_t> captured = sink->TakeCaptured();
        ASSERT_EQ(captured.size(), size_t{kPulls} * kBlock * 2);
        std::vector<float> left(kPulls * kBlock), right(kPulls * kBlock);
        // Rebuilds the signal from frame 0, so the first captured sample must also be the first
        // one rendered.
        for (size_t n = 0; n < left.size(); ++n) {
            left[n] = RampValue(n);
            right[n] = -RampValue(n);
        }
        std::vector<int16_t> expected(captured.size());
        // The expected data goes through the library's own conversion function, so the comparison
        // tests order and continuity and not the rounding itself.
        NSTrasko::FloatPairToInterleavedInt16(left.data(), right.data(), expected.data(),
                                              static_cast<uint32_t>(left.size()));
        // The samples are interleaved, so a mismatch at index i belongs to frame i / 2.
        for (size_t i = 0; i < captured.size(); ++i) {
            ASSERT_EQ(captured[i], expected[i]) << "sample " << i;
        }
    }
    // The block above has already destroyed the client and the specs. The library goes next, and
    // the sink is uninstalled last, when no client plays into it.
    delete library;
    NSWinAudio::SetAudioDevices(nullptr);
}
