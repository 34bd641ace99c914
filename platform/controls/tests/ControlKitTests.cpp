// The control kit driven through its messages with a recording host: clicks,
// keys, focus, notifications, the clipboard and pixels of the classic look.

#include <gtest/gtest.h>

#include "platform/controls/tests/ControlKitTestHost.h"

using namespace NSControls;
using namespace NSControls::NSTest;

// Class names must match as a whole but in any letter case. An empty frame is accepted, while one
// whose right edge lies left of its left edge is refused, as is a null name. Refused rows hand
// null to DestroyControl, so the loop relies on that being accepted.
TEST(ControlKit, MakesKnownClassesOnlyAndRefusesBadFrames)
{
    struct TCase
    {
        const char16_t* className;
        gdi::TRect frame;
        bool made;
    } cases[] = {
        {u"BUTTON", {0, 0, 10, 10}, true},  {u"button", {0, 0, 10, 10}, true},  {u"ComboBox", {0, 0, 10, 10}, true},
        {u"EDIT", {0, 0, 0, 0}, true},      {u"STATIC", {0, 0, 10, 10}, false}, {u"BUTTONS", {0, 0, 10, 10}, false},
        {u"BUTTON", {10, 0, 0, 10}, false}, {nullptr, {0, 0, 10, 10}, false},
    };
    for (const TCase& c : cases) {
        HWND control = CreateControl(c.className, u"x", WS_CHILD, 0, c.frame, 1);
        EXPECT_EQ(control != nullptr, c.made);
        DestroyControl(control);
    }
}

TEST(ControlKit, PushButtonClicksOnlyWhenReleasedInside)
{
    // The button is 80 wide, so x runs from 0 to 79 and a release at 80 is the first one outside.
    // Only the place of the release decides: leaving and coming back still clicks.
    struct TCase
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> moves; // after the press at (5, 5)
        std::pair<int32_t, int32_t> release;
        size_t clicks;
    } cases[] = {
        {"press and release inside", {}, {6, 6}, 1},
        {"dragged out and released outside", {{200, 5}}, {200, 5}, 0},
        {"dragged out and back", {{200, 5}, {10, 10}}, {10, 10}, 1},
        {"released just past the edge", {}, {80, 5}, 0},
    };
    for (const TCase& c : cases) {
        CRecordingHost host;
        TControl button = Make(host, u"BUTTON", BS_PUSHBUTTON, u"OK");
        Press(button.get(), 5, 5);
        EXPECT_EQ(host.fCapture, button.get()) << c.name;
        EXPECT_EQ(host.fFocus, button.get()) << c.name;
        EXPECT_TRUE(SendMessage(button.get(), BM_GETSTATE, 0, 0) & BST_PUSHED) << c.name;
        for (auto [x, y] : c.moves)
            SendMessage(button.get(), WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
        Release(button.get(), c.release.first, c.release.second);
        EXPECT_EQ(host.Codes(WM_COMMAND).size(), c.clicks) << c.name;
        // Capture and the pushed state must end on every release, including those that give no
        // click; otherwise the button would go on taking the mouse.
        EXPECT_EQ(host.fCapture, nullptr) << c.name;
        EXPECT_FALSE(SendMessage(button.get(), BM_GETSTATE, 0, 0) & BST_PUSHED) << c.name;
    }
}

// The first click comes from the mouse and the second from the space bar, so both paths must
// change the check alike. Only the auto kinds change it themselves: the check box goes on and off
// again, while the radio button stays on when clicked twice. BS_CHECKBOX and BS_RADIOBUTTON still
// report both clicks but leave the check to their parent.
TEST(ControlKit, ButtonKindsReactToClicksAndSpace)
{
    struct TCase
    {
        uint32_t style;
        uint32_t checkAfterOne;
        uint32_t checkAfterTwo;
        uint32_t dialogCode;
    } cases[] = {
        {BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED, DLGC_BUTTON},
        {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED, DLGC_BUTTON},
        {BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, BST_UNCHECKED, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
    };
    for (const TCase& c : cases) {
        CRecordingHost host;
        TControl button = Make(host, u"BUTTON", c.style, u"Box");
        EXPECT_EQ(uint32_t(SendMessage(button.get(), WM_GETDLGCODE, 0, 0)), c.dialogCode) << c.style;
        Press(button.get(), 3, 3);
        Release(button.get(), 3, 3);
        EXPECT_EQ(uint32_t(SendMessage(button.get(), BM_GETCHECK, 0, 0)), c.checkAfterOne) << c.style;
        // The space bar clicks on its release, not on its press.
        SendMessage(button.get(), WM_KEYDOWN, VK_SPACE, 1);
        // Still one notice, the one from the mouse, while the key is held down.
        EXPECT_EQ(host.Codes(WM_COMMAND).size(), 1u) << c.style;
        SendMessage(button.get(), WM_KEYUP, VK_SPACE, 1);
        EXPECT_EQ(uint32_t(SendMessage(button.get(), BM_GETCHECK, 0, 0)), c.checkAfterTwo) << c.style;
        EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<uint32_t>{BN_CLICKED, BN_CLICKED})) << c.style;
    }
}

TEST(ControlKit, DisablingAPressedButtonEndsThePressWithoutAClick)
{
    CRecordingHost host;
    TControl button = Make(host, u"BUTTON", BS_PUSHBUTTON, u"OK");
    Press(button.get(), 5, 5);
    // EnableControl answers whether the control was disabled before the call: false here, and true
    // for the call that enables it again at the end.
    EXPECT_FALSE(EnableControl(button.get(), false));
    EXPECT_EQ(host.fCapture, nullptr);
    EXPECT_FALSE(IsControlEnabled(button.get()));
    // This release belongs to a press that disabling has already ended, so it must not turn into a
    // click.
    Release(button.get(), 5, 5);
    EXPECT_TRUE(host.Codes(WM_COMMAND).empty());
    EXPECT_TRUE(EnableControl(button.get(), true));
}

TEST(ControlKit, ButtonDestroyedByItsOwnClickNoticeIsClean)
{
    CRecordingHost host;
    // Held by a plain handle instead of TControl, because the click notice destroys the button and
    // an owning pointer would destroy it a second time.
    HWND button = CreateControl(u"BUTTON", u"Close", uint32_t(BS_PUSHBUTTON) | WS_VISIBLE, 0, {0, 0, 50, 20}, 1);
    button->SetHost(&host);
    // The callback does not look at the notice code, so the test relies on the press sending no
    // notice; otherwise the button would be gone before the release.
    host.fOnNotify = [](HWND control, uint32_t, WPARAM, LPARAM) { DestroyControl(control); };
    Press(button, 5, 5);
    Release(button, 5, 5); // ASan reports any use after the notice
    EXPECT_EQ(host.fDestroyed, 1);
}

// BM_SETSTATE gives the pressed look without mouse input, so focus and capture stay out of the
// picture. The empty caption keeps the centre pixel (20, 10) free of text, and it must have the
// face colour in both states; only the frame pixels tell them apart.
TEST(ControlKit, PushButtonPixelsShowThePressedState)
{
    CRecordingHost host;
    TControl button = Make(host, u"BUTTON", BS_PUSHBUTTON, u"", {0, 0, 40, 20});
    CCanvas up(40, 20), down(40, 20);
    up.Paint(button.get());
    SendMessage(button.get(), BM_SETSTATE, 1, 0);
    down.Paint(button.get());
    const uint32_t face = Rgb(gdi::GetSysColor(gdi::kColorBtnFace));
    const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
    EXPECT_EQ(up.At(20, 10), face);
    EXPECT_EQ(down.At(20, 10), face);
    // Raised: light top-left, dark bottom-right; pressed: one shadow frame all round.
    EXPECT_NE(up.At(0, 0), shadow);
    EXPECT_NE(up.At(0, 0), up.At(39, 19));
    EXPECT_EQ(down.At(0, 0), shadow);
    EXPECT_EQ(down.At(39, 19), shadow);
}

TEST(ControlKit, CheckBoxPixelsShowTheTick)
{
    CRecordingHost host;
    TControl box = Make(host, u"BUTTON", BS_AUTOCHECKBOX, u"", {0, 0, 60, 17});
    CCanvas plain(60, 17), ticked(60, 17);
    plain.Paint(box.get());
    SendMessage(box.get(), BM_SETCHECK, BST_CHECKED, 0);
    ticked.Paint(box.get());
    // Counts differing pixels in columns 2 to 10 and rows 2 to 14, which are 117 in all. Asking
    // for more than 5 proves that a mark appeared without fixing its exact shape. The pixel (6, 8)
    // is the middle of that area and shows the window colour while the box is unticked.
    int changed = 0;
    for (int32_t y = 2; y < 15; ++y)
        for (int32_t x = 2; x < 11; ++x)
            changed += plain.At(x, y) != ticked.At(x, y);
    EXPECT_GT(changed, 5);
    EXPECT_EQ(plain.At(6, 8), Rgb(gdi::GetSysColor(gdi::kColorWindow)));
}

TEST(ControlKit, ComboListChoosesByListKeysAndLetters)
{
    CRecordingHost host;
    TControl combo = Make(host, u"COMBOBOX", CBS_DROPDOWNLIST);
    HWND c = combo.get();
    for (const char16_t* item : {u"Apple", u"Banana", u"Blueberry", u"Cherry"})
        SendMessage(c, CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(item)));
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);

    // Setting the selection in code tells nobody; out of range clears it.
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);
    EXPECT_TRUE(host.Codes(WM_COMMAND).empty());

    // A click opens the list at the current item; it closes before a choice reports, once.
    SendMessage(c, CB_SETCURSEL, 0, 0);
    // The host returns this index from ChooseFromList while the press is still being handled, so
    // the list opens and closes within Press and no release is needed.
    host.fListAnswer = 3;
    Press(c, 5, 5);
    EXPECT_EQ(host.fListShown.size(), 4u);
    EXPECT_EQ(host.fListCurrent, 0);
    EXPECT_EQ(TextOf(c), u"Cherry");
    EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<uint32_t>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));

    // Dismissed list: no change.
    host.fNotices.clear();
    host.fListAnswer = -1;
    Press(c, 5, 5);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<uint32_t>{CBN_DROPDOWN, CBN_CLOSEUP}));

    // Starts from item 3, Cherry. Arrow keys stop at both ends instead of wrapping. A letter
    // searches onward from the current item and wraps, ignoring case: from Cherry, b finds Banana
    // at 1, then Blueberry at 2, then B goes round to 1 again. With no match, as for z, the
    // selection stays.
    struct TStep
    {
        uint32_t message;
        WPARAM key;
        int64_t selection;
    } steps[] = {
        {WM_KEYDOWN, VK_UP, 2},  {WM_KEYDOWN, VK_HOME, 0}, {WM_KEYDOWN, VK_UP, 0},
        {WM_KEYDOWN, VK_END, 3}, {WM_KEYDOWN, VK_DOWN, 3}, {WM_CHAR, u'b', 1},
        {WM_CHAR, u'b', 2},      {WM_CHAR, u'B', 1},       {WM_CHAR, u'z', 1},
    };
    host.fNotices.clear();
    size_t changes = 0;
    int64_t last = 3;
    for (const TStep& s : steps) {
        SendMessage(c, s.message, s.key, 1);
        EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), s.selection) << s.key;
        // Only a step that really moves the selection may send a notice. Six of the nine do; Up at
        // the top, Down at the bottom and z do not.
        changes += s.selection != last;
        last = s.selection;
    }
    EXPECT_EQ(host.Codes(WM_COMMAND).size(), changes);

    // Text of items, and a deleted selection.
    char16_t buffer[16];
    // The returned length leaves out the terminator, so Banana gives 6. With four items the last
    // index is 3, and 4 is an error.
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 1, LPARAM(reinterpret_cast<intptr_t>(buffer))), 6);
    EXPECT_EQ(std::u16string(buffer), u"Banana");
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 4, LPARAM(reinterpret_cast<intptr_t>(buffer))), CB_ERR);
    // Item 1 is the selected one at this point. Deleting it clears the selection instead of
    // passing it to the item that moves into its place.
    SendMessage(c, CB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);
    SendMessage(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(TextOf(c), u"");
}

TEST(ControlKit, EditFieldTypingSelectionAndLimit)
{
    CRecordingHost host;
    TControl edit = Make(host, u"EDIT", ES_AUTOHSCROLL, u"");
    HWND e = edit.get();
    Type(e, u"hello");
    EXPECT_EQ(TextOf(e), u"hello");
    // Equal start and end mean that nothing is selected and the caret stands there, here after the
    // fifth character.
    EXPECT_EQ(Selection(e), (std::pair<uint32_t, uint32_t>{5, 5}));
    EXPECT_EQ(host.Codes(WM_COMMAND).size(), 10u); // EN_UPDATE and EN_CHANGE per character

    // Shift+Left selects, typing replaces the selection.
    host.fModifiers = MK_SHIFT;
    SendMessage(e, WM_KEYDOWN, VK_LEFT, 1);
    SendMessage(e, WM_KEYDOWN, VK_LEFT, 1);
    host.fModifiers = 0;
    // The caret moved left from 5 to 3, yet the range is reported with the smaller end first.
    // Typing p then replaces "lo", giving "help", and the exclamation mark follows it.
    EXPECT_EQ(Selection(e), (std::pair<uint32_t, uint32_t>{3, 5}));
    Type(e, u"p!");
    EXPECT_EQ(TextOf(e), u"help!");

    // Backspace, Home, Delete.
    SendMessage(e, WM_CHAR, 8, 1);
    SendMessage(e, WM_KEYDOWN, VK_HOME, 1);
    SendMessage(e, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(TextOf(e), u"elp");

    // The limit holds typed and pasted text; a full field says so.
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    SendMessage(e, WM_KEYDOWN, VK_END, 1);
    host.fNotices.clear();
    Type(e, u"xyz");
    EXPECT_EQ(TextOf(e), u"elpxy");
    EXPECT_EQ(host.Codes(WM_COMMAND).back(), EN_MAXTEXT);

    // Setting the text in code does not count against the limit.
    SetControlText(e, u"0123456789");
    EXPECT_EQ(TextOf(e), u"0123456789");
}

TEST(ControlKit, EditFieldClipboardAndReadOnly)
{
    CRecordingHost host;
    TControl edit = Make(host, u"EDIT", ES_AUTOHSCROLL, u"one two");
    HWND e = edit.get();
    // The end of the range is exclusive: 4 to 7 covers "two" and leaves the space before it, so
    // cutting gives "one " with its trailing blank.
    SendMessage(e, EM_SETSEL, 4, 7);
    SendMessage(e, WM_CHAR, 3, 1); // Ctrl+C
    EXPECT_EQ(host.fClipboard, u"two");
    SendMessage(e, WM_CHAR, 24, 1); // Ctrl+X
    EXPECT_EQ(TextOf(e), u"one ");
    host.fClipboard = u"three\r\nfour"; // one line keeps the first line only
    SendMessage(e, WM_CHAR, 22, 1);     // Ctrl+V
    EXPECT_EQ(TextOf(e), u"one three");

    // The clipboard still holds text and the caret has text before it, so the paste and the
    // backspace below would both change the field if it were writable. Refused edits must send no
    // notice either.
    SendMessage(e, EM_SETREADONLY, 1, 0);
    host.fNotices.clear();
    Type(e, u"x");
    SendMessage(e, WM_CHAR, 22, 1);
    SendMessage(e, WM_CHAR, 8, 1);
    EXPECT_EQ(TextOf(e), u"one three");
    EXPECT_TRUE(host.Codes(WM_COMMAND).empty());

    // A password field never copies.
    host.fClipboard.clear();
    TControl secret = Make(host, u"EDIT", ES_PASSWORD, u"hidden");
    SendMessage(secret.get(), EM_SETSEL, 0, -1);
    SendMessage(secret.get(), WM_CHAR, 3, 1);
    EXPECT_TRUE(host.fClipboard.empty());
}

TEST(ControlKit, EditFieldFocusNoticesAndMultilineReturn)
{
    CRecordingHost host;
    TControl edit = Make(host, u"EDIT", ES_MULTILINE | ES_WANTRETURN, u"");
    HWND e = edit.get();
    Press(e, 3, 3);
    Release(e, 3, 3);
    EXPECT_EQ(host.fFocus, e);
    // The return is stored as two characters, "\r\n". The first backspace below removes b and the
    // second removes the pair; taking only one character would leave a stray "\r".
    Type(e, u"a\rb");
    EXPECT_EQ(TextOf(e), u"a\r\nb");
    SendMessage(e, WM_CHAR, 8, 1);
    SendMessage(e, WM_CHAR, 8, 1);
    EXPECT_EQ(TextOf(e), u"a"); // one backspace takes the whole line break
    TControl other = Make(host, u"BUTTON", BS_PUSHBUTTON, u"OK");
    // Moving focus through the host sends WM_KILLFOCUS to the edit field. The plain push button
    // sends no notice on gaining focus, so EN_KILLFOCUS stays last in the log.
    host.SetFocus(other.get());
    auto codes = host.Codes(WM_COMMAND);
    EXPECT_EQ(codes.front(), EN_SETFOCUS);
    EXPECT_EQ(codes.back(), EN_KILLFOCUS);
}

TEST(ControlKit, SubclassSeesMessagesFirstAndPassesThemOn)
{
    CRecordingHost host;
    TControl button = Make(host, u"BUTTON", BS_AUTOCHECKBOX, u"Box");
    struct TSeen
    {
        std::vector<uint32_t> messages;
        bool swallowClicks{false};
    } seen;
    button->SetSubclass(
        [](void* context, HWND control, uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            auto* s = static_cast<TSeen*>(context);
            s->messages.push_back(message);
            // Returning without CallWindowProc keeps the press from the control altogether; every
            // other message goes on to its normal handling.
            if (s->swallowClicks && message == WM_LBUTTONDOWN)
                return 0;
            return CallWindowProc(CallControlDefault, control, message, wParam, lParam);
        },
        &seen);
    Press(button.get(), 3, 3);
    Release(button.get(), 3, 3);
    EXPECT_EQ(SendMessage(button.get(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(seen.messages.front(), WM_LBUTTONDOWN);
    seen.swallowClicks = true;
    // The first click ticked the box. This press never reaches the control, so the release that
    // follows has no press to complete and the tick stays; a full click would have cleared it.
    Press(button.get(), 3, 3);
    Release(button.get(), 3, 3);
    EXPECT_EQ(SendMessage(button.get(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST(ControlKit, TextMeasuresGrowWithTheText)
{
    TTextSize one{}, two{};
    // A length of -1 means that the text ends at its terminator. A failed measurement stops the
    // test here, since the comparisons below would mean nothing.
    ASSERT_TRUE(GetTextExtentPoint32W(GetDefaultControlFont(), u"W", -1, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(GetDefaultControlFont(), u"WW", -1, &two));
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(two.cx, one.cx);
    EXPECT_GT(one.cy, 0);
    // DT_CALCRECT only measures, which is why no device context is needed. The box gives the width
    // to wrap at, 30, and receives the measured size. The four words must need at least two lines,
    // and the result may not grow wider than the box.
    gdi::TRect box{0, 0, 30, 0};
    const int32_t height =
        DrawTextW(nullptr, GetDefaultControlFont(), u"one two three four", -1, &box, DT_WORDBREAK | DT_CALCRECT, 0);
    EXPECT_GE(height, 2 * GetFontLineHeight(GetDefaultControlFont()));
    EXPECT_LE(box.right, 30);
}
