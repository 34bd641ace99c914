// A loop through the whole chain: audio card manager, the library's MME family, the device
// layer and SDL's disk driver. What the disk driver writes must be the engine's own render of the
// same loop, sample for sample, at two driver buffer sizes, with only the silence of underruns
// between its frames (a busy machine may hold the render thread up); the audio thread allocates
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
#include <iostream>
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

// What the disk device wrote, checked against the engine's own render as it comes: the render,
// frame for frame and in order, with nothing lost, changed or repeated. Between its frames the
// device may have played silence: before the render starts, and where the render thread fell
// behind and the queue ran dry (an underrun: the rest of the device's 512-frame block and whole
// blocks after it, from the end of one of the driver's 512-frame chunks on). Anything else fails.
class CRenderThroughUnderruns
{
public:
    explicit CRenderThroughUnderruns(const std::vector<int16_t>& render) : fRender(render)
    {
        while (fFirstSound < Frames() && IsSilent(fFirstSound))
            ++fFirstSound;
    }
    // Takes in what was added to the file since the last call.
    void Read(std::ifstream& file)
    {
        char bytes[4096];
        while (file.read(bytes, sizeof bytes), file.gcount() > 0) {
            fPending.append(bytes, size_t(file.gcount()));
            size_t at = 0;
            for (; at + 4 <= fPending.size(); at += 4) {
                int16_t frame[2];
                std::memcpy(frame, fPending.data() + at, 4);
                Take(frame[0], frame[1]);
            }
            fPending.erase(0, at);
        }
        file.clear(); // at the end for now: the device writes more
    }
    size_t Matched() const { return fNext; }
    int Underruns() const { return fUnderruns; }
    const std::string& Failure() const { return fFailure; }

private:
    static constexpr size_t kBlock = 512;
    size_t Frames() const { return fRender.size() / 2; }
    bool IsSilent(size_t frame) const { return fRender[2 * frame] == 0 && fRender[2 * frame + 1] == 0; }
    // Whether a multiple of the block lies in [from, to].
    static bool BlockEdgeWithin(size_t from, size_t to) { return (from + kBlock - 1) / kBlock * kBlock <= to; }

    void Take(int16_t left, int16_t right)
    {
        if (!fFailure.empty() || fNext >= Frames())
            return;
        const size_t frame = fDeviceFrames++;
        if (left == fRender[2 * fNext] && right == fRender[2 * fNext + 1]) {
            if (fInSilence && fNext > fFirstSound) {
                // The render came back at the start of a device block (silent render frames
                // may stand for some of the device's silence).
                size_t silentAhead = 0;
                while (fNext + silentAhead < Frames() && IsSilent(fNext + silentAhead))
                    ++silentAhead;
                if (!BlockEdgeWithin(frame, frame + silentAhead))
                    Fail("silence that ends inside a device block", frame);
            }
            fInSilence = false;
            ++fNext;
            return;
        }
        if (left != 0 || right != 0) {
            Fail("a frame that is not the render's", frame);
            return;
        }
        if (!fInSilence && fNext > fFirstSound) {
            // The queue ran dry after a whole chunk of the render.
            size_t silentBehind = 0;
            while (silentBehind < fNext && IsSilent(fNext - 1 - silentBehind))
                ++silentBehind;
            if (!BlockEdgeWithin(fNext - silentBehind, fNext))
                Fail("silence inside a chunk of the render", frame);
            ++fUnderruns;
        }
        fInSilence = true;
    }
    void Fail(const char* what, size_t frame)
    {
        fFailure =
            std::string(what) + " at device frame " + std::to_string(frame) + ", render frame " + std::to_string(fNext);
    }

    const std::vector<int16_t>& fRender;
    size_t fFirstSound{0};
    size_t fNext{0};         // the next render frame
    size_t fDeviceFrames{0}; // frames the device wrote so far
    bool fInSilence{false};
    int fUnderruns{0};
    std::string fPending;
    std::string fFailure;
};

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
    // 1.5 s of the render must come through, and a margin before the stop's fade.
    constexpr size_t kWantedFrames = 44100 + 8192;
    const std::vector<int16_t> expected = OfflineRender(44100 * 3);
    for (uint32_t bufferFrames : {1024u, 4096u}) {
        const std::string path = TempPath("chain-" + std::to_string(bufferFrames) + ".raw");
        std::remove(path.c_str());
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        // The disk device takes its 512-frame blocks at half the real pace.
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
        // Until the file holds the wanted part of the render, however slowly a busy machine lets
        // it come, with a bound.
        CRenderThroughUnderruns recorded(expected);
        std::ifstream file;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (recorded.Matched() < kWantedFrames && recorded.Failure().empty() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!file.is_open())
                file.open(path, std::ios::binary);
            recorded.Read(file);
        }
        CWavePlayer::GetInstance().Stop();
        EXPECT_FALSE(CWavePlayer::GetInstance().IsPlaying());
        manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec()); // closes the file
        CAudioCardManager::DestroyInstance();

        EXPECT_EQ(recorded.Failure(), "") << "buffer " << bufferFrames;
        EXPECT_GE(recorded.Matched(), kWantedFrames) << "buffer " << bufferFrames;
        if (recorded.Underruns() > 0)
            std::cout << "buffer " << bufferFrames << ": the device played silence " << recorded.Underruns()
                      << " times while the render thread was held up\n";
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
