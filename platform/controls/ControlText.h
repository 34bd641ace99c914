#pragma once

// Fonts and text for the controls and the widgets drawn beside them: font
// objects made from a classic font description, text extents, and DrawText
// with the classic format flags, over the pixel library's text.

#include <cstdint>

#include "platform/gdi/Gdi.h"

namespace NSControls {

struct LOGFONTW
{
    int32_t lfHeight; // negative: the character height in pixels; positive: the cell height
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight; // 400 normal, 700 bold
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char16_t lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);

struct TFontObject;
using HFONT = const TFontObject*;

// Null when the description is unusable (no face, a height of 0 or beyond 1000 pixels).
HFONT CreateFontIndirectW(const LOGFONTW* description);
void DeleteFont(HFONT font);
// The font a control draws with until it is given one: 8 points at 96 dpi.
HFONT GetDefaultControlFont();
// What a font was made from.
bool GetFontDescription(HFONT font, LOGFONTW* description);

struct TTextSize
{
    int32_t cx{0};
    int32_t cy{0};
};

// The width of the text on one line (line breaks measured as any character) and the line height.
// count -1: up to the terminating NUL.
bool GetTextExtentPoint32W(HFONT font, const char16_t* text, int32_t count, TTextSize* size);
int32_t GetFontLineHeight(HFONT font);
int32_t GetFontAscent(HFONT font);

// DrawText formats.
enum : uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
};

// Draws text into rect (logical coordinates of the device context) with the
// colour, or with DT_CALCRECT only measures: rect's right and bottom become
// those of the text's bounding box (at most the width when word breaking).
// Answers the height of the text. A null device context measures only.
int32_t DrawTextW(gdi::HDC dc, HFONT font, const char16_t* text, int32_t count, gdi::TRect* rect, uint32_t format,
                  gdi::TColorRef colour);

// The left edges of every character of one line and its end: count + 1 positions.
void GetCharacterPositions(HFONT font, const char16_t* text, int32_t count, int32_t* positions);

} // namespace NSControls
