/*
 * Checks how wave samples of 16 and 24 bits store, convert, copy and search their frames, and how
 * the preview of block peaks is built from them. Samples come from the CABCWaveSample factories,
 * are filled frame by frame or in runs, and are read back, often at the other bit depth. Channels
 * count from 1, while frames count from 0. A preview is made by an explicit CreatePreview call, so
 * the cases write their frames first. The large-array allocator and the progress shown during slow
 * work are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/Exceptions.h"
#include "engine/C16BitWaveSample.h"
#include "engine/C24BitWaveSample.h"
#include "engine/CABCWaveSample.h"
#include "engine/LargeBuffer.h"
#include "framework/tests/FakeLengthyOperationUI.h"

namespace {

using SamplePtr = std::unique_ptr<CABCWaveSample>;

// The factory hands back a raw pointer that the caller owns; wrapping it here frees the sample
// when the test leaves its scope.
SamplePtr Make(int32_t frames, bool stereo, uint32_t depth)
{
    return SamplePtr(CABCWaveSample::Create(44100, frames, stereo, depth));
}

TEST(WaveSample, FactoryPicksClassByDepth)
{
    // Depths up to 16 are kept as 16 bits and the higher ones here as 24, so 20 goes up and 32
    // comes down. A new sample is silent and its loop spans all 10 frames, yet IsLoopSet is false
    // until a loop is set.
    struct Case
    {
        uint32_t depth;
        uint32_t expected;
    } cases[] = {{8, 16}, {16, 16}, {20, 24}, {24, 24}, {32, 24}};
    for (const Case& c : cases) {
        SamplePtr s = Make(10, false, c.depth);
        EXPECT_EQ(s->GetBitDepth(), c.expected) << c.depth;
        EXPECT_EQ(s->GetLoopMode(), 1u);
        EXPECT_EQ(s->GetLoopStart(), 0u);
        EXPECT_EQ(s->GetLoopEnd(), 10u);
        EXPECT_FALSE(s->IsLoopSet());
        EXPECT_EQ(s->GetFloat(9, 1), 0.0f);
    }
    EXPECT_NE(dynamic_cast<C16BitWaveSample*>(Make(1, false, 8).get()), nullptr);
    EXPECT_NE(dynamic_cast<C24BitWaveSample*>(Make(1, false, 20).get()), nullptr);
}

TEST(WaveSample, FloatWritesRoundAndSaturate)
{
    // Writing scales by 32767 or 8388607, then rounds: 0.75 x 32767 = 24575.25 gives 24575, and
    // -0.25 gives -8191.75, so -8192. Clipping uses the full integer range, which is why -2.0 ends
    // one step below -1.0, at -32768. NaN is stored as 0.
    struct Case
    {
        uint32_t depth;
        float in;
        int32_t stored; // on the sample's own scale
    } cases[] = {
        {16, 1.0f, 32767},     {16, -1.0f, -32767}, {16, 2.0f, 32767},      {16, -2.0f, -32768},
        {16, 0.5f, 16384},     {16, -0.5f, -16384}, {16, 1e-5f, 0},         {24, 1.0f, 8388607},
        {24, -1.0f, -8388607}, {24, 2.0f, 8388607}, {24, -2.0f, -8388608},  {24, 0.5f, 4194304},
        {16, -1e-5f, 0},       {16, -0.0f, 0},      {16, std::nanf(""), 0}, {24, -std::nanf(""), 0},
        {16, -0.25f, -8192},   {16, 0.75f, 24575},  {16, -0.75f, -24575},   {24, -0.5f, -4194304},
    };
    for (const Case& c : cases) {
        SamplePtr s = Make(4, false, c.depth);
        s->SetFloat(1, c.in, 1);
        const int32_t stored = c.depth == 16 ? s->GetInt16(1, 1) : s->GetInt24(1, 1);
        EXPECT_EQ(stored, c.stored) << c.depth << " " << c.in;
    }
    // The same values written as one run (the loop a compiler may vectorise).
    for (uint32_t depth : {16u, 24u}) {
        // Puts the cases of one depth side by side in a single run, so ordinary values, clipped
        // ones and NaN are handled together and must match the single writes.
        std::vector<float> values;
        std::vector<int32_t> expected;
        for (const Case& c : cases)
            if (c.depth == depth)
                values.push_back(c.in), expected.push_back(c.stored);
        SamplePtr s = Make(static_cast<int32_t>(values.size()), false, depth);
        s->WriteFloatRun(0, static_cast<int32_t>(values.size()), values.data(), 1);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(depth == 16 ? s->GetInt16(static_cast<int32_t>(i), 1) : s->GetInt24(static_cast<int32_t>(i), 1),
                      expected[i])
                << depth << " " << values[i];
    }
    SamplePtr s16 = Make(2, false, 16);
    s16->SetFloat(0, 1.0f, 1);
    // Reading divides by 32768 although writing multiplied by 32767, so 1.0 comes back slightly
    // smaller.
    EXPECT_FLOAT_EQ(s16->GetFloat(0, 1), 32767.0f / 32768.0f);
}

TEST(WaveSample, IntegerViewsShiftArithmetically)
{
    SamplePtr s24 = Make(2, false, 24);
    s24->SetInt24(0, -1, 1);
    // Going from 24 to 16 bits shifts right by 8 and rounds down, so -1 stays -1 instead of
    // becoming 0. The other way multiplies by 256: -2 becomes -512.
    EXPECT_EQ(s24->GetInt16(0, 1), -1);
    s24->SetInt16(1, -2, 1);
    EXPECT_EQ(s24->GetInt24(1, 1), -512);
    // This float keeps the 24-bit integer scale; it isn't brought into the range -1 to 1.
    EXPECT_FLOAT_EQ(s24->GetInt24AsFloat(1, 1), -512.0f);

    SamplePtr s16 = Make(2, false, 16);
    s16->SetInt16(0, -1, 1);
    EXPECT_EQ(s16->GetInt24(0, 1), -256);
    // -257 / 256 is just below -1 and rounds down to -2. Likewise 1000.9 gives 3, as 1000 / 256 is
    // 3.9.
    s16->SetInt24(1, -257, 1);
    EXPECT_EQ(s16->GetInt16(1, 1), -2);
    s16->SetInt24FromFloat(1, 1000.9f, 1);
    EXPECT_EQ(s16->GetInt16(1, 1), 3);
    // Values beyond the 24-bit range saturate instead of wrapping.
    s16->SetInt24(0, 0x7FFFFFFF, 1);
    // A shift without the clamp would leave 0x7FFFFF, whose low 16 bits read as -1.
    EXPECT_EQ(s16->GetInt16(0, 1), 32767);
    s24->SetInt24FromFloat(0, 1e12f, 1);
    EXPECT_EQ(s24->GetInt24(0, 1), 8388607);
}

TEST(WaveSample, StereoRunsInterleaveChannelOneFirst)
{
    for (uint32_t depth : {16u, 24u}) {
        SamplePtr s = Make(3, true, depth);
        // Counts are in frames, so a run of 3 takes six values, with channel 1 first in each pair.
        const int16_t in[6] = {1, -1, 2, -2, 3, -3};
        s->WriteStereoInt16Run(0, 3, in);
        EXPECT_EQ(s->GetInt16(2, 1), 3);
        EXPECT_EQ(s->GetInt16(2, 2), -3);
        EXPECT_EQ(s->GetInt16(2, 7), -3) << "any channel but 1 is channel 2";
        int32_t out[6] = {};
        // Starts at frame 1, which holds 2 and -2, so the pair read is 512 and -512 on the 24-bit
        // scale.
        s->ReadStereoInt24Run(1, 2, out);
        EXPECT_EQ(out[0], 512);
        EXPECT_EQ(out[1], -512);
        float f[4] = {};
        s->ReadStereoInt24FloatRun(0, 2, f);
        EXPECT_EQ(f[3], -512.0f);
        s->ReadStereoInt16Run(0, 0, nullptr); // a run of 0 does nothing
    }
}

TEST(WaveSample, PreviewWindowsOverlapThreeBlocks)
{
    // One frame short of a 64-frame block: the preview exists but has no blocks.
    SamplePtr tiny = Make(63, false, 16);
    tiny->CreatePreview();
    EXPECT_EQ(tiny->GetPreview()->GetBlockCount(), 0);

    // 200 frames: blocks 0..2 read windows of 192, 136 and 72 frames.
    SamplePtr s = Make(200, true, 24);
    // Block b starts at frame 64 x b and looks at up to 192 frames, cut at the sample's end. Block
    // 1 covers 64 to 199 and sees all three marks of channel 1; block 2 starts at 128 and misses
    // the one at 127. The last 8 frames have no block of their own but still count in the windows
    // that reach them.
    s->SetInt16(191, 500, 1);  // in every window
    s->SetInt16(192, 600, 1);  // past block 0's window
    s->SetInt16(127, -700, 1); // before block 2's window
    s->SetInt16(199, -9, 2);
    s->CreatePreview();
    ASSERT_TRUE(s->HasPreview());
    const CWaveSamplePreview* p = s->GetPreview();
    ASSERT_EQ(p->GetBlockCount(), 3);
    int16_t lo = 0, hi = 0;
    p->GetBlockPeaks(0, lo, hi, 1);
    EXPECT_EQ(lo, -700);
    EXPECT_EQ(hi, 500);
    p->GetBlockPeaks(1, lo, hi, 1);
    EXPECT_EQ(lo, -700);
    EXPECT_EQ(hi, 600);
    p->GetBlockPeaks(2, lo, hi, 1);
    // The frames left untouched are 0, so that is the lowest value once -700 is out of the window.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 600);
    p->GetBlockPeaks(2, lo, hi, 2);
    EXPECT_EQ(lo, -9);
}

TEST(WaveSample, PreviewOfLongSamplesMatchesTheWindowsReadFrameByFrame)
{
    // Lengths around the preview's 64-frame blocks and its runs, and long enough to be cut into
    // ranges worked on at once (whose windows reach into the next range).
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> value(-32768, 32767);
    for (const int32_t frames :
         {64, 130, 4096, 4097, 65536 + 64 * 2 + 5, 3 * 65536 - 1, (2 << 20) + 4096 + 130, (3 << 20) + 37}) {
        for (const uint32_t depth : {16u, 24u}) {
            for (bool stereo : {false, true}) {
                // Short lengths run at 16 bits only; from 4096 frames on both depths are checked.
                if (depth == 24 && frames < 4096)
                    continue;
                SamplePtr s = Make(frames, stereo, depth);
                std::vector<int16_t> values[2];
                for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
                    std::vector<int16_t>& v = values[channel - 1];
                    v.resize(static_cast<size_t>(frames));
                    for (int16_t& x : v)
                        x = static_cast<int16_t>(value(random));
                    s->WriteInt16Run(0, frames, v.data(), channel);
                }
                s->CreatePreview();
                const CWaveSamplePreview* p = s->GetPreview();
                ASSERT_EQ(p->GetBlockCount(), frames / 64);
                for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
                    // Each 64-frame chunk's extremes, then the windows of three chunks.
                    const std::vector<int16_t>& v = values[channel - 1];
                    std::vector<int16_t> lows, highs;
                    // Takes in the last, partial chunk too. With 130 frames there are three chunks
                    // but two blocks, and block 1 must include the 2 frames at the end.
                    for (int32_t first = 0; first < frames; first += 64) {
                        const auto [lo, hi] =
                            std::minmax_element(v.data() + first, v.data() + std::min(frames, first + 64));
                        lows.push_back(*lo);
                        highs.push_back(*hi);
                    }
                    for (int32_t b = 0; b < frames / 64; ++b) {
                        // Near the end fewer than three chunks are left, so the window is cut at
                        // the last one.
                        const size_t end = std::min(lows.size(), size_t(b) + 3);
                        const int16_t lo = *std::min_element(lows.data() + b, lows.data() + end);
                        const int16_t hi = *std::max_element(highs.data() + b, highs.data() + end);
                        int16_t plo = 0, phi = 0;
                        p->GetBlockPeaks(b, plo, phi, channel);
                        // ASSERT stops at the first wrong block; a faulty window could otherwise
                        // report thousands of them.
                        ASSERT_EQ(plo, lo)
                            << frames << " frames, " << depth << " bits, channel " << channel << ", block " << b;
                        ASSERT_EQ(phi, hi)
                            << frames << " frames, " << depth << " bits, channel " << channel << ", block " << b;
                    }
                }
            }
        }
    }
}

TEST(WaveSample, ASampleFilledInRangesComesZeroedAndKeepsWhatEachRangeWrote)
{
    constexpr int32_t kFrames = (3 << 20) + 999;
    for (const uint32_t depth : {16u, 24u}) {
        SamplePtr s(CABCWaveSample::CreateToFillInRanges(44100, kFrames, true, depth));
        ASSERT_EQ(s->GetBitDepth(), depth);
        // Ranges that do not start on a page, plus calls outside the sample (ignored).
        const std::vector<int32_t> starts = {0, 1000003, 2000000, 3000001, kFrames};
        for (size_t r = 0; r + 1 < starts.size(); ++r) {
            const int32_t count = starts[r + 1] - starts[r];
            // Faulting in comes before the writes of its own range but after those of the range
            // before. Neighbours can share a page, so it must not clear what is already there.
            s->FaultIn(starts[r], count);
            const std::vector<int16_t> run(static_cast<size_t>(count), static_cast<int16_t>(r + 1));
            s->WriteInt16Run(starts[r], count, run.data(), 1);
        }
        // These reach past the start, past the end, or cover nothing. The reads below show that
        // the contents survived them.
        s->FaultIn(-5, 10);
        s->FaultIn(kFrames - 5, 10);
        s->FaultIn(0, 0);
        for (size_t r = 0; r + 1 < starts.size(); ++r) {
            // The first, middle and last frame of a range must hold its own number, which would
            // expose a neighbour's write spilling over. Channel 2 was never written and must still
            // be 0.
            for (const int32_t frame : {starts[r], (starts[r] + starts[r + 1]) / 2, starts[r + 1] - 1}) {
                EXPECT_EQ(s->GetInt16(frame, 1), static_cast<int16_t>(r + 1)) << frame;
                EXPECT_EQ(s->GetInt16(frame, 2), 0) << frame;
            }
        }
    }
}

TEST(WaveSample, LargeArraysComeZeroedAndWholeOnBothSidesOfTheMappingSize)
{
    // The sizes sit just below and at the mapping limit, and one byte past multiples of the other
    // two constants. Zero bytes must still give a pointer that isn't null.
    for (const size_t bytes : {size_t{0}, size_t{1}, NSEngine::kMappedArrayBytes - 1, NSEngine::kMappedArrayBytes,
                               3 * NSEngine::kHugePageBytes + 1, 3 * NSEngine::kPopulatedPerThread + 1}) {
        NSEngine::TLargeArray<uint8_t> array = NSEngine::AllocateLargeArray<uint8_t>(bytes);
        ASSERT_NE(array.get(), nullptr);
        EXPECT_TRUE(std::all_of(array.get(), array.get() + bytes, [](uint8_t b) { return b == 0; })) << bytes;
        // Dirties the whole array before it is freed, so a later one that reused this memory
        // without clearing it would fail the zero check. It also shows that the last byte can be
        // written.
        std::fill_n(array.get(), bytes, uint8_t{0xA5});
    }
    // The size in bytes, four times this count, doesn't fit in size_t; the call must throw instead
    // of returning a smaller array.
    EXPECT_THROW(NSEngine::AllocateLargeArray<int32_t>(SIZE_MAX / 2), std::bad_alloc);

    std::vector<int32_t, NSEngine::TLargeAllocator<int32_t>> values;
    // Growing one element at a time makes the vector reallocate repeatedly, up to 2.4 MB, so the
    // allocator is used at small and large sizes and old contents have to survive the moves.
    for (int32_t i = 0; i < 600000; ++i)
        values.push_back(i);
    const auto copy = values;
    ASSERT_EQ(copy.size(), 600000u);
    EXPECT_EQ(copy.back(), 599999);
    EXPECT_EQ(copy[262144], 262144);
}

// Making a long sample, its preview or a copy takes a while (memory faulted in, values scanned or
// copied) and reports nothing: the thread's lengthy operation is served as it goes, so its window
// comes on time. Each look at the operation's clock is a second later: the window is due at the fourth.
TEST(WaveSample, MakingALongSampleItsPreviewOrACopyServesTheLengthyOperation)
{
    constexpr int32_t kFrames = 8 << 20; // 16 MiB a channel
    NSTestSupport::CFakeOperationUI ui;
    int64_t now = 0;
    std::unique_ptr<CABCWaveSample> made;
    {
        // The clock moves only when it is read, so the window opens only if the work itself keeps
        // serving the operation. The count is checked inside the block, while the operation is
        // still running.
        const NSTestSupport::CServedOperation operation(u"Make", [&] { return now += 1000; });
        made.reset(CABCWaveSample::Create(44100, kFrames, true, 16));
        EXPECT_EQ(ui.fOpened, 1) << "while the sample was made";
    }
    {
        const NSTestSupport::CServedOperation operation(u"Preview", [&] { return now += 1000; });
        made->CreatePreview();
        // The count adds up over the three blocks, so 2 means that this operation opened one
        // window of its own.
        EXPECT_EQ(ui.fOpened, 2) << "while the preview was made";
    }
    {
        const NSTestSupport::CServedOperation operation(u"Copy", [&] { return now += 1000; });
        const std::unique_ptr<CABCWaveSample> copy(CABCWaveSample::CreateCopy(*made));
        EXPECT_EQ(ui.fOpened, 3) << "while the sample was copied";
        EXPECT_EQ(ui.fTitle, u"Copy");
        EXPECT_EQ(copy->GetFrameCount(), kFrames);
    }
}

TEST(WaveSample, ZeroCrossingSearch)
{
    SamplePtr s = Make(100, false, 16);
    std::vector<int16_t> values(100, 5000);
    values[10] = 5000;
    values[11] = 4000;
    values[12] = -3000;
    for (int i = 13; i < 100; ++i)
        values[i] = -3000;
    s->WriteInt16Run(0, 100, values.data(), 1);
    // The sign changes between frames 11 and 12, and the result is the first frame after the
    // change.
    EXPECT_EQ(s->FindNearestZeroCrossing(11), 12);

    s->SetInt16(40, 100, 1); // near zero
    EXPECT_EQ(s->FindNearestZeroCrossing(40), 40);
    // Nothing crosses between 13 and 39, so from 38 the search moves on to the quiet frame 40,
    // nearer than the crossing at 12.
    EXPECT_EQ(s->FindNearestZeroCrossing(38), 40);

    SamplePtr flat = Make(100000, false, 16);
    std::vector<int16_t> constant(100000, 2000);
    flat->WriteInt16Run(0, 100000, constant.data(), 1);
    // A constant 2000 never crosses zero, yet the search still returns a frame within the sample:
    // 75000 from the middle, 0 from close to the start.
    EXPECT_EQ(flat->FindNearestZeroCrossing(50000), 75000);
    EXPECT_EQ(flat->FindNearestZeroCrossing(10), 0);

    // An empty sample gives 0, even for a start frame beyond its end.
    EXPECT_EQ(Make(0, false, 16)->FindNearestZeroCrossing(5), 0);

    // In a stereo sample a crossing in either channel counts; 24-bit uses its own scale.
    SamplePtr st = Make(1000, true, 24);
    std::vector<int32_t> left(1000, 400000), right(1000, 400000);
    for (int i = 520; i < 1000; ++i)
        right[i] = -400000;
    st->WriteInt24Run(0, 1000, left.data(), 1);
    st->WriteInt24Run(0, 1000, right.data(), 2);
    // Only the right channel changes sign, at 520; the left stays at 400000 throughout.
    EXPECT_EQ(st->FindNearestZeroCrossing(500), 520);
}

TEST(WaveSample, CopyHasIndependentBuffersAndPreview)
{
    SamplePtr a = Make(256, true, 16);
    a->SetLoop(2, 10, 200);
    a->SetInt16(5, 1234, 2);
    a->CreatePreview();
    SamplePtr b(CABCWaveSample::CreateCopy(*a));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->HasPreview());
    // The copy has a preview without a CreatePreview call of its own, and it is a separate object.
    EXPECT_NE(b->GetPreview(), a->GetPreview());
    EXPECT_EQ(b->GetLoopMode(), 2u);
    EXPECT_EQ(b->GetLoopEnd(), 200u);
    EXPECT_TRUE(b->IsLoopSet());
    // Destroys the source before reading the copy, so frames or peaks still shared with it would
    // show up here.
    a.reset();
    EXPECT_EQ(b->GetInt16(5, 2), 1234);
    int16_t lo = 0, hi = 0;
    b->GetPreview()->GetBlockPeaks(0, lo, hi, 2);
    EXPECT_EQ(hi, 1234);
}

TEST(WaveSample, AddChannelFromJoinsSplitPair)
{
    SamplePtr left = Make(4, false, 16);
    SamplePtr right = Make(4, false, 16);
    left->SetInt16(0, 11, 1);
    right->SetInt16(0, 22, 1);
    // The number is the channel that the added data becomes. With 2 it goes after the sample's own
    // data; with 1, as below, it takes the first place and the sample's own data moves to channel
    // 2.
    left->AddChannelFrom(*right, 2);
    EXPECT_TRUE(left->IsStereo());
    EXPECT_EQ(left->GetInt16(0, 1), 11);
    EXPECT_EQ(left->GetInt16(0, 2), 22);

    SamplePtr own = Make(4, false, 16);
    own->SetInt16(0, 33, 1);
    own->AddChannelFrom(*right, 1);
    EXPECT_EQ(own->GetInt16(0, 1), 22);
    EXPECT_EQ(own->GetInt16(0, 2), 33);

    // Files of another depth or a shorter length are refused; the sample stays mono.
    SamplePtr mono = Make(4, false, 16);
    // The first call differs only in depth and the second only in length, 3 frames against 4, so
    // each refusal has a single cause.
    EXPECT_THROW(mono->AddChannelFrom(*Make(4, false, 24), 2), NSCorvel::XFormatViolation);
    EXPECT_THROW(mono->AddChannelFrom(*Make(3, false, 16), 2), NSCorvel::XFormatViolation);
    EXPECT_FALSE(mono->IsStereo());
}

} // namespace
