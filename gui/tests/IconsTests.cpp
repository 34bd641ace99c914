// Icons through the library's headless backend: the icon sheet's bytes, the sizes an icon has,
// size choice, drawing with the disabled and selected looks, and failures.
#include "gui/tests/GlueTestKit.h"
#include "gui/tests/GraphicsTestSupport.h"
#include "gui/tests/TestPictures.h"

#include "gui/glue/Icons.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/StoredFileSpecs.h"

#include <cstdio>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

using namespace NSSkarvUtils;
using namespace NSGraphicsTests;
using NSTrasko::CVRAMBitmap;

namespace {

// A 32-bit bitmap whose pixel (x, y) is 0xAA, x + 1, y + 1, 0x40 (alpha, red, green, blue).
std::unique_ptr<CVRAMBitmap> Numbered(uint32_t width, uint32_t height, bool alpha = true)
{
    // Both kinds get the same bytes, 0xAA in the top one included. A Create32 bitmap has no alpha,
    // so the sheet test expects 0xFF there instead of 0xAA.
    auto bitmap = alpha ? CVRAMBitmap::CreateRGBA(width, height) : CVRAMBitmap::Create32(width, height);
    NSTrasko::CLockedVRAMPixels pixels(*bitmap);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.GetRow32(y)[x] = 0xAA000040u | ((x + 1) & 0xFF) << 16 | ((y + 1) & 0xFF) << 8;
    return bitmap;
}

// The sheet pixel (x, y) as 0xAARRGGBB.
uint32_t SheetAt(const std::vector<uint8_t>& sheet, uint32_t x, uint32_t y)
{
    // A sheet holds four bytes a pixel, row after row, in the order red, green, blue, alpha. The
    // bitmaps' 32-bit pixels are 0xAARRGGBB, so the bytes are put together again in that order to
    // compare the two directly.
    const uint8_t* p = &sheet[4 * (size_t(y) * kIconSheetWidth + x)];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// An image that has a valid size but no pixels to lock. MakeIconSheet has to refuse it because of
// its type, not because it is empty.
class CNotABitmap final : public NSTrasko::CABCImage
{
public:
    NSTrasko::CIntSize GetSize() const override { return NSTrasko::CIntSize(4, 4); }
    void DrawPart(NSTrasko::CDrawContext&, float, float, int32_t, int32_t, uint32_t, uint32_t) const override {}
    void DrawInRect(NSTrasko::CDrawContext&, const NSTrasko::CRect&) const override {}
};

class Icons : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns from here, before the drawing environment is
        // created.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
    }
    void TearDown() override
    {
        NSTrasko::DestroyDrawingEnvironment();
        CGlueTest::TearDown();
    }
    // The environment is given this object's address. As a member it outlives TearDown, which
    // destroys the environment.
    NSTrasko::CBitmapCacheFetcher fFetcher;
};

} // namespace

TEST(IconSheet, PlacesAnImageOnItsSquareAndCutsItToIt)
{
    struct Case
    {
        // The width alone picks the square: the smallest one at least as wide as the image. So 17
        // x 40 goes to the 32 square although it is higher than that.
        uint32_t width, height;
        // The square the image goes to and the image's top-left corner there.
        uint32_t squareLeft, squareTop, squareSize;
        // The corner is the square's corner plus half the square less half the image, each half
        // rounded down. For 17 x 40 in the 32 square at (132, 52), left is 132 + 16 - 8 = 140 and
        // top is 52 + 16 - 20 = 48, which lies above the square.
        int32_t left, top;
    };
    const Case cases[] = {
        {16, 16, 132, 87, 16, 132, 87}, {10, 10, 132, 87, 16, 135, 90}, {48, 20, 132, 1, 48, 132, 15},
        {100, 100, 1, 1, 128, 15, 15},  {128, 20, 1, 1, 128, 1, 55},    {17, 40, 132, 52, 32, 140, 48},
        {128, 129, 1, 1, 128, 1, 1},    {1, 1, 132, 87, 16, 140, 95},
    };
    for (const Case& c : cases) {
        const auto sheet = MakeIconSheet(*Numbered(c.width, c.height));
        ASSERT_EQ(sheet.size(), kIconSheetBytes);
        for (uint32_t y = 0; y < kIconSheetHeight; ++y)
            for (uint32_t x = 0; x < kIconSheetWidth; ++x) {
                // Signed, because pixels left of or above the image give negative offsets, which
                // would wrap to large numbers if unsigned.
                const int32_t c0 = int32_t(x) - c.left, r0 = int32_t(y) - c.top;
                const bool inSquare = x >= c.squareLeft && x < c.squareLeft + c.squareSize && y >= c.squareTop &&
                                      y < c.squareTop + c.squareSize;
                // At most a square's worth of the image is taken, counted from its top-left
                // corner, before it is placed. For 17 x 40 that is rows 0 to 31 from y = 48: rows
                // 0 to 3 fall above the square, rows 4 to 31 land on y = 52 to 79, and y = 80 to
                // 83 stay empty although the image has more rows.
                const bool inBlock = c0 >= 0 && r0 >= 0 && uint32_t(c0) < c.squareSize && uint32_t(r0) < c.squareSize;
                const bool inImage = inBlock && uint32_t(c0) < c.width && uint32_t(r0) < c.height;
                const uint32_t expected =
                    inSquare && inImage ? 0xAA000040u | uint32_t(c0 + 1) << 16 | uint32_t(r0 + 1) << 8 : 0;
                // ASSERT stops at the first wrong pixel; EXPECT could report thousands for one
                // misplaced image.
                ASSERT_EQ(SheetAt(sheet, x, y), expected) << c.width << "x" << c.height << " at " << x << ", " << y;
            }
    }
    // Wider than the largest square: an empty sheet.
    const auto empty = MakeIconSheet(*Numbered(200, 10));
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), long(kIconSheetBytes));
    // A picture without alpha is opaque; 16-bit pictures are converted, not read as 32 bits.
    EXPECT_EQ(SheetAt(MakeIconSheet(*Numbered(16, 16, false)), 132, 87), 0xFF010140u);
    auto sixteen = CVRAMBitmap::Create16(16, 16);
    {
        // The block ends the pixel lock before MakeIconSheet reads the bitmap.
        NSTrasko::CLockedVRAMPixels pixels(*sixteen);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                pixels.GetRow16(y)[x] = 0x7C00; // red
    }
    const auto converted = MakeIconSheet(*sixteen);
    // The last pixel of the 16 square, 132 + 15 and 87 + 15; the next check is one column outside
    // it. Five full bits of red have to widen to 0xFF.
    EXPECT_EQ(SheetAt(converted, 147, 102), 0xFFFF0000u);
    EXPECT_EQ(SheetAt(converted, 148, 102), 0u);
    // Anything but an in-memory bitmap is refused.
    EXPECT_THROW(MakeIconSheet(CNotABitmap()), std::bad_cast);
}

TEST(IconSizes, ChoiceAndFit)
{
    // The choice is the largest size not above the wanted one, or the smallest size if all are
    // larger. An empty list gives back the wanted size. The order of the list does not matter, as
    // {128, 48} shows.
    const struct
    {
        std::vector<uint32_t> sizes;
        int32_t wanted;
        uint32_t chosen;
    } choices[] = {
        {{32, 128}, 48, 32},         {{32, 128}, 16, 32}, {{}, 48, 48},        {{16, 32, 48, 128}, 128, 128},
        {{16, 32, 48, 128}, 47, 32}, {{48}, 1000, 48},    {{128, 48}, 20, 48},
    };
    for (const auto& c : choices)
        EXPECT_EQ(ChooseIconSize(c.sizes, c.wanted), c.chosen) << c.wanted;

    // The shorter side of the rectangle counts. With snap the side is kept and the next larger
    // picture is taken to be scaled: 40 x 30 gives side 30 from the 32 picture. Without snap the
    // side drops to the largest size that fits, here 16, so nothing is scaled.
    const struct
    {
        NSSkarv::TIntRect rect;
        std::vector<uint32_t> sizes;
        bool snap;
        int32_t side;
        uint32_t size;
    } fits[] = {
        {{0, 0, 40, 30}, {16, 32, 48, 128}, true, 30, 32},
        {{0, 0, 40, 30}, {16, 32, 48, 128}, false, 16, 16},
        {{5, 5, 105, 205}, {16, 32, 128}, true, 100, 128},
        {{5, 5, 105, 205}, {16, 32, 48}, false, 48, 48},
        {{0, 0, 16, 16}, {32}, true, 16, 32},
        {{0, 0, 49, 60}, {}, true, 49, 128},
    };
    for (const auto& f : fits) {
        // No expected value is 0, so an output that FitIconSize leaves unset shows up as a
        // mismatch.
        int32_t side = 0;
        uint32_t size = 0;
        FitIconSize(f.rect, f.sizes, f.snap, side, size);
        EXPECT_EQ(side, f.side) << f.rect.right << " " << f.snap;
        EXPECT_EQ(size, f.size) << f.rect.right << " " << f.snap;
    }
}

TEST_F(Icons, IconsFromImagesHaveTheSizesTheSheetDraws)
{
    EXPECT_EQ(GetIconSizes(MakeIconFromImage(*Numbered(10, 10))), std::vector<uint32_t>{16});
    EXPECT_EQ(GetIconSizes(MakeIconFromImage(*Numbered(48, 20))), std::vector<uint32_t>{48});
    EXPECT_EQ(GetIconSizes(MakeIconFromImage(*Numbered(100, 100))), std::vector<uint32_t>{128});
    // Too wide an image still gives an icon, just one without sizes; the drawing test relies on
    // this.
    EXPECT_TRUE(GetIconSizes(MakeIconFromImage(*Numbered(200, 10))).empty());
    // A sheet drawn by the program passes through with every size it fills.
    auto sheet = CVRAMBitmap::CreateRGBA(kIconSheetWidth, kIconSheetHeight);
    {
        NSTrasko::CLockedVRAMPixels pixels(*sheet);
        // The green area covers the 32 square (y from 52) and the 16 square (y from 87). The 128
        // and 48 squares stay fully transparent, so their sizes must not be listed.
        for (uint32_t y = 0; y < kIconSheetHeight; ++y)
            for (uint32_t x = 0; x < kIconSheetWidth; ++x)
                pixels.GetRow32(y)[x] = x >= 132 && y >= 52 ? 0xFF00FF00u : 0; // the 32 and 16 squares
    }
    const TIcon fromSheet = MakeIconFromIconSheet(*sheet);
    EXPECT_EQ(GetIconSizes(fromSheet), (std::vector<uint32_t>{16, 32}));
    // A handle is given for exactly the size asked; a missing size answers 0 and not the nearest
    // picture.
    EXPECT_NE(GetNativeIconHandle(fromSheet, 32), 0u);
    EXPECT_EQ(GetNativeIconHandle(fromSheet, 48), 0u);
    // From bitmap IDs through the bitmap cache; an ID of no picture gives no icon.
    Pictures();
    EXPECT_EQ(GetIconSizes(MakeIconFromBitmapID(NSTrasko::MakePNGBitmapID(9101))), std::vector<uint32_t>{16});
}

TEST_F(Icons, DrawingFitsTheSquareAndShowsTheStates)
{
    // Red in the 16 square, blue in the 32 square.
    auto sheet = CVRAMBitmap::CreateRGBA(kIconSheetWidth, kIconSheetHeight);
    {
        NSTrasko::CLockedVRAMPixels pixels(*sheet);
        // The two colours tell which picture was drawn, even after scaling.
        for (uint32_t y = 0; y < kIconSheetHeight; ++y)
            for (uint32_t x = 0; x < kIconSheetWidth; ++x)
                pixels.GetRow32(y)[x] = x < 132 ? 0 : y >= 87 ? 0xFFFF0000u : y >= 52 ? 0xFF0000FFu : 0;
    }
    const TIcon icon = MakeIconFromIconSheet(*sheet);
    const uint32_t grey = ARGB(128, 128, 128);
    struct Case
    {
        const char* what;
        float left, top, right, bottom;
        bool enabled, selected;
        int32_t side;
        uint32_t colour;
    };
    const gdi::TColorRef greyText = gdi::GetSysColor(gdi::kColorGrayText);
    const gdi::TColorRef highlight = gdi::GetSysColor(gdi::kColorHighlight);
    // Blends by amount / 256 and drops the fraction: 255 with 128 at 64 is (255 * 192 + 128 * 64)
    // >> 8 = 223. A TColorRef has red in its low byte and blue in its third, the reverse of the
    // pixel colour, hence the different shifts.
    auto mix = [](uint32_t colour, gdi::TColorRef with, uint32_t amount) {
        const uint32_t r = ((colour >> 16 & 0xFF) * (256 - amount) + (with & 0xFF) * amount) >> 8;
        const uint32_t g = ((colour >> 8 & 0xFF) * (256 - amount) + (with >> 8 & 0xFF) * amount) >> 8;
        const uint32_t b = ((colour & 0xFF) * (256 - amount) + (with >> 16 & 0xFF) * amount) >> 8;
        return 0xFF000000u | r << 16 | g << 8 | b;
    };
    // The square sits at the rectangle's top-left corner and is not centred. Fractions are
    // dropped: 16.9 x 16.5 draws 16 x 16. When no picture is large enough, the largest is scaled
    // up, as 32 to 100.
    const Case cases[] = {
        {"40 x 30 draws the 32 picture at 30 x 30", 10, 20, 50, 50, true, false, 30, 0xFF0000FFu},
        {"16 x 16 draws the 16 picture", 10, 20, 26.9f, 36.5f, true, false, 16, 0xFFFF0000u},
        {"200 x 100 has only the 32 picture to scale", 10, 20, 210, 120, true, false, 100, 0xFF0000FFu},
        {"disabled: a quarter grey text", 10, 20, 26, 36, false, false, 16, mix(0xFFFF0000u, greyText, 64)},
        {"selected: half highlight", 10, 20, 26, 36, true, true, 16, mix(0xFFFF0000u, highlight, 128)},
    };
    for (const Case& c : cases) {
        CTestSurface surface(300, 200, grey);
        CTestDrawTools tools(surface);
        CScreenDrawing drawing(&tools);
        NSTrasko::CDrawContext context(&tools);
        DrawIcon(icon, context, c.left, c.top, c.right, c.bottom, c.enabled, c.selected);
        // The scan goes two pixels past the square on each side, so a picture drawn too large or
        // shifted is caught.
        for (int32_t y = 18; y < 20 + c.side + 2; ++y)
            for (int32_t x = 8; x < 10 + c.side + 2; ++x) {
                const bool inside = x >= 10 && x < 10 + c.side && y >= 20 && y < 20 + c.side;
                ASSERT_EQ(surface.At(x, y), inside ? c.colour : grey) << c.what << " " << x << ", " << y;
            }
    }
    // An icon with no pictures draws nothing.
    CTestSurface surface(64, 64, grey);
    CTestDrawTools tools(surface);
    CScreenDrawing drawing(&tools);
    NSTrasko::CDrawContext context(&tools);
    DrawIcon(MakeIconFromImage(*Numbered(200, 4)), context, 0, 0, 32, 32, true, false);
    EXPECT_EQ(surface.At(16, 16), grey);
    // A device context that cannot be had is the library's failure.
    tools.fFailDeviceContext = true;
    // This icon has pictures, so there is something to draw and the device context is needed.
    EXPECT_THROW(DrawIcon(icon, context, 0, 0, 32, 32, true, false), std::exception);
}

TEST_F(Icons, LibraryIconsAndFailures)
{
    const TIcon standard = GetStandardIcon(3015);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(GetIconSizes(standard), (std::vector<uint32_t>{16, 32, 48, 128}));
    // A failure releases what the call made and throws the library's code.
    fControl->FailNext("GetStandardIcon", NSSkarv::kSkarvOutOfMemory);
    EXPECT_THROW(GetStandardIcon(1), std::exception);
    // The failure is armed just before the call it is meant for. A 4 x 4 image would otherwise
    // give an icon, so the exception comes from the armed failure.
    fControl->FailNext("CreateIconFromImage", NSSkarv::kSkarvInvalidArgument);
    EXPECT_THROW(MakeIconFromImage(*Numbered(4, 4)), std::exception);

    // An icon resource is named by the identifier's number alone, or by its name; a resource that
    // is not there is a failure.
    Pictures();
    const NSTrasko::TResourceType png = NSTrasko::GetPNGResourceType();
    struct Case
    {
        const char* what;
        // The identifiers carry the PNG type or a list index, yet 9103 is found by its number.
        // 9101 works as a bitmap ID in an earlier test but has no icon, so a picture under a
        // number is not enough.
        NSTrasko::TResourceID id;
        bool found;
    } cases[] = {
        {"a whole resource of another type", NSTrasko::TResourceID(png, 9103), true},
        {"a list entry", NSTrasko::StringResourceID(9103, 7), true},
        {"a name that reads as the number", NSTrasko::TResourceID(png, u"9103", u""), true},
        {"a number with no icon", NSTrasko::TResourceID(png, 9101), false},
        {"a name", NSTrasko::TResourceID(png, u"Knob", u"9103", u""), false},
        {"the empty identifier", NSTrasko::TResourceID(), false},
    };
    for (const Case& c : cases) {
        if (c.found) {
            EXPECT_NE(GetResourceIcon(c.id), nullptr) << c.what;
        } else {
            EXPECT_THROW(GetResourceIcon(c.id), std::exception) << c.what;
        }
    }

    // Files, folders and volumes by their URLs.
    char folder[] = "/tmp/tavorin-icons-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The space in the name has to survive the trip through a URL, where it must be escaped.
    const std::string file = std::string(folder) + "/a b.wav";
    std::fclose(std::fopen(file.c_str(), "w"));
    // Widening char by char is enough because the path is plain ASCII.
    std::u16string folder16(folder, folder + std::strlen(folder));
    const auto dir = NSArkelSupport::CreateDirSpecFromWinPath(folder16);
    const auto fileSpec = NSArkelSupport::GetChildFile(dir.get(), u"a b.wav");
    // Clearing the log makes the count below cover just the file, the folder and the volume, one
    // library call for each.
    fControl->ClearCallLog();
    EXPECT_NE(GetFileIcon(fileSpec.get()), nullptr);
    EXPECT_NE(GetDirectoryIcon(dir.get()), nullptr);
    const auto volume = NSArkelSupport::GetVolumeOfDirectory(dir.get());
    EXPECT_NE(GetVolumeIcon(volume.get()), nullptr);
    EXPECT_EQ(CountCalls("CreateIconFromFile"), 3u);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(file.c_str());
    rmdir(folder);
}
