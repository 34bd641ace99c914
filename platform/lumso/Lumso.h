#pragma once

// The PNG library: decodes a PNG stream read through a byte source into rows
// of 8-bit red, green, blue (654) or red, green, blue, alpha (655) handed to a
// pixel sink. One export, Lumso_Create("ILumso", &code).

#include <cstdint>

namespace NSLumso {

enum : uint32_t {
    kLumsoOK = 730,
    kLumsoBadAlloc = 731,
    kLumsoFormatViolation = 732,
    kLumsoUnsupportedFormat = 733,
    kLumsoReadFailure = 734,
    kLumsoWriteFailure = 735,
    kLumsoInvalidArgument = 736,
    kLumsoInvariantCorrupt = 737,
    kLumsoIllegalCallSequence = 738,
    kLumsoLogicError = 739,
    kLumsoRuntimeError = 740,
};

enum : uint32_t { kPixelFormatRGB = 654, kPixelFormatRGBA = 655 };

// Bounds of a picture the library decodes.
inline constexpr uint32_t kMaxSide = 32767;
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

class IByteReader
{
public:
    // count bytes at position (from the start of the PNG data) into buffer.
    virtual uint32_t ReadAt(int64_t position, int64_t count, void* buffer) = 0;

protected:
    ~IByteReader() = default;
};

class IPixelWriter
{
public:
    virtual uint32_t BeginImage(uint32_t width, uint32_t height, uint32_t pixelFormat) = 0;
    // One row of width pixels in the format given to BeginImage.
    virtual uint32_t WriteScanLine(uint32_t row, const uint8_t* pixels) = 0;

protected:
    ~IPixelWriter() = default;
};

class ILumso
{
public:
    virtual ~ILumso() = default;
    // size: the bytes the source holds. The sink gets BeginImage once, then
    // every row from the top, and only when the whole stream decoded.
    virtual uint32_t Decode(IByteReader* source, int64_t size, IPixelWriter* sink) = 0;
};

} // namespace NSLumso

extern "C" __attribute__((visibility("default"))) NSLumso::ILumso* Lumso_Create(const char* interfaceName,
                                                                                uint32_t* code);
