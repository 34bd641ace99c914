#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <memory>
#include <optional>
#include <vector>

#include "SyntheticLoop.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"

// Holds what the user-interface thread locks (the sequencer's state and play-list locks, the
// transient-shaper meter) for as long as a test wants.
class CUserInterfaceLocks
{
public:
    // All of them, or (as while a new play list is installed) only the play-list lock.
    CUserInterfaceLocks(CTavorinSequencer& sequencer, bool all) : fSequencer(sequencer), fAll(all)
    {
        if (fAll)
            fSequencer.fStateLock.Lock();
        fSequencer.fPlayListLock.Lock();
        if (fAll)
            fSequencer.fSampler.fMeterLock.Lock();
    }
    ~CUserInterfaceLocks() { Release(); }
    void Release()
    {
        if (fHeld) {
            fHeld = false;
            if (fAll)
                fSequencer.fSampler.fMeterLock.Unlock();
            fSequencer.fPlayListLock.Unlock();
            if (fAll)
                fSequencer.fStateLock.Unlock();
        }
    }

private:
    CTavorinSequencer& fSequencer;
    bool fAll;
    bool fHeld{true};
};

namespace {

struct Rig
{
    explicit Rig(CSyntheticLoop l) : loop(std::move(l)), sequence(loop.sample.get()), sequencer(loop.sample.get())
    {
        sequence.Reanalyze();
        sequence.SetSensitivity(60);
        sequencer.SetSliceSequence(&sequence);
    }
    std::vector<float> Render(int32_t frames, int32_t hostBuffer, std::vector<float>* right = nullptr)
    {
        std::vector<float> out(frames), r(frames);
        for (int32_t done = 0; done < frames; done += hostBuffer) {
            const int32_t n = std::min(hostBuffer, frames - done);
            float* buffers[2] = {out.data() + done, r.data() + done};
            sequencer.Render(buffers, n);
        }
        if (right)
            *right = r;
        return out;
    }
    CSyntheticLoop loop;
    CSliceSequence sequence;
    CTavorinSequencer sequencer;
};

// The last three are rounded to the nearest thousandth, not cut: 119998.64, 120001.36, and
// 105840 exactly, which the division gives as 105839.99999...
TEST(Sequencer, CalcLoopTempo)
{
    struct Case
    {
        int32_t frames;
        uint32_t bars, beats;
        uint32_t tempo;
        uint32_t rate;
    } cases[] = {{88200, 1, 0, 120000, 44100}, {88200, 0, 4, 120000, 44100}, {0, 1, 0, 0, 44100},
                 {10, 8, 0, 999999, 44100},    {88200, 0, 0, 0, 44100},      {16000, 1, 0, 120000, 8000},
                 {2000, 1, 0, 120000, 1000},   {1000, 1, 0, 240000, 500},    {88201, 1, 0, 119999, 44100},
                 {88199, 1, 0, 120001, 44100}, {100000, 1, 0, 105840, 44100}};
    for (const Case& c : cases) {
        std::unique_ptr<CABCWaveSample> s(CABCWaveSample::Create(c.rate, c.frames, false, 16));
        CTavorinSequencer seq(s.get());
        seq.SetBars(c.bars);
        seq.SetBeats(c.beats);
        EXPECT_EQ(seq.CalcLoopTempo(), c.tempo) << c.frames << " " << c.bars << " " << c.beats;
    }
    EXPECT_EQ(CTavorinSequencer::TempoFromLength(-5, 44100, 4), 0u);
}

TEST(Sequencer, TempoIsClamped)
{
    std::unique_ptr<CABCWaveSample> s(CABCWaveSample::Create(44100, 1000, false, 16));
    CTavorinSequencer seq(s.get());
    EXPECT_EQ(seq.GetTempo(), 130000u);
    seq.SetTempo(0);
    EXPECT_EQ(seq.GetTempo(), 20000u);
    seq.SetTempo(10000000);
    EXPECT_EQ(seq.GetTempo(), 450000u);
}

// Rates and pitch come from files: none of them may turn the audio into infinities or NaNs.
TEST(Sequencer, ExtremeRatesAndPitchesRenderFiniteAudio)
{
    std::vector<int16_t> pcm(2 * 4000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>((i / 2) % 500 < 40 ? ((i * 7919) % 60000) - 30000 : 0);
    for (uint32_t rate : {0u, 1u, 8000u, 4294967295u}) {
        for (uint32_t outputRate : {0u, 1u, 44100u, 4294967295u}) {
            for (int16_t pitch : {int16_t(-32768), int16_t(0), int16_t(32767)}) {
                std::unique_ptr<CABCWaveSample> s(CABCWaveSample::Create(rate, 4000, true, 16));
                s->WriteStereoInt16Run(0, 4000, pcm.data());
                CSliceSequence sequence(s.get());
                sequence.Reanalyze();
                CTavorinSequencer seq(s.get());
                seq.SetOutputSampleRate(outputRate);
                seq.SetPitch(pitch);
                seq.SetEqualizerEnabled(true);
                seq.SetTransientShaperEnabled(true);
                seq.SetSliceSequence(&sequence);
                seq.PlayLoop();
                float left[100], right[100];
                float* buffers[2] = {left, right};
                for (int block = 0; block < 30; ++block) {
                    seq.Render(buffers, 100);
                    for (int i = 0; i < 100; ++i)
                        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                            << "rate " << rate << " output " << outputRate << " pitch " << pitch;
                }
            }
        }
    }
}

TEST(Sequencer, HostBufferNotDividingBlockKeepsLeftovers)
{
    // The same slice rendered with host buffers of 64, 100, 37 and 1000 frames gives the same audio.
    std::vector<float> reference;
    for (int32_t host : {64, 100, 37, 1000, 1}) {
        Rig rig(MakeDrumLoop(1));
        rig.sequencer.PlaySliceAt(0);
        std::vector<float> right;
        const std::vector<float> out = rig.Render(6400, host, &right);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "host buffer " << host;
    }
    float energy = 0;
    for (float v : reference)
        energy += v * v;
    EXPECT_GT(energy, 1.0f);

    // 100 frames: two blocks are rendered, 28 frames kept and delivered first next time.
    Rig rig(MakeDrumLoop(1));
    rig.sequencer.PlaySliceAt(0);
    const std::vector<float> first = rig.Render(100, 100);
    const std::vector<float> second = rig.Render(28, 28);
    EXPECT_EQ(std::vector<float>(reference.begin() + 100, reference.begin() + 128), second);
}

TEST(Sequencer, LoopPlaysSlicesOnTheScaledTimeline)
{
    // At twice the loop's tempo each slice starts at half its recorded position, on a block.
    Rig rig(MakeDrumLoop(1, 44100, false));
    rig.sequencer.SetBars(1);
    rig.sequencer.SetPreviewEnabled(true);
    rig.sequencer.SetEnvelopeEnabled(false);
    rig.sequencer.RebuildPlayList();
    const uint32_t loopTempo = rig.sequencer.CalcLoopTempo();
    rig.sequencer.SetTempo(loopTempo * 2);
    rig.sequencer.PlayLoop();
    // Half the loop, less the start of the next pass.
    const int32_t frames = rig.loop.sample->GetFrameCount() / 2 - 2000;
    const std::vector<float> out = rig.Render(frames, 256);

    CSyntheticLoop rendered;
    rendered.sample.reset(CABCWaveSample::Create(44100, frames, false, 24));
    rendered.sample->WriteFloatRun(0, frames, out.data(), 1);
    CSliceSequence found(rendered.sample.get());
    found.Reanalyze();
    found.SetSensitivity(60);
    std::vector<int32_t> onsets;
    for (auto it = found.Begin(); it != found.End(); ++it)
        if (found.IsSliceActive(*it))
            onsets.push_back(it->GetPosition());
    ASSERT_EQ(onsets.size(), rig.loop.onsets.size());
    // Every slice sounds at its scaled, block-rounded position.
    EXPECT_LE(onsets[0], 8);
    for (size_t i = 1; i < onsets.size(); ++i) {
        const int32_t slice = rig.sequencer.GetPlayListEntry(static_cast<int32_t>(i)).fStart;
        const int32_t expected = (slice / 2 + 32) / 64 * 64;
        EXPECT_LE(std::abs(onsets[i] - expected), 8) << i;
    }
}

// Frames at which a click rises above half its height.
std::vector<int32_t> Clicks(const std::vector<float>& out)
{
    std::vector<int32_t> at;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 0.2f && (i == 0 || std::fabs(out[i - 1]) <= 0.2f))
            at.push_back(static_cast<int32_t>(i));
    return at;
}

TEST(Sequencer, LivePlaybackStartsSlicesWhereTheExportDoes)
{
    // One bar of 4/4 at 120 BPM (88200 frames), slices marked by a click two frames in (the
    // interpolator's delay, so that a click sounds on the block that starts its slice).
    const int32_t slices[] = {0, 40, 5000, 12000, 30050, 30080};
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 88200, false, 16));
    CSliceSequence sequence(sample.get());
    sequence.SetSensitivity(99);
    for (int32_t p : slices) {
        sample->SetInt16(p + 2, 16384, 1);
        sequence.InsertSlice(CSlice(p, 20000));
    }
    sequence.UpdateSliceLengths();
    CTavorinSequencer sequencer(sample.get());
    sequencer.SetBars(1);
    sequencer.SetPreviewEnabled(true);
    sequencer.SetEnvelopeEnabled(false);
    sequencer.SetSliceSequence(&sequence);
    ASSERT_EQ(sequencer.CalcLoopTempo(), 120000u);
    sequencer.SetTempo(180000);
    // At 1.5 times the loop's tempo a slice at p starts on the block nearest to 2p/3 and at
    // least one block after the slice before: 40 -> 27 -> 0 -> 64; 5000 -> 3333 -> 3328;
    // 12000 -> 8000; 30050 -> 20033 -> 20032; 30080 -> 20053 -> 20032 -> 20096.
    const std::vector<int32_t> expected{0, 64, 3328, 8000, 20032, 20096};

    CExporter exporter(sequencer, false, true);
    std::unique_ptr<CABCWaveSample> exported(exporter.RenderItem(0));
    std::vector<float> offline(static_cast<size_t>(exported->GetFrameCount()));
    exported->ReadFloatRun(0, exported->GetFrameCount(), offline.data(), 1);
    EXPECT_EQ(Clicks(offline), expected);

    sequencer.PlayLoop();
    std::vector<float> live(25000), right(25000);
    for (int32_t done = 0; done < 25000; done += 256) {
        float* buffers[2] = {live.data() + done, right.data() + done};
        sequencer.Render(buffers, std::min(256, 25000 - done));
    }
    EXPECT_EQ(Clicks(live), expected);
}

TEST(Sequencer, TransportAndStopTransportRewind)
{
    Rig rig(MakeDrumLoop(1));
    rig.loop.sample->SetLoop(1, 11025, 66150);
    rig.sequencer.RebuildPlayList();
    rig.sequencer.ResetPlayPositionToLoop();
    const int32_t firstLoop = rig.sequencer.GetStartPosition();
    EXPECT_NEAR(firstLoop, 11025, 500);
    rig.sequencer.PlayLoop();
    rig.Render(44100, 512);
    EXPECT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kPlayingLoop);
    EXPECT_GT(rig.sequencer.GetPlayPosition(), firstLoop);

    std::atomic<bool> rendering{true};
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* buffers[2] = {l.data(), r.data()};
        while (rendering)
            rig.sequencer.Render(buffers, 256);
    });
    rig.sequencer.StopTransport(); // stops
    rendering = false;
    audio.join();
    EXPECT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kIdle);
    rig.sequencer.StopTransport(); // rewinds to the first slice of the loop
    EXPECT_EQ(rig.sequencer.GetPlayPosition(), firstLoop);
    rig.sequencer.StopTransport(); // and then to the first slice of the sample
    EXPECT_EQ(rig.sequencer.GetPlayPosition(), 0);

    rig.sequencer.MoveToPreviousSlice();
    EXPECT_EQ(rig.sequencer.GetPlayPosition(),
              rig.sequencer.GetPlayListEntry(rig.sequencer.GetPlayListCount() - 1).fStart);
    rig.sequencer.MoveToNextSlice();
    EXPECT_EQ(rig.sequencer.GetPlayPosition(), 0);
    rig.sequencer.MoveToLoopEnd();
    EXPECT_GE(rig.sequencer.GetPlayPosition(), 66150);
}

TEST(Sequencer, EmptyPlayListRefusesTransportAndEndsLoop)
{
    Rig rig(MakeDrumLoop(1));
    rig.sequencer.PlayLoop();
    rig.Render(2048, 256);
    rig.sequencer.InstallPlayList(new TPlayList);
    rig.Render(256, 256);
    EXPECT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kPlayingSlice);
    EXPECT_EQ(rig.sequencer.GetStartPosition(), 0);
    EXPECT_THROW(rig.sequencer.PlayLoop(), std::out_of_range);
    EXPECT_THROW(rig.sequencer.GetPlayListEntry(0), std::out_of_range);
    // Once the voice has played to the end of the sample and stopped, a position snaps to 0
    // on an empty list.
    rig.Render(88200, 1024);
    ASSERT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kIdle);
    rig.sequencer.SetPlayPosition(1234);
    ASSERT_EQ(rig.sequencer.GetPlayPosition(), 1234);
    rig.sequencer.SnapPlayPosition();
    EXPECT_EQ(rig.sequencer.GetStartPosition(), 0);
    EXPECT_EQ(rig.sequencer.GetPlayPosition(), 0);
}

TEST(Sequencer, PositionMovesFollowTheLoop)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 10000, false, 16));
    sample->SetLoop(1, 3000, 7000);
    CSliceSequence sequence(sample.get());
    sequence.SetSensitivity(99);
    for (int32_t p : {0, 2000, 4000, 6000, 8000})
        sequence.InsertSlice(CSlice(p, 100));
    sequence.UpdateSliceLengths();
    CTavorinSequencer seq(sample.get());
    seq.SetSliceSequence(&sequence);
    ASSERT_EQ(seq.GetPlayListCount(), 7); // cut at 3000 and 7000 too

    seq.ResetPlayPositionToLoop();
    EXPECT_EQ(seq.GetStartPosition(), 3000);
    struct Move
    {
        const char* name;
        int32_t from;
        void (CTavorinSequencer::*move)();
        int32_t to;
    } moves[] = {
        {"next", 3000, &CTavorinSequencer::MoveToNextSlice, 4000},
        {"next wraps", 8000, &CTavorinSequencer::MoveToNextSlice, 0},
        {"previous", 3000, &CTavorinSequencer::MoveToPreviousSlice, 2000},
        {"previous wraps", 0, &CTavorinSequencer::MoveToPreviousSlice, 8000},
        {"loop start", 9000, &CTavorinSequencer::MoveToLoopStart, 3000},
        {"loop end", 100, &CTavorinSequencer::MoveToLoopEnd, 7000},
        {"snap", 3500, &CTavorinSequencer::SnapPlayPosition, 3000},
    };
    for (const Move& m : moves) {
        seq.SetPlayPosition(m.from);
        (seq.*m.move)();
        EXPECT_EQ(seq.GetStartPosition(), m.to) << m.name;
        EXPECT_EQ(seq.GetPlayPosition(), m.to) << m.name << ": the idle position follows";
    }
    EXPECT_EQ(seq.GetSliceStartAt(6500), 6000);

    // Before the loop's first slice comes the slice that holds the loop end.
    seq.SetPlayPosition(3000);
    seq.PlayPreviousSlice();
    EXPECT_EQ(seq.GetStartPosition(), 6000);
    // From the loop's last slice, the next one is the loop's first.
    seq.PlayCurrentSliceAndMoveToNext();
    EXPECT_EQ(seq.GetStartPosition(), 3000);
    EXPECT_EQ(seq.GetPlayPosition(), 6000);
}

TEST(Sequencer, PlayCommandOnEmptiedListIsDropped)
{
    Rig rig(MakeDrumLoop(1));
    rig.sequencer.PlaySliceAt(0);
    EXPECT_TRUE(rig.sequencer.IsActive());
    rig.sequencer.InstallPlayList(new TPlayList);
    const std::vector<float> out = rig.Render(256, 256);
    EXPECT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kIdle);
    EXPECT_FALSE(rig.sequencer.IsActive());
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(Sequencer, DoublingTempoHalvesTheRemainingWait)
{
    // Loops played at the loop's own tempo; in the others, a little after the first or the third
    // slice starts, the tempo doubles, or (the tempo held) the loop's length goes from two bars to
    // one so that the loop's own tempo halves: the next slice then comes after half the remaining
    // time (to a block), and the slices after it keep the doubled timeline.
    enum EChange { kNone, kTempoDoubled, kLoopTempoHalved };
    std::vector<int32_t> slices;
    auto onsets = [&slices](EChange change, int32_t at) {
        Rig rig(MakeDrumLoop(1, 44100, false));
        rig.sequencer.SetBars(change == kLoopTempoHalved ? 2 : 1);
        rig.sequencer.SetPreviewEnabled(true);
        rig.sequencer.SetEnvelopeEnabled(false);
        rig.sequencer.RebuildPlayList();
        slices.clear();
        for (int32_t i = 0; i < rig.sequencer.GetPlayListCount(); ++i)
            slices.push_back(rig.sequencer.GetPlayListEntry(i).fStart);
        const uint32_t loopTempo = rig.sequencer.CalcLoopTempo();
        rig.sequencer.SetTempo(loopTempo);
        rig.sequencer.PlayLoop();
        std::vector<float> out = rig.Render(at, 256);
        if (change == kTempoDoubled)
            rig.sequencer.SetTempo(loopTempo * 2);
        else if (change == kLoopTempoHalved)
            rig.sequencer.SetBars(1);
        const std::vector<float> rest = rig.Render(48000, 256);
        out.insert(out.end(), rest.begin(), rest.end());
        std::unique_ptr<CABCWaveSample> rendered(
            CABCWaveSample::Create(44100, static_cast<int32_t>(out.size()), false, 24));
        rendered->WriteFloatRun(0, rendered->GetFrameCount(), out.data(), 1);
        CSliceSequence found(rendered.get());
        found.Reanalyze();
        found.SetSensitivity(60);
        std::vector<int32_t> hits;
        for (auto it = found.Begin(); it != found.End(); ++it)
            if (found.IsSliceActive(*it))
                hits.push_back(it->GetPosition());
        return hits;
    };
    const std::vector<int32_t> normal = onsets(kNone, 2048);
    ASSERT_GE(normal.size(), 4u);
    ASSERT_GT(normal[1], 4000);
    // A block-aligned moment 2048 frames into the first and into the third slice.
    for (const size_t slice : {size_t{0}, size_t{2}}) {
        const int32_t at = (normal[slice] + 2048 + 255) / 256 * 256;
        for (EChange change : {kTempoDoubled, kLoopTempoHalved}) {
            SCOPED_TRACE(std::string(change == kTempoDoubled ? "tempo doubled" : "loop tempo halved") + " in slice " +
                         std::to_string(slice + 1));
            const std::vector<int32_t> doubled = onsets(change, at);
            const size_t next = slice + 1;
            ASSERT_GE(doubled.size(), next + 3);
            ASSERT_GE(slices.size(), next + 3);
            ASSERT_LT(at, normal[next]);
            for (size_t i = 0; i < next; ++i)
                EXPECT_NEAR(doubled[i], normal[i], 8) << i;
            // The countdown left at the change halves, rounded to 64.
            EXPECT_NEAR(doubled[next] - at, (normal[next] - at) / 2, 64);
            // The slices after it come at half their recorded distances (each on a block; the
            // detector may place a hit a few frames off).
            for (size_t i = next + 1; i < next + 3; ++i)
                EXPECT_NEAR(doubled[i] - doubled[i - 1], (slices[i] - slices[i - 1]) / 2, 64 + 8) << i;
        }
    }
}

TEST(Sequencer, StopWithoutAudioThreadForcesIdle)
{
    Rig rig(MakeDrumLoop(1));
    rig.sequencer.PlaySliceAt(0);
    rig.Render(256, 256);
    const auto t0 = std::chrono::steady_clock::now();
    rig.sequencer.Stop();
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(3900));
    EXPECT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kIdle);
    EXPECT_TRUE(rig.sequencer.GetSampler().IsSilent());
    EXPECT_FALSE(rig.sequencer.IsActive());
}

} // namespace

namespace {

// Renders `frames` on an audio thread; false when that takes longer than two seconds (the
// locks are then released so that the thread can end).
bool RendersPromptly(CTavorinSequencer& sequencer, CUserInterfaceLocks& locks, int32_t frames, std::vector<float>& out)
{
    out.assign(static_cast<size_t>(frames), 1.0f);
    std::vector<float> right(out.size());
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t at = 0; at < frames; at += 256) {
            float* buffers[2] = {out.data() + at, right.data() + at};
            sequencer.Render(buffers, std::min(256, frames - at));
        }
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool prompt = done;
    locks.Release();
    audio.join();
    return prompt;
}

TEST(Sequencer, RenderNeverWaitsForTheUserInterfacesLocks)
{
    Rig rig(MakeDrumLoop(1));
    rig.sequencer.SetBars(1);
    rig.sequencer.SetTransientShaperEnabled(true);
    std::vector<float> out;
    for (bool loop : {false, true}) {
        for (bool all : {true, false}) {
            // A play command posted while the locks are held (the state lock is taken first, so
            // the command is posted first when only the play-list lock is held) waits for
            // them: silence meanwhile.
            std::optional<CUserInterfaceLocks> locks;
            if (all)
                locks.emplace(rig.sequencer, all);
            if (loop)
                rig.sequencer.PlayLoop();
            else
                rig.sequencer.PlaySliceAt(0);
            if (!all)
                locks.emplace(rig.sequencer, all);
            ASSERT_TRUE(RendersPromptly(rig.sequencer, *locks, 4096, out)) << loop << all;
            EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 4096) << loop << all;
        }
    }
    // Once free the command runs. The loop renders on while the locks are held again: as
    // recorded, while it switches to tempo playback, and at the new tempo.
    rig.Render(4096, 256);
    ASSERT_EQ(rig.sequencer.GetState(), CTavorinSequencer::kPlayingLoop);
    for (int stage = 0; stage < 3; ++stage) {
        if (stage == 1)
            rig.sequencer.SetPreviewEnabled(true); // the loop voice is still the recorded one
        if (stage == 2)
            rig.Render(88200, 256); // the switch has happened
        for (bool all : {true, false}) {
            CUserInterfaceLocks locks(rig.sequencer, all);
            EXPECT_TRUE(RendersPromptly(rig.sequencer, locks, 8192, out)) << stage << all;
        }
    }
    EXPECT_GT(rig.sequencer.TakeTransientShaperMaxGain(), 1.0f) << "envelope voices sounded";
}

} // namespace
