// Kit controls attached to views of a headless window: injected clicks and
// keys reach the control, its notices reach the callback, and it is drawn.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/skarv/tests/SkarvTestKit.h"

using namespace NSSkarv;
using namespace NSSkarvTest;

namespace {

// Both overrides write their log entry first and then do the work, so an entry exists even when
// the work destroys the control that sent the message. Each returns kSkarvSuccess, whatever the
// hook or the previous window procedure did.
class CControlCallback final : public IWinNativeControlCallback
{
public:
    // A notice is kept as the message number and the high word of wParam, as in "273 0"; the low
    // word and lParam are dropped. After fOnNotify has run nothing more is touched, because the
    // hook may have deleted the attachment and the control that are calling.
    uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM lParam,
                          NSControls::LRESULT* result) override
    {
        fNotices.push_back(std::to_string(message) + " " + std::to_string(NSControls::HighWord(wParam)));
        *result = 0;
        if (fOnNotify)
            fOnNotify(message, wParam, lParam);
        return kSkarvSuccess;
    }
    uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                            NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                            NSControls::LRESULT* result) override
    {
        // The message is noted and then handed to the control's previous procedure, whose result
        // goes back unchanged, so the control behaves as it would without the callback.
        fMessages.push_back(message);
        *result = NSControls::CallWindowProc(previous, control, message, wParam, lParam);
        return kSkarvSuccess;
    }
    bool Saw(uint32_t message) const
    {
        return std::find(fMessages.begin(), fMessages.end(), message) != fMessages.end();
    }

    std::vector<std::string> fNotices;
    std::vector<uint32_t> fMessages;
    std::function<void(uint32_t, NSControls::WPARAM, NSControls::LPARAM)> fOnNotify;
};

// A control (a button unless named otherwise) in a view of its own, attached as a widget library would.
struct CAttachedButton
{
    CTestView* fView{nullptr};
    NSControls::HWND fButton{nullptr};
    INativeControlAttachment* fAttachment{nullptr};
    CControlCallback fCallback;

    // The order matters: the view comes first, then the control as a child of the window's native
    // handle, then the attachment that ties the two together. The control gets the view's own
    // frame, so both cover the same window pixels.
    void Make(ISkarv* skarv, CLog& log, IView* parent, IWindow* window, const std::string& name, TIntRect frame,
              uint32_t style, const char16_t* className = u"BUTTON")
    {
        fView = MakeView(skarv, log, parent, name, frame, 0xFF808080);
        uint64_t native = 0;
        window->GetNativeWindow(&native);
        fButton = NSControls::CreateControl(className, u"OK", style | NSControls::WS_CHILD | NSControls::WS_VISIBLE, 0,
                                            {frame.left, frame.top, frame.right, frame.bottom}, native);
        INativeImageFactory* factory = nullptr;
        skarv->GetNativeImageFactory(&factory);
        uint32_t result = 0;
        fAttachment =
            factory->AttachNativeControl(reinterpret_cast<uint64_t>(fButton), &fCallback, fView->fIView, &result);
        EXPECT_EQ(result, kSkarvSuccess);
    }
    // The attachment goes before the control it refers to. The pointers are cleared because a
    // second call follows: TearDown or a test releases, and the destructor releases again. The
    // view is left alone; a test that wants it gone destroys it itself.
    void Release()
    {
        delete fAttachment;
        fAttachment = nullptr;
        NSControls::DestroyControl(fButton);
        fButton = nullptr;
    }
    ~CAttachedButton() { Release(); }
    // Counts the notices whose message is 273 and whose high word is 0. Another code in the high
    // word, such as "273 6", is recorded but not counted.
    size_t Clicks() const { return size_t(std::count(fCallback.fNotices.begin(), fCallback.fNotices.end(), "273 0")); }
};

class SkarvControls : public ::testing::Test
{
protected:
    // The library object has to exist before the test control is asked for, because the control
    // belongs to the latest library object. The closing RunPending does the first paint, and the
    // log is then cleared so a test sees just what it caused.
    void SetUp() override
    {
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        ASSERT_EQ(result, kSkarvSuccess);
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        fRun = NewOwned<CTestRun>(fLog);
        fControl->AttachRunBehavior(fRun);
        fDoc = MakeDocumentWindow(fSkarv, fLog, "doc", 300, 200, [&](CMadeDocument& made) {
            fOk.Make(fSkarv, fLog, made.fContent, made.fWindow, "ok", {20, 20, 100, 44}, NSControls::BS_PUSHBUTTON);
            fDefault.Make(fSkarv, fLog, made.fContent, made.fWindow, "default", {120, 20, 200, 44},
                          NSControls::BS_DEFPUSHBUTTON);
            fPlain = MakeView(fSkarv, fLog, made.fContent, "plain", {20, 100, 100, 140}, 0xFF00FF00);
        });
        ASSERT_NE(fDoc.fWindow, nullptr);
        // This is the focus order that Tab follows: ok, default, plain. The keyboard test relies
        // on default coming right after ok.
        IView* order[] = {fOk.fView->fIView, fDefault.fView->fIView, fPlain->fIView};
        fDoc.fWindow->SetViews(order, 3);
        ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
        fLog.clear();
    }
    // Attachments and controls go while the views and the window they hang on still exist, then
    // the library, and last the run behavior, which the library was given but does not delete
    // here.
    void TearDown() override
    {
        fOk.Release();
        fDefault.Release();
        fSkarv->Delete(1);
        delete fRun;
    }
    // Drops the alpha byte, so the value compares directly with what Rgb gives.
    uint32_t Pixel(int32_t x, int32_t y)
    {
        PixelSurface s{};
        fControl->GetSurface(fDoc.fWindow, &s);
        return PixelSurface_Row(s, y)[x] & 0xFFFFFF;
    }

    ISkarv* fSkarv{nullptr};
    ISkarvHeadless* fControl{nullptr};
    CLog fLog;
    CTestRun* fRun{nullptr};
    CMadeDocument fDoc;
    CAttachedButton fOk;
    CAttachedButton fDefault;
    CTestView* fPlain{nullptr};
};

// A TColorRef holds red in its lowest byte, a surface pixel holds it in the third, so red and blue
// change places: 0x123456 becomes 0x563412.
uint32_t Rgb(gdi::TColorRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace

TEST_F(SkarvControls, AClickReachesTheControlNotTheViewAndItsNoticeTheCallback)
{
    const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
    EXPECT_NE(Pixel(20, 20), shadow); // raised
    // 30,30 lies in the first button's frame, 20,20 to 100,44. The queue runs before the release,
    // so the pressed look can be read from the pixels while no click has been counted.
    fControl->MouseDown(fDoc.fWindow, 30, 30);
    fControl->RunPending();
    // Drawn pressed in the window, inside the dark frame of the focused push button.
    EXPECT_EQ(Pixel(20, 20), Rgb(gdi::GetSysColor(gdi::kColor3DDkShadow)));
    EXPECT_EQ(Pixel(21, 21), shadow);
    EXPECT_EQ(fOk.Clicks(), 0u);
    fControl->MouseUp(fDoc.fWindow, 31, 30);
    fControl->RunPending();
    EXPECT_NE(Pixel(21, 21), shadow);
    EXPECT_EQ(fOk.Clicks(), 1u);
    EXPECT_TRUE(fOk.fCallback.Saw(NSControls::WM_LBUTTONDOWN));
    EXPECT_TRUE(fOk.fCallback.Saw(NSControls::WM_PAINT));
    EXPECT_TRUE(Filter(fLog, "Mouse ok").empty());
    // The click gave the button's view the focus.
    IView* focus = nullptr;
    fDoc.fWindow->GetFocusView(&focus);
    EXPECT_EQ(focus, fOk.fView->fIView);

    // Pressed, dragged out and released outside: no click.
    fControl->MouseDown(fDoc.fWindow, 30, 30);
    // 250,150 is in none of the three views, yet the release there has to end the press. The count
    // stays at the 1 of the earlier click.
    fControl->MouseMove(fDoc.fWindow, 250, 150);
    fControl->MouseUp(fDoc.fWindow, 250, 150);
    fControl->RunPending();
    EXPECT_EQ(fOk.Clicks(), 1u);
}

TEST_F(SkarvControls, KeysFollowTheFocusAndReturnClicksTheDefaultButton)
{
    ASSERT_EQ(fDoc.fWindow->SetFocusView(fOk.fView->fIView), kSkarvSuccess);
    // The focus message is already recorded when SetFocusView returns; no RunPending lies between.
    EXPECT_TRUE(fOk.fCallback.Saw(NSControls::WM_SETFOCUS));
    // Space clicks the focused button when it goes up.
    fControl->KeyDown(fDoc.fWindow, ' ');
    fControl->RunPending();
    EXPECT_EQ(fOk.Clicks(), 0u);
    fControl->KeyUp(fDoc.fWindow, ' ');
    fControl->RunPending();
    EXPECT_EQ(fOk.Clicks(), 1u);
    // Return clicks the focused push button; from a plain view it clicks the default one.
    fControl->KeyDown(fDoc.fWindow, kKeyReturn);
    fControl->RunPending();
    EXPECT_EQ(fOk.Clicks(), 2u);
    EXPECT_EQ(fDefault.Clicks(), 0u);
    fDoc.fWindow->SetFocusView(fPlain->fIView);
    EXPECT_TRUE(fOk.fCallback.Saw(NSControls::WM_KILLFOCUS));
    fControl->KeyDown(fDoc.fWindow, kKeyReturn);
    fControl->RunPending();
    EXPECT_EQ(fDefault.Clicks(), 1u);
    // Tab leaves a button along the focus order.
    fDoc.fWindow->SetFocusView(fOk.fView->fIView);
    fControl->KeyDown(fDoc.fWindow, kKeyTab);
    fControl->RunPending();
    IView* focus = nullptr;
    fDoc.fWindow->GetFocusView(&focus);
    EXPECT_EQ(focus, fDefault.fView->fIView);
}

// A text field with the keyboard takes what AltGr types and opens no menu for it; the left Alt with
// a letter is a command: Edit's access key opens that menu, a letter no title has types nothing.
TEST_F(SkarvControls, ATextFieldTakesAltGrsCharactersAndNoAltLetter)
{
    // A local attachment: its destructor frees the control at the end of the test, before TearDown
    // deletes the library.
    CAttachedButton field;
    field.Make(fSkarv, fLog, fDoc.fContent, fDoc.fWindow, "field", {20, 60, 200, 84}, NSControls::ES_AUTOHSCROLL,
               u"EDIT");
    const auto text = [&] {
        char16_t buffer[64]{};
        field.fButton->Send(NSControls::WM_GETTEXT, 64, NSControls::LPARAM(buffer));
        return std::u16string(buffer);
    };
    field.fButton->Send(NSControls::WM_SETTEXT, 0, NSControls::LPARAM(u""));
    ASSERT_EQ(fDoc.fWindow->SetFocusView(field.fView->fIView), kSkarvSuccess);
    // The one scripted answer serves as a detector. While the count of unused scripts is 1 no menu
    // has opened; after Alt+E it must be 0.
    fControl->ScriptPopupMenu(-1); // taken by the one menu that opens
    // Seven keys go in and six characters come out: 'z' with the left Alt is the one missing from
    // the expected text. AltGr with 'e' types its letter although 'e' is the Edit menu's access
    // key.
    const struct
    {
        uint32_t code;
        uint32_t modifiers;
    } keys[] = {{'a', 0},
                {'@', kModifierAltGr},
                {0x20AC, kModifierAltGr},
                {'e', kModifierAltGr},
                {'{', kModifierAltGr},
                {'z', kModifierAlt},
                {'b', 0}};
    for (const auto& key : keys) {
        fControl->KeyDown(fDoc.fWindow, key.code, key.modifiers);
        fControl->KeyUp(fDoc.fWindow, key.code, key.modifiers);
    }
    fControl->RunPending();
    EXPECT_EQ(text(), u"a@\u20ACe{b");
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 1u) << "a menu opened";
    fControl->KeyDown(fDoc.fWindow, 'e', kModifierAlt);
    fControl->KeyUp(fDoc.fWindow, 'e', kModifierAlt);
    fControl->RunPending();
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << "Alt+E opened no menu";
    EXPECT_EQ(text(), u"a@\u20ACe{b");
}

TEST_F(SkarvControls, ADisabledViewsControlTakesNoClick)
{
    TViewState state{};
    // The state is read, one flag is cleared and the whole is written back, so the frame and the
    // other flags stay as they were.
    fOk.fView->fIView->GetState(&state);
    state.fFlags &= ~kViewEnabled;
    fOk.fView->fIView->SetState(&state);
    fControl->MouseDown(fDoc.fWindow, 30, 30);
    fControl->MouseUp(fDoc.fWindow, 30, 30);
    fControl->RunPending();
    EXPECT_EQ(fOk.Clicks(), 0u);
}

TEST_F(SkarvControls, ControlAndViewDestroyedByTheirOwnClickAreClean)
{
    // The hook runs inside the control's own notice: it deletes the attachment, the control and
    // then the view while their calls are still on the stack. The same click is then repeated at
    // the spot, where nothing may answer any more.
    fOk.fCallback.fOnNotify = [&](uint32_t, NSControls::WPARAM, NSControls::LPARAM) {
        IView* view = fOk.fView->fIView;
        fOk.Release();
        view->Destroy();
    };
    fControl->MouseDown(fDoc.fWindow, 30, 30);
    fControl->MouseUp(fDoc.fWindow, 30, 30);
    EXPECT_EQ(fControl->RunPending(), kSkarvSuccess); // ASan reports any use after free
    fControl->MouseDown(fDoc.fWindow, 30, 30);
    fControl->MouseUp(fDoc.fWindow, 30, 30);
    EXPECT_EQ(fControl->RunPending(), kSkarvSuccess);
}

TEST_F(SkarvControls, AttachingChecksItsArguments)
{
    INativeImageFactory* factory = nullptr;
    fSkarv->GetNativeImageFactory(&factory);
    uint32_t result = 0;
    CControlCallback callback;
    // Already attached, no control, no view.
    EXPECT_EQ(factory->AttachNativeControl(reinterpret_cast<uint64_t>(fOk.fButton), &callback, fPlain->fIView, &result),
              nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
    EXPECT_EQ(factory->AttachNativeControl(0, &callback, fPlain->fIView, &result), nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
    // A control that is attached nowhere, so the null view is the one thing wrong with the call.
    // It never gets an attachment, and the test destroys it itself.
    NSControls::HWND loose = NSControls::CreateControl(u"BUTTON", u"x", 0, 0, {0, 0, 5, 5}, 0);
    EXPECT_EQ(factory->AttachNativeControl(reinterpret_cast<uint64_t>(loose), &callback, nullptr, &result), nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
    NSControls::DestroyControl(loose);
}

TEST_F(SkarvControls, ATabShowsItsOwnTooltipWhenThePointerRestsOnIt)
{
    // Tabs "General" (tip "General settings"), "Audio" (no tip) and "Keys" (tip "Key bindings").
    CAttachedButton tabs;
    tabs.Make(fSkarv, fLog, fDoc.fContent, fDoc.fWindow, "tabs", {20, 60, 290, 100}, NSControls::TCS_TOOLTIPS,
              u"SysTabControl32");
    const std::u16string titles[] = {u"General", u"Audio", u"Keys"};
    const char16_t* tips[] = {u"General settings", nullptr, u"Key bindings"};
    // Each tab is inserted before its tip is set, since the tip message addresses the tab by its
    // index. "Audio" gets no tip message at all.
    for (uint64_t i = 0; i < 3; ++i) {
        NSControls::TCITEMW item{};
        item.mask = NSControls::TCIF_TEXT;
        item.pszText = const_cast<char16_t*>(titles[i].c_str());
        NSControls::SendMessage(tabs.fButton, NSControls::TCM_INSERTITEMW, i, NSControls::LPARAM(&item));
        if (tips[i])
            NSControls::SendMessage(tabs.fButton, NSControls::TCM_SETITEMTIPW, i, NSControls::LPARAM(tips[i]));
    }
    // Where each tab's middle lies: the tabs stand side by side from x 2 of the control, each its
    // title's width and 6 pixels either side wide.
    const auto font =
        reinterpret_cast<NSControls::HFONT>(NSControls::SendMessage(tabs.fButton, NSControls::WM_GETFONT, 0, 0));
    // With a title 40 pixels wide, the first tab would run from 22 to 74, its middle at 22 + 52 /
    // 2 = 48, and the next tab would start at 74.
    int32_t middles[3] = {};
    int32_t left = 20 + 2;
    for (int i = 0; i < 3; ++i) {
        NSControls::TTextSize size{};
        NSControls::GetTextExtentPoint32W(font ? font : NSControls::GetDefaultControlFont(), titles[i].c_str(),
                                          int32_t(titles[i].size()), &size);
        middles[i] = left + (size.cx + 12) / 2;
        left += size.cx + 12;
    }
    ASSERT_LT(left, 290);
    fControl->RunPending();
    // The move is processed before the clock advances, so that the rest begins at the new place.
    // The 600 milliseconds are more than the half second a tooltip waits for. With no tooltip up
    // the text reads "(none)".
    const auto tipAfterRest = [&](int32_t x, int32_t y) {
        fControl->MouseMove(fDoc.fWindow, x, y);
        fControl->RunPending();
        fControl->AdvanceTime(600);
        char16_t text[1024] = {};
        return fControl->GetShownToolTip(text, 1024, nullptr, nullptr) ? std::u16string(text) : u"(none)";
    };
    EXPECT_EQ(tipAfterRest(middles[0], 70), u"General settings");
    EXPECT_EQ(tipAfterRest(middles[1], 70), u"(none)");
    EXPECT_EQ(tipAfterRest(middles[2], 70), u"Key bindings");
    EXPECT_EQ(tipAfterRest(280, 70), u"(none)") << "right of the tabs";
    EXPECT_EQ(tipAfterRest(middles[0], 70), u"General settings");

    // Without TCS_TOOLTIPS the tabs keep their texts and show none.
    NSControls::SetControlStyle(tabs.fButton, NSControls::GetControlStyle(tabs.fButton) & ~NSControls::TCS_TOOLTIPS);
    EXPECT_EQ(tipAfterRest(middles[2], 70), u"(none)");
    EXPECT_EQ(tipAfterRest(middles[0], 70), u"(none)");
}
