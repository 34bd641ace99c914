// A picture centred in a view (a skin bitmap or an image handed over), with a picture for the
// disabled state, an optional sunken frame and an optional black fill; and a plain container.
#pragma once

#include "gui/glue/CABCView.h"
#include "gui/graphics/BitmapCache.h"

#include <memory>
#include <string>

namespace NSTrasko {

class CBitmapView : public NSSkarvGlue::CABCView
{
public:
    CBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                std::shared_ptr<CABCImage> image, bool framed);
    CBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name, const CBitmapID& bitmap,
                bool framed);

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool) override { Invalidate(); }

    // Each setter drops the other kind of picture.
    void SetImage(std::shared_ptr<CABCImage> image);
    void SetBitmap(const CBitmapID& bitmap);
    void SetDisabledImage(std::shared_ptr<CABCImage> image);
    // Fills a view without a picture with black; there is no way back.
    void SetFillWhenEmpty() { fFillWhenEmpty = true; }

    // Moves first, then resizes when the size changed too.
    virtual void SetFrame(const CRect& frame);
    virtual CRect GetFrame(CRect& out) const { return out = GetBounds(); }

private:
    CBitmapID fBitmap;
    std::shared_ptr<CABCImage> fImage;
    std::shared_ptr<CABCImage> fDisabledImage;
    bool fFramed;
    bool fFillWhenEmpty{false};
};

// Draws nothing itself; its children draw.
class CBufferedView : public NSSkarvGlue::CABCView
{
public:
    CBufferedView(NSSkarvGlue::CABCView* parent, const CRect& frame);

    // A new position alone is a move; a reversed rectangle collapses to its top-left edges.
    void SetFrame(const CRect& frame);
    CRect GetFrame(CRect& out) const { return out = GetBounds(); }
};

} // namespace NSTrasko
