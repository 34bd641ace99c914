// The widget library as the program opens and drives it: factories over the real library,
// record limits, state helpers, the text helpers and the automatic layout.
#include "gui/tindra/AutoLayout.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/PageWidgets.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "gui/tests/GlueTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace NSTindraSupport;
using namespace NSTindra;
using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

// Binds the widget library on top of the window library for each test and gives it a 400 x 240
// document window, whose content view is the parent of the widgets made below.
class TindraBinding : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function. The macro makes this
        // one stop too, before it uses fSkarv.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NE(BindTindra(fSkarv), nullptr);
        fDoc = NSSkarvTest::MakeDocumentWindow(fSkarv, fLog, "doc", 400, 240);
        ASSERT_NE(fDoc.fContent, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the widget library was bound over fSkarv, so it goes before the
        // base class takes its own session down.
        ReleaseTindra();
        CGlueTest::TearDown();
    }
    NSSkarvTest::CMadeDocument fDoc;
};

// Makes texts longer than a record can hold, to show where the helpers cut them.
std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

} // namespace

TEST_F(TindraBinding, OpensOnceAndReleases)
{
    ITindra* tindra = GetTindra();
    ASSERT_NE(tindra, nullptr);
    EXPECT_TRUE(tindra->IsValid());
    ReleaseTindra();
    EXPECT_EQ(GetTindra(), nullptr);
    ReleaseTindra(); // nothing to release
    // Binding has to work again after a release, not just once in a process.
    ASSERT_NE(BindTindra(fSkarv), nullptr);
}

TEST_F(TindraBinding, FactoriesCutTextsAndTruncateFrames)
{
    // Frame edges lose their fraction instead of being rounded: 10.9 becomes 10 and 40.99 becomes
    // 40. The title of 300 characters and the tooltip of 2000 are both longer than their records
    // take.
    std::shared_ptr<IPushButtonView> push;
    CreatePushButtonView(push, fDoc.fContent, nullptr, CRect(10.9f, 20.5f, 30.2f, 40.99f), Repeat(u'T', 300), nullptr,
                         Repeat(u'x', 2000), 0, 0, 0, 87, kPushNative, "");
    ASSERT_NE(push, nullptr);
    const SPushButtonState state = GetPushButtonState(*push);
    EXPECT_EQ(state.frame.left, 10);
    EXPECT_EQ(state.frame.top, 20);
    EXPECT_EQ(state.frame.right, 30);
    EXPECT_EQ(state.frame.bottom, 40);
    // The cut is silent: 255 of the 300 characters stay, and the factory still succeeds.
    EXPECT_EQ(std::u16string(state.title).size(), 255u);
    EXPECT_EQ(std::u16string(state.toolTip).size(), 1023u);
    EXPECT_EQ(state.enabled, 1u);
    SetPushButtonEnabled(*push, false);
    EXPECT_EQ(GetPushButtonState(*push).enabled, 0u);
    EXPECT_NE(GetPushButtonLayoutable(*push), nullptr);
}

TEST_F(TindraBinding, AFailedFactoryThrowsAndKeepsNothing)
{
    std::shared_ptr<IPushButtonView> push;
    // The null in second place stands where the other tests pass the content view. Without it the
    // factory throws and leaves the caller's pointer empty.
    EXPECT_THROW(CreatePushButtonView(push, nullptr, nullptr, CRect(0, 0, 10, 10), u"", nullptr, u"", 0, 0, 0, 87,
                                      kPushNative, ""),
                 std::invalid_argument);
    EXPECT_EQ(push, nullptr);
    // Records hold 12 buttons; the choice must name one of them.
    std::shared_ptr<IButtonGroupView> group;
    const std::vector<NSSkarv::IIcon*> icons(2, nullptr);
    const std::vector<std::u16string> texts(2, u"a");
    try {
        // The choice is 2, but two buttons allow only 0 and 1. The first index past the end is
        // already refused.
        CreateSingleChoiceButtonGroup(group, fDoc.fContent, nullptr, CRect(), icons, texts, texts, 2, 87, 425, 87, 422,
                                      "");
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<bool> subscript");
    }
    // One more than the 12 a record holds. Unlike a text that is too long, a list that is too long
    // is not cut but refused.
    const std::vector<NSSkarv::IIcon*> many(13, nullptr);
    const std::vector<std::u16string> manyTexts(13, u"a");
    EXPECT_THROW(CreatePlainButtonGroup(group, fDoc.fContent, nullptr, CRect(), many, manyTexts, manyTexts, 87, 425, 87,
                                        422, ""),
                 std::out_of_range);
    // Still empty after both failed calls, so a caller never sees a half-made group.
    EXPECT_EQ(group, nullptr);
}

TEST(TindraBindingValues, SizeStylesOfDialogItems)
{
    // Only kinds 2 and 3 have a style of their own; 0, 1 and the values from 4 on tried here share
    // 87.
    const std::map<uint32_t, uint32_t> cases{{0, 87}, {1, 87}, {2, 88}, {3, 89}, {4, 87}, {5, 87}};
    for (auto [kind, style] : cases)
        EXPECT_EQ(ControlSizeStyle(kind), style) << kind;
}

// ---------------------------------------------------------------- text helpers

namespace {

// A text field that keeps its record, for the helpers that read, change and write it.
class CFakeTextField final : public ITextFieldView
{
public:
    bool IsValid() override { return true; }
    // Keeps a copy of the record and notes the force argument, so that a test can see both what a
    // helper wrote and whether it forced the change.
    uint32_t SetState(const STextFieldState* state, int32_t force) override
    {
        fState = *state;
        fForces.push_back(force);
        return kTindraSuccess;
    }
    uint32_t GetState(STextFieldState* state) override
    {
        *state = fState;
        return kTindraSuccess;
    }
    // The four edit calls only note their name and leave fState alone. A test sees which call a
    // command reached, not its effect on the text.
    uint32_t Cut(uint32_t, uint64_t, uint64_t) override { return Log("cut"); }
    uint32_t Copy(uint32_t, uint64_t, uint64_t) override { return Log("copy"); }
    uint32_t Paste(uint32_t, uint64_t, uint64_t) override { return Log("paste"); }
    uint32_t Clear(uint32_t, uint64_t, uint64_t) override { return Log("clear"); }
    uint32_t CanPaste(uint32_t* can) override
    {
        *can = fCanPaste;
        return kTindraSuccess;
    }
    uint32_t HasFocus(uint32_t* focused) override
    {
        *focused = 0;
        return kTindraSuccess;
    }
    uint32_t GetLayoutable(ILayoutable** layoutable) override
    {
        *layoutable = nullptr;
        return kTindraSuccess;
    }
    uint32_t AddToFocusOrder() override { return kTindraSuccess; }
    uint32_t TakeFocus() override { return kTindraSuccess; }
    static void operator delete(void* p) { ::operator delete(p); }

    uint32_t Log(const char* what)
    {
        fCalls.push_back(what);
        return kTindraSuccess;
    }
    // Open to the tests, which set text and selection here directly; that way fForces holds only
    // what the helpers did.
    STextFieldState fState{};
    std::vector<int32_t> fForces;
    std::vector<std::string> fCalls;
    uint32_t fCanPaste{0};
};

} // namespace

TEST(TindraTextHelpers, NewTextKeepsTheSelectionInside)
{
    struct TCase
    {
        std::u16string text;
        uint32_t start, end, wantStart, wantEnd;
    } const cases[] = {
        {u"123", 5, 7, 0, 3},   // past the end and not empty: all of the new text
        {u"123", 5, 5, 3, 3},   // an insertion point past the end: the end
        {u"", 2, 4, 0, 0},      // empty text
        {u"12345", 1, 9, 1, 5}, // only the end is past
        {u"12345", 1, 2, 1, 2}, // inside: kept
    };
    for (const TCase& c : cases) {
        CFakeTextField field;
        // 22 bytes are the ten digits and the closing zero, at two bytes each. Each case starts
        // from this longer text, so a selection such as 5 to 7 is valid until the new text
        // arrives.
        std::memcpy(field.fState.text, u"0123456789", 22);
        field.fState.selectionStart = c.start;
        field.fState.selectionEnd = c.end;
        // The helper has to fit the old selection to the new length in the record it writes. For
        // "12345" with 1 to 9, the start stays at 1 and the end comes back to 5.
        SetTextFieldText(field, c.text, true);
        EXPECT_EQ(GetTextFieldText(field), c.text);
        EXPECT_EQ(field.fState.selectionStart, c.wantStart) << int(c.start);
        EXPECT_EQ(field.fState.selectionEnd, c.wantEnd) << int(c.end);
        EXPECT_EQ(field.fForces.back(), 1);
    }
    CFakeTextField field;
    // Text beyond the record's 1023 characters is dropped, and false arrives at the field as force
    // 0.
    SetTextFieldText(field, Repeat(u'a', 1500), false);
    EXPECT_EQ(GetTextFieldText(field).size(), 1023u);
    EXPECT_EQ(field.fForces.back(), 0);
}

TEST(TindraTextHelpers, FilterDropsCharactersAndMovesTheSelection)
{
    // Each selection end moves back by the number of dropped characters before it. In "1a2b3"
    // nothing is dropped before 1, so it stays, while a and b are dropped before 4, which becomes
    // 2.
    struct TCase
    {
        std::u16string text;
        uint32_t start, end;
        std::u16string want;
        uint32_t wantStart, wantEnd;
    } const cases[] = {
        {u"ab1", 2, 2, u"1", 0, 0}, // the caret behind both dropped letters moves past both
        {u"12x", 3, 3, u"12", 2, 2}, {u"1a2b3", 1, 4, u"123", 1, 2},
        {u"", 0, 0, u"", 0, 0},      {u"123", 0, 3, u"123", 0, 3},
    };
    for (const TCase& c : cases) {
        std::u16string text = c.text;
        uint32_t start = c.start, end = c.end;
        // Text, start and end are changed in place, and the result is the length that is left. The
        // locals are therefore copies of the constant case.
        EXPECT_EQ(FilterTextCharacters(u"0123456789", text, start, end), c.want.size());
        EXPECT_EQ(text, c.want);
        EXPECT_EQ(start, c.wantStart);
        EXPECT_EQ(end, c.wantEnd);
    }
}

TEST(TindraTextHelpers, EditCommandsReachTheField)
{
    CFakeTextField field;
    // Five letters and the closing zero, two bytes each.
    std::memcpy(field.fState.text, u"hello", 12);
    // The commands map in this order to cut, copy, paste and clear; the log below would also show
    // a call made twice or to the wrong method.
    for (uint32_t command : {50011u, 50012u, 50013u, 50014u})
        EXPECT_TRUE(HandleTextFieldEditCommand(field, command, 0, 0));
    EXPECT_EQ(field.fCalls, (std::vector<std::string>{"cut", "copy", "paste", "clear"}));
    // Selecting everything has no call of its own on the field. The helper writes a state with the
    // selection from 0 to the text length, 5 for "hello", and forces it.
    EXPECT_TRUE(HandleTextFieldEditCommand(field, kCommandSelectAll, 0, 0));
    EXPECT_EQ(field.fState.selectionStart, 0u);
    EXPECT_EQ(field.fState.selectionEnd, 5u);
    EXPECT_EQ(field.fForces.back(), 1);
    // An unknown command answers false, which lets the caller pass it on.
    EXPECT_FALSE(HandleTextFieldEditCommand(field, 50016, 0, 0));
}

namespace {

// A menu bar whose items sit in a plain vector, so a test can fill them, let a helper rewrite them
// through the interface and read the flags back.
class CFakeMenu final : public NSSkarv::IMenu
{
public:
    uint32_t GetItemCount(uint32_t menu, uint32_t* count) override
    {
        *count = menu == 1 ? uint32_t(fItems.size()) : 0;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t GetItems(uint32_t, NSSkarv::TMenuItem* items, uint32_t bytes) override
    {
        // Sizes cross this interface in bytes, not in items. A buffer too small for the whole list
        // is refused before anything is copied.
        if (bytes < fItems.size() * sizeof(NSSkarv::TMenuItem))
            return NSSkarv::kSkarvInvalidArgument;
        std::copy(fItems.begin(), fItems.end(), items);
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t SetItems(uint32_t, const NSSkarv::TMenuItem* items, uint32_t bytes) override
    {
        // Replaces the whole list, so a helper that changes one flag must hand back the other
        // items as well.
        fItems.assign(items, items + bytes / sizeof(NSSkarv::TMenuItem));
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t SetMenuTitle(uint32_t, const char16_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t GetStandardItemFlags(uint32_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t SetStandardItemFlags(const uint32_t*) override { return NSSkarv::kSkarvSuccess; }

    uint32_t Flags(uint32_t command) const
    {
        for (const NSSkarv::TMenuItem& item : fItems)
            if (item.fCommandId == command)
                return item.fFlags;
        // Marks a command that is not in the menu.
        return 0xFFFF;
    }
    std::vector<NSSkarv::TMenuItem> fItems;
};

} // namespace

TEST(TindraTextHelpers, EditMenuFollowsTheField)
{
    CFakeMenu menu;
    // The last command, 1, is no edit command; it is there to show that the helper leaves foreign
    // items as they are.
    for (uint32_t command : {50011u, 50012u, 50013u, 50014u, 50015u, 1u}) {
        NSSkarv::TMenuItem item{};
        item.fCommandId = command;
        item.fFlags = NSSkarv::kMenuItemEnabled | NSSkarv::kMenuItemHasKey;
        menu.fItems.push_back(item);
    }
    // The two expected values differ only in the enabled bit. The key flag must survive, so the
    // helper may not simply overwrite the flags.
    const uint32_t on = NSSkarv::kMenuItemEnabled | NSSkarv::kMenuItemHasKey, off = NSSkarv::kMenuItemHasKey;
    CFakeTextField field; // empty: nothing to cut, copy or select
    // Paste depends on what the field answers to CanPaste and not on its text, hence it is on
    // below although the field is empty.
    field.fCanPaste = 1;
    UpdateTextFieldEditMenu(field, menu);
    EXPECT_EQ(menu.Flags(50011), off);
    EXPECT_EQ(menu.Flags(50012), off);
    EXPECT_EQ(menu.Flags(50013), on);
    EXPECT_EQ(menu.Flags(50014), on); // Delete keeps its state
    EXPECT_EQ(menu.Flags(50015), off);
    EXPECT_EQ(menu.Flags(1), on);
    // Six bytes are the three letters alone; the closing zero is already there because fState
    // starts out zeroed.
    std::memcpy(field.fState.text, u"abc", 6);
    // The selection from 1 to 2 covers one letter, which is enough to turn Cut on. Select All
    // needs only that there is text.
    field.fState.selectionStart = 1;
    field.fState.selectionEnd = 2;
    field.fCanPaste = 0;
    UpdateTextFieldEditMenu(field, menu);
    EXPECT_EQ(menu.Flags(50011), on);
    EXPECT_EQ(menu.Flags(50013), off);
    EXPECT_EQ(menu.Flags(50015), on);
}

namespace {

// A popup button that notes selections and item changes in one list, so that a test can check
// their order and not just the final state.
class CFakePopup final : public IPopupButtonView
{
public:
    bool IsValid() override { return true; }
    uint32_t SetState(const SPopupButtonState* state) override
    {
        fState = *state;
        fSelections.push_back(state->selected);
        return kTindraSuccess;
    }
    uint32_t SetItems(uint16_t count, const char16_t* const* texts) override
    {
        // Makes strings of its own from the texts, so the caller's pointers need not outlive the
        // call.
        fItems.assign(texts, texts + count);
        fSelections.push_back(0xABCD); // marks when the items came
        return kTindraSuccess;
    }
    uint32_t GetState(SPopupButtonState* state) override
    {
        *state = fState;
        return kTindraSuccess;
    }
    uint32_t GetItemCount(uint16_t* count) override
    {
        *count = uint16_t(fItems.size());
        return kTindraSuccess;
    }
    uint32_t GetItems(char16_t* const* buffers, uint32_t bytes) override
    {
        // The byte count is that of the array of pointers, 8 bytes each: two items need 16. It
        // says nothing about the room behind each pointer.
        if (fItems.size() * 8 > bytes)
            return kTindraInvalidArgument;
        // Copies the characters without a closing zero, so the buffers must come in zeroed for the
        // texts to end in the right place.
        for (size_t i = 0; i < fItems.size(); ++i)
            std::copy(fItems[i].begin(), fItems[i].end(), buffers[i]);
        return kTindraSuccess;
    }
    uint32_t IsTracking(uint32_t*) override { return kTindraSuccess; }
    uint32_t GetLayoutable(ILayoutable**) override { return kTindraSuccess; }
    uint32_t AddToFocusOrder() override { return kTindraSuccess; }
    uint32_t TakeFocus() override { return kTindraSuccess; }
    static void operator delete(void* p) { ::operator delete(p); }

    SPopupButtonState fState{};
    std::vector<std::u16string> fItems;
    std::vector<uint32_t> fSelections;
};

} // namespace

TEST(TindraPopupHelpers, ShorterListPassesThroughNoSelection)
{
    CFakePopup popup;
    // An old selection of 3 does not exist in the new list of two. The helper must clear it first
    // (0xFFFF), then set the items (0xABCD), and only then select 1, or the button would for a
    // moment name an item it does not have.
    popup.fState.selected = 3;
    SetPopupButtonItems(popup, {u"one", u"two"}, 1);
    EXPECT_EQ(popup.fSelections, (std::vector<uint32_t>{0xFFFF, 0xABCD, 1}));
    EXPECT_EQ(GetItemTexts(popup), (std::vector<std::u16string>{u"one", u"two"}));
    // Forget the first calls, so that the next check sees only those of the second change.
    popup.fSelections.clear();
    SetPopupButtonItems(popup, {u"a", u"b", u"c"}, 0); // selection 1 fits: no detour
    EXPECT_EQ(popup.fSelections, (std::vector<uint32_t>{0xABCD, 0}));
    // An empty list is allowed as long as no selection is asked for with it.
    SetPopupButtonItems(popup, {}, kNoSelection);
    EXPECT_TRUE(GetItemTexts(popup).empty());
}

TEST(TindraLayoutHelpers, AdjustRectModes)
{
    CRect r(10, 20, 30, 40);
    // Across, only the far edge moves: 30 becomes 35 and the left edge stays at 10. Down, both
    // edges move by 7, so the height is kept.
    AdjustRect(r, 5, 7, kAdjustFarEdge, kAdjustMove);
    EXPECT_EQ(r, CRect(10, 27, 35, 47));
    // Starts from the result above. Across, both edges now move by 5, while mode 1 leaves top and
    // bottom unchanged despite the 7.
    AdjustRect(r, 5, 7, kAdjustMove, 1);
    EXPECT_EQ(r, CRect(15, 27, 40, 47));
}

// ---------------------------------------------------------------- automatic layout

namespace {

// A layout item that reports a fixed record and remembers the last frame it was given, which is
// how the tests read where a layout put it.
struct CItem final : ILayoutable
{
    // One margin serves for the four sides, and the reference line lies at half the height: a
    // height of 20 gives 10.
    CItem(int32_t w, int32_t h, int32_t margin = 0, bool spacer = false)
        : fInfo{uint32_t(w),      uint32_t(h),      uint32_t(margin), uint32_t(margin),
                uint32_t(margin), uint32_t(margin), uint32_t(h / 2),  spacer ? 1u : 0u}
    {}
    uint32_t SetFrame(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        fFrame = {l, t, r, b};
        return kTindraSuccess;
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        *info = fInfo;
        // A test can set another code here to see how a layout passes on the failure of one of its
        // items.
        return fCode;
    }
    SLayoutInfo fInfo;
    SFrame fFrame{};
    uint32_t fCode{kTindraSuccess};
};

} // namespace

TEST(TindraAutoLayout, FlowPlacesWrapsAndHidesLeadingSpacers)
{
    // Chosen for a line width of 100: a and b fit together with their gaps, wide at 500 fits on no
    // line at all, and c shows how the flow goes on after it.
    CItem spacer(10, 10, 0, true), a(40, 20, 4), b(40, 20, 6), wide(500, 10, 2), c(30, 20, 4);
    const int32_t lines = FlowLayoutItems(CRect(0, 0, 100, 60), {&spacer, &a, &b, &wide, &c}, false);
    // The spacer begins the line: out of sight, x unchanged.
    EXPECT_EQ(spacer.fFrame.left, -10000);
    EXPECT_EQ(spacer.fFrame.top, -10000 + 30 - 5);
    // a: gap max(0, 4) = 4; b: gap max(4, 6) = 6.
    EXPECT_EQ(a.fFrame.left, 4);
    EXPECT_EQ(a.fFrame.top, 30 - 10);
    // a ends at 4 + 40 = 44 and the larger of the two margins, 6, is added. Margins between
    // neighbours overlap instead of adding up to 10.
    EXPECT_EQ(b.fFrame.left, 50);
    // wide does not fit: it starts a line without its margin and, past the right edge, ends it.
    EXPECT_EQ(wide.fFrame.left, 0);
    EXPECT_EQ(wide.fFrame.top, 20 + 20 - 5);
    EXPECT_EQ(c.fFrame.left, 4); // a line ended by overflow keeps the next gap
    // The spacer, a and b share the first line, wide has the second and c the third.
    EXPECT_EQ(lines, 3);

    CItem midSpacer(10, 10, 0, true), d(20, 10, 3);
    // A spacer that follows another item on its line keeps its width: d takes 0 to 20 and the
    // spacer 20 to 30. Only one at the start of a line is hidden.
    FlowLayoutItems(CRect(0, 0, 100, 20), {&d, &midSpacer}, true);
    EXPECT_EQ(d.fFrame.left, 0); // margins ignored
    EXPECT_EQ(midSpacer.fFrame.left, 20);
    EXPECT_EQ(midSpacer.fFrame.right, 30);
}

TEST(TindraAutoLayout, RowsAlignAndMeasure)
{
    // Different sizes and margins in the two rows, so that each sum below shows which row a value
    // came from.
    CItem a(40, 20, 2), b(60, 30, 4);
    CRowLayoutable rows(2, false, 1);
    rows.SetRow(0, {&a});
    rows.SetRow(1, {&b});
    SLayoutInfo info{};
    ASSERT_EQ(rows.GetLayoutInfo(&info), kTindraSuccess);
    // The widest item decides the width, without its margins; those are reported apart in the
    // space fields.
    EXPECT_EQ(info.width, 60u);
    // Both row heights plus the gap between them, the larger of the margins 2 and 4.
    EXPECT_EQ(info.height, 20u + 30u + 4u);
    // The outer space comes from the rows at the edge: 2 above from a, 4 below from b. At the side
    // the larger margin counts.
    EXPECT_EQ(info.spaceTop, 2u);
    EXPECT_EQ(info.spaceBottom, 4u);
    EXPECT_EQ(info.spaceLeft, 4u);
    // The whole height with its outer space is 2 + 54 + 4 = 60; half of that plus 1 gives 31.
    EXPECT_EQ(info.referenceLine, uint32_t((2 + 54 + 4) / 2 + 1));
    EXPECT_EQ(info.flags, 0u);

    rows.SetAlignment(kRowRight);
    ASSERT_EQ(rows.SetFrame(0, 0, 200, 0), kTindraSuccess);
    // The row takes 2 + 40 + 2 = 44 and so starts at 156, which puts the item at 158 to 198.
    EXPECT_EQ(a.fFrame.right, 200 - 2); // row width 44, item after its left margin
    // An unknown alignment is accepted without an error and has its own result, checked below.
    rows.SetAlignment(999);
    ASSERT_EQ(rows.SetFrame(0, 0, 200, 0), kTindraSuccess);
    EXPECT_EQ(a.fFrame.left, 2); // the row sits at x = 0 with no width
    a.fCode = kTindraInvalidArgument;
    // The layout asks its items for their sizes while it places them, and hands the first failure
    // back to its caller unchanged.
    EXPECT_EQ(rows.SetFrame(0, 0, 200, 0), kTindraInvalidArgument);

    try {
        // Two rows allow the indices 0 and 1. The text of the exception is checked as well, so it
        // is part of what callers get.
        rows.SetRow(2, {});
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    CItem s1(5, 5, 0, true), s2(5, 5, 0, true);
    CRowLayoutable spacers(1, true, 0);
    spacers.SetRow(0, {&s1, &s2});
    ASSERT_EQ(spacers.GetLayoutInfo(&info), kTindraSuccess);
    // A layout made of nothing but spacers reports itself as a spacer; the one with real items
    // above reports 0.
    EXPECT_EQ(info.flags, 1u);
}

// ---------------------------------------------------------------- the kinds through the real library

TEST_F(TindraBinding, KindsComeBackAsTheFactoriesFilledThem)
{
    std::shared_ptr<IPopupButtonView> empty;
    // Asks for selection 3 in an empty list, which the factory turns into no selection instead of
    // failing.
    CreatePopupButtonView(empty, fDoc.fContent, nullptr, CRect(10, 10, 90, 34), {}, u"", 3, 318, 87, 87, 319, "");
    EXPECT_EQ(GetPopupButtonState(*empty).selected, kNoSelection); // no items: no selection
    EXPECT_TRUE(GetItemTexts(*empty).empty());
    std::shared_ptr<IPopupButtonView> popup;
    CreatePopupButtonView(popup, fDoc.fContent, nullptr, CRect(10, 40, 90, 64), {u"a", Repeat(u'b', 300), u"c"},
                          Repeat(u't', 2000), 2, 318, 87, 87, 319, "");
    // The list shrinks from three items to two while item 2 is selected. This is the detour from
    // the fake popup test, now against the library itself.
    SetPopupButtonItems(*popup, {u"x", u"y"}, 1);
    EXPECT_EQ(GetPopupButtonState(*popup).selected, 1);
    EXPECT_EQ(GetItemTexts(*popup), (std::vector<std::u16string>{u"x", u"y"}));

    std::vector<NSSkarv::TMenuItem> items(3, NSSkarv::TMenuItem{});
    for (NSSkarv::TMenuItem& item : items) {
        item.fParentIndex = 0xFFFFFFFF;
        item.fText[0] = u'm';
    }
    std::shared_ptr<IMenuButtonView> menu;
    CreateMenuButtonView(menu, fDoc.fContent, nullptr, CRect(100, 10, 170, 34), u"Grid", u"", items, 87, 318, 87, 319,
                         "");
    uint32_t count = 0;
    menu->GetItemCount(&count);
    EXPECT_EQ(count, 3u); // the record count crosses, not a byte size
    // The title limit also holds for a change made after the button was created, not just in the
    // factory.
    SetMenuButtonTitle(*menu, Repeat(u'g', 1100));
    EXPECT_EQ(std::u16string(GetMenuButtonState(*menu).title).size(), 1023u);

    std::shared_ptr<ICheckButtonView> check;
    CreateCheckButtonView(check, fDoc.fContent, nullptr, CRect(10, 80, 120, 97), u"Loop", u"", 87, 96, 87, 96, "");
    SetCheckButtonChecked(*check, true);
    EXPECT_EQ(GetCheckButtonState(*check).checked, 1u);

    std::shared_ptr<IStaticTextView> label;
    CreateFittedStaticTextView(label, fDoc.fContent, u"Tempo", kAlignLeft, kTextNormal, u"", 87, 10.0f, "");
    // A copy of the record, so the later change to an empty text does not affect what is measured
    // from it.
    const SStaticTextState text = GetStaticTextState(*label);
    // The measured width loses its fraction before the 10 from the call is added: a width of 38.7
    // would give 48.
    EXPECT_EQ(text.frame.right, int32_t(GetStaticTextSize(text, 87).x) + 10);
    SetStaticTextText(*label, u"");
    EXPECT_EQ(GetStaticTextState(*label).text[0], 0);
    // Only relations are checked for measured text, since the exact heights depend on the font
    // that is installed.
    EXPECT_GT(MeasureTextHeight(87, 87), 0.0f);
    EXPECT_GT(TextFieldHeightForLines(87, 87, 2), TextFieldHeightForLines(87, 87, 1));

    std::shared_ptr<ITextFieldView> field;
    CreateTextFieldView(field, fDoc.fContent, nullptr, CRect(10, 110, 200, 133), u"12345", false, true, u"", 87, 87,
                        "");
    SetTextFieldText(*field, u"hello", true);
    EXPECT_EQ(GetTextFieldText(*field), u"hello");
    // Unlike the fake field, the real one carries the commands out: everything gets selected, and
    // the delete below then removes the whole text.
    EXPECT_TRUE(HandleTextFieldEditCommand(*field, kCommandSelectAll, 0, 0));
    EXPECT_EQ(GetTextFieldState(*field).selectionEnd, 5u);
    EXPECT_TRUE(HandleTextFieldEditCommand(*field, kCommandDelete, 0, 0));
    EXPECT_EQ(GetTextFieldText(*field), u"");
}

TEST_F(TindraBinding, DialogItemsPlaceWidgetsAtTheirRectangles)
{
    // Differs in x and y, so that swapped offsets would show. The factories add it to the item's
    // rectangle.
    const CPoint origin(5, 7);
    std::shared_ptr<IStaticTextView> label;
    // Item alignments 0, 1 and 2 (left, centred, right) become 7, 9 and 8.
    for (auto [alignment, want] : {std::pair<uint32_t, uint32_t>{0, 7}, {1, 9}, {2, 8}, {5, 7}}) {
        const NSTrasko::CDialogItem item(3, NSTrasko::kDialogItemStaticText, CRect(10.5f, 20, 110, 40), u"Tempo",
                                         alignment);
        // The same pointer is used in each round; the new label takes the place of the one before.
        CreateStaticTextFromDialogItem(label, fDoc.fContent, origin, item, u"", 87, "");
        const SStaticTextState s = GetStaticTextState(*label);
        EXPECT_EQ(s.alignment, want);
        EXPECT_EQ(s.fontStyle, uint32_t(kTextNormal)); // font kind 0, size kind 1
        // The offset is added to 10.5 and the sum 15.5 is then cut to 15.
        EXPECT_EQ(s.frame.left, 15);
        EXPECT_EQ(s.frame.top, 27);
    }
    // A field one text line high is single-line; a taller one holds several lines.
    std::shared_ptr<ITextFieldView> field;
    // The limit between the two kinds of field is measured and not written as a number, so the
    // test holds for whatever font is in use.
    const float line = TextFieldHeightForLines(87, 87, 1);
    const NSTrasko::CDialogItem low(4, NSTrasko::kDialogItemEdit, CRect(10, 50, 110, 50 + line), u"120", 0);
    CreateTextFieldFromDialogItem(field, fDoc.fContent, origin, low, nullptr, u"", "");
    EXPECT_EQ(GetTextFieldState(*field).singleLine, 1u);
    EXPECT_EQ(GetTextFieldText(*field), u"120");
    // From 80 to 90 + line is ten units more than one line, which is enough to make the field hold
    // several lines.
    const NSTrasko::CDialogItem high(5, NSTrasko::kDialogItemEdit, CRect(10, 80, 110, 90 + line), u"", 0);
    CreateTextFieldFromDialogItem(field, fDoc.fContent, origin, high, nullptr, u"", "");
    EXPECT_EQ(GetTextFieldState(*field).singleLine, 0u);

    std::shared_ptr<ICheckButtonView> check;
    const NSTrasko::CDialogItem box(6, NSTrasko::kDialogItemCheckBox, CRect(10, 130, 110, 147), u"Loop", 0);
    CreateCheckButtonFromDialogItem(check, fDoc.fContent, origin, box, nullptr, u"", 87, "");
    EXPECT_EQ(GetCheckButtonState(*check).title[0], u'L');
    std::shared_ptr<IGroupBoxView> group;
    const NSTrasko::CDialogItem frame(7, NSTrasko::kDialogItemGroupBox, CRect(200, 10, 390, 200), u"Output", 0);
    CreateGroupBoxFromDialogItem(group, fDoc.fContent, origin, frame, 832, 87, "");
    EXPECT_EQ(GetGroupBoxState(*group).frame.right, 395);
    // Only the rectangle of the item is used. The check button can therefore be put where the
    // group box item stands, and with the origin at zero its left edge becomes 200.
    PlaceLayoutableFromDialogItem(CPoint(0, 0), *GetCheckButtonLayoutable(*check), frame);
    EXPECT_EQ(GetCheckButtonState(*check).frame.left, 200);
}

TEST_F(TindraBinding, RangeWidgetsFromTheFactories)
{
    std::shared_ptr<ISliderView> slider;
    // A range of 0 cannot be shown, so the value 7 passed with it is dropped as well.
    CreateSliderView(slider, fDoc.fContent, CRect(10, 10, 150, 30), nullptr, Repeat(u'x', 2000), 0, 7, 87, 87, "");
    SSliderState s = GetSliderState(*slider);
    EXPECT_EQ(s.maximum, 1u); // range 0: disabled, range 1, value 0
    EXPECT_EQ(s.value, 0u);
    EXPECT_EQ(s.enabled, 0u);
    EXPECT_EQ(std::u16string(s.toolTip).size(), 1023u);
    // The slider was disabled because of its empty range, but that is no lasting state: it can be
    // enabled afterwards.
    SetSliderEnabled(*slider, true);
    EXPECT_EQ(GetSliderState(*slider).enabled, 1u);

    std::shared_ptr<IScrollBarView> bar;
    // The last three numbers are total, page and position, in this order.
    CreateScrollBarView(bar, fDoc.fContent, nullptr, CRect(10, 40, 150, 56), 87, 87, 100, 10, 30, "");
    const SScrollBarState b = GetScrollBarState(*bar);
    EXPECT_EQ(b.total, 100u);
    EXPECT_EQ(b.page, 10u);
    EXPECT_EQ(b.position, 30u);
    std::shared_ptr<IProgressView> progress;
    CreateProgressView(progress, fDoc.fContent, CRect(10, 60, 150, 76), u"Saving", 87, 87, "");
    EXPECT_EQ(GetProgressState(*progress).value, 0u);
    EXPECT_EQ(GetProgressState(*progress).enabled, 1u);
    std::shared_ptr<IUpDownButtonView> updown;
    const NSTrasko::CDialogItem item(9, NSTrasko::kDialogItemUpDown, CRect(200, 10, 216, 32), u"", 0);
    CreateUpDownButtonFromDialogItem(updown, fDoc.fContent, CPoint(1, 2), item, nullptr, 87, "");
    // The item's left edge 200 plus the origin's 1.
    EXPECT_EQ(GetUpDownButtonState(*updown).frame.left, 201);
    SetUpDownButtonEnabled(*updown, false);
    EXPECT_EQ(GetUpDownButtonState(*updown).enabled, 0u);
    EXPECT_GT(GetDefaultScrollBarThickness(), 0.0f);
}

TEST(TindraLayoutHelpers, ScrollPositionsStayInTheirRange)
{
    // Position 50, page 20, total 100. The highest position is total minus page, 80, so that the
    // last page still fills the view.
    const TScrollPositionModel model{50, 20, 100};
    struct TCase
    {
        // With a step of 5, parts 314 and 315 move by a page less one step (20 - 5 = 15), and 316
        // and 317 by single steps. Part 318 takes the count as the new position, so 95 is held at
        // 80. Nine pages back would be -85 and stops at 0, and an unknown part leaves the position
        // at 50.
        uint32_t part;
        int64_t count, want;
    } const cases[] = {
        {314, 1, 35}, {315, 1, 65}, {316, 2, 40}, {317, 1, 55}, {318, 70, 70}, {318, 95, 80}, {314, 9, 0}, {999, 1, 50},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ComputeScrollPosition(model, c.part, c.count, 5), c.want) << c.part << " " << c.count;
}

TEST_F(TindraBinding, TabAndPagedViewsFromFramesTextsAndDialogItems)
{
    // Tabs made from texts carry them cut to the record's limit, without tooltips or icons.
    const std::vector<STabItem> items = MakeTabItems({u"General", Repeat(u'a', 300)});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::u16string(items[0].title), u"General");
    // Tab titles have the same limit of 255 characters as button titles.
    EXPECT_EQ(std::u16string(items[1].title).size(), 255u);
    EXPECT_EQ(items[1].toolTip[0], 0);
    EXPECT_EQ(items[1].icon, nullptr);

    std::shared_ptr<ITabView> tabs;
    // The left edge 10.7 is cut to 10 here too, and the 1 after the texts selects the second tab.
    CreateTabViewFromTexts(tabs, fDoc.fContent, nullptr, CRect(10.7f, 10, 300, 200), {u"General", u"Audio"}, 1, 87, 87,
                           "");
    ASSERT_NE(tabs, nullptr);
    STabViewState state = GetTabViewState(*tabs);
    EXPECT_EQ(state.frame.left, 10);
    EXPECT_EQ(state.selected, 1);
    EXPECT_EQ(state.enabled, 1u);
    EXPECT_NE(GetTabViewLayoutable(*tabs), nullptr);
    // The texts go first: tab 2 exists only once there are three of them.
    SetTabTexts(*tabs, {u"One", u"Two", u"Three"});
    // The record read above is used again with one field changed, so frame and enabled go back as
    // they were.
    state.selected = 2;
    SetTabViewState(*tabs, state);
    EXPECT_EQ(GetTabViewState(*tabs).selected, 2);

    // Without tabs nothing is selected, whatever the caller asked.
    std::shared_ptr<ITabView> none;
    CreateTabView(none, fDoc.fContent, nullptr, CRect(0, 0, 100, 100), {}, 3, 0, 87, 0, "");
    EXPECT_EQ(GetTabViewState(*none).selected, kNoTab);

    const CPoint origin(5, 7);
    const NSTrasko::CDialogItem tabItem(2, NSTrasko::kDialogItemTabControl, CRect(10, 20, 210, 180), u"", 0);
    // Puts a new tab view into the pointer that held the earlier one.
    CreateTabViewFromDialogItem(tabs, fDoc.fContent, origin, tabItem, nullptr, std::vector<std::u16string>{u"A", u"B"},
                                0, 87, "");
    // Top and right come from different offsets: 20 + 7 = 27 and 210 + 5 = 215.
    EXPECT_EQ(GetTabViewState(*tabs).frame.top, 27);
    EXPECT_EQ(GetTabViewState(*tabs).frame.right, 215);

    std::shared_ptr<IPagedView> pages;
    const NSTrasko::CDialogItem pageItem(3, NSTrasko::kDialogItemNoClass, CRect(20, 40, 200, 170), u"", 0);
    // Made with two pages, of which page 0 shows at first. The last check asks for page 1, the
    // highest valid index.
    CreatePagedViewFromDialogItem(pages, fDoc.fContent, origin, pageItem, 2, "");
    const SPagedViewState page = GetPagedViewState(*pages);
    EXPECT_EQ(page.frame.left, 25);
    EXPECT_EQ(page.frame.top, 47);
    EXPECT_EQ(page.frame.bottom, 177);
    EXPECT_EQ(page.page, 0);
    EXPECT_NE(GetPagedViewLayoutable(*pages), nullptr);
    EXPECT_NE(GetPagedViewPage(*pages, 1), nullptr);
}

TEST_F(TindraBinding, RadioButtonSizeGrowsWithItsTitle)
{
    const CPoint empty = GetRadioButtonGroupSize(u"", 87, 87);
    const CPoint titled = GetRadioButtonGroupSize(u"Stereo channels", 87, 87);
    // Even without a title the button itself takes up width.
    EXPECT_GT(empty.x, 0.0f);
    EXPECT_GT(titled.x, empty.x);
    EXPECT_EQ(titled.y, empty.y); // one line whatever the title
}
