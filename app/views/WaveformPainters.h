#pragma once
// The painters the waveform views share: waveform columns from the overview or the samples into
// an off-screen bitmap, shading of frame ranges, the view frame, the channel separator and the
// markers with their lines and glow.
#include "app/views/PixelBitmap.h"

#include "engine/CSampleFrames.h"
#include "framework/CColor.h"
#include "framework/CRect.h"

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

namespace NSTrasko {
class CDrawContext;
}

namespace NSTavorin {

enum EChannelLayout : int32_t { kTwoChannels = 883, kOneChannel = 884 };
enum EChannelMix : int32_t { kChannelsSummed = 13, kChannelsSeparate = 14 };
enum ELaneGap : int32_t { kLaneGapWide = 55, kLaneGapNarrow = 56 };
enum EZeroLineFlag : int32_t { kZeroLine = 222, kNoZeroLine = 0 };

constexpr uint32_t kOverviewBlockFrames = 256;

struct TWavePaintStyle
{
    int32_t layout{kOneChannel};
    int32_t mix{kChannelsSeparate};
    int32_t laneGap{kLaneGapWide};
    int32_t zeroLine{kZeroLine};
    NSTrasko::CColor lineColour;
    NSTrasko::CColor zeroLineColour;
    double zoom{1.0};
};

// Columns 0 .. width - 1 of the bitmap, from the overview's (minimum, maximum) pairs per block
// (two pairs per block, left then right, for two channels); stops at the data's last block.
void PaintOverviewWaveform(CPixelBitmap& bitmap, const NSTrasko::CRect& rect, double firstBlock, double blocksPerPixel,
                           const TWavePaintStyle& style, const std::vector<float>& overview);
// From the samples over the visible frames [start, end); a vector holds them interleaved for two
// channels (the style's layout says how many).
void PaintSampleWaveform(CPixelBitmap& bitmap, const NSTrasko::CRect& rect, double start, double end,
                         const TWavePaintStyle& style, const CSampleFrames& samples);
void PaintSampleWaveform(CPixelBitmap& bitmap, const NSTrasko::CRect& rect, double start, double end,
                         const TWavePaintStyle& style, const std::vector<float>& samples);
// What the two painters write into a bitmap of the given size, to be written later.
CColumnSpans OverviewWaveformSpans(uint32_t bitmapWidth, uint32_t bitmapHeight, const NSTrasko::CRect& rect,
                                   double firstBlock, double blocksPerPixel, const TWavePaintStyle& style,
                                   const std::vector<float>& overview);
CColumnSpans SampleWaveformSpans(uint32_t bitmapWidth, uint32_t bitmapHeight, const NSTrasko::CRect& rect, double start,
                                 double end, const TWavePaintStyle& style, const CSampleFrames& samples);

// Blends the colour over [from, to) in x, both ends rounded up, within the rectangle.
void ShadeFrameRange(NSTrasko::CDrawContext& context, double from, double to, double start, double end,
                     const NSTrasko::CRect& rect, const NSTrasko::CColor& colour);
void ShadeSilence(NSTrasko::CDrawContext& context, double start, double end, double from, double to,
                  const NSTrasko::CRect& rect);

// ShadeFrameRange for a run of ranges of one colour over one rectangle, in order: a range whose
// pixels begin where the previous one's end is joined to it and filled with it (the same pixels,
// since joined spans never overlap), which saves a fill a range when many slices are visible.
class CFrameRangeShading
{
public:
    CFrameRangeShading(NSTrasko::CDrawContext& context, double start, double end, const NSTrasko::CRect& rect,
                       const NSTrasko::CColor& colour)
        : fContext(&context), fStart(start), fEnd(end), fRect(rect), fColour(colour)
    {}
    // Keeps the rectangles it would fill, in order, to be filled later.
    CFrameRangeShading(std::vector<NSTrasko::CRect>& into, double start, double end, const NSTrasko::CRect& rect)
        : fInto(&into), fStart(start), fEnd(end), fRect(rect)
    {}
    void Add(double from, double to);
    // Fills what is still open; call it before drawing anything else.
    void Finish();

private:
    NSTrasko::CDrawContext* fContext{nullptr};
    std::vector<NSTrasko::CRect>* fInto{nullptr};
    double fStart, fEnd;
    NSTrasko::CRect fRect;
    NSTrasko::CColor fColour;
    bool fOpen{false};
    float fLeft{0}, fRight{0};
};

// The list-box frame over the bounds; answers its inside.
NSTrasko::CRect DrawWaveViewFrame(NSTrasko::CDrawContext& context, const NSTrasko::CRect& bounds, bool active);
void DrawChannelSeparator(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect);

// The picture of a marker kind, or the no-bitmap ID for a kind without one.
NSTrasko::CBitmapID GetMarkerBitmap(int32_t kind, int32_t variant, NSTrasko::CPoint& hotSpot);
void DrawMarkerAt(NSTrasko::CDrawContext& context, int32_t kind, float x, const NSTrasko::CRect& rect, float baseline,
                  int32_t variant, bool active);

struct TMarkerPlace
{
    int32_t kind{0};
    float x{0};
};
// DrawMarkerAt for each marker in turn, with the same pixels; the rows where every marker's
// glow and line look the same go row by row instead of marker by marker.
void DrawMarkers(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, const NSTrasko::CRect& rect,
                 float baseline, int32_t variant, bool active);

// DrawMarkers in two steps, so that the band (the rows below every picture and every line's top,
// where each column meets the same glows and lines on every row) can be drawn a few rows at a
// time: DrawBand for rows, then DrawRest once every row of the band is drawn. The markers are
// kept by reference. Positions between pixels, a target with alpha or more than eight blends on
// one column leave no band: DrawRest then draws every marker one by one.
class CMarkerRun
{
public:
    CMarkerRun(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, const NSTrasko::CRect& rect,
               float baseline, int32_t variant, bool active);
    bool HasBand() const { return fBandWidth > 0; }
    // The first row of the band (the context's coordinates).
    float GetBandTop() const { return fBandTop; }
    // The band's rows from top to bottom (the context's coordinates, whole pixels).
    void DrawBand(NSTrasko::CDrawContext& context, float top, float bottom) const;
    void DrawRest(NSTrasko::CDrawContext& context) const;

    // Fills of one colour each over whole columns (the rectangles' rows are the caller's to
    // match) that are drawn just before the band on some of its rows: worked out with the band,
    // so that DrawShadedBand draws the fills and the band in one pass, the same pixels as
    // BlendFillRect of each rectangle in turn and then DrawBand. False where they cannot be
    // (no band, edges between pixels, too many blends on one column).
    bool FoldFills(NSTrasko::CDrawContext& context, const std::vector<NSTrasko::CRect>& rects,
                   const NSTrasko::CColor& colour);
    void DrawShadedBand(NSTrasko::CDrawContext& context, float top, float bottom) const;

private:
    bool PlanBand(NSTrasko::CDrawContext& context);
    // The band's column layers, the fills' blends first in each column they cover.
    bool PlanLayers(int32_t targetWidth, const std::vector<NSTrasko::CRect>& fills, const NSTrasko::CColor& colour,
                    gdi::TColumnLayers& layers) const;
    void BlendBand(NSTrasko::CDrawContext& context, float top, float bottom, const gdi::TColumnLayers& layers) const;
    bool DrawAboveDirect(NSTrasko::CDrawContext& context) const;

    const std::vector<TMarkerPlace>& fMarkers;
    NSTrasko::CRect fRect;
    float fBaseline;
    int32_t fVariant;
    bool fActive;
    float fBandTop{0};
    int32_t fOriginX{0}, fOriginY{0};
    int64_t fBandWidth{0};
    int32_t fTargetWidth{0};
    gdi::TColumnLayers fBand, fShadedBand;
};

} // namespace NSTavorin
