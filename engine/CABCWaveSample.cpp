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
    // 64-frame block are found first, in place in the preview (the last, partial block's aside),
    // and the windows joined from them going forward, each block's window read before it is
    // overwritten.
    constexpr int32_t kRunFrames = 64 * 1024;
    const int32_t frames = std::max(fFrameCount, 0);
    const int32_t blocks = frames / 64;
    const int32_t chunks = (frames + 63) / 64;
    const bool stereo = fStereo;
    auto preview = std::make_unique<CWaveSamplePreview>(blocks, stereo);
    std::vector<int16_t> run(static_cast<size_t>(std::min(frames, kRunFrames)));
    for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
        int16_t lastLow = 0, lastHigh = 0;
        for (int32_t first = 0; first < frames; first += kRunFrames) {
            const int32_t count = std::min(kRunFrames, frames - first);
            ReadInt16Run(first, count, run.data(), channel);
            for (int32_t offset = 0; offset < count; offset += 64) {
                const int16_t* values = run.data() + offset;
                const int32_t n = std::min(64, count - offset);
                int16_t lo = values[0], hi = values[0];
                for (int32_t i = 1; i < n; ++i) {
                    lo = std::min(lo, values[i]);
                    hi = std::max(hi, values[i]);
                }
                const int32_t chunk = (first + offset) / 64;
                if (chunk < blocks) {
                    preview->SetBlockPeaks(chunk, lo, hi, channel);
                } else {
                    lastLow = lo;
                    lastHigh = hi;
                }
            }
        }
        auto chunkPeaks = [&](int32_t chunk, int16_t& lo, int16_t& hi) {
            if (chunk < blocks) {
                preview->GetBlockPeaks(chunk, lo, hi, channel);
            } else {
                lo = lastLow;
                hi = lastHigh;
            }
        };
        for (int32_t b = 0; b < blocks; ++b) {
            int16_t lo = 0, hi = 0;
            chunkPeaks(b, lo, hi);
            for (int32_t c = b + 1; c < std::min(b + 3, chunks); ++c) {
                int16_t clo = 0, chi = 0;
                chunkPeaks(c, clo, chi);
                lo = std::min(lo, clo);
                hi = std::max(hi, chi);
            }
            preview->SetBlockPeaks(b, lo, hi, channel);
        }
    }
    fPreview = std::move(preview);
    fHasPreview = true;
}
