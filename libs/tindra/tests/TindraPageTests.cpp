// The page and choice widgets over the headless window library: tab views,
// paged views, radio button groups and styled static text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/tindra/ChoiceViews.h"
#include "libs/tindra/PageViews.h"
#include "libs/tindra/tests/TindraFixture.h"
#include "libs/tindra/tests/TindraTestKit.h"

using namespace NSTindra;
using namespace NSTindraTest;
using NSSkarv::IView;
using NSSkarv::TIntPoint;

namespace {

// Drives tab, paged, radio and styled-text widgets on a headless window: tests create them through
// the fixture's library object, inject clicks, keys and pointer moves, then check what the
// handlers recorded, what GetState returns and which pixels are drawn. The handlers record at most
// and answer success, so a radio selection stays as it was until the test, acting as the host,
// calls SetState. Input and painting are handled as pending work, so RunPending comes before
// pixels are read. Frames are laid out at fixed offsets, and the click and pixel positions are
// derived from them.
class CTabHandler final : public ITabViewHandler
{
public:
    uint32_t HandleMouseDown(ITabView*, const TIntPoint*, uint64_t, uint32_t*) override { return kTindraSuccess; }
    uint32_t OnTabSelected(ITabView*, uint16_t index) override
    {
        fSelected.push_back(index);
        return kTindraSuccess;
    }
    // Keeps the order and the number of the reports, so a comparison with {1} also proves that no
    // second report came.
    std::vector<uint16_t> fSelected;
};

// Records what the group asks for and never selects anything itself. The group's state therefore
// changes only where a test calls SetState, which separates the user's request from the host's
// answer.
class CRadioHandler final : public IRadioButtonGroupViewHandler
{
public:
    uint32_t OnFocusGained(IRadioButtonGroupView*) override
    {
        ++fFocus;
        return kTindraSuccess;
    }
    uint32_t HandleMouseDown(IRadioButtonGroupView*, const TIntPoint*, uint64_t, uint32_t*) override
    {
        return kTindraSuccess;
    }
    uint32_t OnSelectionChanged(IRadioButtonGroupView*, uint16_t index) override
    {
        fAsked.push_back(index);
        return kTindraSuccess;
    }
    int fFocus{0};
    std::vector<uint16_t> fAsked;
};

STabItem Tab(const std::u16string& title, NSSkarv::IIcon* icon = nullptr, const std::u16string& tip = u"")
{
    // Zeroed first, because the copies below write no terminator. A title or tip must be shorter
    // than its array, as std::copy checks no bound.
    STabItem item{};
    std::copy(title.begin(), title.end(), item.title);
    item.icon = icon;
    std::copy(tip.begin(), tip.end(), item.toolTip);
    return item;
}

// A heap copy: the group's record is 160 KB.
std::unique_ptr<SRadioButtonGroupState> RadioState(std::vector<std::u16string> titles, uint16_t selected)
{
    auto state = std::make_unique<SRadioButtonGroupState>();
    *state = SRadioButtonGroupState{};
    // The count follows the titles, which must fit into the record's items. The tests for refused
    // counts overwrite this field afterwards.
    state->count = uint16_t(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        // Buttons are 80 wide at a pitch of 90: item 0 spans 20 to 100, item 1 spans 110 to 190,
        // item 2 spans 200 to 280. The tests' click and pixel positions rest on these numbers, so
        // change them together.
        const int32_t left = 20 + int32_t(i) * 90;
        state->items[i].frame = {left, 20, left + 80, 37};
        std::copy(titles[i].begin(), titles[i].end(), state->items[i].title);
        const std::u16string tip = u"tip " + titles[i];
        std::copy(tip.begin(), tip.end(), state->items[i].toolTip);
    }
    state->selected = selected;
    state->enabled = 1;
    return state;
}

class TindraPages : public CTindraWindowTest
{
protected:
    // Uses EXPECT_EQ because gtest's fatal ASSERT macros need a function returning void. After a
    // failure the caller still gets the pointer, which may be null.
    TOwned<IPagedView> MakePaged(uint16_t count, SFrame frame, uint16_t page)
    {
        const SPagedViewState state{frame, page, 0, 1};
        uint32_t result = 0;
        TOwned<IPagedView> view(fTindra->CreatePagedView(fDoc.fContent, count, &state, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        return view;
    }
    TOwned<IRadioButtonGroupView> MakeRadio(const SRadioButtonGroupState& state, IRadioButtonGroupViewHandler* handler)
    {
        uint32_t result = 0;
        TOwned<IRadioButtonGroupView> view(
            fTindra->CreateRadioButtonGroupView(fDoc.fContent, handler, &state, 0, 0, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        // Lets the new group finish its pending work, so that a test can click or read pixels
        // right after this call.
        fControl->RunPending();
        return view;
    }
    // Returns the page's edges in the window's coordinates, hidden pages included; a hidden page
    // therefore shows up with a negative left edge.
    static SFrame PageFrame(IPagedView& paged, uint16_t page)
    {
        SFrame f{};
        EXPECT_EQ(paged.GetPageContentRect(page, &f.left, &f.top, &f.right, &f.bottom), kTindraSuccess);
        return f;
    }
    static uint16_t Shown(IPagedView& paged)
    {
        SPagedViewState state{};
        EXPECT_EQ(paged.GetState(&state), kTindraSuccess);
        return state.page;
    }
};

// Used as EXPECT_TRUE(a == b): EXPECT_EQ compares inside gtest's own templates, where
// argument-dependent lookup does not reach an operator in this unnamed namespace.
bool operator==(const SFrame& a, const SFrame& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(TindraPages, PagedViewShowsOnePageAndKeepsThemAlignedAndSized)
{
    auto empty = MakePaged(0, {0, 0, 100, 100}, 0);
    EXPECT_EQ(Shown(*empty), kNoPage) << "no pages, none shown";
    IView* none = nullptr;
    // With a count of 0 even index 0 is out of range.
    EXPECT_EQ(empty->GetPageView(0, &none), kTindraInvalidArgument);

    auto hidden = MakePaged(3, {10, 10, 110, 90}, 7);
    EXPECT_EQ(Shown(*hidden), kNoPage) << "a current page beyond the count hides them all";

    auto paged = MakePaged(3, {10, 10, 210, 110}, 1);
    EXPECT_EQ(Shown(*paged), 1);
    EXPECT_TRUE(PageFrame(*paged, 1) == (SFrame{10, 10, 210, 110}));
    // A hidden page keeps its size and height and lies 10000 to the left of the shown place: 10 -
    // 10000 is -9990 and 210 - 10000 is -9790.
    EXPECT_TRUE(PageFrame(*paged, 0) == (SFrame{-9990, 10, -9790, 110}));
    int32_t a = 0, b = 0, c = 0, d = 0;
    // Index 3 is one past the last of three pages.
    EXPECT_EQ(paged->GetPageContentRect(3, &a, &b, &c, &d), kTindraInvalidArgument);
    IView* view = nullptr;
    EXPECT_EQ(paged->GetPageView(2, &view), kTindraSuccess);
    EXPECT_NE(view, nullptr);

    // Switch pages, then to none.
    SPagedViewState state{{10, 10, 210, 110}, 2, 0, 1};
    EXPECT_EQ(paged->SetState(&state), kTindraSuccess);
    EXPECT_EQ(Shown(*paged), 2);
    // Page 1 was shown until now and goes to the same place that page 0 had while hidden.
    EXPECT_TRUE(PageFrame(*paged, 1) == (SFrame{-9990, 10, -9790, 110}));
    state.page = kNoPage;
    EXPECT_EQ(paged->SetState(&state), kTindraSuccess);
    EXPECT_EQ(Shown(*paged), kNoPage);

    // Moving keeps the shown page with the view; resizing sizes every page where it lies.
    state = {{40, 30, 240, 130}, 0, 0, 1};
    EXPECT_EQ(paged->SetState(&state), kTindraSuccess);
    EXPECT_EQ(Shown(*paged), 0);
    // The origin stays at 40, 30 and only the size changes, from 200 by 100 to 100 by 50, so this
    // goes through the resize alone.
    state.frame = {40, 30, 140, 80};
    EXPECT_EQ(paged->SetState(&state), kTindraSuccess);
    EXPECT_TRUE(PageFrame(*paged, 0) == (SFrame{40, 30, 140, 80}));
    // The hidden page followed both the move and the resize: 40 - 10000 is -9960, and the new
    // width of 100 puts its right edge at -9860.
    EXPECT_TRUE(PageFrame(*paged, 2) == (SFrame{-9960, 30, -9860, 80}));
    EXPECT_EQ(Shown(*paged), 0);
}

// Hidden pages are disabled and the shown page takes the view's enabled state when it is made; a
// switch disables the page it hides and enables the one it shows, a resize keeps each page's state,
// and the view's own state changes only its flag.
TEST_F(TindraPages, HiddenPagesAreDisabledAndTheShownOneFollowsTheView)
{
    // Asks the page's own view in the window library and tests bit 0 of its flags. The enabled
    // field of the paged view's state is a separate thing and is checked through GetState.
    const auto pageEnabled = [](IPagedView& paged, uint16_t page) {
        IView* view = nullptr;
        EXPECT_EQ(paged.GetPageView(page, &view), kTindraSuccess);
        NSSkarv::TViewState state{};
        EXPECT_EQ(view->GetState(&state), NSSkarv::kSkarvSuccess);
        return (state.fFlags & 1) != 0;
    };
    const auto pagesEnabled = [&](IPagedView& paged) {
        return std::vector<bool>{pageEnabled(paged, 0), pageEnabled(paged, 1), pageEnabled(paged, 2)};
    };
    // Both starting values run, since the shown page copies the flag only when the view is made;
    // later switches enable the new page whatever the flag says.
    for (const uint32_t enabled : {1u, 0u}) {
        SCOPED_TRACE(enabled);
        const SPagedViewState initial{{10, 10, 210, 110}, 1, 0, enabled};
        uint32_t result = 0;
        TOwned<IPagedView> paged(fTindra->CreatePagedView(fDoc.fContent, 3, &initial, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        // Made with 1, only page 1 is enabled; made with 0, the shown page is disabled like the
        // hidden ones.
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, enabled == 1, false}));
        SPagedViewState state{};
        ASSERT_EQ(paged->GetState(&state), kTindraSuccess);
        EXPECT_EQ(state.enabled, enabled);

        // A resize sizes the pages and leaves each one's enabled state as it was.
        state.frame = {10, 10, 160, 90};
        ASSERT_EQ(paged->SetState(&state), kTindraSuccess);
        // The new width is 150, so the hidden page's right edge is 160 - 10000, or -9840.
        EXPECT_TRUE(PageFrame(*paged, 0) == (SFrame{-9990, 10, -9840, 90}));
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, enabled == 1, false}));

        state.page = 2;
        ASSERT_EQ(paged->SetState(&state), kTindraSuccess);
        // Page 2 comes up enabled in the pass that began with 0 too: the switch does not look at
        // the view's flag.
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, false, true}));
        // Turns 1 into 0 and 0 into 1. Page 2 stays enabled in both passes, so the change is seen
        // only in the state read back below.
        state.enabled = 1 - enabled;
        ASSERT_EQ(paged->SetState(&state), kTindraSuccess);
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, false, true}));
        ASSERT_EQ(paged->GetState(&state), kTindraSuccess);
        EXPECT_EQ(state.enabled, 1 - enabled);
        state.page = kNoPage;
        ASSERT_EQ(paged->SetState(&state), kTindraSuccess);
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, false, false}));
        state.frame = {10, 10, 210, 110};
        ASSERT_EQ(paged->SetState(&state), kTindraSuccess);
        // A resize with no page shown must not enable one.
        EXPECT_EQ(pagesEnabled(*paged), (std::vector<bool>{false, false, false}));
    }
}

TEST_F(TindraPages, TabClicksReportAndTheHostDecidesTheRest)
{
    // Declared before the view, so it is destroyed after it and the view's handler pointer stays
    // valid to the end.
    CTabHandler handler;
    const STabViewState state{{10, 10, 300, 200}, 0, 0, 1};
    const STabItem tabs[] = {Tab(u"General"), Tab(u"Audio", nullptr, u"Sound settings"), Tab(u"MIDI")};
    uint32_t result = 0;
    TOwned<ITabView> view(
        fTindra->CreateTabView(fDoc.fContent, &handler, &state, 3, tabs, 0, kSizeScaled, 16, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    SFrame content{};
    EXPECT_EQ(view->GetContentRect(&content), kTindraSuccess);
    // The frame begins at 10, so a top beyond 20 leaves more than 10 pixels for the strip; the
    // bottom stays inside the frame's 200.
    EXPECT_GT(content.top, 20);
    EXPECT_LT(content.bottom, 200);
    IView* page = nullptr;
    EXPECT_EQ(view->GetContentView(&page), kTindraSuccess);
    EXPECT_NE(page, nullptr);

    // Walk right along the strip until a click lands on the second tab.
    for (int32_t x = 20; x < 290 && handler.fSelected.empty(); x += 6)
        Click(x, 18);
    ASSERT_EQ(handler.fSelected, (std::vector<uint16_t>{1}));
    STabViewState now{};
    EXPECT_EQ(view->GetState(&now), kTindraSuccess);
    EXPECT_EQ(now.selected, 1) << "the strip shows the clicked tab at once";

    // An equal list only changes the selection; none selected is 0xFFFF.
    now.selected = kNoTab;
    EXPECT_EQ(view->SetState(&now), kTindraSuccess);
    // The list equals the one given at creation, so it is accepted and the selection stays at
    // none.
    EXPECT_EQ(view->SetItems(3, tabs), kTindraSuccess);
    EXPECT_EQ(view->GetState(&now), kTindraSuccess);
    EXPECT_EQ(now.selected, kNoTab);
    EXPECT_EQ(view->SetItems(1, tabs), kTindraSuccess);
    // A count of 1 with no array is refused, whereas the shorter list just before is taken.
    EXPECT_EQ(view->SetItems(1, nullptr), kTindraInvalidArgument);
}

TEST(TindraTabIcons, IconSizesPickTheNextStandardSize)
{
    // Pairs of the size asked for and the size picked. An exact size stays, one pixel more goes to
    // the next step: 16 gives 16 and 17 gives 32. Zero gives the smallest, and 49 goes straight to
    // 128.
    const int32_t cases[][2] = {{0, 16}, {16, 16}, {17, 32}, {20, 32}, {32, 32}, {33, 48}, {48, 48}, {49, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(NSViewPackage::PickTabIconSize(c[0]), c[1]) << c[0];
}

TEST_F(TindraPages, RadioGroupReportsWhatTheUserAskedForAndWaitsForTheHost)
{
    CRadioHandler handler;
    auto state = RadioState({u"Mono", u"Stereo", u"Both"}, 0);
    auto group = MakeRadio(*state, &handler);
    ASSERT_NE(group, nullptr);

    // x is 115, inside item 1, which spans 110 to 190; y 28 lies between its top 20 and bottom 37.
    Click(20 + 90 + 5, 28); // "Stereo"
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{1}));
    auto now = std::make_unique<SRadioButtonGroupState>();
    EXPECT_EQ(group->GetState(now.get()), kTindraSuccess);
    EXPECT_EQ(now->selected, 0) << "the host selects";
    EXPECT_EQ(std::u16string(now->items[2].toolTip), u"tip Both");

    // Arrows ask for the neighbour, round at both ends.
    handler.fAsked.clear();
    Click(25, 28); // focus on the checked button
    // Drops whatever the focusing click reported, so that only the arrow keys are compared.
    handler.fAsked.clear();
    Key(NSSkarv::kKeyUp);
    Key(NSSkarv::kKeyDown);
    // Up from button 0 goes round to 2. The host does not select it, so Down starts from 0 again
    // and asks for 1, not for 0.
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{2, 1}));
    state->selected = 2;
    EXPECT_EQ(group->SetState(state.get()), kTindraSuccess);
    handler.fAsked.clear();
    Key(NSSkarv::kKeyDown);
    // Now that the host has selected 2, Down goes round to the first button.
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{0}));

    // A group lays its buttons out in a row 8 apart and counts 10 per button.
    ILayoutable* layout = nullptr;
    ASSERT_EQ(group->GetLayoutable(&layout), kTindraSuccess);
    // Width and height of 0 do not shrink the buttons: they keep their 80, so item 1 starts at 50
    // + 80 + 8, or 138.
    EXPECT_EQ(layout->SetFrame(50, 60, 0, 0), kTindraSuccess);
    EXPECT_EQ(group->GetState(now.get()), kTindraSuccess);
    EXPECT_EQ(now->items[1].frame.left, 50 + 80 + 8);
    EXPECT_EQ(now->items[2].frame.top, 60);
    SLayoutInfo info{};
    EXPECT_EQ(layout->GetLayoutInfo(&info), kTindraSuccess);
    // Each button counts 80 + 10, the last one too, which makes 270. That is more than the row
    // itself takes with its gaps of 8.
    EXPECT_EQ(info.width, 3u * 90u);

    // Fewer items than buttons, or more than the record holds, are refused.
    state->count = 2;
    EXPECT_EQ(group->SetState(state.get()), kTindraInvalidArgument);
    // Only the count goes up; the record has no item for it, so the factory must refuse by the
    // count and return null.
    state->count = 65;
    uint32_t result = 0;
    EXPECT_EQ(fTindra->CreateRadioButtonGroupView(fDoc.fContent, &handler, state.get(), 0, 0, "", &result), nullptr);
    EXPECT_EQ(result, kTindraInvalidArgument);

    NSTindra::SSize size{};
    // An empty title still has a size, and its height of 17 is the height that RadioState gives
    // its frames.
    EXPECT_EQ(fTindra->GetRadioButtonGroupSize(u"", 0, 0, &size), kTindraSuccess);
    EXPECT_EQ(size.width, 22);
    EXPECT_EQ(size.height, 17);
}

TEST_F(TindraPages, OnlyTheFocusedRadioButtonShowsTheFocusWhichFollowsTheArrowsAndTakesSpace)
{
    CRadioHandler handler;
    auto state = RadioState({u"Mix", u"Left", u"Right"}, 0);
    auto group = MakeRadio(*state, &handler);
    ASSERT_NE(group, nullptr);
    // Which buttons draw the dotted focus rectangle: its left side stands one pixel left of the
    // button's text (box 13, gap 4).
    const auto focused = [&] {
        fControl->RunPending();
        std::vector<bool> shown;
        for (int32_t i = 0; i < 3; ++i) {
            int dots = 0;
            // Counts black pixels in the column at 36, 126 or 216: the text of item 0 begins at 20
            // + 13 + 4, or 37, and the rectangle's side is one pixel before it. The line is
            // dotted, so not all 17 rows are black; three are enough to tell it from a stray
            // pixel.
            for (int32_t y = 20; y < 37; ++y)
                dots += Pixel(20 + i * 90 + 16, y) == 0;
            shown.push_back(dots >= 3);
        }
        return shown;
    };
    // Being checked is not enough: button 0 shows no focus before the group has taken it.
    EXPECT_EQ(focused(), (std::vector<bool>{false, false, false}));
    ASSERT_EQ(group->TakeFocus(), kTindraSuccess);
    EXPECT_EQ(focused(), (std::vector<bool>{true, false, false})) << "the checked button takes the focus";
    // Up asks for the last button; the host selects it and the focus goes with the dot.
    Key(NSSkarv::kKeyUp);
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{2}));
    state->selected = 2;
    ASSERT_EQ(group->SetState(state.get()), kTindraSuccess);
    EXPECT_EQ(focused(), (std::vector<bool>{false, false, true}));
    // Space acts on the focused button: it asks for itself.
    handler.fAsked.clear();
    Key(u' ');
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{2}));
    // A click moves the focus to the clicked button even before the host selects it.
    handler.fAsked.clear();
    Click(20 + 90 + 5, 28);
    EXPECT_EQ(handler.fAsked, (std::vector<uint16_t>{1}));
    EXPECT_EQ(focused(), (std::vector<bool>{false, true, false}));
}

TEST_F(TindraPages, StyledTextShowsRichTextAndWritesNothingForAnUnchangedState)
{
    const SStyledStaticTextState state{{10, 10, 210, 60}, 1};
    uint32_t result = 0;
    TOwned<IStyledStaticTextView> plain(
        fTindra->CreateStyledStaticTextView(fDoc.fContent, &state, "{\\rtf1 Loop}", 0, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    const SStyledStaticTextState lower{{10, 70, 210, 120}, 1};
    TOwned<IStyledStaticTextView> bold(
        fTindra->CreateStyledStaticTextView(fDoc.fContent, &lower, "{\\rtf1 \\b Loop}", 0, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    const SStyledStaticTextState bottom{{10, 130, 210, 180}, 1};
    TOwned<IStyledStaticTextView> empty(
        fTindra->CreateStyledStaticTextView(fDoc.fContent, &bottom, "", 0, "", &result));
    EXPECT_EQ(result, kTindraSuccess) << "an empty text is no failure";
    fControl->RunPending();
    bool differs = false;
    // The second view lies 60 pixels below the first, so row 12 + y of one matches row 72 + y of
    // the other. The 190 by 40 area starts 2 pixels inside both frames and ends within them, and
    // the loops stop at the first difference.
    for (int32_t y = 0; y < 40 && !differs; ++y)
        for (int32_t x = 0; x < 190 && !differs; ++x)
            differs = Pixel(12 + x, 12 + y) != Pixel(12 + x, 72 + y);
    EXPECT_TRUE(differs) << "bold shows differently";

    // The text cursor over the text, as over a text field; none beside it.
    auto cursorAt = [&](int32_t x, int32_t y) {
        // The move is handled as pending work, so the cursor is read only after RunPending;
        // otherwise it could still be the one from the previous place.
        fControl->MouseMove(fDoc.fWindow, x, y);
        fControl->RunPending();
        uint32_t cursor = 0;
        fControl->GetCursorId(&cursor);
        return cursor;
    };
    EXPECT_EQ(cursorAt(100, 30), uint32_t(NSSkarv::kCursorText));
    // x 300 is beyond the right edge of 210 that the three views share.
    EXPECT_NE(cursorAt(300, 30), uint32_t(NSSkarv::kCursorText));
    EXPECT_EQ(cursorAt(100, 150), uint32_t(NSSkarv::kCursorText)) << "an empty text too";

    SStyledStaticTextState now{};
    EXPECT_EQ(plain->GetState(&now), kTindraSuccess);
    EXPECT_EQ(now.enabled, 1u);
    EXPECT_TRUE(now.frame == state.frame);
    now.enabled = 0;
    // Moves the view by 10 and disables it in a single call, so both changes must arrive together
    // in the state read back.
    now.frame = {20, 10, 220, 60};
    EXPECT_EQ(plain->SetState(&now), kTindraSuccess);
    SStyledStaticTextState after{};
    EXPECT_EQ(plain->GetState(&after), kTindraSuccess);
    EXPECT_EQ(after.enabled, 0u);
    EXPECT_TRUE(after.frame == now.frame);
}
