/*
 * Decodes a compressed sample body from a media into a wave sample, block by block. The
 * constructor does the whole job: it checks the frame count against the bytes left, builds a
 * decoder on the media and picks the output width. Each block passes through a scratch buffer into
 * the sample, so an abort or a decoding failure leaves the earlier blocks already written there.
 */
#include "formats/CVEK2SampleDataChunk.h"

#include "formats/COptimizedKOBADecompressor.h"
#include "formats/CVEK2DecompressCallback.h"
#include "formats/KOBAChannelState.h"
#include "formats/VEK2Errors.h"

#include "engine/CABCWaveSample.h"
#include "framework/CMedia.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

bool CVEK2DecompressCallback::ShouldCancel(uint32_t)
{
    return false;
}

namespace {

template <typename T>
void DecodeBlocks(COptimizedKOBADecompressor& decoder, CABCWaveSample& sample, CVEK2DecompressCallback& callback)
{
    const int32_t total = std::max(sample.GetFrameCount(), 0);
    const bool stereo = sample.IsStereo();
    const int channels = stereo ? 2 : 1;
    // Holds the largest run that will be asked for. With no frames it is empty and the loop below
    // never touches it.
    std::vector<T> scratch(static_cast<size_t>(std::min(total, NSKOBA::kBlockFrames)) * channels);
    for (int32_t done = 0; done < total;) {
        if (callback.ShouldCancel(static_cast<uint32_t>(done)))
            NSVEK2Errors::ThrowAbort("stopped by callback");
        const int32_t n = std::min(total - done, NSKOBA::kBlockFrames);
        try {
            // The sample width decides which output pointer is given; the other stays null.
            if constexpr (sizeof(T) == 2)
                stereo ? decoder.DecodeStereo(n, scratch.data(), nullptr) : decoder.DecodeMono(n, scratch.data(), nullptr);
            else
                stereo ? decoder.DecodeStereo(n, nullptr, scratch.data()) : decoder.DecodeMono(n, nullptr, scratch.data());
        } catch (const std::domain_error& error) {
            // The decoder's end of stream: a damaged file, not a fault of the program.
            NSVEK2Errors::ThrowFormatViolation(error.what());
        }
        if constexpr (sizeof(T) == 2)
            stereo ? sample.WriteStereoInt16Run(done, n, scratch.data()) : sample.WriteInt16Run(done, n, scratch.data(), 1);
        else
            stereo ? sample.WriteStereoInt24Run(done, n, scratch.data()) : sample.WriteInt24Run(done, n, scratch.data(), 1);
        done += n;
    }
    // Reports the full count once more. The answer is ignored, since no block is left to stop.
    callback.ShouldCancel(static_cast<uint32_t>(total));
}

} // namespace

CVEK2SampleDataChunk::CVEK2SampleDataChunk() = default;

CVEK2SampleDataChunk::CVEK2SampleDataChunk(NSTrasko::CMedia& media, CABCWaveSample& sample,
                                           CVEK2DecompressCallback& callback)
{
    CheckFrameCount(sample.IsStereo() ? 2 : 1, static_cast<uint32_t>(std::max(sample.GetFrameCount(), 0)),
                    media.GetSize() - media.GetPosition());
    COptimizedKOBADecompressorFromMedia decoder(media);
    if (sample.GetBitDepth() == 24)
        DecodeBlocks<int32_t>(decoder, sample, callback);
    else
        DecodeBlocks<int16_t>(decoder, sample, callback);
}

void CVEK2SampleDataChunk::Write(NSTrasko::CMedia&) const {}

void CVEK2SampleDataChunk::CheckFrameCount(uint32_t channels, uint32_t frames, int64_t streamBytes)
{
    const int64_t samples = static_cast<int64_t>(frames) * channels;
    // Asks for at least one bit per sample: 10 bytes allow 80 samples, so 40 stereo frames pass
    // and 41 are refused.
    if (streamBytes < 0 || samples > streamBytes * 8)
        NSVEK2Errors::ThrowFormatViolation("sample data too short for frame count");
}
