// Dragging views: mouse capture through the library, key-up bindings, and popup menus of views,
// over the headless backend with injected input.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/Menus.h"
#include "gui/glue/RunBehaviour.h"
#include "gui/glue/ViewBridge.h"
#include "gui/glue/WindowCreators.h"

#include <cstring>
#include <stdexcept>

using namespace NSSkarv;
using namespace NSSkarvGlue;
using namespace NSGlueTest;
using NSTrasko::CRect;

namespace {

// Begins a capture on a press and records what the capture tells it.
class CDragView : public CViewBridge
{
public:
    CDragView(CABCView* parent, const CRect& frame, const std::string& name, CLog& log)
        : CViewBridge(parent, frame, name), fLog(log), fName(name)
    {}
    // The capture is begun from inside the press handler, after the press itself is logged, so the
    // log shows the press first and then the answer.
    bool MouseEvent(const TMouseEvent* event) override
    {
        fLog.push_back(fName + " mouse " + std::to_string(event->fKind) + " " + std::to_string(event->fX) + "," +
                       std::to_string(event->fY));
        if (event->fKind == kEventMouseDown && fCaptureOnPress)
            fLog.push_back(fName + (BeginMouseCapture() ? " captured" : " refused"));
        return true;
    }
    void CaptureMouseMoved(const TMouseMotionEvent* event) override
    {
        // The line is logged before the throw, so a failing move still leaves its trace.
        fLog.push_back(fName + " moved " + std::to_string(event->fState.fX) + "," + std::to_string(event->fState.fY));
        if (fThrowOnMove)
            throw std::runtime_error("move failed");
    }
    void CaptureEnded(const TMouseEvent* event, uint32_t reason) override
    {
        // Comparing all the bytes with a zeroed record tells an end that came with a real mouse
        // event from one that had none to pass on.
        TMouseEvent zero;
        std::memset(&zero, 0, sizeof zero);
        const bool isZero = std::memcmp(event, &zero, sizeof zero) == 0;
        fLog.push_back(fName + " ended " + std::to_string(reason) + (isZero ? " zero" : ""));
        // Only a button event makes the view end its capture. With fEndOnButton off the capture
        // stays, which lets a test go on using it.
        if (fEndOnButton && reason == kCaptureButtonEvent)
            EndMouseCapture();
    }
    bool HandleKey(const TKeyEvent* event) override
    {
        fLog.push_back(fName + " key " + std::to_string(event->fKey.fCode));
        // The answer does not look at the key, so whatever the capture passes on counts as handled
        // once the switch is set.
        return fHandlesEscape;
    }
    void KeyUp(const TKeyRecord* combination, uint32_t) override
    {
        fLog.push_back(fName + " keyup " + std::to_string(combination->fCode));
    }

    // Refers to the log of the fixture, which has to outlive the view.
    CLog& fLog;
    std::string fName;
    bool fCaptureOnPress{true};
    bool fEndOnButton{true};
    bool fThrowOnMove{false};
    bool fHandlesEscape{false};
};

// Carries the building code through NewDocumentWindow to the window's constructor, so that each
// fixture can fill the window in its own way.
struct CWindowData
{
    std::function<void(CABCWindow&)> fBuild;
};

class CTestDocument : public CABCDocumentWindow
{
public:
    CTestDocument(IDocumentWindow* kind, CWindowData& data) : CABCDocumentWindow(kind, {400, 300}, u"Drag")
    {
        // Runs inside the constructor, when the base class is complete and the content view can be
        // asked for. The data is not kept, so a local of the caller is enough.
        data.fBuild(*this);
    }
};

class GlueInteraction : public CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function. The macro makes this
        // one stop as well, before it uses what was not set up.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        CWindowData data{[&](CABCWindow& window) {
            // The fixture shares ownership of both views, so a test can let one go early by
            // resetting its pointer.
            fA = AdoptView(new CDragView(window.GetContentView(), CRect(10, 10, 110, 110), "A", fDrags));
            fB = AdoptView(new CDragView(window.GetContentView(), CRect(200, 10, 300, 110), "B", fDrags));
        }};
        fWindow = NewDocumentWindow<CTestDocument>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fIWindow = fWindow->GetIWindow();
        // Making the window has logged calls of its own, which would upset the counts in the
        // tests.
        fControl->ClearCallLog();
    }
    void TearDown() override
    {
        // The views go first, while what the base SetUp opened is still there.
        fA.reset();
        fB.reset();
        CGlueTest::TearDown();
    }

    // Declared before the views that write to it, so it is destroyed after them.
    CLog fDrags;
    CTestDocument* fWindow{nullptr};
    IWindow* fIWindow{nullptr};
    std::shared_ptr<CDragView> fA;
    std::shared_ptr<CDragView> fB;
};

} // namespace

TEST_F(GlueInteraction, ACaptureFollowsTheMouseOutsideTheViewUntilTheButtonGoesUp)
{
    fControl->MouseDown(fIWindow, 20, 20);
    fControl->MouseMove(fIWindow, 250, 200); // over B and outside A
    fControl->MouseUp(fIWindow, 250, 200);
    fControl->RunPending();
    // The positions are those of the window: the press reads 20,20 although A starts at 10,10. The
    // release arrives as the end of the capture with a filled record, hence no "zero" and no mouse
    // line of its own.
    EXPECT_EQ(fDrags, (CLog{"A mouse 44 20,20", "A captured", "A moved 250,200", "A ended 55"}));
    EXPECT_EQ(GetCurrentMouseCapture(), nullptr);

    // A second begin while the view holds the capture: false, and the library is not asked.
    fDrags.clear();
    // With this off, the view would not end the capture by itself, and the checks below need it to
    // stay open.
    fA->fEndOnButton = false;
    fControl->AdvanceTime(2000); // a press, not a double click
    fControl->MouseDown(fIWindow, 20, 20);
    fControl->RunPending();
    ASSERT_NE(GetCurrentMouseCapture(), nullptr);
    // The press has just logged a BeginMouseCapture of its own. Without clearing, the count of
    // zero below could not hold.
    fControl->ClearCallLog();
    EXPECT_FALSE(fA->BeginMouseCapture());
    EXPECT_EQ(CountCalls("BeginMouseCapture"), 0u);
    // Another view's end is no end of A's capture.
    fB->EndMouseCapture();
    EXPECT_EQ(CountCalls("EndMouseCapture"), 0u);
    // A failing move becomes the library's code, not a report; the capture goes on.
    fA->fThrowOnMove = true;
    // A zeroed record, so the failing move is logged as "A moved 0,0".
    TMouseMotionEvent motion{};
    // The capture is called directly because its result code goes to the library and would not be
    // seen with injected input.
    EXPECT_EQ(GetCurrentMouseCapture()->MouseMoved(&motion), uint32_t(kSkarvRuntimeError));
    // The injected move that follows has to succeed, which shows that the capture survived the
    // failure.
    fA->fThrowOnMove = false;
    fControl->MouseMove(fIWindow, 30, 30);
    fControl->RunPending();
    EXPECT_TRUE(fResponder.fReports.empty());
    // Escape reaches the view; the library hears "handled" only when the view handled it.
    uint32_t answer = 0;
    TKeyEvent escape{};
    escape.fKind = 50;
    escape.fKey.fCode = kKeyEscape;
    GetCurrentMouseCapture()->KeyEvent(&escape, &answer);
    EXPECT_EQ(answer, uint32_t(kCaptureKeyNotHandled));
    fA->fHandlesEscape = true;
    GetCurrentMouseCapture()->KeyEvent(&escape, &answer);
    EXPECT_EQ(answer, uint32_t(kCaptureKeyHandled));
    // The same event with another key. The view would answer true by now, so "not handled" means
    // that the capture never asked it, and the log holds just two key lines.
    TKeyEvent other = escape;
    other.fKey.fCode = 'x';
    GetCurrentMouseCapture()->KeyEvent(&other, &answer);
    EXPECT_EQ(answer, uint32_t(kCaptureKeyNotHandled));
    // The view ends it itself: the library's deletion later does not call it again.
    fA->EndMouseCapture();
    fControl->MouseUp(fIWindow, 30, 30);
    fControl->RunPending();
    // Once the view has ended the capture, the release comes as an ordinary mouse event, 46, and
    // no "ended" line follows.
    EXPECT_EQ(fDrags, (CLog{"A mouse 44 20,20", "A captured", "A moved 0,0", "A moved 30,30", "A key 27", "A key 27",
                            "A mouse 46 30,30"}));
    EXPECT_EQ(GetCurrentMouseCapture(), nullptr);
}

TEST_F(GlueInteraction, ARefusedCaptureEndsAtOnceWithAZeroRecord)
{
    // B takes the press without capturing, so the button is down and no capture of B's is in the
    // way when A tries.
    fB->fCaptureOnPress = false;
    fControl->MouseDown(fIWindow, 210, 20);
    fControl->RunPending();
    // Kept for comparison: a refused begin has to leave the current capture as it was.
    CViewBridgeMouseCapture* before = GetCurrentMouseCapture();
    fControl->FailNext("BeginMouseCapture", kSkarvLogicError);
    EXPECT_FALSE(fA->BeginMouseCapture());
    EXPECT_EQ(GetCurrentMouseCapture(), before);
    // A's end is logged although no pending input has run since the begin, so it was called from
    // within BeginMouseCapture. No event belongs to it, hence the zero record.
    EXPECT_EQ(fDrags, (CLog{"B mouse 44 210,20", "A ended 56 zero"}));
    fControl->MouseUp(fIWindow, 210, 20);
    fControl->RunPending();

    // A view that goes while it holds the capture is not called afterwards.
    fDrags.clear();
    fControl->MouseDown(fIWindow, 20, 20);
    fControl->RunPending();
    ASSERT_NE(GetCurrentMouseCapture(), nullptr);
    // Drops the fixture's hold on A in the middle of the capture. The move and the release after
    // it add nothing to the log, not even an end.
    fA.reset();
    fControl->MouseMove(fIWindow, 40, 40);
    fControl->MouseUp(fIWindow, 40, 40);
    fControl->RunPending();
    EXPECT_EQ(fDrags, (CLog{"A mouse 44 20,20", "A captured"}));
}

TEST_F(GlueInteraction, KeyUpBindingsAreRegisteredAndDroppedOnRelease)
{
    TKeyRecord shift{};
    shift.fCode = 'k';
    EXPECT_TRUE(fA->AddKeyUpBinding(shift));
    // Called directly, not through injected input, so both the result and the logged line are the
    // view's own. The 107 in the log is the code of 'k'.
    EXPECT_EQ(fA->OnKeyUp(&shift, 0), kSkarvSuccess);
    EXPECT_EQ(fDrags, CLog{"A keyup 107"});
    // The same key can be bound again after its release.
    EXPECT_TRUE(fA->AddKeyUpBinding(shift));
    fA->RemoveKeyUpBinding(shift);
    EXPECT_EQ(fA->OnKeyUp(&shift, 0), kSkarvSuccess); // told anyway; nothing left to drop
    EXPECT_EQ(fDrags, (CLog{"A keyup 107", "A keyup 107"}));
}

TEST_F(GlueInteraction, PopupMenusAnswerTheChosenItemWithoutKeys)
{
    std::u16string title;
    // The number after each equals sign is the item's command, the value that comes back when the
    // item is chosen.
    NSSkarvUtils::TMenuItems items = NSSkarvUtils::ParseMenuText(u"T;One#O=1;Two=2;Three=3", title);
    for (uint32_t command : {1, 2, 3})
        NSSkarvUtils::SetMenuItemFlag(items, command, true);
    // 99 is the command of no item, so a menu that failed to write its answer would be noticed.
    uint16_t chosen = 99;
    fControl->ScriptPopupMenu(1);
    EXPECT_TRUE(fA->PopupMenuAtPoint({12.7f, 30.2f}, true, items, chosen));
    EXPECT_EQ(chosen, 1);
    // The point is cut to whole numbers and not rounded: 12.7 becomes 12, where rounding would
    // give 13.
    EXPECT_NE(CallLog().find("PopupMenuAtPoint 3 12,30"), std::string::npos) << CallLog();
    EXPECT_FALSE(IsPopupMenuShowing());

    // Minus one stands for a menu closed without a choice, which is answered with false.
    fControl->ScriptPopupMenu(-1);
    EXPECT_FALSE(fA->PopupMenuInRect(CRect(5, 5, 50, 20), false, items, chosen));
    fControl->ScriptPopupMenu(2);
    EXPECT_TRUE(fA->PopupMenuAtPointInRect({8, 9}, true, items, chosen));
    EXPECT_EQ(chosen, 2);

    fControl->FailNext("PopupMenuAtPoint", kSkarvLogicError);
    EXPECT_ANY_THROW(fA->PopupMenuAtPoint({1, 1}, true, items, chosen));
    // The menu counts as showing only during the call, and this has to hold when the call ends in
    // an exception too.
    EXPECT_FALSE(IsPopupMenuShowing());
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
}

TEST(GlueRunBehaviour, HandlersBehindResultCodes)
{
    // Calls the behaviour directly, with no library open: each handler may throw, and the public
    // method around it has to turn that into a result code.
    class CRun final : public CABCRunBehaviour
    {
    public:
        uint64_t OnIdle() override
        {
            if (fThrow)
                throw std::runtime_error("idle failed");
            // The base class supplies the delay, the 10000 checked below.
            return CABCRunBehaviour::OnIdle();
        }
        void OnActivationChanged(bool active) override { fActive = active; }
        void OnReportResult(uint32_t) override { throw std::runtime_error("dropped"); }
        bool fThrow{false};
        bool fActive{false};
    } run;
    uint64_t delay = 5;
    EXPECT_EQ(run.Idle(&delay), kSkarvSuccess);
    EXPECT_EQ(delay, 10000u);
    run.fThrow = true;
    delay = 5;
    EXPECT_EQ(run.Idle(&delay), kSkarvRuntimeError);
    // When the handler throws, the caller's delay stays at 5: it is written only on success.
    EXPECT_EQ(delay, 5u);
    run.ActivationChanged(1);
    EXPECT_TRUE(run.fActive);
    // Of the two values tried, 1 counts as active and 2 does not, so the flag is not simply a test
    // for nonzero.
    run.ActivationChanged(2);
    EXPECT_FALSE(run.fActive);
    // Starts at 7 so that the zero written for an unhandled command can be told from a value left
    // alone.
    uint32_t handled = 7;
    TCommandEvent command{};
    EXPECT_EQ(run.DoCommand(&command, &handled), kSkarvSuccess);
    EXPECT_EQ(handled, 0u);
    run.ReportResult(12004); // the handler's exception goes no further
}
