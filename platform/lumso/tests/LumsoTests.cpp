// PNGs written by libpng in the test, decoded through the library's export.
#include "platform/lumso/Lumso.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

using namespace NSLumso;

// The largest block this program allocates while gWatching is set.
namespace {
// Tests set this only around Decode, so buffers they build beforehand, such as the PNG itself, are
// not counted.
std::atomic<bool> gWatching{false};
// Has to be zeroed before each watched call, because Allocate only ever raises it.
std::atomic<size_t> gLargest{0};
} // namespace

namespace {
// Out of line, like the operators below, so the optimiser never pairs an inlined malloc or free
// with a new or delete it cannot see through.
__attribute__((noinline)) void* Allocate(size_t size) noexcept
{
    // Only requests made through the operators below are seen here. The decoder's pixel and row
    // vectors take that path, while memory libpng gets straight from malloc does not.
    if (gWatching && size > gLargest)
        gLargest = size;
    // malloc(0) may return null, which the callers would take for exhausted memory, so an empty
    // request becomes one byte.
    return std::malloc(size ? size : 1);
}
} // namespace

__attribute__((noinline)) void* operator new(size_t size)
{
    // The throwing form must never return null: ReadWholeImage relies on catching std::bad_alloc
    // to report kLumsoBadAlloc.
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms pass null on to the caller, as NewLumso expects when it creates its object.
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
__attribute__((noinline)) void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Every delete form ends in free because every new form above ends in malloc. Replacing only some
// of them would mix two allocators.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using TBytes = std::vector<uint8_t>;

// Input for WritePng. The rows must all have the same packed length, since that length is derived
// from the total size and the height.
struct TPicture
{
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colourType;
    bool interlaced;
    TBytes rows; // packed rows in the PNG's own sample layout
    // Left empty for the other colour types, in which case no PLTE chunk is written.
    std::vector<png_color> palette;
    // Alpha for the palette entries in order. It may be shorter than the palette, and the entries
    // past its end are then opaque.
    TBytes transparency;
};

// Encodes the picture in memory and returns an empty vector when libpng reports an error, so an
// empty result means a failed write and not a valid PNG.
TBytes WritePng(const TPicture& p)
{
    TBytes out;
    // With no error handler given, libpng's default one jumps to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp s, png_bytep data, png_size_t n) {
            // The pointer registered with png_set_write_fn comes back here, so each piece libpng
            // emits is appended to out in stream order.
            auto* o = static_cast<TBytes*>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.transparency.empty())
        png_set_tRNS(png, info, p.transparency.data(), int(p.transparency.size()), nullptr);
    // Writes what was set on info so far, so the header, palette and transparency must all be set
    // before this call.
    png_write_info(png, info);
    // For the 3 x 2 RGB picture this is 18 / 2 = 9 bytes a row.
    const size_t rowBytes = p.rows.size() / p.height;
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < p.height; ++y)
        rows.push_back(const_cast<png_bytep>(p.rows.data() + y * rowBytes));
    // Takes complete rows and makes the Adam7 passes itself, so interlaced pictures need no
    // separate path.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Serves a byte vector it only refers to, so the vector must outlive the reader.
class CMemoryReader final : public IByteReader
{
public:
    explicit CMemoryReader(const TBytes& bytes) : fBytes(bytes) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // A range past the end is refused whole, with nothing copied. This is what gives a source
        // that holds fewer bytes than Decode was told its own failure code.
        if (position < 0 || count < 0 || uint64_t(position + count) > fBytes.size())
            return kLumsoReadFailure;
        std::memcpy(buffer, fBytes.data() + position, size_t(count));
        return kLumsoOK;
    }

private:
    const TBytes& fBytes;
};

// Records what the decoder delivers. BeginImage sizes the buffer that WriteScanLine copies into
// without a bounds check, so it has to come first.
class CCollector final : public IPixelWriter
{
public:
    uint32_t BeginImage(uint32_t width, uint32_t height, uint32_t format) override
    {
        ++begins;
        this->width = width;
        this->height = height;
        this->format = format;
        // The filler makes a row that was never delivered show up as a mismatch instead of passing
        // for black.
        pixels.assign(size_t(width) * height * (format == kPixelFormatRGBA ? 4 : 3), 0xEE);
        return beginAnswer;
    }
    uint32_t WriteScanLine(uint32_t row, const uint8_t* data) override
    {
        const size_t n = size_t(width) * (format == kPixelFormatRGBA ? 4 : 3);
        std::memcpy(pixels.data() + row * n, data, n);
        // Counts calls, not distinct rows. The pixel comparison is what shows that each row landed
        // in its place.
        ++rows;
        return kLumsoOK;
    }
    uint32_t width = 0, height = 0, format = 0, begins = 0, rows = 0;
    // Set to a failure code to check that Decode stops before the first row.
    uint32_t beginAnswer = kLumsoOK;
    TBytes pixels;
};

class Png : public ::testing::Test
{
protected:
    uint32_t Decode(const TBytes& bytes, CCollector& sink)
    {
        CMemoryReader reader(bytes);
        return fLumso->Decode(&reader, int64_t(bytes.size()), &sink);
    }
    // The fixture is constructed anew for each test, so each gets its own decoder. EXPECT is used
    // because an ASSERT returns void and cannot stand in a lambda that returns a pointer.
    std::unique_ptr<ILumso> fLumso{[] {
        uint32_t code = 0;
        ILumso* l = Lumso_Create("ILumso", &code);
        EXPECT_EQ(code, kLumsoOK);
        return l;
    }()};
};

// Builds one PNG chunk by hand: length, type, data and check sum, with both numbers big-endian. A
// length of 300000 becomes 00 04 93 E0.
TBytes Chunk(const char* type, const TBytes& data)
{
    TBytes out{uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8), uint8_t(data.size())};
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(type[i]));
    for (uint8_t b : data)
        out.push_back(b);
    // The check sum covers the type and the data but not the length, so it starts from the four
    // type bytes.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    for (int s : {24, 16, 8, 0})
        out.push_back(uint8_t(crc >> s));
    return out;
}

// A header for an RGBA picture, an image data chunk of an empty stream and, when asked, a text
// chunk of that many bytes after it.
TBytes HeaderOnly(uint32_t width, uint32_t height, size_t textAfter = 0)
{
    TBytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // After the two sizes come bit depth 8, colour type 6 (RGBA), and zeros for compression,
    // filter and no interlacing.
    TBytes ihdr{uint8_t(width >> 24),
                uint8_t(width >> 16),
                uint8_t(width >> 8),
                uint8_t(width),
                uint8_t(height >> 24),
                uint8_t(height >> 16),
                uint8_t(height >> 8),
                uint8_t(height),
                8,
                6,
                0,
                0,
                0};
    TBytes c = Chunk("IHDR", ihdr);
    png.insert(png.end(), c.begin(), c.end());
    // A complete zlib stream that inflates to nothing. Its 8 bytes are all that
    // CountImageDataBytes finds, whatever size the header claims.
    TBytes idat = Chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    png.insert(png.end(), idat.begin(), idat.end());
    if (textAfter != 0) {
        TBytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        // The keyword and its terminating zero count towards textAfter, so the chunk's data is
        // exactly that long.
        text.resize(textAfter, 'x');
        const TBytes chunk = Chunk("tEXt", text);
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    TBytes end = Chunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

TPicture Rgb3x2()
{
    return {3,  2, 8, PNG_COLOR_TYPE_RGB, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255, 254, 253},
            {}, {}};
}

} // namespace

// Each case pairs a source layout with the exact 8-bit output expected, so expansion, alpha and
// row order are all checked by one comparison.
TEST_F(Png, DecodesEveryKindToExactPixels)
{
    struct Case
    {
        const char* name;
        TPicture picture;
        uint32_t format;
        TBytes expected;
    };
    std::vector<Case> cases;
    cases.push_back({"rgb", Rgb3x2(), kPixelFormatRGB, Rgb3x2().rows});
    cases.push_back({"rgba",
                     {2, 1, 8, PNG_COLOR_TYPE_RGBA, false, {10, 20, 30, 0, 40, 50, 60, 128}, {}, {}},
                     kPixelFormatRGBA,
                     {10, 20, 30, 0, 40, 50, 60, 128}});
    // The samples are palette indices: 2, 0, 1 picks the third, first and second colours.
    cases.push_back({"palette",
                     {3, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {2, 0, 1}, {{255, 0, 0}, {0, 255, 0}, {9, 8, 7}}, {}},
                     kPixelFormatRGB,
                     {9, 8, 7, 255, 0, 0, 0, 255, 0}});
    // Two alpha values for three colours: index 2 has none and comes out as 255, index 0 gets 0
    // and index 1 gets 100.
    cases.push_back(
        {"palette with transparency",
         {3, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {2, 0, 1}, {{255, 0, 0}, {0, 255, 0}, {9, 8, 7}}, {0, 100}},
         kPixelFormatRGBA,
         {9, 8, 7, 255, 255, 0, 0, 0, 0, 255, 0, 100}});
    // Samples are packed from the high bits down: 00 01 10 11 gives indices 0, 1, 2, 3.
    cases.push_back(
        {"palette 2-bit",
         {4, 1, 2, PNG_COLOR_TYPE_PALETTE, false, {0b00011011}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}, {}},
         kPixelFormatRGB,
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}});
    // Samples keep their high byte and are not rounded: 0x00FF becomes 0x00, where scaling to the
    // nearest value would give 0x01.
    cases.push_back({"16-bit rgb",
                     {1,
                      2,
                      16,
                      PNG_COLOR_TYPE_RGB,
                      false,
                      {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x00, 0x7F, 0xFF},
                      {},
                      {}},
                     kPixelFormatRGB,
                     {0x12, 0xAB, 0xFF, 0x00, 0x80, 0x7F}});
    cases.push_back({"16-bit rgba",
                     {2,
                      1,
                      16,
                      PNG_COLOR_TYPE_RGBA,
                      false,
                      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x7F, 0x00, 0xFF},
                      {},
                      {}},
                     kPixelFormatRGBA,
                     {0x01, 0x03, 0x05, 0x07, 0xFF, 0x00, 0x80, 0x00}});
    cases.push_back({"16-bit grey",
                     {2, 1, 16, PNG_COLOR_TYPE_GRAY, false, {0xAB, 0xCD, 0x00, 0xFF}, {}, {}},
                     kPixelFormatRGB,
                     {0xAB, 0xAB, 0xAB, 0x00, 0x00, 0x00}});
    cases.push_back({"16-bit grey alpha",
                     {1, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, {0x40, 0x01, 0xC0, 0x02}, {}, {}},
                     kPixelFormatRGBA,
                     {0x40, 0x40, 0x40, 0xC0}});
    // The top three bits, 1 0 1, are the pixels; the other five are padding. A set bit expands to
    // 255, not 1.
    cases.push_back({"1-bit grey",
                     {3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0b10100000}, {}, {}},
                     kPixelFormatRGB,
                     {255, 255, 255, 0, 0, 0, 255, 255, 255}});
    // Nine pixels a side go one past Adam7's 8 x 8 pattern, so the passes also meet a partial
    // block.
    TPicture interlaced{9, 9, 8, PNG_COLOR_TYPE_RGB, true, {}, {}, {}};
    for (int i = 0; i < 9 * 9 * 3; ++i)
        interlaced.rows.push_back(uint8_t(i * 7));
    cases.push_back({"interlaced", interlaced, kPixelFormatRGB, interlaced.rows});
    // Image data in many chunks, and data that deflate packs near its limit.
    TPicture noise{128, 128, 8, PNG_COLOR_TYPE_RGBA, false, {}, {}, {}};
    // A fixed seed gives the same bytes on every run. They hardly compress, so libpng spreads the
    // 64 KiB over several IDAT chunks and CountImageDataBytes has to step from one header to the
    // next.
    uint32_t seed = 1;
    for (int i = 0; i < 128 * 128 * 4; ++i)
        noise.rows.push_back(uint8_t((seed = seed * 1103515245u + 12345u) >> 24));
    cases.push_back({"many image data chunks", noise, kPixelFormatRGBA, noise.rows});
    // Sits close to the first size check: 2049 bytes a row times 512 rows, divided by 1032,
    // demands at least 1016 bytes of image data. The 3 MiB of RGB output is below
    // kAlwaysDecodedBytes, so the second check does not apply.
    const TPicture zeros{2048, 512, 8, PNG_COLOR_TYPE_GRAY, false, TBytes(2048 * 512), {}, {}};
    cases.push_back({"packed a thousand to one", zeros, kPixelFormatRGB, TBytes(2048 * 512 * 3)});

    for (const Case& c : cases) {
        const TBytes png = WritePng(c.picture);
        ASSERT_FALSE(png.empty()) << c.name;
        CCollector sink;
        EXPECT_EQ(Decode(png, sink), kLumsoOK) << c.name;
        EXPECT_EQ(sink.begins, 1u);
        EXPECT_EQ(sink.width, c.picture.width) << c.name;
        EXPECT_EQ(sink.height, c.picture.height) << c.name;
        EXPECT_EQ(sink.rows, c.picture.height) << c.name;
        EXPECT_EQ(sink.format, c.format) << c.name;
        EXPECT_EQ(sink.pixels, c.expected) << c.name;
    }
}

TEST_F(Png, CorruptStreamsFailWithoutPixels)
{
    const TBytes good = WritePng(Rgb3x2());
    // The shortened length is also passed as the size, so the decoder sees the end itself and
    // answers a format violation, not a read failure. Cuts inside the closing chunk count too,
    // since the stream is read to its end before any row goes out.
    for (size_t length = 0; length < good.size(); ++length) {
        const TBytes cut(good.begin(), good.begin() + long(length));
        CCollector sink;
        EXPECT_EQ(Decode(cut, sink), kLumsoFormatViolation) << "cut at " << length;
        EXPECT_EQ(sink.begins, 0u);
    }
    // Any changed byte in the signature, the header or the image data is caught
    // (by its check sum where nothing else notices).
    for (size_t i = 0; i < good.size() - 12; ++i) {
        TBytes bad = good;
        bad[i] ^= 0x40;
        CCollector sink;
        // Only failure is required, not a particular code.
        EXPECT_NE(Decode(bad, sink), kLumsoOK) << "byte " << i;
        EXPECT_EQ(sink.begins, 0u);
    }
}

// Covers each refusal made from the header: libpng's side limit, the pixel count limit, and the
// comparison of claimed rows with the image data present.
TEST_F(Png, OversizedPicturesFailBeforeAllocating)
{
    struct Case
    {
        uint32_t width, height;
        uint32_t code;
        // Makes the whole stream longer than the bound while the image data stays at 8 bytes. For
        // 1024 x 1024 the bound is 4097 * 1024 / 1032 = 4065, so 5000 bytes of text would satisfy
        // a check against the file size.
        size_t textAfter{0};
    };
    // 8192 x 8192 fits the limits, but 256 MiB of pixels cannot come out of a 69-byte stream; nor
    // can 4 or 256 MiB come out of the 8 bytes of image data when a long text chunk follows them.
    for (Case c : {Case{100000, 1, kLumsoFormatViolation}, Case{1, 0x7FFFFFFF, kLumsoFormatViolation},
                   Case{20000, 20000, kLumsoUnsupportedFormat}, Case{8192, 8192, kLumsoFormatViolation},
                   Case{1024, 1024, kLumsoFormatViolation, 5000}, Case{8192, 8192, kLumsoFormatViolation, 300000}}) {
        CCollector sink;
        const TBytes png = HeaderOnly(c.width, c.height, c.textAfter);
        gLargest = 0;
        gWatching = true;
        EXPECT_EQ(Decode(png, sink), c.code) << c.width << "x" << c.height << " " << c.textAfter;
        gWatching = false;
        // The smallest picture here that passes the side and pixel limits needs 4 MiB, so a pixel
        // buffer allocated before the refusal would exceed this 1 MiB mark.
        EXPECT_LT(gLargest, size_t(1) << 20) << c.width << "x" << c.height << " " << c.textAfter;
        EXPECT_EQ(sink.begins, 0u);
    }
}

// A picture whose data could inflate to its rows, but whose 8-bit pixels are far more: a 1-bit
// 8192 x 8192 picture of a few kilobytes would take 192 MiB as RGB, 256 MiB as RGBA with a
// transparent palette entry. Pictures of up to 16 MiB of pixels decode however well they compress.
TEST_F(Png, ExpansionToEightBitPixelsIsBoundedToo)
{
    struct Case
    {
        // At 2048 the RGBA pixels take 2048 * 2048 * 4 = 16 MiB, exactly kAlwaysDecodedBytes. The
        // decoder refuses only above that, so this case lies on the accepted side of the boundary.
        uint32_t side;
        int colourType;
        uint32_t code;
    };
    for (Case c :
         {Case{8192, PNG_COLOR_TYPE_GRAY, kLumsoUnsupportedFormat},
          Case{8192, PNG_COLOR_TYPE_PALETTE, kLumsoUnsupportedFormat}, Case{2048, PNG_COLOR_TYPE_PALETTE, kLumsoOK}}) {
        // Eight pixels share a byte, so a row takes side / 8 bytes: 1024 for a side of 8192. All
        // samples are zero, which compresses about as well as deflate can.
        TPicture picture{c.side, c.side, 1, c.colourType, false, TBytes(size_t(c.side / 8) * c.side, 0), {}, {}};
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            picture.palette = {{0, 0, 0}, {255, 255, 255}};
            // One alpha value makes colour 0 transparent and leaves colour 1 opaque. Its presence
            // alone turns the output from RGB into RGBA.
            picture.transparency = {0};
        }
        const TBytes png = WritePng(picture);
        // Keeps the large cases meaningful: 192 MiB / 1032 is about 195000 bytes, so image data
        // under 64 KiB is certain to fall short of the expansion bound.
        ASSERT_LT(png.size(), size_t(64) << 10) << c.side;
        CCollector sink;
        gLargest = 0;
        gWatching = true;
        EXPECT_EQ(Decode(png, sink), c.code) << c.side << " " << c.colourType;
        gWatching = false;
        if (c.code != kLumsoOK) {
            EXPECT_LT(gLargest, size_t(1) << 20) << c.side << " " << c.colourType;
            EXPECT_EQ(sink.begins, 0u);
        } else {
            EXPECT_EQ(sink.format, kPixelFormatRGBA);
            EXPECT_EQ(sink.pixels[3], 0); // transparent black
        }
    }
}

TEST_F(Png, ReaderAndSinkFailuresComeBack)
{
    const TBytes good = WritePng(Rgb3x2());
    CCollector sink;
    // The sink's own code must come back unchanged, with no row written after it.
    sink.beginAnswer = kLumsoRuntimeError;
    EXPECT_EQ(Decode(good, sink), kLumsoRuntimeError);
    EXPECT_EQ(sink.rows, 0u);
    // A source that claims more bytes than it has answers its own code.
    CMemoryReader reader(good);
    CCollector other;
    // Cuts off the IEND chunk and the 8 bytes before it, while Decode is told the full size. After
    // the image data header, CountImageDataBytes looks for the next header 12 bytes before the
    // claimed end, and the reader refuses.
    TBytes shorter(good.begin(), good.end() - 20);
    CMemoryReader shortReader(shorter);
    EXPECT_EQ(fLumso->Decode(&shortReader, int64_t(good.size()), &other), kLumsoReadFailure);
    // Bad arguments are rejected before the source is read or the sink is called.
    EXPECT_EQ(fLumso->Decode(nullptr, 10, &other), kLumsoInvalidArgument);
    EXPECT_EQ(fLumso->Decode(&reader, -1, &other), kLumsoInvalidArgument);
    uint32_t code = 0;
    // The trailing space matters: the interface name has to match exactly, not just by prefix.
    EXPECT_EQ(Lumso_Create("ILumso ", &code), nullptr);
    EXPECT_EQ(code, kLumsoInvalidArgument);
}
