// The widget library over the headless window library: the factory and its
// codes, the debug sink, dpi and fonts, push buttons driven by injected
// clicks and keys, and the toolbar manager's layouts.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "base/CallScopes.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "libs/tindra/KindSupport.h"
#include "libs/tindra/MenuItems.h"
#include "libs/tindra/Theme.h"
#include "libs/tindra/Tindra.h"
#include "libs/tindra/tests/TindraFixture.h"
#include "libs/tindra/tests/TindraTestKit.h"
#include "libs/tindra/Toolbars.h"
#include "libs/tindra/ViewBehaviour.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/tests/SkarvTestKit.h"

using namespace NSTindra;
using namespace NSTindraTest;
using namespace NSSkarvTest;
using NSSkarv::IView;
using NSSkarv::TIntRect;

namespace {

// Checks the widget library without a screen. The fixture cases inject mouse and key input through
// fControl, run the pending work, and then compare handler counters, widget state, pixels or the
// fixture's log. MakePush hands its buttons to fViews, which TearDown empties before the base
// fixture is taken down. Other cases make their own headless host or call the layout, menu and
// text helpers directly. Many are tables whose rows hold the input beside the expected result.
class CSink final : public IDebugger
{
public:
    void OnAssertionFailed(const char* file, uint32_t line, const char* text) override
    {
        fLines.push_back(std::string("assert ") + file + ":" + std::to_string(line) + " " + text);
    }
    // Stored exactly as received, so the "[Tindra] " prefix the test expects is put there by the
    // library.
    void Trace(const char* text) override { fLines.push_back(text); }
    void Indent() override { fLines.push_back("indent"); }
    void Outdent() override { fLines.push_back("outdent"); }
    std::vector<std::string> fLines;
};

// Counts the calls and plays back what the test has set: an answer to the mouse down, a result
// code for the press, and an action to run inside the press. The button gets a bare pointer, so
// the handler has to outlive it.
class CPushHandler final : public IPushButtonViewHandler
{
public:
    uint32_t OnFocusGained(IPushButtonView*) override
    {
        ++fFocus;
        return kTindraSuccess;
    }
    uint32_t HandleMouseDown(IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t* answer) override
    {
        ++fDowns;
        // Without fAnswer the caller's value stays untouched, which the button takes the same way
        // as kLetControlAct.
        if (fAnswer)
            *answer = *fAnswer;
        return kTindraSuccess;
    }
    uint32_t OnPressed(IPushButtonView* view) override
    {
        // Counted before fOnPressed runs, since that call may destroy the view. Nothing after it
        // touches the view.
        ++fPressed;
        if (fOnPressed)
            fOnPressed(view);
        return fPressedCode;
    }
    int fFocus{0};
    int fDowns{0};
    int fPressed{0};
    std::optional<uint32_t> fAnswer;
    uint32_t fPressedCode{kTindraSuccess};
    std::function<void(IPushButtonView*)> fOnPressed;
};

// The title needs room for a terminator, which comes from the zero-filled record. The copy itself
// has no length check.
SPushButtonState PushState(TIntRect frame, const std::u16string& title)
{
    SPushButtonState s{};
    s.frame = NSViewPackage::FrameOf(frame);
    std::copy(title.begin(), title.end(), s.title);
    s.enabled = 1;
    return s;
}

class Tindra : public CTindraWindowTest
{
protected:
    void TearDown() override
    {
        // The buttons must go while the window and library object of the base fixture still exist.
        fViews.clear();
        CTindraWindowTest::TearDown();
    }

    // Returns a pointer that fViews owns, good only until fViews is cleared. On failure the result
    // check reports it and null comes back, so callers that use the button test for null first.
    IPushButtonView* MakePush(TIntRect frame, uint32_t kind, IPushButtonViewHandler* handler, uint32_t role = 0,
                              const std::u16string& title = u"OK")
    {
        const SPushButtonState state = PushState(frame, title);
        uint32_t result = 0;
        IPushButtonView* view =
            fTindra->CreatePushButtonView(fDoc.fContent, handler, &state, role, 0, 0, 0, kind, "", &result);
        EXPECT_EQ(result, kTindraSuccess);
        if (view)
            fViews.emplace_back(view);
        return view;
    }

    std::vector<TOwned<IPushButtonView>> fViews;
};

} // namespace

TEST(TindraFactory, AcceptsOnlyItsInterfaceNameAndAHost)
{
    uint32_t result = 0;
    NSSkarv::ISkarv* skarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    ASSERT_NE(skarv, nullptr);
    // The name must match exactly: a longer or shorter one, another case and a trailing space are
    // each refused.
    for (const char* name : {"ITindra2", "itindra", "ITindra ", "ITindr", "", "ISkarv"}) {
        EXPECT_EQ(Tindra_Create(name, skarv, &result), nullptr) << name;
        EXPECT_EQ(result, kTindraInvalidArgument) << name;
    }
    // A null name is answered with the same code as a wrong one.
    EXPECT_EQ(Tindra_Create(nullptr, skarv, &result), nullptr);
    EXPECT_EQ(result, kTindraInvalidArgument);
    // A second library object reuses the storage of the first.
    for (int i = 0; i < 2; ++i) {
        TOwned<ITindra> tindra(Tindra_Create("ITindra", skarv, &result));
        ASSERT_EQ(result, kTindraSuccess);
        EXPECT_TRUE(tindra->IsValid());
    }
    skarv->Delete(1);
}

TEST(TindraFactory, CodesTurnIntoTheirExceptionsAndBack)
{
    // With a library object made, as every call into the library has, and with it the exception
    // storage every throw goes through (also when this test runs first).
    uint32_t result = 0;
    NSSkarv::ISkarv* skarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    ASSERT_NE(skarv, nullptr);
    TOwned<ITindra> tindra(Tindra_Create("ITindra", skarv, &result));
    ASSERT_EQ(result, kTindraSuccess);
    NSCorvel::CEntryScope scope;
    // Kinds without a row of their own travel packed, past 100000.
    const uint32_t tunnelled =
        100000u + NSCorvel::JoinFailureCode({NSCorvel::kFailureCode_RuntimeError_NotFound, 0, 0, 186});
    // Each code is thrown as its exception and read back. Since back starts at 0, a code that
    // threw nothing would fail the comparison.
    for (uint32_t code : {12001u, 12002u, 12003u, 12004u, 12005u, 12006u, 12007u, 12008u, 12009u, tunnelled}) {
        uint32_t back = 0;
        try {
            NSTindraSupport::ThrowTindraResult(code);
        } catch (...) {
            // Works on the exception being handled at that moment, so it has to be called inside
            // the catch block.
            back = NSTindraSupport::TindraResultFromCurrentException();
        }
        EXPECT_EQ(back, code);
    }
    uint32_t foreign = 0;
    try {
        // An int is no exception type of the library, so it stands for any foreign throw and comes
        // back as the general runtime error.
        throw 5;
    } catch (...) {
        foreign = NSTindraSupport::TindraResultFromCurrentException();
    }
    EXPECT_EQ(foreign, kTindraRuntimeError);
    // The library object was made on skarv, so it is released by hand before skarv is deleted.
    tindra.reset();
    skarv->Delete(1);
}

TEST_F(Tindra, TracesReachTheSinkWithThePrefixCutAt1988Characters)
{
    NSCorvel::IDebugger* debugger = NSCorvel::GetDebugger();
    ASSERT_NE(debugger, nullptr);
    // Sent before a sink is set. The later count of six lines also shows that this one was not
    // kept and delivered afterwards.
    debugger->Trace(NSCorvel::CSourceLocation(), "nobody hears this");
    CSink sink;
    EXPECT_EQ(fTindra->SetDebugger(&sink), kTindraSuccess);
    const std::string exact(1988, 'a');
    const std::string longer = exact + "b";
    debugger->Trace(NSCorvel::CSourceLocation(), exact.c_str());
    debugger->Trace(NSCorvel::CSourceLocation(), longer.c_str());
    debugger->Indent();
    debugger->Outdent();
    // An exception reaches the sink as an ordinary trace with the prefix, while a failed assertion
    // has its own call and passes file, line and text separately.
    debugger->OnExceptionThrown(NSCorvel::CSourceLocation("", "File.cpp", "Function", 12));
    debugger->OnAssertionFailed(NSCorvel::CSourceLocation("", "File.cpp", "Function", 7), "x > 0");
    ASSERT_EQ(sink.fLines.size(), 6u);
    EXPECT_EQ(sink.fLines[0], "[Tindra] " + exact);
    EXPECT_EQ(sink.fLines[1], "[Tindra] " + exact);
    EXPECT_EQ(sink.fLines[2], "indent");
    EXPECT_EQ(sink.fLines[3], "outdent");
    EXPECT_EQ(sink.fLines[4], "[Tindra] Exception thrown in Function at File.cpp(12)");
    EXPECT_EQ(sink.fLines[5], "assert File.cpp:7 x > 0");
    // The sink is a local object known to the library by pointer, so it is taken out before it
    // goes out of scope.
    fTindra->SetDebugger(nullptr);
    debugger->Trace(NSCorvel::CSourceLocation(), "quiet again");
    EXPECT_EQ(sink.fLines.size(), 6u);
}

// Each of the four arguments at both ends of its set is answered; one step outside answers 0 (none of
// the result codes) and leaves the size as it was.
TEST_F(Tindra, OutOfSetMenuButtonArgumentsAnswerZero)
{
    // The accepted ranges are 87 to 89 for a, 318 to 326 for b, 87 to 88 for c and 318 to 319 for
    // d. Apart from the all-zero row, each refused row breaks just one of them.
    const struct
    {
        uint32_t a, b, c, d;
        bool inSet;
    } cases[] = {
        {87, 318, 87, 318, true},          {89, 326, 88, 319, true},  {88, 322, 87, 319, true},
        {86, 318, 87, 318, false},         {90, 318, 87, 318, false}, {87, 317, 87, 318, false},
        {87, 327, 87, 318, false},         {87, 318, 86, 318, false}, {87, 318, 89, 318, false},
        {87, 318, 87, 317, false},         {87, 318, 87, 320, false}, {0, 0, 0, 0, false},
        {87, 318, 87, 0xFFFFFFFFu, false},
    };
    const SSize icon{16, 16};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        // No real size is negative, so -1 still standing after a refusal shows that nothing was
        // written.
        SSize size{-1, -1};
        const uint32_t answer = fTindra->GetMenuButtonSize(&icon, u"", c.a, c.b, c.c, c.d, &size);
        if (c.inSet) {
            EXPECT_EQ(answer, kTindraSuccess);
            EXPECT_GT(size.width, 0);
            EXPECT_GT(size.height, 0);
        } else {
            EXPECT_EQ(answer, 0u);
            EXPECT_EQ(size.width, -1);
            EXPECT_EQ(size.height, -1);
        }
    }
}

TEST_F(Tindra, DpiScalingFontsAndToolbarHeight)
{
    // Pixel values are scaled by dpi / 96 and rounded to the nearest: 13 at 120 dpi is 16.25 and
    // gives 16, 13 at 144 is 19.5 and gives 20, and a toolbar of 30 at 120 is 37.5 and gives 38. A
    // 9 point font is 9 * dpi / 72 pixels, so 15 at 120 dpi, negative because GDI marks character
    // height that way.
    struct TCase
    {
        int dpi;
        int32_t scaled13;
        int32_t scaled24;
        uint32_t toolbar88;
        int32_t fontScaled;
        int32_t fontPlain;
    } cases[] = {
        {96, 13, 24, 30, -12, -12},
        {120, 16, 30, 38, -15, -12},
        {144, 20, 36, 45, -18, -12},
    };
    for (const TCase& c : cases) {
        gdi::SetScreenDpi(c.dpi);
        EXPECT_EQ(NSViewPackage::ScaleByDpi(13), c.scaled13) << c.dpi;
        EXPECT_EQ(NSViewPackage::ScaleByDpi(24), c.scaled24) << c.dpi;
        uint32_t height = 0;
        EXPECT_EQ(fTindra->GetToolbarHeight(88, &height), kTindraSuccess);
        EXPECT_EQ(height, c.toolbar88) << c.dpi;
        // Style 87 keeps its height of 30 at each dpi in the table; only style 88 grows.
        EXPECT_EQ(fTindra->GetToolbarHeight(87, &height), kTindraSuccess);
        EXPECT_EQ(height, 30u);
        for (bool scaled : {true, false}) {
            // Unlike the shared default font, each call here makes a font that the caller has to
            // delete.
            NSControls::HFONT font = NSViewPackage::CreateUIFont(u"DejaVu Sans", 9, scaled);
            NSControls::LOGFONTW d{};
            ASSERT_TRUE(NSControls::GetFontDescription(font, &d));
            EXPECT_EQ(d.lfHeight, scaled ? c.fontScaled : c.fontPlain) << c.dpi;
            NSControls::DeleteFont(font);
        }
    }
}

TEST_F(Tindra, DefaultFontFaceIsCutAndAnEmptyFaceRestoresTheSystemEntry)
{
    // The face name in LOGFONTW has 32 places with the terminator, so 31 of the 40 letters remain.
    const std::u16string forty(40, u'F');
    ASSERT_EQ(fTindra->SetDefaultFont(forty.c_str(), 11), kTindraSuccess);
    NSControls::LOGFONTW d{};
    ASSERT_TRUE(NSControls::GetFontDescription(NSViewPackage::GetDefaultFont(false), &d));
    EXPECT_EQ(std::u16string(d.lfFaceName), std::u16string(31, u'F'));
    EXPECT_EQ(NSViewPackage::GetDefaultFontSize(), 11u);
    // With an empty face the given size is dropped too: 30 is passed, but the size goes back to 9.
    ASSERT_EQ(fTindra->SetDefaultFont(u"", 30), kTindraSuccess);
    EXPECT_EQ(NSViewPackage::GetDefaultFontFace(), u"Segoe UI");
    EXPECT_EQ(NSViewPackage::GetDefaultFontSize(), 9u);
}

TEST_F(Tindra, PushButtonSizes)
{
    // Measured with the default font at run time, so the expected widths hold whatever font the
    // machine supplies.
    const int32_t text = NSViewPackage::GetTextExtent(NSViewPackage::GetDefaultFont(false), u"Apply").x;
    ASSERT_GT(text, 0);
    const SSize none{0, 0}, icon{16, 16};
    // An icon replaces the text in the size: 16 + 6 gives 22 for the native kind and 16 + 8 gives
    // 24 for the drawn one. A null icon and one of size 0 both mean no icon. Kind 95 still answers
    // success, with a size of 0 by 0.
    struct TCase
    {
        const SSize* icon;
        uint32_t style;
        uint32_t kind;
        SSize expected;
    } cases[] = {
        {&none, 0, kPushNative, {text + 10, 23}}, {&icon, 0, kPushNative, {22, 22}},
        {nullptr, 0, kPushDrawn, {text + 8, 24}}, {&icon, 0, kPushDrawn, {24, 24}},
        {&icon, 88, kPushDrawn, {24, 24}},        {&none, 0, 95, {0, 0}},
    };
    for (const TCase& c : cases) {
        SSize size{};
        ASSERT_EQ(fTindra->GetPushButtonSize(u"Apply", c.icon, 0, 0, c.style, c.kind, &size), kTindraSuccess);
        EXPECT_EQ(size.width, c.expected.width) << c.kind;
        EXPECT_EQ(size.height, c.expected.height) << c.kind;
    }
    // Style 88 follows the dpi, so the drawn icon button's 24 becomes 24 * 120 / 96 = 30.
    gdi::SetScreenDpi(120);
    SSize size{};
    fTindra->GetPushButtonSize(u"Apply", &icon, 0, 0, 88, kPushDrawn, &size);
    EXPECT_EQ(size.width, 30);
}

TEST_F(Tindra, DrawnButtonTracksAPressTheHostLetsItHave)
{
    // Each row presses at 20, 20 inside the button, then makes its moves and releases. What counts
    // is where the release happens: leaving to 300, 200 and coming back to 22, 22 still presses
    // once.
    struct TCase
    {
        const char* name;
        std::optional<uint32_t> answer;
        std::vector<std::pair<int32_t, int32_t>> moves;
        std::pair<int32_t, int32_t> release;
        int pressed;
        bool lost = false; // the program stops being the active one while the button is held
    } cases[] = {
        {"press and release inside", std::nullopt, {}, {20, 20}, 1},
        {"host answers 77", kLetControlAct, {}, {20, 20}, 1},
        {"host handles the click itself", 5, {}, {20, 20}, 0},
        {"dragged out and released outside", std::nullopt, {{300, 200}}, {300, 200}, 0},
        {"dragged out and back", std::nullopt, {{300, 200}, {22, 22}}, {22, 22}, 1},
        {"capture lost, then released inside", std::nullopt, {}, {20, 20}, 0, true},
    };
    for (const TCase& c : cases) {
        CPushHandler handler;
        handler.fAnswer = c.answer;
        IPushButtonView* button = MakePush({10, 10, 60, 34}, kPushDrawn, &handler);
        ASSERT_NE(button, nullptr);
        fControl->MouseDown(fDoc.fWindow, 20, 20);
        fControl->RunPending();
        // Starts as neither 0 nor 1, so an IsTracking that wrote nothing would fail the check.
        uint32_t tracking = 9;
        button->IsTracking(&tracking);
        // Tracking starts if the host gave no answer or answered kLetControlAct. Another answer,
        // here 5, means the host has taken the click and the button stays idle.
        EXPECT_EQ(tracking, (!c.answer || *c.answer == kLetControlAct) ? 1u : 0u) << c.name;
        for (auto [x, y] : c.moves)
            fControl->MouseMove(fDoc.fWindow, x, y);
        if (c.lost) {
            // Taken while the button is drawn held, to be compared after the program turns
            // inactive and the button has to be redrawn at rest.
            const uint32_t held = Pixel(20, 11);
            fControl->SetActive(false);
            fControl->RunPending();
            button->IsTracking(&tracking);
            EXPECT_EQ(tracking, 0u) << c.name;
            EXPECT_NE(Pixel(20, 11), held) << "still drawn held";
            // Active again before the release, so the missing press is due to the lost tracking
            // and not to an inactive program.
            fControl->SetActive(true);
        }
        fControl->MouseUp(fDoc.fWindow, c.release.first, c.release.second);
        fControl->RunPending();
        // The host is asked once in each row, also where it keeps the click for itself.
        EXPECT_EQ(handler.fDowns, 1) << c.name;
        EXPECT_EQ(handler.fPressed, c.pressed) << c.name;
        button->IsTracking(&tracking);
        EXPECT_EQ(tracking, 0u) << c.name;
        // Destroys the button while this round's handler still exists, and clears the spot for the
        // next round's button.
        fViews.clear();
        fControl->RunPending();
    }
}

namespace {

// A behaviour on the base that takes the mouse, captures it on a press and says what it hears.
class CRecordingBehaviour final : public NSViewPackage::CABCViewBehaviour
{
public:
    // Keeps a reference to the log, so the log has to outlive the view.
    CRecordingBehaviour(IView* view, const TIntRect& frame, std::vector<std::string>& log, bool endWhenLost)
        : CABCViewBehaviour(view), fLog(log), fEndWhenLost(endWhenLost)
    {
        NSViewPackage::SetViewStateFlag(view, NSViewPackage::kFlagEnabled | NSViewPackage::kFlagTakesMouse, true);
        NSViewPackage::SetViewFrame(view, frame);
    }
    void OnGetMouseRects(NSSkarv::IRectsGetter* getter) override
    {
        // The whole frame takes the mouse, and the call names no area number. OnGetCursor is then
        // asked with area 8000, as the test checks.
        const TIntRect frame = NSViewPackage::GetViewFrame(GetView());
        NSViewPackage::CheckSkarv(getter->AddRects(&frame, 1));
    }
    void OnMouseEvent(const NSSkarv::TMouseEvent* event, uint32_t* handled) override
    {
        *handled = 1;
        // A press can arrive as a double click instead of a mouse down, so either kind begins the
        // capture.
        if (event->fKind == NSSkarv::kEventMouseDown || event->fKind == NSSkarv::kEventMouseDoubleClick)
            BeginMouseCapture();
    }
    NSSkarv::ICursor* OnGetCursor(const NSSkarv::TMouseMotionEvent*, uint32_t area, uint32_t* handled) override
    {
        // Logs the question but hands back no cursor and leaves it unhandled.
        fLog.push_back("cursor " + std::to_string(area));
        *handled = 0;
        return nullptr;
    }
    void OnCaptureLost() override
    {
        // Logged before EndMouseCapture, because ending the capture leads to OnCaptureDestroyed
        // and the test expects "lost" ahead of "destroyed".
        fLog.push_back("lost");
        if (fEndWhenLost)
            EndMouseCapture();
    }
    void OnCaptureDestroyed() override { fLog.push_back("destroyed"); }

private:
    std::vector<std::string>& fLog;
    bool fEndWhenLost;
};

} // namespace

TEST_F(Tindra, TheBaseHearsOfALostCaptureAndOfTheCursorArea)
{
    // Each way of losing the capture ends in exactly one "destroyed", also when the behaviour ends
    // the capture itself. Only the ordinary release comes without a "lost" first.
    struct TCase
    {
        const char* name;
        bool endWhenLost;
        std::function<void(CRecordingBehaviour& other)> lose;
        std::vector<std::string> heard;
    } cases[] = {
        {"released as usual",
         false,
         [this](CRecordingBehaviour&) { fControl->MouseUp(fDoc.fWindow, 20, 20); },
         {"destroyed"}},
        {"the program is no longer active",
         false,
         [this](CRecordingBehaviour&) { fControl->SetActive(false); },
         {"lost", "destroyed"}},
        {"lost and ended by the behaviour itself",
         true,
         [this](CRecordingBehaviour&) { fControl->SetActive(false); },
         {"lost", "destroyed"}},
        {"another view captures",
         false,
         [](CRecordingBehaviour& other) { other.BeginMouseCapture(); },
         {"lost", "destroyed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log, otherLog;
        // The view is created first and its behaviour is then built in the memory handed to the
        // callback. The returned pointer does not own it; both go when the view is destroyed at
        // the end of the round.
        auto make = [&](std::vector<std::string>& into, const TIntRect& frame) {
            return NSViewPackage::CreateKindView<CRecordingBehaviour>(
                fDoc.fContent, "", "CRecordingView", [&](void* memory, IView* view) {
                    return new (memory) CRecordingBehaviour(view, frame, into, c.endWhenLost);
                });
        };
        CRecordingBehaviour* behaviour = make(log, {10, 10, 60, 34});
        CRecordingBehaviour* other = make(otherLog, {100, 10, 160, 34});
        fControl->RunPending();
        fControl->MouseDown(fDoc.fWindow, 20, 20);
        fControl->RunPending();
        ASSERT_TRUE(behaviour->IsCapturingMouse());
        // Drops whatever the press itself logged, so only the calls caused by the loss are
        // compared.
        log.clear();
        c.lose(*other);
        fControl->RunPending();
        EXPECT_FALSE(behaviour->IsCapturingMouse());
        EXPECT_EQ(log, c.heard);
        // Brings mouse button, active state and capture back to rest whichever way the row lost
        // them, so the next row starts from the same point.
        fControl->MouseUp(fDoc.fWindow, 20, 20);
        fControl->SetActive(true);
        other->EndMouseCapture();
        fControl->RunPending();

        // Over the view the cursor is asked for with the area of the view.
        log.clear();
        fControl->MouseMove(fDoc.fWindow, 30, 20);
        fControl->RunPending();
        ASSERT_FALSE(log.empty());
        // Only the last entry is compared, since other lines may come before it.
        EXPECT_EQ(log.back(), "cursor 8000");
        // Both views go, and pending work is run, while the logs they write to still exist.
        behaviour->GetView()->Destroy();
        other->GetView()->Destroy();
        fControl->RunPending();
    }
}

TEST_F(Tindra, DrawnButtonShowsItsPressAndIgnoresPressesWithoutAHandler)
{
    IPushButtonView* idle = MakePush({200, 10, 250, 34}, kPushDrawn, nullptr);
    CPushHandler handler;
    MakePush({10, 10, 60, 34}, kPushDrawn, &handler);
    fControl->RunPending();
    // The resting colour, read on the button's left edge one row below its top. The pixel at 20,
    // 11 on the same row has to match it again after the release.
    const uint32_t face = Pixel(10, 11);
    fControl->MouseDown(fDoc.fWindow, 20, 20);
    fControl->RunPending();
    // Pressed: the sunken edge's shadow along the top.
    EXPECT_EQ(Pixel(20, 11), Rgb(gdi::GetSysColor(gdi::kColorBtnShadow)));
    fControl->MouseUp(fDoc.fWindow, 20, 20);
    // Moves the pointer away from the button as well, so the comparison is with its look at rest.
    fControl->MouseMove(fDoc.fWindow, 390, 230);
    fControl->RunPending();
    EXPECT_EQ(Pixel(20, 11), face);
    // Without a handler nothing happens and nothing is captured.
    Click(210, 20);
    uint32_t tracking = 9;
    idle->IsTracking(&tracking);
    EXPECT_EQ(tracking, 0u);
    // Counts the press on the first button only; the click on the idle one must not reach this
    // handler.
    EXPECT_EQ(handler.fPressed, 1);
}

TEST_F(Tindra, NativeButtonReportsClicksSpaceAndFocusAndPassesOtherKeysOn)
{
    CPushHandler handler;
    IPushButtonView* button = MakePush({10, 10, 90, 33}, kPushNative, &handler);
    ASSERT_NE(button, nullptr);
    fControl->RunPending();
    Click(20, 20);
    EXPECT_EQ(handler.fPressed, 1);
    // At least one, not exactly one: the number of focus reports is left open.
    EXPECT_GE(handler.fFocus, 1);
    // Space clicks; Return goes on to the window, which clicks the focused push button too.
    fControl->KeyDown(fDoc.fWindow, ' ');
    // Space has to come up again to complete the click, as with the mouse.
    fControl->KeyUp(fDoc.fWindow, ' ');
    fControl->RunPending();
    EXPECT_EQ(handler.fPressed, 2);
    fControl->KeyDown(fDoc.fWindow, NSSkarv::kKeyEscape);
    fControl->KeyDown(fDoc.fWindow, NSSkarv::kKeyReturn);
    fControl->RunPending();
    // Space is missing here because the button used it up. Escape (27) and Return (13) both go on
    // to the window, but only Return raises the press count, from 2 to 3.
    EXPECT_EQ(Filter(fLog, "WindowKey doc"), (std::vector<std::string>{"WindowKey doc 27", "WindowKey doc 13"}));
    EXPECT_EQ(handler.fPressed, 3);
    // A button added to the focus order takes the focus through it.
    EXPECT_EQ(button->AddToFocusOrder(), kTindraSuccess);
    // Adding the button a second time is allowed and succeeds as well.
    EXPECT_EQ(button->AddToFocusOrder(), kTindraSuccess);
    EXPECT_EQ(button->TakeFocus(), kTindraSuccess);
}

TEST_F(Tindra, ButtonsDestroyedByTheirOwnPressAreClean)
{
    for (uint32_t kind : {kPushNative, kPushDrawn}) {
        CPushHandler handler;
        MakePush({10, 10, 90, 33}, kind, &handler);
        // Clearing fViews deletes the button in the middle of its own OnPressed call, so the
        // library may not touch it once the handler returns.
        handler.fOnPressed = [&](IPushButtonView*) { fViews.clear(); };
        Click(20, 20); // ASan reports any use after free
        EXPECT_EQ(handler.fPressed, 1) << kind;
        EXPECT_TRUE(fViews.empty());
        // A second click on the same spot finds no button, so the count must stay at 1.
        Click(20, 20);
        EXPECT_EQ(handler.fPressed, 1) << kind;
    }
}

TEST_F(Tindra, AFailingHostAnswerComesBackAsTheCallBacksCode)
{
    CPushHandler handler;
    handler.fPressedCode = kTindraFormatViolation;
    MakePush({10, 10, 90, 33}, kPushDrawn, &handler);
    Click(20, 20);
    EXPECT_EQ(handler.fPressed, 1);
    // The failure reaches the window library as the Skarv code of the same kind.
    EXPECT_EQ(Filter(fLog, "Report"), (std::vector<std::string>{"Report 12005"}));
}

TEST_F(Tindra, StateRoundTripsCutsTextsAndCreatorFailuresLeaveNothing)
{
    CPushHandler handler;
    IPushButtonView* button = MakePush({10, 10, 90, 33}, kPushDrawn, &handler);
    SPushButtonState state = PushState({20, 40, 140, 70}, std::u16string(255, u'x'));
    state.enabled = 2; // read as true when non-zero, written as 1
    const std::u16string tip(1023, u't');
    std::copy(tip.begin(), tip.end(), state.toolTip);
    ASSERT_EQ(button->SetState(&state), kTindraSuccess);
    SPushButtonState back{};
    ASSERT_EQ(button->GetState(&back), kTindraSuccess);
    EXPECT_EQ(back.frame.left, 20);
    EXPECT_EQ(back.frame.bottom, 70);
    EXPECT_EQ(std::u16string(back.title), std::u16string(255, u'x'));
    // The longest texts used here, 255 for the title and 1023 for the tip, come back whole.
    EXPECT_EQ(std::u16string(back.toolTip), tip);
    EXPECT_EQ(back.enabled, 1u);
    // An unterminated title is read to the end of its array only.
    std::fill(std::begin(state.title), std::end(state.title), u'y');
    ASSERT_EQ(button->SetState(&state), kTindraSuccess);
    button->GetState(&back);
    // The filled array held no terminator, yet the text read back ends after 255 characters, so
    // the record handed out is terminated again.
    EXPECT_EQ(std::u16string(back.title), std::u16string(255, u'y'));
    // The drawn button's frame follows a size change in the window library too.
    NSTindra::ILayoutable* layoutable = nullptr;
    ASSERT_EQ(button->GetLayoutable(&layoutable), kTindraSuccess);
    ASSERT_EQ(layoutable->SetFrame(5, 5, 105, 45), kTindraSuccess);
    SLayoutInfo info{};
    ASSERT_EQ(layoutable->GetLayoutInfo(&info), kTindraSuccess);
    EXPECT_EQ(info.width, 100u);
    // Half of the height: the frame runs from 5 to 45, which is 40 high, so the line lies at 20.
    EXPECT_EQ(info.referenceLine, 20u);
    EXPECT_EQ(info.spaceLeft, 0u);

    // Makes creation fail at three different steps. Each time the caller must get null and the
    // library's own code for the failure, not a half-made button.
    for (const char* operation : {"IView::SetState", "INativeImageFactory::AttachNativeControl", "CreateView"}) {
        fControl->FailNext(operation, NSSkarv::kSkarvFormatViolation);
        const SPushButtonState s = PushState({10, 50, 90, 73}, u"Fails");
        uint32_t result = 0;
        EXPECT_EQ(fTindra->CreatePushButtonView(fDoc.fContent, &handler, &s, 0, 0, 0, 0, kPushNative, "", &result),
                  nullptr)
            << operation;
        EXPECT_EQ(result, kTindraFormatViolation) << operation;
    }
}

// ---------------------------------------------------------------- toolbars

TEST(TindraFlow, ItemsFlowIntoLines)
{
    // Builds items 20 high with the given widths. Flags may be fewer than widths; the missing ones
    // count as 0.
    auto records = [](std::vector<uint32_t> widths, std::vector<uint32_t> flags = {}) {
        std::vector<SLayoutInfo> r;
        for (size_t i = 0; i < widths.size(); ++i)
            r.push_back({widths[i], 20, 0, 0, 0, 0, 10, i < flags.size() ? flags[i] : 0});
        return r;
    };
    // Two of 60 need 120 and do not fit in 100, so the second starts a new line at 0. An item
    // wider than the line stands alone, and 30 followed by 80 in 50 counts as 3 lines, so the
    // count can exceed the number of items. A flagged item that would begin a line goes to -10000
    // and takes no room: the next one starts at 0.
    struct TCase
    {
        const char* name;
        int32_t width;
        std::vector<SLayoutInfo> items;
        uint32_t lines;
        std::vector<int32_t> lefts;
    } cases[] = {
        {"none", 100, {}, 0, {}},
        {"two of 60 in 100", 100, records({60, 60}), 2, {0, 0}},
        {"30 then 80 in 50", 50, records({30, 80}), 3, {0, 0}},
        {"one wide item alone", 50, records({80}), 1, {0}},
        {"a flagged item beginning a line is put aside", 100, records({40, 30}, {1, 0}), 1, {-10000, 0}},
        {"a flagged item inside a line is placed", 100, records({40, 30}, {0, 1}), 1, {0, 40}},
    };
    for (const TCase& c : cases) {
        std::vector<TIntRect> placed;
        EXPECT_EQ(NSViewPackage::FlowItems(0, 0, c.width, 30, 30, c.items, placed), c.lines) << c.name;
        // Only the left edges are compared; which line an item is on shows just through the line
        // count.
        std::vector<int32_t> lefts;
        for (const TIntRect& r : placed)
            lefts.push_back(r.left);
        EXPECT_EQ(lefts, c.lefts) << c.name;
    }
}

namespace {

// A widget of fixed size that records where it was put.
class CBox final : public ILayoutable
{
public:
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        fFrame = {left, top, right, bottom};
        return kTindraSuccess;
    }
    // The size follows from the last frame set, so a box reports whatever size the manager has
    // given it.
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        *info = {uint32_t(fFrame.right - fFrame.left), uint32_t(fFrame.bottom - fFrame.top), 0, 0, 0, 0, 10, 0};
        return kTindraSuccess;
    }
    // Starts at 40 by 20, the same size the layout records below state for it.
    TIntRect fFrame{0, 0, 40, 20};
};

} // namespace

TEST_F(Tindra, ToolbarManagerStacksRowsWithDividers)
{
    uint32_t result = 0;
    TOwned<IToolbarManager> manager(fTindra->CreateToolbarManager(fDoc.fContent, 0, &result));
    ASSERT_EQ(result, kTindraSuccess);
    SToolbarViewState tv{{0, 0, 0, 0}, 1};
    TOwned<IToolbarView> first(fTindra->CreateToolbarView(fDoc.fContent, &tv, 0, 0, "", &result));
    TOwned<IToolbarView> second(fTindra->CreateToolbarView(fDoc.fContent, &tv, 0, 0, "", &result));
    TOwned<IToolbarView> third(fTindra->CreateToolbarView(fDoc.fContent, &tv, 0, 0, "", &result));
    CBox a, b, c, d;
    auto layout = std::make_unique<SToolbarManagerLayout>();
    // Clears the record before filling it, so items from an earlier layout do not linger. It
    // stores bare pointers, so toolbars and boxes must outlive their use by the manager.
    auto row = [&](int r, IToolbarView* toolbar, uint32_t shown, std::vector<CBox*> items) {
        SToolbarRowRecord& rr = layout->rows[r];
        rr = {};
        rr.toolbar = toolbar;
        rr.lineHeight = 30;
        rr.shown = shown;
        for (size_t i = 0; i < items.size(); ++i)
            rr.items[i] = {items[i], 40, 20, 1, 0};
        rr.itemCount = uint32_t(items.size());
    };
    *layout = {};
    layout->left = 0;
    layout->top = 10;
    layout->right = 300;
    layout->shown = 1;
    uint32_t height = 0;

    // No rows: height 0.
    ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
    manager->GetHeight(&height);
    EXPECT_EQ(height, 0u);

    // One shown row without items: 0 lines, height 4.
    row(0, first.get(), 1, {});
    layout->rowCount = 1;
    ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
    manager->GetHeight(&height);
    // With no line to show, what is left is the divider above and the one below, 2 pixels each.
    EXPECT_EQ(height, 4u);

    // Two shown rows of one line each, a hidden one between them: height 66. An item is shown
    // only when its flag is exactly 1.
    row(0, first.get(), 1, {&a, &d});
    // A value of 2 hides the item here, whereas the enabled flag of a button takes any non-zero
    // value as true.
    layout->rows[0].items[1].shown = 2;
    row(1, second.get(), 0, {&b});
    row(2, third.get(), 1, {&c});
    layout->rowCount = 3;
    ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
    manager->GetHeight(&height);
    // Two lines of 30 and three dividers of 2 make 66. From top 10 the first toolbar therefore
    // covers 12 to 42 and the other 44 to 74; the hidden row adds neither line nor divider.
    EXPECT_EQ(height, 66u);
    SToolbarViewState s{};
    first->GetState(&s);
    EXPECT_EQ(s.frame.top, 12);
    EXPECT_EQ(s.frame.bottom, 42);
    third->GetState(&s);
    EXPECT_EQ(s.frame.top, 44);
    EXPECT_EQ(s.frame.bottom, 74);
    second->GetState(&s);
    // A hidden row's toolbar is moved far outside the window, as is a hidden item.
    EXPECT_LT(s.frame.top, -9000);
    // Items sit inside the toolbar's margins, centred on the line.
    EXPECT_EQ(a.fFrame.left, 6);
    // The line starts at 12, its middle is 15 further down, and half of the box's 20 is taken off:
    // 17.
    EXPECT_EQ(a.fFrame.top, 12 + 15 - 10);
    EXPECT_LT(d.fFrame.left, -9000);

    // The layout comes back as given, flags normalised; a bad toolbar keeps the old one.
    layout->rows[0].shown = 1;
    auto back = std::make_unique<SToolbarManagerLayout>();
    ASSERT_EQ(manager->GetLayout(back.get()), kTindraSuccess);
    EXPECT_EQ(back->rowCount, 3u);
    EXPECT_EQ(back->rows[1].toolbar, second.get());
    EXPECT_EQ(back->rows[1].shown, 0u);
    // The 2 given for this item comes back as 0, in line with how it was treated.
    EXPECT_EQ(back->rows[0].items[1].shown, 0u);
    EXPECT_EQ(back->rows[2].items[0].layoutable, &c);
    auto bad = std::make_unique<SToolbarManagerLayout>(*layout);
    // Points at real memory that is no toolbar. The manager has to notice this and answer an error
    // instead of calling through it.
    bad->rows[0].toolbar = reinterpret_cast<IToolbarView*>(bad.get());
    EXPECT_EQ(manager->SetLayout(bad.get()), kTindraLogicError);
    // Each earlier fault is put right before the next is made, so each refusal has a single cause:
    // first 17 rows, then 129 items in a row.
    bad->rows[0].toolbar = first.get();
    bad->rowCount = 17;
    EXPECT_EQ(manager->SetLayout(bad.get()), kTindraInvalidArgument);
    bad->rowCount = 1;
    bad->rows[0].itemCount = 129;
    EXPECT_EQ(manager->SetLayout(bad.get()), kTindraInvalidArgument);
    // Three refused layouts later the height is unchanged, so a refusal leaves the previous layout
    // in force.
    manager->GetHeight(&height);
    EXPECT_EQ(height, 66u);

    // A hidden manager reports itself hidden.
    layout->shown = 2;
    ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
    manager->GetLayout(back.get());
    EXPECT_EQ(back->shown, 0u);
    manager->GetHeight(&height);
    EXPECT_EQ(height, 0u);
}

TEST_F(Tindra, ToolbarDrawsTheRebarAndDividersTheirLines)
{
    uint32_t result = 0;
    TOwned<IToolbarManager> manager(fTindra->CreateToolbarManager(fDoc.fContent, 0, &result));
    SToolbarViewState tv{{0, 0, 0, 0}, 1};
    TOwned<IToolbarView> toolbar(fTindra->CreateToolbarView(fDoc.fContent, &tv, 0, 0, "", &result));
    auto layout = std::make_unique<SToolbarManagerLayout>();
    *layout = {};
    layout->right = 400;
    layout->shown = 1;
    layout->rowCount = 1;
    layout->rows[0].toolbar = toolbar.get();
    layout->rows[0].lineHeight = 30;
    layout->rows[0].shown = 1;
    CBox box;
    layout->rows[0].items[0] = {&box, 40, 20, 1, 0};
    layout->rows[0].itemCount = 1;
    ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
    fControl->RunPending();
    // The column at 100 lies right of the box, which ends at 46, so these pixels show the toolbar
    // and dividers alone. Rows 0 and 1 are the two lines of the top divider.
    EXPECT_EQ(Pixel(100, 0), Rgb(gdi::GetSysColor(gdi::kColorBtnShadow)));
    EXPECT_EQ(Pixel(100, 1), Rgb(gdi::GetSysColor(gdi::kColorBtnHighlight)));
    EXPECT_EQ(Pixel(100, 15), Rgb(gdi::GetSysColor(gdi::kColorBtnFace)));
    // The toolbar's 30 pixel line covers rows 2 to 31, so the bottom divider takes rows 32 and 33.
    // Its second line has another colour than that of the top divider.
    EXPECT_EQ(Pixel(100, 32), Rgb(gdi::GetSysColor(gdi::kColorBtnShadow)));
    EXPECT_EQ(Pixel(100, 33), Rgb(gdi::GetSysColor(gdi::kColor3DDkShadow)));
}

// ---------------------------------------------------------------- menu records

namespace {

// The parent is the index of another record in the same array, or kTopLevel. An empty title makes
// a separator.
NSSkarv::TMenuItem Item(uint32_t parent, const std::u16string& title, uint32_t command = 0)
{
    NSSkarv::TMenuItem item{};
    item.fParentIndex = parent;
    std::copy(title.begin(), title.end(), item.fText);
    item.fFlags = 2;
    item.fCommandId = command;
    return item;
}

// Writes each node as title@position followed by a space, with its children in brackets before
// that space, so a whole tree compares as one string. Titles are narrowed character by character,
// which suits plain ASCII only.
std::string Shape(const std::vector<NSViewPackage::TMenuItemNode>& list)
{
    std::string s;
    for (const auto& node : list) {
        s += std::string(node.title.begin(), node.title.end()) + "@" + std::to_string(node.position);
        if (!node.items.empty()) {
            s += '(';
            s += Shape(node.items);
            s += ')';
        }
        s += " ";
    }
    return s;
}

} // namespace

TEST(TindraMenus, RecordsBuildTreesAndFlattenBack)
{
    using namespace NSViewPackage;
    // Parents come before their children, each followed by its whole branch. Flattening writes
    // that same order, which is why the parent indexes can be compared one by one afterwards.
    const NSSkarv::TMenuItem records[] = {Item(kTopLevel, u"A"), Item(0, u"A1"), Item(1, u"A1a"), Item(0, u"A2"),
                                          Item(kTopLevel, u"B")};
    std::vector<TMenuItemNode> tree;
    uint32_t consumed = 0;
    // The size is given in bytes, not in records. Each node's position is the index of its record
    // in the array.
    BuildMenuItemTree(records, sizeof(records), kTopLevel, &consumed, tree);
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(Shape(tree), "A@0(A1@1(A1a@2 ) A2@3 ) B@4 ");
    EXPECT_EQ(CountMenuItems(tree), 5u);
    NSSkarv::TMenuItem flat[5] = {};
    EXPECT_EQ(FlattenMenuItems(tree, kTopLevel, flat, sizeof(flat)), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(flat[i].fParentIndex, records[i].fParentIndex) << i;
    std::vector<TMenuItemNode> again;
    BuildMenuItemTree(flat, sizeof(flat), kTopLevel, &consumed, again);
    EXPECT_TRUE(NodeListsEqual(tree, again));

    // Too small a buffer: the records that fit are written, then "bad buffer size".
    NSSkarv::TMenuItem small[3] = {};
    try {
        // Room for three of the five records: A, A1 and A1a are written before the call throws, so
        // a caller may find the buffer partly filled.
        FlattenMenuItems(tree, kTopLevel, small, sizeof(small));
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "bad buffer size");
    }
    EXPECT_EQ(std::u16string(small[2].fText), u"A1a");
}

TEST(TindraMenus, TrailingSeparatorsGoLongTitlesAreCutAndKeysCompare)
{
    using namespace NSViewPackage;
    // Separators stand in three places: two ending A's submenu, one between A and C, and two at
    // the end of the top level.
    const NSSkarv::TMenuItem records[] = {Item(kTopLevel, u"A"), Item(0, u""),          Item(0, u""),
                                          Item(kTopLevel, u""),  Item(kTopLevel, u"C"), Item(kTopLevel, u""),
                                          Item(kTopLevel, u"")};
    std::vector<TMenuItemNode> tree;
    uint32_t consumed = 0;
    BuildMenuItemTree(records, sizeof(records), kTopLevel, &consumed, tree);
    EXPECT_EQ(consumed, 7u);
    // Only the separator between A and C survives. A lost both children and so prints without
    // brackets, yet all seven records count as consumed and C keeps its position of 4.
    EXPECT_EQ(Shape(tree), "A@0 @3 C@4 ");

    TMenuItemNode node;
    node.title = std::u16string(300, u'm');
    node.items.resize(3);
    node.items[1].items.resize(2);
    // The node itself, its three children and the two below the second child make 6.
    EXPECT_EQ(CountMenuItems({node}), 6u);
    NSSkarv::TMenuItem flat[6] = {};
    FlattenMenuItems({node}, kTopLevel, flat, sizeof(flat));
    EXPECT_EQ(std::u16string(flat[0].fText).size(), 255u);
    // Record 0 is the node, 1 and 2 are its first two children, and 3 is the first item below the
    // second child, so its parent is 2.
    EXPECT_EQ(flat[3].fParentIndex, 2u);

    TMenuItemNode a, b;
    // The nodes differ in nothing but the key, so the comparison has to look at it too.
    a.key.fText[0] = u'S';
    b.key.fText[0] = u'T';
    EXPECT_FALSE(NodesEqual(a, b));
    b.key.fText[0] = u'S';
    EXPECT_TRUE(NodesEqual(a, b));
}

TEST(TindraText, LineBreaksAndMultiLineSizes)
{
    using NSViewPackage::FindNextLineBreak;
    // The answer is the index just after the next break, or -1 if there is none or the start lies
    // outside the text. A carriage return with a line feed is one break, so the search in the
    // first row gives 3, but a line feed followed by a carriage return ends at 2. The Unicode line
    // and paragraph separators count as breaks too.
    struct TCase
    {
        std::u16string text;
        int32_t start;
        int32_t next;
    } cases[] = {
        {u"a\r\nb", 0, 3}, {u"a\n\rb", 0, 2}, {u"a\u2029b", 0, 2}, {u"ab\u2028", 1, 3},
        {u"abc", 0, -1},   {u"a\nb", 3, -1},  {u"a\nb", -1, -1},   {u"a\r\n\nb", 3, 4},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindNextLineBreak(c.text, c.start), c.next) << c.start;

    NSControls::HFONT font = NSViewPackage::GetDefaultFont(false);
    const NSSkarv::TIntPoint one = NSViewPackage::GetMultiLineTextSize(u"one", font, 500);
    const NSSkarv::TIntPoint three = NSViewPackage::GetMultiLineTextSize(u"three", font, 500);
    // The widest line sets the width, and the heights of the lines are added up.
    const NSSkarv::TIntPoint both = NSViewPackage::GetMultiLineTextSize(u"one\nthree", font, 500);
    EXPECT_EQ(both.x, std::max(one.x, three.x));
    EXPECT_EQ(both.y, one.y + three.y);
    // Empty text has no height at all, not that of one blank line.
    EXPECT_EQ(NSViewPackage::GetMultiLineTextSize(u"", font, 500).y, 0);
}
