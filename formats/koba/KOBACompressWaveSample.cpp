/*
 * Feeds a sample's channels through the compressor block by block and flushes the resulting bits
 * to the media. The bit depth picks the element type, and with it the read call used. One
 * compressor serves all blocks, so its state runs on across block borders.
 */
#include "formats/koba/KOBACompressWaveSample.h"

#include "formats/koba/CKOBACompressor.h"
#include "formats/koba/COutputBitStream.h"
#include "formats/koba/KOBAChannelState.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "framework/ProgramServices.h"
#include "engine/CABCWaveSample.h"

#include <algorithm>
#include <vector>

namespace {

template <typename T>
void CompressBlocks(const CABCWaveSample& sample, CKOBACompressor& compressor, NSTrasko::IProgressReporter* operation)
{
    const int32_t total = std::max(sample.GetFrameCount(), 0);
    const bool stereo = sample.IsStereo();
    const size_t capacity = static_cast<size_t>(std::min(total, NSKOBA::kBlockFrames));
    std::vector<T> channel1(capacity), channel2(stereo ? capacity : 0);
    // For 2500000 frames the blocks are 1048576, 1048576 and 402848 frames long.
    for (int32_t done = 0; done < total;) {
        if (operation) {
            // The double product keeps done * 1000 from overflowing 32 bits, which it would from
            // the fourth block on.
            operation->SetProgress(static_cast<uint32_t>(done * 1000.0 / total));
            if (operation->IsStopped()) {
                NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
                NSCorvel::ThrowException(builder, NSCorvel::XAbort("stopped by lop"));
            }
        }
        const int32_t n = std::min(total - done, NSKOBA::kBlockFrames);
        if constexpr (sizeof(T) == 2) {
            sample.ReadInt16Run(done, n, channel1.data(), 1);
            if (stereo)
                sample.ReadInt16Run(done, n, channel2.data(), 2);
        } else {
            sample.ReadInt24Run(done, n, channel1.data(), 1);
            if (stereo)
                sample.ReadInt24Run(done, n, channel2.data(), 2);
        }
        compressor.Compress(n, channel1.data(), stereo ? channel2.data() : nullptr);
        done += n;
    }
}

} // namespace

void KOBACompressWaveSample(const CABCWaveSample& sample, NSTrasko::CMedia& media,
                            NSTrasko::IProgressReporter* operation)
{
    COutputBitStream stream(media);
    CKOBACompressor compressor(stream, sample.IsStereo() ? 2 : 1);
    if (sample.GetBitDepth() == 24)
        CompressBlocks<int32_t>(sample, compressor, operation);
    else
        CompressBlocks<int16_t>(sample, compressor, operation);
    if (operation)
        operation->SetProgress(1000);
    // Flushing here lets a write failure reach the caller, since the destructor swallows its own.
    // The destructor's second flush then finds nothing pending and adds the closing zero word.
    stream.Flush();
}
