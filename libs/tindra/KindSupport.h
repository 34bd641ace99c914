#pragma once

// Small pieces every widget kind of this file set shares: record frames,
// the layout answer of a frame, and the glue base that owns a kind's view.

#include "libs/tindra/ViewBehaviour.h"

namespace NSViewPackage {

inline TIntRect RectOf(const NSTindra::SFrame& f) { return {f.left, f.top, f.right, f.bottom}; }
inline NSTindra::SFrame FrameOf(const TIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline gdi::TRect GdiRect(const TIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline bool SameRect(const TIntRect& a, const TIntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool Inside(const TIntRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// The frame of the view with its top moved down by 1 and right and bottom in by 1.
inline TIntRect MouseRectOf(const TIntRect& f) { return {f.left, f.top + 1, f.right - 1, f.bottom - 1}; }

// The layout answer of a widget: its frame's size, the same spacing on every side, the
// reference line at half the height.
inline NSTindra::SLayoutInfo FrameLayoutInfo(const TIntRect& frame, uint32_t spacing)
{
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    return {uint32_t(w), uint32_t(h), spacing, spacing, spacing, spacing, uint32_t(h / 2), 0};
}

// The host's object of a kind: owns the implementation's view and destroys it last.
template <class TInterface, class TImpl>
class CKindGlue : public TInterface
{
public:
    ~CKindGlue() override
    {
        if (fImpl) {
            IView* view = fImpl->GetView();
            fImpl = nullptr;
            view->Destroy();
        }
    }
    bool IsValid() override { return true; }

protected:
    TImpl* fImpl{nullptr};
};

// Makes the glue and its view; the glue is freed again when the view cannot be made.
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

} // namespace NSViewPackage
