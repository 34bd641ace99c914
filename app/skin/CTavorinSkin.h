#pragma once
// The program's one skin: the navigator's pictures and margins (the standard navigator skin's),
// the twelve toolbar button icons, made once and kept, and the frames of the knob film strip.
#include <cstdint>
#include <memory>

#include "app/views/Navigator.h"
#include "platform/skarv/Skarv.h"

namespace NSTavorinSkin {

using TIconPtr = std::shared_ptr<NSSkarv::IIcon>;

class CTavorinSkin final : public NSNavigator::CStandardNavigatorSkin
{
public:
    static constexpr uint32_t kToolbarIconCount = 12;

    CTavorinSkin() = default;
    CTavorinSkin(const CTavorinSkin&) = delete;
    CTavorinSkin& operator=(const CTavorinSkin&) = delete;
    ~CTavorinSkin() = default;

    // Toolbar button icons: made on first use, the same icon afterwards.
    TIconPtr GetEditArrowButtonBitmap() { return GetCachedSkinIcon(0, "TBEditArrow", 14100); }
    TIconPtr GetEditHideButtonBitmap() { return GetCachedSkinIcon(1, "TBEditHide", 14101); }
    TIconPtr GetEditLockButtonBitmap() { return GetCachedSkinIcon(2, "TBEditLock", 14102); }
    TIconPtr GetEditPenButtonBitmap() { return GetCachedSkinIcon(3, "TBEditPen", 14103); }
    TIconPtr GetEffectOnButtonBitmap() { return GetCachedSkinIcon(4, "TBEffectOn", 14110); }
    TIconPtr GetPlayPreviewButtonBitmap() { return GetCachedSkinIcon(5, "TBPlayPreviewPlay", 14120); }
    TIconPtr GetSilenceSelectedButtonBitmap() { return GetCachedSkinIcon(6, "TBSilenceSelected", 14122); }
    TIconPtr GetPlayCurrentButtonBitmap() { return GetCachedSkinIcon(7, "TBPlayCurrent_Mac", 14130); }
    TIconPtr GetPlayLoopButtonBitmap() { return GetCachedSkinIcon(8, "TBPlayLoop_Mac", 14131); }
    TIconPtr GetPlayNextButtonBitmap() { return GetCachedSkinIcon(9, "TBPlayNext_Mac", 14132); }
    TIconPtr GetPlayPreviousButtonBitmap() { return GetCachedSkinIcon(10, "TBPlayPrevious_Mac", 14133); }
    TIconPtr GetPlayStopButtonBitmap() { return GetCachedSkinIcon(11, "TBPlayStop_Mac", 14134); }

private:
    // The name is the button's bitmap name; only the resource number picks the picture.
    TIconPtr GetCachedSkinIcon(uint32_t slot, const char* name, int16_t resource);

    TIconPtr fIcons[kToolbarIconCount];
};

// The process's skin, made before any window and installed as the navigators' skin.
void CreateSkin();
// Releases the cached icons and the navigators' skin; nothing when there is no skin.
void DeleteSkin();
// Null before CreateSkin and after DeleteSkin.
CTavorinSkin* GetSkin();

// The bitmap ID of a PNG resource of the program.
NSTrasko::CBitmapID MakeSkinBitmapSpec(int16_t resource);
// The knob film strip (PNG 13400).
const NSTrasko::CBitmapID& GetKnobSkinBitmap();
constexpr uint32_t kKnobFrameCount = 64;
inline uint32_t GetKnobFrameCount() { return kKnobFrameCount; }
// Frame n of the strip: frames are stacked, each followed by one separator row.
NSTrasko::CRect GetKnobFrameRect(uint32_t frame);

} // namespace NSTavorinSkin
