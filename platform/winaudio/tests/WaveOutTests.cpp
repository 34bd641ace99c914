// The waveOut-shaped queue over the capture sink, and SDL's audio through its dummy driver.
#include "platform/winaudio/AudioDevice.h"
#include "platform/winaudio/WaveOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace NSWinAudio;

namespace {

// Interleaved 16-bit stereo takes 4 bytes a frame (2 channels of 2 bytes), so the byte rate is
// four times the sample rate: 44100 gives 176400.
TWaveFormat Stereo16(uint32_t rate) { return TWaveFormat{kWaveFormatPCM, 2, rate, rate * 4, 4, 16, 0}; }

// The devices are a global setting, so each test gets a fresh sink put in place before it and
// taken out after it. The tests move the audio themselves with Pump, which makes the moment a
// buffer ends exact, with no sleeping.
class WaveOut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With 44100 as the one listed rate, the 48000 query in the first test has to come back as
        // a bad format.
        fSink = std::make_shared<CCaptureSink>(u"Capture", false, std::vector<uint32_t>{44100});
        SetAudioDevices(fSink);
    }
    void TearDown() override { SetAudioDevices(nullptr); }
    // Kept here as well as in the global setting, because the tests need the sink itself to pump
    // it and to read what it captured.
    std::shared_ptr<CCaptureSink> fSink;
};

} // namespace

TEST_F(WaveOut, PlaysWrittenBuffersInOrderAndMarksThemDone)
{
    const TWaveFormat format = Stereo16(44100);
    // A query opens nothing, so these four calls pass no handle and leave nothing to close.
    EXPECT_EQ(WaveOutOpen(nullptr, 0, &format, kWaveFormatQuery), kMMSysErrNoError);
    const TWaveFormat other = Stereo16(48000);
    EXPECT_EQ(WaveOutOpen(nullptr, 0, &other, kWaveFormatQuery), kWaveErrBadFormat);
    EXPECT_EQ(WaveOutOpen(nullptr, 5, &format, kWaveFormatQuery), kMMSysErrBadDeviceId);
    // Copied from the format that was just accepted with the channel count alone changed, so the
    // refusal comes from that change.
    TWaveFormat mono = format;
    mono.fChannels = 1;
    EXPECT_EQ(WaveOutOpen(nullptr, 0, &mono, kWaveFormatQuery), kWaveErrBadFormat);

    HWaveOut out = nullptr;
    ASSERT_EQ(WaveOutOpen(&out, 0, &format, kWaveAllowSync), kMMSysErrNoError);
    // Pump counts stereo frames and these arrays count values: a holds 4 frames and b holds 2.
    int16_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int16_t b[4] = {9, 10, 11, 12};
    TWaveHeader ha, hb;
    ha.fData = reinterpret_cast<char*>(a);
    ha.fBufferLength = sizeof(a);
    hb.fData = reinterpret_cast<char*>(b);
    hb.fBufferLength = sizeof(b);
    // An unprepared header is turned away before it joins the queue, and the same header can still
    // be prepared and written afterwards.
    EXPECT_EQ(WaveOutWrite(out, &ha, sizeof(ha)), kWaveErrUnprepared);
    ASSERT_EQ(WaveOutPrepareHeader(out, &ha, sizeof(ha)), kMMSysErrNoError);
    ASSERT_EQ(WaveOutPrepareHeader(out, &hb, sizeof(hb)), kMMSysErrNoError);

    // Pausing first keeps both buffers queued however the calls are timed, so the checks on the
    // queue flag and on the second write of a are exact.
    ASSERT_EQ(WaveOutPause(out), kMMSysErrNoError);
    ASSERT_EQ(WaveOutWrite(out, &ha, sizeof(ha)), kMMSysErrNoError);
    ASSERT_EQ(WaveOutWrite(out, &hb, sizeof(hb)), kMMSysErrNoError);
    // The queue links buffers through the header's own fNext, so one header cannot stand in it
    // twice.
    EXPECT_EQ(WaveOutWrite(out, &ha, sizeof(ha)), kWaveErrStillPlaying);
    EXPECT_TRUE(ha.fFlags & kWaveHeaderInQueue);
    fSink->Pump(2); // paused: silence
    ASSERT_EQ(WaveOutRestart(out), kMMSysErrNoError);
    // Five frames take all 4 of a and the first of b, so a is done while b, with one frame left,
    // is not.
    fSink->Pump(5); // straddles the two buffers
    EXPECT_TRUE(ha.fFlags & kWaveHeaderDone);
    EXPECT_FALSE(ha.fFlags & kWaveHeaderInQueue);
    EXPECT_FALSE(hb.fFlags & kWaveHeaderDone);
    // A refused close leaves the handle open and the queue as it was: the next pump still plays
    // the rest of b.
    EXPECT_EQ(WaveOutClose(out), kWaveErrStillPlaying);
    fSink->Pump(2); // the rest of b, then silence
    EXPECT_TRUE(hb.fFlags & kWaveHeaderDone);
    // Nine frames were pumped (2 + 5 + 2), so 18 values: 4 zeros while paused, the 12 samples of a
    // and b without a gap, and 2 zeros after the queue ran dry.
    const std::vector<int16_t> want = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0};
    EXPECT_EQ(fSink->TakeCaptured(), want);

    // The header is still prepared from the first time, so it can be written again directly.
    // Nothing is pumped after this, so it is Reset that hands the buffer back, unplayed.
    ASSERT_EQ(WaveOutWrite(out, &ha, sizeof(ha)), kMMSysErrNoError);
    ASSERT_EQ(WaveOutReset(out), kMMSysErrNoError);
    EXPECT_TRUE(ha.fFlags & kWaveHeaderDone);
    EXPECT_FALSE(ha.fFlags & kWaveHeaderInQueue);
    EXPECT_EQ(WaveOutUnprepareHeader(out, &ha, sizeof(ha)), kMMSysErrNoError);
    // The close needs an empty queue, not unprepared headers: hb is still prepared here.
    EXPECT_EQ(WaveOutClose(out), kMMSysErrNoError);
}

TEST_F(WaveOut, CapsDescribeSixteenBitStereoDevices)
{
    EXPECT_EQ(WaveOutGetNumDevs(), 1u);
    TWaveOutCaps caps;
    ASSERT_EQ(WaveOutGetDevCaps(0, &caps, sizeof(caps)), kMMSysErrNoError);
    // Building the string reads up to a terminating zero, so the name has to be terminated within
    // its 32 units.
    EXPECT_EQ(std::u16string(caps.fProductName), u"Capture");
    EXPECT_EQ(caps.fChannels, 2);
    EXPECT_NE(caps.fFormats & kWaveFormat4S16, 0u);
    EXPECT_EQ(WaveOutGetDevCaps(1, &caps, sizeof(caps)), kMMSysErrBadDeviceId);
}

TEST(SDLAudio, DummyDriverPullsAtAudioPace)
{
    // SDL reads the variable when its audio starts, so it is set before the devices are made; the
    // 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto devices = MakeSDLAudioDevices();
    const auto list = devices->ListOutputs();
    ASSERT_FALSE(list.empty());
    struct CCounter : IAudioSource
    {
        void Pull(int16_t* frames, uint32_t count) override
        {
            // A frame is a left and a right value, hence twice the count.
            std::fill(frames, frames + 2 * count, int16_t{0});
            fFrames += count;
        }
        std::atomic<uint64_t> fFrames{0};
    } counter;
    EOpenResult result = EOpenResult::kFailed;
    auto stream = devices->OpenOutput(0, 44100, 512, counter, &result);
    ASSERT_EQ(result, EOpenResult::kOpened);
    // 300 ms at 44100 Hz is about 13230 frames. The limits below are wide, about 90 ms and a full
    // second of audio, so a slow start or a busy machine passes but a device that pulls without
    // pacing does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The stream is closed before the counter is read, so the count is taken after playback.
    stream.reset();
    const uint64_t pulled = counter.fFrames.load();
    EXPECT_GT(pulled, 4000u);
    EXPECT_LT(pulled, 44100u);
}

TEST(NullSink, ConsumesInRealTime)
{
    auto devices = MakeNullSinkDevices(u"Null");
    struct CCounter : IAudioSource
    {
        void Pull(int16_t*, uint32_t count) override { fFrames += count; }
        std::atomic<uint64_t> fFrames{0};
    } counter;
    EOpenResult result = EOpenResult::kFailed;
    auto stream = devices->OpenOutput(0, 48000, 480, counter, &result);
    ASSERT_EQ(result, EOpenResult::kOpened);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stream.reset();
    // 200 ms at 48000 Hz is 9600 frames; the tolerance of 3000 is about 62 ms either way.
    EXPECT_NEAR(static_cast<double>(counter.fFrames.load()), 9600.0, 3000.0);
}

// A rate of a few hertz would make a device take minutes over one block (and its close wait for
// it); a rate past 2^31 would wrap in the system's signed rate. Every device refuses both at once.
TEST(DeviceRates, EveryDeviceRefusesRatesOutsideItsRangeAndClosesPromptlyInside)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct CSilence : IAudioSource
    {
        void Pull(int16_t* frames, uint32_t count) override { std::fill(frames, frames + 2 * count, int16_t{0}); }
    };
    // Outlives the test: a stream that opens by mistake is never closed (its close could hang).
    static CSilence silence;
    // This capture sink is given no rate list, unlike the fixture's, so it takes the same range as
    // the other devices.
    const std::pair<const char*, std::shared_ptr<IAudioDevices>> devices[] = {
        {"SDL", MakeSDLAudioDevices()},
        {"null sink", MakeNullSinkDevices(u"Null")},
        {"capture sink", std::make_shared<CCaptureSink>(u"Capture", true)},
    };
    for (const auto& [name, device] : devices) {
        ASSERT_FALSE(device->ListOutputs().empty()) << name;
        // 7999 and 192001 lie just outside the range whose two ends are accepted below; 2147483648
        // is 2^31, the first value a signed 32-bit rate cannot hold.
        for (const uint32_t rate : {0u, 1u, 100u, 7999u, 192001u, 2147483648u, 4000000000u}) {
            EXPECT_EQ(device->QueryOutput(0, rate), EFormatSupport::kUnsupported) << name << " " << rate;
            // Preset to the opposite of what is expected, here and in the loop below, so a device
            // that never sets the result fails the check.
            EOpenResult result = EOpenResult::kOpened;
            auto stream = device->OpenOutput(0, rate, 512, silence, &result);
            EXPECT_EQ(result, EOpenResult::kBadFormat) << name << " " << rate;
            if (stream) {
                ADD_FAILURE() << name << " opened at " << rate;
                (void)stream.release();
            }
        }
        for (const uint32_t rate : {8000u, 44100u, 192000u}) {
            EXPECT_EQ(device->QueryOutput(0, rate), EFormatSupport::kSupported) << name << " " << rate;
            EOpenResult result = EOpenResult::kFailed;
            auto stream = device->OpenOutput(0, rate, 512, silence, &result);
            EXPECT_EQ(result, EOpenResult::kOpened) << name << " " << rate;
            EXPECT_NE(stream, nullptr) << name << " " << rate;
            stream.reset(); // a block at 8 kHz is 64 ms
        }
    }
    // The queue on top answers a bad format, as the system's does.
    SetAudioDevices(MakeSDLAudioDevices());
    // The byte rate and block size agree with the rate of 1 Hz, so the rate is all there is to
    // refuse.
    const TWaveFormat slow = Stereo16(1);
    HWaveOut out = nullptr;
    EXPECT_EQ(WaveOutOpen(nullptr, 0, &slow, kWaveFormatQuery), kWaveErrBadFormat);
    EXPECT_EQ(WaveOutOpen(&out, 0, &slow, kWaveAllowSync), kWaveErrBadFormat);
    EXPECT_EQ(out, nullptr);
    // There is no fixture here to do it, so the test takes its devices out of the global setting
    // itself.
    SetAudioDevices(nullptr);
}
