#pragma once

// Small pieces every widget kind of this file set shares: record frames,
// the layout answer of a frame, and the glue base that owns a kind's view.

#include "libs/tindra/ViewBehaviour.h"

namespace NSViewPackage {

inline TIntRect RectOf(const NSTindra::SFrame& f) { return {f.left, f.top, f.right, f.bottom}; }
inline NSTindra::SFrame FrameOf(const TIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline TIntRect OffsetRect(const TIntRect& r, int32_t dx, int32_t dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
inline bool SameRect(const TIntRect& a, const TIntRect& b) { return a == b; }
inline bool Inside(const TIntRect& r, int32_t x, int32_t y) { return r.Contains(x, y); }
// The frame of the view with its top moved down by 1 and right and bottom in by 1.
inline TIntRect MouseRectOf(const TIntRect& f) { return {f.left, f.top + 1, f.right - 1, f.bottom - 1}; }

// The layout answer of a widget: its frame's size, the same spacing on every side, the
// reference line at half the height.
inline NSTindra::SLayoutInfo FrameLayoutInfo(const TIntRect& frame, uint32_t spacing)
{
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    return {uint32_t(w), uint32_t(h), spacing, spacing, spacing, spacing, uint32_t(h / 2), 0};
}

// The layout interface of a kind that keeps a state with a frame: SetFrame applies the state
// with the new frame; the layout answer is the view's frame with the kind's spacing.
template <class TDerived>
class CFrameLayoutable : public NSTindra::ILayoutable
{
public:
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TDerived& kind = static_cast<TDerived&>(*this);
            auto next = kind.State();
            next.frame = {left, top, right, bottom};
            kind.SetState(next);
        });
    }
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override
    {
        return TindraGuard([&] {
            TDerived& kind = static_cast<TDerived&>(*this);
            *info = FrameLayoutInfo(GetViewFrame(kind.GetView()), kind.LayoutSpacing());
        });
    }
};

// The host's object of a kind: owns the implementation's view and destroys it last, after
// telling the implementation to call nobody any more.
template <class TInterface, class TImpl>
class CKindGlue : public TInterface
{
public:
    ~CKindGlue() override
    {
        if (!fImpl)
            return;
        if constexpr (requires(TImpl * impl) { impl->ClearHandler(); })
            fImpl->ClearHandler();
        IView* view = fImpl->GetView();
        fImpl = nullptr;
        view->Destroy();
    }
    bool IsValid() override { return true; }

protected:
    TImpl* fImpl{nullptr};
};

// A kind whose implementation is its layoutable.
template <class TInterface, class TImpl>
class CLayoutKindGlue : public CKindGlue<TInterface, TImpl>
{
public:
    uint32_t GetLayoutable(NSTindra::ILayoutable** layoutable) override
    {
        return TindraGuard([&] { *layoutable = this->fImpl; });
    }
};

// A kind that can take the keyboard focus.
template <class TInterface, class TImpl>
class CFocusKindGlue : public CLayoutKindGlue<TInterface, TImpl>
{
public:
    uint32_t AddToFocusOrder() override
    {
        return TindraGuard([&] { NSViewPackage::AddToFocusOrder(this->fImpl->GetView()); });
    }
    uint32_t TakeFocus() override
    {
        return TindraGuard([&] { FocusView(this->fImpl->GetView()); });
    }
};

// The host's answers every kind forwards: a press asks first, a focus gain is told. Kinds that
// preset the answer let a host that writes nothing have the widget act; for the others the host
// must write it, and the widget does not act on a press no one answered.
enum class EMouseDownAnswer { kPreset, kHostWrites };
template <class THost, class TView>
uint32_t AskMouseDown(THost* host, TView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                      EMouseDownAnswer preset = EMouseDownAnswer::kPreset)
{
    uint32_t answer = preset == EMouseDownAnswer::kPreset ? uint32_t(NSTindra::kLetControlAct) : 0u;
    if (host)
        CheckHost(host->HandleMouseDown(view, point, modifiers, &answer));
    return answer;
}
template <class THost, class TView>
void TellFocusGained(THost* host, TView* view)
{
    if (host)
        CheckHost(host->OnFocusGained(view));
}

// A parent and a state record are needed.
inline void CheckMakeArguments(const void* parent, const void* state)
{
    if (!parent || !state)
        throw std::invalid_argument("");
}

// Makes the glue (with its constructor arguments) and its view (with the rest); the glue is
// freed again when the view cannot be made.
template <class TGlue, class... TArgs>
TGlue* MakeGlue(TArgs&&... args)
{
    TGlue* glue = NewTindraObject<TGlue>();
    try {
        glue->Create(std::forward<TArgs>(args)...);
    } catch (...) {
        delete glue;
        throw;
    }
    return glue;
}
template <class TGlue, class THandler, class... TArgs>
TGlue* MakeHandledGlue(THandler* handler, TArgs&&... args)
{
    TGlue* glue = NewTindraObject<TGlue>(handler);
    try {
        glue->Create(std::forward<TArgs>(args)...);
    } catch (...) {
        delete glue;
        throw;
    }
    return glue;
}

} // namespace NSViewPackage
