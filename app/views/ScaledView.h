#pragma once
// A view showing a picture drawn at a fixed virtual size, reduced to the view's size by
// averaging pixels. The owner draws only what it invalidated into the kept picture.
#include "gui/glue/CABCView.h"
#include "gui/graphics/CRegion.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/views/RowGeometry.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {
class CDrawContext;
}

namespace NSTavorin {

class IScaledViewLook
{
public:
    virtual ~IScaledViewLook() = default;
    // Draws into the kept picture, in virtual coordinates.
    virtual void Draw(NSTrasko::CDrawContext& context) = 0;
};

class CInternalScaledView;

class CScaledView final : public NSTrasko::ILayoutableView
{
public:
    CScaledView(NSSkarvGlue::CABCView* parent, IScaledViewLook* look);
    ~CScaledView() override;
    CScaledView(const CScaledView&) = delete;
    CScaledView& operator=(const CScaledView&) = delete;

    void SetFrame(const NSTrasko::CRect& frame) override;
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override;
    void SetVirtualSize(uint32_t width, uint32_t height);
    void InvalidateAll();
    void InvalidateVirtualRect(const NSTrasko::CRect& rect);
    void SetActive(bool active);
    NSSkarvGlue::CABCView* GetView() const;

    // Integer mappings between the virtual picture and the view (relative to its top-left).
    static NSTrasko::CRect VirtualToView(const NSTrasko::CRect& rect, uint32_t viewWidth, uint32_t viewHeight,
                                         uint32_t virtualWidth, uint32_t virtualHeight);
    static NSTrasko::CRect ViewToVirtual(const NSTrasko::CRect& rect, uint32_t viewWidth, uint32_t viewHeight,
                                         uint32_t virtualWidth, uint32_t virtualHeight);

private:
    std::shared_ptr<CInternalScaledView> fView;
};

} // namespace NSTavorin
