/*
 * Renders a sequencer's loop offline into new wave samples, either one for the whole loop or one
 * per slice. The constructor prepares the sequencer and picks the play list entries to export;
 * GetItemInfo then works out each item's length in output frames and its place in ticks, and
 * RenderItem allocates and fills a sample from that. Rendering proceeds in 64-frame blocks, so
 * entry starts are moved to block boundaries. Ticks are derived from source frames, lengths from
 * output frames, and the two must not be mixed.
 */
#include "engine/CExporter.h"

#include <algorithm>
#include <memory>

#include "engine/CABCWaveSample.h"
#include "framework/LengthyOperation.h"

namespace {

// How often a render reports how far it got (a multiple of its 64-frame blocks).
constexpr int32_t kRenderReportFrames = 16384;

} // namespace

CExporter::CExporter(const CTavorinSequencer& sequencer, bool perSlice, bool cropToLoop)
    : fSequencer(sequencer), fPerSlice(perSlice), fCropToLoop(cropToLoop)
{
    // The play list is rebuilt before the entries are gathered, because fEntries stores indices
    // into it; a later rebuild would leave them pointing at other entries.
    fSequencer.SetPreviewEnabled(true);
    fSequencer.RebuildPlayList();
    fSequencer.SetOutputSampleRate(fSequencer.GetSourceSampleRate());
    const int32_t ls = LoopStart();
    const int32_t le = LoopEnd();
    for (int32_t i = 0; i < fSequencer.GetPlayListCount(); ++i) {
        const TPlayListEntry entry = fSequencer.GetPlayListEntry(i);
        // Only entries lying wholly inside the loop are exported; one that crosses either edge is
        // left out.
        if (entry.fStart >= ls && entry.fEnd <= le)
            fEntries.push_back(i);
    }
}

bool CExporter::IsStereo() const { return fSequencer.GetWaveSample() && fSequencer.GetWaveSample()->IsStereo(); }

int32_t CExporter::LoopStart() const
{
    const CABCWaveSample* s = fSequencer.GetWaveSample();
    // A loop point past the end is held to the frame count: 50000 in a sample of 48000 frames
    // gives 48000. The inner max stops a negative count from turning into a huge unsigned limit.
    return s ? static_cast<int32_t>(std::min<uint32_t>(s->GetLoopStart(), std::max(s->GetFrameCount(), 0))) : 0;
}

int32_t CExporter::LoopEnd() const
{
    const CABCWaveSample* s = fSequencer.GetWaveSample();
    return s ? static_cast<int32_t>(std::min<uint32_t>(s->GetLoopEnd(), std::max(s->GetFrameCount(), 0))) : 0;
}

uint32_t CExporter::TotalBeats() const
{
    uint32_t numerator = 0, denominator = 0;
    fSequencer.GetTimeSignature(numerator, denominator);
    // Two bars of 4/4 and one beat make 9 beats.
    return fSequencer.GetBars() * numerator + fSequencer.GetBeats();
}

int32_t CExporter::GetLoopLengthTicks() const
{
    uint32_t numerator = 0, denominator = 0;
    fSequencer.GetTimeSignature(numerator, denominator);
    if (denominator == 0)
        return 0;
    // Beats are converted to quarters through the denominator: 6 beats of 6/8 are 3 quarters.
    const int64_t ticks = int64_t{kTicksPerQuarter} * (int64_t{TotalBeats()} * 4) / denominator;
    return static_cast<int32_t>(std::min<int64_t>(ticks, INT32_MAX));
}

int32_t CExporter::FramesToTicks(int32_t sourceFrames) const
{
    uint32_t numerator = 0, denominator = 0;
    fSequencer.GetTimeSignature(numerator, denominator);
    // 64-bit products and a zero guard: the loop length and signature may come from a file.
    const int64_t frames = int64_t{LoopEnd()} - LoopStart();
    const int64_t a = frames * denominator;
    const int64_t b = int64_t{TotalBeats()} * 4;
    if (a <= 0 || b <= 0)
        return 0;
    // Despite its name this is frames per quarter note: a loop of 88200 frames over 4 beats of 4/4
    // gives 22050, so source frame 11025 lands at half of kTicksPerQuarter. The result is rounded
    // and held within the loop.
    const double framesPerTick = static_cast<double>(a) / static_cast<double>(b);
    const int32_t ticks = NSEngine::SaturateToInt32(sourceFrames * double{kTicksPerQuarter} / framesPerTick + 0.5);
    return NSEngine::Clamp(ticks, 0, GetLoopLengthTicks());
}

std::vector<int32_t> CExporter::OutputPositions() const
{
    std::vector<int32_t> positions;
    const int32_t ls = LoopStart();
    for (int32_t index : fEntries) {
        const int32_t offset = fSequencer.GetPlayListEntry(index).fStart - ls;
        int32_t position = NSEngine::RoundToMultiple(static_cast<int32_t>(fSequencer.SourceToOutputFrames(offset)), 64);
        // Keeps starts at least one block apart, since RenderItem can start one entry at each
        // position: if two entries both round to 128, the second moves to 192.
        if (!positions.empty())
            position = std::max(position, positions.back() + 64);
        positions.push_back(position);
    }
    return positions;
}

TExportItemInfo CExporter::GetItemInfo(int32_t item) const
{
    TExportItemInfo info;
    const int32_t ls = LoopStart();
    const int32_t loopFrames = LoopEnd() - ls;
    if (!fPerSlice) {
        info.fStart = 0;
        info.fEnd = static_cast<uint32_t>(FramesToTicks(loopFrames));
        int64_t length = fSequencer.SourceToOutputFrames(loopFrames);
        // Without cropping, the last entry may ring past the loop end: starting at 90000 with
        // 20000 frames to render, it stretches a loop of 100000 to 110000.
        if (!fCropToLoop && !fEntries.empty()) {
            const std::vector<int32_t> positions = OutputPositions();
            const int64_t ringOut = int64_t{positions.back()} +
                                    fSequencer.GetEntryRenderLength(fSequencer.GetPlayListEntry(fEntries.back()));
            length = std::max(length, ringOut);
        }
        info.fLength = static_cast<uint32_t>(std::min<int64_t>(length, INT32_MAX));
        return info;
    }
    // In slice mode an item out of range makes at() throw; in whole-loop mode the item number is
    // not looked at.
    const TPlayListEntry entry = fSequencer.GetPlayListEntry(fEntries.at(static_cast<size_t>(item)));
    const int32_t renderLength = fSequencer.GetEntryRenderLength(entry);
    // The rendered length goes back to source frames before the tick conversion: 48000 frames at
    // an output rate of 48000 are 44100 at a source rate of 44100.
    const int32_t sourceFrames = NSEngine::SaturateToInt32(static_cast<double>(fSequencer.GetSourceSampleRate()) /
                                                           fSequencer.GetOutputSampleRate() * renderLength);
    info.fLength = static_cast<uint32_t>(renderLength);
    info.fStart = static_cast<uint32_t>(FramesToTicks(entry.fStart - ls));
    info.fEnd = static_cast<uint32_t>(
        FramesToTicks(NSEngine::SaturateToInt32(static_cast<double>(entry.fStart) - ls + sourceFrames)));
    return info;
}

uint64_t CExporter::GetTotalLength() const
{
    uint64_t total = 0;
    for (int32_t i = 0; i < GetItemCount(); ++i)
        total += GetItemInfo(i).fLength;
    return total;
}

// Needs a sequencer with a wave sample. The caller owns the returned sample; until then the
// unique_ptr frees it if rendering or the progress callback throws.
CABCWaveSample* CExporter::RenderItem(int32_t item, const TRenderProgress& progress)
{
    const TExportItemInfo info = GetItemInfo(item);
    const CABCWaveSample& source = *fSequencer.GetWaveSample();
    const int32_t length = static_cast<int32_t>(info.fLength);
    std::unique_ptr<CABCWaveSample> sample(
        CABCWaveSample::Create(fSequencer.GetOutputSampleRate(), length, source.IsStereo(), source.GetBitDepth()));
    const int32_t ls = LoopStart();
    // For a whole loop the end is the loop's own length, which can lie before the end of the
    // sample when a ring-out follows.
    sample->SetLoop(2, 0, fPerSlice ? static_cast<uint32_t>(length) : fSequencer.SourceToOutputFrames(LoopEnd() - ls));
    // Clears what the previous item left in the effects, so each item starts alike.
    fSequencer.ResetEffects();
    if (fPerSlice) {
        fSequencer.StartEntryOffline(fEntries.at(static_cast<size_t>(item)));
        RenderFrames(*sample, 0, length, progress);
        return sample.release();
    }

    const std::vector<int32_t> positions = OutputPositions();
    size_t next = 0;
    int32_t nextStart = positions.empty() ? length : positions.front();
    int32_t frame = 0;
    while (frame < length) {
        if (frame == nextStart && next < positions.size()) {
            fSequencer.StartEntryOffline(fEntries[next]);
            ++next;
            nextStart = next < positions.size() ? positions[next] : length;
        }
        // Renders up to the next start, or to the end after the last one. With starts at 0 and 128
        // and a length of 1000, the runs are 0 to 127 and 128 to 999. The frame + 1 guarantees
        // progress even if a start were already behind.
        const int32_t until = std::min(std::max(nextStart, frame + 1), length);
        RenderFrames(*sample, frame, until - frame, progress);
        frame = until;
    }

    if (fCropToLoop) {
        // Cropping cuts sounding entries off at the loop end, so the last 40 frames fade by 0.025
        // each, from 1 down to 0.025 on the final frame. A sample shorter than 40 frames gets just
        // the first part of that fade.
        const int32_t fadeFrames = std::min(40, length);
        float factor = 1.0f;
        for (int32_t f = length - fadeFrames; f < length; ++f) {
            sample->SetFloat(f, sample->GetFloat(f, 1) * factor, 1);
            if (sample->IsStereo())
                sample->SetFloat(f, sample->GetFloat(f, 2) * factor, 2);
            factor = std::max(factor - 0.025f, 0.0f);
        }
    }
    return sample.release();
}

void CExporter::RenderFrames(CABCWaveSample& target, int32_t first, int32_t count, const TRenderProgress& progress)
{
    float left[64];
    float right[64];
    const bool stereo = target.IsStereo();
    for (int32_t done = 0; done < count; done += 64) {
        // True at 0 as well, so every run that renders something reports at its start and then
        // every 256 blocks.
        if (done % kRenderReportFrames == 0) {
            if (progress)
                progress(first + done, target.GetFrameCount());
            else
                NSTrasko::ServeLengthyOperation();
        }
        float* buffers[2] = {left, stereo ? right : nullptr};
        // A whole block is rendered even when fewer frames are wanted, and the surplus is dropped.
        // A run that is not a multiple of 64 must therefore be the last, or the sequencer would
        // get ahead of the target.
        fSequencer.RenderOfflineBlock(buffers);
        const int32_t n = std::min(64, count - done);
        target.WriteFloatRun(first + done, n, left, 1);
        if (stereo)
            target.WriteFloatRun(first + done, n, right, 2);
    }
}
