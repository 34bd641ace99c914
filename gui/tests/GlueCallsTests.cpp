// The library object, the result-code wrappers and hit testing, against the headless backend.

#include "gui/glue/FatalErrorBox.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvGeometry.h"
#include "gui/glue/SkarvLibrary.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "framework/services/ServicesSkarv.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/skarv/tests/SkarvTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace NSSkarv;
using namespace NSSkarvTest;
using namespace NSSkarvUtils;

namespace {

// RecordBox is installed as a bare function pointer with no object behind it, so what it records
// has to live at namespace scope. The tests share it, which is why each one that installs
// RecordBox clears it first.
std::vector<std::string> gBoxes;

void RecordBox(const std::string& caption, const std::string& text) { gBoxes.push_back(caption + "|" + text); }

// Opens the library on the headless backend and gives each test one window with three views: A in
// the content view, C inside A, and B beside A but overlapping both. The hit tests depend on these
// frames and on this order of making.
class GlueCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The headless backend, whatever the environment (a display would choose real windows).
        setenv("SKARV_BACKEND", "headless", 1);
        // The backend variable has to be set before this call, since opening is what reads it: the
        // failing open further down is provoked by the same variable.
        ASSERT_NE(BindSkarv(), nullptr);
        fSkarv = GetSkarv();
        // The opened library is also handed to the framework's services, and TearDown checks that
        // both places forget it again.
        EXPECT_EQ(NSTrasko::FindServicesSkarv(), fSkarv);
        uint32_t result = 0;
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        ASSERT_EQ(result, kSkarvSuccess);
        // The fixture keeps this object: the library is only given a pointer to it, so it has to
        // live until ReleaseSkarv has run.
        fRun = NewOwned<CTestRun>(fLog);
        fControl->AttachRunBehavior(fRun);
        // The callback fills the window while it is being made. A has to come before C, which
        // takes A's view as its parent, and B comes last so that it follows both in the tree.
        fDoc = MakeDocumentWindow(fSkarv, fLog, "doc", 400, 300, [&](CMadeDocument& made) {
            fA = MakeView(fSkarv, fLog, made.fContent, "A", {10, 10, 110, 110}, 0xFFFF0000);
            fC = MakeView(fSkarv, fLog, fA->fIView, "C", {20, 20, 60, 60}, 0xFF0000FF);
            fB = MakeView(fSkarv, fLog, made.fContent, "B", {50, 50, 250, 110}, 0xFF00FF00);
        });
        ASSERT_NE(fDoc.fWindow, nullptr);
        // Building the window has already logged calls. Clearing them lets a test search the log
        // for its own calls alone.
        fControl->ClearCallLog();
    }
    void TearDown() override
    {
        // Releasing comes before the delete below, as the library may still reach the run
        // behaviour until it is closed.
        ReleaseSkarv();
        EXPECT_EQ(GetSkarv(), nullptr);
        EXPECT_EQ(NSTrasko::FindServicesSkarv(), nullptr);
        delete fRun;
    }
    std::string CallLog()
    {
        // The library writes into a buffer of 65536 characters and reports the size of the log,
        // and the string is then cut to that size.
        std::string text(1 << 16, '\0');
        uint64_t size = 0;
        fControl->GetCallLog(text.data(), text.size(), &size);
        text.resize(size);
        return text;
    }

    ISkarv* fSkarv{nullptr};
    ISkarvHeadless* fControl{nullptr};
    CTestRun* fRun{nullptr};
    CLog fLog;
    CMadeDocument fDoc;
    CTestView* fA{nullptr};
    CTestView* fB{nullptr};
    CTestView* fC{nullptr};
};

} // namespace

TEST_F(GlueCalls, ViewStateWrappersReadAndWriteTheLibraryRecord)
{
    IView* a = fA->fIView;
    SetViewFrame(a, {5, 6, 70, 80});
    const TIntRect frame = GetViewFrame(a);
    EXPECT_EQ(Rect(frame), "5,6,70,80");
    SetViewStateFlag(a, kViewGroup, true);
    EXPECT_TRUE(HasViewStateFlags(a, kViewGroup));
    // Only A is switched off here. C keeps its own flag, yet IsViewEnabled answers false for it
    // below because that wrapper looks at the ancestors too.
    SetViewStateFlag(a, kViewEnabled, false);
    EXPECT_FALSE(HasViewStateFlags(a, kViewEnabled));
    EXPECT_FALSE(IsViewEnabled(fC->fIView)); // an ancestor is off
    EXPECT_EQ(GetViewBehavior(a), static_cast<IViewBehavior*>(fA));
    EXPECT_EQ(GetViewWindow(a), fDoc.fWindow);
    EXPECT_EQ(GetViewName(fC->fIView), "C");
    EXPECT_EQ(GetSubviews(a), std::vector<IView*>{fC->fIView});
    EXPECT_EQ(GetWindowContentView(fDoc.fWindow), fDoc.fContent);
    EXPECT_EQ(GetKindWindow(fDoc.fKind), fDoc.fWindow);
    const TIntPoint size = GetWindowContentSize(fDoc.fWindow);
    EXPECT_EQ(size.x, 400);
    EXPECT_EQ(size.y, 300);
    // The content is 400 by 300 and starts at 100,100 on the headless screen, so right and bottom
    // come to 500 and 400.
    EXPECT_EQ(ToCRect(GetWindowContentRect(fDoc.fWindow)), NSTrasko::CRect(100, 100, 500, 400));
}

TEST_F(GlueCalls, FailuresBecomeExceptions)
{
    // FailNext arms one failure by the name of the library call, not of the wrapper: SetViewFrame
    // writes the frame through IView::SetState, so the code comes back from there.
    fControl->FailNext("IView::SetState", kSkarvUnsupportedInterface);
    try {
        SetViewFrame(fA->fIView, {1, 2, 3, 4});
        // FAIL leaves the test by a return and not by a throw, so the handler below does not
        // mistake it for the expected exception.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(NSCorvel::ClassifyException(&e).first, NSCorvel::kFailureCode_RuntimeError_UnsupportedFormat);
    }
    fControl->FailNext("InvalidateRect", kSkarvInvalidArgument);
    // Three rectangles would mean three library calls. With the first one failing, the wrapper has
    // to throw before it makes the second.
    const TIntRect rects[3] = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}};
    EXPECT_THROW(InvalidateRects(fSkarv, fA->fIView, rects, 3), std::invalid_argument);
    // The inner search finds the first entry and the outer one starts a character after it, so
    // npos means that no further InvalidateRect follows.
    EXPECT_EQ(CallLog().find("InvalidateRect", CallLog().find("InvalidateRect") + 1), std::string::npos)
        << "the rectangles after the failure are skipped";
    fControl->FailNext("CreateCursor", kSkarvOutOfMemory);
    EXPECT_THROW(CreateCursor(kCursorBusy), std::bad_alloc);
}

TEST_F(GlueCalls, HitTestingFollowsFramesThenMouseRectangles)
{
    // C lies inside A; B overlaps both and comes later in the tree.
    EXPECT_EQ(CollectViewsAt(fDoc.fContent, {35, 35}), (std::vector<IView*>{fA->fIView, fC->fIView}));
    // The order is that of the tree, a parent before its children and then the next sibling. At
    // 55,55 this gives A, C, B, and the last of them is the topmost view.
    EXPECT_EQ(CollectViewsAt(fDoc.fContent, {55, 55}), (std::vector<IView*>{fA->fIView, fC->fIView, fB->fIView}));
    EXPECT_TRUE(IsTopmostViewAt(fB->fIView, {55, 55}));
    EXPECT_FALSE(IsTopmostViewAt(fC->fIView, {55, 55}));
    // A parent that takes no mouse is passed over, its children are still visited.
    fA->fTakesMouse = false;
    EXPECT_EQ(CollectViewsAt(fDoc.fContent, {35, 35}), std::vector<IView*>{fC->fIView});
    // Nothing below a frame that misses the point; right and bottom edges lie outside.
    EXPECT_TRUE(CollectViewsAt(fA->fIView, {110, 50}).empty());
    // The content view has no behaviour, so no mouse rectangles and no collector call.
    EXPECT_TRUE(GetMouseRects(fDoc.fContent).empty());
}

TEST_F(GlueCalls, AddToWindowViewsAppendsOnce)
{
    // The list starts with B alone. Adding A twice and B once more has to leave B, A: a view
    // already listed is neither repeated nor moved.
    SetWindowViews(fDoc.fWindow, {fB->fIView});
    AddToWindowViews(fA->fIView);
    AddToWindowViews(fA->fIView);
    AddToWindowViews(fB->fIView);
    EXPECT_EQ(GetWindowViews(fDoc.fWindow), (std::vector<IView*>{fB->fIView, fA->fIView}));
}

TEST_F(GlueCalls, CursorAndCaptureQueriesUseTheGlobalLibrary)
{
    // No library pointer is passed here or to the queries below, so they work only between
    // BindSkarv and ReleaseSkarv. The cursor belongs to the caller, who deletes it.
    ICursor* cursor = CreateCursor(kCursorBusy);
    ASSERT_NE(cursor, nullptr);
    uint32_t id = 0;
    cursor->GetId(&id);
    EXPECT_EQ(id, kCursorBusy);
    delete cursor;
    EXPECT_FALSE(IsMouseCaptured());
    UpdateCursor();
    EXPECT_EQ(IntegerToText(-42), "-42");
    // 5000000000 is above 4294967295, the largest 32-bit value, so a conversion through a narrower
    // integer would show here.
    EXPECT_EQ(IntegerToText(5000000000), "5000000000");
}

// The box shows once per process, so the failing opens run in a process of their own (a fresh
// one however often and in whatever order the tests run); it reports on its error output.
TEST(GlueLibrary, FailedOpeningShowsTheFatalBoxOnceAndThrowsXOpen)
{
    // In this style the child starts the test binary afresh instead of going on from a fork, so it
    // does not inherit a box that this process has already shown.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's variables are out of the parent's reach, so it prints its findings and the
    // parent matches them as a regular expression. That is why the brackets and the bar are
    // escaped in the pattern.
    EXPECT_EXIT(
        {
            gBoxes.clear();
            NSMessageBox::SetStopBoxHandler(&RecordBox);
            setenv("SKARV_BACKEND", "no-such-backend", 1);
            int thrown = 0;
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    BindSkarv();
                } catch (const NSCorvel::XOpen& e) {
                    // An attempt adds one only if both the message and the "dll" target are right.
                    // Two good attempts give 2, while the one box in the output shows that the
                    // second attempt stayed silent.
                    thrown += std::string(e.what()) == "Failed to open GUI support library" &&
                              NSCorvel::IsTargetObjectType(NSCorvel::CExceptionBodyRef(&e, NSCorvel::CSourceLocation()),
                                                           NSCorvel::CShortName("dll"));
                }
                // A failed open has to leave no global library behind. A pointer left set takes
                // off ten, so one such slip turns 2 into -8 and the pattern no longer matches.
                thrown -= GetSkarv() != nullptr ? 10 : 0;
            }
            std::string shown;
            for (const std::string& box : gBoxes)
                shown += "[" + box + "]";
            std::fprintf(stderr, "thrown %d, shown %s\n", thrown, shown.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "thrown 2, shown \\[Application\\|Failed to open GUI support library\r\nApplication can not run\\]\n");
    ReleaseSkarv(); // with nothing open it only clears the global
    EXPECT_EQ(GetSkarv(), nullptr);
}

TEST(GlueLibrary, ModalCounterAndFatalBoxText)
{
    EXPECT_FALSE(IsModalDialogOpen());
    {
        // Two counters overlap as nested dialogs would. Both destructors run at the closing brace,
        // and only then may the state read as closed.
        CModalDialogCounter outer;
        CModalDialogCounter inner;
        EXPECT_TRUE(IsModalDialogOpen());
    }
    EXPECT_FALSE(IsModalDialogOpen());
    gBoxes.clear();
    // The handler is process-wide, so the one before it is kept and put back for the tests that
    // follow.
    const auto previous = NSMessageBox::SetStopBoxHandler(&RecordBox);
    // With the last argument empty the box text is the message alone, with no line break after it.
    ShowFatalError("Application", "Only the message", "");
    NSMessageBox::SetStopBoxHandler(previous);
    EXPECT_EQ(gBoxes, std::vector<std::string>{"Application|Only the message"});
    EXPECT_EQ(GetScrollLineStep(), 20.0f);
}
