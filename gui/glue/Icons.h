// Icons of the window library as the program obtains, sizes and draws them: standard, resource,
// file, folder and volume icons, icons made from the program's bitmaps through the icon sheet.
#pragma once

#include "framework/TResourceID.h"
#include "libs/arkel/Arkel.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {
class CABCImage;
class CBitmapID;
class CDrawContext;
} // namespace NSTrasko

namespace NSSkarvUtils {

// Deleted through the library's icon interface when the last reference goes.
using TIcon = std::shared_ptr<NSSkarv::IIcon>;

// The record CreateIconFromImage takes: 181 x 130 pixels of red, green, blue, alpha bytes with the
// four standard sizes side by side (128 at (1, 1); 48 at (132, 1); 32 at (132, 52); 16 at (132, 87)).
inline constexpr uint32_t kIconSheetWidth = 181;
inline constexpr uint32_t kIconSheetHeight = 130;
inline constexpr uint32_t kIconSheetBytes = kIconSheetWidth * kIconSheetHeight * 4;
inline constexpr uint32_t kStandardIconSizes[] = {16, 32, 48, 128};

TIcon GetStandardIcon(uint32_t number);
// The icon resource that the key names: the identifier's number in decimal for a numbered
// identifier or entry, its name in UTF-8 for a named one, empty otherwise. The type plays no part.
std::string GetResourceIconKey(const NSTrasko::TResourceID& id);
TIcon GetResourceIcon(const NSTrasko::TResourceID& id);
TIcon GetFileIcon(const NSArkel::IFileSpec* file);
TIcon GetDirectoryIcon(const NSArkel::IDirSpec* directory);
// The icon of the volume's root folder.
TIcon GetVolumeIcon(const NSArkel::IVolumeSpec* volume);

// The sheet of an image: the square is chosen by the width (an image wider than 128 leaves the
// sheet empty), and the image is placed on the square's centre, cut to the square. Pictures of 8
// or 16 bits are converted; a picture without alpha is opaque. Anything but an in-memory bitmap
// is std::bad_cast.
std::vector<uint8_t> MakeIconSheet(const NSTrasko::CABCImage& image);
TIcon MakeIconFromImage(const NSTrasko::CABCImage& image);
// Null when the ID names no picture.
TIcon MakeIconFromBitmapID(const NSTrasko::CBitmapID& id);
// A bitmap already laid out as a sheet; its first 181 x 130 pixels pass through.
TIcon MakeIconFromIconSheet(const NSTrasko::CABCImage& image);
TIcon MakeIconFromIconSheetBitmapID(const NSTrasko::CBitmapID& id);

// Which of the standard sizes the icon has.
std::vector<uint32_t> GetIconSizes(const TIcon& icon);
// The library's handle of the icon at the size (0: none); a failure code is thrown.
uint64_t GetNativeIconHandle(const TIcon& icon, uint32_t size);
// The largest size not above the wanted one, else the smallest; the wanted size without sizes.
uint32_t ChooseIconSize(const std::vector<uint32_t>& sizes, int32_t wanted);
// The side of the square that fits the rectangle and the icon size drawn in it.
void FitIconSize(const NSSkarv::TIntRect& rect, const std::vector<uint32_t>& sizes, bool snap, int32_t& side,
                 uint32_t& size);

// The icon scaled into (x, y, width, height) of the device context by its alpha; disabled icons
// are blended a quarter toward the grey-text colour, selected ones half toward the highlight.
void DrawIconWithImageList(gdi::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const TIcon& icon,
                           bool enabled, bool selected);
// The icon in the largest square at the rectangle's top-left corner.
void DrawIcon(const TIcon& icon, NSTrasko::CDrawContext& context, float left, float top, float right, float bottom,
              bool enabled, bool selected);

} // namespace NSSkarvUtils
