// Check buttons and groups, static kinds, text fields, menu and popup
// buttons over the headless window library: records, sizes, pixels and the
// handler calls injected clicks and keys lead to.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "libs/tindra/CheckButtonView.h"
#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"
#include "libs/tindra/Theme.h"
#include "libs/tindra/tests/TindraFixture.h"

using namespace NSTindra;
using namespace NSTindraTest;
using NSSkarv::TIntPoint;

namespace {

// Takes edges in the order left, top, right, bottom, not a width and a height: F(10, 10, 60, 35)
// is 50 pixels wide and 25 high.
SFrame F(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
// Used inside EXPECT_TRUE, so a mismatch is reported as false without the edges of either frame.
bool operator==(const SFrame& a, const SFrame& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Copies at most N characters and writes no terminator, so the text ends properly only in a field
// that was zeroed before. Putting "Hi" over "Output" would leave "Hitput"; clear the field first
// when the new text may be shorter than the old one.
template <size_t N>
void Put(char16_t (&field)[N], const std::u16string& text)
{
    std::copy_n(text.data(), std::min(text.size(), N), field);
}

// Records every call of a kind's host handler as a line.
struct CCalls
{
    std::vector<std::string> fLines;
    std::optional<uint32_t> fAnswer; // written into HandleMouseDown's answer when set
    // Answers kTindraSuccess so that a handler method can record its line and return in one
    // statement. The lines stay in call order, and the tests compare against that order.
    uint32_t Add(const std::string& line)
    {
        fLines.push_back(line);
        return kTindraSuccess;
    }
    // With fAnswer empty the caller's variable stays exactly as it was, which lets a test see what
    // a control does with a host that writes nothing. The line is recorded in both cases.
    uint32_t Down(uint32_t* answer)
    {
        if (fAnswer)
            *answer = *fAnswer;
        return Add("down");
    }
};

// Holds no value of its own: "changed" says only that the button reported a change. Whether the
// button is checked has to be read from it with GetState.
struct CCheckHandler final : ICheckButtonViewHandler, CCalls
{
    uint32_t OnFocusGained(ICheckButtonView*) override { return Add("focus"); }
    uint32_t HandleMouseDown(ICheckButtonView*, const TIntPoint*, uint64_t, uint32_t* answer) override
    {
        return Down(answer);
    }
    uint32_t OnValueChanged(ICheckButtonView*) override { return Add("changed"); }
};

struct CGroupHandler final : IButtonGroupViewHandler, CCalls
{
    uint32_t OnFocusGained(IButtonGroupView*) override { return Add("focus"); }
    uint32_t HandleMouseDown(IButtonGroupView*, const TIntPoint*, uint64_t, uint32_t* answer) override
    {
        return Down(answer);
    }
    // The index counts from 0, so "pressed 1" stands for the second button of the group.
    uint32_t OnButtonPressed(IButtonGroupView*, uint16_t index) override
    {
        return Add("pressed " + std::to_string(index));
    }
};

struct CMenuHandler final : IMenuButtonViewHandler, CCalls
{
    uint32_t OnFocusGained(IMenuButtonView*) override { return Add("focus"); }
    uint32_t HandleMouseDown(IMenuButtonView*, const TIntPoint*, uint64_t, uint32_t* answer) override
    {
        return Down(answer);
    }
    uint32_t OnMenuItemChosen(IMenuButtonView*, int32_t index) override
    {
        return Add("chosen " + std::to_string(index));
    }
};

struct CPopupHandler final : IPopupButtonViewHandler, CCalls
{
    uint32_t OnFocusGained(IPopupButtonView*) override { return Add("focus"); }
    uint32_t HandleMouseDown(IPopupButtonView*, const TIntPoint*, uint64_t, uint32_t* answer) override
    {
        return Down(answer);
    }
    uint32_t OnItemSelected(IPopupButtonView*, uint16_t index) override
    {
        return Add("selected " + std::to_string(index));
    }
};

// Makes field text comparable with plain literals: each paragraph separator becomes '|', so "ab",
// a separator and "cd" read "ab|cd". The other characters are cut to one byte, which keeps only
// ASCII intact, and the loop needs a terminator to stop.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(*text == u'\u2029' ? '|' : char(*text));
    return out;
}

// Keys go into their own lists and not into fLines. Tests that compare fLines as a whole therefore
// see filter, return and focus calls without a line for each key that led to them.
struct CFieldHandler final : ITextFieldViewHandler, CCalls
{
    uint32_t OnFocusGained(ITextFieldView*) override { return Add("focus"); }
    uint32_t OnReturnKey(ITextFieldView*, uint32_t* handled) override
    {
        *handled = fTakeReturn ? 1 : 0;
        return Add("return");
    }
    // Leaves the handled answer unwritten and only notes the key and its modifiers, at the same
    // position in the two lists.
    uint32_t HandleKey(ITextFieldView*, const SKeyEvent* event, uint32_t*) override
    {
        fKeys.push_back(event->virtualKey);
        fKeyModifiers.push_back(event->modifiers);
        return kTindraSuccess;
    }
    // The line is written before fRewrite runs, so it shows what the field offered and not what
    // the host made of it: "filter 123x 4-4" is recorded even when the rewrite then cuts the text
    // to "123".
    uint32_t FilterText(ITextFieldView*, char16_t* text, uint32_t* start, uint32_t* end) override
    {
        Add("filter " + Narrow(text) + " " + std::to_string(*start) + "-" + std::to_string(*end));
        if (fRewrite)
            fRewrite(text, start, end);
        return kTindraSuccess;
    }
    uint32_t OnTextCommitted(ITextFieldView*) override { return Add("committed"); }
    uint32_t OnEditingFinished(ITextFieldView*) override { return Add("finished"); }
    uint32_t UpdateEditMenu(ITextFieldView*, uint64_t) override { return kTindraSuccess; }
    uint32_t HandleEditCommand(ITextFieldView*, uint32_t, uint32_t*) override { return kTindraSuccess; }

    // What OnReturnKey answers: true takes the key, false leaves it to go on to the window.
    bool fTakeReturn{false};
    std::vector<uint32_t> fKeys;
    std::vector<uint32_t> fKeyModifiers;
    // Changes the text and the selection in place, as a filtering host would. When empty, the
    // field's text passes unchanged.
    std::function<void(char16_t*, uint32_t*, uint32_t*)> fRewrite;
};

// Makes the controls on the content view of the fixture's document window. Each helper runs the
// pending work before it returns, so that a test can go straight on to pixels, clicks and keys.
class TindraKinds : public CTindraWindowTest
{
protected:
    // Only the fields set here differ from zero, so the button starts unchecked and without an
    // icon. The handler is passed on as it is and has to outlive the returned view.
    TOwned<ICheckButtonView> MakeCheck(SFrame frame, uint32_t kind, ICheckButtonViewHandler* handler,
                                       const std::u16string& title = u"Loop")
    {
        SCheckButtonState s{};
        s.frame = frame;
        Put(s.title, title);
        s.enabled = 1;
        uint32_t result = 0;
        TOwned<ICheckButtonView> view(
            fTindra->CreateCheckButtonView(fDoc.fContent, handler, &s, 87, 96, 87, int32_t(kind), "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        return view;
    }
    // The text is cut to the size of the record's field by Put. The handler may be null, which
    // gives a field without a host to filter its text.
    TOwned<ITextFieldView> MakeField(SFrame frame, ITextFieldViewHandler* handler, const std::u16string& text,
                                     bool singleLine = true)
    {
        STextFieldState s{};
        s.frame = frame;
        Put(s.text, text);
        s.singleLine = singleLine ? 1 : 0;
        s.enabled = 1;
        uint32_t result = 0;
        TOwned<ITextFieldView> view(fTindra->CreateTextFieldView(fDoc.fContent, handler, &s, 87, 87, 0, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        return view;
    }
    // Reads into a fresh zeroed record each time, so nothing from an earlier state can show
    // through in a comparison.
    STextFieldState FieldState(ITextFieldView& field)
    {
        STextFieldState s{};
        EXPECT_EQ(field.GetState(&s), kTindraSuccess);
        return s;
    }
};

} // namespace

// ---------------------------------------------------------------- check buttons and groups

TEST_F(TindraKinds, CheckButtonSizes)
{
    // The table refers to these two by address, and the loop compares the addresses to tell the
    // rows with an icon from those without. Both have to stay distinct objects, even if their
    // sizes were made equal.
    const SSize none{0, 0}, icon{16, 16};
    struct TCase
    {
        // A kind that is not known, 100 in the last row, is no error: the call still succeeds and
        // writes a size of 0 by 0.
        uint32_t kind;
        uint32_t style;
        const SSize* icon;
        // The width counts only in rows with an icon. The 0 in the other rows is a filler, as the
        // loop asks there just for a width above 0.
        SSize want;
    } const cases[] = {
        {kCheckNative, 87, &icon, {38, 17}},
        {kCheckPushLike, 87, &icon, {22, 22}},
        {kCheckPushLike, 88, &icon, {22, 22}}, // never scaled
        {kCheckToolbarLarge, 87, &icon, {25, 25}},
        {kCheckToolbarSmall, 87, &icon, {22, 22}},
        {kCheckNative, 87, &none, {0, 17}},
        {kCheckPushLike, 87, &none, {0, 23}},
        {kCheckToolbarLarge, 87, &none, {0, 25}},
        {kCheckToolbarSmall, 87, &none, {0, 19}},
        {100, 87, &icon, {0, 0}},
    };
    // Makes any scaling visible: at 144 dpi, one and a half times 96, a scaled 16 pixel icon would
    // measure 24 and could not fit the 22 wanted for the push-like kind under both styles.
    gdi::SetScreenDpi(144);
    for (const TCase& c : cases) {
        SSize size{};
        // Rows without an icon pass an empty title as well, the others the title "x". The empty
        // rows show that a button with nothing on it still gets a height and some width.
        ASSERT_EQ(fTindra->GetCheckButtonSize(c.icon == &none ? u"" : u"x", c.icon, 87, 96, c.style, c.kind, &size),
                  kTindraSuccess);
        if (c.icon == &icon)
            EXPECT_EQ(size.width, c.want.width) << c.kind;
        else
            EXPECT_GT(size.width, 0) << c.kind;
        EXPECT_EQ(size.height, c.want.height) << c.kind;
    }
}

TEST_F(TindraKinds, DrawnToggleTracksAndOnlyTheHostChecksIt)
{
    struct TCase
    {
        const char* name;
        // An empty answer makes the handler leave the control's variable alone, which is a case of
        // its own beside the answers that allow or forbid the action.
        std::optional<uint32_t> answer;
        // Pointer positions while the button is held down, between the press and the release.
        // (300, 200) lies outside the toggle's frame and (22, 22) inside it.
        std::vector<std::pair<int32_t, int32_t>> moves;
        std::pair<int32_t, int32_t> release;
        size_t changes;
    } const cases[] = {
        {"inside", kLetControlAct, {}, {20, 20}, 1},
        {"host keeps it", 5, {}, {20, 20}, 0},
        {"host writes nothing: the answer is not preset", std::nullopt, {}, {20, 20}, 0},
        {"out", kLetControlAct, {{300, 200}}, {300, 200}, 0},
        {"out and back", kLetControlAct, {{300, 200}, {22, 22}}, {22, 22}, 1},
    };
    for (const TCase& c : cases) {
        // Declared before the view it serves, so it is destroyed after it. The view can still
        // reach its handler while it goes.
        CCheckHandler handler;
        handler.fAnswer = c.answer;
        auto button = MakeCheck(F(10, 10, 60, 35), kCheckToolbarLarge, &handler);
        // The press is at (20, 20), inside the frame from (10, 10) to (60, 35). What decides is
        // where the pointer is released: "out and back" leaves through (300, 200), ends at (22,
        // 22) and reports one change, while "out" reports none.
        Click(20, 20, c.moves, c.release);
        EXPECT_EQ(std::count(handler.fLines.begin(), handler.fLines.end(), "changed"), long(c.changes)) << c.name;
        SCheckButtonState s{};
        button->GetState(&s);
        // Holds for the rows that reported a change too: the toggle tells the host and leaves its
        // own state alone until SetState is called.
        EXPECT_EQ(s.checked, 0u) << c.name;
    }
    // Two clicks on a native box without SetState leave it unchecked, for the host to decide.
    CCheckHandler handler;
    // Lies below the place of the toolbar toggles, whose views went with the end of their loop
    // rounds. Its handler has no answer set, and the native box reports its clicks all the same.
    auto box = MakeCheck(F(10, 50, 120, 67), kCheckNative, &handler);
    Click(15, 58);
    Click(15, 58);
    EXPECT_EQ(std::count(handler.fLines.begin(), handler.fLines.end(), "changed"), 2);
    SCheckButtonState s{};
    box->GetState(&s);
    EXPECT_EQ(s.checked, 0u);
    // The record comes from GetState, so this one field is the only difference SetState gets to
    // see.
    s.checked = 1;
    ASSERT_EQ(box->SetState(&s), kTindraSuccess);
    box->GetState(&s);
    EXPECT_EQ(s.checked, 1u);
}

TEST_F(TindraKinds, CheckedToolbarToggleLooksPressed)
{
    CCheckHandler handler;
    auto button = MakeCheck(F(10, 10, 60, 35), kCheckToolbarSmall, &handler, u"");
    // The pixel checked is the frame's top left corner, where the shadow colour appears only in
    // the sunken look. The check before SetState matters: without it a button that always looked
    // pressed would pass.
    const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
    EXPECT_NE(Pixel(10, 10), shadow);
    SCheckButtonState s{};
    button->GetState(&s);
    s.checked = 1;
    button->SetState(&s);
    // The new look is on the screen only once the pending work has run, so the pixel has to be
    // read after this.
    fControl->RunPending();
    EXPECT_EQ(Pixel(10, 10), shadow); // sunken
}

TEST_F(TindraKinds, ButtonGroupModes)
{
    auto state = std::make_unique<SButtonGroupState>();
    *state = SButtonGroupState{};
    // Only the corner is set here. The positions to click are worked out from the width that
    // GetButtonGroupSize answers.
    state->left = 10;
    state->top = 10;
    state->enabled = 1;
    state->count = 3;
    for (int i = 0; i < 3; ++i)
        Put(state->items[i].title, std::u16string(1, u'A' + i));
    // Each row of the table below starts from this same record with the first button selected,
    // which is why the first button is still selected at the end of the push and toggle rows.
    state->items[0].selected = 1;

    SSize size{};
    ASSERT_EQ(fTindra->GetButtonGroupSize(state.get(), 87, 425, 87, kGroupToolbarLarge, &size), kTindraSuccess);
    EXPECT_EQ(size.height, 25);
    // Takes the three buttons as equally wide, which their one-letter titles allow closely enough
    // to hit the middle of each. With w = 24 the clicks go to x = 22, 46 and 70.
    const int32_t w = size.width / 3;
    auto buttonX = [&](int i) { return 10 + w * i + w / 2; };

    struct TCase
    {
        // Push reports each click and changes no selection. Toggle turns the second button on and
        // off again and the third on, giving 1, 0, 1. Single reports nothing for the first button,
        // as it is selected already, moves the selection with the click on the third, and stays
        // silent when that one is clicked again.
        uint32_t mode;
        std::vector<int> clicks;
        std::vector<std::string> lines;
        std::vector<uint32_t> selected;
    } const cases[] = {
        {kGroupPush, {1, 1}, {"pressed 1", "pressed 1"}, {1, 0, 0}},
        {kGroupToggle, {1, 1, 2}, {"pressed 1", "pressed 1", "pressed 2"}, {1, 0, 1}},
        {kGroupSingle, {0, 2, 2}, {"pressed 2"}, {0, 0, 1}},
    };
    for (const TCase& c : cases) {
        CGroupHandler handler;
        uint32_t result = 0;
        TOwned<IButtonGroupView> group(fTindra->CreateButtonGroupView(fDoc.fContent, &handler, state.get(), c.mode, 87,
                                                                      425, 87, kGroupToolbarLarge, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        for (int i : c.clicks)
            Click(buttonX(i), 20);
        std::vector<std::string> pressed;
        // The mouse-down lines are left out to compare the presses alone. The handler's fAnswer
        // stays empty here and the group acts nevertheless, unlike the drawn toggle, which does
        // nothing when its host writes no answer.
        for (const std::string& line : handler.fLines)
            if (line != "down")
                pressed.push_back(line);
        EXPECT_EQ(pressed, c.lines) << c.mode;
        auto back = std::make_unique<SButtonGroupState>();
        group->GetState(back.get());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back->items[i].selected, c.selected[i]) << c.mode << " " << i;
    }

    // A new title rebuilds the buttons from inside a button's own press (ASan checks the stack).
    CGroupHandler handler;
    uint32_t result = 0;
    TOwned<IButtonGroupView> group(fTindra->CreateButtonGroupView(fDoc.fContent, &handler, state.get(), kGroupPush, 87,
                                                                  425, 87, kGroupToolbarLarge, "", &result));
    // Calls back into the group while one of its buttons is still handling the click. The group
    // has to keep that button usable until the call has returned, although SetState replaces the
    // buttons.
    struct CRebuild final : IButtonGroupViewHandler
    {
        IButtonGroupView* fGroup{nullptr};
        SButtonGroupState* fState{nullptr};
        int fPressed{0};
        uint32_t OnFocusGained(IButtonGroupView*) override { return kTindraSuccess; }
        uint32_t HandleMouseDown(IButtonGroupView*, const TIntPoint*, uint64_t, uint32_t*) override
        {
            return kTindraSuccess;
        }
        uint32_t OnButtonPressed(IButtonGroupView*, uint16_t) override
        {
            ++fPressed;
            // Writes just the first character, which is enough because the title "A" has one
            // character and zeros after it. The changed title is what forces the rebuild.
            Put(fState->items[0].title, u"Z");
            return fGroup->SetState(fState);
        }
    } rebuild;
    // The first group has to go before the second is made at the same place, so that the click
    // below can only meet the second.
    group.reset();
    group.reset(fTindra->CreateButtonGroupView(fDoc.fContent, &rebuild, state.get(), kGroupPush, 87, 425, 87,
                                               kGroupToolbarLarge, "", &result));
    // The handler has to exist before the group and can learn of it only now. Both pointers must
    // be set before the click, as OnButtonPressed uses them without a check.
    rebuild.fGroup = group.get();
    rebuild.fState = state.get();
    fControl->RunPending();
    Click(buttonX(0), 20);
    // Exactly one: the rebuilt button under the pointer must not take the same click again.
    EXPECT_EQ(rebuild.fPressed, 1);
    auto back = std::make_unique<SButtonGroupState>();
    group->GetState(back.get());
    EXPECT_EQ(back->items[0].title[0], u'Z');

    // Records with more than 12 buttons are refused.
    state->count = 13;
    EXPECT_EQ(group->SetState(state.get()), kTindraInvalidArgument);
}

// ---------------------------------------------------------------- static kinds

TEST_F(TindraKinds, StaticTextMeasuresAndDrawsDisabledTextEmbossed)
{
    SStaticTextState s{};
    s.alignment = kAlignLeft;
    s.fontStyle = kTextNormal;
    s.overflow = kOverflowWrap;
    s.enabled = 1;
    SSize size{};
    ASSERT_EQ(fTindra->GetStaticTextSize(&s, 87, &size), kTindraSuccess);
    // An empty text is still 4 pixels wide. Its height is that of one line, which the comparison
    // below relies on.
    EXPECT_EQ(size.width, 4);
    Put(s.text, u"Tempo\u2029BPM");
    SSize twoLines{};
    fTindra->GetStaticTextSize(&s, 87, &twoLines);
    EXPECT_EQ(twoLines.height, size.height); // one line as measured
    s.frame = F(10, 10, 200, 60);
    s.enabled = 2; // only 1 counts as enabled
    uint32_t result = 0;
    TOwned<IStaticTextView> label(fTindra->CreateStaticTextView(fDoc.fContent, &s, 87, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    // What the label shows: embossed (light and shadow) when disabled, plain text when enabled.
    const auto look = [&] {
        fControl->RunPending();
        bool light = false, dark = false, text = false;
        // Searches the full height of the frame but only its first 70 columns, where left-aligned
        // text begins. The flags collect over all the pixels, so one pixel of a colour is enough
        // to set its flag.
        for (int32_t y = 10; y < 60; ++y)
            for (int32_t x = 10; x < 80; ++x) {
                light |= Pixel(x, y) == Rgb(gdi::GetSysColor(gdi::kColorBtnHighlight));
                dark |= Pixel(x, y) == Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
                text |= Pixel(x, y) == Rgb(gdi::GetSysColor(gdi::kColorBtnText));
            }
        // "disabled" needs both emboss colours and no normal text colour, "enabled" needs the text
        // colour and no highlight. Any other mixture, such as old pixels left under a new drawing,
        // gives "mixed" and fails either comparison.
        return light && dark && !text ? "disabled" : text && !light ? "enabled" : "mixed";
    };
    EXPECT_STREQ(look(), "disabled");
    SStaticTextState back{};
    label->GetState(&back);
    // The 2 given at creation comes back as 0: the label stores enabled or not enabled, not the
    // number it was handed.
    EXPECT_EQ(back.enabled, 0u);
    // "Tempo" fills the positions 0 to 4, so the separator stands at 5. It comes back as the same
    // character and not as a line feed.
    EXPECT_EQ(back.text[5], u'\u2029');

    // Enabled by its own state, the text only (nothing else of it changes), it draws again;
    // likewise when an ancestor is disabled and enabled again.
    back.enabled = 1;
    ASSERT_EQ(label->SetState(&back), kTindraSuccess);
    EXPECT_STREQ(look(), "enabled");
    const auto setContentEnabled = [&](bool enabled) {
        // Reads the state first and changes only the enabled bit, so the content view keeps its
        // frame and its other flags. The label itself is not touched; it has to notice the change
        // of its ancestor.
        NSSkarv::TViewState state{};
        ASSERT_EQ(fDoc.fContent->GetState(&state), NSSkarv::kSkarvSuccess);
        state.fFlags = enabled ? (state.fFlags | 1u) : (state.fFlags & ~1u);
        ASSERT_EQ(fDoc.fContent->SetState(&state), NSSkarv::kSkarvSuccess);
    };
    setContentEnabled(false);
    EXPECT_STREQ(look(), "disabled");
    setContentEnabled(true);
    EXPECT_STREQ(look(), "enabled");
}

TEST_F(TindraKinds, APathTooLongForItsLabelKeepsItsStartAndItsFileName)
{
    const std::u16string path = u"/home/someone/loops/drums/funky/beat.wav";
    // Each label is 120 pixels wide and 20 high, and the callers place them 30 pixels apart. The
    // rows read for one label therefore never reach into the next.
    const auto label = [&](int32_t top, const std::u16string& text, uint32_t overflow) {
        SStaticTextState s{};
        s.frame = F(10, top, 130, top + 20);
        Put(s.text, text);
        s.alignment = kAlignLeft;
        s.fontStyle = kTextNormal;
        s.overflow = overflow;
        s.enabled = 1;
        uint32_t result = 0;
        TOwned<IStaticTextView> view(fTindra->CreateStaticTextView(fDoc.fContent, &s, 87, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        return view;
    };
    // Keeps the views alive until their pixels have been read; a label returned and dropped would
    // be gone before the drawing.
    std::vector<TOwned<IStaticTextView>> labels;
    labels.push_back(label(10, path, kOverflowPathEllipsis));
    labels.push_back(label(40, path, kOverflowEndEllipsis));
    // Short enough to fit whole, it provides the picture of the separator and the file name that
    // the end of the shortened path is compared with.
    labels.push_back(label(70, u"/beat.wav", kOverflowWrap));
    labels.push_back(label(100, u"a long name without any folders in it", kOverflowPathEllipsis));
    labels.push_back(label(130, u"a long name without any folders in it", kOverflowEndEllipsis));
    fControl->RunPending();
    // The text's columns of one label: which of its rows hold text pixels, from its first inked
    // column to its last.
    const auto inked = [&](int32_t top) {
        const uint32_t ink = Rgb(gdi::GetSysColor(gdi::kColorBtnText));
        std::vector<uint32_t> columns;
        for (int32_t x = 10; x < 130; ++x) {
            uint32_t rows = 0;
            for (int32_t y = 0; y < 20; ++y)
                rows |= Pixel(x, top + y) == ink ? 1u << y : 0u;
            columns.push_back(rows);
        }
        // Cutting the blank columns at both ends makes the result independent of where the text
        // stands in its label. Blank columns between letters stay, so the spacing is still
        // compared.
        while (!columns.empty() && columns.back() == 0)
            columns.pop_back();
        columns.erase(columns.begin(), std::find_if(columns.begin(), columns.end(), [](uint32_t c) { return c; }));
        return columns;
    };
    const std::vector<uint32_t> cut = inked(10), ended = inked(40), tail = inked(70);
    // Keeps the comparison below from passing on an empty or nearly empty picture.
    ASSERT_GT(tail.size(), 10u);
    // Guards the iterators below: the last tail.size() columns and the first 20 both have to lie
    // inside cut, and the difference leaves room for a start of the path before its file name.
    ASSERT_GT(cut.size(), tail.size() + 20);
    EXPECT_NE(cut, ended);
    // The file name and its separator stay whole at the end...
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), cut.end() - std::ptrdiff_t(tail.size())));
    // ...the path starts as it does (the end ellipsis keeps its start too)...
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 20, ended.begin()));
    // ...and a name without folders is cut at its end.
    EXPECT_EQ(inked(100), inked(130));
}

TEST_F(TindraKinds, SeparatorLinesAndThickness)
{
    // Starts at a value that no row expects, so the 0 wanted for the unknown kind 87 proves that
    // the call wrote it.
    uint32_t thickness = 9;
    for (auto [kind, want] : {std::pair<uint32_t, uint32_t>{kSeparatorPlain, 2}, {kSeparatorToolbar, 8}, {87, 0}}) {
        ASSERT_EQ(fTindra->GetSeparatorLineThickness(423, kind, &thickness), kTindraSuccess);
        EXPECT_EQ(thickness, want);
    }
    const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
    const uint32_t light = Rgb(gdi::GetSysColor(gdi::kColorBtnHighlight));
    uint32_t result = 0;
    // Two pixels high, so the shadow row lies at y = 10 and the light row right below it at y =
    // 11.
    const SSeparatorLineState flat{F(10, 10, 110, 12), 1};
    TOwned<ISeparatorLineView> line(fTindra->CreateSeparatorLineView(fDoc.fContent, &flat, 423, 422, "", &result));
    // Eight pixels wide from x = 200, with the two lines in the middle: shadow at 203 and light at
    // 204. With 4 pixels free at each end of the range from 10 to 40, the lines run from y = 14 to
    // y = 35.
    const SSeparatorLineState upright{F(200, 10, 208, 40), 1};
    TOwned<ISeparatorLineView> bar(fTindra->CreateSeparatorLineView(fDoc.fContent, &upright, 423, 423, "", &result));
    fControl->RunPending();
    EXPECT_EQ(Pixel(50, 10), shadow);
    EXPECT_EQ(Pixel(50, 11), light);
    EXPECT_NE(Pixel(203, 13), shadow); // the toolbar separator keeps 4 pixels free at each end
    EXPECT_EQ(Pixel(203, 14), shadow);
    EXPECT_EQ(Pixel(204, 14), light);
    EXPECT_EQ(Pixel(203, 35), shadow);
    EXPECT_NE(Pixel(203, 36), shadow);
}

// The frame's pieces and the content rectangle follow the font's line height h: the top line runs
// 1 + h / 2 below the frame's top, open from 5 pixels right of the left edge to 15 pixels beyond the
// title's width; the content lies 7 pixels inside at the sides, h + 3 below the top and 4 above the
// bottom.
TEST_F(TindraKinds, GroupBoxFramePiecesAndContentFollowTheLineHeight)
{
    const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
    const uint32_t light = Rgb(gdi::GetSysColor(gdi::kColorBtnHighlight));
    const NSViewPackage::HFONT font = NSViewPackage::GetDefaultFont(false);
    // The expected positions are all worked out from this measured height and from measured title
    // widths, so the test holds for whatever font the machine provides.
    const int32_t h = NSViewPackage::GetTextExtent(font, u"qgaR\"^").y;
    ASSERT_GT(h, 6);
    uint32_t result = 0;
    const auto make = [&](SFrame frame, const std::u16string& title) {
        SGroupBoxState g{};
        g.frame = frame;
        Put(g.title, title);
        g.variant = 832;
        g.enabled = 1;
        TOwned<IGroupBoxView> box(fTindra->CreateGroupBoxView(fDoc.fContent, &g, 87, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        return box;
    };

    // A titled box.
    const int32_t L = 10, T = 10, R = 210, B = 110;
    auto titled = make(F(L, T, R, B), u"Output");
    // One without a title: a closed frame.
    const int32_t L2 = 230, T2 = 10, R2 = 390, B2 = 110;
    auto closed = make(F(L2, T2, R2, B2), u"");
    // A title wider than its box: the right piece starts 2 pixels left of the right edge.
    const int32_t L3 = 230, T3 = 130, R3 = 300, B3 = 230;
    auto wide = make(F(L3, T3, R3, B3), u"A title much wider than its box");
    // A title that ends 9 pixels before the right edge: its right piece starts there too.
    const int32_t L4 = 310, T4 = 130, R4 = L4 + NSViewPackage::GetTextExtent(font, u"Output").x + 16, B4 = 230;
    // This box's right edge depends on the measured width of its title, so a wider font could push
    // it too far to the right. The test stops here in that case instead of reading pixels there.
    ASSERT_LT(R4, 400);
    auto narrow = make(F(L4, T4, R4, B4), u"Output");
    fControl->RunPending();

    SFrame content{};
    ASSERT_EQ(titled->GetContentRect(&content), kTindraSuccess);
    // With h = 13 for instance, the box from (10, 10) to (210, 110) has the content from (17, 26)
    // to (203, 106).
    EXPECT_TRUE(content == F(L + 7, T + h + 3, R - 7, B - 4));
    // The same insets apply without a title: the room for the title line is kept although nothing
    // is written there.
    ASSERT_EQ(closed->GetContentRect(&content), kTindraSuccess);
    EXPECT_TRUE(content == F(L2 + 7, T2 + h + 3, R2 - 7, B2 - 4));

    // With h = 13 the top line lies at y = 10 + 1 + 6 = 17. The division drops the remainder, so h
    // = 12 gives the same line.
    const int32_t y = T + 1 + h / 2;
    const int32_t x = L + NSViewPackage::GetTextExtent(font, u"Output").x + 15;
    // Halfway between the top line and the bottom, a height at which only the two sides of the
    // frame can show.
    const int32_t mid = (y + B) / 2;
    const struct
    {
        const char* fWhere;
        int32_t fX, fY;
        uint32_t fColour;
        // False asks only that the pixel has some other colour than the one named, not which. The
        // pairs with neighbouring coordinates pin a line's exact place: shadow at y and none at y
        // - 1.
        bool fIs;
    } pixels[] = {
        {"left piece's top", L, y, shadow, true},
        {"left piece's top, inside", L + 1, y + 1, light, true},
        {"left piece's top end", L + 4, y, shadow, true},
        {"above the top line", L, y - 1, shadow, false},
        {"the opening starts", L + 5, y, shadow, false},
        {"the opening ends", x - 1, y, shadow, false},
        {"right piece's top", x, y, shadow, true},
        {"right piece's top, inside", x + 1, y + 1, light, true},
        {"above the right piece", x, y - 1, shadow, false},
        {"right piece's top end", R - 2, y, shadow, true},
        {"left side", L, mid, shadow, true},
        {"left side, inside", L + 1, mid, light, true},
        {"right side", R - 1, mid, light, true},
        {"right side, inside", R - 2, mid, shadow, true},
        {"bottom piece starts", L + 5, B - 2, shadow, true},
        {"bottom piece, outside", L + 5, B - 1, light, true},
        {"bottom piece ends", x - 1, B - 2, shadow, true},
        {"inside the box", L + 20, mid, shadow, false},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(Pixel(p.fX, p.fY) == p.fColour, p.fIs) << p.fWhere;

    const int32_t y2 = T2 + 1 + h / 2, y3 = T3 + 1 + h / 2;
    EXPECT_EQ(Pixel(L2, y2), shadow);
    EXPECT_EQ(Pixel(L2 + 80, y2), shadow); // closed above
    EXPECT_EQ(Pixel(L2 + 80, y2 + 1), light);
    EXPECT_NE(Pixel(L2 + 80, y2 - 1), shadow);
    EXPECT_EQ(Pixel(R2 - 1, (y2 + B2) / 2), light);
    EXPECT_EQ(Pixel(R2 - 2, (y2 + B2) / 2), shadow);
    EXPECT_EQ(Pixel(L2 + 80, B2 - 2), shadow);

    const int32_t mid3 = (y3 + B3) / 2;
    // The right side is drawn as two columns, the light one outermost at R3 - 1 and the shadow at
    // R3 - 2. The next column inwards must have neither colour, which shows that the wide title
    // did not move the side.
    EXPECT_EQ(Pixel(R3 - 1, mid3), light);
    EXPECT_EQ(Pixel(R3 - 2, mid3), shadow);
    EXPECT_NE(Pixel(R3 - 3, mid3), shadow);
    EXPECT_NE(Pixel(R3 - 3, mid3), light);
    EXPECT_EQ(Pixel(L3 + 5, B3 - 2), shadow); // the bottom piece joins the two sides
    EXPECT_EQ(Pixel(R3 - 3, B3 - 2), shadow);
    EXPECT_EQ(Pixel(R3 - 2, B3 - 2), shadow);

    const int32_t y4 = T4 + 1 + h / 2;
    // Without the limit the right piece would start at the title's width plus 15, which is R4 - 1
    // for this box. The shadow at R4 - 2 shows that it is held 2 pixels from the edge, and at R4 -
    // 3 the opening still lasts.
    EXPECT_EQ(Pixel(R4 - 2, y4), shadow);
    EXPECT_EQ(Pixel(R4 - 1, y4), light);
    EXPECT_NE(Pixel(R4 - 3, y4), shadow);
    EXPECT_NE(Pixel(R4 - 3, y4), light);
    EXPECT_EQ(Pixel(R4 - 3, B4 - 2), shadow);
}

TEST_F(TindraKinds, GroupBoxContentAndStaticIconRecords)
{
    SGroupBoxState g{};
    g.frame = F(10, 10, 210, 110);
    Put(g.title, u"Output");
    g.variant = 832;
    g.enabled = 1;
    uint32_t result = 0;
    TOwned<IGroupBoxView> box(fTindra->CreateGroupBoxView(fDoc.fContent, &g, 87, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    SFrame content{};
    ASSERT_EQ(box->GetContentRect(&content), kTindraSuccess);
    // The edges follow from the frame by the fixed insets: 10 + 7, 210 - 7 and 110 - 4. The top
    // depends on the font and is only bounded here.
    EXPECT_EQ(content.left, 17);
    EXPECT_EQ(content.right, 203);
    EXPECT_EQ(content.bottom, 106);
    EXPECT_GT(content.top, 10 + 3);
    NSSkarv::IView* view = nullptr;
    NSSkarv::IView* inner = nullptr;
    box->GetView(&view);
    box->GetContentView(&inner);
    // The box has no inner view of its own for its content; both calls answer the same view.
    EXPECT_EQ(view, inner);
    g.enabled = 2;
    box->SetState(&g);
    box->GetState(&g);
    // As with the static text, an enabled value of 2 is stored as 0, while the variant comes back
    // just as it was given.
    EXPECT_EQ(g.enabled, 0u);
    EXPECT_EQ(g.variant, 832u);

    SSize iconSize{16, 20}, size{};
    // At 120 dpi, 1.25 times 96, style 88 scales the 16 by 20 icon to 20 by 25. Style 87 leaves
    // its width at 16.
    gdi::SetScreenDpi(120);
    fTindra->GetStaticIconSize(&iconSize, 88, &size);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(size.height, 25);
    fTindra->GetStaticIconSize(&iconSize, 87, &size);
    EXPECT_EQ(size.width, 16);
    SStaticIconState i{};
    i.frame = F(10, 120, 50, 140);
    // Only 1 counts as set: the 2 comes back as 0 while the 1 in scaleIcon survives. No icon is
    // given either, and the view is still created and answers a null icon.
    i.selected = 2;
    i.scaleIcon = 1;
    i.enabled = 1;
    TOwned<IStaticIconView> icon(fTindra->CreateStaticIconView(fDoc.fContent, &i, 87, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    icon->GetState(&i);
    EXPECT_EQ(i.selected, 0u);
    EXPECT_EQ(i.scaleIcon, 1u);
    EXPECT_EQ(i.icon, nullptr);
}

// ---------------------------------------------------------------- text fields

TEST_F(TindraKinds, TypingGoesThroughTheHostsFilterOnce)
{
    CFieldHandler handler;
    auto field = MakeField(F(10, 10, 200, 33), &handler, u"12");
    field->TakeFocus();
    fControl->RunPending();
    EXPECT_EQ(FieldState(*field).selectionEnd, 2u); // a single line is selected whole on focus
    // Drops the selection that the focus made. Without it the typed "3" would replace the selected
    // "12" instead of following it.
    Key(NSSkarv::kKeyEnd);
    handler.fLines.clear();
    Type(u"3");
    // One call for one typed character, with the text as it would become and the caret already
    // behind the new character.
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"filter 123 3-3"}));
    // The host drops letters: its rewrite is written back without a second filter.
    handler.fRewrite = [](char16_t* text, uint32_t* start, uint32_t* end) {
        std::u16string t(text);
        std::erase_if(t, [](char16_t c) { return c < u'0' || c > u'9'; });
        std::copy(t.begin(), t.end(), text);
        text[t.size()] = 0;
        *start = *end = uint32_t(t.size());
    };
    handler.fLines.clear();
    Type(u"x");
    // The write-back changes the field's text once more, from "123x" to "123", yet there is a
    // single line: that change must not be offered to the host again.
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"filter 123x 4-4"}));
    EXPECT_EQ(Narrow(FieldState(*field).text), "123");
    // A caret move shows the host the same text with the new selection.
    handler.fLines.clear();
    Key(NSSkarv::kKeyLeft);
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"filter 123 2-2"}));
}

TEST_F(TindraKinds, LineBreaksCrossAsParagraphSeparators)
{
    CFieldHandler handler;
    // Seven characters as the host counts them, with the separators at the positions 2 and 5. The
    // field does not have the focus, so SetState can write to it without being forced.
    auto field = MakeField(F(10, 10, 200, 80), &handler, u"ab\u2029cd\u2029e", false);
    struct TCase
    {
        uint32_t start, end;
    } const cases[] = {{0, 0}, {2, 3}, {3, 5}, {4, 7}, {0, 7}};
    // Each separator counts as one position, so the range from 2 to 3 is just the first one. Were
    // a break counted as two characters anywhere on the way, a start of 4 would come back as 5.
    for (const TCase& c : cases) {
        STextFieldState s = FieldState(*field);
        s.selectionStart = c.start;
        s.selectionEnd = c.end;
        ASSERT_EQ(field->SetState(&s, 0), kTindraSuccess);
        s = FieldState(*field);
        EXPECT_EQ(Narrow(s.text), "ab|cd|e");
        EXPECT_EQ(s.selectionStart, c.start);
        EXPECT_EQ(s.selectionEnd, c.end);
        EXPECT_EQ(s.singleLine, 0u);
    }
}

TEST_F(TindraKinds, FocusedFieldKeepsItsTextUnlessForced)
{
    CFieldHandler handler;
    auto field = MakeField(F(10, 10, 200, 33), &handler, u"old");
    field->TakeFocus();
    fControl->RunPending();
    uint32_t focused = 0;
    field->HasFocus(&focused);
    EXPECT_EQ(focused, 1u);
    STextFieldState s = FieldState(*field);
    // Put writes no terminator, so the old text is cleared before the new one is put in.
    std::fill(std::begin(s.text), std::end(s.text), 0);
    Put(s.text, u"new");
    s.frame = F(10, 10, 220, 33);
    Put(s.toolTip, u"tip");
    // Without the force argument a focused field holds on to its text, so that a refresh by the
    // host does not overwrite what is being typed. The frame and the tool tip of the same record
    // still take effect.
    ASSERT_EQ(field->SetState(&s, 0), kTindraSuccess);
    STextFieldState back = FieldState(*field);
    EXPECT_EQ(Narrow(back.text), "old");
    EXPECT_EQ(back.frame.right, 220);
    EXPECT_EQ(Narrow(back.toolTip), "tip");
    ASSERT_EQ(field->SetState(&s, 1), kTindraSuccess);
    EXPECT_EQ(Narrow(FieldState(*field).text), "new");
}

TEST_F(TindraKinds, ReturnTabAndEscapeTakeTheirWays)
{
    CFieldHandler handler;
    auto single = MakeField(F(10, 10, 200, 33), &handler, u"");
    single->TakeFocus();
    fControl->RunPending();
    handler.fLines.clear();
    handler.fTakeReturn = true;
    // The host takes the key, so it is the only call: no filter line appears because Return does
    // not change a single-line text.
    Key(NSSkarv::kKeyReturn);
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"return"}));
    // Not taken: the window gets it (its default button).
    handler.fTakeReturn = false;
    // The window's keys are recorded in this log, which is cleared so that only the two keys below
    // are compared. The host is asked about Return before the window gets it, and neither key
    // leaves a character in the field.
    fLog.clear();
    Key(NSSkarv::kKeyReturn);
    Key(NSSkarv::kKeyEscape);
    EXPECT_EQ(NSSkarvTest::Filter(fLog, "WindowKey doc"),
              (std::vector<std::string>{"WindowKey doc 13", "WindowKey doc 27"}));
    EXPECT_EQ(Narrow(FieldState(*single).text), "");

    CFieldHandler multiHandler;
    auto multi = MakeField(F(10, 40, 200, 120), &multiHandler, u"a", false);
    multi->TakeFocus();
    fControl->RunPending();
    STextFieldState s = FieldState(*multi);
    // Puts the caret behind the "a", with the state forced because the field has the focus. Return
    // would otherwise replace or split whatever the focus had selected.
    s.selectionStart = s.selectionEnd = 1;
    multi->SetState(&s, 1);
    multiHandler.fLines.clear();
    // In a field of several lines Return is typing and adds a break. The keypad's Enter is the one
    // that calls OnReturnKey, and it adds nothing to the text even though this host does not take
    // it.
    Key(NSSkarv::kKeyReturn);
    EXPECT_EQ(Narrow(FieldState(*multi).text), "a|");
    Key(NSSkarv::kKeyEnter, 0, 1); // keypad Enter
    EXPECT_EQ(std::count(multiHandler.fLines.begin(), multiHandler.fLines.end(), "return"), 1);
    EXPECT_EQ(Narrow(FieldState(*multi).text), "a|");
    // Tab moves on without reaching the text.
    Key(NSSkarv::kKeyTab);
    EXPECT_EQ(Narrow(FieldState(*multi).text), "a|");
}

TEST_F(TindraKinds, FieldLimitsSizesAndAFocusedFieldHandsItsEditOver)
{
    CFieldHandler handler;
    auto field = MakeField(F(10, 10, 200, 33), &handler, std::u16string(1100, u'7'));
    // Of the 1100 characters given, 1023 remain, and the "8" typed at the end cannot make the text
    // longer.
    EXPECT_EQ(std::u16string(FieldState(*field).text).size(), 1023u);
    field->TakeFocus();
    fControl->RunPending();
    Key(NSSkarv::kKeyEnd);
    Type(u"8");
    EXPECT_EQ(std::u16string(FieldState(*field).text).size(), 1023u);
    // Without a host to filter the text the field itself holds the limit. The state record holds
    // 1023 characters whatever the field holds: with the first one gone, a fourth "8" the field
    // took would show at the end.
    auto unfiltered = MakeField(F(10, 40, 200, 63), nullptr, std::u16string(1020, u'7'));
    unfiltered->TakeFocus();
    fControl->RunPending();
    Key(NSSkarv::kKeyEnd);
    // 1020 characters and three of these fill the field to 1023, so the fourth has to be refused.
    // Home and Delete then remove one "7", which leaves 1019 of them followed by "888".
    Type(u"8888");
    Key(NSSkarv::kKeyHome);
    Key(NSSkarv::kKeyDelete);
    EXPECT_EQ(std::u16string(FieldState(*unfiltered).text), std::u16string(1019, u'7') + u"888")
        << "the field took a 1024th character";
    unfiltered.reset();
    // The field has to have the focus again for the end of the test, where it is destroyed while
    // it is being edited.
    field->TakeFocus();
    fControl->RunPending();

    SSize empty{}, sample{};
    fTindra->GetTextFieldSize(u"", 0, 87, 87, &empty);
    fTindra->GetTextFieldSize(u"Default text for textfield", 0, 87, 87, &sample);
    // The size does not shrink for an empty text: it gets the same width and height as the sample.
    EXPECT_EQ(empty.width, sample.width);
    EXPECT_EQ(empty.height, sample.height);

    // The pointer over the field shows the text cursor.
    fControl->MouseMove(fDoc.fWindow, 50, 20);
    fControl->RunPending();
    uint32_t cursor = 0;
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, uint32_t(NSSkarv::kCursorText));

    handler.fLines.clear();
    // Destroying a focused field ends its edit on the spot. Both calls arrive before reset
    // returns, without the library's loop having to run, so the handler must still be alive here.
    field.reset();
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"committed", "finished"}));
}

TEST_F(TindraKinds, FocusLossCommitsNowAndFinishesAfterwards)
{
    CFieldHandler handler;
    auto field = MakeField(F(10, 10, 200, 33), &handler, u"1");
    CFieldHandler otherHandler;
    auto other = MakeField(F(10, 40, 200, 63), &otherHandler, u"2");
    field->TakeFocus();
    fControl->RunPending();
    handler.fLines.clear();
    other->TakeFocus();
    fControl->RunPending();
    // The commit comes with the loss of the focus, while the end of the editing is posted and
    // waits for the loop. A host must not expect both calls together.
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"committed"}));
    fControl->AdvanceTime(1); // the posted notice comes from the loop
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"committed", "finished"}));
    // Starts at 1 so that the 0 below can only come from the call.
    uint32_t focused = 1;
    field->HasFocus(&focused);
    EXPECT_EQ(focused, 0u);
}

// Each modifier held with a key reaches the host in the key record: Shift 2, Alt 4, Ctrl 8; the
// system key has no place there.
TEST_F(TindraKinds, KeysReachTheHostWithTheModifiersHeld)
{
    CFieldHandler handler;
    auto field = MakeField(F(10, 10, 200, 33), &handler, u"");
    field->TakeFocus();
    fControl->RunPending();
    using namespace NSSkarv;
    struct TCase
    {
        const char* name;
        // The modifiers in the window library's own bits, with the bits of the host's key record
        // beside them in seen. The two sets are different constants, so the field has to translate
        // them one by one.
        uint32_t held;
        uint32_t seen;
    } const cases[] = {
        {"none", 0, 0},
        {"Shift", kModifierShift, kKeyShift},
        {"Alt", kModifierAlt, kKeyAlt},
        {"Ctrl", kModifierControl, kKeyCtrl},
        {"Shift Alt Ctrl", kModifierShift | kModifierAlt | kModifierControl, kKeyShift | kKeyAlt | kKeyCtrl},
        {"Alt Ctrl", kModifierAlt | kModifierControl, kKeyAlt | kKeyCtrl},
        {"system key", kModifierMeta, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        handler.fKeys.clear();
        handler.fKeyModifiers.clear();
        Key(kKeyF1 + 1, c.held);
        // Comparing the whole list shows that one press gives one record, with none for the
        // modifiers themselves. The library's key code arrives translated to the Windows virtual
        // key code 0x71.
        EXPECT_EQ(handler.fKeys, (std::vector<uint32_t>{0x71})); // F2
        EXPECT_EQ(handler.fKeyModifiers, (std::vector<uint32_t>{c.seen}));
    }
}

// ---------------------------------------------------------------- menu and popup buttons

TEST_F(TindraKinds, DropDownSizes)
{
    SSize size{};
    const SSize icon{16, 16};
    ASSERT_EQ(fTindra->GetMenuButtonSize(&icon, u"", 87, 318, 87, 319, &size), kTindraSuccess);
    EXPECT_EQ(size.width, 39);
    EXPECT_EQ(size.height, 24);
    // No items is a valid request that answers 0 by 0, and the null list of texts is accepted with
    // it. One empty text, in contrast, already gives a size.
    ASSERT_EQ(fTindra->GetPopupButtonSize(0, nullptr, 318, 87, 87, 319, &size), kTindraSuccess);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    const char16_t* empty[] = {u""};
    ASSERT_EQ(fTindra->GetPopupButtonSize(1, empty, 318, 87, 87, 319, &size), kTindraSuccess);
    EXPECT_EQ(size.width, 23);
    EXPECT_EQ(size.height, 8);
    const char16_t* texts[] = {u"1/4", u"1/16"};
    ASSERT_EQ(fTindra->GetPopupButtonSize(2, texts, 318, 87, 87, 318, &size), kTindraSuccess);
    // The width depends on the measured texts, so only the height is pinned here.
    EXPECT_EQ(size.height, 21);
}

TEST_F(TindraKinds, MenuButtonOpensItsMenuWhenTheHostLetsIt)
{
    std::vector<NSSkarv::TMenuItem> items(3, NSSkarv::TMenuItem{});
    for (size_t i = 0; i < items.size(); ++i) {
        // Marks an item of the top level; any other value is the index of the parent item in the
        // same array.
        items[i].fParentIndex = 0xFFFFFFFF;
        items[i].fText[0] = char16_t(u'a' + i);
        items[i].fFlags = NSSkarv::kMenuItemEnabled;
        items[i].fCommandId = uint32_t(100 + i);
    }
    // The array still has three items but the menu only two at its top level. This is why
    // GetItemCount answers 2 below while GetItems needs room for all three.
    items[2].fParentIndex = 1; // a submenu item of b
    SMenuButtonState s{};
    s.frame = F(10, 10, 80, 34);
    Put(s.title, u"Grid");
    s.enabled = 1;
    CMenuHandler handler;
    uint32_t result = 0;
    TOwned<IMenuButtonView> button(fTindra->CreateMenuButtonView(
        fDoc.fContent, &handler, &s, items.data(), uint32_t(items.size()), 87, 318, 87, 319, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();

    handler.fAnswer = 5; // the host keeps the menu closed
    Click(20, 20);
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
    handler.fAnswer = kLetControlAct;
    // Decides in advance what the next popup menu answers: 1 chooses that item and -1 closes the
    // menu without a choice.
    fControl->ScriptPopupMenu(1);
    Click(20, 20);
    fControl->ScriptPopupMenu(-1);
    Click(20, 20);
    // The first click stops at the host's answer, the second opens the menu and reports item 1,
    // and the third opens it and chooses nothing, so it adds only its mouse-down line.
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"down", "down", "chosen 1", "down"}));
    uint32_t count = 0;
    button->GetItemCount(&count);
    EXPECT_EQ(count, 2u);
    std::vector<NSSkarv::TMenuItem> back(3);
    // The size is given in bytes and has to cover the submenu items too. Room for the two items
    // that GetItemCount reports is refused, and nothing is copied in part.
    EXPECT_EQ(button->GetItems(back.data(), 2 * sizeof(NSSkarv::TMenuItem)), kTindraInvalidArgument);
    EXPECT_EQ(back[0].fCommandId, 0u); // nothing written
    ASSERT_EQ(button->GetItems(back.data(), 3 * sizeof(NSSkarv::TMenuItem)), kTindraSuccess);
    EXPECT_EQ(back[2].fCommandId, 102u);
    uint32_t tracking = 9;
    button->IsTracking(&tracking);
    EXPECT_EQ(tracking, 0u);
    EXPECT_EQ(button->AddToFocusOrder(), kTindraSuccess);
    EXPECT_EQ(button->TakeFocus(), kTindraSuccess);
}

// The dialog kind takes the keyboard focus (its view's takes-focus flag), the toolbar kind does
// not. The host decides the focus order: either kind joins it once when added, Tab then reaches
// it, and the host hears of the focus.
TEST_F(TindraKinds, OnlyTheDialogKindOfMenuButtonTakesTheFocus)
{
    // The library hands its views over through AddViews, so they are appended rather than
    // assigned. This keeps the result complete should they come in more than one call.
    struct CCollector final : NSSkarv::IViewGetter
    {
        std::vector<NSSkarv::IView*> fViews;
        uint32_t AddViews(NSSkarv::IView* const* views, uint32_t count) override
        {
            fViews.insert(fViews.end(), views, views + count);
            return NSSkarv::kSkarvSuccess;
        }
    };
    for (const auto& [kind, takesFocus] : {std::pair{kPopupNative, true}, std::pair{kPopupDrawn, false}}) {
        SCOPED_TRACE(kind);
        SMenuButtonState s{};
        s.frame = F(10, 10, 80, 34);
        Put(s.title, u"Grid");
        s.enabled = 1;
        CMenuHandler handler;
        uint32_t result = 0;
        TOwned<IMenuButtonView> button(
            fTindra->CreateMenuButtonView(fDoc.fContent, &handler, &s, nullptr, 0, 87, 318, 87, kind, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        CCollector subviews;
        fDoc.fContent->EnumerateSubviews(&subviews);
        // The button is the only child of the content view, which is how the test gets at its
        // view. This holds in the second round only because the first button is destroyed at the
        // end of its round.
        ASSERT_EQ(subviews.fViews.size(), 1u);
        NSSkarv::IView* view = subviews.fViews[0];
        NSSkarv::TViewState state{};
        view->GetState(&state);
        // Bit 2 is the takes-focus flag of a view's state.
        EXPECT_EQ((state.fFlags & 2) != 0, takesFocus);

        EXPECT_EQ(button->AddToFocusOrder(), kTindraSuccess);
        // Adding a second time succeeds and changes nothing: the order read below holds the view
        // once.
        EXPECT_EQ(button->AddToFocusOrder(), kTindraSuccess);
        CCollector order;
        fDoc.fWindow->GetViews(&order);
        EXPECT_EQ(order.fViews, std::vector<NSSkarv::IView*>{view});
        // Tab follows the window's order and so reaches the toolbar kind as well, although its
        // view lacks the takes-focus flag.
        Key(NSSkarv::kKeyTab);
        NSSkarv::IView* focus = nullptr;
        fDoc.fWindow->GetFocusView(&focus);
        EXPECT_EQ(focus, view);
        EXPECT_EQ(handler.fLines, std::vector<std::string>{"focus"});

        // The focus and the order are emptied before the button goes, so that the window refers to
        // no view of this round when the next one begins.
        fDoc.fWindow->SetFocusView(nullptr);
        fDoc.fWindow->SetViews(nullptr, 0);
        button.reset();
        fControl->RunPending();
    }
}

// Whether a menu button shows an icon or a title is settled when it is made: one made with an
// icon keeps its first title, and its icon, whatever a later state brings.
TEST_F(TindraKinds, AMenuButtonMadeWithAnIconKeepsItsTitle)
{
    // Four bytes for each of the 16 by 16 pixels, all 255, which makes an opaque white square.
    std::vector<uint8_t> rgba(16 * 16 * 4, 255);
    uint32_t result = 0;
    std::unique_ptr<NSSkarv::IIcon> icon(fSkarv->CreateIconFromImage(rgba.data(), 16, 16, &result));
    ASSERT_NE(icon, nullptr);
    SMenuButtonState s{};
    s.frame = F(10, 10, 80, 34);
    Put(s.title, u"Grid");
    s.icon = icon.get();
    s.enabled = 1;
    CMenuHandler handler;
    TOwned<IMenuButtonView> button(
        fTindra->CreateMenuButtonView(fDoc.fContent, &handler, &s, nullptr, 0, 87, 318, 87, 319, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    Put(s.title, u"Other");
    s.icon = nullptr;
    // The call succeeds although neither change is taken over: the title stays "Grid" and the null
    // icon does not remove the first one.
    ASSERT_EQ(button->SetState(&s), kTindraSuccess);
    SMenuButtonState back{};
    ASSERT_EQ(button->GetState(&back), kTindraSuccess);
    EXPECT_EQ(std::u16string(back.title), u"Grid");
    EXPECT_NE(back.icon, nullptr);
}

// Of the button groups only the push-like kind, a dialog's, takes the keyboard focus; the toolbar
// kinds leave it where it was.
TEST_F(TindraKinds, OnlyThePushLikeButtonGroupTakesTheFocus)
{
    auto state = std::make_unique<SButtonGroupState>();
    *state = SButtonGroupState{};
    state->left = 10;
    state->top = 10;
    state->enabled = 1;
    state->count = 2;
    Put(state->items[0].title, u"A");
    Put(state->items[1].title, u"B");
    for (const auto& [kind, takesFocus] : {std::pair{kGroupPushLike, true}, std::pair{kGroupToolbarLarge, false},
                                           std::pair{kGroupToolbarSmall, false}}) {
        SCOPED_TRACE(kind);
        CGroupHandler handler;
        uint32_t result = 0;
        TOwned<IButtonGroupView> group(fTindra->CreateButtonGroupView(fDoc.fContent, &handler, state.get(), kGroupPush,
                                                                      87, 425, 87, kind, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        struct CCollector final : NSSkarv::IViewGetter
        {
            std::vector<NSSkarv::IView*> fViews;
            uint32_t AddViews(NSSkarv::IView* const* views, uint32_t count) override
            {
                fViews.insert(fViews.end(), views, views + count);
                return NSSkarv::kSkarvSuccess;
            }
        } subviews;
        fDoc.fContent->EnumerateSubviews(&subviews);
        // The group shows as a single child of the content view, whatever the number of its
        // buttons, so one flag decides the focus for the whole group.
        ASSERT_EQ(subviews.fViews.size(), 1u);
        NSSkarv::TViewState viewState{};
        subviews.fViews[0]->GetState(&viewState);
        EXPECT_EQ((viewState.fFlags & 2) != 0, takesFocus);
        // Goes before the next kind is made, as the check above counts the children of the shared
        // content view.
        group.reset();
        fControl->RunPending();
    }
}

TEST_F(TindraKinds, DrawnPopupShowsItsTextsAndReportsTheChoice)
{
    const char16_t* texts[] = {u"1/4", u"1/8", u"1/16"};
    SPopupButtonState s{};
    s.frame = F(10, 10, 90, 34);
    s.enabled = 1;
    s.selected = 0;
    CPopupHandler handler;
    uint32_t result = 0;
    TOwned<IPopupButtonView> popup(
        fTindra->CreatePopupButtonView(fDoc.fContent, &handler, &s, 3, texts, 87, 318, 87, kPopupDrawn, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    fControl->ScriptPopupMenu(2);
    Click(20, 20);
    // The handler writes no answer and the menu opens all the same, so for this kind silence of
    // the host means consent. A drawn check button treats it the other way.
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"down", "selected 2"}));
    NSSkarv::TMenuItem shown[3]{};
    uint32_t count = 0;
    fControl->GetLastPopupMenu(shown, 3, &count);
    ASSERT_EQ(count, 3u);
    // The menu was filled before the choice was made, so the check mark is still on the old
    // selection, item 0.
    EXPECT_EQ(shown[0].fFlags, uint32_t(NSSkarv::kMenuItemChecked | NSSkarv::kMenuItemEnabled));
    EXPECT_EQ(shown[1].fFlags, uint32_t(NSSkarv::kMenuItemEnabled));
    popup->GetState(&s);
    // Here the button stores the choice itself, without the host calling SetState as a check
    // button needs.
    EXPECT_EQ(s.selected, 2);
    // The host's other answer keeps the menu closed and still takes the click.
    handler.fAnswer = 3;
    Click(20, 20);
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);

    char16_t a[256], b[256], c[256];
    char16_t* buffers[] = {a, b, c};
    // The size counts the bytes of the pointer array and not of the texts. With pointers of 8
    // bytes, 16 cover only two of the three items, so the call is refused.
    EXPECT_EQ(popup->GetItems(buffers, 16), kTindraInvalidArgument);
    ASSERT_EQ(popup->GetItems(buffers, sizeof(buffers)), kTindraSuccess);
    EXPECT_EQ(std::u16string(c), u"1/16");
    // A new state keeps the items (only SetItems changes them): the menu still offers all three.
    s.selected = 1;
    ASSERT_EQ(popup->SetState(&s), kTindraSuccess);
    uint16_t itemCount = 0;
    ASSERT_EQ(popup->GetItemCount(&itemCount), kTindraSuccess);
    EXPECT_EQ(itemCount, 3);
    // Back to a host that writes nothing, so that the click opens the menu again. The scripted -1
    // leaves the selection at 1, and the check mark has moved to that item.
    handler.fAnswer.reset();
    fControl->ScriptPopupMenu(-1);
    Click(20, 20);
    fControl->GetLastPopupMenu(shown, 3, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(shown[1].fFlags, uint32_t(NSSkarv::kMenuItemChecked | NSSkarv::kMenuItemEnabled));
    // A selection past the items draws no text instead of reading past them.
    s.selected = 7;
    // The state is accepted although there are only three items, so the drawing has to cope with
    // an index of 7. The pending work is run to make that drawing happen within the test.
    EXPECT_EQ(popup->SetState(&s), kTindraSuccess);
    fControl->RunPending();
}

TEST_F(TindraKinds, NativePopupReportsTheListsChoice)
{
    const char16_t* texts[] = {u"Off", u"Bars", u"Beats"};
    SPopupButtonState s{};
    s.frame = F(10, 10, 110, 31);
    s.enabled = 1;
    s.selected = 1;
    CPopupHandler handler;
    uint32_t result = 0;
    TOwned<IPopupButtonView> popup(
        fTindra->CreatePopupButtonView(fDoc.fContent, &handler, &s, 3, texts, 87, 318, 87, kPopupNative, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    popup->TakeFocus();
    fControl->RunPending();
    // Moves the list from item 1 to item 2, which reports the choice without a menu having been
    // opened. The focus line comes first, from TakeFocus.
    Key(NSSkarv::kKeyDown);
    EXPECT_EQ(handler.fLines, (std::vector<std::string>{"focus", "selected 2"}));
    popup->GetState(&s);
    EXPECT_EQ(s.selected, 2);
    // Tab leaves the list to the window.
    fLog.clear();
    Key(NSSkarv::kKeyTab);
    popup->GetState(&s);
    EXPECT_EQ(s.selected, 2);
    uint32_t tracking = 9;
    popup->IsTracking(&tracking);
    EXPECT_EQ(tracking, 0u);
}

TEST_F(TindraKinds, StaticIconDrawsTheBestOfferedSizeOrFillsTheFrame)
{
    // An icon offering a 16 and a blue 32.
    auto solid = [&](uint32_t side, uint8_t r, uint8_t b) {
        std::vector<uint8_t> rgba(size_t(side) * side * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        uint32_t result = 0;
        return fSkarv->CreateIconFromImage(rgba.data(), side, side, &result);
    };
    NSSkarv::IIcon* small = solid(16, 255, 0);
    NSSkarv::IIcon* large = solid(32, 0, 255);
    NSSkarv::INativeImageFactory* factory = nullptr;
    ASSERT_EQ(fSkarv->GetNativeImageFactory(&factory), NSSkarv::kSkarvSuccess);
    uint32_t result = 0;
    // Joins the two into one icon that offers both sizes. Their different colours let the scaled
    // case show which image was drawn.
    NSSkarv::IIcon* both = factory->CreateIconFromNativeIcons(
        factory->GetNativeIcon(small, 16, &result), factory->GetNativeIcon(large, 32, &result), 0, 0, &result);
    ASSERT_NE(both, nullptr);
    for (bool scale : {false, true}) {
        SStaticIconState s{};
        s.frame = F(10, 150, 50, 170); // 40 x 20
        s.icon = both;
        s.scaleIcon = scale ? 1 : 0;
        s.enabled = 1;
        TOwned<IStaticIconView> icon(fTindra->CreateStaticIconView(fDoc.fContent, &s, 87, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        const uint32_t face = Rgb(gdi::GetSysColor(gdi::kColorBtnFace));
        if (!scale) {
            // The 32 does not fit into the height of 20, so the 16 is drawn at its own size.
            // Centring leaves (40 - 16) / 2 = 12 pixels at the side and (20 - 16) / 2 = 2 above,
            // and the last pixel lies at (37, 167).
            EXPECT_NE(Pixel(22, 152), face); // 16 x 16 at (22, 152), centred
            EXPECT_NE(Pixel(37, 167), face);
            EXPECT_EQ(Pixel(21, 152), face);
            EXPECT_EQ(Pixel(38, 168), face);
        } else {
            // The shorter side sets the size, so the square is 20 wide and begins (40 - 20) / 2 =
            // 10 pixels inside the frame. The pure blue proves that the larger image was shrunk
            // and not the smaller one enlarged.
            EXPECT_EQ(Pixel(20, 150), 0x0000FFu); // 20 x 20 from the 32 image at (20, 150)
            EXPECT_EQ(Pixel(39, 169), 0x0000FFu);
            EXPECT_EQ(Pixel(19, 160), face);
            EXPECT_EQ(Pixel(40, 160), face);
        }
        // The view is removed before the next round draws at the same place, and before the icon
        // it shows is deleted below.
        icon.reset();
        fControl->RunPending();
    }
    delete both;
    delete small;
    delete large;
}
