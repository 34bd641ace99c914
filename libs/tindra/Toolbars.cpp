#include "libs/tindra/Toolbars.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "libs/tindra/KindSupport.h"
#include "libs/tindra/Theme.h"
#include "libs/tindra/ViewBehaviour.h"
#include "platform/controls/ControlDraw.h"

namespace NSViewPackage {

using namespace NSSkarv;
using NSTindra::ILayoutable;
using NSTindra::SLayoutInfo;

namespace {

constexpr int32_t kHidden = 10000;

// Frame and enabled flag kept in the window library's view.
struct TFrameState
{
    TIntRect frame{};
    bool enabled{false};
};

TFrameState ReadFrameState(IView* view)
{
    const TViewState vs = GetViewState(view);
    return {vs.fFrame, (vs.fFlags & kFlagEnabled) != 0};
}

void ApplyFrameState(IView* view, const TFrameState& next)
{
    const TFrameState old = ReadFrameState(view);
    if (ApplyFrame(view, old.frame, next.frame))
        SetViewFrame(view, next.frame);
    if (old.enabled != next.enabled)
        SetViewStateFlag(view, kFlagEnabled, next.enabled);
}

// ---------------------------------------------------------------- toolbar view

class CToolbarViewImplementation final : public CABCViewBehaviour, public ILayoutable
{
public:
    CToolbarViewImplementation(IView* view, const TFrameState& state, uint32_t sizeStyle)
        : CABCViewBehaviour(view), fSizeStyle(sizeStyle)
    {
        SetDrawMode(kDrawModeSelf);
        SetViewFrame(view, state.frame);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
    }

    TFrameState GetState() { return ReadFrameState(GetView()); }
    void SetState(const TFrameState& state) { ApplyFrameState(GetView(), state); }
    TIntRect GetContentRect()
    {
        const TIntRect f = GetViewFrame(GetView());
        const int32_t side = ScaleForStyle(fSizeStyle, 6);
        TIntRect r{f.left + side, f.top, f.right - side, f.bottom};
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        return r;
    }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TFrameState s = GetState();
            s.frame = {left, top, right, bottom};
            SetState(s);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        GetViewWindow(GetView());
        DrawRebarBackground(tools, GetViewFrame(GetView()));
    }

private:
    uint32_t fSizeStyle;
};

// The library-wide pairs of toolbar glue and toolbar view, in creation order.
std::vector<std::pair<NSTindra::IToolbarView*, CToolbarViewImplementation*>>& ToolbarTable()
{
    static std::vector<std::pair<NSTindra::IToolbarView*, CToolbarViewImplementation*>> table;
    return table;
}

CToolbarViewImplementation* ToolbarFromGlue(NSTindra::IToolbarView* glue)
{
    for (const auto& [g, v] : ToolbarTable())
        if (g == glue)
            return v;
    throw std::logic_error("");
}

NSTindra::IToolbarView* GlueFromToolbar(CToolbarViewImplementation* view)
{
    for (const auto& [g, v] : ToolbarTable())
        if (v == view)
            return g;
    throw std::logic_error("");
}

class CToolbarViewGlue final : public NSTindra::IToolbarView
{
public:
    void Create(IView* parent, const NSTindra::SToolbarViewState& record, uint32_t sizeStyle, const char* name)
    {
        const TFrameState state{RectOf(record.frame), record.enabled == 1};
        auto make = [&](void* memory, IView* view) {
            return new (memory) CToolbarViewImplementation(view, state, sizeStyle);
        };
        fImpl = CreateKindView<CToolbarViewImplementation>(parent, name, "CToolbarView", make);
        ToolbarTable().emplace_back(this, fImpl);
    }
    ~CToolbarViewGlue() override
    {
        auto& table = ToolbarTable();
        table.erase(std::remove_if(table.begin(), table.end(), [&](const auto& p) { return p.first == this; }),
                    table.end());
        if (fImpl)
            fImpl->GetView()->Destroy();
    }

    bool IsValid() override { return true; }
    uint32_t SetState(const NSTindra::SToolbarViewState* state) override
    {
        return TindraGuard([&] { fImpl->SetState({RectOf(state->frame), state->enabled == 1}); });
    }
    uint32_t GetState(NSTindra::SToolbarViewState* state) override
    {
        return TindraGuard([&] {
            const TFrameState s = fImpl->GetState();
            *state = {};
            state->frame = FrameOf(s.frame);
            state->enabled = s.enabled ? 1 : 0;
        });
    }
    uint32_t GetView(IView** view) override
    {
        return TindraGuard([&] { *view = fImpl->GetView(); });
    }
    uint32_t GetContentView(IView** view) override { return GetView(view); }
    uint32_t GetContentRect(NSTindra::SFrame* rect) override
    {
        return TindraGuard([&] { *rect = FrameOf(fImpl->GetContentRect()); });
    }
    uint32_t GetLayoutable(ILayoutable** layoutable) override
    {
        return TindraGuard([&] { *layoutable = fImpl; });
    }

private:
    CToolbarViewImplementation* fImpl{nullptr};
};

// ---------------------------------------------------------------- divider

struct TDividerState
{
    TIntRect frame{};
    uint32_t style{0};
    bool enabled{false};
};

class CToolbarDividerViewImplementation final : public CABCViewBehaviour
{
public:
    CToolbarDividerViewImplementation(IView* view, const TDividerState& state)
        : CABCViewBehaviour(view), fStyle(state.style)
    {
        TViewState vs = GetViewState(view);
        vs.fAttributeC = kDrawModeDivider;
        vs.fFrame = state.frame;
        vs.fFlags = state.enabled ? (vs.fFlags | kFlagEnabled) : (vs.fFlags & ~kFlagEnabled);
        SetViewState(view, vs);
    }

    void SetState(const TDividerState& state)
    {
        const bool styleChanged = state.style != fStyle;
        if (styleChanged)
            fStyle = state.style;
        TViewState vs = GetViewState(GetView());
        const TIntRect before = vs.fFrame;
        const bool resized = ApplyFrame(GetView(), before, state.frame);
        if (resized || ((vs.fFlags & kFlagEnabled) != 0) != state.enabled) {
            vs = GetViewState(GetView());
            vs.fFrame = state.frame;
            vs.fFlags = state.enabled ? (vs.fFlags | kFlagEnabled) : (vs.fFlags & ~kFlagEnabled);
            SetViewState(GetView(), vs);
        }
        if (styleChanged)
            InvalidateView(GetView(), before);
    }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        if (fStyle != NSTindra::kDividerNone && fStyle != NSTindra::kDividerLine && fStyle != NSTindra::kDividerSpace)
            return;
        const TIntRect f = GetViewFrame(GetView());
        CDeviceContextScope scope(tools);
        NSControls::FillSysColor(scope.DC(), {f.left, f.top, f.right, f.top + 1}, gdi::kColorBtnShadow);
        NSControls::FillSysColor(scope.DC(), {f.left, f.top + 1, f.right, f.top + 2},
                                 fStyle == NSTindra::kDividerSpace ? gdi::kColor3DDkShadow : gdi::kColorBtnHighlight);
    }

private:
    uint32_t fStyle;
};

// Holds one divider; destroying the holder destroys the divider's view.
class CToolbarDividerView
{
public:
    CToolbarDividerView(IView* parent, const TDividerState& state)
    {
        auto make = [&](void* memory, IView* view) {
            return new (memory) CToolbarDividerViewImplementation(view, state);
        };
        fImpl = CreateKindView<CToolbarDividerViewImplementation>(parent, "CToolbarDividerView", "CToolbarDividerView",
                                                                  make);
    }
    ~CToolbarDividerView()
    {
        if (fImpl)
            fImpl->GetView()->Destroy();
        fImpl = nullptr;
    }
    CToolbarDividerView(const CToolbarDividerView&) = delete;
    CToolbarDividerView& operator=(const CToolbarDividerView&) = delete;
    CToolbarDividerViewImplementation* Impl() const { return fImpl; }

private:
    CToolbarDividerViewImplementation* fImpl{nullptr};
};

// ---------------------------------------------------------------- container and manager

class CToolbarManagerContainerView final : public CABCViewBehaviour, public ILayoutable
{
public:
    CToolbarManagerContainerView(IView* view, const TFrameState& state) : CABCViewBehaviour(view)
    {
        SetDrawMode(kDrawModeNative);
        SetViewFrame(view, state.frame);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
    }
    void SetState(const TFrameState& state) { ApplyFrameState(GetView(), state); }
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TFrameState s = ReadFrameState(GetView());
            s.frame = {left, top, right, bottom};
            SetState(s);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }
};

struct TItem
{
    ILayoutable* layoutable{nullptr};
    int32_t width{0};
    int32_t height{0};
    bool shown{false};
    bool operator==(const TItem&) const = default;
};

struct TRow
{
    CToolbarViewImplementation* toolbar{nullptr};
    uint32_t lineHeight{0};
    bool shown{false};
    std::vector<TItem> items;
    bool operator==(const TRow&) const = default;
};

struct TLayout
{
    int32_t left{0};
    int32_t top{0};
    int32_t right{0};
    int32_t bottom{0};
    bool shown{false};
    std::vector<TRow> rows;
    bool operator==(const TLayout&) const = default;
};

class CToolbarManager
{
public:
    CToolbarManager(IView* parent, uint32_t sizeStyle) : fSizeStyle(sizeStyle)
    {
        const TFrameState state{{0, 0, 0, 0}, false};
        auto make = [&](void* memory, IView* view) { return new (memory) CToolbarManagerContainerView(view, state); };
        fContainer = CreateKindView<CToolbarManagerContainerView>(parent, "CToolbarManager Container",
                                                                  "CToolbarManager Container", make);
    }
    ~CToolbarManager()
    {
        fDividers.clear();
        if (fContainer)
            fContainer->GetView()->Destroy();
    }
    CToolbarManager(const CToolbarManager&) = delete;
    CToolbarManager& operator=(const CToolbarManager&) = delete;

    const TLayout& GetLayout() const { return fLayout; }
    CToolbarManagerContainerView* Container() const { return fContainer; }

    void SetLayout(TLayout layout)
    {
        if (layout == fLayout)
            return;
        fLayout = std::move(layout);
        LayOutRows();
    }

private:
    void LayOutRows()
    {
        TLayout& L = fLayout;
        std::vector<int32_t> ys;
        int32_t y = L.top - (L.shown ? 0 : kHidden);
        const int32_t side = ScaleForStyle(fSizeStyle, 6);
        for (TRow& row : L.rows) {
            if (row.shown || !L.shown) {
                ys.push_back(y);
                y += 2;
            } else {
                y -= kHidden;
            }
            std::vector<SLayoutInfo> records;
            std::vector<ILayoutable*> placedItems;
            for (const TItem& item : row.items) {
                SLayoutInfo info{};
                CheckHost(item.layoutable->GetLayoutInfo(&info));
                if (!item.shown) {
                    CheckHost(
                        item.layoutable->SetFrame(-kHidden, -kHidden, item.width - kHidden, item.height - kHidden));
                    continue;
                }
                info.width = uint32_t(item.width);
                info.height = uint32_t(item.height);
                records.push_back(info);
                placedItems.push_back(item.layoutable);
            }
            const int32_t contentHeight = int32_t(row.lineHeight);
            const int32_t contentWidth = std::max(0, L.right - L.left - 2 * side);
            std::vector<TIntRect> placed;
            const uint32_t lines =
                FlowItems(0, 0, contentWidth, contentHeight, int32_t(row.lineHeight), records, placed);
            const int32_t bottom = y + int32_t(row.lineHeight * lines);
            TFrameState toolbarState = row.toolbar->GetState();
            toolbarState.frame = {L.left, y, L.right, bottom};
            row.toolbar->SetState(toolbarState);
            const TIntRect content = row.toolbar->GetContentRect();
            for (size_t i = 0; i < placed.size(); ++i) {
                const TIntRect r = OffsetRect(placed[i], content.left, content.top);
                CheckHost(placedItems[i]->SetFrame(r.left, r.top, r.right, r.bottom));
            }
            if (row.shown)
                y = bottom;
            else if (L.shown)
                y += kHidden;
        }
        if (y > L.top) {
            ys.push_back(y);
            L.bottom = y + 2;
        } else {
            L.bottom = L.top;
        }
        std::vector<TDividerState> states;
        for (size_t i = 0; i < ys.size(); ++i) {
            const uint32_t style = i == 0               ? NSTindra::kDividerNone
                                   : i + 1 == ys.size() ? NSTindra::kDividerSpace
                                                        : NSTindra::kDividerLine;
            states.push_back({{L.left, ys[i], L.right, ys[i] + 2}, style, L.shown});
        }
        if (fDividers.size() == states.size()) {
            for (size_t i = 0; i < states.size(); ++i)
                fDividers[i]->Impl()->SetState(states[i]);
        } else {
            fDividers.clear();
            for (const TDividerState& s : states)
                fDividers.push_back(std::make_shared<CToolbarDividerView>(fContainer->GetView(), s));
        }
        fContainer->SetState({{L.left, L.top, L.right, L.bottom}, L.shown});
    }

    CToolbarManagerContainerView* fContainer{nullptr};
    std::vector<std::shared_ptr<CToolbarDividerView>> fDividers;
    TLayout fLayout;
    uint32_t fSizeStyle;
};

class CToolbarManagerGlue final : public NSTindra::IToolbarManager
{
public:
    CToolbarManagerGlue(IView* parent, uint32_t sizeStyle) : fManager(parent, sizeStyle) {}

    bool IsValid() override { return true; }
    uint32_t SetLayout(const NSTindra::SToolbarManagerLayout* record) override
    {
        return TindraGuard([&] {
            // Counts beyond the record's room are refused before anything is read.
            if (record->rowCount > 16)
                throw std::invalid_argument("");
            TLayout layout;
            for (uint32_t r = 0; r < record->rowCount; ++r) {
                const NSTindra::SToolbarRowRecord& rr = record->rows[r];
                if (rr.itemCount > 128)
                    throw std::invalid_argument("");
                TRow row;
                for (uint32_t i = 0; i < rr.itemCount; ++i) {
                    const NSTindra::SToolbarItemRecord& ir = rr.items[i];
                    row.items.push_back({ir.layoutable, ir.width, ir.height, ir.shown == 1});
                }
                row.toolbar = ToolbarFromGlue(rr.toolbar);
                row.lineHeight = rr.lineHeight;
                row.shown = rr.shown == 1;
                layout.rows.push_back(std::move(row));
            }
            layout.left = record->left;
            layout.top = record->top;
            layout.right = record->right;
            layout.bottom = record->top + 1;
            layout.shown = record->shown == 1;
            fManager.SetLayout(std::move(layout));
        });
    }
    uint32_t GetLayout(NSTindra::SToolbarManagerLayout* out) override
    {
        return TindraGuard([&] {
            const TLayout layout = fManager.GetLayout();
            auto record = std::make_unique<NSTindra::SToolbarManagerLayout>();
            *record = {};
            record->left = layout.left;
            record->top = layout.top;
            record->right = layout.right;
            record->shown = layout.shown ? 1 : 0;
            for (size_t r = 0; r < layout.rows.size() && r < 16; ++r) {
                const TRow& row = layout.rows[r];
                NSTindra::SToolbarRowRecord& rr = record->rows[r];
                rr.toolbar = GlueFromToolbar(row.toolbar);
                rr.lineHeight = row.lineHeight;
                rr.shown = row.shown ? 1 : 0;
                for (size_t i = 0; i < row.items.size() && i < 128; ++i)
                    rr.items[i] = {row.items[i].layoutable, row.items[i].width, row.items[i].height,
                                   row.items[i].shown ? 1u : 0u, 0};
                rr.itemCount = uint32_t(std::min<size_t>(row.items.size(), 128));
            }
            record->rowCount = uint32_t(std::min<size_t>(layout.rows.size(), 16));
            *out = *record;
        });
    }
    uint32_t GetView(IView** view) override
    {
        return TindraGuard([&] { *view = fManager.Container()->GetView(); });
    }
    uint32_t GetContentView(IView** view) override { return GetView(view); }
    uint32_t GetHeight(uint32_t* height) override
    {
        return TindraGuard([&] {
            const TLayout& l = fManager.GetLayout();
            *height = uint32_t(l.bottom - l.top);
        });
    }
    uint32_t GetLayoutable(ILayoutable** layoutable) override
    {
        return TindraGuard([&] { *layoutable = fManager.Container(); });
    }

private:
    CToolbarManager fManager;
};

} // namespace

uint32_t FlowItems(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t lineHeight,
                   const std::vector<SLayoutInfo>& records, std::vector<TIntRect>& placed)
{
    placed.clear();
    if (records.empty())
        return 0;
    int32_t x = x0, y = y0;
    uint32_t lines = 1;
    auto place = [&](const SLayoutInfo& r, int32_t gap) {
        const int32_t left = x + gap;
        const int32_t top = y + height / 2 - int32_t(r.referenceLine);
        placed.push_back({left, top, left + int32_t(r.width), top + int32_t(r.height)});
        x = left + int32_t(r.width);
    };
    auto offArea = [&](const SLayoutInfo& r, int32_t gap) {
        const int32_t left = -kHidden + gap;
        placed.push_back({left, -kHidden, left + int32_t(r.width), -kHidden + int32_t(r.height)});
    };
    const SLayoutInfo& first = records[0];
    if (first.flags != 0)
        offArea(first, int32_t(first.spaceLeft));
    else
        place(first, int32_t(first.spaceLeft));
    for (size_t i = 1; i < records.size(); ++i) {
        const SLayoutInfo& r = records[i];
        int32_t gap = std::max(int32_t(records[i - 1].spaceRight), int32_t(r.spaceLeft));
        if (x + gap + int32_t(r.width) > width) {
            ++lines;
            y += lineHeight;
            x = x0;
            gap = 0;
        }
        if (r.flags != 0 && x == x0)
            offArea(r, gap);
        else
            place(r, gap);
        // An item past the edge ends its line, even when nothing follows.
        if (x > width) {
            ++lines;
            y += lineHeight;
            x = x0;
        }
    }
    return lines;
}

NSTindra::IToolbarView* CreateToolbarGlue(IView* parent, const NSTindra::SToolbarViewState* state, uint32_t sizeStyle,
                                          const char* name)
{
    if (!parent || !state)
        throw std::invalid_argument("");
    CToolbarViewGlue* glue = NewTindraObject<CToolbarViewGlue>();
    try {
        glue->Create(parent, *state, sizeStyle, name);
    } catch (...) {
        delete glue;
        throw;
    }
    return glue;
}

NSTindra::IToolbarManager* CreateToolbarManagerGlue(IView* parent, uint32_t sizeStyle)
{
    if (!parent)
        throw std::invalid_argument("");
    return NewTindraObject<CToolbarManagerGlue>(parent, sizeStyle);
}

} // namespace NSViewPackage
