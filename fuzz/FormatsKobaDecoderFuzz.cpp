// Decodes arbitrary bytes as a KOBA stream with the fast decoder (in blocks) and with the
// reference decoder (frame by frame). Both must give the same samples and fail at the same
// place with the same kind of failure; neither may crash, hang or read past the stream.
//
// Byte 0 chooses the form: bit 0 stereo, bit 1 32-bit destinations, bits 2-3 the block size.
#include "formats/koba/CInputBitStream.h"
#include "formats/koba/CKOBADecompressor.h"
#include "formats/koba/COptimizedKOBADecompressor.h"

#include "base/Exceptions.h"
#include "fuzz/FuzzStartUp.h"
#include "framework/CMemoryMedia.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// 0 no failure, 1 stream ended ("bad format"), 2 corrupt code, 3 anything else.
int FailureKind(const std::exception& error)
{
    if (dynamic_cast<const std::domain_error*>(&error))
        return 1;
    if (dynamic_cast<const NSCorvel::XFormatViolation*>(&error))
        return 2;
    return 3;
}

template <typename T>
void Compare(const uint8_t* stream, size_t size, bool stereo, int32_t block)
{
    const int channels = stereo ? 2 : 1;
    // Every coded sample takes at least one bit.
    const int32_t frames = int32_t(std::min<size_t>(size * 8 / channels, 1 << 16));

    std::vector<T> fast(size_t(frames) * channels);
    int fastFailure = 0;
    int32_t fastDone = 0;
    {
        NSTrasko::CMemoryMedia media(int64_t(size), stream);
        COptimizedKOBADecompressorFromMedia decoder(media);
        try {
            for (; fastDone < frames; fastDone += block) {
                const int32_t n = std::min(block, frames - fastDone);
                T* out = fast.data() + size_t(fastDone) * channels;
                if constexpr (sizeof(T) == 2)
                    stereo ? decoder.DecodeStereo(n, out, nullptr) : decoder.DecodeMono(n, out, nullptr);
                else
                    stereo ? decoder.DecodeStereo(n, nullptr, out) : decoder.DecodeMono(n, nullptr, out);
            }
        } catch (const std::exception& error) {
            fastFailure = FailureKind(error);
        }
    }

    std::vector<T> reference(size_t(frames) * channels);
    int referenceFailure = 0;
    int32_t referenceDone = 0;
    {
        NSTrasko::CMemoryMedia media(int64_t(size), stream);
        CInputBitStream input(media);
        CKOBADecompressor decoder(input, channels);
        try {
            for (; referenceDone < frames; ++referenceDone) {
                T* out = reference.data() + size_t(referenceDone) * channels;
                decoder.Decompress(1, out, stereo ? out + 1 : nullptr);
            }
        } catch (const std::exception& error) {
            referenceFailure = FailureKind(error);
        }
    }

    if (fastFailure != referenceFailure || fastFailure == 3)
        std::abort();
    // The fast decoder fails within the block that holds the reference's failing frame.
    if (fastFailure != 0 && (referenceDone < fastDone || referenceDone >= fastDone + block))
        std::abort();
    const size_t compared = size_t(std::min(fastDone, referenceDone)) * channels;
    if (!std::equal(fast.begin(), fast.begin() + compared, reference.begin()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t form = data[0];
    const int32_t blocks[] = {1, 7, 64, 4096};
    const int32_t block = blocks[(form >> 2) & 3];
    const std::vector<uint8_t> stream(data + 1, data + size);
    if (form & 2)
        Compare<int32_t>(stream.data(), stream.size(), form & 1, block);
    else
        Compare<int16_t>(stream.data(), stream.size(), form & 1, block);
    return 0;
}
