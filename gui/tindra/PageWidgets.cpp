#include "gui/tindra/PageWidgets.h"

#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <stdexcept>

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

void Check(uint32_t code)
{
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

// Views the library answers must exist.
IView* Existing(IView* view)
{
    if (!view)
        ThrowTindraResult(kTindraRuntimeError);
    return view;
}

} // namespace

void CreateRadioButtonGroupView(std::shared_ptr<IRadioButtonGroupView>& view, IView* parent, const CPoint& origin,
                                const std::vector<NSTrasko::CDialogItem>& items, IRadioButtonGroupViewHandler* handler,
                                uint16_t selected, uint32_t sizeStyle, const std::string& name)
{
    if (items.size() > kMaxRadioItems)
        throw std::length_error("too many radio buttons");
    auto state = std::make_unique<SRadioButtonGroupState>();
    state->count = uint16_t(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        state->items[i].frame = TruncateFrame(DialogItemFrame(origin, items[i]));
        CopyLimitedText(state->items[i].title, items[i].GetText(), kTitleLimit);
    }
    state->selected = selected;
    state->enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateRadioButtonGroupView(parent, handler, state.get(), 0, sizeStyle, name.c_str(), result);
    });
}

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

uint16_t GetRadioButtonGroupSelection(IRadioButtonGroupView& view) { return GetRadioButtonGroupState(view)->selected; }

void SetRadioButtonGroupSelection(IRadioButtonGroupView& view, uint16_t index)
{
    auto state = GetRadioButtonGroupState(view);
    state->selected = index;
    SetRadioButtonGroupState(view, *state);
}

STabItem MakeTabItem(const std::u16string& title, const std::u16string& toolTip)
{
    STabItem item{};
    CopyLimitedText(item.title, title, kTitleLimit);
    CopyLimitedText(item.toolTip, toolTip, kTextLimit);
    return item;
}

void CreateTabViewFromDialogItem(std::shared_ptr<ITabView>& view, IView* parent, const CPoint& origin,
                                 const NSTrasko::CDialogItem& item, ITabViewHandler* handler,
                                 const std::vector<STabItem>& tabs, uint16_t selected, uint32_t sizeStyle,
                                 const std::string& name)
{
    if (tabs.size() > 0xFFFE)
        throw std::length_error("too many tabs");
    STabViewState state{};
    state.frame = TruncateFrame(DialogItemFrame(origin, item));
    state.selected = tabs.empty() ? uint16_t(kNoTab) : selected;
    state.enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateTabView(parent, handler, &state, uint16_t(tabs.size()),
                                       tabs.empty() ? nullptr : tabs.data(), 0, sizeStyle, 0, name.c_str(), result);
    });
}

STabViewState GetTabState(ITabView& view) { return GetViewState<ITabView, STabViewState>(view); }

void SetTabState(ITabView& view, const STabViewState& state) { SetViewState(view, state); }

IView* GetTabViewContentView(ITabView& view)
{
    IView* content = nullptr;
    Check(view.GetContentView(&content));
    return Existing(content);
}

CRect GetTabViewDisplayRect(ITabView& view)
{
    SFrame frame{};
    Check(view.GetContentRect(&frame));
    return FrameToRect(frame);
}

void CreatePagedView(std::shared_ptr<IPagedView>& view, IView* parent, const CRect& frame, uint16_t pageCount,
                     const std::string& name)
{
    SPagedViewState state{};
    state.frame = TruncateFrame(frame);
    state.page = 0;
    state.enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreatePagedView(parent, pageCount, &state, name.c_str(), result);
    });
}

SPagedViewState GetPagedViewState(IPagedView& view) { return GetViewState<IPagedView, SPagedViewState>(view); }

void SetPagedViewState(IPagedView& view, const SPagedViewState& state) { SetViewState(view, state); }

IView* GetPagedViewPage(IPagedView& view, uint16_t page)
{
    IView* content = nullptr;
    Check(view.GetPageContentView(page, &content));
    return Existing(content);
}

CRect GetPagedViewPageFrame(IPagedView& view, uint16_t page)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Check(view.GetPageContentRect(page, &left, &top, &right, &bottom));
    return CRect(float(left), float(top), float(right), float(bottom));
}

} // namespace NSTindraSupport
