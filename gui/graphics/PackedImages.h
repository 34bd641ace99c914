// Two compact picture formats of the framework, both packed with one byte-oriented run-length
// scheme: an 8-bit image over 236 picture colours and the 20 static colours, and a 32-bit image
// stored plane by plane. Numbers are big-endian.
#pragma once

#include "gui/graphics/CVRAMBitmap.h"

#include "framework/CColor.h"
#include "framework/CMedia.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

inline constexpr uint32_t kPacked8BitSignature = 0x0B3814F3;
inline constexpr uint32_t kPackedPlanarSignature = 0x0B3737CF;
inline constexpr uint32_t kPackedPlanarAlphaSignature = 0xCF37370B;
// Bounds of a picture the readers make.
inline constexpr uint32_t kMaxPackedSide = 32767;
inline constexpr uint64_t kMaxPackedPixels = uint64_t(1) << 26;

// Packets: 1-127 literals follow; 0x81-0xFF one byte repeated (c & 0x7F) times; 0 (256
// literals) and 0x80 (a run of 256) are read but never written. The stream runs on across rows
// and planes.
class CRunLengthReader
{
public:
    explicit CRunLengthReader(CMedia& media) : fMedia(media) {}
    uint8_t NextByte();

private:
    CMedia& fMedia;
    uint8_t fLastByte{0};
    uint8_t fRepeatCount{0};
    uint8_t fLiteralCount{0};
};

class CRunLengthWriter
{
public:
    // Without a medium the writer only counts.
    explicit CRunLengthWriter(CMedia* media = nullptr) : fMedia(media) {}
    void Put(uint8_t byte);
    // Writes what is pending; required at the end.
    void Flush();
    uint64_t GetBytesWritten() const { return fBytesWritten; }

private:
    void AddLiteral(uint8_t byte);
    void FlushLiterals();
    void FlushRun();
    void Emit(const uint8_t* bytes, uint32_t count);

    CMedia* fMedia;
    uint8_t fRunCount{0};
    uint8_t fLiteralCount{0};
    uint8_t fBuffer[127]{};
    uint64_t fBytesWritten{0};
};

// A damaged picture (signature, depth, a reserved word, more than 236 colours, a size beyond the
// bounds or beyond what the medium can hold) fails with XFormatViolation before a bitmap is made.
std::unique_ptr<CVRAMBitmap> DecodePacked8BitImage(CMedia& media);
void EncodePacked8BitImage(CMedia& media, const CVRAMBitmap& bitmap, const std::vector<TRGBTriple>& colours);
std::unique_ptr<CVRAMBitmap> DecodePackedPlanarImage(CMedia& media);
void EncodePackedPlanarImage(CMedia& media, const CVRAMBitmap& bitmap, bool withAlpha);

} // namespace NSTrasko
