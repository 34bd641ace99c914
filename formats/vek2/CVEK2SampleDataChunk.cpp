/*
 * Decodes the compressed stream into a wave sample, block by block, with a chance to cancel before
 * each one. The constructor first checks that the stream can hold the frames, then picks 16-bit or
 * 32-bit working values by the sample's depth. DecodeBlocks does the rest, and its value type
 * selects the matching DecodeBlock and WriteBlock overloads.
 */
#include "formats/vek2/CVEK2SampleDataChunk.h"

#include "formats/koba/COptimizedKOBADecompressor.h"
#include "formats/vek2/CVEK2DecompressCallback.h"
#include "formats/koba/KOBAChannelState.h"
#include "formats/vek2/VEK2Errors.h"

#include "engine/CABCWaveSample.h"
#include "framework/CMedia.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

bool CVEK2DecompressCallback::ShouldCancel(uint32_t) { return false; }

namespace {

// The decoder takes one output pointer per value width; the unused one is null.
void DecodeBlock(COptimizedKOBADecompressor& decoder, bool stereo, int32_t frames, int16_t* out)
{
    stereo ? decoder.DecodeStereo(frames, out, nullptr) : decoder.DecodeMono(frames, out, nullptr);
}

void DecodeBlock(COptimizedKOBADecompressor& decoder, bool stereo, int32_t frames, int32_t* out)
{
    stereo ? decoder.DecodeStereo(frames, nullptr, out) : decoder.DecodeMono(frames, nullptr, out);
}

void WriteBlock(CABCWaveSample& sample, int32_t first, int32_t frames, const int16_t* values)
{
    if (sample.IsStereo())
        sample.WriteStereoInt16Run(first, frames, values);
    else
        sample.WriteInt16Run(first, frames, values, 1);
}

// The 24-bit writers keep values within 24 bits; a stream may hold wider ones.
void WriteBlock(CABCWaveSample& sample, int32_t first, int32_t frames, const int32_t* values)
{
    if (sample.IsStereo())
        sample.WriteStereoInt24Run(first, frames, values);
    else
        sample.WriteInt24Run(first, frames, values, 1);
}

template <typename T>
void DecodeBlocks(COptimizedKOBADecompressor& decoder, CABCWaveSample& sample, CVEK2DecompressCallback& callback)
{
    // A negative count is treated as zero, and then only the final callback call is made.
    const int32_t total = std::max(sample.GetFrameCount(), 0);
    const bool stereo = sample.IsStereo();
    // Sized once for the largest block. 1,500,000 stereo frames decode as 1,048,576 and then
    // 451,424, with room for 2,097,152 values.
    std::vector<T> scratch(static_cast<size_t>(std::min(total, NSKOBA::kBlockFrames)) * (stereo ? 2 : 1));
    for (int32_t done = 0; done < total;) {
        // Blocks written before a stop stay in the sample.
        if (callback.ShouldCancel(static_cast<uint32_t>(done)))
            NSVEK2Errors::ThrowAbort("stopped by callback");
        const int32_t n = std::min(total - done, NSKOBA::kBlockFrames);
        try {
            DecodeBlock(decoder, stereo, n, scratch.data());
        } catch (const std::domain_error& error) {
            // The decoder's end of stream: a damaged file, not a fault of the program.
            NSVEK2Errors::ThrowFormatViolation(error.what());
        }
        WriteBlock(sample, done, n, scratch.data());
        done += n;
    }
    // The answer is ignored because nothing is left to stop; the call only reports that all frames
    // are done.
    callback.ShouldCancel(static_cast<uint32_t>(total));
}

} // namespace

CVEK2SampleDataChunk::CVEK2SampleDataChunk() = default;

CVEK2SampleDataChunk::CVEK2SampleDataChunk(NSTrasko::CMedia& media, CABCWaveSample& sample,
                                           CVEK2DecompressCallback& callback)
{
    // Counts the bytes from the current position to the end, so the media must already stand at
    // the start of the stream.
    CheckFrameCount(sample.IsStereo() ? 2 : 1, static_cast<uint32_t>(std::max(sample.GetFrameCount(), 0)),
                    media.GetSize() - media.GetPosition());
    // One decoder serves all blocks, as each continues in the stream where the last one ended.
    COptimizedKOBADecompressorFromMedia decoder(media);
    if (sample.GetBitDepth() == 24)
        DecodeBlocks<int32_t>(decoder, sample, callback);
    else
        DecodeBlocks<int16_t>(decoder, sample, callback);
}

void CVEK2SampleDataChunk::Write(NSTrasko::CMedia&) const {}

void CVEK2SampleDataChunk::CheckFrameCount(uint32_t channels, uint32_t frames, int64_t streamBytes)
{
    // Widened before multiplying, so even the largest 32-bit count times two channels does not
    // overflow.
    const int64_t samples = static_cast<int64_t>(frames) * channels;
    // Ten bytes hold at most 80 samples: 40 stereo frames pass and 41, needing 82, do not.
    if (streamBytes < 0 || samples > streamBytes * 8)
        NSVEK2Errors::ThrowFormatViolation("sample data too short for frame count");
}
