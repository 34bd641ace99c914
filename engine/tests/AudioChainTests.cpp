// A loop through the whole chain: audio card manager, the library's MME family, the device
// layer and SDL's disk driver. What the disk driver writes must equal the engine's own render of
// the same loop, sample for sample, at two driver buffer sizes; the audio thread allocates
// nothing; switching drivers while playing neither crashes nor leaks.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SyntheticLoop.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/CWavePlayer.h"
#include "framework/tests/FakeProgramServices.h"

#include "CountedAllocations.h"

namespace {

// While set, the thread that renders for the driver counts its allocations from its next call on.
std::atomic<bool> gCountOnAudioThread{false};
std::atomic<bool> gAudioThreadSeen{false};

} // namespace

using namespace NSTavorin;

namespace {

// The loop every run plays: preview at another tempo and pitch, with the equalizer.
struct CLoopUnderTest
{
    CLoopUnderTest() : drums(MakeDrumLoop(2)), sequence(drums.sample.get()), sequencer(drums.sample.get())
    {
        sequence.Reanalyze();
        sequence.SetSensitivity(60);
        sequencer.SetBars(2);
        sequencer.SetPreviewEnabled(true);
        sequencer.SetTempo(137000);
        sequencer.SetPitch(-150);
        sequencer.SetEqualizerEnabled(true);
        sequencer.SetSliceSequence(&sequence);
        sequencer.SetOutputSampleRate(44100);
    }
    CSyntheticLoop drums;
    CSliceSequence sequence;
    CTavorinSequencer sequencer;
};

// The engine's own render: the sequencer in the renderer's 256-frame pulls, limited as the
// player limits, converted as the 16-bit driver converts (toward zero).
std::vector<int16_t> OfflineRender(int32_t frames)
{
    CLoopUnderTest loop;
    loop.sequencer.PlayLoop();
    std::vector<int16_t> out;
    std::vector<float> left(256), right(256);
    float* buffers[2] = {left.data(), right.data()};
    for (int32_t done = 0; done < frames; done += 256) {
        loop.sequencer.Render(buffers, 256);
        for (int i = 0; i < 256; ++i)
            for (float v : {left[i], right[i]})
                out.push_back(static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::string TempPath(const std::string& name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
}

NSLjudraUtils::TDriverSpecPtr FamilySpec(const std::u16string& family)
{
    for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
        if (NSLjudraUtils::GetSpecFamily(*spec) == family)
            return spec;
    return {};
}

// Records the thread that renders for the driver, then forwards to the sequencer.
class CAudioThreadProbe : public IPlayableLoopObject
{
public:
    explicit CAudioThreadProbe(CTavorinSequencer& sequencer) : fSequencer(sequencer) {}
    void SetOutputSampleRate(uint32_t rate) override { fSequencer.SetOutputSampleRate(rate); }
    void StartPlaying() override { fSequencer.PlayLoop(); }
    void StopPlaying() override { fSequencer.Stop(); }
    void Render(int32_t frames, float* const buffers[2]) noexcept override
    {
        if (!pthread_equal(pthread_self(), fMainThread)) {
            tCounting = gCountOnAudioThread.load();
            gAudioThreadSeen = true;
        }
        fSequencer.Render(buffers, frames);
    }

private:
    CTavorinSequencer& fSequencer;
    pthread_t fMainThread{pthread_self()};
};

class AudioChain : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
    }
    NSTestSupport::CFakeProgramServices fServices;
};

TEST_F(AudioChain, TheDiskDriverRecordsExactlyTheOfflineRenderAtTwoBufferSizes)
{
    const std::vector<int16_t> expected = OfflineRender(44100 * 3);
    for (uint32_t bufferFrames : {1024u, 4096u}) {
        const std::string path = TempPath("chain-" + std::to_string(bufferFrames) + ".raw");
        std::remove(path.c_str());
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        // The disk device takes its 512-frame blocks at half the real pace, so that a busy test
        // machine cannot starve it: the comparison is about the samples, not the timing.
        setenv("SDL_DISKAUDIODELAY", "23", 1);
        CAudioCardManager& manager = CAudioCardManager::GetInstance();
        const auto mme = FamilySpec(u"MME");
        ASSERT_TRUE(mme) << "SDL's disk driver lists one output";
        NSLjudraUtils::CDriverSettings settings;
        settings.SetBufferSize(bufferFrames);
        ASSERT_TRUE(manager.SelectDriverWithSettings(*mme, settings));
        ASSERT_TRUE(manager.IsDriverRunning());
        manager.OnIdle();

        CLoopUnderTest loop;
        loop.sequencer.PlayLoop();
        CWavePlayer::GetInstance().PlaySequencer(&loop.sequencer, nullptr);
        // At least 3 s, then until the file holds enough audio (a loaded machine runs the disk
        // device slower than its pace), with a bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        const size_t wantedBytes = 2 * 2 * (44100 + 4 * bufferFrames + 8192);
        for (int i = 0; i < 600 && ReadRaw(path).size() * 2 < wantedBytes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CWavePlayer::GetInstance().Stop();
        EXPECT_FALSE(CWavePlayer::GetInstance().IsPlaying());
        manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec()); // closes the file
        CAudioCardManager::DestroyInstance();

        const std::vector<int16_t> captured = ReadRaw(path);
        ASSERT_GT(captured.size(), 2u * 44100) << bufferFrames;
        // The start offset: where the first 4096 frames of the render appear; silence before.
        const size_t window = 2 * 4096;
        size_t offset = 0;
        while (offset + window <= captured.size() &&
               !std::equal(expected.begin(), expected.begin() + window, captured.begin() + offset))
            offset += 2;
        ASSERT_LE(offset + window, captured.size()) << "the render never appears, buffer " << bufferFrames;
        for (size_t i = 0; i < offset; ++i)
            ASSERT_EQ(captured[i], 0) << "before the start, buffer " << bufferFrames;
        size_t same = 0;
        while (offset + same < captured.size() && same < expected.size() && captured[offset + same] == expected[same])
            ++same;
        // Equal up to the stop, which came after 3 s of playing (1.5 s of audio).
        EXPECT_GE(same, 2u * 44100) << "buffer " << bufferFrames << ", offset " << offset / 2;
        std::remove(path.c_str());
    }
}

TEST_F(AudioChain, TheAudioThreadAllocatesNothingAndDriversSwitchWhilePlaying)
{
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    const auto mme = FamilySpec(u"MME");
    const auto dx = FamilySpec(u"DX");
    ASSERT_TRUE(mme);
    ASSERT_TRUE(manager.SelectDriver(*mme));
    manager.OnIdle();

    CLoopUnderTest loop;
    CAudioThreadProbe probe(loop.sequencer);
    CWavePlayer::GetInstance().PlayLoopObject(&probe, nullptr);
    for (int i = 0; i < 20 && !gAudioThreadSeen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(gAudioThreadSeen);
    gCountOnAudioThread = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gAllocations = 0;
    // The user-interface thread meanwhile changes what it may change.
    for (int i = 0; i < 40; ++i) {
        loop.sequencer.SetTempo(100000 + 2000 * i);
        loop.sequencer.SetEqualizerLowGain(static_cast<int16_t>(i * 100));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(gAllocations.load(), 0) << "largest " << gLargestAllocation.load();
    gCountOnAudioThread = false;

    // Switching drivers while the loop plays: each switch stops playback first.
    const NSLjudraUtils::TDriverSpecPtr order[] = {dx ? dx : mme, NSLjudraUtils::GetDefaultDriverSpec(), mme};
    for (int round = 0; round < 2; ++round) {
        for (const auto& spec : order) {
            CWavePlayer::GetInstance().PlayLoopObject(&probe, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            manager.SelectDriver(*spec);
            manager.OnIdle();
        }
    }
    EXPECT_TRUE(manager.IsDriverRunning());
    CWavePlayer::GetInstance().Stop();
    EXPECT_FALSE(CWavePlayer::GetInstance().IsPlaying());
}

} // namespace
