// The progress window of lengthy operations over the headless window library and the widget
// library: when it opens, what it shows, how the user stops the work and how it closes.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/CABCView.h"
#include "gui/glue/CABCWindow.h"
#include "gui/glue/DialogResources.h"
#include "gui/glue/ResourceAccess.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/glue/WindowKinds.h"
#include "gui/progress/ProgressWindow.h"
#include "platform/resources/DialogDescription.h"

#include <memory>
#include <string>
#include <vector>
#include <stdexcept>

using namespace NSSkarv;
using namespace NSTrasko;
using namespace NSGlueTest;

namespace {

struct TTindraDeleter
{
    void operator()(NSTindra::ITindra* tindra) const { delete tindra; }
};

class ProgressWindow : public CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        uint32_t result = 0;
        fTindra.reset(Tindra_Create("ITindra", fSkarv, &result));
        ASSERT_EQ(result, NSTindra::kTindraSuccess);
        fUI = std::make_unique<CLengthyOperationUI>(fTindra.get());
        fPreviousUI = InstallLengthyOperationUI(fUI.get());
    }
    void TearDown() override
    {
        InstallLengthyOperationUI(fPreviousUI);
        uint32_t cancelled = 0;
        fSkarv->CloseAllWindows(&cancelled);
        fControl->RunPending();
        fUI.reset();
        fTindra.reset();
        CGlueTest::TearDown();
    }

    // The operation's clock is the test's.
    CSimpleLengthyOperation::TClock Clock()
    {
        return [this] { return fNow; };
    }
    static CSimpleProgressInfo Info(uint32_t progress, const std::u16string& text,
                                    const std::u16string& stop = u"Cancel", bool stopEnabled = true)
    {
        CSimpleProgressInfo info;
        info.fProgress = progress;
        info.fText = text;
        info.fStopText = stop;
        info.fStopEnabled = stopEnabled;
        return info;
    }
    CSimpleLengthyOperationWindow* OpenWindow()
    {
        const std::vector<IModalDialog*> dialogs = NSSkarvUtils::GetModalDialogs();
        if (dialogs.empty())
            return nullptr;
        IWindow* window = nullptr;
        dialogs.back()->GetWindow(&window);
        return dynamic_cast<CSimpleLengthyOperationWindow*>(NSSkarvGlue::FindWindowFromIWindow(window));
    }
    static NSTindra::SFrame StopFrame(CSimpleLengthyOperationWindow& window)
    {
        NSTindra::SPushButtonState state{};
        window.GetStopButton()->GetState(&state);
        return state.frame;
    }
    static std::vector<int32_t> Edges(const NSTindra::SFrame& f) { return {f.left, f.top, f.right, f.bottom}; }
    static std::vector<int32_t> Edges(const CRect& r)
    {
        return {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)};
    }
    uint32_t CursorId()
    {
        uint32_t id = 0;
        fControl->GetCursorId(&id);
        return id;
    }

    int64_t fNow{1000};
    std::unique_ptr<NSTindra::ITindra, TTindraDeleter> fTindra;
    std::unique_ptr<CLengthyOperationUI> fUI;
    ILengthyOperationUI* fPreviousUI{nullptr};
};

} // namespace

TEST_F(ProgressWindow, OpensAfterTheDelayShowingTheLatestRecordAndClosesOnFinish)
{
    CSimpleLengthyOperation operation(u"Analyze", Clock());
    EXPECT_EQ(CursorId(), uint32_t(kCursorBusy));
    fNow += 2000;
    operation.SetProgress(Info(100, u"Finding slices"));
    EXPECT_EQ(OpenWindow(), nullptr) << "not before the delay";
    fNow += 1100;
    operation.SetProgress(Info(400, u"Finding slices"));
    CSimpleLengthyOperationWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLastProgress().fProgress, 400u);
    EXPECT_NE(CursorId(), uint32_t(kCursorBusy)) << "the window takes over from the busy cursor";
    TModalDialogState state{};
    window->GetWindowState(state);
    EXPECT_EQ(std::u16string(state.fTitle), u"Analyze");

    // Within 100 ms a record is dropped; Finish shows its record anyway and closes.
    fNow += 50;
    operation.SetProgress(Info(500, u"dropped"));
    EXPECT_EQ(window->GetLastProgress().fProgress, 400u);
    const size_t beeps = CountCalls("Beep");
    operation.Finish(Info(1000, u"Done"));
    fControl->RunPending();
    EXPECT_EQ(OpenWindow(), nullptr);
    EXPECT_EQ(CountCalls("Beep"), beeps) << "a short job does not beep";
}

TEST_F(ProgressWindow, ItsPlacesComeFromItsDialogTemplate)
{
    // What the window shows of its template: its size, the stop button's and the bar's frames.
    auto opened = [this](NSTindra::SFrame& stop, NSTindra::SFrame& bar, CRect& content) {
        CSimpleLengthyOperation operation(u"Analyze", Clock());
        fNow += 3200;
        operation.SetProgress(Info(1, u"Finding slices"));
        CSimpleLengthyOperationWindow* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        stop = StopFrame(*window);
        NSTindra::SProgressState state{};
        window->GetProgressBar()->GetState(&state);
        bar = state.frame;
        content = window->GetContentView()->GetBounds();
    };
    NSTindra::SFrame stop{}, bar{};
    CRect content;
    // The program's: 220 x 54 dialog units, the button at (164, 34) 50 x 14, the bar at (10, 37) 148 x 8.
    opened(stop, bar, content);
    EXPECT_EQ(Edges(stop), (std::vector<int32_t>{287, 64, 375, 90}));
    EXPECT_EQ(Edges(bar), (std::vector<int32_t>{18, 69, 277, 84}));
    EXPECT_EQ(content.GetWidth(), 385.0f);
    EXPECT_EQ(content.GetHeight(), 101.0f);

    // Another template in front of the program's.
    NSResources::TDialogTemplate other;
    std::string why;
    ASSERT_TRUE(NSResources::CompileDialogDescription("dialog \"Progress\" 0 0 120 80\n"
                                                      "item button 1 \"Halt\" 8 60 40 14\n"
                                                      "item static 2 \"\" 8 4 100 20\n"
                                                      "item static 3 \"\" 8 30 100 8 style 0x50000007\n",
                                                      other, &why))
        << why;
    const std::vector<uint8_t> bytes = NSResources::WriteDialogTemplate(other);
    const NSResources::TResource resource{"DLOG", 10000, nullptr, bytes.data(), bytes.size()};
    const NSResources::TResourceBundle module{&resource, 1};
    FlushDialogCache();
    SetGlobalResourceModule(TSharedResourceModule(&module, [](const NSResources::TResourceBundle*) {}));
    opened(stop, bar, content);
    SetGlobalResourceModule({});
    FlushDialogCache();
    const CRect halt = DialogUnitsToPixels(CRect(8, 60, 48, 74), 1),
                track = DialogUnitsToPixels(CRect(8, 30, 108, 38), 1);
    EXPECT_EQ(Edges(stop), Edges(halt));
    EXPECT_EQ(Edges(bar), Edges(track));
    EXPECT_EQ(content.GetWidth(), DialogUnitsToPixels(CRect(0, 0, 120, 80), 1).GetWidth());
}

TEST_F(ProgressWindow, StopButtonEscapeAndTheQuitAskToStopAndACloseRequestIsIgnored)
{
    for (int way = 0; way < 4; ++way) {
        CSimpleLengthyOperation operation(u"Export", Clock());
        fNow += 3200;
        operation.SetProgress(Info(0xFFFFFFFF, u"Writing", u"Stop", way != 2));
        CSimpleLengthyOperationWindow* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(operation.IsStopped());
        NSTindra::SProgressState bar{};
        window->GetProgressBar()->GetState(&bar);
        EXPECT_EQ(bar.value, 0xFFFFFFFFu) << "the bar runs its marquee";
        IWindow* native = window->GetIWindow();
        if (way == 0) {
            // A real press of the button in the dialog's content.
            const NSTindra::SFrame stop = StopFrame(*window);
            fControl->MouseDown(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
            fControl->MouseUp(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
            fControl->RunPending();
            EXPECT_TRUE(operation.IsStopped());
        } else if (way == 1) {
            fControl->RequestClose(native);
            fControl->RunPending();
            ASSERT_EQ(OpenWindow(), window) << "the dialog closes only through its operation";
            fControl->KeyDown(native, kKeyEscape, 0);
            fControl->RunPending();
            EXPECT_TRUE(operation.IsStopped());
        } else if (way == 3) {
            // The application's quit (the system asks the program to end) presses Stop; the
            // window stays until its work closes it.
            EXPECT_EQ(window->WindowCloseRequest(kCloseForQuit), kSkarvSuccess);
            fControl->RunPending();
            EXPECT_TRUE(operation.IsStopped());
            EXPECT_EQ(OpenWindow(), window);
        } else {
            // A disabled stop button does not stop anything.
            const NSTindra::SFrame stop = StopFrame(*window);
            fControl->MouseDown(native, stop.left + 5, stop.top + 5);
            fControl->MouseUp(native, stop.left + 5, stop.top + 5);
            fControl->RunPending();
            EXPECT_FALSE(operation.IsStopped());
        }
    }
    fControl->RunPending();
    EXPECT_EQ(OpenWindow(), nullptr) << "each operation closed its window when it went";
}

// Work past its point of no return shows a record with its stop disabled: from then on neither
// the button nor Escape asks to stop.
TEST_F(ProgressWindow, OnceItsRecordDisablesTheStopNeitherTheButtonNorEscapeStops)
{
    CSimpleLengthyOperation operation(u"Remove DC", Clock());
    fNow += 3200;
    operation.SetProgress(Info(1000, u"Removing DC", u"Cancel", true));
    CSimpleLengthyOperationWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    operation.UpdateWindow(Info(1000, u"Removing DC", u"Cancel", false));
    NSTindra::SPushButtonState state{};
    window->GetStopButton()->GetState(&state);
    EXPECT_EQ(state.enabled, 0u);
    IWindow* native = window->GetIWindow();
    const NSTindra::SFrame stop = StopFrame(*window);
    fControl->MouseDown(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
    fControl->MouseUp(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
    fControl->KeyDown(native, kKeyEscape, 0);
    fControl->KeyUp(native, kKeyEscape, 0);
    fControl->RunPending();
    EXPECT_FALSE(operation.IsStopped());
    EXPECT_EQ(OpenWindow(), window);
    // The button's own press, should the widget library deliver one, is not taken either.
    window->OnPressed(window->GetStopButton());
    EXPECT_FALSE(operation.IsStopped());
}

TEST_F(ProgressWindow, TextsAreCutAndOtherRecordsAreRefused)
{
    CSimpleLengthyOperation operation(u"Open", Clock());
    fNow += 3200;
    operation.SetProgress(Info(250, std::u16string(2000, u'x'), std::u16string(300, u'y')));
    CSimpleLengthyOperationWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLastProgress().fText.size(), 2000u) << "the record is kept whole";
    EXPECT_EQ(window->GetShownText().size(), 1023u);
    NSTindra::SPushButtonState stop{};
    ASSERT_EQ(window->GetStopButton()->GetState(&stop), NSTindra::kTindraSuccess);
    EXPECT_EQ(std::u16string(stop.title).size(), 255u);
    NSTindra::SProgressState bar{};
    ASSERT_EQ(window->GetProgressBar()->GetState(&bar), NSTindra::kTindraSuccess);
    EXPECT_EQ(bar.value, 250u);
    EXPECT_THROW(window->SetProgress(CABCProgressInfo()), std::runtime_error);

    // A job that ran longer than 30 s beeps once when it finishes: the desktop's bell rings.
    fNow += 30000;
    const size_t beeps = CountCalls("Beep");
    const uint32_t rings = fControl->GetBeepCount();
    operation.Finish(Info(1000, u""));
    EXPECT_EQ(CountCalls("Beep"), beeps + 1);
    EXPECT_EQ(fControl->GetBeepCount(), rings + 1);
}

namespace {

// The stop button's pixels as the window's surface holds them (what was drawn last).
std::vector<uint32_t> DrawnStop(ISkarvHeadless& control, CSimpleLengthyOperationWindow& window)
{
    NSTindra::SPushButtonState state{};
    window.GetStopButton()->GetState(&state);
    PixelSurface surface{};
    if (control.GetSurface(window.GetIWindow(), &surface) != kSkarvSuccess)
        return {};
    std::vector<uint32_t> pixels;
    for (int32_t y = state.frame.top; y < state.frame.bottom; ++y)
        pixels.insert(pixels.end(), PixelSurface_Row(surface, y) + state.frame.left,
                      PixelSurface_Row(surface, y) + state.frame.right);
    return pixels;
}

} // namespace

// Work that passes its point of no return has its window drawn with the stop disabled before the
// call returns, so that the commit after it never runs under a stop drawn active; records given
// later keep it so, and neither the button nor Escape stops. A window that opens only after the
// point (its delay over during the commit) is drawn so from the first. Compared with the drawings
// of windows whose record enables or disables the stop.
TEST_F(ProgressWindow, PastThePointOfNoReturnTheStopIsDrawnDisabledBeforeTheWorkGoesOn)
{
    const auto drawing = [this](bool stopEnabled) {
        CSimpleLengthyOperation operation(u"Remove DC", Clock());
        fNow += 3200;
        operation.SetProgress(Info(1000, u"Removing DC", u"Cancel", stopEnabled));
        fControl->RunPending();
        CSimpleLengthyOperationWindow* window = OpenWindow();
        return window ? DrawnStop(*fControl, *window) : std::vector<uint32_t>{};
    };
    const std::vector<uint32_t> active = drawing(true), disabled = drawing(false);
    ASSERT_FALSE(active.empty());
    ASSERT_NE(active, disabled);
    const auto looks = [&](CSimpleLengthyOperationWindow& window) {
        const std::vector<uint32_t> drawn = DrawnStop(*fControl, window);
        return drawn == active ? "active" : drawn == disabled ? "disabled" : "neither";
    };

    for (const bool windowFirst : {true, false}) {
        SCOPED_TRACE(windowFirst ? "the window up before the point" : "the window opening after the point");
        CSimpleLengthyOperation operation(u"Remove DC", Clock());
        CSimpleLengthyOperationWindow* window = nullptr;
        if (windowFirst) {
            fNow += 3200;
            operation.SetProgress(Info(1000, u"Removing DC"));
            fControl->RunPending();
            window = OpenWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_STREQ(looks(*window), "active");
        }
        ASSERT_TRUE(operation.PassPointOfNoReturn());
        if (windowFirst) {
            // What the screen shows as the commit begins: nothing is drawn after this.
            EXPECT_STREQ(looks(*window), "disabled") << "the stop was drawn active past the point";
        } else {
            EXPECT_EQ(OpenWindow(), nullptr);
            fNow += 3200;
            operation.SetProgress(Info(1000, u"Removing DC"));
            window = OpenWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_STREQ(looks(*window), "disabled") << "the window opened with its stop drawn active";
        }
        // A later record that enables the stop changes nothing of that.
        fNow += 101;
        operation.SetProgress(Info(1000, u"Removing DC"));
        fControl->RunPending();
        EXPECT_STREQ(looks(*window), "disabled");
        IWindow* native = window->GetIWindow();
        const NSTindra::SFrame stop = StopFrame(*window);
        fControl->MouseDown(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
        fControl->MouseUp(native, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
        fControl->KeyDown(native, kKeyEscape, 0);
        fControl->KeyUp(native, kKeyEscape, 0);
        fControl->RunPending();
        EXPECT_FALSE(window->IsStopRequested());
        EXPECT_FALSE(operation.IsStopped());
    }
}
