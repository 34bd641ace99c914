#include "engine/CABCWaveSample.h"

#include <algorithm>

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
    const int32_t frames = std::max(fFrameCount, 0);
    const int32_t blocks = frames / 64;
    const bool stereo = fStereo;
    auto preview = std::make_unique<CWaveSamplePreview>(blocks, stereo);
    int16_t window[192];
    for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t first = 64 * b;
            const int32_t count = std::min(192, frames - first);
            ReadInt16Run(first, count, window, channel);
            const auto [lo, hi] = std::minmax_element(window, window + count);
            preview->SetBlockPeaks(b, *lo, *hi, channel);
        }
    }
    fPreview = std::move(preview);
    fHasPreview = true;
}
