/*
 * Keeps the shared default interface font, measures text and paints the classic frames, labels and
 * icons of drawn widgets. The font lives in one function-local static as an unscaled and a
 * dpi-scaled pair; size style 88 picks the scaled one, and GetStyleTextWidth and DrawButtonText
 * both fetch it through GetDefaultFont so that measured and drawn text agree. SetDefaultFont
 * replaces the pair, which ends the life of handles given out before. The painting functions hold
 * the tools' device context open through a CDeviceContextScope only while they draw.
 */
#include "libs/tindra/Theme.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/controls/ControlDraw.h"

namespace NSViewPackage {

namespace {

struct TUIFontEntry
{
    const char16_t* face;
    uint32_t points;
};
// Index 1 is the one this system takes: its major version is 6 or above.
const TUIFontEntry kUIFontTable[2] = {{u"MS Shell Dlg 2", 8}, {u"Segoe UI", 9}};
constexpr size_t kOSFontIndex = 1;

struct CFontDeleter
{
    void operator()(const NSControls::TFontObject* font) const { NSControls::DeleteFont(font); }
};
using TFontRef = std::unique_ptr<const NSControls::TFontObject, CFontDeleter>;

struct CDefaultFont
{
    std::u16string face;
    uint32_t points{0};
    TFontRef unscaled;
    TFontRef scaled;
};

CDefaultFont MakeDefaultFont(const std::u16string& face, uint32_t points)
{
    CDefaultFont font;
    font.face = face;
    font.points = points;
    font.unscaled.reset(CreateUIFont(face, int32_t(points), false));
    font.scaled.reset(CreateUIFont(face, int32_t(points), true));
    return font;
}

// Built on the first call. If making a font throws, the static stays unbuilt and the next call
// tries again.
CDefaultFont& DefaultFont()
{
    static CDefaultFont font = MakeDefaultFont(kUIFontTable[kOSFontIndex].face, kUIFontTable[kOSFontIndex].points);
    return font;
}

// Works in 64 bits so that the product cannot overflow, and answers -1 for a zero divisor. For 8
// points, 96 and 72 the product is 768, and (768 + 36) / 72 gives 11, the nearest to 10.67.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    // Rounds half away from zero, as the classic call does.
    const int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c)
                                          : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
    return int32_t(q);
}

} // namespace

bool IsThemed() { return false; }

void ClearThemeCache() {}

int32_t GetScreenDpi()
{
    constexpr int kLogPixelsY = 90;
    return gdi::GetDeviceCaps(gdi::GetDC(nullptr), kLogPixelsY);
}

int32_t ScaleByDpi(int32_t value) { return MulDiv(value, GetScreenDpi(), 96); }

int32_t ScaleForDpi(bool scaled, int32_t value) { return scaled ? ScaleByDpi(value) : value; }

// A scaled font is rounded twice, first to pixels at 96 dpi and then to the screen: 8 points
// become 11 pixels, and at 144 dpi 16.5 becomes 17, where a single rounding would give 16.
HFONT CreateUIFont(const std::u16string& face, int32_t points, bool scaled)
{
    NSControls::LOGFONTW description{};
    // A negative height asks for the character height; a positive one would mean the whole cell
    // and give smaller letters.
    description.lfHeight = -ScaleForDpi(scaled, MulDiv(points, 96, 72));
    description.lfWeight = 400;
    const size_t n = std::min<size_t>(face.size(), 31);
    std::copy_n(face.begin(), n, description.lfFaceName);
    description.lfFaceName[n] = 0;
    HFONT font = NSControls::CreateFontIndirectW(&description);
    if (!font)
        throw std::runtime_error("");
    return font;
}

// The shared font keeps ownership: callers must not delete the handle or hold it across
// SetDefaultFont.
HFONT GetDefaultFont(bool scaled) { return scaled ? DefaultFont().scaled.get() : DefaultFont().unscaled.get(); }

void SetDefaultFont(const std::u16string& face, uint32_t points)
{
    CDefaultFont font = face.empty()
                            ? MakeDefaultFont(kUIFontTable[kOSFontIndex].face, kUIFontTable[kOSFontIndex].points)
                            : MakeDefaultFont(face, points);
    // The new pair is complete by now, so a failed creation leaves the old default in use. After
    // the swap the local holds the old fonts and deletes them on return.
    std::swap(DefaultFont(), font);
}

std::u16string GetDefaultFontFace() { return DefaultFont().face; }

uint32_t GetDefaultFontSize() { return DefaultFont().points; }

NSSkarv::TIntPoint GetTextExtent(HFONT font, const std::u16string& text)
{
    NSControls::TTextSize size;
    if (!NSControls::GetTextExtentPoint32W(font, text.c_str(), int32_t(text.size()), &size))
        throw std::runtime_error("");
    return {size.cx, size.cy};
}

int32_t GetStyleTextWidth(const std::u16string& text, uint32_t sizeStyle)
{
    return GetTextExtent(GetDefaultFont(sizeStyle == 88), text).x;
}

int32_t FindNextLineBreak(const std::u16string& text, int32_t start)
{
    // The pair must come before the lone carriage return: both are found at the same index, and
    // the strict comparison below keeps the first. In "ab\r\ncd" from 0 both match at 2, so the
    // length stays 2 and the answer is 4.
    static const std::u16string kBreaks[] = {u"\r\n", u"\r", u"\n", u"\u2029", u"\u2028"};
    if (start < 0 || size_t(start) >= text.size())
        return -1;
    size_t best = std::u16string::npos;
    size_t length = 0;
    for (const std::u16string& b : kBreaks) {
        const size_t at = text.find(b, size_t(start));
        if (at < best) {
            best = at;
            length = b.size();
        }
    }
    return best == std::u16string::npos ? -1 : int32_t(best + length);
}

// Empty text measures 0 by 0, and a break at the very end adds no line, because the loop stops
// once position reaches the size.
NSSkarv::TIntPoint GetMultiLineTextSize(const std::u16string& text, HFONT font, int32_t widthLimit)
{
    NSSkarv::TIntPoint size{0, 0};
    size_t position = 0;
    while (position < text.size()) {
        const int32_t next = FindNextLineBreak(text, int32_t(position));
        const size_t end = next < 0 ? text.size() : size_t(next);
        // The break itself is left out: the kit's measuring counts a closing break as one more line.
        size_t stop = end;
        while (stop > position && (text[stop - 1] == u'\r' || text[stop - 1] == u'\n' || text[stop - 1] == 0x2028 ||
                                   text[stop - 1] == 0x2029))
            --stop;
        gdi::TRect r{0, 0, widthLimit, 0};
        NSControls::DrawTextW(nullptr, font, text.c_str() + position, int32_t(stop - position), &r,
                              NSControls::DT_CALCRECT | NSControls::DT_WORDBREAK | NSControls::DT_NOPREFIX |
                                  NSControls::DT_EDITCONTROL | NSControls::DT_NOCLIP,
                              0);
        size.x = std::max(size.x, r.right);
        size.y += r.bottom - r.top;
        position = end;
    }
    return size;
}

// If CheckSkarv throws here, the destructor does not run, so a failed begin is not followed by an
// end.
CDeviceContextScope::CDeviceContextScope(NSSkarv::IDrawTools* tools) : fTools(tools)
{
    CheckSkarv(tools->BeginDeviceContext(&fDC));
}

CDeviceContextScope::~CDeviceContextScope() { fTools->EndDeviceContext(); }

void DrawToolbarButtonFrame(NSSkarv::IDrawTools* tools, const TIntRect& rect, bool hot, bool checked, bool pressed,
                            bool enabled)
{
    if (!enabled)
        return;
    // A hot button is raised until it is pressed or checked, then sunken. A cold one is sunken
    // when checked, raised when only pressed, and otherwise has no edge.
    const uint32_t edge = hot ? ((!pressed && !checked) ? gdi::kBdrRaisedInner : gdi::kBdrSunkenOuter)
                              : (checked ? gdi::kBdrSunkenOuter : (pressed ? gdi::kBdrRaisedInner : 0u));
    CDeviceContextScope scope(tools);
    gdi::TRect r = rect;
    if (edge)
        gdi::DrawEdge(scope.DC(), &r, edge, gdi::kBfRect);
}

void DrawDropDownButtonFrame(NSSkarv::IDrawTools* tools, const TIntRect& rect, bool hot, bool pressed, bool enabled)
{
    if (!enabled)
        return;
    const uint32_t edge = pressed ? gdi::kBdrSunkenOuter : (hot ? gdi::kBdrRaisedInner : 0u);
    if (!edge)
        return;
    CDeviceContextScope scope(tools);
    // The last 15 pixels are the arrow part: a rectangle from 0 to 60 splits into 0 to 45 and 45
    // to 60, each with its own edge.
    gdi::TRect main{rect.left, rect.top, rect.right - 15, rect.bottom};
    gdi::TRect arrow{rect.right - 15, rect.top, rect.right, rect.bottom};
    gdi::DrawEdge(scope.DC(), &main, edge, gdi::kBfRect);
    gdi::DrawEdge(scope.DC(), &arrow, edge, gdi::kBfRect);
}

void DrawRebarBackground(NSSkarv::IDrawTools* tools, const TIntRect& rect)
{
    CDeviceContextScope scope(tools);
    NSControls::FillSysColor(scope.DC(), rect, gdi::kColorBtnFace);
}

void DrawButtonText(NSSkarv::IDrawTools* tools, TIntRect rect, const std::u16string& text, bool shift,
                    uint32_t placement, uint32_t sizeStyle, bool enabled, bool pressedShift)
{
    uint32_t format = 0;
    int32_t by = 0;
    if (placement == 0 || placement == 1) {
        format = NSControls::DT_CENTER | NSControls::DT_VCENTER | NSControls::DT_SINGLELINE;
        by = 1;
    } else if (placement == 2) {
        by = 5;
    }
    // The two shifts add up: placement 0 with both moves the text 2 pixels, placement 2 moves it
    // 6.
    if (shift)
        rect = {rect.left + by, rect.top + by, rect.right + by, rect.bottom + by};
    if (pressedShift)
        rect = {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    CDeviceContextScope scope(tools);
    gdi::HDC dc = scope.DC();
    // Clipped to the rectangle for this text only.
    const bool hadClip = dc->hasClip;
    const gdi::TRegion oldClip = dc->clip;
    const gdi::TRect pixels{rect.left - dc->originX, rect.top - dc->originY, rect.right - dc->originX,
                            rect.bottom - dc->originY};
    // Intersecting with a clip that is already set keeps the text inside the area the caller
    // allowed.
    dc->clip =
        hadClip ? gdi::CombineRegions(oldClip, gdi::RegionFromRect(pixels), gdi::kRgnAnd) : gdi::RegionFromRect(pixels);
    dc->hasClip = true;
    HFONT font = GetDefaultFont(sizeStyle == 88);
    gdi::TRect r = rect;
    if (enabled) {
        NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &r, format,
                              gdi::GetSysColor(gdi::kColorBtnText));
    } else {
        // The light copy goes first, one pixel down and right, so that the shadow-coloured text
        // covers it and leaves only an etched rim.
        gdi::TRect shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &shifted, format,
                              gdi::GetSysColor(gdi::kColorBtnHighlight));
        NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &r, format,
                              gdi::GetSysColor(gdi::kColorBtnShadow));
    }
    dc->clip = oldClip;
    dc->hasClip = hadClip;
}

void DrawIconInRect(NSSkarv::IDrawTools* tools, NSSkarv::TIntPoint position, int32_t size, IIcon* icon, bool enabled,
                    bool selected)
{
    if (!icon || size <= 0)
        return;
    const std::vector<uint32_t> sizes = GetIconSizes(icon);
    // Rounds up to a standard size: 17 gives 32, 40 gives 48, and above 48 gives 128. The picked
    // image is drawn at size by size, so it may be scaled.
    const int32_t bucket = size < 17 ? 16 : size <= 32 ? 32 : size <= 48 ? 48 : 128;
    const int32_t imageSize = PickIconSize(sizes, bucket);
    NSSkarv::INativeImageFactory* factory = nullptr;
    CheckSkarv(GetSkarv()->GetNativeImageFactory(&factory));
    PixelSurface image{};
    if (factory->GetIconImage(icon, uint32_t(imageSize), &image) != NSSkarv::kSkarvSuccess)
        return;
    uint32_t style = NSControls::ILD_TRANSPARENT;
    gdi::TColorRef blend = gdi::GetSysColor(gdi::kColorGrayText);
    if (!enabled)
        style |= NSControls::ILD_BLEND25;
    if (selected) {
        // Applied after the disabled case, so a disabled and selected icon carries both blend
        // flags but takes the highlight colour.
        style |= NSControls::ILD_BLEND50;
        blend = gdi::GetSysColor(gdi::kColorHighlight);
    }
    CDeviceContextScope scope(tools);
    NSControls::DrawImage(scope.DC(), position.x, position.y, size, size, image, style, blend);
}

} // namespace NSViewPackage
