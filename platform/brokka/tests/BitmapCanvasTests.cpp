/*
 * Tests canvases, bitmaps and device contexts by drawing small shapes and comparing the resulting
 * pixels with values worked out by hand. Drawing goes either to a bitmap, read back through a
 * pixel lock, or to a window-like surface surrounded by guard pixels that reveal stray writes. The
 * fixture creates the library object and wraps the create calls, checking their result codes on
 * the way. Several tests build on state left by their earlier steps, such as a clip, an origin or
 * pixels already drawn, so the order of calls inside them matters.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace NSBrokka;

namespace {

// Must differ from what the tests draw, or a stray write of the same value would go unnoticed.
constexpr uint32_t kGuard = 0xDEADBEEFu;

// A window-like surface with guard pixels on every side, drawn through a
// device context; nothing may ever touch the guards.
struct TGuardedSurface
{
    static constexpr int kPad = 4;
    int width, height;
    std::vector<uint32_t> memory;
    PixelSurface surface;
    gdi::HDC dc;

    // Fills everything with the guard value first and then overwrites only the inner pixels with
    // fill.
    TGuardedSurface(int w, int h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), memory(size_t((w + 2 * kPad) * (h + 2 * kPad)), kGuard)
    {
        const int stride = w + 2 * kPad;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                memory[size_t((y + kPad) * stride + x + kPad)] = fill;
        // Points at the first inner pixel and steps by the padded row. At width 16 a row is 24
        // pixels, so the surface starts at element 4 * 24 + 4 = 100 and its stride is 96 bytes.
        // The memory vector must not be resized afterwards, as the surface points into it.
        surface = {memory.data() + kPad * stride + kPad, w, h, stride * 4};
        dc = gdi::CreateDCOnSurface(surface);
    }
    ~TGuardedSurface() { gdi::DeleteDC(dc); }
    uint32_t At(int x, int y) const { return PixelSurface_Row(surface, y)[x]; }
    // Scans the whole padded block, skips the inner rectangle and fails at the first changed
    // guard.
    bool GuardsIntact() const
    {
        const int stride = width + 2 * kPad;
        for (int y = 0; y < height + 2 * kPad; ++y)
            for (int x = 0; x < stride; ++x) {
                bool inside = x >= kPad && x < kPad + width && y >= kPad && y < kPad + height;
                if (!inside && memory[size_t(y * stride + x)] != kGuard)
                    return false;
            }
        return true;
    }
};

class Canvas : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees another's library
    // object.
    std::unique_ptr<IBrokka> fBrokka{NewBrokka("IBrokka", nullptr)};

    // The context stays the caller's, who has to keep it alive while the canvas draws.
    std::unique_ptr<ICanvas> OnDC(gdi::HDC dc)
    {
        uint32_t code = 0;
        std::unique_ptr<ICanvas> canvas(fBrokka->CreateCanvasOnDeviceContext(&dc, &code));
        EXPECT_EQ(code, kBrokkaOK);
        return canvas;
    }
    // The palette matters only at depth 8 and alpha only at depth 32. A failed creation is
    // reported but does not stop the test, so the result may be null.
    std::unique_ptr<IBitmap> Bitmap(uint32_t depth, float w, float h, bool alpha = false,
                                    const uint8_t* palette = nullptr)
    {
        uint32_t code = 0;
        TSize size{w, h};
        IBitmap* b = depth == 8    ? fBrokka->CreateIndexedBitmap(&size, palette, &code)
                     : depth == 16 ? fBrokka->Create16BitBitmap(&size, &code)
                     : alpha       ? fBrokka->CreateRGBABitmap(&size, &code)
                                   : fBrokka->Create32BitBitmap(&size, &code);
        EXPECT_EQ(code, kBrokkaOK);
        return std::unique_ptr<IBitmap>(b);
    }
    // The size of T selects the getter, so T has to match the bitmap's depth; on a mismatch the
    // pointer stays null. The pixels are to be used only while lock holds their lock. Reusing one
    // lock variable takes the new lock before the old one is released.
    template <typename T>
    static T* Pixels(IBitmap& bitmap, std::unique_ptr<IPixelLock>& lock)
    {
        uint32_t code = 0;
        lock.reset(bitmap.LockForWriting(&code));
        T* p = nullptr;
        if constexpr (sizeof(T) == 1)
            lock->GetPixels8(&p);
        else if constexpr (sizeof(T) == 2)
            lock->GetPixels16(&p);
        else
            lock->GetPixels32(&p);
        return p;
    }
};

} // namespace

TEST_F(Canvas, CreatesBitmapsOfEveryDepthWithPaddedRows)
{
    struct Case
    {
        uint32_t depth;
        bool alpha;
        uint32_t width;
        uint64_t bytesPerRow;
    };
    uint8_t palette[1024] = {};
    // Rows are padded to a multiple of 4 bytes: five 8-bit pixels take 8 bytes, and three 16-bit
    // pixels need 6 and also take 8. At 32 bits the row is already a multiple.
    for (const Case& c : {Case{8, false, 5, 8}, Case{16, false, 3, 8}, Case{32, false, 3, 12}, Case{32, true, 1, 4}}) {
        auto bitmap = Bitmap(c.depth, float(c.width), 2, c.alpha, palette);
        ASSERT_TRUE(bitmap);
        TBrokkaBitmapInfo info{};
        EXPECT_EQ(bitmap->GetInfo(&info), kBrokkaOK);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, 2u);
        EXPECT_EQ(info.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(info.bitsPerPixel, c.depth);
        EXPECT_EQ(info.hasAlpha, c.alpha ? 1u : 0u);
    }
    // The palette's alpha is always 255.
    auto indexed = Bitmap(8, 1, 1, false, palette);
    uint32_t code = 0;
    std::unique_ptr<IPixelLock> lock(indexed->LockForReading(&code));
    uint8_t back[1024];
    EXPECT_EQ(lock->GetPalette(back), kBrokkaOK);
    EXPECT_EQ(back[3], 255);
    uint32_t* wrongDepth = nullptr;
    // Asking for pixels of another depth has to fail and leave the pointer null.
    EXPECT_NE(lock->GetPixels32(&wrongDepth), kBrokkaOK);
    EXPECT_EQ(wrongDepth, nullptr);
    uint8_t* readOnly = nullptr;
    // The lock was taken for reading, so the getter for writable pixels has to refuse even though
    // the depth is right.
    EXPECT_NE(lock->GetPixels8(&readOnly), kBrokkaOK);
}

TEST_F(Canvas, RefusesBitmapSizesOutOfBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last size has sides that are reasonable by themselves, but 32767 * 32767 * 4 is
    // 4294705156 bytes, more than a signed 32-bit size can hold.
    for (TSize size : {TSize{-1, 5}, TSize{5, nan}, TSize{1e9f, 1}, TSize{32767, 32767}}) {
        uint32_t code = kBrokkaOK;
        std::unique_ptr<IBitmap> b(fBrokka->CreateRGBABitmap(&size, &code));
        EXPECT_EQ(b, nullptr);
        EXPECT_NE(code, kBrokkaOK);
    }
    uint32_t code = kBrokkaOK;
    TSize size{2, 2};
    // An indexed bitmap cannot be made without a palette, even at a valid size.
    EXPECT_EQ(fBrokka->CreateIndexedBitmap(&size, nullptr, &code), nullptr);
    EXPECT_EQ(code, kBrokkaInvalidArgument);
    // An empty bitmap is allowed.
    EXPECT_TRUE(Bitmap(32, 0, 0));
}

TEST_F(Canvas, FillsBlendAndFollowOriginAndClip)
{
    auto bitmap = Bitmap(32, 6, 4);
    uint32_t code = 0;
    // The canvas point (10, 20) is the bitmap's pixel (0, 0), so the rectangle named all below
    // covers the 6x4 bitmap exactly.
    TPoint origin{10, 20};
    std::unique_ptr<ICanvas> canvas(fBrokka->CreateCanvasOnBitmap(bitmap.get(), &origin, nullptr, &code));
    ASSERT_EQ(code, kBrokkaOK);
    TColor white{255, 255, 255, 255}, halfRed{255, 0, 0, 128};
    TRect all{10, 20, 16, 24};
    canvas->FillRects(&all, 1, &white);
    EXPECT_EQ(canvas->SaveState(), kBrokkaOK);
    // Covers columns 1 and 2 of rows 1 and 2 in the bitmap. The bounds read back below are in
    // canvas coordinates, not bitmap ones.
    TRect clip{11, 21, 13, 23};
    canvas->ClipToRect(&clip);
    TRect bounds;
    canvas->GetClipBounds(&bounds);
    EXPECT_EQ(bounds.left, 11);
    EXPECT_EQ(bounds.bottom, 23);
    canvas->FillRects(&all, 1, &halfRed);
    EXPECT_EQ(canvas->RestoreState(), kBrokkaOK);
    // Only one state was saved, so a second restore has nothing to return to and must say so.
    EXPECT_EQ(canvas->RestoreState(), kBrokkaIllegalCallSequence);
    TColor blue{0, 0, 255, 255};
    // Reaches far beyond the bitmap, so only pixel (5, 3) is painted. That pixel lies outside the
    // earlier clip, which shows that RestoreState lifted it.
    TRect corner{15, 23, 100, 100};
    canvas->FillRects(&corner, 1, &blue);

    std::unique_ptr<IPixelLock> lock;
    uint32_t* p = Pixels<uint32_t>(*bitmap, lock);
    // Red at alpha 128 over white leaves 255 * 127 / 255 = 127 (0x7F) in green and blue, while red
    // stays at 255.
    const uint32_t W = 0xFFFFFFFFu, R = 0xFFFF7F7Fu, B = 0xFF0000FFu;
    const uint32_t expected[4][6] = {{W, W, W, W, W, W}, {W, R, R, W, W, W}, {W, R, R, W, W, W}, {W, W, W, W, W, B}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(p[y * 6 + x], expected[y][x]) << x << "," << y;
}

TEST_F(Canvas, NoCallWritesOutsideTheSurface)
{
    TGuardedSurface s(16, 12);
    auto canvas = OnDC(s.dc);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Mixes values on and around the 16x12 surface with ones too large for an integer, infinities
    // and NaN; as pairs they give 144 combinations.
    const float wild[] = {-1e30f, -70000, -1, 0, 7, 15.9f, 16, 100000, 3e38f, inf, -inf, nan};
    TColor c{9, 9, 9, 200};
    auto rgba = Bitmap(32, 5, 5, true);
    {
        std::unique_ptr<IPixelLock> lock;
        uint32_t* p = Pixels<uint32_t>(*rgba, lock);
        std::fill(p, p + 25, 0x80FF0000u);
    }
    // Every combination draws unclipped and then inside a wild clip of its own
    // (the clip does not carry over to the next combination).
    int painted = 0;
    for (float a : wild)
        for (float b : wild) {
            // The guards are restored for each pair, so damage is reported for the pair that
            // caused it and not again for those after it.
            std::fill(s.memory.begin(), s.memory.end(), kGuard);
            for (int y = 0; y < s.height; ++y)
                std::fill(PixelSurface_Row(s.surface, y), PixelSurface_Row(s.surface, y) + s.width, 0xFF000000u);
            // Paired with RestoreState at the end of the pass, which removes the clip set in the
            // second round.
            ASSERT_EQ(canvas->SaveState(), kBrokkaOK);
            for (int clipped = 0; clipped < 2; ++clipped) {
                if (clipped) {
                    TRect inRect{a, b, a + 50, b + 50};
                    canvas->ClipToRect(&inRect);
                }
                TRect r{a, b, a + 10, b + 10};
                canvas->FillRects(&r, 1, &c);
                TPoint line[2] = {{a, b}, {b, a}};
                canvas->DrawLines(line, 1, &c, 1);
                canvas->DrawLines(line, 1, &c, 5);
                TPoint at{a, b}, src{b, a};
                TSize size{7, 3};
                fBrokka->DrawBitmapPart(canvas.get(), rgba.get(), &at, &src, &size);
                // The width is b - a and the height a - b, so for unequal finite values one side
                // is reversed, and for equal ones the rectangle is empty.
                TRect scaled{a, b, b, a};
                fBrokka->DrawBitmapInRect(canvas.get(), rgba.get(), &scaled);
            }
            ASSERT_EQ(canvas->RestoreState(), kBrokkaOK);
            EXPECT_TRUE(s.GuardsIntact()) << a << "," << b;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    painted += s.At(x, y) != 0xFF000000u ? 1 : 0;
        }
    // The draws reached the surface: the guards were really at risk.
    EXPECT_GT(painted, 1000);
    // Wild values for the device context's origin and edges too.
    gdi::SetDCOrigin(s.dc, INT32_MIN, INT32_MAX);
    // The width is 4294967295, which does not fit in int32_t, so sizes and shifted edges cannot be
    // computed in 32 bits here.
    gdi::TRect r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    gdi::DrawEdge(s.dc, &r, gdi::kEdgeSunken, gdi::kBfRect | gdi::kBfMiddle);
    gdi::AlphaFillRect(s.dc, r, 0, 100);
    gdi::TRect reversed{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    gdi::DrawEdge(s.dc, &reversed, gdi::kEdgeRaised, gdi::kBfRect | gdi::kBfAdjust | gdi::kBfMiddle);
    EXPECT_TRUE(s.GuardsIntact());
}

TEST_F(Canvas, TheDeviceContextOfAnyCanvasKeepsToItsClip)
{
    // Drawn through the canvas's device context, a fill of everything stays inside ClipToRect's rectangle.
    TGuardedSurface window(16, 12);
    auto onWindow = OnDC(window.dc);
    auto bitmap = Bitmap(32, 16, 12);
    uint32_t code = 0;
    // Origin (0, 0) makes canvas and pixel coordinates equal, so one clip and one expectation
    // serve both canvases.
    TPoint origin{};
    std::unique_ptr<ICanvas> onBitmap(fBrokka->CreateCanvasOnBitmap(bitmap.get(), &origin, nullptr, &code));
    ASSERT_EQ(code, kBrokkaOK);
    for (ICanvas* canvas : {onWindow.get(), onBitmap.get()}) {
        TRect clip{2, 3, 6, 7};
        ASSERT_EQ(canvas->ClipToRect(&clip), kBrokkaOK);
        // Taken after ClipToRect, so the context has to carry the clip that the canvas already
        // had.
        std::unique_ptr<IDeviceContext> context(canvas->GetDeviceContext(&code));
        ASSERT_EQ(code, kBrokkaOK);
        gdi::HDC dc = nullptr;
        ASSERT_EQ(context->GetHandle(&dc), kBrokkaOK);
        gdi::FillSolidRect(dc, {0, 0, 16, 12}, gdi::MakeColorRef(255, 255, 255));
    }
    std::unique_ptr<IPixelLock> lock;
    const uint32_t* bits = Pixels<uint32_t>(*bitmap, lock);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(window.At(x, y) == 0xFFFFFFFFu, inside) << "window " << x << "," << y;
            // The top byte is forced to 255 before comparing, since this bitmap has no alpha and
            // its value there is not under test.
            EXPECT_EQ((bits[y * 16 + x] | 0xFF000000u) == 0xFFFFFFFFu, inside) << "bitmap " << x << "," << y;
        }
}

TEST_F(Canvas, ABandedClipDrawsWhatItsBoxDrawsInsideItsRectangles)
{
    // Lines drawn inside a clip of several rectangles are those drawn inside the
    // clip's bounding box, less what falls outside the rectangles.
    const int w = 64, h = 48;
    gdi::TRegion region;
    // Two rectangles side by side, a wide one below and a small one bridging the gap between them,
    // so the clip changes from row to row and has holes inside its box.
    for (const gdi::TRect& r :
         {gdi::TRect{2, 2, 30, 20}, gdi::TRect{34, 2, 60, 20}, gdi::TRect{2, 25, 60, 46}, gdi::TRect{10, 21, 12, 24}})
        region = gdi::CombineRegions(region, gdi::RegionFromRect(r), gdi::kRgnOr);
    // Makes sure the region really is made of several rectangles; with a simple one the comparison
    // would prove little.
    ASSERT_GT(region.rects.size(), 3u);
    gdi::TRect box;
    gdi::GetRgnBox(&region, &box);
    gdi::TRegion boxRegion = gdi::RegionFromRect(box);
    TGuardedSurface banded(w, h), boxed(w, h);
    gdi::SelectClipRgn(banded.dc, &region);
    gdi::SelectClipRgn(boxed.dc, &boxRegion);
    std::vector<TPoint> points;
    // The products modulo 80 and 64 scatter the ends over x from -8 to 71 and y from -8 to 55, so
    // many lines cross the surface's edges. The pattern is the same on every run.
    for (int i = 0; i < 200; ++i) {
        points.push_back({float((i * 37) % 80) - 8, float((i * 23) % 64) - 8});
        points.push_back({float((i * 11) % 80) - 8, float((i * 53) % 64) - 8});
    }
    for (int i = 0; i < 20; ++i) { // and columns
        points.push_back({float(i * 3), -5});
        points.push_back({float(i * 3), 60});
    }
    const TColor white{255, 255, 255, 255};
    // Two points make a line, so the 440 points are 220 lines. The canvas is a temporary that ends
    // with the statement; the pixels stay in the surface.
    OnDC(banded.dc)->DrawLines(points.data(), uint32_t(points.size() / 2), &white, 1);
    OnDC(boxed.dc)->DrawLines(points.data(), uint32_t(points.size() / 2), &white, 1);
    int lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Inside the region the box-clipped drawing is the reference, and outside it the
            // surface's initial fill has to remain.
            const uint32_t expected = gdi::PtInRegion(&region, x, y) ? boxed.At(x, y) : 0xFF000000u;
            ASSERT_EQ(banded.At(x, y), expected) << x << "," << y;
            lit += expected == 0xFFFFFFFFu ? 1 : 0;
        }
    // Without this the test would also pass if neither surface had been drawn on.
    EXPECT_GT(lit, 300);
    EXPECT_TRUE(banded.GuardsIntact());
}

TEST_F(Canvas, LinesCoverTheExpectedPixels)
{
    struct Case
    {
        TPoint a, b;
        float width;
        const char* rows[5];
    };
    // Each row string shows one surface row, with '#' for a covered pixel. Both end points are
    // covered, so (0, 1) to (4, 1) lights five pixels. An odd width is centred on the line, while
    // width 2 at y = 2 covers rows 2 and 3.
    const Case cases[] = {
        {{0, 1}, {4, 1}, 1, {".....", "#####", ".....", ".....", "....."}},
        {{2, 4}, {2, 1}, 1, {".....", "..#..", "..#..", "..#..", "..#.."}},
        {{0, 0}, {4, 4}, 1, {"#....", ".#...", "..#..", "...#.", "....#"}},
        {{0, 0}, {4, 2}, 1, {"#....", ".##..", "...##", ".....", "....."}},
        {{2, 0}, {2, 4}, 3, {".###.", ".###.", ".###.", ".###.", ".###."}},
        {{0, 2}, {4, 2}, 2, {".....", ".....", "#####", "#####", "....."}},
        // Far-away end points are cut to the surface first, without losing the line.
        {{-1e9f, 3}, {1e9f, 3}, 1, {".....", ".....", ".....", "#####", "....."}},
        {{3e35f, 3}, {-2.5e38f, 3}, 1, {".....", ".....", ".....", "#####", "....."}},
    };
    for (const Case& c : cases) {
        // A new surface for each case, so no line shows up in the next comparison.
        TGuardedSurface s(5, 5);
        auto canvas = OnDC(s.dc);
        TColor white{255, 255, 255, 255};
        TPoint points[2] = {c.a, c.b};
        canvas->DrawLines(points, 1, &white, c.width);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(s.At(x, y) == 0xFFFFFFFFu, c.rows[y][x] == '#')
                    << "line " << (&c - cases) << " at " << x << "," << y;
        EXPECT_TRUE(s.GuardsIntact());
    }
}

TEST_F(Canvas, BlitsConvertFormatsAndBlendAlpha)
{
    uint8_t palette[1024] = {};
    // An entry is 4 bytes with red, green and blue first, so entry 7 holds 10, 20, 30 and is
    // expected as 0xFF0A141E.
    palette[7 * 4 + 0] = 10;
    palette[7 * 4 + 1] = 20;
    palette[7 * 4 + 2] = 30;
    auto indexed = Bitmap(8, 1, 1, false, palette);
    auto sixteen = Bitmap(16, 1, 1);
    auto opaque = Bitmap(32, 1, 1);
    auto rgba = Bitmap(32, 1, 1, true);
    std::unique_ptr<IPixelLock> lock;
    // Each call replaces the lock of the previous bitmap, and the reset after the last one
    // releases the final lock before anything is drawn.
    Pixels<uint8_t>(*indexed, lock)[0] = 7;
    Pixels<uint16_t>(*sixteen, lock)[0] = 0x7C1F;    // red and blue full
    Pixels<uint32_t>(*opaque, lock)[0] = 0x00123456; // the alpha byte means nothing
    Pixels<uint32_t>(*rgba, lock)[0] = 0x80FFFFFF;   // white at half alpha
    lock.reset();

    struct Case
    {
        IBitmap* source;
        uint32_t destinationDepth;
        bool destinationAlpha;
        uint32_t under;
        uint32_t expected;
    };
    // Colours are not premultiplied: white at alpha 0x80 over black gives 0x80 in each channel.
    // The five-bit channels of 0x7C1F widen from 31 to 255. Going to 16 bits, 0x12, 0x34 and 0x56
    // lose their low three bits to become 2, 6 and 10, packed as 0x08CA.
    const Case cases[] = {
        {indexed.get(), 32, false, 0, 0xFF0A141Eu},
        {sixteen.get(), 32, false, 0, 0xFFFF00FFu},
        {opaque.get(), 32, false, 0, 0xFF123456u},
        {rgba.get(), 32, false, 0xFF000000u, 0xFF808080u},
        // Onto a transparent RGBA pixel the source comes through unchanged.
        {rgba.get(), 32, true, 0x00000000u, 0x80FFFFFFu},
        {rgba.get(), 32, true, 0xFF000000u, 0xFF808080u},
        {opaque.get(), 16, false, 0, (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | (0x56 >> 3)},
    };
    for (const Case& c : cases) {
        // Three pixels wide with the blit going to the middle one, so the pixels on both sides can
        // show a write that went too far.
        auto destination = Bitmap(c.destinationDepth, 3, 1, c.destinationAlpha);
        if (c.destinationDepth == 32)
            std::fill_n(Pixels<uint32_t>(*destination, lock), 3, c.under);
        // The lock is given up before the canvas draws and taken again afterwards to read the
        // result.
        lock.reset();
        uint32_t code = 0;
        TPoint origin{};
        std::unique_ptr<ICanvas> canvas(fBrokka->CreateCanvasOnBitmap(destination.get(), &origin, nullptr, &code));
        TPoint at{1, 0}, src{0, 0};
        TSize size{1, 1};
        EXPECT_EQ(fBrokka->DrawBitmapPart(canvas.get(), c.source, &at, &src, &size), kBrokkaOK);
        if (c.destinationDepth == 32) {
            uint32_t* p = Pixels<uint32_t>(*destination, lock);
            EXPECT_EQ(p[1], c.expected) << "case " << (&c - cases);
            EXPECT_EQ(p[0], c.under);
            EXPECT_EQ(p[2], c.under);
        } else {
            EXPECT_EQ(Pixels<uint16_t>(*destination, lock)[1], c.expected) << "case " << (&c - cases);
        }
        lock.reset();
    }
}

TEST_F(Canvas, ClippedAndScaledBlits)
{
    // A 4x4 source numbered by position.
    auto source = Bitmap(32, 4, 4);
    std::unique_ptr<IPixelLock> lock;
    uint32_t* p = Pixels<uint32_t>(*source, lock);
    // The pixel at (x, y) holds y * 4 + x in its low byte, so a copied pixel tells where it came
    // from.
    for (uint32_t i = 0; i < 16; ++i)
        p[i] = 0xFF000000u | i;
    lock.reset();

    TGuardedSurface s(4, 4, 0xFF0000FFu);
    auto canvas = OnDC(s.dc);
    // A source rectangle reaching left of the source and a destination
    // reaching right of the surface: only the overlap is copied.
    TPoint at{2, 1}, src{-1, 1};
    TSize size{4, 2};
    fBrokka->DrawBitmapPart(canvas.get(), source.get(), &at, &src, &size);
    EXPECT_EQ(s.At(2, 1), 0xFF0000FFu); // the column from x -1 does not exist
    EXPECT_EQ(s.At(3, 1), 0xFF000004u); // source (0, 1)
    EXPECT_EQ(s.At(3, 2), 0xFF000008u); // source (0, 2)
    EXPECT_EQ(s.At(3, 3), 0xFF0000FFu);
    EXPECT_TRUE(s.GuardsIntact());

    // Scaling 4x4 into 2x2 takes every other pixel (the nearest to each centre).
    TRect into{0, 0, 2, 2};
    // The centres of the two destination pixels fall at 0.5 * 2 = 1 and 1.5 * 2 = 3 in the source,
    // so columns and rows 1 and 3 are taken: values 5, 7, 13 and 15.
    fBrokka->DrawBitmapInRect(canvas.get(), source.get(), &into);
    EXPECT_EQ(s.At(0, 0), 0xFF000005u);
    EXPECT_EQ(s.At(1, 0), 0xFF000007u);
    EXPECT_EQ(s.At(0, 1), 0xFF00000Du);
    EXPECT_EQ(s.At(1, 1), 0xFF00000Fu);
    // The device context's clip and origin apply to blits.
    gdi::HRGN clip = gdi::CreateRectRgn(0, 0, 1, 1);
    // Clip and origin are changed after the canvas was made, so the canvas has to follow the
    // context's current state.
    gdi::SelectClipRgn(s.dc, clip);
    gdi::SetDCOrigin(s.dc, 5, 5);
    // With the origin at (5, 5) this point is surface pixel (0, 0). The clip is not shifted by the
    // origin, so it admits exactly that pixel.
    TPoint at2{5, 5}, src2{0, 0};
    TSize size2{4, 4};
    fBrokka->DrawBitmapPart(canvas.get(), source.get(), &at2, &src2, &size2);
    EXPECT_EQ(s.At(0, 0), 0xFF000000u);
    // Still the value from the scaled blit, because the clip kept this pixel from being
    // overwritten.
    EXPECT_EQ(s.At(1, 0), 0xFF000007u);
    gdi::DeleteRgn(clip);
}

TEST_F(Canvas, DeviceContextOfABitmapCanvasDrawsEdgesIntoTheBitmap)
{
    auto bitmap = Bitmap(32, 6, 6, true);
    uint32_t code = 0;
    TPoint origin{100, 100};
    gdi::HRGN everything = gdi::CreateRectRgn(-1000, -1000, 1000, 1000);
    std::unique_ptr<ICanvas> canvas(fBrokka->CreateCanvasOnBitmap(bitmap.get(), &origin, everything, &code));
    // Deleted before any drawing, so the canvas cannot depend on the caller's region handle after
    // its creation.
    gdi::DeleteRgn(everything);
    // Leaves bitmap columns and rows 0 to 3 drawable, while the edge below is drawn around all 6x6
    // pixels.
    TRect clip{100, 100, 104, 104};
    canvas->ClipToRect(&clip);
    std::unique_ptr<IDeviceContext> context(canvas->GetDeviceContext(&code));
    gdi::HDC dc = nullptr;
    ASSERT_EQ(context->GetHandle(&dc), kBrokkaOK);
    gdi::TRect r{100, 100, 106, 106};
    gdi::DrawEdge(dc, &r, gdi::kBdrSunkenOuter, gdi::kBfRect);
    std::unique_ptr<IPixelLock> lock;
    uint32_t* p = Pixels<uint32_t>(*bitmap, lock);
    EXPECT_EQ(p[0], 0xFF808080u); // top-left in the shadow colour
    EXPECT_EQ(p[5], 0u);          // top-right lies outside the canvas's clip
    // The bottom-left corner lies on the left edge but in row 5, below the clip.
    EXPECT_EQ(p[5 * 6 + 0], 0u);
    // The canvas's pixel lock is the bitmap's memory.
    std::unique_ptr<IPixelLock> canvasLock(canvas->LockPixels(&code));
    uint32_t* q = nullptr;
    EXPECT_EQ(canvasLock->GetPixels32(&q), kBrokkaOK);
    // Both locks are held at this point, so the two pointers can be compared directly.
    EXPECT_EQ(q, p);
}

TEST_F(Canvas, SystemFontsAndOpening)
{
    const TFontRecord* a = nullptr;
    const TFontRecord* b = nullptr;
    EXPECT_EQ(fBrokka->GetSystemFont(7548, &a), kBrokkaOK);
    EXPECT_EQ(fBrokka->GetSystemFont(7548, &b), kBrokkaOK);
    // The same record is handed out each time, so callers may compare fonts by pointer and must
    // not free them.
    EXPECT_EQ(a, b);
    EXPECT_EQ(fBrokka->GetSystemFont(7549, &b), kBrokkaOK);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->bold, 1u);
    // An id beyond the known system fonts has to be refused.
    EXPECT_NE(fBrokka->GetSystemFont(7555, &b), kBrokkaOK);
    uint32_t code = 0;
    // The interface name has to match in full; a known name with an extra letter is rejected with
    // an error code.
    EXPECT_EQ(NewBrokka("IBrokkaX", &code), nullptr);
    EXPECT_EQ(code, kBrokkaInvalidArgument);
}

TEST_F(Canvas, BitmapCanvasClipIsInCanvasCoordinates)
{
    // An L-shaped clip given in canvas coordinates on a canvas whose origin is (-2, -2).
    auto bitmap = Bitmap(32, 4, 4);
    gdi::HRGN clip = gdi::CreateRectRgn(-2, -2, 0, 2);
    gdi::HRGN bottom = gdi::CreateRectRgn(-2, 1, 2, 2);
    // The left half joined with the bottom row makes the L. The first region is both an operand
    // and the destination.
    gdi::CombineRgn(clip, clip, bottom, gdi::kRgnOr);
    uint32_t code = 0;
    TPoint origin{-2, -2};
    std::unique_ptr<ICanvas> canvas(fBrokka->CreateCanvasOnBitmap(bitmap.get(), &origin, clip, &code));
    // Both handles are gone before the first fill, so the canvas has to work from its own record
    // of the clip.
    gdi::DeleteRgn(clip);
    gdi::DeleteRgn(bottom);
    TRect all{-100, -100, 100, 100};
    TColor white{255, 255, 255, 255};
    canvas->FillRects(&all, 1, &white);
    TRect bounds;
    canvas->GetClipBounds(&bounds);
    // The bounds are the box around the L, again in canvas coordinates, and so span the whole 4x4
    // bitmap although part of it is clipped away.
    EXPECT_EQ(bounds.left, -2);
    EXPECT_EQ(bounds.top, -2);
    EXPECT_EQ(bounds.right, 2);
    EXPECT_EQ(bounds.bottom, 2);
    std::unique_ptr<IPixelLock> lock;
    uint32_t* p = Pixels<uint32_t>(*bitmap, lock);
    // Canvas point (-2, -2) is pixel (0, 0), so canvas row 1, the foot of the L, appears as the
    // last bitmap row.
    const char* rows[4] = {"##..", "##..", "##..", "####"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p[y * 4 + x] == 0xFFFFFFFFu, rows[y][x] == '#') << x << "," << y;
}
