/*
 * Owns the one skin object and lends it to the navigators by plain pointer, so its making and
 * deleting also switch the navigators' skin. Button icons are built from PNG resources on first
 * request and shared from then on; the knob frames are computed from the strip's own size.
 */
#include "app/skin/CTavorinSkin.h"

#include "app/shell/ResourceIDs.h"
#include "bindings/codes/SkarvFailureCodes.h"
#include "gui/glue/Icons.h"
#include "gui/graphics/CLumso.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <string>

namespace NSTavorinSkin {

namespace {

std::unique_ptr<CTavorinSkin> gSkin;

} // namespace

TIconPtr CTavorinSkin::GetCachedSkinIcon(uint32_t slot, const char*, int16_t resource)
{
    if (!fIcons[slot]) {
        // The program's PNG picture, through the bitmap cache, made an icon of.
        TIconPtr icon = NSSkarvUtils::MakeIconFromBitmapID(MakeSkinBitmapSpec(resource));
        // Thrown before the slot is filled, so a failure is not remembered and the next call tries
        // again.
        if (!icon)
            NSSkarvGlue::ThrowSkarvResult(NSSkarv::kSkarvLogicError);
        fIcons[slot] = std::move(icon);
    }
    return fIcons[slot];
}

void CreateSkin()
{
    gSkin = std::make_unique<CTavorinSkin>();
    NSNavigator::SetNavigatorSkin(gSkin.get());
}

void DeleteSkin()
{
    if (!gSkin)
        return;
    // The navigators hold a plain pointer, so they must let go of it before the skin is destroyed.
    NSNavigator::SetNavigatorSkin(nullptr);
    gSkin.reset();
}

CTavorinSkin* GetSkin() { return gSkin.get(); }

NSTrasko::CBitmapID MakeSkinBitmapSpec(int16_t resource) { return NSTrasko::MakePNGBitmapID(resource); }

const NSTrasko::CBitmapID& GetKnobSkinBitmap()
{
    static const NSTrasko::CBitmapID id = MakeSkinBitmapSpec(NSTavorin::kKnobSkinBitmapResource);
    return id;
}

NSTrasko::CRect GetKnobFrameRect(uint32_t frame)
{
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(GetKnobSkinBitmap());
    // Between 64 frames lie 63 separator rows; adding one row makes the height divisible. A strip
    // 2111 high gives 2112 / 64 - 1 = 32 rows a frame, and frame 2 then runs from 66 to 98.
    const int64_t height = (int64_t(size.height) + 1) / kKnobFrameCount - 1;
    const float top = float(frame) * float(height + 1);
    return {0.0f, top, float(size.width), top + float(height)};
}

} // namespace NSTavorinSkin
