/*
 * Decodes arbitrary bytes as an image and holds the decoder to its contract with the pixel writer.
 * TSource serves the input by position, and TSink checks that the announced format and size are
 * within the limits and that rows come in order. A successful decode must have delivered every
 * row; a break of these rules aborts.
 */
#include "platform/lumso/LumsoImpl.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TSource final : NSLumso::IByteReader
{
    const uint8_t* data;
    size_t size;
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        if (position < 0 || count < 0 || uint64_t(position) + uint64_t(count) > size)
            return NSLumso::kLumsoReadFailure;
        std::memcpy(buffer, data + position, size_t(count));
        return NSLumso::kLumsoOK;
    }
};

struct TSink final : NSLumso::IPixelWriter
{
    uint32_t width = 0, height = 0, bytes = 0, rows = 0;
    std::vector<uint8_t> row;
    uint32_t BeginImage(uint32_t w, uint32_t h, uint32_t format) override
    {
        if (format != NSLumso::kPixelFormatRGB && format != NSLumso::kPixelFormatRGBA)
            std::abort();
        if (w == 0 || h == 0 || w > NSLumso::kMaxSide || h > NSLumso::kMaxSide || uint64_t(w) * h > NSLumso::kMaxPixels)
            std::abort();
        width = w;
        height = h;
        bytes = w * (format == NSLumso::kPixelFormatRGBA ? 4 : 3);
        row.resize(bytes);
        return NSLumso::kLumsoOK;
    }
    uint32_t WriteScanLine(uint32_t y, const uint8_t* pixels) override
    {
        // rows counts the calls, so y must be 0, 1, 2 and so on with no gap or repeat, and stay
        // below the height.
        if (y != rows++ || y >= height)
            std::abort();
        std::memcpy(row.data(), pixels, bytes); // the whole row must be readable
        return NSLumso::kLumsoOK;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One decoder serves all inputs, so nothing one image leaves in it may upset the next.
    static std::unique_ptr<NSLumso::ILumso> lumso(NSLumso::NewLumso("ILumso", nullptr));
    TSource source;
    source.data = data;
    source.size = size;
    TSink sink;
    const uint32_t code = lumso->Decode(&source, int64_t(size), &sink);
    if (code == NSLumso::kLumsoOK && sink.rows != sink.height)
        std::abort();
    return 0;
}
