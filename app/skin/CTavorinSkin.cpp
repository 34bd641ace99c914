#include "app/skin/CTavorinSkin.h"

#include "app/shell/ResourceIDs.h"
#include "bindings/codes/SkarvFailureCodes.h"
#include "framework/services/ServicesSkarv.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <string>

namespace NSTavorinSkin {

namespace {

std::unique_ptr<CTavorinSkin> gSkin;

} // namespace

TIconPtr CTavorinSkin::GetCachedSkinIcon(uint32_t slot, const char*, int16_t resource)
{
    if (!fIcons[slot]) {
        // The library decodes the program's PNG resource into an icon.
        const std::string key = "PNGF/" + std::to_string(resource);
        uint32_t result = NSSkarv::kSkarvSuccess;
        NSSkarv::IIcon* icon = NSTrasko::GetServicesSkarv().CreateIconFromResource(key.c_str(), &result);
        if (result != NSSkarv::kSkarvSuccess || !icon) {
            delete icon;
            NSSkarvGlue::ThrowSkarvResult(result != NSSkarv::kSkarvSuccess ? result : NSSkarv::kSkarvLogicError);
        }
        fIcons[slot] = TIconPtr(icon);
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
    NSNavigator::SetNavigatorSkin(nullptr);
    gSkin.reset();
}

CTavorinSkin* GetSkin() { return gSkin.get(); }

NSTrasko::CBitmapID MakeSkinBitmapSpec(int16_t resource)
{
    return NSTrasko::CBitmapID(NSTrasko::NumberedPicture(u"PNGF", resource));
}

const NSTrasko::CBitmapID& GetKnobSkinBitmap()
{
    static const NSTrasko::CBitmapID id = MakeSkinBitmapSpec(NSTavorin::kKnobSkinBitmapResource);
    return id;
}

NSTrasko::CRect GetKnobFrameRect(uint32_t frame)
{
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(GetKnobSkinBitmap());
    const int64_t height = (int64_t(size.height) + 1) / kKnobFrameCount - 1;
    const float top = float(frame) * float(height + 1);
    return {0.0f, top, float(size.width), top + float(height)};
}

} // namespace NSTavorinSkin
