#include "engine/CABCWaveSample.h"

#include <algorithm>
#include <vector>

#include "engine/C16BitWaveSample.h"
#include "engine/C24BitWaveSample.h"

CABCWaveSample* CABCWaveSample::Create(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth)
{
    if (bitDepth == 8 || bitDepth == 16)
        return new C16BitWaveSample(rate, frames, stereo);
    return new C24BitWaveSample(rate, frames, stereo);
}

CABCWaveSample* CABCWaveSample::CreateCopy(const CABCWaveSample& sample)
{
    if (const auto* s16 = dynamic_cast<const C16BitWaveSample*>(&sample))
        return new C16BitWaveSample(*s16);
    if (const auto* s24 = dynamic_cast<const C24BitWaveSample*>(&sample))
        return new C24BitWaveSample(*s24);
    return nullptr;
}

CABCWaveSample::CABCWaveSample(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth)
    : fSampleRate(rate), fFrameCount(frames), fBitDepth(bitDepth), fStereo(stereo),
      fLoopEnd(static_cast<uint32_t>(frames))
{}

CABCWaveSample::CABCWaveSample(const CABCWaveSample& other)
    : fSampleRate(other.fSampleRate), fFrameCount(other.fFrameCount), fBitDepth(other.fBitDepth),
      fStereo(other.fStereo), fLoopSet(other.fLoopSet), fLoopMode(other.fLoopMode), fLoopStart(other.fLoopStart),
      fLoopEnd(other.fLoopEnd)
{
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
    fLoopSet = true;
}

void CABCWaveSample::SetLoopMode(uint32_t mode)
{
    fLoopMode = mode;
    fLoopSet = true;
}

void CABCWaveSample::CreatePreview()
{
    // Each block's peaks cover a window of three blocks from its start. The extremes of every
    // 64-frame block are found once and the windows joined from them.
    const int32_t frames = std::max(fFrameCount, 0);
    const int32_t blocks = frames / 64;
    const int32_t chunks = (frames + 63) / 64;
    const bool stereo = fStereo;
    auto preview = std::make_unique<CWaveSamplePreview>(blocks, stereo);
    std::vector<int16_t> lows(static_cast<size_t>(chunks)), highs(static_cast<size_t>(chunks));
    int16_t run[64];
    for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
        for (int32_t c = 0; c < chunks; ++c) {
            const int32_t count = std::min(64, frames - 64 * c);
            ReadInt16Run(64 * c, count, run, channel);
            int16_t lo = run[0], hi = run[0];
            for (int32_t i = 1; i < count; ++i) {
                lo = std::min(lo, run[i]);
                hi = std::max(hi, run[i]);
            }
            lows[static_cast<size_t>(c)] = lo;
            highs[static_cast<size_t>(c)] = hi;
        }
        for (int32_t b = 0; b < blocks; ++b) {
            int16_t lo = lows[static_cast<size_t>(b)], hi = highs[static_cast<size_t>(b)];
            for (int32_t c = b + 1; c < std::min(b + 3, chunks); ++c) {
                lo = std::min(lo, lows[static_cast<size_t>(c)]);
                hi = std::max(hi, highs[static_cast<size_t>(c)]);
            }
            preview->SetBlockPeaks(b, lo, hi, channel);
        }
    }
    fPreview = std::move(preview);
    fHasPreview = true;
}
