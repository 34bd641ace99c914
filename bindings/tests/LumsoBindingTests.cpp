// The PNG binding: pictures written by libpng decoded from the middle of a medium.
#include "bindings/lumso/LumsoBinding.h"

#include "framework/CMemoryMedia.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

using namespace NSLumso;

namespace {

using Bytes = std::vector<uint8_t>;

// Round-trips small images between libpng and the binding: WritePNG encodes raw rows into a byte
// vector, DecodePNG reads them back out of a medium, and CRecordingSink gathers what the decoder
// reports for comparison with the input. Rows are packed without padding at 8 bits a channel, so
// both sides count a row as width times 3 or 4 bytes. The remaining tests call the byte readers
// directly for their result codes and check how the shared library instance is kept and released.
Bytes WritePNG(uint32_t width, uint32_t height, bool alpha, const Bytes& pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            // The io pointer is the output vector, so pieces are appended in the order libpng
            // emits them.
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = width * (alpha ? 4 : 3);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, pixels.data() + row * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class CRecordingSink final : public IPixelWriter
{
public:
    uint32_t BeginImage(uint32_t width, uint32_t height, uint32_t pixelFormat) override
    {
        fWidth = width;
        fHeight = height;
        fFormat = pixelFormat;
        return kLumsoOK;
    }
    // Needs BeginImage first, since width and format give the row's length. The row index is
    // ignored: rows arriving out of order would show up as a pixel mismatch.
    uint32_t WriteScanLine(uint32_t, const uint8_t* pixels) override
    {
        fPixels.insert(fPixels.end(), pixels, pixels + fWidth * (fFormat == kPixelFormatRGBA ? 4 : 3));
        return kLumsoOK;
    }
    uint32_t fWidth = 0, fHeight = 0, fFormat = 0;
    Bytes fPixels;
};

} // namespace

TEST(LumsoBinding, DecodesFromTheMediumsPositionInBothPixelFormats)
{
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        Bytes pixels;
        // 18 bytes for RGB and 24 for RGBA. The largest is 23 * 11 = 253, so no value wraps or
        // repeats and a swapped channel or row is noticed.
        for (int i = 0; i < 3 * 2 * (alpha ? 4 : 3); ++i)
            pixels.push_back(uint8_t(i * 11));
        Bytes stored = {'j', 'u', 'n', 'k', '!'};
        const Bytes png = WritePNG(3, 2, alpha, pixels);
        stored.insert(stored.end(), png.begin(), png.end());
        NSTrasko::CMemoryMedia media(int64_t(stored.size()), static_cast<const uint8_t*>(stored.data()));
        // Skips the five junk bytes; decoding from 0 would meet no PNG signature.
        media.SetPosition(5);
        CRecordingSink sink;
        NSLumsoUtils::DecodePNG(media, sink);
        EXPECT_EQ(sink.fWidth, 3u);
        EXPECT_EQ(sink.fHeight, 2u);
        EXPECT_EQ(sink.fFormat, alpha ? kPixelFormatRGBA : kPixelFormatRGB);
        EXPECT_EQ(sink.fPixels, pixels);
    }
    // Only the first four bytes match the eight-byte PNG signature.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
    NSTrasko::CMemoryMedia damaged(sizeof junk, junk);
    CRecordingSink sink;
    EXPECT_THROW(NSLumsoUtils::DecodePNG(damaged, sink), std::runtime_error);
}

TEST(LumsoBinding, ReadersAnswerTheLibrarysCodes)
{
    const uint8_t bytes[] = {1, 2, 3, 4};
    NSTrasko::CMemoryMedia media(sizeof bytes, bytes);
    uint8_t back[4] = {};
    NSLumsoUtils::CCMediaByteReader reader(&media);
    EXPECT_EQ(reader.ReadAt(-1, 1, back), kLumsoInvalidArgument);
    EXPECT_EQ(reader.ReadAt(0, 1, nullptr), kLumsoInvalidArgument);
    EXPECT_EQ(reader.ReadAt(0, 0, back), kLumsoOK);
    EXPECT_EQ(reader.ReadAt(1, 3, back), kLumsoOK);
    EXPECT_EQ(back[2], 4);
    // 2 + 3 = 5 runs past the four bytes.
    EXPECT_EQ(reader.ReadAt(2, 3, back), kLumsoReadFailure);
    EXPECT_EQ(NSLumsoUtils::CCMediaByteReader(nullptr).ReadAt(0, 1, back), kLumsoLogicError);

    media.SetPosition(2);
    NSLumsoUtils::CPNGMediaByteReader offset(media);
    EXPECT_EQ(offset.ReadAt(0, 2, back), kLumsoOK);
    // Offset 0 counts from the medium's position 2, which holds 3.
    EXPECT_EQ(back[0], 3);
}

TEST(LumsoBinding, InstancesAreKept)
{
    EXPECT_EQ(NSLumsoUtils::GetDecoderInstance(), NSLumsoUtils::GetDecoderInstance());
    ILumso* shared = NSLumsoUtils::GetLumso();
    EXPECT_EQ(NSLumsoUtils::GetLumso(), shared);
    NSLumsoUtils::ReleaseLumso();
    EXPECT_NE(NSLumsoUtils::GetLumso(), nullptr);
    NSLumsoUtils::ReleaseLumso();
    // Unlike the shared instance, a created one belongs to the caller.
    delete NSLumsoUtils::CreateLumso();
}
