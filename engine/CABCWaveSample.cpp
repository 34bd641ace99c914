/*
 * Builds, copies and previews the audio held by the two concrete sample classes. The bit depth
 * decides the storage class, and the shared constructors set up the loop and preview state that
 * both classes inherit. The preview is worked out from the stored frames in ranges, each writing
 * its own blocks of one shared object. That object replaces the sample's preview only after the
 * ranges finish without a stop.
 */
#include "engine/CABCWaveSample.h"

#include <algorithm>
#include <vector>

#include "engine/C16BitWaveSample.h"
#include "engine/C24BitWaveSample.h"
#include "engine/RangesAtOnce.h"
#include "engine/WorkStop.h"

namespace {

// The preview of a long sample is made in ranges at once of at least this many frames.
constexpr int64_t kShortestPreviewRange = int64_t{1} << 20;

} // namespace

CABCWaveSample* CABCWaveSample::Create(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth)
{
    // 8-bit material shares the 16-bit class; every other depth, not just 24, ends up in the
    // 24-bit class. The caller owns the returned object.
    if (bitDepth == 8 || bitDepth == 16)
        return new C16BitWaveSample(rate, frames, stereo);
    return new C24BitWaveSample(rate, frames, stereo);
}

CABCWaveSample* CABCWaveSample::CreateToFillInRanges(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth)
{
    if (bitDepth == 8 || bitDepth == 16)
        return new C16BitWaveSample(rate, frames, stereo, NSEngine::EFaultIn::kByFiller);
    return new C24BitWaveSample(rate, frames, stereo, NSEngine::EFaultIn::kByFiller);
}

CABCWaveSample* CABCWaveSample::CreateCopy(const CABCWaveSample& sample)
{
    // The copy constructors need the concrete type, so each is tried in turn; a new storage class
    // needs its own branch here.
    if (const auto* s16 = dynamic_cast<const C16BitWaveSample*>(&sample))
        return new C16BitWaveSample(*s16);
    if (const auto* s24 = dynamic_cast<const C24BitWaveSample*>(&sample))
        return new C24BitWaveSample(*s24);
    return nullptr;
}

// The loop starts out covering the whole sample, from 0 to the frame count, while fLoopSet stays
// false until a loop or loop mode is set.
CABCWaveSample::CABCWaveSample(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth)
    : fSampleRate(rate), fFrameCount(frames), fBitDepth(bitDepth), fStereo(stereo),
      fLoopEnd(static_cast<uint32_t>(frames))
{}

CABCWaveSample::CABCWaveSample(const CABCWaveSample& other)
    : fSampleRate(other.fSampleRate), fFrameCount(other.fFrameCount), fBitDepth(other.fBitDepth),
      fStereo(other.fStereo), fLoopSet(other.fLoopSet), fLoopMode(other.fLoopMode), fLoopStart(other.fLoopStart),
      fLoopEnd(other.fLoopEnd)
{
    // The preview is held by a unique_ptr, so the copy gets one of its own. Without one in the
    // source, the copy keeps its defaults: no preview and a false flag.
    if (other.fHasPreview && other.fPreview) {
        fPreview = std::make_unique<CWaveSamplePreview>(*other.fPreview);
        fHasPreview = true;
    }
}

CABCWaveSample::~CABCWaveSample() = default;

void CABCWaveSample::SetLoop(uint32_t mode, uint32_t start, uint32_t end)
{
    fLoopMode = mode;
    fLoopStart = start;
    fLoopEnd = end;
    // Marks the loop as set, which moving a locator through SetLoopStart or SetLoopEnd does not
    // do.
    fLoopSet = true;
}

void CABCWaveSample::SetLoopMode(uint32_t mode)
{
    fLoopMode = mode;
    fLoopSet = true;
}

void CABCWaveSample::CreatePreview(NSEngine::CWorkStop* stop)
{
    // Each block's peaks cover a window of three blocks from its start. The sample is cut into
    // ranges worked on at once. A range finds the extremes of its 64-frame chunks, in place in
    // the preview (the last, partial chunk's aside), and of the two chunks after it, then joins
    // the windows of its blocks going forward, each block's window read before it is overwritten.
    constexpr int32_t kChunk = 64;
    // A multiple of kChunk (4096 = 64 * 64), so a run that starts on a chunk boundary never splits
    // a chunk between two runs.
    constexpr int32_t kRunFrames = 4096;
    // Nothing is made (nor its memory taken) for work that was stopped already.
    if (stop && stop->Check())
        return;
    const int32_t frames = std::max(fFrameCount, 0);
    const int32_t blocks = frames / kChunk;
    // Only whole chunks get a block, but a partial one still counts for the windows. With 200
    // frames there are 3 blocks and 4 chunks, the last of 8 frames.
    const int32_t chunks = (frames + kChunk - 1) / kChunk;
    const bool stereo = fStereo;
    auto preview = std::make_unique<CWaveSamplePreview>(blocks, stereo);
    const auto* direct = dynamic_cast<const C16BitWaveSample*>(this);
    // Calls found(chunk, low, high) for the chunks of frames [first, end) of a channel.
    auto scan = [&](int32_t first, int32_t end, int32_t channel, auto found) {
        int16_t run[kRunFrames];
        for (int32_t from = first; from < end; from += kRunFrames) {
            if (NSEngine::CheckWork(stop))
                return;
            const int32_t count = std::min(kRunFrames, end - from);
            const int16_t* values = run;
            if (direct)
                values = direct->GetChannelData(channel) + from;
            else
                ReadInt16Run(from, count, run, channel);
            for (int32_t offset = 0; offset < count; offset += kChunk) {
                const int32_t n = std::min(kChunk, count - offset);
                // Starting from the first value rather than 0 keeps the true low of a chunk that
                // is wholly positive.
                int16_t lo = values[offset], hi = values[offset];
                for (int32_t i = 1; i < n; ++i) {
                    lo = std::min(lo, values[offset + i]);
                    hi = std::max(hi, values[offset + i]);
                }
                found((from + offset) / kChunk, lo, hi);
            }
        }
    };
    const int32_t ranges = NSEngine::CountRangesAtOnce(frames, kShortestPreviewRange);
    NSEngine::DoRangesAtOnce(
        ranges,
        [&](int32_t range) {
            const auto first = static_cast<int32_t>(NSEngine::RangeStart(frames, ranges, range, kRunFrames));
            const auto last = static_cast<int32_t>(NSEngine::RangeStart(frames, ranges, range + 1, kRunFrames));
            const int32_t firstChunk = first / kChunk;
            const int32_t endChunk = (last + kChunk - 1) / kChunk;
            for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
                int16_t partial[2] = {};
                int16_t after[2][2] = {};
                scan(first, last, channel, [&](int32_t chunk, int16_t lo, int16_t hi) {
                    if (chunk < blocks) {
                        preview->SetBlockPeaks(chunk, lo, hi, channel);
                    } else {
                        partial[0] = lo;
                        partial[1] = hi;
                    }
                });
                // These chunks belong to the next range, which may already have joined its windows
                // over them in the preview, so they are measured again from the frames. For the
                // last range nothing is left to scan.
                scan(last, std::min((endChunk + 2) * kChunk, frames), channel,
                     [&](int32_t chunk, int16_t lo, int16_t hi) {
                         after[chunk - endChunk][0] = lo;
                         after[chunk - endChunk][1] = hi;
                     });
                // A stopped scan leaves peaks missing, so they must not be joined.
                if (stop && stop->IsStopped())
                    return;
                auto chunkPeaks = [&](int32_t chunk, int16_t& lo, int16_t& hi) {
                    if (chunk >= endChunk) {
                        lo = after[chunk - endChunk][0];
                        hi = after[chunk - endChunk][1];
                    } else if (chunk < blocks) {
                        preview->GetBlockPeaks(chunk, lo, hi, channel);
                    } else {
                        lo = partial[0];
                        hi = partial[1];
                    }
                };
                for (int32_t b = firstChunk; b < std::min(endChunk, blocks); ++b) {
                    int16_t lo = 0, hi = 0;
                    chunkPeaks(b, lo, hi);
                    // With 200 frames, block 1 joins chunks 1, 2 and 3, while block 2 has only
                    // chunks 2 and 3 left. Overwriting block b does not disturb later blocks, as
                    // they read only from b + 1 on.
                    for (int32_t c = b + 1; c < std::min(b + 3, chunks); ++c) {
                        int16_t clo = 0, chi = 0;
                        chunkPeaks(c, clo, chi);
                        lo = std::min(lo, clo);
                        hi = std::max(hi, chi);
                    }
                    preview->SetBlockPeaks(b, lo, hi, channel);
                }
            }
        },
        [&] {
            if (stop)
                stop->Check();
        });
    // A stop leaves any earlier preview in place.
    if (stop && stop->IsStopped())
        return;
    fPreview = std::move(preview);
    fHasPreview = true;
}
