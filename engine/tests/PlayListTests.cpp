/*
 * Checks how a sample and its slices are cut into a list of playable ranges, and how a loop for
 * stretching is placed inside one range. The first two tests go through a small fixture that
 * builds the list and reduces it to start and end pairs, varying slices, loop locators, selection
 * and the gate. The last two call the stretch search directly on hand-made waveforms, where the
 * loudest frames are known beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/SlicePlayList.h"

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The sequence works on the sample, so the sample is declared first and outlives it. Sensitivity
// 99 lets slices of strength 5 count as active, while those of strength 0 still stay below the
// threshold.
struct Loop
{
    Loop(int32_t frames, uint32_t rate = 44100)
        : sample(CABCWaveSample::Create(rate, frames, false, 16)), sequence(sample.get())
    {
        sequence.SetSensitivity(99);
    }
    Ranges Build(bool silenceSelected = false, bool preview = false)
    {
        // The builder returns a list that the caller owns; the unique_ptr frees it once the ranges
        // are copied out.
        std::unique_ptr<TPlayList> list(BuildSlicePlayList(*sample, &sequence, silenceSelected, preview));
        Ranges ranges;
        for (const TPlayListEntry& e : *list)
            ranges.emplace_back(e.fStart, e.fEnd);
        return ranges;
    }
    std::unique_ptr<CABCWaveSample> sample;
    CSliceSequence sequence;
};

// Expected ranges join without gaps and cover the whole sample, also outside the locators. A muted
// or too weak slice makes no cut, so the range before it runs on: with 1000 muted, 0 to 2000 is
// one range. A slice or locator at frame 0 adds no empty range.
TEST(PlayList, CutsAtActiveSlicesAndLocators)
{
    struct Case
    {
        const char* name;
        int32_t frames;
        std::vector<CSlice> slices;
        uint32_t ls, le;
        Ranges expected;
    } cases[] = {
        {"two slices", 2000, {CSlice(0, 5), CSlice(1000, 5)}, 0, 2000, {{0, 1000}, {1000, 2000}}},
        {"locators inside",
         2000,
         {CSlice(500, 5), CSlice(1000, 5)},
         200,
         1500,
         {{0, 200}, {200, 500}, {500, 1000}, {1000, 1500}, {1500, 2000}}},
        {"no slice", 1000, {}, 0, 1000, {{0, 1000}}},
        {"no slice, locators", 1000, {}, 100, 900, {{0, 100}, {100, 900}, {900, 1000}}},
        {"muted between",
         3000,
         {CSlice(0, 5), CSlice(1000, 5, CSlice::kMuted), CSlice(2000, 5)},
         0,
         3000,
         {{0, 2000}, {2000, 3000}}},
        {"under threshold", 3000, {CSlice(0, 5), CSlice(1000, 0), CSlice(2000, 5)}, 0, 3000, {{0, 2000}, {2000, 3000}}},
        {"lead-in after loop end",
         3000,
         {CSlice(2500, 5)},
         100,
         2000,
         {{0, 100}, {100, 2000}, {2000, 2500}, {2500, 3000}}},
    };
    for (const Case& c : cases) {
        Loop loop(c.frames);
        for (const CSlice& s : c.slices)
            loop.sequence.InsertSlice(s);
        loop.sequence.UpdateSliceLengths();
        loop.sample->SetLoop(1, c.ls, c.le);
        EXPECT_EQ(loop.Build(), c.expected) << c.name;
    }
}

TEST(PlayList, SilenceSelectedOnlyWithPreview)
{
    Loop loop(3000);
    CSlice selected(1000, 5);
    selected.SetSelected(true);
    loop.sequence.InsertSlice(CSlice(0, 5));
    loop.sequence.InsertSlice(selected);
    loop.sequence.InsertSlice(CSlice(2000, 5));
    loop.sequence.UpdateSliceLengths();
    EXPECT_EQ(loop.Build(true, false), (Ranges{{0, 1000}, {1000, 2000}, {2000, 3000}}));
    // A silenced slice is left out of the list and its neighbours keep their bounds, so frames
    // 1000 to 2000 stay a gap in time.
    EXPECT_EQ(loop.Build(true, true), (Ranges{{0, 1000}, {2000, 3000}}));
    EXPECT_EQ(loop.Build(false, true), (Ranges{{0, 1000}, {1000, 2000}, {2000, 3000}}));

    // With the preview on, a gated region ends early and leaves a silent gap.
    loop.sequence.SetGateSensitivity(999);
    // Even at the strongest gate setting used here, these ranges of 1000 frames stay whole: they
    // are shorter than the 1024 frames to which the long silent range below is cut.
    EXPECT_EQ(loop.Build(false, true), (Ranges{{0, 1000}, {1000, 2000}, {2000, 3000}}));
    Loop silent(10000);
    silent.sequence.InsertSlice(CSlice(0, 5));
    silent.sequence.SetGateSensitivity(999);
    EXPECT_EQ(silent.Build(false, true), (Ranges{{0, 1024}}));
    EXPECT_EQ(silent.Build(false, false), (Ranges{{0, 10000}}));
}

TEST(PlayList, StretchLoopLimits)
{
    // The shortest range that gets a loop grows with the rate, 1200 frames at 44100 being about 27
    // ms. At a rate of 5 that time would be less than one frame, yet 27 frames are still required.
    struct Case
    {
        uint32_t rate;
        int32_t shortest;
    } cases[] = {{44100, 1200}, {88200, 2400}, {8000, 216}, {5, 27}};
    for (const Case& c : cases) {
        auto sample = std::unique_ptr<CABCWaveSample>(CABCWaveSample::Create(c.rate, 30000, false, 16));
        // The ramp falls from 20000 to 5001 and never reaches zero, so the length of the range is
        // what decides whether a loop is found.
        for (int32_t i = 0; i < 30000; ++i)
            sample->SetInt16(i, static_cast<int16_t>(20000 - i / 2), 1);
        for (int32_t length : {c.shortest - 1, c.shortest}) {
            TPlayListEntry e;
            e.SetStartAndEnd(1000, 1000 + length);
            ComputeStretchLoop(e, *sample);
            // A range without an inner loop has stretch bounds equal to its own start and end.
            const bool looped = e.fStretchStart != e.fStart || e.fStretchEnd != e.fEnd;
            EXPECT_EQ(looped, length >= c.shortest) << c.rate << " " << length;
        }
    }
}

TEST(PlayList, StretchLoopOnLoudFrames)
{
    auto sample = std::unique_ptr<CABCWaveSample>(CABCWaveSample::Create(44100, 20000, false, 16));
    // A decaying sound with two marked peaks inside the search windows.
    for (int32_t i = 0; i < 20000; ++i)
        sample->SetInt16(i, static_cast<int16_t>(16000 * std::exp(-i / 8000.0)), 1);
    // The decay is 4941 at this frame, so the peak becomes 5941, above the 5034 or so at the start
    // of its window. The later peak of 9000 stands far above the roughly 1450 around it.
    sample->SetInt16(9400, 1000 + sample->GetInt16(9400, 1), 1);
    sample->SetInt16(19300, 9000, 1);
    TPlayListEntry e;
    e.SetStartAndEnd(0, 20000);
    ComputeStretchLoop(e, *sample);
    // The end is searched in 19201..19600, the start in 9251..9650 (half-way back from the end).
    EXPECT_EQ(e.fStretchEnd, 19300);
    EXPECT_EQ(e.fStretchStart, 9400);
    // The ratio is the level at the loop end over the level at its start, here 9000 / 5941, or
    // about 1.51.
    EXPECT_NEAR(e.fStretchLevelRatio, 9000.0f / sample->GetInt16(9400, 1), 1e-4);

    auto silent = std::unique_ptr<CABCWaveSample>(CABCWaveSample::Create(44100, 20000, true, 16));
    for (int32_t i = 0; i < 20000; ++i)
        silent->SetInt16(i, 5000, 2); // only channel 2 sounds: levels come from channel 1
    TPlayListEntry s;
    s.SetStartAndEnd(0, 20000);
    ComputeStretchLoop(s, *silent);
    // Channel 1 is zero at both ends, where dividing the levels would give 0 / 0; the ratio has to
    // be 1 instead. With no frame louder than another, the end settles on the last frame of its
    // window, 19600.
    EXPECT_EQ(s.fStretchLevelRatio, 1.0f);
    EXPECT_EQ(s.fStretchEnd, 19600);
}

} // namespace
