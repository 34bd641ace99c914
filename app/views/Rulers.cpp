/*
 * Works out where the ticks and labels of time, sample, beat and amplitude rulers fall, and paints
 * them. The Get functions turn a rectangle and a visible range into a list of ticks or labels
 * without drawing; the Draw functions walk that list, so spacing and wording are decided in the
 * former. Time and sample rulers share one generator of evenly spaced ticks, while the beat ruler
 * has its own because its steps come from dividing up a loop. The view at the end keeps the wave
 * area, zoom and channel choice, asks for a repaint when a setter changes one of them, and reads
 * all three in Draw.
 */
#include "app/views/Rulers.h"

#include "app/views/ViewDrawing.h"
#include "gui/glue/SkarvCalls.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Fonts.h"
#include "gui/graphics/Frames.h"

#include "base/TextFormatting.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTextPackage::FormatFloat;
using NSTextPackage::kNumberPunctuation_Locale;
using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

constexpr float kTickOrigin = 10;       // the waveform's left margin
constexpr double kMinimumTickGap = 40;  // pixels between labels at least
constexpr float kLabelWidth = 36;       // from 4 pixels right of the tick to 40
constexpr double kBeatTickShare = 0.67; // a beat tick leaves this share of the lane free

const NSTrasko::CFontSpec& LabelFont() { return NSTrasko::GetSystemFontSpec(NSTrasko::kSmallFontKind); }

std::u16string Replace(const char16_t* pattern, const std::u16string& value)
{
    return NSTextPackage::ReplaceParameters(pattern, {value});
}

// Ticks at the multiples of step, where s is the value at the left margin and p the value per
// pixel, both in the unit of step. The label callback gets the tick's value in that unit. A p or
// step that is zero, negative or NaN gives no ticks, which also keeps the loop finite.
template <class TLabel>
std::vector<TRulerTick> LinearTicks(const CRect& rect, double s, double p, double step, TLabel label)
{
    std::vector<TRulerTick> ticks;
    if (!(p > 0) || !(step > 0))
        return ticks;
    // The margin counts on both sides: the last tick may stand 10 pixels short of the right edge.
    // A rectangle narrower than 20 pixels puts last below s, so the list stays empty.
    const double last = (double(rect.GetWidth()) - 20) * p + s;
    const double x0 = double(rect.left) + kTickOrigin;
    // Each value is k times step rather than a running sum, so rounding errors do not build up
    // along the ruler.
    for (double k = std::ceil(s / step);; ++k) {
        const double t = k * step;
        if (t > last)
            break;
        ticks.push_back({int32_t(std::floor((t - s) / p) + x0), kTickBar, label(t)});
    }
    return ticks;
}

void DrawLabel(NSTrasko::CDrawContext& context, float x, const CRect& rect, const std::u16string& text)
{
    // Sixteenth ticks carry no label and end here.
    if (text.empty())
        return;
    // The box ends 40 pixels right of the tick, which is the minimum gap, so labels spaced by that
    // gap do not run into each other.
    const CRect box(x + 4, rect.top + 1, x + 4 + kLabelWidth, rect.top + 1 + GetRulerTextHeight());
    context.DrawText(box, text, NSTrasko::kTextAlignLeft, 0, LabelFont(), CColor::ButtonText());
}

void DrawLinearRuler(NSTrasko::CDrawContext& context, const CRect& rect, const std::vector<TRulerTick>& ticks)
{
    DrawRulerBaseLine(context, rect);
    for (const TRulerTick& tick : ticks) {
        const float x = float(tick.x);
        context.DrawLine(x, rect.top, x, rect.bottom - 1, CColor::ButtonShadow(), 1);
        DrawLabel(context, x, rect, tick.label);
    }
}

// "bar.beat", both counted from 1; a bar of ten beats or more keeps its beats apart from the
// next bar's (1.10, not 2.0).
std::u16string BeatLabel(int64_t bar, int64_t beat)
{
    if (beat < 9)
        return FormatFloat(double(bar + 1) + double(beat + 1) / 10.0, 1, kNumberPunctuation_Locale);
    // The bar with its decimal separator, as for a beat below ten, then the beat's digits.
    std::u16string label = FormatFloat(double(bar + 1) + 0.1, 1, kNumberPunctuation_Locale);
    label.pop_back();
    return label + NSTextPackage::FormatInteger(beat + 1, NSTextPackage::kNumberPunctuation_NoGrouping);
}

} // namespace

float GetRulerTextHeight()
{
    // Measured on the first call and kept from then on, so a later change of the system font does
    // not alter it.
    static const float height = NSTrasko::CViewFontAndTextMeasurer().GetFontMetrics(LabelFont()).lineHeight;
    return height;
}

std::vector<TRulerTick> GetTimeRulerTicks(const CRect& rect, double visibleStart, double framesPerPixel,
                                          double sampleRate)
{
    if (!(sampleRate > 0))
        return {};
    // From here on everything is in milliseconds: p per pixel, s at the left margin. At 441 frames
    // per pixel and 44100 Hz, p is 10, the gap w is 400, and the step becomes 1000: a label every
    // 100 pixels, in whole seconds.
    const double p = framesPerPixel / sampleRate * 1000;
    const double s = visibleStart / sampleRate * 1000;
    const double w = kMinimumTickGap * p;
    // Ten minutes, kept when even one minute is narrower than the minimum gap.
    double step = 600000;
    for (double candidate : {1.0, 10.0, 100.0, 1000.0, 10000.0, 60000.0})
        if (candidate >= w) {
            step = candidate;
            break;
        }
    // Just enough decimals of a second to tell neighbouring labels apart: a step of 10 ms needs
    // two, a step of 100 ms one.
    const uint32_t decimals = step < 10 ? 3 : step < 100 ? 2 : step < 1000 ? 1 : 0;
    return LinearTicks(rect, s, p, step, [&](double t) {
        if (step >= 60000)
            return Replace(u"^0 m", FormatFloat(t / 60000, 0, kNumberPunctuation_Locale));
        return FormatFloat(t / 1000, decimals, kNumberPunctuation_Locale);
    });
}

std::vector<TRulerTick> GetSampleRulerTicks(const CRect& rect, double visibleStart, double framesPerPixel)
{
    // The smallest step at least this many frames wide wins. At 100 frames per pixel w is 4000, so
    // the step is 5000 and the labels read 5k, 10k and so on, 50 pixels apart.
    const double w = kMinimumTickGap * framesPerPixel;
    double step = 50000000;
    for (double candidate : {10.0, 50.0, 100.0, 500.0, 1000.0, 5000.0, 10000.0, 50000.0, 100000.0, 500000.0, 1000000.0,
                             5000000.0, 10000000.0})
        if (candidate >= w) {
            step = candidate;
            break;
        }
    return LinearTicks(rect, visibleStart, framesPerPixel, step, [&](double t) {
        if (step < 1000)
            return Replace(u"^0", FormatFloat(t, 0, kNumberPunctuation_Locale));
        if (step <= 500000)
            return Replace(u"^0k", FormatFloat(t * 0.001, 0, kNumberPunctuation_Locale));
        return Replace(u"^0M", FormatFloat(t * 0.000001, 0, kNumberPunctuation_Locale));
    });
}

std::vector<TRulerTick> GetBeatRulerTicks(const CRect& rect, const TBeatRulerSpan& span)
{
    std::vector<TRulerTick> ticks;
    // Beats in the whole loop; n below is the same length in sixteenths. Two bars of 4/4 give b =
    // 8 and n = 32.
    const int64_t b = int64_t(span.beatsPerBar) * span.bars + span.extraBeats;
    if (b <= 0 || span.beatUnit == 0 || !(span.framesPerPixel > 0))
        return ticks;
    const int64_t n = (b * 16) / span.beatUnit;
    if (n <= 0)
        return ticks;
    enum { kSixteenths, kBeats, kBars } level = kSixteenths;
    // The step is a share of the loop's length, so the grid fits the loop whatever its tempo. The
    // finest level whose ticks are at least 40 pixels apart is used; bars are the last resort and
    // are taken even when they stand closer.
    double step = span.loopLength / double(n);
    if (step / span.framesPerPixel < kMinimumTickGap) {
        step = span.loopLength / double(b);
        level = kBeats;
        if (step / span.framesPerPixel < kMinimumTickGap) {
            step *= span.beatsPerBar;
            level = kBars;
        }
    }
    if (!(step > 0))
        return ticks;
    // Starting no earlier than the loop keeps i, and with it k, from going negative, which the
    // divisions below rely on.
    const double start = std::max(span.visibleStart, span.loopStart);
    const double end = std::min(span.loopEnd, span.visibleStart + double(rect.GetWidth()) * span.framesPerPixel);
    if (start > end)
        return ticks;
    for (double i = std::ceil((start - span.loopStart) / step);; ++i) {
        const double t = i * step + span.loopStart;
        // The end is exclusive, so no tick for a following bar appears at the loop's end.
        if (!(t < end))
            break;
        // Adding a half rounds to the nearest step; plain truncation could lose one when the
        // division lands a hair below a whole number.
        const int64_t k = int64_t((t - span.loopStart) / step + 0.5);
        TRulerTick tick;
        // Measured from the rectangle's left edge, without the 10 pixel margin of the time and
        // sample rulers.
        tick.x = int32_t(std::floor((t - span.visibleStart) / span.framesPerPixel) + double(rect.left));
        if (level == kBars) {
            tick.kind = kTickBar;
            tick.label = FormatFloat(double(k + 1), 0, kNumberPunctuation_Locale);
        } else {
            int64_t beatIndex = k;
            bool onBeat = true;
            if (level == kSixteenths) {
                // The beat this sixteenth falls in, then converted back to see whether it is where
                // that beat starts. With beat unit 4, k = 5 gives beat 1, which starts at
                // sixteenth 4, so it is off the beat; k = 4 is on it.
                beatIndex = (int64_t(span.beatUnit) * k) / 16;
                onBeat = k == (beatIndex * 16) / span.beatUnit;
            }
            if (onBeat) {
                const int64_t bar = beatIndex / span.beatsPerBar;
                const int64_t beat = beatIndex % span.beatsPerBar;
                tick.kind = beat == 0 ? kTickBar : kTickBeat;
                tick.label = BeatLabel(bar, beat);
            } else {
                tick.kind = kTickSixteenth;
            }
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

std::vector<TScaleLabel> GetAmplitudeScaleLabels(const CRect& rect, double zoom)
{
    std::vector<TScaleLabel> labels;
    const double half = double(rect.GetHeight()) / 2;
    // Distance of full scale from the centre line. Each halving is 6 decibels less, and levels
    // zoomed out of the rectangle are skipped until three pairs fit. With height 100 and zoom 4, d
    // runs 200, 100, 50, so the first pair, at the edges, reads -12.
    double d = half * zoom;
    int32_t value = 0;
    // The guard ends the loop when d never comes within half, as with a NaN or infinite zoom.
    for (int pairs = 0, guard = 0; pairs < 3 && guard < 64; ++guard) {
        if (d <= half) {
            labels.push_back({int32_t(std::floor(rect.top + half - d)), value});
            labels.push_back({int32_t(std::floor(rect.top + half + d)), value});
            ++pairs;
        }
        d /= 2;
        value -= 6;
    }
    return labels;
}

void DrawRulerBaseLine(NSTrasko::CDrawContext& context, const CRect& rect)
{
    context.DrawLine(rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, CColor::ButtonShadow(), 1);
}

void DrawTimeRuler(NSTrasko::CDrawContext& context, const CRect& rect, double visibleStart, double framesPerPixel,
                   double sampleRate, bool)
{
    DrawLinearRuler(context, rect, GetTimeRulerTicks(rect, visibleStart, framesPerPixel, sampleRate));
}

void DrawSampleRuler(NSTrasko::CDrawContext& context, const CRect& rect, double visibleStart, double framesPerPixel,
                     bool)
{
    DrawLinearRuler(context, rect, GetSampleRulerTicks(rect, visibleStart, framesPerPixel));
}

// Grid style paints translucent one-pixel lines over the full height without labels, fainter for
// lesser ticks. Otherwise sixteenths leave no mark, and the base line is not drawn here.
void DrawBeatRuler(NSTrasko::CDrawContext& context, const CRect& rect, const TBeatRulerSpan& span, bool, int32_t style)
{
    for (const TRulerTick& tick : GetBeatRulerTicks(rect, span)) {
        const float x = float(tick.x);
        if (style == kBeatGridStyle) {
            const uint8_t alpha = tick.kind == kTickBar ? 180 : tick.kind == kTickBeat ? 92 : 32;
            NSTrasko::BlendFillRect(context, CRect(x, rect.top, x + 1, rect.bottom), CColor(0, 0, 0, alpha));
            continue;
        }
        DrawLabel(context, x, rect, tick.label);
        if (tick.kind == kTickBar)
            context.DrawLine(x, rect.top, x, rect.bottom - 1, CColor::ButtonShadow(), 1);
        else if (tick.kind == kTickBeat)
            context.DrawLine(x, rect.top, x,
                             rect.bottom - 1 - std::floor(float(double(rect.GetHeight()) * kBeatTickShare)),
                             CColor::ButtonShadow(), 1);
    }
}

void DrawAmplitudeScales(NSTrasko::CDrawContext& context, const CRect& rect, int32_t layout, int32_t mix, bool active,
                         double zoom)
{
    if (layout == kTwoChannels && mix == kChannelsSeparate) {
        // Two equal scales with 16 pixels between them: a height of 200 gives 0 to 92 and 108 to
        // 200.
        const float height = std::floor(rect.GetHeight() / 2) - 8;
        const CRect first(rect.left, rect.top, rect.right, rect.top + height);
        const CRect second(rect.left, first.bottom + 16, rect.right, first.bottom + 16 + height);
        DrawAmplitudeScale(context, first, active, zoom);
        DrawAmplitudeScale(context, second, active, zoom);
    } else {
        DrawAmplitudeScale(context, rect, active, zoom);
    }
}

void DrawAmplitudeScale(NSTrasko::CDrawContext& context, const CRect& rect, bool, double zoom)
{
    const float right = rect.right - 1;
    const float centre = std::floor(rect.top + rect.GetHeight() / 2);
    context.DrawLine(right - 4, centre, right, centre, CColor::ButtonShadow(), 1);
    const float textHeight = GetRulerTextHeight();
    for (const TScaleLabel& label : GetAmplitudeScaleLabels(rect, zoom)) {
        const float y = float(label.y);
        context.DrawLine(rect.right - 3, y, right, y, CColor::ButtonShadow(), 1);
        const float top = std::floor(y - textHeight / 2);
        // With right alignment only the box's right edge places the number, just left of the tick;
        // the left edge merely leaves ample room.
        context.DrawText(CRect(-100, top, rect.right - 4, top + textHeight),
                         NSTextPackage::FormatInteger(label.decibels, kNumberPunctuation_Locale),
                         NSTrasko::kTextAlignRight, 0, LabelFont(), CColor::ButtonText());
    }
}

// ---- The vertical ruler view

CVerticalWaveformRulerView::CVerticalWaveformRulerView(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                                       const CRect& waveArea, double verticalZoom, bool twoChannels,
                                                       const std::string& name)
    : CABCView(parent, frame, name), fWaveArea(waveArea), fVerticalZoom(verticalZoom), fShowsTwoChannels(twoChannels)
{
    SetStateAttributeC(4701);
}

void CVerticalWaveformRulerView::SetWaveArea(const CRect& area)
{
    if (area == fWaveArea)
        return;
    fWaveArea = area;
    Invalidate();
}

void CVerticalWaveformRulerView::SetVerticalZoom(double zoom)
{
    if (zoom == fVerticalZoom)
        return;
    fVerticalZoom = zoom;
    Invalidate();
}

void CVerticalWaveformRulerView::SetShowsTwoChannels(bool two)
{
    if (two == fShowsTwoChannels)
        return;
    fShowsTwoChannels = two;
    Invalidate();
}

void CVerticalWaveformRulerView::SetFrame(const CRect& frame)
{
    if (frame != GetBounds())
        SetBounds(frame);
}

// Draw combines the wave area with GetBounds, so both have to stay in the same coordinates.
void CVerticalWaveformRulerView::Moved(int32_t dx, int32_t dy) { fWaveArea.Offset(float(dx), float(dy)); }

void CVerticalWaveformRulerView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    CRect scale = GetBounds();
    // Left and right come from the view, top and bottom from the wave area, so the scale lines up
    // with the waveform even if the view is taller.
    scale.top = fWaveArea.top;
    scale.bottom = fWaveArea.bottom;
    DrawAmplitudeScales(context, scale, fShowsTwoChannels ? kTwoChannels : kOneChannel, kChannelsSeparate, IsEnabled(),
                        fVerticalZoom);
}

} // namespace NSTavorin
