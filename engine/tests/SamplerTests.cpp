#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"
#include "engine/CTavorinSampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<CABCWaveSample> Sine(double hz, int32_t frames, uint32_t rate = 44100, bool stereo = false)
{
    std::unique_ptr<CABCWaveSample> s(CABCWaveSample::Create(rate, frames, stereo, 24));
    for (int32_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(0.5 * std::sin(2 * kPi * hz * i / rate));
        s->SetFloat(i, v, 1);
        if (stereo)
            s->SetFloat(i, -v, 2);
    }
    return s;
}

TPlayListEntry Whole(const CABCWaveSample& s)
{
    TPlayListEntry e;
    e.SetStartAndEnd(0, s.GetFrameCount());
    e.ClearStretchLoop();
    return e;
}

std::vector<float> RenderBlocks(CTavorinSampler& sampler, int32_t blocks, std::vector<float>* right = nullptr)
{
    std::vector<float> out;
    float l[64], r[64];
    float* buffers[2] = {l, r};
    for (int32_t b = 0; b < blocks; ++b) {
        sampler.Render(buffers);
        out.insert(out.end(), l, l + 64);
        if (right)
            right->insert(right->end(), r, r + 64);
    }
    return out;
}

// Frequency from upward zero crossings, interpolated between frames.
double MeasureFrequency(const std::vector<float>& x, size_t from, uint32_t rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings * double(rate) / (last - first);
}

TEST(Sampler, PitchShiftsFrequency)
{
    auto sample = Sine(441.0, 44100 * 6);
    struct Case
    {
        int16_t cents;
        double hz;
    } cases[] = {{0, 441.0}, {1200, 882.0}, {-1200, 220.5}, {700, 441.0 * std::pow(2.0, 7.0 / 12.0)}};
    for (const Case& c : cases) {
        CTavorinSampler sampler(sample.get(), 44100);
        sampler.SetEnvelopeEnabled(false);
        sampler.SetPitch(c.cents);
        sampler.StartPreviewVoice(Whole(*sample));
        const std::vector<float> out = RenderBlocks(sampler, 689); // about one second
        EXPECT_NEAR(MeasureFrequency(out, 256, 44100), c.hz, c.hz * 0.002) << c.cents;
    }
}

TEST(Sampler, UnityPitchReproducesTheSourceAtTwoFramesOffset)
{
    auto sample = Sine(1000.0, 44100, 44100, true);
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.SetEnvelopeEnabled(false);
    sampler.StartPreviewVoice(Whole(*sample));
    std::vector<float> right;
    const std::vector<float> left = RenderBlocks(sampler, 20, &right);
    // The interpolator reads the frame two ahead of its integer position at phase 0.
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_NEAR(left[i], sample->GetFloat(static_cast<int32_t>(i + 2), 1) * 0.8333333f, 1e-5) << i;
        ASSERT_NEAR(right[i], -left[i], 1e-5) << i;
    }
}

TEST(Sampler, ResamplesToOutputRate)
{
    auto sample = Sine(441.0, 44100 * 3, 44100);
    CTavorinSampler sampler(sample.get(), 48000);
    sampler.SetEnvelopeEnabled(false);
    sampler.StartPreviewVoice(Whole(*sample));
    EXPECT_NEAR(MeasureFrequency(RenderBlocks(sampler, 750), 256, 48000), 441.0, 0.5);
}

TEST(Sampler, StepIsCappedAndPitchClamped)
{
    auto fast = Sine(100.0, 100000, 1000000);
    CTavorinSampler sampler(fast.get(), 11025);
    sampler.SetEnvelopeEnabled(false);
    sampler.StartPreviewVoice(Whole(*fast));
    RenderBlocks(sampler, 1);
    EXPECT_EQ(sampler.GetVoicePosition(), 64 * 64) << "64 source frames per output frame at most";

    auto sample = Sine(441.0, 100000);
    CTavorinSampler low(sample.get(), 44100);
    low.SetEnvelopeEnabled(false);
    low.SetPitch(-30000);
    low.StartPreviewVoice(Whole(*sample));
    RenderBlocks(low, 16384);
    // Index 0 of the pitch table steps 10/16384 of a frame per output frame.
    EXPECT_EQ(low.GetVoicePosition(), 16384 * 64 * 10 / 16384);

    CTavorinSampler up(sample.get(), 44100);
    up.SetEnvelopeEnabled(false);
    up.SetPitch(2400);
    up.StartPreviewVoice(Whole(*sample));
    RenderBlocks(up, 1);
    EXPECT_EQ(up.GetVoicePosition(), 256) << "+2400 cents moves four frames per output frame";
}

TEST(Sampler, OneShotEndsInsideBlockWithSilence)
{
    auto sample = Sine(441.0, 1000);
    CTavorinSampler sampler(sample.get(), 44100);
    TPlayListEntry e;
    e.SetStartAndEnd(0, 100);
    sampler.StartEntryVoice(e);
    const std::vector<float> out = RenderBlocks(sampler, 3);
    EXPECT_TRUE(sampler.IsSilent());
    for (size_t i = 110; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_NE(out[60], 0.0f);
}

TEST(Sampler, LoopingVoiceAfterLoopEndLoopsWholeSample)
{
    auto sample = Sine(441.0, 1000);
    sample->SetLoop(1, 100, 500);
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.StartVoiceAt(200);
    RenderBlocks(sampler, 10);
    EXPECT_GE(sampler.GetVoicePosition(), 100);
    EXPECT_LT(sampler.GetVoicePosition(), 500);
    sampler.StartVoiceAt(600);
    RenderBlocks(sampler, 10);
    EXPECT_FALSE(sampler.IsSilent());
    EXPECT_EQ(sampler.GetVoicePosition(), (600 + 640) % 1000);
}

TEST(Sampler, EnvelopeOffVoiceEndsThroughStretchFade)
{
    auto sample = Sine(441.0, 20000);
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.SetEnvelopeEnabled(false);
    TPlayListEntry e;
    e.SetStartAndEnd(0, 4000);
    ComputeStretchLoop(e, *sample);
    sampler.StartPreviewVoice(e);
    EXPECT_EQ(sampler.GetVoice(1).fStage, 2);
    EXPECT_EQ(sampler.GetVoice(1).fEnvelopeLevel, 1.0f);
    const int32_t length = sampler.GetEntryRenderLength(e);
    EXPECT_GT(length, 4000);
    int32_t blocks = 0;
    while (!sampler.IsSilent() && blocks < 10000) {
        RenderBlocks(sampler, 1);
        ++blocks;
    }
    EXPECT_NEAR(blocks * 64, length, 256);
    EXPECT_EQ(sampler.TakeTransientShaperMinGain(), 1.0f) << "shaper off leaves the meter at 1";
    EXPECT_EQ(sampler.TakeTransientShaperMaxGain(), 1.0f);
}

TEST(Sampler, APitchedVoiceLastsAsLongAsItsRenderLength)
{
    // With the envelope off a voice plays the stretch loop and its fade at the pitch's speed: an
    // octave down takes twice as long as unpitched, an octave up half as long. The render length
    // (a slice file's length) is the time the voice sounds.
    auto sample = Sine(441.0, 20000);
    TPlayListEntry e;
    e.SetStartAndEnd(0, 4000);
    ComputeStretchLoop(e, *sample);
    CTavorinSampler unpitched(sample.get(), 44100);
    unpitched.SetEnvelopeEnabled(false);
    const int32_t unpitchedLength = unpitched.GetEntryRenderLength(e);
    for (int16_t cents : {int16_t(-1200), int16_t(1200), int16_t(700), int16_t(-350)}) {
        SCOPED_TRACE(testing::Message() << cents << " cents");
        CTavorinSampler sampler(sample.get(), 44100);
        sampler.SetEnvelopeEnabled(false);
        sampler.SetPitch(cents);
        const int32_t length = sampler.GetEntryRenderLength(e);
        EXPECT_NEAR(length, unpitchedLength * std::pow(2.0, -cents / 1200.0), 0.001 * unpitchedLength);
        sampler.StartPreviewVoice(e);
        int32_t blocks = 0;
        while (!sampler.IsSilent() && blocks < 10000) {
            RenderBlocks(sampler, 1);
            ++blocks;
        }
        EXPECT_NEAR(blocks * 64, length, 256);
    }
}

TEST(Sampler, RenderLengthFollowsDecayAndNeverBelowOne)
{
    auto sample = Sine(441.0, 20000);
    CTavorinSampler sampler(sample.get(), 44100);
    TPlayListEntry e;
    e.SetStartAndEnd(0, 20000);
    ComputeStretchLoop(e, *sample);
    sampler.SetEnvelopeDecay(300);
    const int32_t decaying = sampler.GetEntryRenderLength(e);
    sampler.SetEnvelopeDecay(1023);
    EXPECT_LT(decaying, sampler.GetEntryRenderLength(e));
    sampler.SetEnvelopeDecay(0);
    sampler.SetEnvelopeAttack(0);
    EXPECT_GE(sampler.GetEntryRenderLength(e), 1);
    // Out-of-range settings from a file are clamped to their tables.
    sampler.SetEnvelopeDecay(5000);
    EXPECT_EQ(sampler.GetEnvelopeDecay(), 1023);
    sampler.SetTransientShaperRatio(-4);
    EXPECT_EQ(sampler.GetTransientShaperRatio(), 0);
}

TEST(Sampler, RenderLengthIsTheTimeTheDecayingVoiceSounds)
{
    // With the stretch loop far longer than the decay, the length asked for (a slice file's
    // length) is the time the voice takes to fall silent: the attack's blocks plus the decay's
    // blocks down to 6.25e-5.
    auto sample = Sine(441.0, 441000);
    for (int16_t attack : {int16_t(0), int16_t(300)}) {
        for (int16_t decay : {int16_t(200), int16_t(450)}) {
            SCOPED_TRACE(testing::Message() << "attack " << attack << ", decay " << decay);
            CTavorinSampler sampler(sample.get(), 44100);
            sampler.SetEnvelopeAttack(attack);
            sampler.SetEnvelopeDecay(decay);
            TPlayListEntry e;
            e.SetStartAndEnd(0, sample->GetFrameCount());
            ComputeStretchLoop(e, *sample);
            const int32_t length = sampler.GetEntryRenderLength(e);
            ASSERT_LT(length, sample->GetFrameCount());
            sampler.StartPreviewVoice(e);
            int32_t blocks = 0;
            while (!sampler.IsSilent() && blocks < 100000) {
                RenderBlocks(sampler, 1);
                ++blocks;
            }
            // To a few blocks: the attack's last part of a block, and the block that finds silence.
            EXPECT_NEAR(blocks * 64, length, 4 * 64);
        }
    }
}

TEST(Sampler, TransientShaperMetersItsGain)
{
    auto sample = Sine(441.0, 20000);
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.SetTransientShaperEnabled(true);
    sampler.SetTransientShaperRatio(127);
    sampler.StartPreviewVoice(Whole(*sample));
    RenderBlocks(sampler, 200);
    EXPECT_GT(sampler.TakeTransientShaperMaxGain(), 1.0f);
    EXPECT_LT(sampler.TakeTransientShaperMinGain(), 1.0f);
    EXPECT_EQ(sampler.TakeTransientShaperMaxGain(), 1.0f) << "reset by reading";
}

TEST(Sampler, LoopsRecordedAtLowRatesPlayAtTheirOwnPitch)
{
    // A 500 Hz tone recorded at 8000 Hz (and one at 1000 Hz, the lowest rate a loop may have)
    // sounds at 500 Hz (and 100 Hz) at any output rate.
    struct Case
    {
        uint32_t rate;
        double hz;
    } cases[] = {{8000, 500.0}, {1000, 100.0}};
    for (const Case& c : cases) {
        auto sample = Sine(c.hz, static_cast<int32_t>(c.rate) * 3, c.rate);
        CTavorinSampler sampler(sample.get(), 44100);
        sampler.StartEntryVoice(Whole(*sample));
        EXPECT_NEAR(MeasureFrequency(RenderBlocks(sampler, 1378), 256, 44100), c.hz, c.hz * 0.002) << c.rate;
    }
}

// A constant signal shows the voice's scale frame by frame: at unity pitch output frame m is
// source read m + 2 times the voice gain (0.8333333 at unity gain).
std::unique_ptr<CABCWaveSample> Constant(int32_t frames)
{
    std::unique_ptr<CABCWaveSample> s(CABCWaveSample::Create(44100, frames, false, 16));
    for (int32_t i = 0; i < frames; ++i)
        s->SetInt16(i, 16384, 1); // 0.5
    return s;
}

TEST(Sampler, StretchLoopFadesAndCompensatesFrameByFrame)
{
    auto sample = Constant(1000);
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.SetEnvelopeAttack(0);   // starts at level 1
    sampler.SetEnvelopeDecay(1023); // and keeps it
    sampler.SetEnvelopeStretch(40);
    TPlayListEntry entry;
    entry.SetStartAndEnd(0, 112);
    entry.fStretchStart = 100;
    entry.fStretchEnd = 104;
    entry.fStretchLevelRatio = 0.5f;
    sampler.StartPreviewVoice(entry);
    const std::vector<float> out = RenderBlocks(sampler, 2);
    // Fade step 1/L with L = (104 - 0) * 41 / 100 + (112 - 104) = 50, so 0.02 per frame once in
    // the loop; compensation step (1 - 0.5) / 4 = 0.125, down while going back, up going forward.
    // Reads 0..103 go forward at scale 1; 103 is read twice at the turn, then
    // 102 101 100 101 102 103 103 102 with fade 0.98 0.96 ... and compensation
    // 0.875 0.75 0.625 0.75 0.875 1.0 1.125 1.0.
    const double scale[] = {1.0,         1.0,          1.0,        0.98 * 0.875, 0.96 * 0.75, 0.94 * 0.625,
                            0.92 * 0.75, 0.90 * 0.875, 0.88 * 1.0, 0.86 * 1.125, 0.84 * 1.0};
    for (int32_t k = 0; k < 11; ++k)
        EXPECT_NEAR(out[static_cast<size_t>(100 + k)], 0.5 * 0.8333333 * scale[k], 2e-5) << 100 + k;
}

TEST(Sampler, TransientShaperGainFollowsThresholdAndRatio)
{
    // With the shaper's level still below its threshold t = threshold / 256 + 0.01 the gain is
    // 1 / (2 t r + (1 - r) + 0.001), r = ratio / 127.
    struct Case
    {
        int16_t threshold;
        int16_t ratio;
        double gain;
    } cases[] = {{64, 127, 1.0 / (2 * 0.26 + 0.001)},
                 {0, 64, 1.0 / (2 * 0.01 * 64 / 127.0 + (1 - 64 / 127.0) + 0.001)},
                 {127, 0, 1.0 / 1.001}};
    auto sample = Constant(1000);
    for (const Case& c : cases) {
        CTavorinSampler sampler(sample.get(), 44100);
        sampler.SetEnvelopeEnabled(false);
        sampler.SetTransientShaperEnabled(true);
        sampler.SetTransientShaperThreshold(c.threshold);
        sampler.SetTransientShaperRatio(c.ratio);
        sampler.SetTransientShaperAttack(1023); // the slowest rise: the level stays far below t
        sampler.StartPreviewVoice(Whole(*sample));
        const std::vector<float> out = RenderBlocks(sampler, 2);
        EXPECT_NEAR(out[100], 0.5 * 0.8333333 * c.gain, 1e-5) << c.threshold << " " << c.ratio;
        EXPECT_NEAR(sampler.TakeTransientShaperMaxGain(), std::max(c.gain, 1.0), 1e-5);
        EXPECT_NEAR(sampler.TakeTransientShaperMinGain(), std::min(c.gain, 1.0), 1e-5);
    }
}

TEST(Sampler, TransientShaperLevelFallsAtTheReleaseKnobsPace)
{
    // With attack 0 the shaper's level starts at 1 and each block multiplies it by the release's
    // decay factor; at threshold 0 and full ratio a block ends at gain 1 / (2 max(0.01, level) +
    // 0.001). The attack knob plays no part once the level has peaked.
    auto sample = Constant(44100);
    const CDSPTables tables(44100);
    const float* decay = tables.GetDecayFactorTable();
    for (int16_t attack : {0, 700}) {
        for (int16_t release : {int16_t(200), int16_t(450), int16_t(1023)}) {
            SCOPED_TRACE(testing::Message() << "attack " << attack << ", release " << release);
            CTavorinSampler sampler(sample.get(), 44100);
            sampler.SetEnvelopeEnabled(false);
            sampler.SetTransientShaperEnabled(true);
            sampler.SetTransientShaperThreshold(0);
            sampler.SetTransientShaperRatio(127);
            sampler.SetTransientShaperAttack(0);
            sampler.SetTransientShaperRelease(release);
            sampler.StartPreviewVoice(Whole(*sample));
            // The attack knob turned after the start changes nothing of a falling level.
            sampler.SetTransientShaperAttack(attack);
            const std::vector<float> out = RenderBlocks(sampler, 60);
            double level = 1.0;
            for (size_t block = 0; block < 60; ++block) {
                level *= decay[release];
                const double gain = 1.0 / (2.0 * std::max(0.01, level) + 0.001);
                ASSERT_NEAR(out[64 * block + 63], 0.5 * 0.8333333 * gain, 2e-3 * gain) << "block " << block;
            }
        }
    }
}

TEST(Sampler, EnvelopeAttackRisesFrameByFrame)
{
    // In an attack each block raises the level by the attack's ramp step r; within the block the
    // gain climbs r / 64 a frame from where the last block ended until it meets the block's
    // target (the level times 0.8333333 at unity gain), and holds there.
    auto sample = Constant(1000);
    const CDSPTables tables(44100);
    const int16_t attack = 300;
    const double r = tables.GetRampStepTable()[attack];
    CTavorinSampler sampler(sample.get(), 44100);
    sampler.SetEnvelopeAttack(attack);
    sampler.SetEnvelopeDecay(1023);
    sampler.StartPreviewVoice(Whole(*sample));
    const std::vector<float> out = RenderBlocks(sampler, 2);
    double g = 0.0;
    for (int32_t block = 0; block < 2; ++block) {
        const double target = (block + 1) * r * 0.8333333;
        for (int32_t j = 0; j < 64; ++j) {
            ASSERT_NEAR(out[static_cast<size_t>(64 * block + j)], 0.5 * g, 1e-6)
                << "block " << block << ", frame " << j;
            g = std::min(g + r / 64.0, target);
        }
    }
}

TEST(Sampler, ReleaseFadesToSilenceWithinOneBlock)
{
    // Released, a voice's level falls by the shortest decay factor at once; its gain runs down
    // to almost nothing in a straight line over the next block, and the voice is then free.
    auto sample = Constant(10000);
    for (bool plain : {true, false}) {
        CTavorinSampler sampler(sample.get(), 44100);
        sampler.SetEnvelopeEnabled(false);
        if (plain)
            sampler.StartEntryVoice(Whole(*sample));
        else
            sampler.StartPreviewVoice(Whole(*sample));
        RenderBlocks(sampler, 2);
        sampler.ReleaseAllVoices();
        const std::vector<float> out = RenderBlocks(sampler, 2);
        for (int32_t j = 0; j < 64; ++j)
            ASSERT_NEAR(out[static_cast<size_t>(j)], 0.5 * 0.8333333 * (1.0 - j / 64.0), 1e-5) << plain << " " << j;
        for (int32_t j = 64; j < 128; ++j)
            ASSERT_EQ(out[static_cast<size_t>(j)], 0.0f) << plain << " " << j;
        EXPECT_TRUE(sampler.IsSilent());
    }
}

TEST(Sampler, FollowsOutputRateInTheCache)
{
    auto sample = Sine(441.0, 1000);
    {
        CTavorinSampler a(sample.get(), 5);
        EXPECT_EQ(a.GetOutputSampleRate(), 11025u);
        CTavorinSampler b(a);
        b.SetOutputSampleRate(2000000);
        EXPECT_EQ(b.GetOutputSampleRate(), 1000000u);
        EXPECT_EQ(CDSPTablesCache::Instance().GetTables(1000000)->GetRefCount(), 1);
        EXPECT_EQ(CDSPTablesCache::Instance().GetTables(11025)->GetRefCount(), 1);
    }
    EXPECT_EQ(CDSPTablesCache::Instance().GetTables(11025), nullptr);
}

} // namespace
