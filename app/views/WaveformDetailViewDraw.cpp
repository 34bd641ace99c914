// The detail view's drawing: frame, ruler, selection, waveform, shading, separator, grid, inner
// shadow, markers, hover line and magnify range, in that order.
#include "app/views/ViewDrawing.h"
#include "app/views/Markers.h"
#include "app/views/PixelBitmap.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformDetailView.h"
#include "app/views/WaveformPainters.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Frames.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

const CColor kShadeColour(255, 255, 255, 180);
constexpr double kSamplePainterBelow = 256; // frames a pixel; from here on the overview is painted

void Blend(NSTrasko::CDrawContext& context, const CRect& rect, const CColor& colour)
{
    if (rect.left < rect.right && rect.top < rect.bottom)
        NSTrasko::BlendFillRect(context, rect, colour);
}

// Rows first .. last - 1 of the spans blended straight onto the context's target with their top-left
// at (left, top) (whole pixels), as drawing them through a bitmap would; false where the target
// is not a plain 32-bit one.
bool BlendSpansOnto(NSTrasko::CDrawContext& context, const CColumnSpans& spans, float left, float top, uint32_t first,
                    uint32_t last)
{
    const NSTrasko::CPoint origin = context.GetOrigin();
    NSTrasko::CDrawContextHDC deviceContext(context);
    const gdi::HDC dc = deviceContext.GetHandle();
    if (!dc || dc->target.bitsPerPixel != 32 || dc->target.hasAlpha || float(dc->originX) != origin.x ||
        float(dc->originY) != origin.y)
        return false;
    spans.BlendRows(first, last, dc->target, int64_t(left) - dc->originX, int64_t(top) - dc->originY,
                    dc->hasClip ? &dc->clip : nullptr);
    return true;
}

} // namespace

TBeatRulerSpan CWaveformDetailView::GetBeatSpan() const
{
    TBeatRulerSpan span;
    span.visibleStart = fVisibleStart;
    if (fInfo.HasLocators()) {
        span.loopStart = fInfo.GetLeftLocator();
        span.loopEnd = fInfo.GetRightLocator();
    } else {
        span.loopStart = 0;
        span.loopEnd = fInfo.GetFrameCount();
    }
    span.loopLength = span.loopEnd - span.loopStart;
    span.framesPerPixel = GetFramesPerPixel();
    span.beatsPerBar = fBeatsPerBar;
    span.beatUnit = fBeatUnit;
    span.bars = fLengthBars;
    span.extraBeats = fLengthBeats;
    return span;
}

void CWaveformDetailView::DrawRulerLane(NSTrasko::CDrawContext& context, const CRect& lane, const CRect& wave,
                                        bool active)
{
    const double fpp = GetFramesPerPixel();
    // Ruler.
    switch (fRulerUnit) {
    case kViewRulerSamples:
        DrawSampleRuler(context, lane, fVisibleStart, fpp, active);
        break;
    case kViewRulerBeats: {
        context.FillRect(CRect(lane.left, lane.bottom - 1, lane.right, lane.bottom), CColor::ButtonShadow());
        CRect narrowed = lane;
        narrowed.left += 10;
        narrowed.right -= 11;
        DrawBeatRuler(context, narrowed, GetBeatSpan(), active, kBeatRulerStyle);
        break;
    }
    default:
        DrawTimeRuler(context, lane, fVisibleStart, fpp, fInfo.GetSampleRate(), active);
        break;
    }

    // Range selection.
    if (fSelectionStart < fSelectionEnd) {
        const double x1 = std::floor(FrameToXExact(fSelectionStart));
        const double x2 = std::ceil(FrameToXExact(fSelectionEnd));
        if (x1 < x2 && x2 >= wave.left && x1 <= wave.right) {
            const CRect outline(float(x1), lane.top, float(x2), lane.bottom - 1);
            NSTrasko::BlendFrameRect(context, outline, CColor(255, 255, 255, 128), 1);
            CRect fill = outline;
            fill.Inset(1);
            Blend(context, fill, CColor(0, 0, 0, 48));
        }
    }
}

void CWaveformDetailView::Draw(NSSkarv::IDrawTools* tools)
{
    if (fVisibleStart == fVisibleEnd)
        return;
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const bool active = IsEnabled();
    const CRect bounds = GetBounds();
    CRect content = bounds;
    content.Inset(NSTrasko::GetListBoxFrameInset());
    const CRect wave = GetWaveArea(false);
    CRect lane = content;
    lane.bottom = lane.top + kRulerLaneHeight;
    const double fpp = GetFramesPerPixel();

    // The waveform, the silence and the markers' band are worked out once, then everything but the
    // markers' pictures is drawn a strip of rows at a time, every layer over a strip before the
    // next strip, so that the strip's pixels stay in the cache. Each pixel meets the same layers in
    // the same order as when each is drawn whole. The ruler lane is the first strip.
    const float far = float(1 << 24);
    const NSTrasko::CPoint origin = context.GetOrigin();
    const auto whole = [&](float v) { return std::fabs(v) < far && v == std::floor(v); };
    const bool striped = fStripRows > 0 && whole(origin.x) && whole(origin.y) && whole(wave.left) && whole(wave.top) &&
                         whole(bounds.top) && whole(bounds.bottom) && whole(lane.bottom);
    const auto drawHead = [&] {
        DrawWaveViewFrame(context, bounds, active);
        DrawRulerLane(context, lane, wave, active);
    };

    std::optional<CColumnSpans> waveSpans;
    if (!fOverview.empty() && wave.GetWidth() >= 1 && wave.GetHeight() >= 1) {
        const uint32_t width = uint32_t(wave.GetWidth()), height = uint32_t(wave.GetHeight());
        TWavePaintStyle style;
        style.layout = fInfo.IsStereo() ? kTwoChannels : kOneChannel;
        style.mix = fViewStereoAsSum ? kChannelsSummed : kChannelsSeparate;
        style.laneGap = kLaneGapWide;
        style.zeroLine = kZeroLine;
        style.lineColour = active ? CColor(88, 112, 146, 255) : CColor(100, 100, 100, 127);
        style.zeroLineColour = active ? CColor(220, 220, 220, 255) : CColor(220, 220, 220, 127);
        style.zoom = fVerticalZoom;
        const CRect local(0, 0, wave.GetWidth(), wave.GetHeight());
        if (fpp < kSamplePainterBelow)
            waveSpans = SampleWaveformSpans(width, height, local, fVisibleStart, fVisibleEnd, style, fSamples);
        else
            waveSpans =
                OverviewWaveformSpans(width, height, local, double(fVisibleStart / int32_t(kOverviewBlockFrames)),
                                      fpp / kOverviewBlockFrames, style, fOverview);
    }
    // The strip of the wave bitmap the spans are written into where they cannot go straight onto
    // the target.
    const auto waveBitmap = [&]() -> CPixelBitmap& {
        const uint32_t width = waveSpans->GetWidth(), height = waveSpans->GetHeight();
        const uint32_t rows = striped ? std::min(fStripRows, height) : height;
        if (!fWaveBitmap || fWaveBitmap->GetWidth() != width || fWaveBitmap->GetHeight() != rows)
            fWaveBitmap = std::make_unique<CPixelBitmap>(width, rows);
        return *fWaveBitmap;
    };

    // Silence under the slices: selected ones when silence-selected is on, and every tail.
    const double count = fInfo.GetFrameCount();
    std::vector<CRect> shades;
    CFrameRangeShading shading(shades, fVisibleStart, fVisibleEnd, wave);
    for (size_t i = 0; i < fSlices.size();) {
        const CSlice& slice = fSlices[i];
        size_t next = i + 1;
        while (next < fSlices.size() && fSlices[next].IsMuted())
            ++next;
        const double p = slice.GetPosition();
        const double q = next < fSlices.size() ? double(fSlices[next].GetPosition()) : count;
        if (fSilenceSelected && slice.IsSelected())
            shading.Add(p, q);
        if (!(i == 0 && slice.IsMuted()) && p + slice.GetLength() < q)
            shading.Add(p + slice.GetLength(), q);
        i = next;
    }
    shading.Finish();

    // Markers: play position, slices, then the locators on top.
    const CRect markerArea(wave.left, content.top + 1, wave.right, wave.bottom);
    const float baseline = lane.bottom - 1;
    std::vector<TMarkerPlace> markers;
    const auto addMarker = [&](int32_t kind, int32_t frame) {
        if (frame >= fVisibleStart && frame <= fVisibleEnd)
            markers.push_back({kind, float(FrameToX(frame))});
    };
    addMarker(kMarkerPlayPosition, fPlayPosition);
    for (const CSlice& slice : fSlices)
        addMarker(GetSliceMarkerKind(slice), slice.GetPosition());
    if (fInfo.HasLocators()) {
        addMarker(kMarkerLeftLocator, int32_t(fInfo.GetLeftLocator()));
        addMarker(kMarkerRightLocator, int32_t(fInfo.GetRightLocator()));
    }
    CMarkerRun markerRun(context, markers, markerArea, baseline, kMarkerVariantDetail, active);

    // Then outside the loop.
    if (fInfo.HasLocators()) {
        CFrameRangeShading outsideShading(shades, fVisibleStart, fVisibleEnd, wave);
        if (fInfo.GetLeftLocator() > 0)
            outsideShading.Add(0, fInfo.GetLeftLocator());
        outsideShading.Finish();
        if (fInfo.GetRightLocator() < fInfo.GetFrameCount())
            outsideShading.Add(fInfo.GetRightLocator(), count);
        outsideShading.Finish();
    }
    // All of the shading over the rows [from, to).
    const auto shade = [&](float from, float to) {
        for (const CRect& rect : shades)
            Blend(context, CRect(rect.left, std::max(rect.top, from), rect.right, std::min(rect.bottom, to)),
                  kShadeColour);
    };

    CRect below = content;
    below.top += kRulerLaneHeight;
    // Where the markers' band lies below everything drawn between the shading and the band (the
    // channel separator's row, the inner shadow, the beat grid), the shading is blended with the
    // band in one pass; rows [foldTop, foldBottom) without the separator's row.
    float foldTop = 0, foldBottom = 0, separatorTop = 0, separatorBottom = 0;
    if (striped && fRulerUnit != kViewRulerBeats && markerRun.HasBand() && !shades.empty()) {
        foldTop = std::max(markerRun.GetBandTop(), below.top + 2);
        foldBottom = markerArea.bottom;
        bool foldable = whole(foldTop) && whole(foldBottom);
        for (const CRect& rect : shades) {
            foldTop = std::max(foldTop, rect.top);
            foldBottom = std::min(foldBottom, rect.bottom);
            // The inner shadow's two columns come between on every row.
            foldable = foldable && whole(rect.top) && whole(rect.bottom) &&
                       (rect.right <= below.left || rect.left >= below.left + 2);
        }
        if (fInfo.IsStereo() && !fViewStereoAsSum) {
            separatorTop = below.top + std::floor(below.GetHeight() / 2) - 1;
            separatorBottom = separatorTop + 1;
            foldable = foldable && whole(separatorTop);
        }
        if (!foldable || foldTop >= foldBottom || !markerRun.FoldFills(context, shades, kShadeColour))
            foldTop = foldBottom = 0;
    }
    // Rows [from, to) split into runs inside and outside the folded rows, in order.
    const auto eachRun = [&](float from, float to, auto&& run) {
        const float edges[] = {foldTop, std::clamp(separatorTop, foldTop, foldBottom),
                               std::clamp(separatorBottom, foldTop, foldBottom), foldBottom};
        float at = from;
        for (int i = 0; i < 4 && at < to; ++i) {
            const float edge = std::clamp(edges[i], at, to);
            if (at < edge)
                run(at, edge, i % 2 == 1);
            at = edge;
        }
        if (at < to)
            run(at, to, false);
    };
    const auto drawStrip = [&](float top, float bottom) {
        if (waveSpans && top < wave.bottom && bottom > wave.top) {
            // The strip's rows of the wave bitmap, drawn where the whole bitmap's would be.
            const uint32_t first = uint32_t(std::max(0.0, double(top) - double(wave.top)));
            const uint32_t last = uint32_t(std::min(double(waveSpans->GetHeight()), double(bottom) - double(wave.top)));
            // Spans that cover much of the strip go straight onto the target.
            if (!striped || !waveSpans->CoversMuch(first, last) ||
                !BlendSpansOnto(context, *waveSpans, wave.left, wave.top, first, last)) {
                CPixelBitmap& bitmap = waveBitmap();
                for (uint32_t from = first; from < last; from += bitmap.GetHeight()) {
                    const uint32_t to = std::min(last, from + bitmap.GetHeight());
                    bitmap.WriteStrip(*waveSpans, from, to);
                    bitmap.DrawPartAt(context, wave.left, wave.top + float(from),
                                      CRect(0, 0, float(bitmap.GetWidth()), float(to - from)));
                }
            }
        }
        if (foldTop < foldBottom) {
            eachRun(top, bottom, [&](float from, float to, bool folded) {
                if (!folded)
                    shade(from, to);
            });
        } else {
            for (const CRect& rect : shades)
                Blend(context, rect, kShadeColour);
        }
        if (fInfo.IsStereo() && !fViewStereoAsSum)
            DrawChannelSeparator(context, below);
        if (fRulerUnit == kViewRulerBeats)
            DrawBeatRuler(context, wave, GetBeatSpan(), active, kBeatGridStyle);
        // Inner shadow along the top and left.
        Blend(context, CRect(below.left, below.top, below.right, below.top + 1), CColor(0, 0, 0, 64));
        Blend(context, CRect(below.left, below.top + 1, below.left + 1, below.bottom), CColor(0, 0, 0, 64));
        Blend(context, CRect(below.left + 1, below.top + 1, below.right, below.top + 2), CColor(0, 0, 0, 32));
        Blend(context, CRect(below.left + 1, below.top + 2, below.left + 2, below.bottom), CColor(0, 0, 0, 32));
        if (foldTop < foldBottom) {
            eachRun(top, bottom, [&](float from, float to, bool folded) {
                if (folded)
                    markerRun.DrawShadedBand(context, from, to);
                else
                    markerRun.DrawBand(context, from, to);
            });
        } else {
            markerRun.DrawBand(context, top, bottom);
        }
    };
    if (striped) {
        // Strips on whole rows, the first (the head) and the last open-ended: every row in exactly
        // one. The ruler lane's drawing stays within its rows.
        const float rows = float(fStripRows);
        for (float top = -far; top < far;) {
            const float bottom = top == -far ? lane.bottom : top + rows >= bounds.bottom ? far : top + rows;
            NSTrasko::CScopedClip strip(context, CRect(-far, top, far, bottom));
            if (!strip.IsEmpty()) {
                if (top == -far)
                    drawHead();
                else
                    DrawWaveViewFrame(context, bounds, active);
                drawStrip(top, bottom);
            }
            top = bottom;
        }
    } else {
        drawHead();
        drawStrip(-far, far);
    }
    markerRun.DrawRest(context);

    // The pen's hover line.
    if (fHoverFrame >= 0) {
        const float x = float(FrameToX(fHoverFrame));
        Blend(context, CRect(x, wave.top, x + 1, wave.bottom), CColor(0, 0, 0, 64));
        const float left = std::min(x + 1, fHoverPoint.x);
        const float right = std::max(x, fHoverPoint.x);
        Blend(context, CRect(left, fHoverPoint.y, right, fHoverPoint.y + 1), CColor(0, 0, 0, 32));
    }

    // The magnifier's range.
    if (fMagnifyStart != fMagnifyEnd) {
        CRect range(float(FrameToX(fMagnifyStart)), wave.top + 4, float(FrameToX(fMagnifyEnd)), wave.bottom - 4);
        Blend(context, range, CColor(0, 0, 0, 48));
    }
}

} // namespace NSTavorin
