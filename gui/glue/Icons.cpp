/*
 * Turns resources, files and bitmaps into shared icon objects of the window library, and draws
 * such icons into a device context. Each creating call hands its raw pointer and result code to
 * Checked, which yields an owned icon or throws. A bitmap is first copied into an RGBA sheet, and
 * the library builds the icon from that sheet. Drawing runs the other way: a size is chosen from
 * those the icon has, its native handle is tested, and the image for that size is fetched and
 * blended in.
 */
#include "gui/glue/Icons.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PixelOperations.h"

#include "base/TextConversion.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/StoredFileSpecs.h"
#include "platform/controls/ControlDraw.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace NSSkarvUtils {

namespace {

struct TSquare
{
    uint32_t size;
    // The corner is where the square starts in the sheet, the centre is the corner plus half the
    // size: for 32, 132 + 16 = 148 and 52 + 16 = 68.
    int32_t left, top, centreX, centreY;
};
// By size, smallest first: the first square at least as wide as an image takes it.
constexpr TSquare kSquares[] = {
    {16, 132, 87, 140, 95}, {32, 132, 52, 148, 68}, {48, 132, 1, 156, 25}, {128, 1, 1, 65, 65}};

// The icon a library call made, or its failure thrown after the icon is released.
TIcon Checked(NSSkarv::IIcon* made, uint32_t result)
{
    // Ownership is taken before the code is looked at, so an object returned together with a
    // failure is released as well. A null pointer with a success code passes through as an empty
    // icon.
    TIcon icon(made);
    if (result != NSSkarv::kSkarvSuccess) {
        icon.reset();
        CheckSkarvResult(result);
    }
    return icon;
}

TIcon FromSheet(const std::vector<uint8_t>& sheet)
{
    // Starting from an error code makes a call that returns without writing its result count as a
    // failure.
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* made = GetSkarv()->CreateIconFromImage(sheet.data(), kIconSheetWidth, kIconSheetHeight, &result);
    return Checked(made, result);
}

TIcon FromURL(const std::string& url)
{
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* made = GetSkarv()->CreateIconFromFile(url.c_str(), &result);
    return Checked(made, result);
}

// Copies the source's block (0, 0)-(width, height) with its top-left at (x, y), keeping only the
// part that falls inside the clip rectangle of the sheet; pixels outside the source are clear.
void DrawImageIntoIconSheet(std::vector<uint8_t>& sheet, const NSTrasko::CVRAMBitmap& source, int32_t x, int32_t y,
                            int32_t width, int32_t height, const NSSkarv::TIntRect& clip)
{
    // Declared before the pixel lock so that the temporary 32-bit copy is destroyed after the lock
    // on it has gone.
    std::unique_ptr<NSTrasko::CVRAMBitmap> converted;
    const NSTrasko::CVRAMBitmap* bitmap = &source;
    if (source.GetInfo().fBitsPerPixel != 32) {
        converted = NSTrasko::RenderTo32BitBitmap(source);
        bitmap = converted.get();
    }
    const NSTrasko::CConstLockedVRAMPixels pixels(*bitmap);
    const NSTrasko::CBitmapInfo& info = pixels.GetInfo();
    // Without alpha the top byte is forced to 255: 0x00336699 is read as 0xFF336699.
    const uint32_t opaque = info.fHasAlpha ? 0 : 0xFF000000u;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            // The clip is tested in sheet coordinates and is what keeps the write below inside the
            // buffer, so the clip rectangle must itself lie within the sheet.
            const int32_t column = x + c, row = y + r;
            if (column < clip.left || column >= clip.right || row < clip.top || row >= clip.bottom)
                continue;
            // The size test comes before the row is read, so the block may be larger than the
            // picture. MakeIconSheet relies on this when it passes the whole square for a smaller
            // image.
            const uint32_t p =
                uint32_t(c) < info.fWidth && uint32_t(r) < info.fHeight ? pixels.GetRow32(uint32_t(r))[c] | opaque : 0;
            uint8_t* out = &sheet[4 * (size_t(column) + size_t(row) * kIconSheetWidth)];
            // The pixel holds alpha in its top byte while the sheet wants red first: 0x80112233 is
            // stored as 11 22 33 80.
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            out[3] = uint8_t(p >> 24);
        }
}

const NSTrasko::CVRAMBitmap& AsBitmap(const NSTrasko::CABCImage& image)
{
    return dynamic_cast<const NSTrasko::CVRAMBitmap&>(image);
}

const NSTrasko::CABCImage* Fetch(const NSTrasko::CBitmapID& id) { return NSTrasko::FetchBitmap(id); }

} // namespace

TIcon GetStandardIcon(uint32_t number)
{
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* made = GetSkarv()->GetStandardIcon(number, &result);
    return Checked(made, result);
}

std::string GetResourceIconKey(const NSTrasko::TResourceID& id)
{
    if (id.IsNumeric())
        return std::to_string(id.GetID());
    if (id.IsNamed())
        return NSTextPackage::UnicodeToUTF8(id.GetName(), false);
    return {};
}

TIcon GetResourceIcon(const NSTrasko::TResourceID& id)
{
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* made = GetSkarv()->CreateIconFromResource(GetResourceIconKey(id).c_str(), &result);
    return Checked(made, result);
}

TIcon GetFileIcon(const NSArkel::IFileSpec* file) { return FromURL(NSArkelSupport::GetFileURL(file)); }

TIcon GetDirectoryIcon(const NSArkel::IDirSpec* directory) { return FromURL(NSArkelSupport::GetDirURL(directory)); }

TIcon GetVolumeIcon(const NSArkel::IVolumeSpec* volume)
{
    // Held in a local so that the folder object lives until its URL has been read.
    const NSArkelSupport::TDirSpecPtr root = NSArkelSupport::GetRootDirectory(volume);
    return GetDirectoryIcon(root.get());
}

std::vector<uint8_t> MakeIconSheet(const NSTrasko::CABCImage& image)
{
    const NSTrasko::CVRAMBitmap& bitmap = AsBitmap(image);
    std::vector<uint8_t> sheet(kIconSheetBytes, 0);
    const NSTrasko::CBitmapInfo& info = bitmap.GetInfo();
    for (const TSquare& s : kSquares)
        if (info.fWidth <= s.size) {
            // A 20 x 20 picture takes the 32 square: its top-left goes to (148 - 10, 68 - 10) =
            // (138, 58), and the clip spans 132 to 164 across and 52 to 84 down.
            const int32_t size = int32_t(s.size);
            DrawImageIntoIconSheet(sheet, bitmap, s.centreX - int32_t(info.fWidth / 2),
                                   s.centreY - int32_t(info.fHeight / 2), size, size,
                                   {s.left, s.top, s.left + size, s.top + size});
            // One square is filled and the other three stay transparent; without the break a small
            // image would be drawn into the larger squares too.
            break;
        }
    return sheet;
}

TIcon MakeIconFromImage(const NSTrasko::CABCImage& image) { return FromSheet(MakeIconSheet(image)); }

TIcon MakeIconFromBitmapID(const NSTrasko::CBitmapID& id)
{
    const NSTrasko::CABCImage* image = Fetch(id);
    return image ? MakeIconFromImage(*image) : TIcon();
}

TIcon MakeIconFromIconSheet(const NSTrasko::CABCImage& image)
{
    const NSTrasko::CVRAMBitmap& bitmap = AsBitmap(image);
    std::vector<uint8_t> sheet(kIconSheetBytes, 0);
    // A bitmap smaller than the sheet leaves the remainder clear.
    DrawImageIntoIconSheet(sheet, bitmap, 0, 0, kIconSheetWidth, kIconSheetHeight,
                           {0, 0, int32_t(kIconSheetWidth), int32_t(kIconSheetHeight)});
    return FromSheet(sheet);
}

TIcon MakeIconFromIconSheetBitmapID(const NSTrasko::CBitmapID& id)
{
    const NSTrasko::CABCImage* image = Fetch(id);
    return image ? MakeIconFromIconSheet(*image) : TIcon();
}

std::vector<uint32_t> GetIconSizes(const TIcon& icon)
{
    NSSkarv::INativeImageFactory* factory = GetNativeImageFactory(GetSkarv());
    std::vector<uint32_t> sizes;
    for (uint32_t size : kStandardIconSizes) {
        uint32_t result = NSSkarv::kSkarvLogicError;
        // A failure here means that the icon lacks this size, so it is skipped instead of thrown.
        // The sizes found keep the ascending order of the table.
        const uint64_t handle = factory->GetNativeIcon(icon.get(), size, &result);
        if (result == NSSkarv::kSkarvSuccess && handle != 0)
            sizes.push_back(size);
    }
    return sizes;
}

uint64_t GetNativeIconHandle(const TIcon& icon, uint32_t size)
{
    uint32_t result = NSSkarv::kSkarvLogicError;
    const uint64_t handle = GetNativeImageFactory(GetSkarv())->GetNativeIcon(icon.get(), size, &result);
    // A zero handle with a success code is returned, not thrown, so callers have to test for it.
    CheckSkarvResult(result);
    return handle;
}

uint32_t ChooseIconSize(const std::vector<uint32_t>& sizes, int32_t wanted)
{
    if (sizes.empty())
        return uint32_t(wanted);
    // With sizes 16, 32 and 48, a wanted 40 gives 32 and a wanted 10 gives 16. The comparison is
    // made in 64 bits, so a negative wanted size is not taken for a huge unsigned one.
    bool found = false;
    uint32_t best = 0;
    for (uint32_t s : sizes)
        if (int64_t(s) <= wanted && (!found || s > best)) {
            best = s;
            found = true;
        }
    return found ? best : *std::min_element(sizes.begin(), sizes.end());
}

void FitIconSize(const NSSkarv::TIntRect& rect, const std::vector<uint32_t>& sizes, bool snap, int32_t& side,
                 uint32_t& size)
{
    const int32_t shorter = std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (!snap) {
        // Without snapping the icon keeps its own size: a 100 x 40 rectangle with sizes 16, 32 and
        // 48 gives 32 for both side and size.
        size = ChooseIconSize(sizes, shorter);
        side = int32_t(size);
        return;
    }
    // With snapping the side fills the rectangle and the icon is scaled to it. A shorter edge of
    // 40 asks for 48, so the image is shrunk, not enlarged; above 128 the request stays at 128.
    side = shorter;
    const int32_t standard = shorter <= 16 ? 16 : shorter <= 32 ? 32 : shorter <= 48 ? 48 : 128;
    size = ChooseIconSize(sizes, standard);
}

void DrawIconWithImageList(gdi::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const TIcon& icon,
                           bool enabled, bool selected)
{
    if (!icon)
        return;
    // Rounds the width up to a standard size; the height plays no part. A width of 40 wants 48,
    // but an icon that has just 16 and 32 then supplies 32.
    const int32_t wanted = width > 48 ? 128 : width > 32 ? 48 : width > 16 ? 32 : 16;
    const std::vector<uint32_t> sizes = GetIconSizes(icon);
    uint32_t size = ChooseIconSize(sizes, wanted);
    uint64_t handle = GetNativeIconHandle(icon, size);
    if (!handle && !sizes.empty()) {
        // The first entry is the smallest size the icon has, because GetIconSizes reports them in
        // ascending order.
        size = sizes.front();
        handle = GetNativeIconHandle(icon, size);
    }
    if (!handle)
        return;
    PixelSurface image{};
    CheckSkarvResult(GetNativeImageFactory(GetSkarv())->GetIconImage(icon.get(), size, &image));
    uint32_t style = NSControls::ILD_TRANSPARENT;
    // The default blend colour is the highlight's.
    gdi::TColorRef blend = gdi::GetSysColor(gdi::kColorHighlight);
    if (!enabled) {
        style |= NSControls::ILD_BLEND25;
        blend = gdi::GetSysColor(gdi::kColorGrayText);
    }
    // An icon both disabled and selected carries both blend bits and keeps the grey-text colour
    // set above.
    if (selected)
        style |= NSControls::ILD_BLEND50;
    NSControls::DrawImage(dc, x, y, width, height, image, style, blend);
}

void DrawIcon(const TIcon& icon, NSTrasko::CDrawContext& context, float left, float top, float right, float bottom,
              bool enabled, bool selected)
{
    NSSkarv::IDrawTools* tools = context.GetDrawTools();
    if (!tools)
        return; // an offscreen context has no device context to draw into
    // The conversion drops fractions toward zero, so an edge at 10.9 becomes 10.
    const NSSkarv::TIntRect rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    int32_t side = 0;
    uint32_t size = 0;
    // Just the side is used here. The size goes unused, as DrawIconWithImageList picks its own
    // from the sizes the icon really has.
    FitIconSize(rect, {}, true, side, size);
    gdi::HDC dc = nullptr;
    CheckSkarvResult(tools->BeginDeviceContext(&dc));
    try {
        DrawIconWithImageList(dc, rect.left, rect.top, side, side, icon, enabled, selected);
    } catch (...) {
        // The device context must be ended on the failing path too. The result is not checked
        // here, so the drawing error stays the one that reaches the caller.
        tools->EndDeviceContext();
        throw;
    }
    CheckSkarvResult(tools->EndDeviceContext());
}

} // namespace NSSkarvUtils
