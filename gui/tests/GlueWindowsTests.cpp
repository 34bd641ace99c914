// Windows over the library: the window map and coordinates, state records and placement, the
// kinds' barriers, creators and modal runs, and command dispatch.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/CommandDispatch.h"
#include "gui/glue/InputEvents.h"
#include "gui/glue/Screens.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/glue/WindowCreators.h"
#include "gui/glue/WindowPlacement.h"

#include <deque>
#include <stdexcept>

using namespace NSSkarv;
using namespace NSSkarvGlue;
using namespace NSGlueTest;
using NSTrasko::CRect;

namespace {

// What a test sets up for one document window. CTestDocument keeps a reference to it rather than a
// copy, so the record must stay at its address for as long as the window lives. fLog has to be set
// before a command reaches the window, since HandleCommand uses it without a check; fDeleted and
// fBuild may stay empty.
struct CDocumentData
{
    CLog* fLog{nullptr};
    TIntPoint fSize{400, 300};
    std::u16string fTitle{u"Document"};
    bool* fDeleted{nullptr};
    std::function<void(CABCDocumentWindow&)> fBuild;
};

// A document window whose handlers can be told to throw, so the tests can watch what the code
// around them does with an exception.
class CTestDocument : public CABCDocumentWindow
{
public:
    // fBuild runs in the constructor body, when the base window and its content view already
    // exist, so it can hang views on the content view before the creator returns.
    CTestDocument(IDocumentWindow* kind, CDocumentData& data)
        : CABCDocumentWindow(kind, data.fSize, data.fTitle), fData(data)
    {
        if (data.fBuild)
            data.fBuild(*this);
    }
    ~CTestDocument() override
    {
        // The views held here are released while the window's base part is still whole, and the
        // deletion flag is set only afterwards.
        fViews.clear();
        if (fData.fDeleted)
            *fData.fDeleted = true;
    }
    bool HandleKey(const TKeyEvent* event) override
    {
        if (fThrowOnKey)
            throw std::runtime_error("key failed");
        return event->fKey.fCode == 'k';
    }
    void UpdateMenus(IMenu*) override
    {
        if (fThrowOnMenus)
            throw std::invalid_argument("menus failed");
    }
    bool HandleCommand(const TCommandEvent& event) override
    {
        // Logged before the answer is decided, so the log shows each window a command passed
        // through, including those that declined it.
        fData.fLog->push_back("WindowCommand " + std::to_string(event.fCommand));
        fLastModifiers = event.fModifiers;
        return event.fCommand == fHandledCommand;
    }
    void OnCloseRequest(uint32_t reason) override
    {
        if (fThrowOnClose)
            throw std::runtime_error("close failed");
        // Reached only when the handler does not throw; with fThrowOnClose set the base class
        // never sees the request.
        CABCDocumentWindow::OnCloseRequest(reason);
    }

    CDocumentData& fData;
    std::vector<std::shared_ptr<CABCView>> fViews;
    bool fThrowOnKey{false};
    bool fThrowOnMenus{false};
    bool fThrowOnClose{false};
    uint32_t fHandledCommand{0};
    uint64_t fLastModifiers{0};
};

// A modal dialog with an OK button: the button, Escape and the close box each end it with an
// outcome of their own; N runs a second dialog inside it.
struct CDialogData
{
    std::vector<std::string>* fOutcomes{nullptr};
    std::string fName;
    // The native windows of the dialogs now open, in order of opening. The last entry is therefore
    // the innermost dialog, which is where the scripted input goes.
    std::vector<IWindow*>* fOpen{nullptr};
    bool fThrowInConstructor{false};
};

// Like CTestDocument, it refers to its data without copying it, so the caller's record must
// outlive the dialog.
class CTestDialog : public CABCModalDialog
{
public:
    CTestDialog(IModalDialog* kind, CDialogData& data) : CABCModalDialog(kind, {200, 100}, u"Dialog"), fData(data)
    {
        // Thrown before the window is entered in fOpen. The destructor of an object whose
        // constructor threw does not run, so an entry made earlier would never be erased.
        if (data.fThrowInConstructor)
            throw std::runtime_error("dialog failed");
        // The button needs a log to refer to, but these tests do not read it. Being static, it
        // outlives each button that holds it.
        static CLog unused;
        fOK = AdoptView(new CColourView(GetContentView(), CRect(10, 60, 90, 90), "OK", 0xFF00A000, unused));
        fOK->fOnMouse = [this](const TMouseEvent& event) {
            if (event.fKind == kEventMouseDown)
                End("ok");
            // Nothing of the dialog is touched after End, because closing may already have
            // destroyed it.
            return true;
        };
        data.fOpen->push_back(GetIWindow());
    }
    ~CTestDialog() override { std::erase(*fData.fOpen, GetIWindow()); }

    bool HandleKey(const TKeyEvent* event) override
    {
        if (event->fKey.fCode == kKeyEscape) {
            End("cancel");
            return true;
        }
        if (event->fKey.fCode == 'n') {
            // The nested dialog refers to this local record. That holds because DoModalDialog
            // returns only when the inner run is over. The name grows by one part per level, so
            // outcomes read "outer/inner ok".
            CDialogData inner{fData.fOutcomes, fData.fName + "/inner", fData.fOpen};
            DoModalDialog<CTestDialog>(0, true, 0, inner);
            return true;
        }
        return false;
    }
    void OnCloseRequest(uint32_t) override { End("closebox"); }

private:
    // The outcome is written before Close, since closing can destroy the object and with it the
    // way to fData. The three endings differ only in the word passed here, which is how a test
    // tells them apart.
    void End(const std::string& how)
    {
        fData.fOutcomes->push_back(fData.fName + " " + how);
        Close();
    }

    CDialogData& fData;
    std::shared_ptr<CColourView> fOK;
};

class CTestModeless : public CABCModelessDialog
{
public:
    CTestModeless(IModelessDialog* kind, TIntPoint& size) : CABCModelessDialog(kind, size, u"Modeless") {}
};

// The fixture shared by the tests here. It owns the data records of the documents and can replace
// the monitor layout through fControl.
class GlueWindows : public CGlueTest
{
protected:
    // The data outlives the test body: the windows close in TearDown.
    CTestDocument* OpenDocument(const std::function<void(CDocumentData&)>& setUp = {})
    {
        // The deque matters: adding at the end leaves references to earlier elements valid, while
        // a growing vector would move the records from under the open windows.
        CDocumentData& data = fDocumentData.emplace_back();
        data.fLog = &fLog;
        // Runs after fLog is set and before the window is made, so a test can change the size,
        // title or build step that the constructor reads.
        if (setUp)
            setUp(data);
        return NewDocumentWindow<CTestDocument>(0xF00000, true, data);
    }
    std::deque<CDocumentData> fDocumentData;
    // Replaces the whole screen layout with one monitor. The first rectangle is the full monitor,
    // the second the part of it that windows may use.
    TScreenInfo OneMonitor(TIntRect rect, TIntRect usable)
    {
        TScreenInfo info{};
        info.fMonitorCount = 1;
        info.fMonitors[0] = {rect, usable, 0};
        fControl->SetScreens(&info);
        return info;
    }
};

} // namespace

TEST_F(GlueWindows, TheWindowMapAndCoordinates)
{
    bool deleted = false;
    // The window writes to this local flag when it is destroyed, so the test closes the window
    // itself instead of leaving it to TearDown.
    CTestDocument* window = OpenDocument([&](CDocumentData& data) { data.fDeleted = &deleted; });
    ASSERT_NE(window, nullptr);
    IWindow* native = window->GetIWindow();
    EXPECT_EQ(WindowFromIWindow(native), window);
    // The two lookups differ on a miss: WindowFromIWindow throws, FindWindowFromIWindow answers
    // null.
    EXPECT_THROW(WindowFromIWindow(nullptr), std::range_error);
    EXPECT_EQ(FindWindowFromIWindow(nullptr), nullptr);
    EXPECT_EQ(window->GetFocusView(), nullptr);
    EXPECT_EQ(window->GetContentView()->GetIView(), NSSkarvUtils::GetWindowContentView(native));

    const TIntRect content = window->FrameToContent(window->GetFrame());
    // A local point is relative to the content area, not the frame, so the global point is the
    // content corner plus (10, 20).
    const TIntPoint global = LocalToGlobal(window, TIntPoint{10, 20});
    EXPECT_EQ(global.x, content.left + 10);
    EXPECT_EQ(global.y, content.top + 20);
    const TIntPoint back = GlobalToLocal(window, global);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 20);
    const float left = float(content.left);
    const float top = float(content.top);
    // Fractions are cut off, not rounded: 0.9 becomes 0 and 10.9 becomes 10.
    EXPECT_EQ(LocalToGlobal(window, CRect(0.9f, 0.9f, 10.9f, 10.9f)),
              NSTrasko::CGlobalRect(left, top, left + 10, top + 10));
    // The cut is towards zero for negative values as well: -1.5 gives -1, where rounding down
    // would give -2.
    EXPECT_EQ(LocalToGlobal(window, NSTrasko::CPoint(2.7f, -1.5f)), NSTrasko::CGlobalPoint(left + 2, top - 1));

    window->Close();
    EXPECT_TRUE(deleted);
    // The old pointer serves only as a key here. Close has destroyed the window and taken its
    // entry out of the map.
    EXPECT_THROW(WindowFromIWindow(native), std::range_error);
}

TEST_F(GlueWindows, ActivationAndTheWindowList)
{
    CTestDocument* document = OpenDocument();
    TIntPoint size{200, 100};
    CTestModeless* dialog = NewModelessDialog<CTestModeless>(0x800000, true, size);
    // Starts at a non-zero value, so a call that left it unwritten would not match a zero handle
    // by chance.
    uint64_t handle = 1;
    ASSERT_EQ(document->GetIWindow()->GetNativeWindow(&handle), kSkarvSuccess);
    EXPECT_EQ(document->GetNativeWindow(), handle);
    EXPECT_TRUE(dialog->IsActive());
    EXPECT_FALSE(document->IsActive());
    document->Activate();
    EXPECT_TRUE(document->IsActive());
    EXPECT_FALSE(dialog->IsActive());

    EXPECT_FALSE(IsInWindowList(document));
    // The list keeps duplicates. After these three calls it holds document, dialog, document, and
    // the document-only list leaves out the dialog but shows the document twice.
    AddToWindowList(document);
    AddToWindowList(dialog);
    AddToWindowList(document);
    EXPECT_TRUE(IsInWindowList(dialog));
    EXPECT_EQ(GetWindowListDocumentWindows(), (std::vector<CABCDocumentWindow*>{document, document}));
    // Removes one entry, the first match, so document, dialog, document becomes dialog, document.
    RemoveFromWindowList(document);
    EXPECT_EQ(GetWindowList(), (std::vector<CABCWindow*>{dialog, document}));
    RemoveFromWindowList(dialog);
    RemoveFromWindowList(document);
    RemoveFromWindowList(document); // not in it: nothing
    EXPECT_TRUE(GetWindowList().empty());
    EXPECT_TRUE(GetWindowListDocumentWindows().empty());
}

TEST_F(GlueWindows, ADocumentWindowKeepsTheLibrarysCornerAndTakesItsSize)
{
    CTestDocument* window = OpenDocument([](CDocumentData& data) {
        // A size and a title the library would not choose itself: the size must arrive as the
        // content size, and the title is far longer than the state record can hold.
        data.fSize = {900, 600};
        data.fTitle = std::u16string(2000, u't');
    });
    TDocumentWindowState state;
    window->GetWindowState(state);
    const TIntRect content = window->FrameToContent(state.fPlacement.fFrame);
    const TIntRect usable = NSSkarvUtils::GetScreenInfo().fMonitors[0].fUsable;
    EXPECT_EQ(content.left, usable.left + 80); // where the library put the first window
    EXPECT_EQ(content.top, usable.top + 80);
    EXPECT_EQ(content.right - content.left, 900);
    EXPECT_EQ(content.bottom - content.top, 600);
    // The array is read up to its NUL, so this also shows that the cut title is still terminated:
    // 1023 characters of the 2000 and then the NUL.
    EXPECT_EQ(std::u16string(state.fTitle), std::u16string(1023, u't'));
    EXPECT_TRUE(IsValidWindowState(state));
    EXPECT_EQ(GetDocumentWindowObjects(), std::vector<CABCDocumentWindow*>{window});
}

TEST_F(GlueWindows, DialogsHaveAFixedSizeAndOpenCentred)
{
    // The usable height, 740, differs from the monitor's 768. Centring on the usable area gives a
    // middle of 370, where the whole monitor would give 384.
    OneMonitor({0, 0, 1024, 768}, {0, 0, 1024, 740});
    TIntPoint size{300, 200};
    CTestModeless* dialog = NewModelessDialog<CTestModeless>(0x800000, true, size);
    TModelessDialogState state;
    dialog->GetWindowState(state);
    // Equal minimum and maximum are what fix the size. They are content sizes, while the placement
    // holds the larger frame around them.
    EXPECT_EQ(state.fMinWidth, 300);
    EXPECT_EQ(state.fMaxWidth, 300);
    EXPECT_EQ(state.fMinHeight, 200);
    EXPECT_EQ(state.fMaxHeight, 200);
    EXPECT_EQ(state.fPlacement.fMode, kPlacementFrame);
    EXPECT_EQ(state.fPlacement.fFirstFlag, 0u);
    const TIntRect frame = dialog->ContentToFrame({0, 0, 300, 200});
    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    EXPECT_EQ(state.fPlacement.fFrame.left, 512 - w / 2);
    EXPECT_EQ(state.fPlacement.fFrame.top, 370 - h / 2);
    const TIntRect content = dialog->FrameToContent(state.fPlacement.fFrame);
    EXPECT_EQ(content.right - content.left, 300);
    EXPECT_EQ(content.bottom - content.top, 200);
}

TEST_F(GlueWindows, PlacementReferenceFollowsModalDocumentAndMonitor)
{
    OneMonitor({0, 0, 1024, 768}, {0, 20, 1024, 768});
    // With no window open the reference is the usable area of the monitor, hence the top of 20.
    EXPECT_EQ(GetPlacementReferenceRect(), (TIntRect{0, 20, 1024, 768}));
    CTestDocument* window = OpenDocument();
    TDocumentWindowState state;
    window->GetWindowState(state);
    EXPECT_EQ(GetPlacementReferenceRect(), state.fPlacement.fFrame);
    // A zoomed document window no longer serves as the reference, and the usable area takes over
    // again. The zoom shows in the window's state once the pending events have run.
    fControl->UserZoom(window->GetIWindow(), true);
    fControl->RunPending();
    window->GetWindowState(state);
    ASSERT_EQ(state.fPlacement.fZoomed, 1u);
    EXPECT_EQ(GetPlacementReferenceRect(), (TIntRect{0, 20, 1024, 768}));

    // Centring a 301 x 201 frame on (0, 0, 800, 600).
    OneMonitor({0, 0, 2000, 2000}, {0, 0, 2000, 2000});
    // With the document gone, the reference is the monitor set just below.
    window->Close();
    TScreenInfo info{};
    info.fMonitorCount = 1;
    info.fMonitors[0] = {{0, 0, 800, 600}, {0, 0, 800, 600}, 0};
    fControl->SetScreens(&info);
    // The halves are cut before they are subtracted: 400 - 150 gives 250 and 300 - 100 gives 200.
    // The size stays 301 x 201, so the right and bottom edges are 551 and 401.
    EXPECT_EQ(CentreOnReference({0, 0, 301, 201}), (TIntRect{250, 200, 551, 401}));
    // A rectangle larger than the usable area keeps its size with its corner inside.
    EXPECT_EQ(CentreOnReference({0, 0, 900, 700}), (TIntRect{0, 0, 900, 700}));
}

TEST_F(GlueWindows, AModalDialogOpensCentredOnTheDocumentWindowWhereverItIs)
{
    OneMonitor({0, 0, 2000, 1600}, {0, 0, 2000, 1600});
    CTestDocument* window = OpenDocument();
    std::vector<std::string> outcomes;
    std::vector<IWindow*> open;
    CScriptedUser user;
    // The steps run while a modal run is waiting for input. They must be in place before
    // DoModalDialog is called, or nothing would end the dialog.
    fControl->SetIdleHandler(&user);
    const auto centre = [](const TIntRect& r) { return TIntPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // EXPECT_EQ is used because a fatal assertion can only stand in a function returning void, and
    // this lambda returns the frame.
    const auto frameOf = [](IWindow* w) {
        TIntRect frame{};
        EXPECT_EQ(w->GetFrame(&frame), kSkarvSuccess);
        return frame;
    };
    // The document window in two places, and at a second size: the dialog follows it each time.
    struct Case
    {
        TIntPoint at;
        // The screen is large enough for the three cases. The second, at 1200, 900, ends near
        // 1840, 1380, so fitting to the screen does not disturb the centring.
        TIntPoint size;
    } const cases[] = {{{100, 100}, {640, 480}}, {{1200, 900}, {640, 480}}, {{300, 700}, {1200, 800}}};
    for (const Case& c : cases) {
        fControl->UserMove(window->GetIWindow(), c.at.x, c.at.y);
        fControl->UserResize(window->GetIWindow(), c.size.x, c.size.y);
        // The move and the resize have to be processed before the state is read, or the expected
        // centre would be that of the previous place.
        fControl->RunPending();
        TDocumentWindowState state;
        window->GetWindowState(state);
        TIntRect dialog{}, inner{};
        user.fSteps = {
            [&] {
                // Frames are taken while the dialogs are open, because their windows are gone once
                // DoModalDialog returns.
                dialog = frameOf(open.back());
                fControl->KeyDown(open.back(), 'n'); // a dialog opened from the dialog
            },
            [&] {
                inner = frameOf(open.back());
                fControl->KeyDown(open.back(), kKeyEscape);
            },
            [&] { fControl->KeyDown(open.back(), kKeyEscape); },
        };
        CDialogData data{&outcomes, "outer", &open};
        DoModalDialog<CTestDialog>(0, true, 0, data);
        const TIntPoint expected = centre(state.fPlacement.fFrame);
        // One pixel is allowed for the halves lost when odd widths or heights are divided.
        EXPECT_LE(std::abs(centre(dialog).x - expected.x), 1) << c.at.x;
        EXPECT_LE(std::abs(centre(dialog).y - expected.y), 1) << c.at.y;
        // The second dialog is centred on the first, which is frontmost.
        EXPECT_EQ(centre(inner).x, centre(dialog).x);
        EXPECT_EQ(centre(inner).y, centre(dialog).y);
    }
    // Three cases with two dialogs each, and each dialog records one ending.
    EXPECT_EQ(outcomes.size(), 6u);
    // The handler is a local object, so it is taken out before it goes out of scope.
    fControl->SetIdleHandler(nullptr);
}

TEST_F(GlueWindows, ScreensFitAndFindMonitors)
{
    OneMonitor({0, 0, 1024, 768}, {0, 0, 1024, 768});
    // The rectangle is 1200 wide on a screen of 1024. It is moved to the left edge and narrowed to
    // fit; its height and top already fit and stay.
    EXPECT_EQ(NSSkarvUtils::FitRectToScreen({-100, 50, 1100, 350}, {0, 0}), (TIntRect{0, 50, 1024, 350}));
    // The second argument is a least size. A minimum width of 1200 wins over the screen's 1024, so
    // the right edge runs past the monitor.
    EXPECT_EQ(NSSkarvUtils::FitRectToScreen({-100, 50, 1100, 350}, {1200, 0}), (TIntRect{0, 50, 1200, 350}));
    // A rectangle that touches no monitor falls back to the first one.
    EXPECT_EQ(NSSkarvUtils::FindMonitor(NSSkarvUtils::GetScreenInfo(), {5000, 5000, 5100, 5100}), 0u);

    TScreenInfo two{};
    two.fMonitorCount = 2;
    two.fMonitors[0] = {{0, 0, 1000, 1000}, {0, 0, 1000, 1000}, 0};
    two.fMonitors[1] = {{1000, 0, 2000, 1000}, {1000, 30, 2000, 1000}, 0};
    // The monitor with the larger overlap wins. Here 100 columns lie on each side of x = 1000,
    // while the next rectangle has 100 on the first and 200 on the second.
    EXPECT_EQ(NSSkarvUtils::FindMonitor(two, {900, 100, 1100, 200}), 0u) << "a tie goes to the first";
    EXPECT_EQ(NSSkarvUtils::FindMonitor(two, {900, 100, 1200, 200}), 1u);
    EXPECT_EQ(NSSkarvUtils::FindMonitor(two, {3000, 3000, 3100, 3100}), 0u);
    fControl->SetScreens(&two);
    // The offset is the distance from the monitor's corner to that of its usable area: 0 across
    // and 30 down for the second monitor. Its position at x = 1000 is not added.
    EXPECT_EQ(NSSkarvUtils::AddUsableAreaOffset({1100, 0, 1200, 50}), (TIntRect{1100, 30, 1200, 80}));
}

TEST_F(GlueWindows, StateValidity)
{
    TDocumentWindowState state{};
    state.fPlacement.fMode = kPlacementFrame;
    // The plain state must pass first, so that each failure below can be put down to the one
    // change its case makes.
    EXPECT_TRUE(IsValidWindowState(state));
    struct Case
    {
        const char* name;
        std::function<void(TDocumentWindowState&)> spoil;
    };
    const Case cases[] = {
        {"standard width only", [](TDocumentWindowState& s) { s.fStandardWidth = 500; }},
        {"minimum above maximum",
         [](TDocumentWindowState& s) {
             s.fMinWidth = 400;
             s.fMaxWidth = 300;
         }},
        {"placement mode 2202", [](TDocumentWindowState& s) { s.fPlacement.fMode = 2202; }},
        {"negative size", [](TDocumentWindowState& s) { s.fMinHeight = -1; }},
        {"modified 2", [](TDocumentWindowState& s) { s.fModified = 2; }},
        {"title without NUL",
         [](TDocumentWindowState& s) { std::fill(std::begin(s.fTitle), std::end(s.fTitle), u'x'); }},
        {"standard below minimum",
         [](TDocumentWindowState& s) {
             // Both sides are set, so this is not the half-given size of the first case; it is the
             // width of 100 under a minimum of 200 that is tested.
             s.fStandardWidth = s.fStandardHeight = 100;
             s.fMinWidth = 200;
         }},
    };
    for (const Case& c : cases) {
        TDocumentWindowState spoilt = state;
        c.spoil(spoilt);
        EXPECT_FALSE(IsValidWindowState(spoilt)) << c.name;
    }
}

TEST_F(GlueWindows, KindBarriers)
{
    CTestDocument* window = OpenDocument();
    // The calls go through the interface the library itself uses, so they pass the barriers that
    // keep exceptions from crossing into it.
    IDocumentWindowBehavior* behavior = window;
    TKeyEvent key{};
    key.fKey.fCode = 'k';
    // Neither 0 nor 1, so the first check proves that the call wrote its answer.
    uint32_t handled = 9;
    EXPECT_EQ(behavior->WindowKey(&key, &handled), kSkarvSuccess);
    EXPECT_EQ(handled, 1u);
    window->fThrowOnKey = true;
    // For a key, an exception is reported by its message and then counts as "not handled"; the
    // library still sees success.
    EXPECT_EQ(behavior->WindowKey(&key, &handled), kSkarvSuccess);
    EXPECT_EQ(handled, 0u);
    EXPECT_EQ(fResponder.fReports, std::vector<std::string>{"key failed"});

    window->fThrowOnMenus = true;
    // This barrier turns the exception into a result code instead, here invalid_argument into
    // kSkarvInvalidArgument, and leaves the report list alone.
    EXPECT_EQ(behavior->WindowUpdateMenus(nullptr), kSkarvInvalidArgument);
    EXPECT_EQ(fResponder.fReports.size(), 1u) << "the code barrier reports nothing";

    window->fThrowOnClose = true;
    fControl->ClearCallLog();
    // A failed close is reported and answered with success in both cases. Only when the close
    // belongs to a quit is the quit also cancelled, since this window has not agreed to close.
    EXPECT_EQ(behavior->WindowCloseRequest(kCloseByUser), kSkarvSuccess);
    EXPECT_EQ(CountCalls("CancelQuit"), 0u);
    EXPECT_EQ(behavior->WindowCloseRequest(kCloseForQuit), kSkarvSuccess);
    EXPECT_EQ(CountCalls("CancelQuit"), 1u);
    EXPECT_EQ(fResponder.fReports, (std::vector<std::string>{"key failed", "close failed", "close failed"}));
}

TEST_F(GlueWindows, AFailingDialogConstructorThrowsWithoutAMenuUpdate)
{
    std::vector<std::string> outcomes;
    std::vector<IWindow*> open;
    // The last value makes the constructor throw.
    CDialogData data{&outcomes, "broken", &open, true};
    const int32_t before = GetOpenModalDialogCount();
    fControl->ClearCallLog();
    EXPECT_THROW(DoModalDialog<CTestDialog>(0, true, 0, data), std::runtime_error);
    EXPECT_EQ(CountCalls("UpdateMenus"), 0u);
    // The count goes back to its earlier value on the way out of the exception; one left too high
    // would make the program believe that a dialog is still open.
    EXPECT_EQ(GetOpenModalDialogCount(), before);
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
}

TEST_F(GlueWindows, NestedModalRunsEndByButtonKeyOrCloseBox)
{
    std::vector<std::string> outcomes;
    std::vector<IWindow*> open;
    CScriptedUser user;
    fControl->SetIdleHandler(&user);
    // open.back() is evaluated when a step runs, not here, where the list is still empty. The same
    // expression therefore finds the inner dialog while that one is open and the outer one after
    // it.
    user.fSteps = {
        [&] { fControl->KeyDown(open.back(), 'n'); },      // the outer dialog opens the inner one
        [&] { fControl->MouseDown(open.back(), 20, 70); }, // OK on the inner dialog
        [&] { fControl->MouseUp(open.back(), 20, 70); },   //
        [&] { fControl->RequestClose(open.back()); },      // the outer dialog's close box
    };
    const int32_t before = GetOpenModalDialogCount();
    CDialogData data{&outcomes, "outer", &open};
    // The result is only compared with null. The empty open list below shows that the dialog's
    // destructor has already run.
    EXPECT_NE(DoModalDialog<CTestDialog>(0, true, 0, data), nullptr);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"outer/inner ok", "outer closebox"}));
    EXPECT_EQ(GetOpenModalDialogCount(), before);
    EXPECT_TRUE(open.empty());

    outcomes.clear();
    user.fSteps = {[&] { fControl->KeyDown(open.back(), kKeyEscape); }};
    DoModalDialog<CTestDialog>(0, true, 0, data);
    EXPECT_EQ(outcomes, std::vector<std::string>{"outer cancel"});
    EXPECT_GE(CountCalls("UpdateMenus"), 2u);
    fControl->SetIdleHandler(nullptr);
}

TEST_F(GlueWindows, CommandsTravelFromTheFocusViewToTheApplication)
{
    std::shared_ptr<CColourView> a;
    std::shared_ptr<CColourView> c;
    CTestDocument* window = OpenDocument([&](CDocumentData& data) {
        // The function keeps references to the test's locals a and c. It is called only from the
        // window's constructor, while both exist.
        data.fBuild = [&](CABCDocumentWindow& window) {
            a = AdoptView(new CColourView(window.GetContentView(), CRect(0, 0, 100, 100), "A", 0xFFFF0000, fLog));
            c = AdoptView(new CColourView(a.get(), CRect(10, 10, 50, 50), "C", 0xFF0000FF, fLog));
        };
    });
    // Each level handles one command of its own: the inner view 1, the outer view 2, the window 3.
    // Command 4 is left for the application.
    window->fHandledCommand = 3;
    a->fHandledCommand = 2;
    c->fHandledCommand = 1;

    struct Case
    {
        uint32_t command;
        // The full path, from the focus view up to the level that handles the command. Levels
        // above that one must not appear.
        CLog expected;
    };
    const Case withFocus[] = {
        {1, {"ViewCommand C 1"}},
        {2, {"ViewCommand C 2", "ViewCommand A 2"}},
        {3, {"ViewCommand C 3", "ViewCommand A 3", "WindowCommand 3"}},
        {4, {"ViewCommand C 4", "ViewCommand A 4", "WindowCommand 4", "AppCommand 4"}},
    };
    c->MakeFocus();
    // The second argument decides whether focus in a child counts: C has the focus, so its parent
    // A answers true with it and false without.
    EXPECT_TRUE(a->IsFocus(false, true));
    EXPECT_FALSE(a->IsFocus(false, false));
    for (const Case& one : withFocus) {
        fLog.clear();
        c->SendCommand(one.command);
        EXPECT_EQ(fLog, one.expected) << one.command;
    }
    // Without a focus view the path starts at the window, so neither view is asked.
    window->SetFocusView(nullptr);
    fLog.clear();
    DispatchWindowCommand(window, 5, nullptr);
    EXPECT_EQ(fLog, (CLog{"WindowCommand 5", "AppCommand 5"}));

    // The modifiers: the caller's eight bytes, or the current modifier word.
    const uint64_t given = 0x1122334455667788u;
    DispatchWindowCommand(window, 3, &given);
    EXPECT_EQ(window->fLastModifiers, given);
    fControl->SetModifiers(kModifierControl);
    fControl->RunPending();
    DispatchWindowCommand(window, 3, nullptr);
    // Only the low 32 bits hold the modifier word compared here; the upper half is left unchecked.
    EXPECT_EQ(window->fLastModifiers & 0xFFFFFFFFu, uint64_t(kModifierControl));
    window->SetFocusView(nullptr);
    // The child is released before its parent.
    c.reset();
    a.reset();
}

TEST_F(GlueWindows, CollectorsListTheLibrarysWindowsInOrder)
{
    EXPECT_TRUE(NSSkarvUtils::GetDocumentWindows().empty());
    OpenDocument();
    OpenDocument();
    EXPECT_EQ(NSSkarvUtils::GetDocumentWindows().size(), 2u);
    EXPECT_EQ(NSSkarvUtils::GetWindows().size(), 2u);
    EXPECT_EQ(GetDocumentWindowObjects().size(), 2u);
    EXPECT_TRUE(NSSkarvUtils::GetModelessDialogs().empty());
    EXPECT_TRUE(NSSkarvUtils::GetFloatingWindows().empty());
}

// A library may hand the windows over in several calls: they accumulate in call order.
TEST_F(GlueWindows, CollectorCallsAccumulateInOrder)
{
    // Five windows can be split into uneven parts below, so a lost or reordered part would show.
    for (int i = 0; i < 5; ++i)
        OpenDocument();
    const std::vector<IWindow*> windows = NSSkarvUtils::GetWindows();
    ASSERT_EQ(windows.size(), 5u);
    NSSkarvUtils::CWindowCollector<NSSkarv::IWindowGetter, IWindow> collector;
    EXPECT_EQ(collector.Collect(windows.data(), 2), kSkarvSuccess);
    // An empty call in the middle is a success and must neither add anything nor drop the first
    // two windows.
    EXPECT_EQ(collector.Collect(windows.data() + 2, 0), kSkarvSuccess);
    EXPECT_EQ(collector.Collect(windows.data() + 2, 3), kSkarvSuccess);
    EXPECT_EQ(collector.Windows(), windows);
}
