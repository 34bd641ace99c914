/*
 * Creates radio button groups, tab views and paged views, and reads or changes them afterwards.
 * Creation checks the counts that have a limit here, fills a state structure with truncated frames
 * and limited texts, and hands it to the library inside MakeView. The variants for texts and
 * dialog items only convert their input and end in the same create functions. Later calls go to
 * the view itself, with a failing code raised as an exception.
 */
#include "gui/tindra/PageWidgets.h"

#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <stdexcept>

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

// A count of tabs fits 16 bits and leaves kNoTab free.
constexpr size_t kMaxTabs = 0xFFFE;

// Turns a result code into an exception, so the functions below can use their output variables
// right after it.
void Check(uint32_t code)
{
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

// Views the library answers must exist.
IView* Existing(IView* view)
{
    // A success code with a null view counts as a runtime error, so callers of the content getters
    // need no null test of their own.
    if (!view)
        ThrowTindraResult(kTindraRuntimeError);
    return view;
}

} // namespace

// Builds one group from several dialog items: each gives a frame and a title, while the size style
// is the caller's and holds for the whole group. The items' own size kinds are not used.
void CreateRadioButtonGroupView(std::shared_ptr<IRadioButtonGroupView>& view, IView* parent, const CPoint& origin,
                                const std::vector<NSTrasko::CDialogItem>& items, IRadioButtonGroupViewHandler* handler,
                                uint16_t selected, uint32_t sizeStyle, const std::string& name)
{
    // Must come before the loop, which writes into the state's item table by index; it throws
    // before anything is created.
    if (items.size() > kMaxRadioItems)
        throw std::length_error("too many radio buttons");
    auto state = std::make_unique<SRadioButtonGroupState>();
    state->count = uint16_t(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        state->items[i].frame = TruncateFrame(DialogItemFrame(origin, items[i]));
        // The title is cut to what kTitleLimit allows, so a long text in the resource does not
        // make the creation fail here.
        CopyLimitedText(state->items[i].title, items[i].GetText(), kTitleLimit);
    }
    // Passed on as given, without a check against the number of items.
    state->selected = selected;
    state->enabled = 1;
    // The lambda refers to the locals and parameters of this function, the state among them, so it
    // must not be kept beyond this call.
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateRadioButtonGroupView(parent, handler, state.get(), 0, sizeStyle, name.c_str(), result);
    });
}

// Returns a snapshot that the caller owns. Changing it has no effect on the view until it goes
// back through SetRadioButtonGroupState.
std::unique_ptr<SRadioButtonGroupState> GetRadioButtonGroupState(IRadioButtonGroupView& view)
{
    auto state = std::make_unique<SRadioButtonGroupState>();
    Check(view.GetState(state.get()));
    return state;
}

void SetRadioButtonGroupState(IRadioButtonGroupView& view, const SRadioButtonGroupState& state)
{
    Check(view.SetState(&state));
}

// The temporary state lives until the end of the full expression, so the index is copied out
// before the state is freed.
uint16_t GetRadioButtonGroupSelection(IRadioButtonGroupView& view) { return GetRadioButtonGroupState(view)->selected; }

void SetRadioButtonGroupSelection(IRadioButtonGroupView& view, uint16_t index)
{
    // Reads the current state first, because SetState takes the whole structure; a fresh one would
    // overwrite the titles, frames and enabled flag.
    auto state = GetRadioButtonGroupState(view);
    state->selected = index;
    SetRadioButtonGroupState(view, *state);
}

CPoint GetRadioButtonGroupSize(const std::u16string& title, uint32_t a, uint32_t sizeStyle)
{
    SSize size{};
    Check(Library().GetRadioButtonGroupSize(title.c_str(), a, sizeStyle, &size));
    // The point carries a size: width first, height second.
    return CPoint(float(size.width), float(size.height));
}

// Title and tool tip have separate limits, and longer texts are cut to them.
STabItem MakeTabItem(const std::u16string& title, const std::u16string& toolTip)
{
    STabItem item{};
    CopyLimitedText(item.title, title, kTitleLimit);
    CopyLimitedText(item.toolTip, toolTip, kTextLimit);
    return item;
}

// Keeps the order of the texts, so an index into them is also the tab index. The tabs get empty
// tool tips.
std::vector<STabItem> MakeTabItems(const std::vector<std::u16string>& texts)
{
    std::vector<STabItem> tabs;
    tabs.reserve(texts.size());
    for (const std::u16string& text : texts)
        tabs.push_back(MakeTabItem(text, u""));
    return tabs;
}

void CreateTabView(std::shared_ptr<ITabView>& view, IView* parent, ITabViewHandler* handler, const CRect& frame,
                   const std::vector<STabItem>& tabs, uint16_t selected, uint32_t a, uint32_t b, uint16_t c,
                   const std::string& name)
{
    // The count is narrowed to 16 bits below, where 65536 would turn into 0; the limit of 65534
    // rules that out.
    if (tabs.size() > kMaxTabs)
        throw std::length_error("too many tabs");
    STabViewState state{};
    state.frame = TruncateFrame(frame);
    // Without tabs the caller's index is dropped for kNoTab: 2 with no tabs becomes kNoTab, while
    // 2 with three tabs stays 2. It is not compared with the count.
    state.selected = tabs.empty() ? uint16_t(kNoTab) : selected;
    state.enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateTabView(parent, handler, &state, uint16_t(tabs.size()),
                                       tabs.empty() ? nullptr : tabs.data(), a, b, c, name.c_str(), result);
    });
}

void CreateTabViewFromTexts(std::shared_ptr<ITabView>& view, IView* parent, ITabViewHandler* handler,
                            const CRect& frame, const std::vector<std::u16string>& texts, uint16_t selected, uint32_t a,
                            uint32_t b, const std::string& name)
{
    // The 16 is the c argument of CreateTabView, fixed for tabs made from plain texts.
    CreateTabView(view, parent, handler, frame, MakeTabItems(texts), selected, a, b, 16, name);
}

void CreateTabViewFromDialogItem(std::shared_ptr<ITabView>& view, IView* parent, const CPoint& origin,
                                 const NSTrasko::CDialogItem& item, ITabViewHandler* handler,
                                 const std::vector<STabItem>& tabs, uint16_t selected, uint32_t sizeStyle,
                                 const std::string& name)
{
    // Ready tab items pass 0 for c, whereas the overload for texts goes through
    // CreateTabViewFromTexts and gets 16. The two overloads therefore differ in more than tool
    // tips.
    CreateTabView(view, parent, handler, DialogItemFrame(origin, item), tabs, selected, 0, sizeStyle, 0, name);
}

void CreateTabViewFromDialogItem(std::shared_ptr<ITabView>& view, IView* parent, const CPoint& origin,
                                 const NSTrasko::CDialogItem& item, ITabViewHandler* handler,
                                 const std::vector<std::u16string>& texts, uint16_t selected, uint32_t sizeStyle,
                                 const std::string& name)
{
    CreateTabViewFromTexts(view, parent, handler, DialogItemFrame(origin, item), texts, selected, 0, sizeStyle, name);
}

STabViewState GetTabViewState(ITabView& view) { return GetViewState<ITabView, STabViewState>(view); }

void SetTabViewState(ITabView& view, const STabViewState& state) { SetViewState(view, state); }

ILayoutable* GetTabViewLayoutable(ITabView& view) { return GetViewLayoutable(view); }

// Hands the view a whole new list. The limit is the one used at creation, and too many tabs throw
// before the view is touched.
void SetTabItems(ITabView& view, const std::vector<STabItem>& tabs)
{
    if (tabs.size() > kMaxTabs)
        throw std::length_error("too many tabs");
    Check(view.SetItems(uint16_t(tabs.size()), tabs.empty() ? nullptr : tabs.data()));
}

// Goes through MakeTabItems, so tool tips set earlier are replaced by empty ones.
void SetTabTexts(ITabView& view, const std::vector<std::u16string>& texts) { SetTabItems(view, MakeTabItems(texts)); }

IView* GetTabViewContentView(ITabView& view)
{
    IView* content = nullptr;
    Check(view.GetContentView(&content));
    return Existing(content);
}

// The rectangle is the one the view reports for its content, not the frame it was created with.
CRect GetTabViewDisplayRect(ITabView& view)
{
    SFrame frame{};
    Check(view.GetContentRect(&frame));
    return FrameToRect(frame);
}

void CreatePagedView(std::shared_ptr<IPagedView>& view, IView* parent, const CRect& frame, uint16_t pageCount,
                     const std::string& name)
{
    // A new paged view starts enabled on page 0. The page count is no part of the state and goes
    // to the library as its own argument, without a check here.
    SPagedViewState state{};
    state.frame = TruncateFrame(frame);
    state.page = 0;
    state.enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreatePagedView(parent, pageCount, &state, name.c_str(), result);
    });
}

void CreatePagedViewFromDialogItem(std::shared_ptr<IPagedView>& view, IView* parent, const CPoint& origin,
                                   const NSTrasko::CDialogItem& item, uint16_t pageCount, const std::string& name)
{
    CreatePagedView(view, parent, DialogItemFrame(origin, item), pageCount, name);
}

SPagedViewState GetPagedViewState(IPagedView& view) { return GetViewState<IPagedView, SPagedViewState>(view); }

void SetPagedViewState(IPagedView& view, const SPagedViewState& state) { SetViewState(view, state); }

ILayoutable* GetPagedViewLayoutable(IPagedView& view) { return GetViewLayoutable(view); }

// The page number is not tested here; a number the library rejects comes back as a failing code
// and is thrown by Check.
IView* GetPagedViewPage(IPagedView& view, uint16_t page)
{
    IView* content = nullptr;
    Check(view.GetPageContentView(page, &content));
    return Existing(content);
}

CRect GetPagedViewPageFrame(IPagedView& view, uint16_t page)
{
    // This call answers four separate edges instead of an SFrame, so they are converted to a
    // rectangle by hand.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Check(view.GetPageContentRect(page, &left, &top, &right, &bottom));
    return CRect(float(left), float(top), float(right), float(bottom));
}

} // namespace NSTindraSupport
