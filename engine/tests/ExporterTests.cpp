/*
 * Checks how a sliced loop becomes exported audio and tick positions. A synthetic drum loop is
 * sliced, handed to a sequencer and set to the tempo at which it plays at its own length;
 * exporters built on that sequencer then report items and render them. The exporter's first flag
 * chooses one item per slice over one for the whole loop, and the second cuts the audio at the
 * loop end instead of letting it ring out. The tests cover tick conversion, item counts, render
 * lengths, the fade at a cut and the block grid on which entries start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SyntheticLoop.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"

namespace {

// The sequence and the sequencer work on the sample that the loop owns, and the sequencer also on
// the sequence. Members are built in declaration order and destroyed in reverse, so the loop must
// stay first and the sequencer last.
struct Document
{
    explicit Document(int32_t bars = 1)
        : loop(MakeDrumLoop(bars, 44100, true, 120.0, 24)), sequence(loop.sample.get()), sequencer(loop.sample.get())
    {
        sequence.Reanalyze();
        sequence.SetSensitivity(60);
        sequencer.SetBars(static_cast<uint32_t>(bars));
        sequencer.SetSliceSequence(&sequence);
        // The tempo comes last because it is calculated from the loop and the bars set above. At
        // this tempo source and output run at the same speed, which the frame counts expected
        // below depend on.
        sequencer.SetTempo(sequencer.CalcLoopTempo());
    }
    CSyntheticLoop loop;
    CSliceSequence sequence;
    CTavorinSequencer sequencer;
};

TEST(Exporter, TicksOfLoopAndFrames)
{
    Document doc;
    CExporter exporter(doc.sequencer, false, true);
    EXPECT_EQ(exporter.GetLoopLengthTicks(), 61440);
    const int32_t frames = doc.loop.sample->GetFrameCount();
    EXPECT_EQ(exporter.FramesToTicks(frames / 2), 30720);
    EXPECT_EQ(exporter.FramesToTicks(frames), 61440);
    // Positions outside the loop are clamped to its ends, so no event can land before tick 0 or
    // after the last tick.
    EXPECT_EQ(exporter.FramesToTicks(-100), 0);
    EXPECT_EQ(exporter.FramesToTicks(frames * 2), 61440);
    // 61440 ticks over 88200 frames: 0.6966 ticks a frame, rounded to the nearest tick.
    EXPECT_EQ(exporter.FramesToTicks(1), 1);
    EXPECT_EQ(exporter.FramesToTicks(2), 1);
    EXPECT_EQ(exporter.FramesToTicks(3), 2);
    EXPECT_EQ(exporter.FramesToTicks(1000), 697);

    doc.sequencer.SetTimeSignature(6, 8);
    // A quarter note is 15360 ticks, and a 6/8 bar holds six eighths, or three quarters: 46080
    // ticks.
    EXPECT_EQ(CExporter(doc.sequencer, false, true).GetLoopLengthTicks(), 15360 * 3);
    doc.sequencer.SetTimeSignature(4, 0); // from a damaged file: no division by zero
    CExporter broken(doc.sequencer, false, true);
    EXPECT_EQ(broken.GetLoopLengthTicks(), 0);
    EXPECT_EQ(broken.FramesToTicks(100), 0);
}

TEST(Exporter, ItemCounts)
{
    Document doc;
    EXPECT_EQ(CExporter(doc.sequencer, false, false).GetItemCount(), 1);
    CExporter perSlice(doc.sequencer, true, false);
    EXPECT_EQ(perSlice.GetItemCount(), static_cast<int32_t>(doc.loop.onsets.size()));
    // Valid indexes end at the count minus one; the count itself must throw rather than read past
    // the list.
    EXPECT_THROW(perSlice.GetItemInfo(perSlice.GetItemCount()), std::out_of_range);

    doc.loop.sample->SetLoop(1, 100, 100); // an empty loop holds no entry
    CExporter none(doc.sequencer, true, false);
    EXPECT_EQ(none.GetItemCount(), 0);
    EXPECT_EQ(none.GetTotalLength(), 0u);
}

TEST(Exporter, PerSliceTicksAndRenderLengths)
{
    Document doc;
    CExporter exporter(doc.sequencer, true, false);
    // The output rate differs from the loop's 44100 on purpose: render lengths follow it, while
    // ticks are still worked out from source frames.
    exporter.SetSampleRate(48000);
    uint64_t total = 0;
    for (int32_t i = 0; i < exporter.GetItemCount(); ++i) {
        const TExportItemInfo info = exporter.GetItemInfo(i);
        const TPlayListEntry entry = doc.sequencer.GetPlayListEntry(i);
        // One bar of 4/4 is 61440 ticks over the 88200 frames of the loop.
        EXPECT_EQ(info.fStart, static_cast<uint32_t>(std::lround(entry.fStart * 61440.0 / 88200.0))) << i;
        EXPECT_GT(info.fEnd, info.fStart);
        // RenderItem hands over a new sample that the caller must delete, hence the unique_ptr
        // around each render.
        std::unique_ptr<CABCWaveSample> sample(exporter.RenderItem(i));
        EXPECT_EQ(sample->GetFrameCount(), static_cast<int32_t>(info.fLength));
        EXPECT_EQ(sample->GetSampleRate(), 48000u);
        EXPECT_TRUE(sample->IsStereo());
        EXPECT_EQ(sample->GetBitDepth(), 24u);
        EXPECT_EQ(sample->GetLoopMode(), 2u);
        EXPECT_EQ(sample->GetLoopEnd(), info.fLength);
        total += info.fLength;
        // Rendering again gives the same audio: every render starts from reset effects.
        std::unique_ptr<CABCWaveSample> again(exporter.RenderItem(i));
        for (int32_t f = 0; f < sample->GetFrameCount(); f += 97)
            ASSERT_EQ(sample->GetInt24(f, 1), again->GetInt24(f, 1));
    }
    EXPECT_EQ(exporter.GetTotalLength(), total);
}

TEST(Exporter, CropFadesLastFortyFrames)
{
    Document doc;
    doc.loop.sample->SetLoop(1, 0, 44100);
    // The bar now spans 44100 frames instead of 88200, so the tempo has to be calculated again;
    // with the old one the loop would no longer come out at 44100 output frames.
    doc.sequencer.SetTempo(doc.sequencer.CalcLoopTempo());
    CExporter cropped(doc.sequencer, false, true);
    CExporter ringing(doc.sequencer, false, false);
    const uint32_t loopFrames = cropped.SourceToOutputFrames(44100);
    EXPECT_EQ(loopFrames, 44100u);
    EXPECT_EQ(cropped.GetItemInfo(0).fLength, loopFrames);
    EXPECT_GT(ringing.GetItemInfo(0).fLength, loopFrames);
    std::unique_ptr<CABCWaveSample> a(cropped.RenderItem(0));
    std::unique_ptr<CABCWaveSample> b(ringing.RenderItem(0));
    ASSERT_EQ(a->GetFrameCount(), static_cast<int32_t>(loopFrames));
    EXPECT_EQ(a->GetLoopEnd(), loopFrames);
    const int32_t n = a->GetFrameCount();
    // Before the fade both renders must agree bit for bit, as cropping may change nothing but the
    // end. A step of 11 frames keeps the check quick.
    for (int32_t f = 0; f < n - 40; f += 11)
        ASSERT_EQ(a->GetInt24(f, 2), b->GetInt24(f, 2)) << f;
    for (int32_t k = 0; k < 40; ++k) {
        // The factor falls by 1/40 a frame, from 1 at k = 0 to 0.025 at k = 39, so the last frame
        // is quiet but not yet zero.
        const float factor = 1.0f - 0.025f * k;
        for (int32_t channel : {1, 2})
            EXPECT_NEAR(a->GetFloat(n - 40 + k, channel), b->GetFloat(n - 40 + k, channel) * factor, 2e-6) << k;
    }
}

TEST(Exporter, EntriesStartOnBlocksAtLeastOneBlockApart)
{
    auto sample = std::unique_ptr<CABCWaveSample>(CABCWaveSample::Create(44100, 44100, false, 16));
    CSliceSequence sequence(sample.get());
    sequence.SetSensitivity(99);
    for (int32_t p : {0, 10, 20, 5000})
        sequence.InsertSlice(CSlice(p, 100));
    sequence.UpdateSliceLengths();
    CTavorinSequencer sequencer(sample.get());
    sequencer.SetBars(1);
    sequencer.SetSliceSequence(&sequence);
    sequencer.SetTempo(sequencer.CalcLoopTempo());
    CExporter exporter(sequencer, false, true);
    // The slices at 10 and 20 would both round to block 0, so each is pushed one block past the
    // entry before it, to 64 and 128. 5000 is 78 blocks and 8 frames; 8 is under half a block, so
    // it rounds down to 4992.
    EXPECT_EQ(exporter.OutputPositions(),
              (std::vector<int32_t>{0, 64, 128, 5000 / 64 * 64 + 64 * ((5000 % 64) >= 32)}));
}

} // namespace
