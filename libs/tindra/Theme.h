#pragma once

// Theme, dpi and fonts: visual styles are never active here, so every widget
// takes the classic drawing; sizes follow the screen's dpi for size style 88;
// one default interface font, replaceable by the host.

#include <cstdint>
#include <string>

#include "libs/tindra/TindraSupport.h"
#include "platform/controls/ControlText.h"

namespace NSViewPackage {

using NSControls::HFONT;

// Always false: the classic look is the only one.
bool IsThemed();
// Nothing is cached while themes are off.
void ClearThemeCache();

int32_t GetScreenDpi();
int32_t ScaleByDpi(int32_t value);
int32_t ScaleForDpi(bool scaled, int32_t value);
inline int32_t ScaleForStyle(uint32_t sizeStyle, int32_t value) { return ScaleForDpi(sizeStyle == 88, value); }

// -ScaleForDpi(scaled, points at 96 dpi) pixels high, the face cut to 31 characters.
HFONT CreateUIFont(const std::u16string& face, int32_t points, bool scaled);
HFONT GetDefaultFont(bool scaled);
// An empty face restores the system's entry; the size is then ignored.
void SetDefaultFont(const std::u16string& face, uint32_t points);
std::u16string GetDefaultFontFace();
uint32_t GetDefaultFontSize();

// The width and height of a text in a font.
NSSkarv::TIntPoint GetTextExtent(HFONT font, const std::u16string& text);
// The width of a text in the default font of the size style.
int32_t GetStyleTextWidth(const std::u16string& text, uint32_t sizeStyle);
// The index just after the next line break ("\r\n", "\r", "\n", U+2029, U+2028) from start, or -1.
int32_t FindNextLineBreak(const std::u16string& text, int32_t start);
// Each line measured word-wrapped to the width limit: the widest line and the sum of the heights.
NSSkarv::TIntPoint GetMultiLineTextSize(const std::u16string& text, HFONT font, int32_t widthLimit);

// ---- Classic drawing of the widgets the window library draws ----
void DrawToolbarButtonFrame(NSSkarv::IDrawTools* tools, const TIntRect& rect, bool hot, bool checked, bool pressed,
                            bool enabled);
void DrawDropDownButtonFrame(NSSkarv::IDrawTools* tools, const TIntRect& rect, bool hot, bool pressed, bool enabled);
void DrawRebarBackground(NSSkarv::IDrawTools* tools, const TIntRect& rect);
// placement 0 or 1: centred with a 1-pixel shift; 2: top left with a 5-pixel shift; else no shift.
void DrawButtonText(NSSkarv::IDrawTools* tools, TIntRect rect, const std::u16string& text, bool shift,
                    uint32_t placement, uint32_t sizeStyle, bool enabled, bool pressedShift);
void DrawIconInRect(NSSkarv::IDrawTools* tools, NSSkarv::TIntPoint position, int32_t size, IIcon* icon, bool enabled,
                    bool selected);

// Begins the tools' device context and ends it on every way out.
class CDeviceContextScope
{
public:
    explicit CDeviceContextScope(NSSkarv::IDrawTools* tools);
    ~CDeviceContextScope();
    CDeviceContextScope(const CDeviceContextScope&) = delete;
    CDeviceContextScope& operator=(const CDeviceContextScope&) = delete;
    gdi::HDC DC() const { return fDC; }

private:
    NSSkarv::IDrawTools* fTools;
    gdi::HDC fDC{nullptr};
};

} // namespace NSViewPackage
