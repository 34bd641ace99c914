// Program views over the library: construction and the view map, frames and state, the
// behaviour proxy's barriers, and input reaching a view.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/CViewBehaviorProxy.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/Frames.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace NSSkarv;
using namespace NSSkarvGlue;
using namespace NSGlueTest;
using NSTrasko::CRect;

namespace {

struct CWindowData
{
    CLog* fLog;
    // Called from the document's constructor, so a test can add its views while the window is
    // still being made; an empty function adds none.
    std::function<void(CABCWindow&)> fBuild;
};

class CTestDocument : public CABCDocumentWindow
{
public:
    CTestDocument(IDocumentWindow* kind, CWindowData& data) : CABCDocumentWindow(kind, {400, 300}, u"Views")
    {
        // The base is complete here, so the builder can already ask for the content view.
        if (data.fBuild)
            data.fBuild(*this);
    }
    std::vector<std::shared_ptr<CABCView>> fViews;
};

// A view whose constructor fails after the base has made the native view.
class CFailingView : public CABCView
{
public:
    explicit CFailingView(CABCView* parent) : CABCView(parent, CRect(0, 0, 10, 10), "failing")
    {
        // Thrown from the constructor body, so C++ runs the base's destructor but not this
        // class's; the base alone has to end the native view.
        throw std::runtime_error("half made");
    }
};

// A lies in the content view and C in A. C's frame counts from A's corner, so in the window C
// starts at 10 + 20 = 30 and ends at 10 + 60 = 70 both ways.
class GlueViews : public CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base's set-up returns from that function only; the wrapper stops
        // this one as well, before it makes a window without the library.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        CWindowData data{&fLog, [&](CABCWindow& window) {
                             fContent = window.GetContentView();
                             fA = AdoptView(new CColourView(fContent, CRect(10, 10, 110, 110), "A", 0xFFFF0000, fLog));
                             fC = AdoptView(new CColourView(fA.get(), CRect(20, 20, 60, 60), "C", 0xFF0000FF, fLog));
                         }};
        fWindow = NewDocumentWindow<CTestDocument>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        // Drops the calls made while building the window, so that the counts in a test cover its
        // own steps.
        fControl->ClearCallLog();
    }
    void TearDown() override
    {
        // The child goes before its parent, and both before the base closes the windows and
        // releases the library.
        fC.reset();
        fA.reset();
        CGlueTest::TearDown();
    }

    CTestDocument* fWindow{nullptr};
    CABCView* fContent{nullptr};
    std::shared_ptr<CColourView> fA;
    std::shared_ptr<CColourView> fC;
};

// Counts the getter's calls.
struct CCountingGetter final : IRectsGetter
{
    uint32_t AddRects(const TIntRect* rects, uint32_t count) override
    {
        // Counted apart from the rectangles, so a call with an empty list differs from no call.
        ++fCalls;
        fRects.insert(fRects.end(), rects, rects + count);
        return kSkarvSuccess;
    }
    int fCalls{0};
    std::vector<TIntRect> fRects;
};

} // namespace

TEST_F(GlueViews, TheViewMapFollowsTheViewsLife)
{
    EXPECT_EQ(FindView(fA->GetIView()), fA.get());
    EXPECT_EQ(ViewFromIView(fC->GetIView()), fC.get());
    EXPECT_EQ(FindView(nullptr), nullptr);
    EXPECT_THROW(ViewFromIView(nullptr), std::range_error);
    EXPECT_EQ(fC->GetParentView(), fA.get());
    EXPECT_EQ(fA->GetParentView(), fContent);
    EXPECT_EQ(fContent->GetParentView(), nullptr);
    EXPECT_EQ(fA->GetWindow(), fWindow);
    EXPECT_EQ(fC->GetName(), "C");

    // Taken before the reset, since fC is empty afterwards; looking up the old pointer must then
    // find nothing.
    IView* native = fC->GetIView();
    fC.reset(); // the releaser ends the view and its native view
    EXPECT_EQ(FindView(native), nullptr);
    EXPECT_EQ(NSSkarvUtils::GetSubviews(fA->GetIView()).size(), 0u);
    EXPECT_LT(CallLog().find("IView::BeginDestroy C"), CallLog().find("IView::Destroy C"));
}

TEST_F(GlueViews, AHalfMadeViewLeavesNoEntryAndNoNativeView)
{
    const size_t before = NSSkarvUtils::GetSubviews(fA->GetIView()).size();
    EXPECT_THROW(CFailingView failing(fA.get()), std::runtime_error);
    EXPECT_EQ(NSSkarvUtils::GetSubviews(fA->GetIView()).size(), before);
    EXPECT_EQ(CountCalls("IView::Destroy failing"), 1u);
    // A view that never finished construction is destroyed without the BeginDestroy that an
    // adopted view gets.
    EXPECT_EQ(CountCalls("IView::BeginDestroy"), 0u);
}

TEST_F(GlueViews, FramesAreTruncatedAndWrittenOnlyWhenChanged)
{
    fA->SetBounds(CRect(10.9f, 10.2f, 110.7f, 110.0f)); // truncates to the frame it has
    EXPECT_EQ(CountCalls("IView::SetState"), 0u);
    // Truncation goes towards zero, so -0.5 becomes 0 and not -1. The right edge, -20, is then
    // raised to the left one, which gives 0,5,0,50.
    fA->SetBounds(CRect(-0.5f, 5, -20, 50)); // right before left: zero width at left
    EXPECT_EQ(fA->GetBounds(), CRect(0, 5, 0, 50));

    struct Case
    {
        CRect to;
        uint32_t answer;
        size_t moves;
        size_t writes;
    };
    // The cases build on each other: each starts from the frame the one before left. A new origin
    // costs one MoveBy and a new size one SetState; the last case changes both and still answers
    // kResized.
    const Case cases[] = {
        {CRect(0, 5, 0, 50), CABCView::kUnchanged, 0, 0},
        {CRect(10, 15, 10, 60), CABCView::kMoved, 1, 0},
        {CRect(10, 15, 40, 90), CABCView::kResized, 0, 1},
        {CRect(20, 20, 30, 30), CABCView::kResized, 1, 1},
    };
    for (const Case& c : cases) {
        fControl->ClearCallLog();
        EXPECT_EQ(fA->MoveAndResize(c.to), c.answer);
        EXPECT_EQ(fA->GetBounds(), c.to);
        EXPECT_EQ(CountCalls("IView::MoveBy"), c.moves);
        EXPECT_EQ(CountCalls("IView::SetState"), c.writes);
    }
    // The frame is now 20,20,30,30, and 20.7 and 20.1 truncate to its origin, so nothing moves.
    // The next move keeps the size of 10 by 10.
    EXPECT_FALSE(fA->MoveTo(NSTrasko::CPoint(20.7f, 20.1f)));
    EXPECT_TRUE(fA->MoveTo(NSTrasko::CPoint(0, 0)));
    EXPECT_EQ(fA->GetBounds(), CRect(0, 0, 10, 10));

    fA->SetStateAttributeC(4701);
    fA->SetStateFlags(5);
    EXPECT_EQ(fA->GetStateAttributeC(), 4701u);
    EXPECT_EQ(fA->GetStateFlags(), 5u);
    EXPECT_FALSE(fA->IsStateFlag2Set());
    // Hiding a parent also makes its child count as disabled.
    fA->SetVisible(false);
    EXPECT_FALSE(fC->IsEnabled());
}

TEST_F(GlueViews, ToolTipsUpTo1023Characters)
{
    fA->SetToolTip(std::u16string(1023, u'x'));
    EXPECT_EQ(fA->GetToolTip(), std::u16string(1023, u'x'));
    try {
        // One character too many is refused before the stored text changes, so the old tooltip
        // must survive.
        fA->SetToolTip(std::u16string(1024, u'y'));
        FAIL();
    } catch (const std::invalid_argument&) {}
    EXPECT_EQ(fA->GetToolTip(), std::u16string(1023, u'x'));
}

TEST_F(GlueViews, TheProxyForwardsOnlyOnceConnected)
{
    // The constructor already makes the native view and its proxy, but nothing owns or connects
    // the view until AdoptView.
    CColourView* loose = new CColourView(fA.get(), CRect(30, 30, 40, 40), "loose", 0xFF00FF00, fLog);
    IViewBehavior* proxy = NSSkarvUtils::GetViewBehavior(loose->GetIView());
    TMouseEvent event{};
    event.fKind = kEventMouseDown;
    // The odd starting values, 7 here and 5 for the cursor, show that the proxy itself writes 0
    // while unconnected.
    uint32_t handled = 7;
    EXPECT_EQ(proxy->MouseEvent(&event, &handled), kSkarvSuccess);
    EXPECT_EQ(handled, 0u);
    EXPECT_TRUE(fLog.empty());
    uint32_t result = 0;
    uint32_t cursorHandled = 5;
    TMouseMotionEvent motion{};
    EXPECT_EQ(proxy->GetCursor(&motion, kMouseMovedHover, &cursorHandled, &result), nullptr);
    EXPECT_EQ(result, kSkarvSuccess);
    EXPECT_EQ(cursorHandled, 0u);

    std::shared_ptr<CColourView> adopted = AdoptView(loose);
    // The same proxy now forwards: adoption connects it and does not replace it.
    EXPECT_EQ(proxy->MouseEvent(&event, &handled), kSkarvSuccess);
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(fLog, CLog{"Mouse loose 44"});
}

TEST_F(GlueViews, BarriersKeepExceptionsOutOfTheLibrary)
{
    IViewBehavior* proxy = NSSkarvUtils::GetViewBehavior(fA->GetIView());
    fA->fOnMouse = [](const TMouseEvent&) -> bool { throw std::runtime_error("mouse failed"); };
    TMouseEvent event{};
    uint32_t handled = 0;
    EXPECT_EQ(proxy->MouseEvent(&event, &handled), kSkarvSuccess);
    // A mouse handler that throws counts as having handled the event, and the library still sees
    // success.
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(fResponder.fReports, std::vector<std::string>{"mouse failed"});

    // A command handler's failure is reported the same way.
    struct CThrowingView : CColourView
    {
        using CColourView::CColourView;
        // An int is no std::exception, so this takes the barrier's path for unknown exceptions.
        void Draw(IDrawTools*) override { throw 42; }
        std::vector<CRect> GetMouseRects() override
        {
            return {CRect(0.9f, 1.9f, 10.5f, 20.99f), CRect(-1.5f, 0, 3, 4)};
        }
    };
    auto thrower = AdoptView(new CThrowingView(fA.get(), CRect(0, 0, 5, 5), "thrower", 0, fLog));
    IViewBehavior* throwerProxy = NSSkarvUtils::GetViewBehavior(thrower->GetIView());
    EXPECT_EQ(throwerProxy->Draw(nullptr), kSkarvRuntimeError);
    // Still the one report from the mouse failure: a failing Draw reaches the library as an error
    // code instead.
    EXPECT_EQ(fResponder.fReports.size(), 1u) << "the code barrier reports nothing";

    CCountingGetter getter;
    EXPECT_EQ(throwerProxy->GetMouseRects(&getter), kSkarvSuccess);
    ASSERT_EQ(getter.fRects.size(), 2u);
    EXPECT_EQ(NSSkarvTest::Rect(getter.fRects[0]), "0,1,10,20");
    // The left edge of -1.5 becomes -1, again towards zero.
    EXPECT_EQ(NSSkarvTest::Rect(getter.fRects[1]), "-1,0,3,4");

    // A view without mouse rectangles makes no call of the getter.
    auto quiet = AdoptView(new CABCView(fA.get(), CRect(0, 0, 5, 5), "quiet"));
    CCountingGetter unused;
    EXPECT_EQ(NSSkarvUtils::GetViewBehavior(quiet->GetIView())->GetMouseRects(&unused), kSkarvSuccess);
    EXPECT_EQ(unused.fCalls, 0);
}

TEST_F(GlueViews, InjectedClicksReachTheInnermostView)
{
    IWindow* window = fWindow->GetIWindow();
    // The point 30,30 is the first pixel of C and also lies in A, so it tests both the inclusive
    // edge and the choice of the inner view.
    fControl->MouseDown(window, 30, 30);
    fControl->MouseUp(window, 30, 30);
    fControl->RunPending();
    ASSERT_FALSE(fLog.empty());
    EXPECT_EQ(fLog.front(), "Mouse C 44");
    EXPECT_TRUE(NSSkarvUtils::IsTopmostViewAt(fC->GetIView(), {30, 30}));

    // The views drew themselves: C on top of A.
    PixelSurface surface{};
    ASSERT_EQ(fControl->GetSurface(window, &surface), kSkarvSuccess);
    // The mask removes the alpha byte before comparing. 15,15 lies in A but outside C, so A's red
    // shows there.
    EXPECT_EQ(NSSkarvTest::PixelAt(surface, 15, 15) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(NSSkarvTest::PixelAt(surface, 30, 30) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlueViews, InvalidationReachesTheLibraryTruncated)
{
    fA->InvalidateRect(CRect(1.9f, 2.9f, 3.9f, 4.9f));
    fA->InvalidateFrameBands(CRect(10, 10, 50, 30), 2);
    const std::string log = CallLog();
    EXPECT_NE(log.find("InvalidateRect A 1,2,3,4"), std::string::npos) << log;
    // One call for the rectangle and four for the bands of the frame.
    EXPECT_EQ(CountCalls("InvalidateRect"), 5u);
}

TEST_F(GlueViews, AnEdgeFrameRedrawsItsFourInnerBands)
{
    fControl->ClearCallLog();
    NSTrasko::InvalidateEdgeFrame(CRect(10, 20, 50, 40), *fA);
    std::vector<std::string> calls;
    const std::string log = CallLog();
    for (size_t at = log.find("InvalidateRect"); at != std::string::npos; at = log.find("InvalidateRect", at + 1))
        calls.push_back(log.substr(at, log.find('\n', at) - at));
    // Sorted as text, so the test does not depend on the order in which the bands are invalidated.
    // Each band runs the full side, so they overlap at the corners: 10,20,12,40 and 10,20,50,22
    // share 10,20,12,22.
    std::sort(calls.begin(), calls.end());
    // Two pixels wide: left, top, right and bottom.
    EXPECT_EQ(calls, (std::vector<std::string>{"InvalidateRect A 10,20,12,40", "InvalidateRect A 10,20,50,22",
                                               "InvalidateRect A 10,38,50,40", "InvalidateRect A 48,20,50,40"}));
}
