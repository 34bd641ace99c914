// Operations on the pixels of in-memory bitmaps: faded copies, colour keying, fills, copies, a
// quarter turn, bitmaps from raw bytes, any image rendered into a plain 32-bit bitmap.
// The 32-bit operations refuse bitmaps of other depths (XUnsupportedFormat); copies are clipped
// to both bitmaps.
#pragma once

#include "gui/graphics/CVRAMBitmap.h"

#include "framework/CColor.h"
#include "framework/CRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

// An RGBA copy whose alpha is the source's scaled by alpha / 255 (a uniform alpha for sources
// that are not 32-bit).
std::shared_ptr<CVRAMBitmap> CreateFadedBitmap(const CVRAMBitmap& source, uint8_t alpha);
// Pixels whose colour is not the key move halfway to the colour.
void BlendPixelsExcept(CVRAMBitmap& bitmap, const TRGBTriple& key, const TRGBTriple& colour);
void ReplaceColour(CVRAMBitmap& bitmap, const TRGBTriple& newColour, const TRGBTriple& oldColour);
TRGBTriple GetBottomLeftColour(const CVRAMBitmap& bitmap);
void ReplaceBackgroundColour(CVRAMBitmap& bitmap, const TRGBTriple& newColour);
// Every byte of the pixels becomes 0 (any depth).
void ClearPixels(CVRAMBitmap& bitmap);
// Red, green and blue of every pixel; alpha kept.
void FillColour(CVRAMBitmap& bitmap, const TRGBTriple& colour);
void CopyPixels(const CVRAMBitmap& source, int32_t sourceX, int32_t sourceY, CVRAMBitmap& target, int32_t targetX,
                int32_t targetY, int32_t width, int32_t height);
std::unique_ptr<CVRAMBitmap> CopyRectToNewBitmap(const CVRAMBitmap& source, const CRect& rect);
// A quarter turn anticlockwise: source (sx + j, sy + i) to target (tx + i, ty + width - 1 - j).
void CopyPixelsRotated(const CVRAMBitmap& source, int32_t sourceX, int32_t sourceY, CVRAMBitmap& target,
                       int32_t targetX, int32_t targetY, int32_t width, int32_t height);
std::unique_ptr<CVRAMBitmap> RotateBitmap(const CVRAMBitmap& source);
// The bottom-left colour becomes transparent white, everything else opaque.
std::unique_ptr<CVRAMBitmap> MakeBackgroundTransparent(const CVRAMBitmap& source);
// Adds 10 to every index of an 8-bit bitmap, wrapping.
void OffsetPaletteIndexes(CVRAMBitmap& bitmap);
// Red, green, blue, alpha per pixel, rows from the top; too few bytes throw std::out_of_range.
std::shared_ptr<CVRAMBitmap> CreateRGBAFromBytes(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height);
std::unique_ptr<CVRAMBitmap> RenderTo32BitBitmap(const CABCImage& image);

} // namespace NSTrasko
