// The tab view over the kit's tab strip, and the paged view.

#include "libs/tindra/PageViews.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "libs/tindra/KindGlue.h"
#include "libs/tindra/Theme.h"

namespace NSViewPackage {

using namespace NSSkarv;
using namespace NSControls;
using namespace NSTindra;

namespace {

LPARAM Ptr(const void* p) { return LPARAM(reinterpret_cast<intptr_t>(p)); }

// Edits the record in place, so callers pass a copy from GetViewState and must hand it to
// SetViewState before the flag reaches the view. The frame comes back unchanged.
TIntRect WithFlag(TViewState& record, uint32_t flag, bool set)
{
    record.fFlags = set ? (record.fFlags | flag) : (record.fFlags & ~flag);
    return record.fFrame;
}

// ================================================================ tab view

struct TTab
{
    std::u16string title;
    TIconRef icon;
    std::u16string toolTip;

    // Icons are compared through IconsEqual and not by pointer: ReadTabs clones what it reads, so
    // the same host icon read twice need not give the same pointer. SetState uses this test to
    // decide whether the strip has to be refilled.
    bool operator==(const TTab& o) const
    {
        return title == o.title && toolTip == o.toolTip && IconsEqual(icon.get(), o.icon.get());
    }
};

struct TTabState
{
    TIntRect frame{-100, -100, -100, -100};
    std::vector<TTab> tabs;
    uint16_t selected{kNoTab};
    bool enabled{true};
};

// A null array passes only with a count of 0; otherwise this throws before copying a tab. Both
// callers finish the whole list before they touch the view, so a failure while reading leaves the
// shown tabs as they were.
std::vector<TTab> ReadTabs(uint16_t count, const STabItem* items)
{
    if (count > 0 && !items)
        throw std::invalid_argument("");
    std::vector<TTab> tabs;
    tabs.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        tabs.push_back(
            {ReadRecordText(items[i].title, 256), CloneIcon(items[i].icon), ReadRecordText(items[i].toolTip, 1024)});
    return tabs;
}

class CTabViewGlue;

// Keeps its own copy of the tab list but not of the frame, the selection or the enabled flag.
// Those are read back from the view and the strip when needed, so a tab the user clicks needs no
// bookkeeping here.
class CTabViewImplementation final : public CControlKind<CTabViewGlue>
{
public:
    CTabViewImplementation(IView* view, CTabViewGlue* glue, TTabState state, uint32_t sizeStyle, int16_t iconSize)
        : CControlKind(view, glue), fIconSize(iconSize)
    {
        fControl.Create(view, this, u"SysTabControl32", u"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | TCS_TOOLTIPS | TCS_HOTTRACK,
                        state.frame);
        SendMessage(Control(), WM_SETFONT, reinterpret_cast<uintptr_t>(GetDefaultFont(sizeStyle == kSizeScaled)), 0);
        // Font, tabs and images go in before PlaceStrip, which asks the strip how much room it
        // takes; that height depends on them. The tabs must also exist before one can be selected.
        FillTabs(state.tabs);
        SendMessage(Control(), TCM_SETCURSEL, state.selected, 0);
        PlaceStrip(state.frame);
        TViewState record = GetViewState(view);
        WithFlag(record, kFlagEnabled, state.enabled);
        record.fAttributeC = kDrawModeNative;
        record.fFrame = state.frame;
        SetViewState(view, record);
        if (!IsViewEnabled(view))
            EnableControl(Control(), false);
        fGlue = glue;
        // Moved last, because FillTabs above still reads the tabs out of state.
        fTabs = std::move(state.tabs);
    }
    // A tab control does not own the image list set on it, so the list is freed here. This body
    // runs before the base class is torn down, while the control can still be asked for it.
    ~CTabViewImplementation() override
    {
        if (Control())
            ImageList_Destroy(reinterpret_cast<HIMAGELIST>(SendMessage(Control(), TCM_GETIMAGELIST, 0, 0)));
    }

    TTabState CurrentState() const
    {
        TTabState s;
        s.frame = GetViewFrame(GetView());
        s.tabs = fTabs;
        // The strip is the authority on the selection. Its answer of -1 for no selected tab
        // narrows to 0xFFFF, which is kNoTab.
        s.selected = uint16_t(SendMessage(Control(), TCM_GETCURSEL, 0, 0));
        s.enabled = TestViewStateFlag(GetView(), kFlagEnabled);
        return s;
    }
    TIntRect ContentRect() const
    {
        TIntRect r = GetViewFrame(GetView());
        SendMessage(Control(), TCM_ADJUSTRECT, 0, Ptr(&r));
        return r;
    }

    // Compares the wanted state with the current one and touches only what differs. Frame and
    // enabled flag are gathered in record and written in one SetViewState at the end; tabs and
    // selection go straight to the strip.
    void SetState(TTabState next)
    {
        const TTabState old = CurrentState();
        TViewState record = GetViewState(GetView());
        bool changed = false;
        if (!SameRect(old.frame, next.frame)) {
            if (ApplyFrame(GetView(), old.frame, next.frame)) {
                PlaceStrip(next.frame);
                RedrawControl(Control()); // there is no visual style to do it
                changed = true;
            }
            // The record was read before ApplyFrame and still holds the old frame. Without this
            // line, a change of the enabled flag in the same call would write that old frame back.
            record.fFrame = next.frame;
        }
        if (old.enabled != next.enabled) {
            WithFlag(record, kFlagEnabled, next.enabled);
            changed = true;
        }
        if (next.tabs == fTabs) {
            if (old.selected != next.selected)
                SendMessage(Control(), TCM_SETCURSEL, next.selected, 0);
        } else {
            // Refilling deletes the items and with them the selection, so the selection is sent
            // again even if its index did not change. The strip is placed anew because other texts
            // or icons can alter its height.
            FillTabs(next.tabs);
            SendMessage(Control(), TCM_SETCURSEL, next.selected, 0);
            PlaceStrip(next.frame);
            fTabs = std::move(next.tabs);
        }
        if (changed)
            SetViewState(GetView(), record);
    }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            // Starting from the current state keeps the tabs equal to fTabs, so a resize takes the
            // short path in SetState and does not rebuild the items.
            TTabState next = CurrentState();
            next.frame = {left, top, right, bottom};
            SetState(std::move(next));
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM, LPARAM lParam) override;
    void OnMovedBy(int32_t dx, int32_t dy) override { fControl.MoveBy(dx, dy); }
    void OnDraw(IDrawTools* tools) override
    {
        // The page's border: the strip draws its own top edge.
        const TIntRect f = GetViewFrame(GetView());
        gdi::TRect border{f.left - 1, ContentRect().top - 1, f.right, f.bottom};
        CDeviceContextScope scope(tools);
        gdi::DrawEdge(scope.DC(), &border, gdi::kEdgeRaised, gdi::kBfLeft | gdi::kBfRight | gdi::kBfBottom);
    }

private:
    // Rebuilds the strip from nothing: items first, then an image list with one image per tab that
    // has an icon. The two loops must walk the tabs in the same order, since image numbers are
    // handed out in the first and the images appended in the second.
    void FillTabs(const std::vector<TTab>& tabs)
    {
        HWND control = Control();
        SendMessage(control, TCM_DELETEALLITEMS, 0, 0);
        int32_t image = 0;
        for (size_t i = 0; i < tabs.size(); ++i) {
            TCITEMW item{TCIF_TEXT, 0, 0, const_cast<char16_t*>(tabs[i].title.c_str()), 0, -1, 0};
            if (tabs[i].icon) {
                item.mask |= TCIF_IMAGE;
                // Numbers count icons, not tabs: if tabs 0 and 2 have icons and tab 1 has none,
                // tab 0 gets image 0 and tab 2 gets image 1.
                item.iImage = image++;
            }
            SendMessage(control, TCM_INSERTITEMW, i, Ptr(&item));
            if (!tabs[i].toolTip.empty())
                SendMessage(control, TCM_SETITEMTIPW, i, Ptr(tabs[i].toolTip.c_str()));
        }
        HIMAGELIST list = nullptr;
        if (image > 0) {
            // The cells keep the requested size while the icon is fetched at a standard one: a
            // request of 20 makes cells of 20 pixels and fetches the icon at 32.
            const int32_t picked = PickTabIconSize(fIconSize);
            list = ImageList_Create(fIconSize, fIconSize, ILC_COLOR32 | ILC_MASK, image, 0);
            if (!list)
                throw std::bad_alloc();
            for (const TTab& tab : tabs)
                if (tab.icon)
                    ImageList_ReplaceIcon(list, -1, WinGetNativeIcon(tab.icon.get(), picked));
        }
        // Setting a list returns the one it replaces, which is ours to destroy. With no icons the
        // new list is null, which takes the old images off the strip.
        ImageList_Destroy(reinterpret_cast<HIMAGELIST>(SendMessage(control, TCM_SETIMAGELIST, 0, Ptr(list))));
    }
    // Only the strip is the control: it is cut to the strip and the page is the view's.
    void PlaceStrip(const TIntRect& frame)
    {
        // Turns the full frame into the page area, whose top marks the strip's lower end. For a
        // frame of {10, 20, 310, 220} and an answer of {14, 44, 306, 216}, the region is 300 wide
        // and 24 high, in the control's own coordinates.
        TIntRect r = frame;
        SendMessage(Control(), TCM_ADJUSTRECT, 0, Ptr(&r));
        const gdi::TRect region{0, 0, frame.right - frame.left, r.top - frame.top};
        SetWindowRgn(Control(), &region, true);
        // Collapses the page area to no height and maps it back to an outer rectangle. In the same
        // example {14, 44, 306, 44} becomes {10, 20, 310, 48}: the strip plus the control's lower
        // margin, which the region cuts off.
        r.bottom = r.top;
        SendMessage(Control(), TCM_ADJUSTRECT, 1, Ptr(&r));
        fControl.MoveTo(r);
    }

    int32_t fIconSize;
    std::vector<TTab> fTabs;
};

class CTabViewGlue final : public CLayoutKindGlue<ITabView, CTabViewImplementation>
{
public:
    // Records are read in full before the view is made, so a bad item array throws with no view to
    // undo. The state is moved into the implementation, so make can be run only once.
    void Create(IView* parent, ITabViewHandler* handler, const STabViewState& record, uint16_t count,
                const STabItem* items, uint32_t sizeStyle, int16_t iconSize, const char* name)
    {
        fHost = handler;
        TTabState state = ReadState(record);
        state.tabs = ReadTabs(count, items);
        auto make = [&](void* memory, IView* view) {
            return new (memory) CTabViewImplementation(view, this, std::move(state), sizeStyle, iconSize);
        };
        this->fImpl = CreateKindView<CTabViewImplementation>(parent, name, "CTabView", make);
    }
    uint32_t SetState(const STabViewState* state) override
    {
        return TindraGuard([&] {
            TTabState next = ReadState(*state);
            // The host's record carries no tabs. Filling in the current ones makes the list
            // compare equal in the implementation's SetState, so the strip is not refilled.
            next.tabs = this->fImpl->CurrentState().tabs;
            this->fImpl->SetState(std::move(next));
        });
    }
    uint32_t SetItems(uint16_t count, const STabItem* items) override
    {
        return TindraGuard([&] {
            TTabState next = this->fImpl->CurrentState();
            next.tabs = ReadTabs(count, items);
            this->fImpl->SetState(std::move(next));
        });
    }
    uint32_t GetState(STabViewState* state) override
    {
        return TindraGuard([&] {
            const TTabState s = this->fImpl->CurrentState();
            *state = {FrameOf(s.frame), s.selected, 0, s.enabled ? 1u : 0u};
        });
    }
    uint32_t GetContentRect(SFrame* rect) override
    {
        return TindraGuard([&] { *rect = FrameOf(this->fImpl->ContentRect()); });
    }
    uint32_t GetView(IView** view) override
    {
        return TindraGuard([&] { *view = this->fImpl->GetView(); });
    }
    uint32_t GetContentView(IView** view) override { return GetView(view); }

    void TabSelected(uint16_t index)
    {
        if (fHost)
            CheckHost(fHost->OnTabSelected(this, index));
    }

private:
    static TTabState ReadState(const STabViewState& r)
    {
        TTabState s;
        s.frame = RectOf(r.frame);
        s.selected = r.selected;
        s.enabled = r.enabled == 1;
        return s;
    }

    ITabViewHandler* fHost{nullptr};
};

// Defined down here because it calls into CTabViewGlue, which must be a complete type by then.
void CTabViewImplementation::OnParentNotify(uint32_t message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam || !fGlue)
        return;
    // The notification header does not say which tab was chosen, so the strip is asked for its
    // selection, which has already changed when this code arrives.
    if (reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE)
        fGlue->TabSelected(uint16_t(SendMessage(Control(), TCM_GETCURSEL, 0, 0)));
}

// ================================================================ paged view

constexpr int32_t kHiddenShift = 10000;

struct TPageRecord
{
    TIntRect frame;
    bool enabled;
};

// A page is hidden by position, not by a visibility flag: it is parked kHiddenShift to the left
// and disabled. Its frame is therefore also the record of whether it is shown.
class CPagedViewPageImplementation final : public CABCViewBehaviour
{
public:
    CPagedViewPageImplementation(IView* view, const TPageRecord& record) : CABCViewBehaviour(view)
    {
        TViewState state = GetViewState(view);
        WithFlag(state, kFlagEnabled, record.enabled);
        state.fAttributeC = kDrawModeNative;
        state.fFrame = record.frame;
        SetViewState(view, state);
    }

    // Writes only what differs.
    void Update(const TIntRect& frame, bool enabled)
    {
        TViewState state = GetViewState(GetView());
        const bool wasEnabled = (state.fFlags & kFlagEnabled) != 0;
        if (SameRect(state.fFrame, frame) && wasEnabled == enabled)
            return;
        state.fFrame = frame;
        WithFlag(state, kFlagEnabled, enabled);
        SetViewState(GetView(), state);
    }
};

// A page's view goes through the window library, never through delete.
struct TPageDeleter
{
    void operator()(CPagedViewPageImplementation* page) const
    {
        // A shared_ptr given a deleter calls it for a null pointer too, hence the test.
        if (page)
            page->GetView()->Destroy();
    }
};
using TPage = std::shared_ptr<CPagedViewPageImplementation>;

struct TPagedState
{
    TIntRect frame{};
    uint16_t page{kNoPage};
    bool enabled{true};
};

// Stores no index of the shown page. The shown page is the one whose top left corner matches the
// view's own, and the methods here must keep that true when they move or resize anything.
class CPagedViewImplementation final : public CABCViewBehaviour, public ILayoutable
{
public:
    CPagedViewImplementation(IView* view, const TPagedState& state) : CABCViewBehaviour(view)
    {
        TViewState record = GetViewState(view);
        record.fAttributeC = kDrawModeNative;
        record.fFrame = state.frame;
        WithFlag(record, kFlagEnabled, state.enabled);
        SetViewState(view, record);
    }

    // Pages made so far stay in the list when a later one fails; they go with the view.
    void MakePages(uint16_t count, const TPagedState& state)
    {
        // With 3 pages, page 1 shown and a frame starting at x = 50, the pages start at -9950, 50
        // and -9950. For kNoPage all are parked, since i ends at 65534 at the latest and never
        // reaches 0xFFFF.
        for (uint16_t i = 0; i < count; ++i) {
            TPageRecord record{state.frame, state.enabled};
            if (i != state.page) {
                record.frame = OffsetRect(record.frame, -kHiddenShift, 0);
                record.enabled = false;
            }
            auto make = [&](void* memory, IView* pageView) {
                return new (memory) CPagedViewPageImplementation(pageView, record);
            };
            CPagedViewPageImplementation* page = CreateKindView<CPagedViewPageImplementation>(
                GetView(), "CPagedViewPageImplementation", "CPagedViewPageImplementation", make);
            fPages.emplace_back(page, TPageDeleter{});
        }
    }
    void ReleasePages() { fPages.clear(); }
    size_t PageCount() const { return fPages.size(); }
    IView* PageView(uint16_t page) const
    {
        if (page >= fPages.size())
            throw std::invalid_argument("");
        return fPages[page]->GetView();
    }

    TPagedState State() const
    {
        TPagedState s;
        s.frame = GetViewFrame(GetView());
        s.enabled = TestViewStateFlag(GetView(), kFlagEnabled);
        // Only the corner is compared, so a page whose size is out of step is still found. If none
        // matches, the answer stays at kNoPage.
        for (size_t i = 0; i < fPages.size(); ++i) {
            const TIntRect f = GetViewFrame(fPages[i]->GetView());
            if (f.left == s.frame.left && f.top == s.frame.top) {
                s.page = uint16_t(i);
                break;
            }
        }
        return s;
    }

    void SetState(const TPagedState& next)
    {
        const TPagedState cur = State();
        if (!SameRect(cur.frame, next.frame)) {
            // Pages are not moved one by one here; State finds the shown page afterwards only
            // because this move carries the child views along.
            if (cur.frame.left != next.frame.left || cur.frame.top != next.frame.top)
                CheckSkarv(GetView()->MoveBy(next.frame.left - cur.frame.left, next.frame.top - cur.frame.top));
            if (!IsSameSize(cur.frame, next.frame)) {
                const int32_t w = next.frame.right - next.frame.left, h = next.frame.bottom - next.frame.top;
                for (const TPage& page : fPages) {
                    const TIntRect f = GetViewFrame(page->GetView());
                    // Keeps the page's own corner, so a parked page stays parked and only its size
                    // follows: at -9950 with a new width of 300 it ends at -9650.
                    page->Update({f.left, f.top, f.left + w, f.top + h},
                                 TestViewStateFlag(page->GetView(), kFlagEnabled));
                }
                SetViewFrame(GetView(), next.frame);
            }
        }
        if (cur.page != next.page) {
            // The old page is parked before the new one is brought in. An index at or beyond the
            // count, kNoPage included, just leaves no page shown, and State then reports kNoPage.
            if (cur.page < fPages.size())
                ShowPage(cur.page, false);
            if (next.page != kNoPage && next.page < fPages.size())
                ShowPage(next.page, true);
        }
        if (cur.enabled != next.enabled)
            SetViewStateFlag(GetView(), kFlagEnabled, next.enabled);
    }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TPagedState next = State();
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }

private:
    // The shift is relative to where the page is now, so this may run only on a real change:
    // showing a page that is already shown would push it 10000 to the right.
    void ShowPage(uint16_t index, bool show)
    {
        IView* view = fPages[index]->GetView();
        const TIntRect f = GetViewFrame(view);
        fPages[index]->Update(OffsetRect(f, show ? kHiddenShift : -kHiddenShift, 0), show);
    }

    std::vector<TPage> fPages;
};

class CPagedViewGlue final : public CLayoutKindGlue<IPagedView, CPagedViewImplementation>
{
public:
    // The pages go before the paged view itself.
    ~CPagedViewGlue() override
    {
        if (this->fImpl)
            this->fImpl->ReleasePages();
    }
    void Create(IView* parent, uint16_t count, const SPagedViewState& record, const char* name)
    {
        TPagedState state{RectOf(record.frame), record.page, record.enabled == 1};
        auto make = [&](void* memory, IView* view) { return new (memory) CPagedViewImplementation(view, state); };
        // fImpl is set before the pages are made, so the destructor can release those already in
        // the list if making a later one throws.
        this->fImpl = CreateKindView<CPagedViewImplementation>(parent, name, "CPagedView", make);
        this->fImpl->MakePages(count, state);
    }

    uint32_t SetState(const SPagedViewState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState({RectOf(state->frame), state->page, state->enabled == 1}); });
    }
    uint32_t GetState(SPagedViewState* state) override
    {
        return TindraGuard([&] {
            const TPagedState s = this->fImpl->State();
            *state = {FrameOf(s.frame), s.page, 0, s.enabled ? 1u : 0u};
        });
    }
    uint32_t GetPageContentRect(uint16_t page, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override
    {
        return TindraGuard([&] {
            // For a hidden page this is the parked position: with the view at x = 50, left is
            // -9950.
            const TIntRect f = GetViewFrame(this->fImpl->PageView(page));
            *left = f.left, *top = f.top, *right = f.right, *bottom = f.bottom;
        });
    }
    uint32_t GetPageView(uint16_t page, IView** view) override
    {
        return TindraGuard([&] { *view = this->fImpl->PageView(page); });
    }
    uint32_t GetPageContentView(uint16_t page, IView** view) override { return GetPageView(page, view); }
};

} // namespace

// Rounds up to the next standard size, so 17 gives 32. Everything above 48 gives 128, even a
// request of 256, and zero or less gives 16.
int32_t PickTabIconSize(int32_t iconSize)
{
    if (iconSize <= 16)
        return 16;
    if (iconSize <= 32)
        return 32;
    if (iconSize <= 48)
        return 48;
    return 128;
}

ITabView* CreateTabGlue(IView* parent, ITabViewHandler* handler, const STabViewState* state, uint16_t count,
                        const STabItem* tabs, uint32_t sizeStyle, int16_t iconSize, const char* name)
{
    // Has to come before the dereference of state below. The icon size is then clamped and not
    // refused: 0 becomes 1 and 300 becomes 256.
    CheckMakeArguments(parent, state);
    // An image list needs a size it can hold.
    const int16_t size = int16_t(std::clamp<int16_t>(iconSize, 1, 256));
    return MakeGlue<CTabViewGlue>(parent, handler, *state, count, tabs, sizeStyle, size, name);
}

IPagedView* CreatePagedGlue(IView* parent, uint16_t pageCount, const SPagedViewState* state, const char* name)
{
    CheckMakeArguments(parent, state);
    return MakeGlue<CPagedViewGlue>(parent, pageCount, *state, name);
}

} // namespace NSViewPackage
