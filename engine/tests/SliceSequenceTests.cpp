/*
 * Checks how a slice sequence stores its slices, decides which of them are visible or active, and
 * works out how long they last. Cases build a wave in memory, insert slices by position, set the
 * sensitivity or the gate, and read the result back through the sequence. Lengths depend on the
 * slice states, on both settings and on the wave's content, so these are in place before a length
 * is read. Expected values are literals, except the gated lengths of silence, which a helper
 * computes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"

namespace {

struct Fixture
{
    explicit Fixture(int32_t frames, bool stereo = false)
        : sample(CABCWaveSample::Create(44100, frames, stereo, 16)), sequence(sample.get())
    {}
    // Declared before the sequence, which is built from a raw pointer to it. Members are built in
    // this order and destroyed in reverse, so the wave outlives the sequence.
    std::unique_ptr<CABCWaveSample> sample;
    CSliceSequence sequence;
};

// Returns copies, a snapshot that later changes of the settings don't reach, so callers ask again
// after a change.
std::vector<CSlice> Slices(const CSliceSequence& s) { return std::vector<CSlice>(s.Begin(), s.End()); }

TEST(SliceSequence, ThresholdFromSensitivity)
{
    // The thresholds match 32767 x (99 - sensitivity) / 99 with the fraction cut off: 98 gives
    // 330.98, expected as 330.
    struct Case
    {
        int32_t sensitivity;
        int16_t threshold;
    } cases[] = {{0, 32767}, {1, 32436}, {50, 16218}, {98, 330}, {99, 0}};
    Fixture f(100);
    for (const Case& c : cases) {
        f.sequence.SetSensitivity(c.sensitivity);
        EXPECT_EQ(f.sequence.GetThreshold(), c.threshold) << c.sensitivity;
    }
    // The threshold is now 0 and a level must lie above it, so level 0 is hidden and level 1
    // passes. Muting leaves a slice visible but inactive.
    f.sequence.SetSensitivity(99);
    EXPECT_FALSE(f.sequence.IsSliceVisible(CSlice(5, 0)));
    EXPECT_FALSE(f.sequence.IsSliceActive(CSlice(5, 0)));
    EXPECT_TRUE(f.sequence.IsSliceVisible(CSlice(5, 1)));
    EXPECT_TRUE(f.sequence.IsSliceActive(CSlice(5, 1)));
    EXPECT_TRUE(f.sequence.IsSliceVisible(CSlice(5, 1, CSlice::kMuted)));
    EXPECT_FALSE(f.sequence.IsSliceActive(CSlice(5, 1, CSlice::kMuted)));
    // A lock overrides the level: even level 0 is active under the highest threshold, 32767.
    f.sequence.SetSensitivity(0);
    EXPECT_TRUE(f.sequence.IsSliceActive(CSlice(5, 0, CSlice::kLocked)));
}

TEST(SliceSequence, InsertMergesAtOccupiedPosition)
{
    // The higher level stays whichever slice had it. A lock on either slice survives, normal beats
    // muted in either order, and two muted slices stay muted.
    struct Case
    {
        CSlice existing;
        CSlice added;
        int16_t level;
        CSlice::EState state;
    } cases[] = {
        {CSlice(10, 9000), CSlice(10, 100, CSlice::kLocked), 9000, CSlice::kLocked},
        {CSlice(10, 5, CSlice::kMuted), CSlice(10, 7), 7, CSlice::kNormal},
        {CSlice(10, 7), CSlice(10, 5, CSlice::kMuted), 7, CSlice::kNormal},
        {CSlice(10, 7, CSlice::kLocked), CSlice(10, 8), 8, CSlice::kLocked},
        {CSlice(10, 7, CSlice::kMuted), CSlice(10, 8, CSlice::kMuted), 8, CSlice::kMuted},
    };
    for (const Case& c : cases) {
        Fixture f(100);
        CSlice existing = c.existing;
        // Only the old slice is marked, so the last check shows that merging keeps its selection.
        existing.SetSelected(true);
        f.sequence.InsertSlice(existing);
        f.sequence.InsertSlice(c.added);
        ASSERT_EQ(f.sequence.GetSliceCount(), 1);
        const CSlice& s = *f.sequence.Begin();
        EXPECT_EQ(s.GetLevel(), c.level);
        EXPECT_EQ(s.GetState(), c.state);
        EXPECT_TRUE(s.IsSelected());
    }
}

TEST(SliceSequence, InsertKeepsOrderAndIgnoresOutsidePositions)
{
    Fixture f(100);
    // A wave of 100 frames takes positions 0 to 99, so 100 and -1 are dropped. The second 30
    // merges with the first, which leaves four slices from seven inserts.
    for (int32_t p : {50, 10, 99, 30, 100, -1, 30})
        f.sequence.InsertSlice(CSlice(p, 1));
    std::vector<int32_t> positions;
    for (const CSlice& s : Slices(f.sequence))
        positions.push_back(s.GetPosition());
    EXPECT_EQ(positions, (std::vector<int32_t>{10, 30, 50, 99}));

    f.sequence.RemoveSlice(CSlice(31, 0)); // the first slice at or after 31
    EXPECT_FALSE(f.sequence.HasSliceAt(50));
    EXPECT_TRUE(f.sequence.HasSliceAt(30));
    CSliceSequence::iterator it;
    EXPECT_TRUE(f.sequence.FindSliceAt(99, it));
    EXPECT_EQ(it->GetPosition(), 99);
    // Unlike RemoveSlice, this lookup needs an exact position: 98 fails although a slice follows
    // at 99.
    EXPECT_FALSE(f.sequence.FindSliceAt(98, it));
}

TEST(SliceSequence, NearestAndSnap)
{
    Fixture f(9000);
    // Level 0 doesn't exceed the threshold of 0, so both slices are inactive. FindNearestSlice
    // still finds them, while FindNearestActiveSlice below reports none.
    f.sequence.SetSensitivity(99);
    for (int32_t p : {100, 200})
        f.sequence.InsertSlice(CSlice(p, 0));
    CSlice found;
    // Frame 150 is 50 away from both slices and the earlier one wins; from 151 the later one is
    // nearer.
    struct Nearest
    {
        int32_t frame;
        int32_t position;
    } nearest[] = {{150, 100}, {151, 200}, {-5, 100}, {100, 100}, {5000, 200}};
    for (const Nearest& c : nearest) {
        ASSERT_TRUE(f.sequence.FindNearestSlice(c.frame, found));
        EXPECT_EQ(found.GetPosition(), c.position) << c.frame;
    }
    EXPECT_FALSE(Fixture(10).sequence.FindNearestSlice(5, found));
    EXPECT_FALSE(f.sequence.FindNearestActiveSlice(150, found));

    Fixture g(9000);
    g.sequence.SetSensitivity(99);
    g.sequence.InsertSlice(CSlice(1000, 5));
    g.sequence.InsertSlice(CSlice(3000, 5, CSlice::kMuted));
    g.sequence.InsertSlice(CSlice(5000, 5));
    // The wave's start and end are targets too, and a tie with them goes to the slice: 500 snaps
    // to 1000 and 7000 to 5000. The muted slice is passed over, so 2900 goes back 1900 frames to
    // 1000.
    struct Case
    {
        int32_t frame;
        int32_t snapped;
    } cases[] = {{499, 0}, {500, 1000}, {2900, 1000}, {7000, 5000}, {7001, 9000}};
    for (const Case& c : cases)
        EXPECT_EQ(g.sequence.SnapToActiveSlice(c.frame, 9000), c.snapped) << c.frame;
    // Without slices the frame comes back unchanged, not snapped to the nearer end at 10.
    EXPECT_EQ(Fixture(10).sequence.SnapToActiveSlice(7, 10), 7);

    // The first slice counts as near the start from frame 1 up to 3999; 0 and 4000 don't.
    struct NearStart
    {
        int32_t first;
        bool found;
        int32_t frame;
    } starts[] = {{0, false, 0}, {1, true, 1}, {3999, true, 3999}, {4000, false, 0}};
    for (const NearStart& c : starts) {
        Fixture h(9000);
        h.sequence.InsertSlice(CSlice(c.first, 1));
        h.sequence.InsertSlice(CSlice(6000, 1));
        // Starts at -1 so that the 0 expected on failure must have been written by the call.
        int32_t frame = -1;
        EXPECT_EQ(h.sequence.GetNearStartSlicePosition(frame), c.found) << c.first;
        EXPECT_EQ(frame, c.frame);
    }
    int32_t frame = -1;
    EXPECT_FALSE(Fixture(10).sequence.GetNearStartSlicePosition(frame));
}

TEST(SliceSequence, LengthsRunToNextActiveSlice)
{
    Fixture f(10000);
    f.sequence.InsertSlice(CSlice(0, 10));
    f.sequence.InsertSlice(CSlice(2000, 10, CSlice::kLocked));
    f.sequence.InsertSlice(CSlice(4000, 10, CSlice::kMuted));
    f.sequence.InsertSlice(CSlice(6000, 10));
    f.sequence.SetSensitivity(0); // only the locked slice is active
    std::vector<uint32_t> lengths;
    for (const CSlice& s : Slices(f.sequence))
        lengths.push_back(s.GetLength());
    // The locked slice runs to the wave's end, 10000 - 2000 = 8000, and inactive slices get length
    // 1.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{1, 8000, 1, 1}));

    f.sequence.SetSensitivity(99); // the muted slice is visible but the one before plays over it
    lengths.clear();
    for (const CSlice& s : Slices(f.sequence))
        lengths.push_back(s.GetLength());
    // The slice at 2000 passes the muted one and stops at 6000, hence 4000.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{2000, 4000, 1, 4000}));
    EXPECT_EQ(f.sequence.GetVisibleSliceCount(), 4);
}

uint32_t SilentLength(int32_t gate)
{
    // The gate level rises from near 0.002 at gate 1 to 1 at gate 999. There 0.9 is already below
    // it, so k is 0 and the length 1024; gate 1 gives k = 58 and 8448.
    const float g = std::pow(0.002f, 1.0f - gate / 999.0f);
    uint32_t k = 0;
    for (float r = 0.9f; !(g > r); r *= 0.9f)
        ++k;
    return 1024u + 128u * k;
}

TEST(SliceSequence, GateClosesOnSilence)
{
    // A silent slice keeps 1024 + k x 128 frames, k the smallest with 0.9^(k+1) below the gate level.
    Fixture f(200000);
    f.sequence.InsertSlice(CSlice(0, 10, CSlice::kLocked));
    for (int32_t gate : {1, 100, 500, 900, 990, 999}) {
        f.sequence.SetGateSensitivity(gate);
        EXPECT_EQ(f.sequence.Begin()->GetLength(), SilentLength(gate)) << gate;
    }
    // Gate 0 turns gating off, so the silent slice lasts the whole wave.
    f.sequence.SetGateSensitivity(0);
    EXPECT_EQ(f.sequence.Begin()->GetLength(), 200000u);
}

TEST(SliceSequence, GateMeasuresEitherSideOfTheWaveAndSumsStereoWithSaturation)
{
    // 8192 frames of a loud sound, one slice over them, gate 500: the gate stays open while a
    // block's peak is loud, whichever side of zero it lies on, and closes early on what measures 0.
    constexpr int32_t kFrames = 8192;
    struct Case
    {
        const char* fName;
        bool fStereo;
        // The value of frame i in channel 1 and 2 (the second ignored in mono).
        int16_t (*fValue)(int32_t frame, int32_t channel);
        uint32_t fLength;
    };
    // The gate level is about 0.0449 and 0.9^30 the first power below it, so k is 29 and the
    // length 4736. The asserts make sure a closed gate can be told from an open one.
    const uint32_t closed = SilentLength(500);
    ASSERT_GT(closed, 1024u);
    ASSERT_LT(closed, uint32_t(kFrames));
    // In phase the channels sum to 60000, which would wrap to -5536 in 16 bits. The lambdas
    // capture nothing and cast their result, so they convert to the plain function pointer.
    const Case cases[] = {
        // Every other frame at +30000 and 0: only the upper peak of each block is loud.
        {"mono, positive only", false, [](int32_t i, int32_t) { return int16_t(i % 2 ? 30000 : 0); }, kFrames},
        // Every other frame at -30000 and 0: only the lower peak is loud.
        {"mono, negative only", false, [](int32_t i, int32_t) { return int16_t(i % 2 ? -30000 : 0); }, kFrames},
        {"mono, silent", false, [](int32_t, int32_t) { return int16_t(0); }, closed},
        // Loud in-phase stereo measures full scale instead of wrapping round to a quiet value.
        {"stereo in phase", true, [](int32_t i, int32_t) { return int16_t(i % 2 ? 30000 : -30000); }, kFrames},
        // Channels in opposite phase cancel: every block measures 0.
        {"stereo in opposite phase", true,
         [](int32_t, int32_t channel) { return int16_t(channel == 1 ? -30000 : 30000); }, closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        Fixture f(kFrames, c.fStereo);
        for (int32_t channel = 1; channel <= (c.fStereo ? 2 : 1); ++channel) {
            std::vector<int16_t> values(kFrames);
            for (int32_t i = 0; i < kFrames; ++i)
                values[size_t(i)] = c.fValue(i, channel);
            f.sample->WriteInt16Run(0, kFrames, values.data(), channel);
        }
        f.sequence.InsertSlice(CSlice(0, 10, CSlice::kLocked));
        f.sequence.SetGateSensitivity(500);
        EXPECT_EQ(f.sequence.Begin()->GetLength(), c.fLength);
    }
}

} // namespace
