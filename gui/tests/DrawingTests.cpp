/*
 * Draws through the canvas stack onto small test surfaces and checks the outcome in two ways: by
 * reading pixels back and by looking at the library calls a recorder noted. A canvas is pushed for
 * the draw tools first, a context then draws to whatever is on top, and the canvas is popped last.
 * Scopes and fixture destructors keep that order. The later tests cover frames, translucent fills,
 * font resolution and text placement, where expected positions come from measured text.
 */
#include "gui/tests/GraphicsTestSupport.h"

#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Fonts.h"
#include "gui/graphics/Frames.h"

#include "base/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NSTrasko;
using namespace NSGraphicsTests;
using NSBrokka::ICanvas;

namespace {

const CColor kBlack(0, 0, 0, 255);
const CColor kRed(255, 0, 0, 255);

} // namespace

// ---- Canvas stack ----

TEST(CanvasStack, SameDeviceContextSharesOneCanvas)
{
    CRecordingBrokka brokka;
    CTestSurface surface(20, 20);
    CTestDrawTools first(surface), second(surface);
    PushScreenCanvas(&first);
    const std::weak_ptr<CBrokkaCanvas> canvas = GetCurrentBrokkaCanvas();
    // Both draw tools sit on one surface and so give the same device context. The second push adds
    // a stack entry but makes no new canvas, hence a depth of 2 with a count of 1, and the canvas
    // lives until the second pop.
    PushScreenCanvas(&second);
    EXPECT_EQ(GetCanvasStackDepth(), 1u + 1u);
    EXPECT_EQ(GetCurrentBrokkaCanvas(), canvas.lock());
    EXPECT_EQ(brokka.fCanvasesOnDeviceContexts, 1);
    PopCanvas();
    EXPECT_FALSE(canvas.expired());
    PopCanvas();
    EXPECT_TRUE(canvas.expired());
    EXPECT_EQ(GetCanvasStackDepth(), 0u);
    PopCanvas(); // an empty stack is left alone
    EXPECT_EQ(GetCanvasStackDepth(), 0u);
    EXPECT_THROW(GetCurrentCanvas(), std::logic_error);
}

TEST(CanvasStack, AnotherWindowStacksOnTop)
{
    CTestSurface one(10, 10), two(10, 10);
    CTestDrawTools toolsOne(one), toolsTwo(two);
    CScreenDrawing drawingOne(&toolsOne);
    ICanvas* first = GetCurrentCanvas();
    {
        CScreenDrawing drawingTwo(&toolsTwo);
        EXPECT_NE(GetCurrentCanvas(), first);
        EXPECT_TRUE(IsCurrentDrawTools(&toolsTwo));
    }
    EXPECT_EQ(GetCurrentCanvas(), first);
}

TEST(CanvasStack, FailedBindingPushesNothing)
{
    CRecordingBrokka brokka;
    CTestSurface surface(10, 10), other(10, 10);
    CTestDrawTools tools(surface), otherTools(other);
    CScreenDrawing drawing(&tools);
    const auto top = GetCurrentBrokkaCanvas();
    // The failing push uses a second surface on purpose: tools on the first one would share its
    // canvas and never reach the call that is set to fail.
    brokka.fFailCanvasOnDeviceContext = NSBrokka::kBrokkaBadAlloc;
    EXPECT_THROW(PushScreenCanvas(&otherTools), std::bad_alloc);
    brokka.fFailCanvasOnDeviceContext = 0;
    otherTools.fFailDeviceContext = true;
    EXPECT_THROW(PushScreenCanvas(&otherTools), std::invalid_argument);
    EXPECT_EQ(GetCanvasStackDepth(), 1u);
    EXPECT_EQ(GetCurrentBrokkaCanvas(), top);
}

TEST(CanvasStack, OffscreenContextIsCurrentForItsLife)
{
    CTestSurface surface(10, 10);
    CTestDrawTools tools(surface);
    CScreenDrawing drawing(&tools);
    ICanvas* window = GetCurrentCanvas();
    const auto bitmap = CVRAMBitmap::Create32(8, 8);
    COffscreen offscreen(*bitmap, CPoint(0, 0));
    {
        // The context puts the offscreen's canvas on the stack and takes it off at the end of this
        // scope, so the window's canvas is covered only while the context lives.
        CDrawContext context(offscreen);
        EXPECT_EQ(GetCurrentCanvas(), offscreen.GetCanvas());
        EXPECT_EQ(context.GetCanvas(), offscreen.GetCanvas());
        // An offscreen canvas never makes a canvas of its own.
        EXPECT_EQ(GetCurrentBrokkaCanvas()->GetCanvas(), offscreen.GetCanvas());
        CDrawContext inner(&tools); // a view drawn into the offscreen finds it on top
        EXPECT_EQ(inner.GetCanvas(), offscreen.GetCanvas());
    }
    EXPECT_EQ(GetCurrentCanvas(), window);
}

TEST(CanvasStack, SuspendClosesAndResumeReopens)
{
    CTestSurface surface(10, 10);
    CTestDrawTools tools(surface);
    CBrokkaCanvas canvas(&tools);
    ASSERT_NE(canvas.GetCanvas(), nullptr);
    // Suspensions nest: after two of them one resume still leaves no canvas, and the second brings
    // it back on the same device context.
    canvas.Suspend();
    canvas.Suspend();
    EXPECT_EQ(canvas.GetCanvas(), nullptr);
    canvas.Resume();
    EXPECT_EQ(canvas.GetCanvas(), nullptr);
    canvas.Resume();
    EXPECT_NE(canvas.GetCanvas(), nullptr);
    EXPECT_EQ(canvas.GetDeviceContext(), surface.DC());
}

// ---- Drawing context ----

TEST(DrawContext, ThreePointsDrawOneSegment)
{
    CTestSurface surface(10, 10);
    CTestDrawTools tools(surface);
    CScreenDrawing drawing(&tools);
    CDrawContext context(&tools);
    // Points are taken in pairs, two to a segment. The third has no partner and is dropped, so
    // nothing runs down from (8, 1) to (8, 8).
    context.DrawLines({CPoint(1, 1), CPoint(8, 1), CPoint(8, 8)}, kBlack, 1);
    for (int x = 1; x <= 8; ++x)
        EXPECT_EQ(surface.At(x, 1), ARGB(0, 0, 0)) << x;
    for (int y = 2; y <= 8; ++y)
        EXPECT_EQ(surface.At(8, y), ARGB(255, 255, 255)) << y;
}

TEST(DrawContext, EmptyShapesMakeNoCalls)
{
    CRecordingBrokka brokka;
    CTestSurface surface(10, 10);
    CTestDrawTools tools(surface);
    CScreenDrawing drawing(&tools);
    CDrawContext context(&tools);
    // These calls have nothing to work on: no area, no points, no text, or a zero or negative
    // size. They must return before the library is reached, since a single recorded call fails the
    // check below.
    context.FillRect(CRect(5, 5, 5, 9), kBlack);
    context.ClipToRect(CRect(3, 3, 3, 3));
    context.DrawLines({}, kBlack, 1);
    context.DrawSegments({}, kBlack, 1);
    const auto bitmap = CVRAMBitmap::Create32(4, 4);
    context.DrawImagePart(0, 0, *bitmap, 0, 0, 0, 4);
    context.DrawImagePart(0, 0, *bitmap, 0, 0, 4, -1);
    context.DrawTextAt(0, 0, u"", CFontSpec(u"Arial", 12), kBlack);
    context.DrawTextInRect(CRect(5, 0, 5, 10), u"text", CFontSpec(u"Arial", 12), kTextAlignLeft, kBlack);
    EXPECT_TRUE(brokka.fCalls.empty());
    {
        CScopedClip clip(context, CRect(2, 2, 2, 8)); // an empty clip leaves the clip as it was
        context.FillRect(CRect(0, 0, 10, 10), kRed);
    }
    EXPECT_EQ(surface.At(9, 9), ARGB(255, 0, 0));
    // Non-empty rectangles only, in one call.
    context.FillNonEmptyRects({CRect(0, 0, 1, 1), CRect(1, 1, 1, 5), CRect(2, 2, 3, 3)}, kBlack);
    ASSERT_EQ(brokka.CallsNamed("FillRects").size(), 2u);
    // Index 0 is the red fill in the scope above, so index 1 is this call. The zero-width
    // rectangle in the middle is left out of its count.
    EXPECT_EQ(brokka.CallsNamed("FillRects")[1].count, 2u);
    context.DrawImagePart(3, 4, *bitmap, -2.9f, 0, 4, 4);
    ASSERT_EQ(brokka.CallsNamed("DrawBitmapPart").size(), 1u);
}

TEST(DrawContext, ClipBoundsComeFromTheDrawTools)
{
    CTestSurface surface(40, 40);
    CTestDrawTools tools(surface);
    tools.SetClip({{5, 5, 20, 20}});
    CScreenDrawing drawing(&tools);
    CDrawContext context(&tools);
    // The bounds follow the draw tools' clip and not the context's own. Intersecting the two would
    // give (5, 5, 8, 8) instead.
    context.ClipToRect(CRect(0, 0, 8, 8));
    EXPECT_EQ(context.GetClipBounds(), CRect(5, 5, 20, 20));
    CScopedClip outside(context, CRect(30, 30, 35, 35));
    EXPECT_FALSE(outside.IsEmpty());
    tools.SetClip({});
    EXPECT_EQ(context.GetClipBounds(), CRect(0, 0, -1, -1));
}

TEST(DrawContext, OffscreenDrawToolsGivePixelsAndDeviceContexts)
{
    const auto deep = CVRAMBitmap::Create32(6, 4);
    COffscreen offscreen(*deep, CPoint(10, 20));
    EXPECT_EQ(offscreen.GetOrigin(), CPoint(10, 20));
    COffscreenDrawTools tools(offscreen, CRegion(CRectBase(10, 20, 16, 24)));
    NSSkarv::TPixelAccess access{};
    ASSERT_EQ(tools.BeginPixelAccess(&access), NSSkarv::kSkarvSuccess);
    EXPECT_EQ(access.fOriginX, 10);
    EXPECT_EQ(access.fOriginY, 20);
    EXPECT_EQ(access.fWidth, 6u);
    EXPECT_EQ(access.fHeight, 4u);
    EXPECT_NE(access.fPixels32, nullptr);
    EXPECT_EQ(access.fPixels16, nullptr);
    EXPECT_EQ(tools.EndPixelAccess(), NSSkarv::kSkarvSuccess);
    gdi::HDC first = nullptr, second = nullptr;
    EXPECT_EQ(tools.BeginDeviceContext(&first), NSSkarv::kSkarvSuccess);
    EXPECT_EQ(tools.BeginDeviceContext(&second), NSSkarv::kSkarvSuccess); // replaces the first
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(tools.EndDeviceContext(), NSSkarv::kSkarvSuccess);

    const auto indexed = CVRAMBitmap::CreateIndexed(4, 4, {});
    COffscreen eightBit(*indexed, CPoint(0, 0));
    COffscreenDrawTools eightBitTools(eightBit, CRegion(kEverythingRect));
    // Reset first, or the 32-bit pointer from the earlier access could remain and spoil the null
    // checks. For an indexed bitmap the call succeeds but offers neither kind of pixels, so a
    // caller must test the pointers and not only the result.
    access = {};
    EXPECT_EQ(eightBitTools.BeginPixelAccess(&access), NSSkarv::kSkarvSuccess);
    EXPECT_EQ(access.fPixels16, nullptr);
    EXPECT_EQ(access.fPixels32, nullptr);
}

namespace {

// A scene that uses every kind of drawing the layer has.
void DrawScene(CDrawContext& context, const CVRAMBitmap& sprite)
{
    // Coordinates are the window's, and this fill runs far past the surface so that the whole
    // compared area starts from a known background. The next rectangle has fractional edges, which
    // must round alike whatever the offscreen's origin.
    context.FillRect(CRect(-50, -50, 500, 500), CColor(212, 208, 200, 255));
    context.FillRect(CRect(12.4f, 8.6f, 70.2f, 30.5f), CColor(10, 40, 200, 255));
    context.FillRect(CRect(30, 20, 90, 60), CColor(250, 0, 0, 100));
    context.DrawLine(3, 3, 117, 77, kBlack, 1);
    context.DrawLine(5, 70, 110, 12, CColor(0, 128, 0, 255), 3);
    context.DrawSegments({{60, 5, 60, 75}, {0, 40, 120, 40}}, CColor(0, 0, 255, 180), 1);
    FrameRect(context, CRect(80, 50, 115, 75), kRed, 2);
    DrawInsetBevel(context, CRect(4, 44, 40, 66));
    DrawSunkenEdge(context, CRect(44, 44, 76, 66));
    DrawVerticalEtchedLine(context, 100, 5, 45);
    DrawHorizontalEtchedLine(context, 47, 5, 115);
    BlendFillRect(context, CRect(20, 30, 100, 50), CColor(255, 255, 0, 128));
    DrawFocusFrame(context, CRect(2, 2, 118, 78), 2);
    context.DrawImage(70, 8, sprite);
    context.DrawImageInRect(CRect(86, 8, 116, 32), sprite);
    {
        CScopedClip clip(context, CRect(0, 60, 60, 80));
        context.DrawTextAt(6, 74, u"Loop 120.0 BPM", GetSystemFontSpec(kSmallFontKind), kBlack);
    }
    context.DrawText(CRect(60, 58, 118, 76), u"Slice 12", kTextAlignRight, 1, GetSystemFontSpec(kSystemFontKind),
                     CColor(0, 0, 0, 255));
}

// Builds a sprite whose alpha, in the top byte, grows by 20 a column from 0 to 11 * 20 = 220,
// while red grows by 20 a row. One image thus tries blending at twelve strengths.
std::unique_ptr<CVRAMBitmap> MakeSprite()
{
    auto sprite = CVRAMBitmap::CreateRGBA(12, 12);
    CLockedVRAMPixels pixels(*sprite);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            pixels.GetRow32(y)[x] = (uint32_t((x * 20) & 0xFF) << 24) | (y * 20 << 16) | 0x4080;
    return sprite;
}

} // namespace

// Draws one scene twice, straight to a window and through a 100 by 70 buffer copied into place,
// and asks for equal pixels. The offscreen's origin is the area's top left, so the scene keeps its
// window coordinates in both runs.
TEST(DrawContext, OffscreenComposesExactlyAsDirectDrawing)
{
    const auto sprite = MakeSprite();
    constexpr int kW = 160, kH = 120;
    const CRect area(17, 23, 117, 93); // where the offscreen lies in the window
    CTestSurface direct(kW, kH), composed(kW, kH);
    CTestDrawTools directTools(direct), composedTools(composed);
    {
        CScreenDrawing drawing(&directTools);
        CDrawContext context(&directTools);
        DrawScene(context, *sprite);
    }
    {
        CScreenDrawing drawing(&composedTools);
        const auto buffer = CVRAMBitmap::Create32(uint32_t(area.GetWidth()), uint32_t(area.GetHeight()));
        {
            // This scope must close before the copy: while the offscreen's context lives its
            // canvas is on top of the stack, and a context made for the window would draw into the
            // buffer.
            COffscreen offscreen(*buffer, area.GetTopLeft());
            CDrawContext context(offscreen);
            DrawScene(context, *sprite);
        }
        CDrawContext window(&composedTools);
        window.DrawImage(area.left, area.top, *buffer);
    }
    int differences = 0;
    // Only the area is compared, since the composed surface gets nothing outside it. Each mismatch
    // is counted, but only the first four are printed.
    for (int y = int(area.top); y < int(area.bottom); ++y)
        for (int x = int(area.left); x < int(area.right); ++x)
            if (direct.At(x, y) != composed.At(x, y) && ++differences < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": " << direct.At(x, y) << " against "
                              << composed.At(x, y);
    EXPECT_EQ(differences, 0);
    // The scene really drew something in the area: text, the sprite, lines.
    EXPECT_NE(direct.At(70 + 11, 8 + 11), ARGB(212, 208, 200));
}

// ---- Frames and fills ----

namespace {

// Gives a test a 40 by 40 surface with its canvas pushed and a context ready to draw. Two may live
// in one test, because locals are destroyed in reverse order and so pop the stack correctly.
struct CFrameCanvas
{
    explicit CFrameCanvas(uint32_t background = ARGB(0, 0, 255)) : surface(40, 40, background), tools(surface)
    {
        PushScreenCanvas(&tools);
        context = std::make_unique<CDrawContext>(&tools);
    }
    ~CFrameCanvas()
    {
        // Released by hand: members are destroyed only after this body, which would be after the
        // canvas was popped.
        context.reset();
        PopCanvas();
    }
    CTestSurface surface;
    CTestDrawTools tools;
    std::unique_ptr<CDrawContext> context;
};

} // namespace

TEST(Frames, FrameRectFillsWhatIsTooSmallForBands)
{
    CFrameCanvas small;
    FrameRect(*small.context, CRect(0, 0, 9, 30), kRed, 5);
    EXPECT_EQ(small.surface.At(4, 15), ARGB(255, 0, 0));
    CFrameCanvas wide;
    // Two bands of 5 leave columns 5 and 6 of the 12 open, whereas the 9 columns above have no
    // room for both. The points below are two corners and the inner edges of the bands: 4 and 7
    // across, 4 and 25 down.
    FrameRect(*wide.context, CRect(0, 0, 12, 30), kRed, 5);
    EXPECT_EQ(wide.surface.At(6, 15), ARGB(0, 0, 255));
    for (auto [x, y] : {std::pair{0, 0}, {11, 29}, {4, 15}, {7, 15}, {6, 4}, {6, 25}})
        EXPECT_EQ(wide.surface.At(x, y), ARGB(255, 0, 0)) << x << ", " << y;
    EXPECT_EQ(wide.surface.At(12, 15), ARGB(0, 0, 255));
}

TEST(Frames, ClassicListBoxFrameIsAnInsetBevel)
{
    {
        CFrameCanvas canvas;
        DrawListBoxFrame(*canvas.context, CRect(2, 3, 22, 13), true, false, false);
        const uint32_t grey = ARGB(119, 119, 119), white = ARGB(255, 255, 255), blue = ARGB(0, 0, 255);
        struct Case
        {
            int x, y;
            uint32_t colour;
        };
        // Right and bottom are exclusive, so the last column is 21 and the last row 12. White owns
        // the corners it shares with grey, (21, 3) and (2, 12), and the grey lines stop one pixel
        // short of them.
        const Case cases[] = {{2, 3, grey},   {10, 3, grey},  {20, 3, grey},   {2, 11, grey}, {21, 3, white},
                              {21, 8, white}, {2, 12, white}, {10, 12, white}, {10, 8, blue}, {22, 8, blue}};
        for (const Case& c : cases)
            EXPECT_EQ(canvas.surface.At(c.x, c.y), c.colour) << c.x << ", " << c.y;
        EXPECT_EQ(GetListBoxFrameInset(), 1.0f);
    }
    CFrameCanvas filled;
    DrawListBoxFrame(*filled.context, CRect(2, 3, 22, 13), false, true, true);
    EXPECT_EQ(filled.surface.At(10, 8), ARGB(255, 255, 255)); // window colour inside
    EXPECT_EQ(filled.surface.At(1, 8), ARGB(10, 36, 106));    // the focus ring outside
}

TEST(Frames, FocusFrames)
{
    {
        CFrameCanvas canvas;
        DrawFocusFrame(*canvas.context, CRect(5, 5, 25, 25), 2);
        const uint32_t highlight = ARGB(10, 36, 106);
        EXPECT_EQ(canvas.surface.At(5, 10), highlight);
        EXPECT_EQ(canvas.surface.At(6, 10), highlight);
        EXPECT_EQ(canvas.surface.At(7, 10), ARGB(0, 0, 255));
    }
    CFrameCanvas none;
    DrawFocusFrame(*none.context, CRect(5, 5, 25, 25), 0);
    EXPECT_EQ(none.surface.At(5, 5), ARGB(0, 0, 255));
}

TEST(Frames, TranslucentFills)
{
    CFrameCanvas canvas;
    // The size is cut, not the far edge: 34.1 - 30.2 = 3.9 gives three rows, 30 to 32. Cutting the
    // bottom edge to 34 would also have filled row 33, which the last check of this group rules
    // out.
    BlendFillRect(*canvas.context, CRect(30.7f, 30.2f, 35.9f, 34.1f), CColor(200, 100, 0, 128));
    // Exact x * a / 255 over (0, 0, 255): 100, 50, 127; left and top truncated, the size too.
    EXPECT_EQ(canvas.surface.At(30, 30), ARGB(100, 50, 127));
    EXPECT_EQ(canvas.surface.At(34, 32), ARGB(100, 50, 127));
    EXPECT_EQ(canvas.surface.At(35, 32), ARGB(0, 0, 255));
    EXPECT_EQ(canvas.surface.At(30, 33), ARGB(0, 0, 255));

    BlendFrameRect(*canvas.context, CRect(0, 0, 20, 20), CColor(255, 255, 255, 255), 3);
    EXPECT_EQ(canvas.surface.At(2, 10), ARGB(255, 255, 255));
    EXPECT_EQ(canvas.surface.At(3, 10), ARGB(0, 0, 255));
    // The white frame ends at column 2, so this pixel is still blue. The result is 255 / 3 = 85,
    // the mean of the three channels, which is the same for the red fill and the blue beneath.
    BlendFillRectTowardGrey(*canvas.context, CRect(5, 5, 6, 6), 255, CColor(255, 0, 0, 0), 255);
    EXPECT_EQ(canvas.surface.At(5, 5), ARGB(85, 85, 85));
}

TEST(Frames, EdgesAndEtchedLines)
{
    CFrameCanvas canvas(ARGB(212, 208, 200));
    DrawSunkenEdge(*canvas.context, CRect(2, 2, 12, 12));
    EXPECT_EQ(canvas.surface.At(2, 5), ARGB(128, 128, 128));  // outer shadow
    EXPECT_EQ(canvas.surface.At(11, 5), ARGB(255, 255, 255)); // outer highlight
    DrawVerticalEtchedLine(*canvas.context, 20.5f, 2, 12);
    EXPECT_EQ(canvas.surface.At(20, 5), ARGB(128, 128, 128));
    EXPECT_EQ(canvas.surface.At(21, 5), ARGB(255, 255, 255));
    DrawHorizontalEtchedLine(*canvas.context, 30, 2, 12);
    EXPECT_EQ(canvas.surface.At(5, 30), ARGB(128, 128, 128));
    EXPECT_EQ(canvas.surface.At(5, 31), ARGB(255, 255, 255));
    EXPECT_EQ(GetEdgeFrameWidth(), 2.0f);
}

// ---- Fonts and text ----

TEST(Fonts, SystemFontsResolveFromTheTable)
{
    const CFontSpec small(kSmallFontKind);
    EXPECT_EQ(small.GetFaceName(), u"Small Fonts");
    EXPECT_EQ(small.GetSize(), 8.0f);
    EXPECT_FALSE(small.IsBold());
    // The resolution is shared by later lookups. At 120 the scaled kind gives 9 * 120 / 72 = 15,
    // while the unscaled kind stays at 9 * 96 / 72 = 12.
    gdi::SetScreenDpi(120);
    const CFontSpec unscaled(kUnscaledFontKind), scaled(kSystemFontKind), bold(kSystemBoldFontKind);
    EXPECT_EQ(unscaled.GetFaceName(), u"Segoe UI");
    EXPECT_EQ(unscaled.GetSize(), float(NSCorvel::MulDiv(9, 96, 72)));
    EXPECT_EQ(scaled.GetSize(), 15.0f);
    EXPECT_TRUE(bold.IsBold());
    gdi::SetScreenDpi(96);
    SetWindowsVistaOrLater(false);
    EXPECT_EQ(scaled.GetFaceName(), u"MS Shell Dlg 2"); // resolved again for the other version
    // Resolution and version both changed under this one object: 8 * 96 / 72 is 10.67, which
    // MulDiv turns into a whole number. Code that had stored the earlier 15 would now be out of
    // date.
    EXPECT_EQ(scaled.GetSize(), float(NSCorvel::MulDiv(8, 96, 72)));
    RefreshWindowsVersion();
    EXPECT_EQ(scaled.GetMode(), 0u);
    try {
        CFontSpec bad(19855);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid system font kind");
    }
}

TEST(Fonts, Equality)
{
    EXPECT_EQ(CFontSpec(u"Arial", 10, false, false, false, 5).GetMode(), 0u);
    EXPECT_EQ(CFontSpec(u"Arial", 10, false, false, false, 2).GetMode(), 2u);
    // Face names compare without regard to case, but sizes exactly: 12 and 12.5 are different
    // fonts.
    EXPECT_TRUE(CFontSpec(u"Segoe UI", 12).IsEqual(CFontSpec(u"segoe ui", 12)));
    EXPECT_FALSE(CFontSpec(u"Segoe UI", 12).IsEqual(CFontSpec(u"Segoe UI", 12, true, false, false, 0)));
    EXPECT_FALSE(CFontSpec(u"Segoe UI", 12).IsEqual(CFontSpec(u"Segoe UI", 12.5f)));
    EXPECT_TRUE(CFontSpec(kSystemFontKind).IsEqual(GetSystemFontSpec(kSystemFontKind)));
    EXPECT_FALSE(CFontSpec(kSystemFontKind).IsEqual(CFontSpec(kApplicationFontKind)));
    // A system font against the explicit font it resolves to.
    EXPECT_TRUE(CFontSpec(kSmallFontKind).IsEqual(CFontSpec(u"SMALL FONTS", 8)));
    const std::u16string longFace(300, u'x');
    EXPECT_EQ(CFontSpec(longFace, 9).GetFaceName().size(), 255u);
}

namespace {

// Readies a surface, a context and a measured line for the text tests. The recorder is declared
// first, so it exists before the canvas is made and outlives the other members. Metrics and width
// are measured instead of written down, because they depend on the font in use.
struct CTextFixture
{
    CTextFixture() : surface(200, 60), tools(surface)
    {
        PushScreenCanvas(&tools);
        context = std::make_unique<CDrawContext>(&tools);
        const CCanvasTextMeasurer measurer(*context);
        metrics = measurer.GetFontMetrics(font);
        width = measurer.MeasureText(text, font).x;
    }
    ~CTextFixture()
    {
        context.reset();
        PopCanvas();
    }
    CRecordingBrokka brokka;
    CTestSurface surface;
    CTestDrawTools tools;
    std::unique_ptr<CDrawContext> context;
    CFontSpec font{u"Segoe UI", 12};
    std::u16string text{u"Tempo 120.000"};
    TFontMetrics metrics;
    float width{0};
};

} // namespace

TEST(Text, DrawTextPlacesTheLineByAlignment)
{
    CTextFixture f;
    ASSERT_GT(f.width, 20);
    ASSERT_GT(f.metrics.lineHeight, 0);
    const CRect rect(10, 5, 150, 45);
    // The line is centred down the rectangle on whole pixels: a line height of 15 leaves 25 of the
    // 40, half is 12.5, and the top is 5 + 12 = 17. The recorded y adds the ascent, since text is
    // placed by its baseline.
    const float top = rect.top + std::floor((rect.GetHeight() - f.metrics.lineHeight) * 0.5f);
    struct Case
    {
        uint32_t alignment;
        float left;
    };
    // Centring rounds down too: a text width of 75 leaves 65, so the line starts at 10 + 32 = 42.
    // An unknown alignment such as 999 falls back to left.
    const Case cases[] = {{kTextAlignLeft, 10},
                          {kTextAlignCentre, 10 + std::floor((140 - f.width) * 0.5f)},
                          {kTextAlignRight, 150 - f.width},
                          {999, 10}};
    for (const Case& c : cases) {
        f.brokka.fCalls.clear();
        f.context->DrawText(rect, f.text, c.alignment, 1, f.font, CColor(0, 0, 0, 255));
        const auto items = f.brokka.CallsNamed("DrawTextItems");
        ASSERT_EQ(items.size(), 1u) << c.alignment;
        EXPECT_EQ(items[0].x, c.left) << c.alignment;
        EXPECT_EQ(items[0].y, top + f.metrics.ascent) << c.alignment;
    }
    // Right aligned: the text ends on the right edge.
    f.brokka.fCalls.clear();
    f.context->DrawText(rect, f.text, kTextAlignRight, 0, f.font, CColor(0, 0, 0, 255));
    EXPECT_EQ(f.brokka.CallsNamed("DrawTextItems")[0].x + f.width, rect.right);
}

TEST(Text, ModesShortenOnlyWhatDoesNotFit)
{
    CTextFixture f;
    // Exactly as wide as the text, the limit at which nothing needs shortening. The rectangle
    // below is one pixel narrower and tips it over.
    const CRect exact(0, 0, f.width, 20);
    f.context->DrawText(exact, f.text, kTextAlignRight, 1, f.font, CColor(0, 0, 0, 255));
    EXPECT_EQ(f.brokka.CallsNamed("DrawTextItems").size(), 1u);
    EXPECT_TRUE(f.brokka.CallsNamed("DrawTextTruncated").empty());

    const CRect narrow(4, 0, 4 + f.width - 1, 20);
    for (uint32_t mode : {1u, 2u}) {
        f.brokka.fCalls.clear();
        f.context->DrawText(narrow, f.text, kTextAlignCentre, mode, f.font, CColor(0, 0, 0, 255));
        const auto truncated = f.brokka.CallsNamed("DrawTextTruncated");
        ASSERT_EQ(truncated.size(), 1u);
        // Modes 1 and 2 both shorten and differ only in the flag passed on. Mode 0, further down,
        // draws the full line even though it does not fit.
        EXPECT_EQ(truncated[0].flag, mode == 2 ? 1u : 0u);
        EXPECT_EQ(truncated[0].maxWidth, narrow.GetWidth());
        EXPECT_EQ(truncated[0].x, 4); // the box keeps the rectangle's width
    }
    f.brokka.fCalls.clear();
    f.context->DrawText(narrow, f.text, kTextAlignLeft, 0, f.font, CColor(0, 0, 0, 255));
    EXPECT_EQ(f.brokka.CallsNamed("DrawTextItems").size(), 1u);
    EXPECT_TRUE(f.brokka.CallsNamed("DrawTextTruncated").empty());

    // The library draws a shortened line no wider than its room.
    f.context->FillRect(CRect(0, 0, 200, 60), CColor(255, 255, 255, 255));
    f.context->DrawText(CRect(0, 0, 40, 20), f.text, kTextAlignLeft, 1, f.font, CColor(0, 0, 0, 255));
    // Any pixel that is not white counts as text, which is why the surface was filled first. A
    // blank line leaves -1 and fails the lower bound.
    int rightmost = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (f.surface.At(x, y) != ARGB(255, 255, 255))
                rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, 10);
    EXPECT_LT(rightmost, 40);
}

TEST(Text, MeasurersAgree)
{
    CTextFixture f;
    // This measurer is given no canvas, yet must agree exactly with the one tied to the context,
    // or a layout worked out beforehand would not match what is drawn.
    const CViewFontAndTextMeasurer library;
    EXPECT_EQ(library.MeasureText(f.text, f.font).x, f.width);
    EXPECT_EQ(library.GetFontMetrics(f.font).ascent, f.metrics.ascent);
    // At 40 pixels the words wrap, so the height must exceed that of a single line.
    EXPECT_GT(library.MeasureTextInWidth(u"one two three four five six", f.font, kTextAlignLeft, 40),
              f.metrics.lineHeight);
    f.context->DrawTextInRect(CRect(0, 0, 100, 40), f.text, f.font, kTextAlignCentre, CColor(0, 0, 0, 255));
    ASSERT_EQ(f.brokka.CallsNamed("DrawTextInRect").size(), 1u);
    EXPECT_EQ(f.brokka.CallsNamed("DrawTextInRect")[0].flag, kTextAlignCentre);
}
