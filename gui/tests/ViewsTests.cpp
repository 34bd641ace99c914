// The framework's passive views and the bitmap view, made in a window of the library's headless
// backend and drawn into a test surface.
#include "gui/tests/TestPictures.h"
#include "gui/tests/ViewsWindowTestKit.h"

#include "gui/glue/Screens.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/views/BitmapView.h"
#include "gui/views/SplashScreen.h"
#include "gui/views/StaticViews.h"

#include <algorithm>
#include <memory>

using namespace NSTrasko;
using namespace NSGraphicsTests;
using NSSkarvGlue::AdoptView;
using NSSkarvGlue::CABCView;

namespace {

// The colour a surface pixel has where the drawn view left it alone, so comparing with it means
// "nothing was painted here".
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Fixture for the tests below. The base class supplies the 200 x 100 window, fContent as the
// parent for new views, DrawAlone for drawing one view into a surface, and the call log behind
// CountCalls.
class Views : public CViewsWindowTest
{
protected:
    Views() : CViewsWindowTest(200, 100) {}
    void SetUp() override
    {
        Pictures();
        ASSERT_NO_FATAL_FAILURE(CViewsWindowTest::SetUp());
    }
};

// The picture's pixels: red, green, blue over white, black, grey.
const uint32_t kPicture[2][3] = {{ARGB(255, 0, 0), ARGB(0, 255, 0), ARGB(0, 0, 255)},
                                 {ARGB(255, 255, 255), ARGB(0, 0, 0), ARGB(128, 128, 128)}};

} // namespace

TEST_F(Views, StaticBitmapViewShowsItsPartOfThePicture)
{
    // An empty frame takes the picture's size at the parent's origin.
    auto whole = AdoptView(new CStaticBitmapView(fContent, CRect(40, 40, 40, 40), MakePNGBitmapID(9101), "whole"));
    // The empty frame's position is dropped along with its size: the view asked for at (40, 40)
    // ends up at (0, 0).
    EXPECT_EQ(whole->GetBounds(), CRect(0, 0, 3, 2));
    EXPECT_EQ(whole->GetStateAttributeC(), kPassiveViewAttribute);
    auto bySize = AdoptView(new CStaticBitmapView(fContent, MakePNGBitmapID(9101)));
    EXPECT_EQ(bySize->GetSourceRect(), CRect(0, 0, 3, 2));
    EXPECT_EQ(bySize->GetName(), "CStaticBitmapView");

    struct Case
    {
        const char* what;
        CRect frame;
        CRect source;
        // Picture pixel shown at view column 0 of row 0, and how many columns and rows show.
        int firstColumn, columns, rows;
    };
    // In the second case the source is cut to the picture, (1, 0, 3, 2), which leaves 2 columns
    // and 2 rows starting at picture column 1. In the third the 2 x 1 view is the limit. Nothing
    // is scaled in either case.
    const Case cases[] = {
        {"whole", CRect(10, 10, 13, 12), CRect(0, 0, 3, 2), 0, 3, 2},
        {"source reaching outside", CRect(10, 10, 20, 20), CRect(1, 0, 10, 10), 1, 2, 2},
        {"source larger than the view", CRect(10, 10, 12, 11), CRect(0, 0, 3, 2), 0, 2, 1},
    };
    for (const Case& c : cases) {
        auto view = AdoptView(new CStaticBitmapView(fContent, c.frame, MakePNGBitmapID(9101), c.what));
        view->SetSourceRect(c.source);
        const auto surface = DrawAlone(*view);
        // The loops run past the largest shown part, 3 x 2, so stretching, tiling or spilling
        // would also be caught.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool shown = x < c.columns && y < c.rows;
                // All frames start at (10, 10), hence the offset. kPicture is read only for shown
                // cells, which keeps the index in range: the highest column is 1 + 1 = 2 in the
                // second case.
                EXPECT_EQ(surface->At(10 + x, 10 + y), shown ? kPicture[y][c.firstColumn + x] : kWhite)
                    << c.what << " " << x << ", " << y;
            }
    }

    // The no-bitmap ID empties the source and draws nothing.
    whole->SetBitmap(CBitmapID());
    EXPECT_TRUE(whole->GetSourceRect().IsEmpty());
    const auto surface = DrawAlone(*whole);
    // The alpha byte is forced to 255 before comparing, so only the colour has to be white.
    EXPECT_TRUE(std::all_of(surface->Pixels().begin(), surface->Pixels().end(),
                            [](uint32_t p) { return (p | 0xFF000000u) == kWhite; }));
}

TEST_F(Views, FramedBitmapSitsInsideASunkenEdge)
{
    // The 5 x 4 frame is the 3 x 2 picture plus one pixel of edge on each side, so the picture
    // starts at (21, 31).
    auto view =
        AdoptView(new CFramedStaticBitmapView(fContent, CRect(20, 30, 25, 34), "framed", MakePNGBitmapID(9101)));
    const auto surface = DrawAlone(*view);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(surface->At(21 + x, 31 + y), kPicture[y][x]) << x << ", " << y;
    // A sunken outer edge: shadow at the top and left, highlight at the bottom and right.
    EXPECT_EQ(surface->At(20, 30), CColor::ButtonShadow().red * 0x010101u | 0xFF000000u);
    EXPECT_EQ(surface->At(24, 33), ARGB(255, 255, 255));
    EXPECT_NE(surface->At(22, 30), kWhite);
}

TEST_F(Views, StaticTextDimsWhileDisabledAndIgnoresClicks)
{
    // Counts the clicks passed on and reports each as handled. It is declared before the view,
    // which is given a bare pointer to it and calls it later.
    struct CHandler final : IStaticTextViewClickHandler
    {
        bool TextClicked(CStaticTextView*, const NSSkarv::TMouseEvent*) override { return ++fClicks, true; }
        int fClicks = 0;
    } handler;
    auto view = AdoptView(new CStaticTextView(fContent, CRect(0, 0, 200, 100), u"MMMM", CFontSpec(u"Segoe UI", 48),
                                              CStaticTextView::kSingleLine, &handler, "text"));
    // Draws the view afresh and returns the lowest green value found: 0 when some pixel is fully
    // black, 255 when no text shows. The large font gives strokes wide enough to contain fully
    // covered pixels.
    auto darkest = [&] {
        const auto surface = DrawAlone(*view);
        uint32_t least = 255;
        for (uint32_t p : surface->Pixels())
            least = std::min(least, (p >> 8) & 0xFF);
        return least;
    };
    NSSkarv::TMouseEvent click{};
    click.fKind = 44;
    EXPECT_EQ(darkest(), 0u);
    EXPECT_TRUE(view->MouseEvent(&click));

    view->SetVisible(false); // the enabled flag
    // Disabled text is still drawn, only lighter: its darkest pixel rises from 0 to 126.
    EXPECT_EQ(darkest(), 126u);
    EXPECT_FALSE(view->MouseEvent(&click));
    EXPECT_EQ(handler.fClicks, 1);
    // Disabling leaves the mouse area as it was; the click is refused in MouseEvent, not by
    // shrinking the rectangles.
    EXPECT_EQ(view->GetMouseRects(), std::vector<CRect>{CRect(0, 0, 200, 100)});

    // Setters redraw only on a change; the dimming flag only while disabled.
    fControl->ClearCallLog();
    view->SetText(u"MMMM");
    // Opaque black is already the colour in use, so this counts as no change.
    view->SetColour(CColor(0, 0, 0, 255));
    EXPECT_EQ(CountCalls("InvalidateRect"), 0u);
    // The view is still disabled here, so switching dimming off alters its look and needs one
    // redraw.
    view->SetDimWhenDisabled(false);
    EXPECT_EQ(CountCalls("InvalidateRect"), 1u);
    EXPECT_EQ(darkest(), 0u);
    view->SetVisible(true);
    // Cleared after enabling the view, so that a redraw caused by SetVisible is not counted
    // against the next setter.
    fControl->ClearCallLog();
    view->SetDimWhenDisabled(true);
    EXPECT_EQ(CountCalls("InvalidateRect"), 0u);
}

TEST_F(Views, BitmapViewPicksItsPicture)
{
    auto red = std::shared_ptr<CVRAMBitmap>(CVRAMBitmap::Create32(4, 4));
    auto grey = std::shared_ptr<CVRAMBitmap>(CVRAMBitmap::Create32(4, 4));
    for (auto [bitmap, colour] : {std::pair{red, ARGB(255, 0, 0)}, std::pair{grey, ARGB(90, 90, 90)}}) {
        // The lock lasts for one pass of the loop, so neither bitmap is still locked when the view
        // draws it.
        CLockedVRAMPixels pixels(*bitmap);
        for (uint32_t y = 0; y < 4; ++y)
            std::fill_n(pixels.GetRow32(y), 4, colour);
    }
    // A 9 x 8 view at (10, 10): a 4 x 4 picture is centred at (12, 12), the spare pixel right.
    auto view = AdoptView(new CBitmapView(fContent, CRect(10, 10, 19, 18), "bitmap", CBitmapID(), false));
    // Without a picture or the fill option the view paints nothing.
    EXPECT_EQ(DrawAlone(*view)->At(14, 14), kWhite);
    view->SetFillWhenEmpty();
    EXPECT_EQ(DrawAlone(*view)->At(10, 10), ARGB(0, 0, 0));

    view->SetImage(red);
    auto surface = DrawAlone(*view);
    EXPECT_EQ(surface->At(12, 12), ARGB(255, 0, 0));
    EXPECT_EQ(surface->At(15, 15), ARGB(255, 0, 0));
    // The picture covers columns 12 to 15: of the 5 spare columns 2 go left and 3 right. The area
    // around it stays white although the fill is switched on, since the fill applies only when
    // there is no picture.
    EXPECT_EQ(surface->At(16, 12), kWhite);
    EXPECT_EQ(surface->At(11, 12), kWhite);

    // A disabled view shows its disabled picture, over a bitmap ID too.
    view->SetDisabledImage(grey);
    view->SetBitmap(MakePNGBitmapID(9101));
    // The 3 x 2 picture is centred in the 9 x 8 view with 3 spare pixels at the left and top, so
    // its first pixel lands on (13, 13).
    EXPECT_EQ(DrawAlone(*view)->At(13, 13), kPicture[0][0]);
    view->SetVisible(false);
    EXPECT_EQ(DrawAlone(*view)->At(12, 12), ARGB(90, 90, 90));
    view->SetVisible(true);

    // The same ID again changes nothing; after an image it shows the bitmap again.
    fControl->ClearCallLog();
    view->SetBitmap(MakePNGBitmapID(9101));
    EXPECT_EQ(CountCalls("InvalidateRect"), 0u);
    view->SetImage(red);
    view->SetBitmap(MakePNGBitmapID(9101));
    // One redraw for each call. The shortcut for an unchanged ID must not apply while an image is
    // showing, or the bitmap would never come back.
    EXPECT_EQ(CountCalls("InvalidateRect"), 2u);
    EXPECT_EQ(DrawAlone(*view)->At(13, 13), kPicture[0][0]);

    // Framed: the fill stays inside the frame.
    auto framed = AdoptView(new CBitmapView(fContent, CRect(30, 30, 40, 40), "framed", CBitmapID(), true));
    framed->SetFillWhenEmpty();
    surface = DrawAlone(*framed);
    EXPECT_EQ(surface->At(31, 31), ARGB(0, 0, 0));
    EXPECT_NE(surface->At(30, 30), ARGB(0, 0, 0));
    // Right and bottom are exclusive, so (39, 39) is the last pixel of the view and belongs to the
    // frame.
    EXPECT_NE(surface->At(39, 39), ARGB(0, 0, 0));
}

TEST_F(Views, FramesOfBitmapAndBufferedViews)
{
    auto view = AdoptView(new CBitmapView(fContent, CRect(10, 10, 20, 20), "bitmap", CBitmapID(), false));
    fControl->ClearCallLog();
    // Both frames are 10 x 10, so the change is a shift by (5, 2) and goes through a single MoveBy
    // without setting the whole state.
    view->SetFrame(CRect(15, 12, 25, 22)); // a move alone
    EXPECT_EQ(view->GetBounds(), CRect(15, 12, 25, 22));
    EXPECT_EQ(CountCalls("IView::MoveBy"), 1u);
    EXPECT_EQ(CountCalls("IView::SetState"), 0u);
    view->SetFrame(CRect(0, 0, 30, 5));
    EXPECT_EQ(view->GetBounds(), CRect(0, 0, 30, 5));

    auto buffered = AdoptView(new CBufferedView(fContent, CRect(0, 0, 4, 4)));
    EXPECT_EQ(buffered->GetName(), "CBufferedView");
    // Right and bottom lie before left and top. The frame collapses to an empty one at its left
    // top corner instead of keeping a negative size.
    buffered->SetFrame(CRect(10, 10, 5, 5));
    EXPECT_EQ(buffered->GetBounds(), CRect(10, 10, 10, 10));
    buffered->SetFrame(CRect(20, 30, 20, 30));
    EXPECT_EQ(buffered->GetBounds(), CRect(20, 30, 20, 30));
    CRect out;
    // GetFrame hands the result back through its return value as well as taking a rectangle to
    // fill.
    EXPECT_EQ(buffered->GetFrame(out), CRect(20, 30, 20, 30));
}

TEST_F(Views, GroupBoxContent)
{
    const uint32_t etched = CUntitledGroupBoxView::kEtched;
    auto box = AdoptView(new CUntitledGroupBoxView(fContent, CRect(5, 5, 50, 40), &etched, "box"));
    // The etched border is two pixels thick on each side: 5 + 2 = 7 and 50 - 2 = 48.
    EXPECT_EQ(box->GetContentRect(), CRect(7, 7, 48, 38));
    const auto surface = DrawAlone(*box);
    // Etched: a shadow line with a highlight line inside it.
    EXPECT_EQ(surface->At(5, 20), CColor::ButtonShadow().red * 0x010101u | 0xFF000000u);
    EXPECT_EQ(surface->At(6, 20), ARGB(255, 255, 255));
    EXPECT_EQ(surface->At(20, 20), kWhite);
}

// ---- The splash screen ----

namespace {

// Builds the data for one splash screen. Margins 0 and 2 add to the width, 1 and 3 to the height.
// A display time of -1 means until a click, 0 means done at once, and a positive value is a time
// to show. An empty message produces no message view.
CSplashScreenData SplashData(int64_t displayTime, std::u16string message)
{
    CSplashScreenData data;
    data.bitmap = MakePNGBitmapID(9101);
    data.margins[0] = 10.5f;
    data.margins[1] = 20;
    data.margins[2] = 10.6f;
    data.margins[3] = 5;
    data.displayTime = displayTime;
    data.message = std::move(message);
    data.messageFrame = CRect(0, 0, 20, 10);
    data.messageFont = CFontSpec(u"Segoe UI", 9);
    data.messageColour = CColor(0, 0, 255, 255);
    data.title = u"Splash";
    return data;
}

// The returned pointer is not for the caller to delete: the tests end a splash with Close or
// WaitForSplashScreen, after which GetCurrentSplashScreen returns null.
CSplashScreen* OpenSplash(CSplashScreenData& data)
{
    return NSSkarvGlue::NewModelessDialog<CSplashScreen>(0x800000, true, data);
}

} // namespace

TEST_F(Views, SplashScreenSizeViewsAndPlace)
{
    WaitForSplashScreen(); // none: returns at once
    CSplashScreenData data = SplashData(-1, u"");
    CSplashScreen* splash = OpenSplash(data);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(GetCurrentSplashScreen(), splash);
    EXPECT_EQ(splash->GetMessageView(), nullptr);
    // 3 x 2 picture: 3 + 10.5 + 10.6 and 2 + 20 + 5, truncated.
    NSSkarv::TModelessDialogState state;
    splash->GetWindowState(state);
    NSSkarv::TIntPoint content = CSplashScreen::GetContentSize(data.bitmap, data.margins);
    // The sum is truncated once, 24.1 to 24. Truncating each margin first would give 23.
    EXPECT_EQ(content.x, 24);
    EXPECT_EQ(content.y, 27);
    // Centred on the main monitor's usable area.
    const NSSkarv::TIntRect frame = state.fPlacement.fFrame;
    const NSSkarv::TScreenInfo screens = NSSkarvUtils::GetScreenInfo();
    // A reference into screens, which therefore has to stay alive as a named variable.
    const NSSkarv::TIntRect& area = screens.fMonitors[0].fUsable;
    // Comparing sums of edges compares doubled centres without any halving. A difference of 1 is
    // the half pixel left when the spare space is odd.
    EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 1);
    splash->Close();
    EXPECT_EQ(GetCurrentSplashScreen(), nullptr);

    CSplashScreenData withText = SplashData(-1, u"Loading");
    splash = OpenSplash(withText);
    ASSERT_NE(splash->GetMessageView(), nullptr);
    EXPECT_EQ(splash->GetMessageView()->GetName(), "fMessageView");
    splash->Close();
}

TEST_F(Views, SplashScreenEndsAfterItsTimeOrAtAClick)
{
    // Display time 0: done at once, closed without dispatching events.
    CSplashScreenData now = SplashData(0, u"");
    OpenSplash(now);
    // Cleared after opening, so that the count below covers the wait alone.
    fControl->ClearCallLog();
    WaitForSplashScreen();
    EXPECT_EQ(GetCurrentSplashScreen(), nullptr);
    EXPECT_EQ(CountCalls("PumpEvents"), 0u);

    // Until a click: a press on the picture ends it, and goes on to the views below.
    CSplashScreenData untilClick = SplashData(-1, u"");
    CSplashScreen* splash = OpenSplash(untilClick);
    EXPECT_FALSE(splash->IsDone());
    NSSkarv::IWindow* window = splash->GetIWindow();
    fControl->MouseDown(window, 2, 2); // in the margin
    fControl->MouseUp(window, 2, 2);
    fControl->RunPending();
    EXPECT_FALSE(splash->IsDone());
    // The left margin is 10.5 and the top one 20, so (12, 21) falls inside the 3 x 2 picture.
    fControl->MouseDown(window, 12, 21);
    fControl->MouseUp(window, 12, 21);
    fControl->RunPending();
    EXPECT_TRUE(splash->IsDone());
    // The click only marks the splash as done; the window still exists for IsDone, and this call
    // closes it.
    WaitForSplashScreen();
    EXPECT_EQ(GetCurrentSplashScreen(), nullptr);

    // A display time counts from construction.
    CSplashScreenData later = SplashData(100000, u"");
    splash = OpenSplash(later);
    EXPECT_EQ(splash->GetDisplayTime(), 100000);
    EXPECT_FALSE(splash->IsDone());
    // Closed directly, because waiting for it would last until the display time has run out.
    splash->Close();
}
