// The DirectSound family over the ring-buffer layer, with the capture sink pumped by hand as
// the device's clock.
#include "TestSupport.h"

#include "Ljudra.h"
#include "libs/ljudra/DXSoundDriver.h"
#include "libs/ljudra/SampleConversion.h"
#include "base/Exceptions.h"
#include "platform/winaudio/AudioDevice.h"

using namespace NSLjudraTest;
using namespace NSTrasko;

namespace {

// Produces a signal whose every frame can be recognised and keeps a copy, so that element k of
// fLeft is frame k as rendered, to be compared with what the device played.
class CRampRenderer : public MSoundRenderer
{
public:
    void Render(uint32_t frames, const CBufferList& inputs, const CBufferList& outputs, uint64_t t0, uint64_t t1,
                uint64_t t2, uint64_t t3) override
    {
        // Thrown before anything is written or recorded, so a failed call adds no frames to the
        // copy.
        if (fThrow) {
            throw std::runtime_error("render failed");
        }
        // This family only plays, so it passes no inputs, and all four time values are 0.
        EXPECT_TRUE(inputs.empty());
        EXPECT_EQ(t0 | t1 | t2 | t3, 0u);
        for (uint32_t i = 0; i < frames; ++i, ++fNext) {
            // The values are whole numbers from -30000 to 29999 divided by 32768, which a float
            // holds exactly, so conversion to 16 bits loses nothing. A step of 29 shares no factor
            // with 60000, so no value repeats within 60000 frames and a shifted block shows up.
            // The cast to a signed type comes before the subtraction, which would wrap for
            // unsigned numbers: frame 0 gives -30000.
            const float value = static_cast<float>(static_cast<int64_t>(fNext * 29 % 60000) - 30000) / 32768.0f;
            fLeft.push_back(value);
            fRight.push_back(-value);
            outputs[0][i] = value;
            outputs[1][i] = -value;
        }
    }
    uint64_t fNext{0};
    std::vector<float> fLeft, fRight;
    std::atomic<bool> fThrow{false};
};

// Registers the DirectSound drivers on top of a capture sink that has one device and supports two
// rates. Time in the sink moves only when a test pumps it.
class DXDriver : public CLjudraFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CLjudraFixture::SetUp());
        fSink = std::make_shared<NSWinAudio::CCaptureSink>(u"Capture", false, std::vector<uint32_t>{44100, 48000});
        // The sink has to be in place before the drivers are registered, because registration
        // lists the devices present at that moment.
        NSWinAudio::SetAudioDevices(fSink);
        RegisterDirectSoundDrivers();
    }
    void TearDown() override
    {
        UnregisterDirectSoundDrivers();
        NSWinAudio::SetAudioDevices(nullptr);
        // Some tests replace the library or make restoring fail; both are put back here, so they
        // are reset even when a test stops early on a failed assertion.
        NSWinAudio::SetDirectSoundLibrary(NSWinAudio::GetBuiltinDirectSoundLibrary());
        NSWinAudio::SetDirectSoundRestoreFails(false);
        CLjudraFixture::TearDown();
    }

    std::vector<CRegisteredSoundDriverInfo> DXInfos()
    {
        std::vector<CRegisteredSoundDriverInfo> infos;
        for (auto& driver : Registry().GetDrivers()) {
            if (driver->GetInfo().fFamily == u"DX") {
                infos.push_back(driver->GetInfo());
            }
        }
        return infos;
    }

    CRegisteredDriverPtr Default()
    {
        for (auto& driver : Registry().GetDrivers()) {
            if (driver->GetInfo().fKey == u"Trasko Default DirectSound Sound Output Driver") {
                return driver;
            }
        }
        return nullptr;
    }

    // Advances the device by `frames` and waits until the service thread has seen it and
    // written as far ahead as its 64-frame blocks reach.
    void PumpAndSettle(COpenDirectSoundDriver* open, uint32_t frames)
    {
        // Playing comes first and the writer catches up afterwards, so a pump must not be longer
        // than what has been written ahead.
        ASSERT_TRUE(fSink->Pump(frames));
        fPumped += frames;
        const uint32_t target = fPumped + open->GetSettings().fBufferSize;
        // The writer works in blocks of 64, so it may stop up to 63 frames short of the target.
        // After 1960 frames with a buffer of 1024 the target is 2984, and it stops at 2944, 40
        // short. The difference is taken as signed, so it stays right when the counters wrap.
        ASSERT_TRUE(WaitFor([&] {
            return open->GetFramesPlayed() == fPumped && static_cast<int32_t>(target - open->GetFramesWritten()) < 64;
        })) << open->GetFramesWritten()
            << " written, target " << target;
    }

    std::shared_ptr<NSWinAudio::CCaptureSink> fSink;
    uint32_t fPumped{0};
};

} // namespace

TEST(DXFamily, KeysNamesAndCapabilities)
{
    EXPECT_EQ(MakeDirectSoundDriverKey(nullptr), u"Trasko Default DirectSound Sound Output Driver");
    // The key writes the GUID as four groups of eight hex digits: the first field, the next two
    // joined, then the eight bytes in two groups of four.
    const NSWinAudio::TGuid guid{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    EXPECT_EQ(MakeDirectSoundDriverKey(&guid), u"Trasko DirectSound 6b29fc40-ca471067-b31d00dd-010662da");

    struct Case
    {
        std::u16string fDescription;
        std::u16string fName;
    };
    // The prefix goes only if something follows it, so "DirectSound " alone stays whole. Brackets
    // go only as a pair around the entire rest: "DirectX (Speakers" loses its prefix but keeps the
    // open bracket, and "Card (Speakers)" is left alone.
    const Case names[] = {
        {u"DirectX (Speakers)", u"Speakers"},
        {u"DirectSound (Line Out)", u"Line Out"},
        {u"DirectSound ", u"DirectSound "},
        {u"(Speakers", u"(Speakers"},
        {u"DirectX (Speakers", u"(Speakers"},
        {u"Card (Speakers)", u"Card (Speakers)"},
        {u"Primary Sound Driver", u"Primary Sound Driver"},
        {u"()", u""},
    };
    for (const Case& c : names) {
        EXPECT_EQ(CleanDirectSoundName(c.fDescription), c.fName);
    }
    // Bits 0x2 and 0x8 are both required, 0x20 rules a device out, and 0x10 makes no difference.
    EXPECT_TRUE(IsUsableDirectSoundDevice(0x2 | 0x8));
    EXPECT_TRUE(IsUsableDirectSoundDevice(0x2 | 0x8 | 0x10));
    EXPECT_FALSE(IsUsableDirectSoundDevice(0x2));
    EXPECT_FALSE(IsUsableDirectSoundDevice(0x8));
    EXPECT_FALSE(IsUsableDirectSoundDevice(0x2 | 0x8 | 0x20));
}

TEST(DXFamily, ServiceBlockArithmetic)
{
    struct Case
    {
        uint32_t fWritten, fPlayed, fBufferSize, fMinimum, fBlock;
    };
    // The lead is written minus played, taken as 0 when the play cursor is ahead; the room is the
    // buffer size minus the lead, rounded down to a multiple of 64, and a result below the minimum
    // becomes 0. In the wrapping case the cursor has run 512 frames ahead across the end of the
    // 32-bit range, so the lead is 0 and the whole buffer is due.
    const Case cases[] = {
        {1000, 1000, 200, 64, 192}, // room 200 -> 192
        {1000, 1000, 63, 64, 0},    // room 63: none
        {1000, 937, 126, 64, 0},    // room 63 after a lead of 63
        {1000, 1000, 4096, 64, 4096},
        {1000, 1000, 4096, 128, 4096},
        {1000, 990, 4096, 64, 4032},                // lead 10: room 4086 -> 4032
        {1000, 5000, 4096, 64, 4096},               // play cursor overtook: lead 0, full block
        {0xFFFFFF00u, 0x00000100u, 4096, 64, 4096}, // counters wrap
        {5096, 1000, 4096, 64, 0},                  // already a buffer ahead
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectSoundServiceBlock(c.fWritten, c.fPlayed, c.fBufferSize, c.fMinimum), c.fBlock)
            << c.fWritten << " " << c.fPlayed << " " << c.fBufferSize;
    }
    // Turns a byte position into a frame of the ring: four bytes per frame, 16384 frames, so byte
    // 65536 is frame 0 again. A position inside a frame counts as that frame: byte 403 gives 100.
    EXPECT_EQ(DirectSoundPlayFrame(65536), 0u);
    EXPECT_EQ(DirectSoundPlayFrame(65532), 16383u);
    EXPECT_EQ(DirectSoundPlayFrame(4 * 100 + 3), 100u);
}

TEST(DXFamily, ResultsBecomeTheirExceptions)
{
    NSLjudra2::InstallExceptionStorage();
    // The enumerators index the codes array below, so the two must keep the same order.
    enum EKind { kOpen, kRuntime, kInvalid, kBadAlloc, kNotReady };
    struct Case
    {
        uint32_t fResult;
        EKind fKind;
    };
    // Any result other than 0 throws, even one without the sign bit such as 0x00000001, and a
    // value with no mapping of its own becomes an open failure.
    const Case cases[] = {
        {0x0878000A, kOpen},    {0x80004001, kInvalid}, {0x80004002, kOpen},     {0x80004005, kRuntime},
        {0x80040110, kRuntime}, {0x80070005, kOpen},    {0x8007000E, kBadAlloc}, {0x80070057, kInvalid},
        {0x8878000A, kOpen},    {0x8878001E, kOpen},    {0x88780032, kRuntime},  {0x88780046, kInvalid},
        {0x88780064, kOpen},    {0x88780078, kOpen},    {0x88780082, kRuntime},  {0x88780096, kNotReady},
        {0x887800A0, kOpen},    {0x887800AA, kInvalid}, {0x887800B4, kOpen},     {0x887800BE, kOpen},
        {0x887800C8, kOpen},    {0x887800D2, kOpen},    {0x887800DC, kOpen},     {0x88781161, kOpen},
        {0x00000001, kOpen},    {0x12345678, kOpen},
    };
    const uint32_t codes[] = {NSLjudra2::kLjudraOpenFailed, NSLjudra2::kLjudraRuntimeError,
                              NSLjudra2::kLjudraInvalidArgument, NSLjudra2::kLjudraBadAlloc,
                              NSLjudra2::kLjudraNotReady};
    EXPECT_NO_THROW(ThrowDirectSoundError(0));
    for (const Case& c : cases) {
        try {
            ThrowDirectSoundError(static_cast<int32_t>(c.fResult));
            ADD_FAILURE() << std::hex << c.fResult << " did not throw";
        } catch (const std::exception& caught) {
            bool kindMatches = false;
            switch (c.fKind) {
            case kOpen:
                kindMatches = dynamic_cast<const NSCorvel::XOpen*>(&caught) != nullptr;
                break;
            case kNotReady:
                kindMatches = dynamic_cast<const NSCorvel::XNotReady*>(&caught) != nullptr;
                break;
            case kInvalid:
                kindMatches = dynamic_cast<const std::invalid_argument*>(&caught) != nullptr;
                break;
            case kBadAlloc:
                kindMatches = dynamic_cast<const std::bad_alloc*>(&caught) != nullptr;
                break;
            case kRuntime:
                // An open failure must not pass as a plain runtime error, so XOpen is ruled out
                // explicitly.
                kindMatches = dynamic_cast<const std::runtime_error*>(&caught) != nullptr &&
                              dynamic_cast<const NSCorvel::XOpen*>(&caught) == nullptr;
                break;
            }
            EXPECT_TRUE(kindMatches) << std::hex << c.fResult;
            try {
                // Rethrown because LjudraResultFromException takes no argument and works on the
                // exception being handled. This checks the second half of the path, from the
                // exception to the code the host gets.
                throw;
            } catch (...) {
                EXPECT_EQ(NSLjudra2::LjudraResultFromException(), codes[c.fKind]) << std::hex << c.fResult;
            }
        }
    }
    NSLjudra2::UninstallExceptionStorage();
}

TEST_F(DXDriver, ListsTheDefaultDeviceAndEachDevice)
{
    const auto infos = DXInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].fKey, u"Trasko Default DirectSound Sound Output Driver");
    EXPECT_EQ(infos[0].fDeviceName, u"Primary Sound Driver");
    EXPECT_EQ(infos[1].fKey.rfind(u"Trasko DirectSound ", 0), 0u);
    // The prefix has 19 characters and the GUID 35, that is 32 digits and three dashes. The digits
    // themselves are not checked.
    EXPECT_EQ(infos[1].fKey.size(), 19u + 35u);
    EXPECT_EQ(infos[1].fDeviceName, u"Capture");
    EXPECT_TRUE(infos[1].fCanPlay);
    EXPECT_FALSE(infos[1].fCanRecord);

    // Without the library the family is empty, and nothing is reported.
    UnregisterDirectSoundDrivers();
    // The library is swapped while no driver of the family is registered, and registering again
    // makes the list anew.
    NSWinAudio::SetDirectSoundLibrary(nullptr);
    RegisterDirectSoundDrivers();
    EXPECT_TRUE(DXInfos().empty());
    // A library missing a required entry point counts as absent too.
    static const NSWinAudio::TDirectSoundLibrary partial{
        nullptr, nullptr, NSWinAudio::GetBuiltinDirectSoundLibrary()->fEnumerate, nullptr};
    UnregisterDirectSoundDrivers();
    NSWinAudio::SetDirectSoundLibrary(&partial);
    RegisterDirectSoundDrivers();
    EXPECT_TRUE(DXInfos().empty());
}

// Lists many stereo devices and opens none.
class CManyDevices : public NSWinAudio::IAudioDevices
{
public:
    explicit CManyDevices(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Out " + std::to_string(i);
            // The name is plain ASCII, so widening it character by character is correct.
            fDevices.push_back({std::u16string(name.begin(), name.end()), 2, 0x0100});
        }
    }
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

// The limit counts entries of the enumeration, and the primary driver takes the first. Of 1000
// devices, Out 0 to Out 254 remain, and the rest are left out without an error.
TEST_F(DXDriver, ARunawayDeviceListIsCutOff)
{
    UnregisterDirectSoundDrivers();
    NSWinAudio::SetAudioDevices(std::make_shared<CManyDevices>(1000));
    RegisterDirectSoundDrivers();
    // The primary driver and the first 255 devices: 256 entries of the enumeration.
    const auto infos = DXInfos();
    ASSERT_EQ(infos.size(), 256u);
    EXPECT_EQ(infos[0].fDeviceName, u"Primary Sound Driver");
    EXPECT_EQ(infos[1].fDeviceName, u"Out 0");
    EXPECT_EQ(infos.back().fDeviceName, u"Out 254");
}

TEST_F(DXDriver, PlaysBitExactUnderThePumpedClock)
{
    CRampRenderer renderer;
    CSoundDriverSettings settings(48000, 1024, {}, {true}, 0, false, {});
    std::unique_ptr<CABCOpenSoundDriver> open(Default()->OpenWithSettings(settings, &renderer, nullptr));
    auto* dx = static_cast<COpenDirectSoundDriver*>(open.get());
    EXPECT_EQ(fSink->GetOpenRate(), 48000u);
    EXPECT_EQ(open->GetSettings().fBufferSize, 1024u);
    // The latency is the buffer length in microseconds, rounded down: 1024 frames at 48000 give
    // 21333.
    EXPECT_EQ(open->GetOutputLatency(), 1024u * 1000000 / 48000);
    EXPECT_EQ(open->GetInfo().fBufferSizes.size(), 125u);
    EXPECT_EQ(open->GetInfo().fSampleRates, (std::vector<uint32_t>{44100, 48000}));
    // The driver fills a whole buffer before the device has played anything; pumping earlier could
    // play frames not yet written.
    ASSERT_TRUE(WaitFor([&] { return dx->GetFramesWritten() == 1024; }));
    // Uneven sizes, smaller and larger than the 64-frame block but never above the 1024 frames
    // written ahead. They add up to 2260, the count checked below.
    for (uint32_t block : {256u, 64u, 512u, 128u, 1000u, 300u}) {
        PumpAndSettle(dx, block);
    }
    const std::vector<int16_t> captured = fSink->TakeCaptured();
    ASSERT_EQ(captured.size(), 2260u * 2);
    std::vector<int16_t> want(2260 * 2);
    FloatPairToInterleavedInt16(renderer.fLeft.data(), renderer.fRight.data(), want.data(), 2260);
    EXPECT_EQ(captured, want);
    EXPECT_EQ(dx->GetFramesPlayed(), 2260u);

    // A lost buffer is restored by the next write; while restoring fails, blocks are dropped and
    // the driver keeps going.
    NSWinAudio::SetDirectSoundRestoreFails(true);
    // Restoring is made to fail before the buffer is lost, so that the writer cannot repair it in
    // between.
    NSWinAudio::LoseDirectSoundBuffers();
    // Settling still succeeds, so dropped blocks count as written. This keeps the frame count in
    // step with the ring.
    PumpAndSettle(dx, 512);
    NSWinAudio::SetDirectSoundRestoreFails(false);
    PumpAndSettle(dx, 512);
    EXPECT_NO_THROW(open->Idle());
    (void)fSink->TakeCaptured();
    // The first of these two pumps plays out what was written around the loss; the comparison uses
    // only the second.
    PumpAndSettle(dx, 1024);
    PumpAndSettle(dx, 1024);
    const std::vector<int16_t> after = fSink->TakeCaptured();
    // Ring positions follow the running frame count, so played frame k is rendered frame k. The
    // last pump of 1024 frames outran the 64-frame blocks by 20 frames, which play stale.
    std::vector<int16_t> restored(1004 * 2);
    // By now 5332 frames have been pumped, so the last pump began at frame 4308. The writer had
    // reached 5312, which leaves 1004 good frames.
    FloatPairToInterleavedInt16(renderer.fLeft.data() + fPumped - 1024, renderer.fRight.data() + fPumped - 1024,
                                restored.data(), 1004);
    EXPECT_EQ(std::vector<int16_t>(after.end() - 2048, after.end() - 40), restored);
}

TEST_F(DXDriver, SettingsChangesAndFailure)
{
    CRampRenderer renderer;
    std::unique_ptr<CABCOpenSoundDriver> open(Default()->Open(&renderer, nullptr));
    EXPECT_EQ(open->GetSettings().fSampleRate, 44100u);
    EXPECT_EQ(open->GetSettings().fBufferSize, 4096u);
    EXPECT_TRUE(open->TakeFormatChanged());
    EXPECT_EQ(fSink->GetOpenCount(), 1u);

    struct Case
    {
        uint32_t fRate, fFrames, fWantRate, fWantFrames, fOpens;
    };
    // The cases build on one another: each starts from the settings the previous one left, and
    // fOpens is the running total of device opens. The refused rate adds one open, and the 48000
    // and 512 of the case before are in force again.
    const Case cases[] = {
        {44100, 2048, 44100, 2048, 1},   // same rate: no restart
        {44100, 100000, 44100, 8192, 1}, // beyond the ring's safe size: clamped
        {48000, 512, 48000, 512, 2},     // new rate: restarted
        {96000, 1024, 48000, 512, 3},    // refused: the old rate and size come back
    };
    for (const Case& c : cases) {
        EXPECT_NO_THROW(open->SetSettings(CSoundDriverSettings(c.fRate, c.fFrames, {}, {true}, 0, false, {})));
        EXPECT_EQ(open->GetSettings().fSampleRate, c.fWantRate) << c.fRate;
        EXPECT_EQ(open->GetSettings().fBufferSize, c.fWantFrames) << c.fRate;
        EXPECT_EQ(fSink->GetOpenCount(), c.fOpens) << c.fRate;
        // The change is flagged every time, even when the size was clamped or the old settings
        // came back, so the host knows to read them again.
        EXPECT_TRUE(open->TakeFormatChanged());
    }

    // A render failure ends output for good: every Idle reports it.
    renderer.fThrow = true;
    // Playing 512 frames makes room for a new block, and rendering that block is what throws.
    ASSERT_TRUE(fSink->Pump(512));
    // The failure happens on the service thread at a time of its own, so Idle is polled until it
    // reports it.
    ASSERT_TRUE(WaitFor([&] {
        try {
            open->Idle();
            return false;
        } catch (const NSCorvel::XNotReady&) {
            return true;
        }
    }));
    EXPECT_THROW(open->Idle(), NSCorvel::XNotReady);
}

TEST_F(DXDriver, DeviceWithoutSupportedRatesCannotOpen)
{
    // The drivers from SetUp belong to the first sink, so they are removed before the devices
    // change.
    UnregisterDirectSoundDrivers();
    fSink = std::make_shared<NSWinAudio::CCaptureSink>(u"Odd", false, std::vector<uint32_t>{22050});
    NSWinAudio::SetAudioDevices(fSink);
    RegisterDirectSoundDrivers();
    CRampRenderer renderer;
    // A device with no usable rate is still listed and fails only when opened. The unique_ptr
    // would free the driver if the open succeeded after all.
    EXPECT_THROW(std::unique_ptr<CABCOpenSoundDriver>(Default()->Open(&renderer, nullptr)), NSCorvel::XOpen);
}
