/*
 * Checks bitmaps in memory and the code that fills, stores and changes them. Decoders push rows
 * into a scan-line writer, which is prepared with a size, converts the rows to its own pixel
 * format and finally gives up the finished bitmap. The BMP and packed formats are tested against
 * exact bytes, by reading back what was written, and with damaged data that has to throw. BMP
 * decoding is also compared with ImageMagick where that is installed. Small helpers lock a bitmap
 * for a single access, so no lock is held when a bitmap is copied, encoded or changed.
 */
#include "gui/graphics/CBMPLib.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/Colours.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PackedImages.h"
#include "gui/graphics/PixelLibrary.h"
#include "gui/graphics/PixelOperations.h"
#include "gui/graphics/ScanLineWriters.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace NSTrasko;

namespace {

uint32_t Pixel32(const CVRAMBitmap& bitmap, uint32_t x, uint32_t y)
{
    CConstLockedVRAMPixels pixels(bitmap);
    return pixels.GetRow32(y)[x];
}

// The 16-bit pixels hold five bits a channel with red on top, so white is 0x7FFF and pure red is
// 0x7C00.
uint16_t Pixel16(const CVRAMBitmap& bitmap, uint32_t x, uint32_t y)
{
    CConstLockedVRAMPixels pixels(bitmap);
    return pixels.GetRow16(y)[x];
}

// Answers the palette index as stored, not a colour.
uint8_t Pixel8(const CVRAMBitmap& bitmap, uint32_t x, uint32_t y)
{
    CConstLockedVRAMPixels pixels(bitmap);
    return pixels.GetRowAddress(y)[x];
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. The alpha byte
// is written too, whether or not the bitmap counts it as alpha.
void Fill32(CVRAMBitmap& bitmap, uint32_t (*colour)(uint32_t x, uint32_t y))
{
    CLockedVRAMPixels pixels(bitmap);
    for (uint32_t y = 0; y < pixels.GetInfo().fHeight; ++y)
        for (uint32_t x = 0; x < pixels.GetInfo().fWidth; ++x)
            pixels.GetRow32(y)[x] = colour(x, y);
}

std::vector<uint8_t> Bytes(const COwnedMemoryMedia& media)
{
    // Takes the buffer from its start, whatever the current position of the medium is.
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

} // namespace

// ---- In-memory bitmaps ----

TEST(VRAMBitmap, DeepCopiesKeepTheirKind)
{
    auto rgba = CVRAMBitmap::CreateRGBA(5, 3);
    // Alpha varies with x and colour with y, so the pixel compared below, (4, 2), is 0xA0020406
    // and would show a lost alpha as well as a misplaced row.
    Fill32(*rgba, [](uint32_t x, uint32_t y) { return (x * 40) << 24 | y * 0x010203u; });
    const CVRAMBitmap rgbaCopy(*rgba);
    EXPECT_EQ(rgbaCopy.GetInfo(), rgba->GetInfo());
    EXPECT_TRUE(rgbaCopy.GetInfo().fHasAlpha);
    EXPECT_NE(rgbaCopy.GetBrokkaBitmap(), rgba->GetBrokkaBitmap());
    EXPECT_EQ(Pixel32(rgbaCopy, 4, 2), Pixel32(*rgba, 4, 2));

    const auto plain = CVRAMBitmap::Create32(2, 2);
    EXPECT_FALSE(CVRAMBitmap(*plain).GetInfo().fHasAlpha);
    EXPECT_EQ(CVRAMBitmap(*plain).GetInfo().fBitsPerPixel, 32u);

    auto sixteen = CVRAMBitmap::Create16(3, 1);
    // The temporary lock ends with this statement, so the bitmap is free again when the next line
    // copies it.
    CLockedVRAMPixels(*sixteen).GetRow16(0)[2] = 0x7C1F;
    EXPECT_EQ(Pixel16(CVRAMBitmap(*sixteen), 2, 0), 0x7C1F);

    std::vector<TRGBTriple> palette(3, TRGBTriple{9, 9, 9});
    auto indexed = CVRAMBitmap::CreateIndexed(4, 2, palette);
    CLockedVRAMPixels(*indexed).GetRowAddress(1)[3] = 2;
    const CVRAMBitmap indexedCopy(*indexed);
    EXPECT_EQ(Pixel8(indexedCopy, 3, 1), 2);
    // Room for 256 entries of four bytes; GetPalette is given no size, so the buffer must hold a
    // full palette.
    uint8_t copied[1024];
    {
        uint32_t code = 0;
        // The cast is needed because LockForReading cannot be called on a const bitmap. The caller
        // owns the lock, and the block around it releases it before the test goes on.
        std::unique_ptr<NSBrokka::IPixelLock> lock(
            const_cast<NSBrokka::IBitmap*>(indexedCopy.GetBrokkaBitmap())->LockForReading(&code));
        ASSERT_EQ(lock->GetPalette(copied), NSBrokka::kBrokkaOK);
    }
    // Entry n starts at byte 4 * n: entry 2 at byte 8, and entry 3 at byte 12 with its alpha at
    // byte 15. The palette was made with three entries, so entry 3 shows how the rest is filled.
    EXPECT_EQ(copied[8], 9);    // entry 2 red
    EXPECT_EQ(copied[12], 0);   // entry 3 missing: black
    EXPECT_EQ(copied[15], 255); // alpha always 255

    // An empty bitmap is legal and does not throw.
    EXPECT_EQ(CVRAMBitmap::Create32(0, 0)->GetSize(), CIntSize(0, 0));
}

TEST(VRAMBitmap, BorrowedBitmapOutlivesItsWrapper)
{
    uint32_t code = 0;
    const NSBrokka::TSize size{2, 2};
    std::unique_ptr<NSBrokka::IBitmap> library(NSTrasko::GetBrokka().Create32BitBitmap(&size, &code));
    {
        // The false leaves ownership with the library pointer above. If the wrapper deleted the
        // bitmap at the end of this block, the GetInfo call below would touch freed memory and the
        // pointer would delete it again.
        const CVRAMBitmap borrowed(library.get(), false);
        EXPECT_EQ(borrowed.GetSize(), CIntSize(2, 2));
    }
    NSBrokka::TBrokkaBitmapInfo info{};
    EXPECT_EQ(library->GetInfo(&info), NSBrokka::kBrokkaOK); // still alive (ASan would tell)
}

// ---- Scan-line writers ----

TEST(ScanLineWriters, SixteenBitsTruncateAndDiffuse)
{
    const uint8_t white[3] = {255, 255, 255};
    C16ScanLineWriter plain;
    plain.Prepare(2, 2);
    plain.WriteRGBRow(0, 1, white);
    // Five bits are kept by dropping the low three: 100 >> 3 is 12. In the second pixel, blue 7
    // becomes 0 while green 8 and red 9 become 1, which also shows that the row is read blue
    // first.
    const uint8_t grey[6] = {100, 100, 100, 7, 8, 9};
    plain.WriteBGRRow(1, 2, grey);
    const auto truncated = plain.TakeTarget();
    EXPECT_EQ(Pixel16(*truncated, 0, 0), 0x7FFF);
    EXPECT_EQ(Pixel16(*truncated, 0, 1), (12 << 10) | (12 << 5) | 12);
    EXPECT_EQ(Pixel16(*truncated, 1, 1), (1 << 10) | (1 << 5) | 0);

    C16ErrorDiffusionScanLineWriter diffusing;
    diffusing.Prepare(3, 2);
    diffusing.WriteRGBRow(0, 1, white);
    // 255 is 31 * 8 + 7, and half of the remainder 7, cut to 3, is carried on.
    EXPECT_EQ(diffusing.GetCarries(), (TRGBTriple{3, 3, 3}));
    // 100 = 0b1100100: remainder 4 -> 2 carried on; the next pixel gets 102 -> remainder 6 -> 3.
    const uint8_t hundreds[9] = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    diffusing.WriteRGBRow(1, 3, hundreds);
    const auto diffused = diffusing.TakeTarget();
    EXPECT_EQ(Pixel16(*diffused, 0, 0), 0x7FFF);
    const uint16_t twelve = (12 << 10) | (12 << 5) | 12;
    // The carry outlives the end of the row: 100 + 3 + 3 = 106 gives 13 with remainder 2. The next
    // pixel receives 1 from it and has no written pixel above, so it is 101 and falls back to 12.
    EXPECT_EQ(Pixel16(*diffused, 0, 1), uint16_t((13 << 10) | (13 << 5) | 13)); // 100 + 3 carried + 3 above
    EXPECT_EQ(Pixel16(*diffused, 1, 1), twelve);
}

TEST(ScanLineWriters, RowsOutsideAndCountsAreBounded)
{
    C32ScanLineWriter writer;
    // Rows and counts that do not fit are dropped or cut without an error. The indexed row comes
    // last because, if it were accepted, it would overwrite pixel 0 and the check below would
    // notice.
    writer.Prepare(2, 1);
    const uint8_t rgba[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    writer.WriteRGBARow(5, 2, rgba);    // no such row
    writer.WriteRGBARow(0, 3, rgba);    // one pixel too many
    writer.WriteIndexedRow(0, 1, rgba); // only the 8-bit writer takes indexes
    const auto target = writer.TakeTarget();
    EXPECT_EQ(Pixel32(*target, 0, 0), 0x04010203u); // 32-bit keeps a four-byte row's alpha byte
    EXPECT_EQ(Pixel32(*target, 1, 0), 0x08050607u);
}

TEST(ScanLineWriters, TransparencyIsNoticedOnce)
{
    CRGBAScanLineWriter writer;
    writer.Prepare(2, 3);
    // Alpha is the last byte of an RGBA pixel but the first of an ARGB one, so the values below
    // are laid out differently for the same check.
    const uint8_t opaque[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    writer.WriteRGBARow(0, 2, opaque);
    EXPECT_FALSE(writer.HasTransparency());
    const uint8_t rgb[3] = {0, 0, 0};
    // A row without alpha counts as opaque.
    writer.WriteRGBRow(1, 1, rgb);
    EXPECT_FALSE(writer.HasTransparency());
    const uint8_t argb[8] = {255, 1, 2, 3, 254, 4, 5, 6};
    writer.WriteARGBRow(2, 2, argb);
    EXPECT_TRUE(writer.HasTransparency());
    // Row 0 is written again with full alpha, yet the answer stays true: transparency once seen is
    // remembered and not worked out again from the pixels. The same bytes are now read blue first,
    // so pixel 0 ends as 0xFF030201.
    writer.WriteBGRARow(0, 2, opaque);
    EXPECT_TRUE(writer.HasTransparency());
    const auto target = writer.TakeTarget();
    EXPECT_EQ(Pixel32(*target, 1, 2), 0xFE040506u);
    EXPECT_EQ(Pixel32(*target, 0, 0), 0xFF030201u);
}

TEST(ScanLineWriters, NearestColourTakesTheLowestIndex)
{
    std::vector<TRGBTriple> palette = MakeStaticPalette();
    // Two equal entries make the tie: 5 and 9 are equally near, and the lower index has to win.
    palette[5] = palette[9] = {50, 60, 70};
    const CScreenDescription screen(palette);
    C8NoDitherScanLineWriter writer(screen);
    EXPECT_EQ(writer.FindNearestIndex(50, 60, 70), 5);
    EXPECT_EQ(writer.FindNearestIndex(254, 254, 254), 255);
    writer.Prepare(3, 1);
    // The first pixel misses entry 5 by 1 in blue and the last misses black by 1, so both need the
    // nearest match and not an exact one.
    const uint8_t rgb[9] = {50, 60, 71, 255, 0, 0, 0, 0, 1};
    writer.WriteRGBRow(0, 3, rgb);
    const auto target = writer.TakeTarget();
    EXPECT_EQ(Pixel8(*target, 0, 0), 5);
    EXPECT_EQ(Pixel8(*target, 1, 0), 249); // static red
    EXPECT_EQ(Pixel8(*target, 2, 0), 0);
    // A screen without a palette uses the static colours.
    const CScreenDescription deep(32u);
    EXPECT_EQ(C8NoDitherScanLineWriter(deep).FindNearestIndex(255, 255, 255), 255);
}

// ---- BMP ----

namespace {

std::vector<uint8_t> EncodeBMP(const CVRAMBitmap& bitmap)
{
    COwnedMemoryMedia media;
    GetBMPLib().Encode(bitmap, media);
    return Bytes(media);
}

// Decodes from the given position into a writer that keeps alpha. Exceptions pass through, which
// the tests of damaged pictures depend on.
std::unique_ptr<CVRAMBitmap> DecodeBMP(const std::vector<uint8_t>& bytes, int64_t at = 0)
{
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    media.SetPosition(at);
    CRGBAScanLineWriter writer;
    GetBMPLib().Decode(media, writer);
    return writer.TakeTarget();
}

} // namespace

TEST(BMP, EncodesTwentyFourBitsBottomUp)
{
    auto one = CVRAMBitmap::Create32(1, 1);
    Fill32(*one, [](uint32_t, uint32_t) { return 0xFF112233u; });
    const std::vector<uint8_t> bytes = EncodeBMP(*one);
    ASSERT_EQ(bytes.size(), kBMPHeaderBytes + 4u); // a 1 x 1 row takes 4 bytes
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0}));
    // Puts a little-endian field of two or four bytes together, lowest byte first, so the check
    // does not depend on the byte order of the machine.
    auto le = [&](size_t offset, size_t width) {
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= uint32_t(bytes[offset + i]) << (8 * i);
        return v;
    };
    struct Field
    {
        size_t offset, width;
        uint32_t value;
    };
    // The file size 58 is the 54 header bytes plus one padded row of 4. The field at 34, the size
    // of the pixel data, is left at 0.
    const Field fields[] = {{0, 2, 'B' | 'M' << 8},
                            {2, 4, 58},
                            {6, 4, 0},
                            {10, 4, 54},
                            {14, 4, 40},
                            {18, 4, 1},
                            {22, 4, 1},
                            {26, 2, 1},
                            {28, 2, 24},
                            {30, 4, 0},
                            {34, 4, 0},
                            {38, 4, 1000},
                            {42, 4, 1000},
                            {46, 4, 0},
                            {50, 4, 0}};
    for (const Field& f : fields)
        EXPECT_EQ(le(f.offset, f.width), f.value) << f.offset;

    auto sixteen = CVRAMBitmap::Create16(2, 2);
    {
        CLockedVRAMPixels pixels(*sixteen);
        pixels.GetRow16(0)[0] = 0x7FFF;
        pixels.GetRow16(1)[1] = 0x001F;
    }
    // Two pixels take 6 bytes, padded to 8. Blue 31 widens to 31 << 3 = 0xF8 and comes first in
    // its pixel, after the three zero bytes of the black one.
    const std::vector<uint8_t> encoded = EncodeBMP(*sixteen);
    // Row bytes 8; the bottom row (y = 1) first.
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 54, encoded.begin() + 60),
              (std::vector<uint8_t>{0, 0, 0, 0xF8, 0, 0}));
    // The top row starts at 54 + 8 = 62. White comes out as 0xF8 and not 0xFF, since widening
    // leaves the low three bits at zero.
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin() + 62, encoded.begin() + 65),
              (std::vector<uint8_t>{0xF8, 0xF8, 0xF8}));

    auto indexed = CVRAMBitmap::CreateIndexed(2, 2, {});
    COwnedMemoryMedia media;
    // An indexed bitmap is refused only after the header has been written, so a failed Encode
    // leaves 54 bytes in the medium.
    EXPECT_THROW(GetBMPLib().Encode(*indexed, media), std::exception);
    EXPECT_EQ(media.GetSize(), 54); // the header went out first
}

TEST(BMP, RoundTripsFromTheMiddleOfAMedium)
{
    auto picture = CVRAMBitmap::Create32(7, 3);
    // Seven pixels take 21 bytes and are padded to 24, so a reader that skips the padding wrongly
    // shifts the rows. The largest values, 6 * 30 = 180 and 2 * 70 = 140, stay within their bytes.
    Fill32(*picture, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 30) << 16 | (y * 70) << 8 | (x ^ y); });
    // The header still gives 54 as the start of the pixels, so the decoder has to count it from
    // where the picture begins, here byte 11.
    std::vector<uint8_t> bytes(11, 0xAA);
    const std::vector<uint8_t> encoded = EncodeBMP(*picture);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    const auto decoded = DecodeBMP(bytes, 11);
    ASSERT_EQ(decoded->GetSize(), CIntSize(7, 3));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(Pixel32(*decoded, x, y), Pixel32(*picture, x, y)) << x << ", " << y;
}

TEST(BMP, DamagedPicturesFailBeforeABitmapIsMade)
{
    auto base = CVRAMBitmap::Create32(3, 2);
    const std::vector<uint8_t> good = EncodeBMP(*base);
    // Answers a copy of the good picture with one little-endian field replaced, so a case differs
    // from a valid file just in what it names.
    auto with = [&](size_t offset, uint32_t value, size_t width = 4) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; i < width; ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool formatViolation; // otherwise a read failure
    };
    // Sizes and formats that cannot be right are format violations. A height of 300 is believable,
    // so that case goes on to read pixels and fails when the data ends. The lowest height,
    // 0x80000000, is the negative number whose sign cannot be turned within 32 bits.
    const Case cases[] = {
        {"huge width", with(18, 0x7FFFFFFF), true},
        {"width 40000", with(18, 40000), true},
        {"zero width", with(18, 0), true},
        {"zero height", with(22, 0), true},
        {"32767 x 32767 pixels",
         [&] {
             // 32767 is 0x7FFF, set through the helper for the width and by hand for the height,
             // whose upper two bytes are already zero. Each side is below the refused 40000, so
             // the product has to be looked at.
             std::vector<uint8_t> b = with(18, 32767);
             b[22] = 0xFF;
             b[23] = 0x7F;
             return b;
         }(),
         true},
        {"lowest height", with(22, 0x80000000u), true},
        {"bits per pixel 7", with(28, 7, 2), true},
        {"info header 20", with(14, 20), true},
        {"info header 1 GB", with(14, 1u << 30), true},
        {"unknown compression", with(30, 9), true},
        {"packed 24 bits", with(30, 1), true},
        {"4096 x 4096 packed in 24 bytes",
         [&] {
             std::vector<uint8_t> b = with(28, 8, 2);
             b[30] = 1;
             // Sets the second byte of both sizes and keeps the low bytes 3 and 2, which makes
             // 4099 x 4098. The 24 bytes after the header hold at most twelve runs of 255, or 3060
             // pixels.
             b[19] = b[23] = 0x10;
             return b;
         }(),
         true},
        {"height beyond the data", with(22, 300), false},
        {"pixel data beyond the medium", with(10, 0xFFFFFF00u), false},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 30), false},
    };
    for (const Case& c : cases) {
        // The type caught tells which kind of failure it was. Decoding without an exception is
        // recorded as a failure, and an exception of a third type ends the test.
        try {
            DecodeBMP(c.bytes);
            ADD_FAILURE() << c.what;
        } catch (const NSCorvel::XFormatViolation&) {
            EXPECT_TRUE(c.formatViolation) << c.what;
        } catch (const NSCorvel::XRead&) {
            EXPECT_FALSE(c.formatViolation) << c.what;
        }
    }
    EXPECT_THROW(DecodeBMP(with(30, 4)), NSCorvel::XUnsupportedFormat); // JPEG inside
}

namespace {

// Answers the first of the two paths that exists, or an empty string, on which the caller skips
// its test.
std::string ImageMagick()
{
    // The real program, not a stand-in that a sandbox may put in front of it.
    for (const char* path : {"/usr/bin/convert", "/usr/bin/convert-im6.q16"})
        if (std::filesystem::exists(path))
            return path;
    return "";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers check the size
    // before they index it.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Pictures written by ImageMagick decode to the pixels ImageMagick reads from them.
TEST(BMP, DecodesWhatImageMagickWrites)
{
    const std::string convert = ImageMagick();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    // The folder has a fixed name and is not removed, so a later run writes over the same files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bmp-oracle";
    std::filesystem::create_directories(folder);
    const std::string colours = (folder / "colours.png").string(), alpha = (folder / "alpha.png").string();
    // The fixed seed makes the plasma picture the same on each run.
    ASSERT_EQ(std::system((convert + " -seed 3 -size 13x7 plasma: " + colours).c_str()), 0);
    ASSERT_EQ(std::system((convert + " -size 13x7 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'rectangle 0,0 6,3'" +
                           " -fill blue -draw 'rectangle 7,2 12,6' " + alpha)
                              .c_str()),
              0);
    struct Case
    {
        const char* name;
        // A reference, so the two path strings above must outlive the cases.
        const std::string& source;
        const char* options;
        uint16_t bits;
        uint32_t compression;
    };
    const Case cases[] = {
        {"1", colours, "-monochrome BMP3:", 1, 0},
        {"4", colours, "-colors 12 -compress None BMP3:", 4, 0},
        {"8", colours, "-colors 200 -type Palette -compress None BMP3:", 8, 0},
        {"8rle", colours, "-colors 200 -type Palette BMP3:", 8, 1},
        {"24", colours, "-type TrueColor BMP3:", 24, 0},
        {"32", alpha, "-type TrueColorAlpha BMP:", 32, 3},
    };
    std::string files;
    for (const Case& c : cases) {
        const std::filesystem::path bmp = folder / (std::string(c.name) + ".bmp");
        // The options end in a format prefix such as BMP3: that has to touch the path, which is
        // why no space is added between them.
        ASSERT_EQ(std::system((convert + " " + c.source + " " + c.options + bmp.string()).c_str()), 0) << c.name;
        // The files are listed in the order of the cases, so the raw file numbered i in the
        // reading back belongs to cases[i].
        files += " " + bmp.string();
    }
    // ImageMagick's own reading of every file, one raw file each.
    ASSERT_EQ(std::system((convert + files + " -depth 8 +adjoin rgba:" + (folder / "back-%d.rgba").string()).c_str()),
              0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<uint8_t> file = ReadFile(folder / (std::string(c.name) + ".bmp"));
        const std::vector<uint8_t> expected = ReadFile(folder / ("back-" + std::to_string(i) + ".rgba"));
        ASSERT_GE(file.size(), 54u);
        // Makes sure that ImageMagick really wrote the variant the case is about. Otherwise a
        // change in its defaults could leave, say, the run-length path untested while the pixels
        // still agree.
        EXPECT_EQ(file[28] | file[29] << 8, c.bits) << c.name;
        EXPECT_EQ(file[30], c.compression) << c.name;
        const auto decoded = DecodeBMP(file);
        ASSERT_EQ(decoded->GetSize(), CIntSize(13, 7)) << c.name;
        ASSERT_EQ(expected.size(), 13u * 7 * 4) << c.name;
        for (uint32_t y = 0; y < 7; ++y)
            for (uint32_t x = 0; x < 13; ++x) {
                // The raw file holds rows from the top down with four bytes a pixel, red first,
                // which are regrouped here with alpha on top to match Pixel32.
                const uint8_t* e = &expected[(y * 13 + x) * 4];
                const uint32_t want = uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
                ASSERT_EQ(Pixel32(*decoded, x, y), want) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(BMP, RunLengthEscapesAndSkippedPixels)
{
    // 6 x 4, palette index 0 red: a run, a line end, a delta, a run, literals, the end.
    const uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // Rows are stored from the bottom up. Three of index 1 start row 3, and 0 0 moves up to row 2.
    // The delta 0 2 2 1 goes two right and one up, to (2, 1), where two of index 2 follow. After
    // the next line end, 0 3 announces the literals 3 1 2, with a zero to fill up to an even
    // count, and 0 1 ends the picture. Pixels passed over keep index 0, which is red.
    const uint8_t data[] = {3, 1, 0, 0, 0, 2, 2, 1, 2, 2, 0, 0, 0, 3, 3, 1, 2, 0, 0, 1};
    // The fields not set below stay zero, among them the file size and the size of the pixel data,
    // and the decoder has to manage without them.
    std::vector<uint8_t> file(54, 0);
    file[0] = 'B';
    file[1] = 'M';
    file[10] = 54 + 16;
    file[14] = 40;
    file[18] = 6;
    file[22] = 4;
    file[26] = 1;
    file[28] = 8;
    file[30] = 1;
    file[46] = 4;
    file.insert(file.end(), palette, palette + 16);
    file.insert(file.end(), data, data + sizeof(data));
    const auto decoded = DecodeBMP(file);
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    const uint32_t expected[4][6] = {{white, green, blue, red, red, red},
                                     {red, red, blue, blue, red, red},
                                     {red, red, red, red, red, red},
                                     {green, green, green, red, red, red}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel32(*decoded, x, y), expected[y][x]) << x << ", " << y;
}

TEST(ImageLib, DecodingForTheScreen)
{
    auto opaque = CVRAMBitmap::Create32(2, 2);
    Fill32(*opaque, [](uint32_t x, uint32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    const std::vector<uint8_t> bytes = EncodeBMP(*opaque);
    // Each call makes its own medium, since decoding moves the position and a second pass would
    // otherwise start at the end.
    auto decodeFor = [&](uint32_t depth) {
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        return GetBMPLib().DecodeForScreen(CScreenDescription(depth), media);
    };
    EXPECT_EQ(decodeFor(32)->GetInfo().fBitsPerPixel, 32u);
    EXPECT_FALSE(decodeFor(32)->GetInfo().fHasAlpha);
    EXPECT_EQ(decodeFor(24)->GetInfo().fBitsPerPixel, 32u);
    const auto sixteen = decodeFor(16);
    EXPECT_EQ(sixteen->GetInfo().fBitsPerPixel, 16u);
    EXPECT_EQ(Pixel16(*sixteen, 1, 0), 0x7FFF);
    const auto eight = decodeFor(8);
    EXPECT_EQ(eight->GetInfo().fBitsPerPixel, 8u);
    EXPECT_EQ(Pixel8(*eight, 1, 1), 255);
    // A depth without a matching bitmap format answers null instead of throwing, so callers must
    // test the result.
    EXPECT_EQ(decodeFor(4), nullptr);
    EXPECT_EQ(decodeFor(1), nullptr);

    // One pixel below full alpha keeps the whole picture 32-bit with alpha.
    std::vector<uint8_t> translucent(bytes);
    translucent[30] = 3; // bit fields, with the masks of a V3 header
    translucent[14] = 56;
    // Four masks of four bytes lengthen the info header from 40 to 56 bytes, so the pixels move
    // from 54 to 14 + 56 = 70.
    translucent.insert(translucent.begin() + 54, 16, 0);
    translucent[10] = 54 + 16;
    translucent[28] = 32;
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (int m = 0; m < 4; ++m)
        for (int b = 0; b < 4; ++b)
            translucent[54 + 4 * m + b] = uint8_t(masks[m] >> (8 * b));
    // Cuts off the old 24-bit pixels and keeps the header and masks. The new rows of two 32-bit
    // pixels take 8 bytes and need no padding.
    translucent.resize(54 + 16);
    const uint32_t pixels[4] = {0xFF000000u, 0xFEFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b)
            translucent.push_back(uint8_t(p >> (8 * b)));
    CMemoryMedia media(int64_t(translucent.size()), translucent.data());
    const auto kept = GetBMPLib().DecodeForScreen(CScreenDescription(16u), media);
    EXPECT_TRUE(kept->GetInfo().fHasAlpha);
    EXPECT_EQ(Pixel32(*kept, 1, 1), 0xFEFFFFFFu); // the first stored row is the bottom one
}

// ---- Packed formats ----

TEST(Packed, RunLengthPacking)
{
    struct Case
    {
        std::vector<uint8_t> bytes, packed;
    };
    // The top bit of a packet's first byte marks a run and the low seven bits give the length:
    // 0x83 is three times the same byte, 0x01 a single literal. Two equal bytes already make a
    // run. A run ends at 127, so 128 equal bytes become 0xFF and a literal of one.
    const std::vector<Case> cases = {
        {{'A', 'A', 'A', 'B'}, {0x83, 'A', 0x01, 'B'}},
        {{'A', 'B', 'C'}, {0x03, 'A', 'B', 'C'}},
        {{'A', 'B', 'B'}, {0x01, 'A', 0x82, 'B'}},
        {std::vector<uint8_t>(128, 'A'), {0xFF, 'A', 0x01, 'A'}},
        {{'A'}, {0x01, 'A'}},
    };
    for (const Case& c : cases) {
        COwnedMemoryMedia media;
        CRunLengthWriter writer(&media);
        // Without a medium the writer merely counts, which must agree with the real output.
        CRunLengthWriter counter;
        for (uint8_t b : c.bytes) {
            writer.Put(b);
            counter.Put(b);
        }
        // The last group is still held back until Flush, so reading or counting before it would
        // miss bytes.
        writer.Flush();
        counter.Flush();
        EXPECT_EQ(Bytes(media), c.packed);
        EXPECT_EQ(counter.GetBytesWritten(), c.packed.size());
        media.SetPosition(0);
        CRunLengthReader reader(media);
        for (uint8_t b : c.bytes)
            EXPECT_EQ(reader.NextByte(), b);
    }
    // Long literal groups split at 127.
    std::vector<uint8_t> ramp(300);
    // No two neighbours are equal, so 300 bytes go out as literals of 127, 127 and 46, with their
    // length bytes at 0, 128 and 256.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i);
    COwnedMemoryMedia media;
    CRunLengthWriter writer(&media);
    for (uint8_t b : ramp)
        writer.Put(b);
    writer.Flush();
    EXPECT_EQ(media.GetBuffer()[0], 127);
    EXPECT_EQ(media.GetBuffer()[128], 127);
    media.SetPosition(0);
    CRunLengthReader reader(media);
    for (uint8_t b : ramp)
        ASSERT_EQ(reader.NextByte(), b);
    // The packets the writer never makes.
    const uint8_t extra[] = {0x80, 'Z', 0x00};
    // A length of 0 stands for 256, both in the run 0x80 and in the literal packet 0x00, which
    // takes the bytes 0 to 255 appended below.
    std::vector<uint8_t> stream(extra, extra + 3);
    for (int i = 0; i < 256; ++i)
        stream.push_back(uint8_t(i));
    CMemoryMedia extraMedia(int64_t(stream.size()), stream.data());
    CRunLengthReader extraReader(extraMedia);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(extraReader.NextByte(), 'Z');
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(extraReader.NextByte(), uint8_t(i));
}

TEST(Packed, EightBitImages)
{
    std::vector<TRGBTriple> colours = {{1, 2, 3}, {4, 5, 6}};
    auto picture = CVRAMBitmap::CreateIndexed(4, 1, MakeFullPalette(colours));
    {
        CLockedVRAMPixels pixels(*picture);
        // The picture's own colours start at palette index 10, so index 10 is the first of the two
        // and 11 the second. The file stores indexes from 0, hence the packed pixels 0x84, 0: a
        // run of four zeros.
        std::fill_n(pixels.GetRowAddress(0), 4, 10);
    }
    COwnedMemoryMedia media;
    EncodePacked8BitImage(media, *picture, colours);
    const std::vector<uint8_t> bytes = Bytes(media);
    const std::vector<uint8_t> expected = {0x0B, 0x38, 0x14, 0xF3, 8, 0, 4, 0, 1, 0, 2, 1, 2, 3, 4, 5, 6, 0x84, 0};
    EXPECT_EQ(bytes, expected);
    media.SetPosition(0);
    const auto decoded = DecodePacked8BitImage(media);
    EXPECT_EQ(Pixel8(*decoded, 3, 0), 10);
    const auto palette = MakeFullPalette(colours);
    EXPECT_EQ(palette[11], (TRGBTriple{4, 5, 6}));

    // Changes one byte of the valid picture and decodes it. Sizes are stored high byte first, so
    // 0x80 at offset 5 turns the width 4 into 0x8004, and 0x40 at offset 7 turns the height 1 into
    // 0x4001.
    auto damaged = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> b = expected;
        b[offset] = value;
        CMemoryMedia m(int64_t(b.size()), b.data());
        return DecodePacked8BitImage(m);
    };
    EXPECT_THROW(damaged(3, 0xF4), NSCorvel::XFormatViolation); // signature
    EXPECT_THROW(damaged(4, 32), NSCorvel::XFormatViolation);   // depth
    EXPECT_THROW(damaged(9, 237), NSCorvel::XFormatViolation);  // 237 colours
    EXPECT_THROW(damaged(5, 0x80), NSCorvel::XFormatViolation); // 32772 wide
    EXPECT_THROW(damaged(7, 0x40), NSCorvel::XFormatViolation); // more pixels than the data can hold
}

TEST(Packed, PlanarImages)
{
    auto picture = CVRAMBitmap::Create32(1, 1);
    Fill32(*picture, [](uint32_t, uint32_t) { return 0xFF102030u; });
    COwnedMemoryMedia media;
    EncodePackedPlanarImage(media, *picture, false);
    // The planes follow one another as red, green and blue in one packed stream, so for a single
    // pixel one literal packet of three spans them. With false as the last argument no alpha plane
    // is written.
    const std::vector<uint8_t> expected = {0x0B, 0x37, 0x37, 0xCF, 32, 0, 1, 0, 1, 0, 0, 0x03, 0x10, 0x20, 0x30};
    EXPECT_EQ(Bytes(media), expected);
    media.SetPosition(0);
    EXPECT_EQ(Pixel32(*DecodePackedPlanarImage(media), 0, 0) & 0xFFFFFF, 0x102030u);

    auto translucent = CVRAMBitmap::CreateRGBA(3, 2);
    Fill32(*translucent, [](uint32_t x, uint32_t y) { return (x * 80) << 24 | y << 16 | 0x0707; });
    COwnedMemoryMedia alphaMedia;
    EncodePackedPlanarImage(alphaMedia, *translucent, true);
    // With alpha the signature starts with another byte. The decoder is not told about alpha by
    // its caller and has to find out from the data.
    EXPECT_EQ(alphaMedia.GetBuffer()[0], 0xCF);
    alphaMedia.SetPosition(0);
    const auto decoded = DecodePackedPlanarImage(alphaMedia);
    EXPECT_TRUE(decoded->GetInfo().fHasAlpha);
    EXPECT_EQ(Pixel32(*decoded, 2, 1), Pixel32(*translucent, 2, 1));

    std::vector<uint8_t> reserved = expected;
    reserved[10] = 1;
    CMemoryMedia reservedMedia(int64_t(reserved.size()), reserved.data());
    EXPECT_THROW(DecodePackedPlanarImage(reservedMedia), NSCorvel::XFormatViolation);
    // The literal packet promises three bytes and one is left, so the reader runs out in the
    // middle of a packet.
    std::vector<uint8_t> cut(expected.begin(), expected.end() - 2);
    CMemoryMedia cutMedia(int64_t(cut.size()), cut.data());
    EXPECT_THROW(DecodePackedPlanarImage(cutMedia), std::exception);
}

// ---- Pixel operations ----

TEST(PixelOperations, FadingScalesAlpha)
{
    auto source = CVRAMBitmap::CreateRGBA(2, 1);
    Fill32(*source, [](uint32_t x, uint32_t) { return x ? 0x64123456u : 0xFF123456u; });
    const auto same = CreateFadedBitmap(*source, 255);
    EXPECT_EQ(Pixel32(*same, 0, 0), 0xFF123456u);
    EXPECT_EQ(Pixel32(*same, 1, 0), 0x64123456u);
    // 255 * 128 / 255 is 128, and 100 * 128 / 255 is 50.2, cut to 50. The colour bytes stay as
    // they were, so the result is not premultiplied.
    const auto half = CreateFadedBitmap(*source, 128);
    EXPECT_EQ(Pixel32(*half, 0, 0) >> 24, 128u);
    EXPECT_EQ(Pixel32(*half, 1, 0) >> 24, 50u);
    EXPECT_EQ(Pixel32(*half, 1, 0) & 0xFFFFFF, 0x123456u);

    auto sixteen = CVRAMBitmap::Create16(2, 2);
    CLockedVRAMPixels(*sixteen).GetRow16(1)[1] = 0x7C00;
    // A 16-bit picture has no alpha, so it counts as opaque and every pixel gets 77, or 0x4D. Red
    // 31 widens to the full 0xFF here, unlike the 0xF8 of the BMP encoder.
    const auto faded = CreateFadedBitmap(*sixteen, 77);
    EXPECT_TRUE(faded->GetInfo().fHasAlpha);
    EXPECT_EQ(Pixel32(*faded, 1, 1), 0x4DFF0000u);
    EXPECT_EQ(Pixel32(*faded, 0, 0), 0x4D000000u);
}

TEST(PixelOperations, KeyingRotationAndCopies)
{
    auto bitmap = CVRAMBitmap::Create32(3, 2);
    // The pixels are numbered 1 to 6 along the rows. A quarter turn to the left brings 3, at (2,
    // 0), to (0, 0) and 4, at (0, 1), to (1, 2).
    Fill32(*bitmap, [](uint32_t x, uint32_t y) { return 0xFF000000u | (y * 3 + x + 1); });
    const auto rotated = RotateBitmap(*bitmap);
    EXPECT_EQ(rotated->GetSize(), CIntSize(2, 3));
    EXPECT_EQ(Pixel32(*rotated, 0, 0), Pixel32(*bitmap, 2, 0)); // the top-right corner comes to the top left
    EXPECT_EQ(Pixel32(*rotated, 1, 2), Pixel32(*bitmap, 0, 1));

    auto keyed = CVRAMBitmap::Create32(2, 2);
    // The left column is red in both rows and the right one green, so red is the background here.
    Fill32(*keyed, [](uint32_t x, uint32_t y) {
        return x == 0 && y == 1 ? 0xFFFF0000u : x ? 0xFF00FF00u : 0xFFFF0000u;
    });
    const auto transparent = MakeBackgroundTransparent(*keyed);
    EXPECT_EQ(Pixel32(*transparent, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Pixel32(*transparent, 1, 0), 0xFF00FF00u);
    // Works on the bitmap itself, whereas MakeBackgroundTransparent answered a new one and left
    // the red in place for this call to replace.
    ReplaceBackgroundColour(*keyed, {0, 0, 255});
    EXPECT_EQ(Pixel32(*keyed, 0, 0), 0xFF0000FFu);
    // The first colour is spared, so blue stays. Green is mixed half and half with white: (0 +
    // 255) / 2 is 127, or 0x7F, in red and blue.
    BlendPixelsExcept(*keyed, {0, 0, 255}, {255, 255, 255});
    EXPECT_EQ(Pixel32(*keyed, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(*keyed, 1, 0), 0xFF7FFF7Fu);
    FillColour(*keyed, {1, 2, 3});
    EXPECT_EQ(Pixel32(*keyed, 1, 1), 0xFF010203u);

    // Edges are cut to whole pixels, not rounded: 1.7 to 3.9 becomes columns 1 and 2.
    const auto part = CopyRectToNewBitmap(*bitmap, CRect(1.7f, 0, 3.9f, 2));
    EXPECT_EQ(part->GetSize(), CIntSize(2, 2));
    EXPECT_EQ(Pixel32(*part, 0, 1), Pixel32(*bitmap, 1, 1));
    // Blocks reaching outside either bitmap are cut to both.
    auto target = CVRAMBitmap::Create32(2, 2);
    // Source (1, 0) would land on column -1, so the copy begins with (2, 0) at (0, 1). Column 3 of
    // the source and row 2 of the target do not exist, which leaves that one pixel.
    CopyPixels(*bitmap, 1, 0, *target, -1, 1, 5, 5);
    EXPECT_EQ(Pixel32(*target, 0, 1), Pixel32(*bitmap, 2, 0));
    EXPECT_EQ(Pixel32(*target, 0, 0), 0u);
    EXPECT_THROW(FillColour(*CVRAMBitmap::Create16(1, 1), {0, 0, 0}), NSCorvel::XUnsupportedFormat);

    auto indexes = CVRAMBitmap::CreateIndexed(1, 1, {});
    CLockedVRAMPixels(*indexes).GetRowAddress(0)[0] = 250;
    // Adds 10 and wraps within the byte: 250 + 10 = 260 becomes 4.
    OffsetPaletteIndexes(*indexes);
    EXPECT_EQ(Pixel8(*indexes, 0, 0), 4);
    ClearPixels(*bitmap);
    EXPECT_EQ(Pixel32(*bitmap, 2, 1), 0u);
}

TEST(PixelOperations, BitmapsFromBytesAndImages)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto made = CreateRGBAFromBytes(bytes, 2, 1);
    EXPECT_EQ(Pixel32(*made, 1, 0), 0x08050607u);
    // Three pixels need 12 bytes and 8 are given, which must throw and not read past the end.
    EXPECT_THROW(CreateRGBAFromBytes(bytes, 3, 1), std::out_of_range);
    auto sixteen = CVRAMBitmap::Create16(2, 1);
    CLockedVRAMPixels(*sixteen).GetRow16(0)[1] = 0x03E0;
    const auto rendered = RenderTo32BitBitmap(*sixteen);
    EXPECT_FALSE(rendered->GetInfo().fHasAlpha);
    // The alpha bits are set before comparing, so the test fixes the colour and leaves open what a
    // bitmap without alpha holds there.
    EXPECT_EQ(Pixel32(*rendered, 1, 0) | 0xFF000000u, 0xFF00FF00u);
}
