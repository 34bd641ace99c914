/*
 * Shows output peaks with a clip light, and the range of gain changes, as two meters polled by the
 * idle scheduler. On each poll a meter first ages the levels it holds, then takes new ones from
 * its level source, keeps the more extreme and converts them to scale positions. Only a changed
 * position causes a repaint, and Draw puts the meter together from unlit and lit parts of one
 * picture. Levels come either from the document, through an adapter the view owns, or from a
 * source passed in.
 */
#include "app/views/MeterViews.h"

#include "app/views/LayoutableViews.h"

#include "app/views/ViewDrawing.h"

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PixelOperations.h"
#include "gui/graphics/CLumso.h"

#include "base/NumericHelpers.h"
#include "document/CTavorinDocument.h"
#include "framework/FrameworkClock.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeC = 4701;
constexpr int64_t kClipHoldMS = 500;
// Comes to 689.0625 blocks a second; both meters state their decay per block.
constexpr double kBlocksPerSecond = 44100 * 0.015625; // 64-frame blocks at 44100 Hz
constexpr float kQuietLevel = 3.1622782e-5f;          // -90 dB
// Gains this close to unity come to less than one 5-pixel segment and draw as unity anyway, so
// ageing them further would change nothing on screen.
constexpr float kGainRestBand = 0.0630957f;           // within this of unity the gains hold
constexpr int32_t kClipRows = 17;
// The segment that stays lit when there is no gain change.
constexpr int32_t kUnitySegmentLeft = 78, kUnitySegmentRight = 88;

NSTrasko::CBitmapID Picture(int16_t id) { return NSTrasko::MakePNGBitmapID(id); }

// Multiplies before dividing to keep precision, and the result is rounded toward zero.
int64_t MulDiv(int64_t value, int64_t multiplier, int64_t divisor) { return value * multiplier / divisor; }

} // namespace

float CDocumentMeterLevels::TakeOutputPeakLeft() { return fDocument.TakeOutputPeakLeft(); }
float CDocumentMeterLevels::TakeOutputPeakRight() { return fDocument.TakeOutputPeakRight(); }
bool CDocumentMeterLevels::TakeOutputClip() { return fDocument.TakeOutputClip(); }
float CDocumentMeterLevels::TakeTransientShaperMinGain() { return fDocument.TakeTransientShaperMinGain(); }
float CDocumentMeterLevels::TakeTransientShaperMaxGain() { return fDocument.TakeTransientShaperMaxGain(); }

// ---- The peak meter

CPeakMeterView::CPeakMeterView(NSSkarvGlue::CABCView* parent, const CRect& frame, CTavorinDocument& document,
                               const std::string& name)
    : CABCView(parent, frame, name), fOwnLevels(std::make_unique<CDocumentMeterLevels>(document)), fLevels(*fOwnLevels)
{
    Start();
}

CPeakMeterView::CPeakMeterView(NSSkarvGlue::CABCView* parent, const CRect& frame, IMeterLevels& levels,
                               const std::string& name)
    : CABCView(parent, frame, name), fLevels(levels)
{
    Start();
}

void CPeakMeterView::Start()
{
    const int64_t now = NSTrasko::GetCurrentTimeMS();
    fLastShowTime = now;
    // A time already past, so no clip hold is running at the start.
    fClipHoldUntil = now - 1;
    SetStateAttributeC(kAttributeC);
    CRect bounds = GetBounds();
    // The picture holds the unlit meter in its left half and the lit one in its right half, so the
    // view is half as wide.
    bounds.right = bounds.left + kPictureWidth / 2;
    bounds.bottom = bounds.top + kPictureHeight;
    SetBounds(bounds);
    // Registered last, when the times and bounds that OnIdle and Draw rely on are set.
    NSTrasko::CIdleScheduler::GetInstance().Register(this, NSTrasko::kIdleEvery20ms);
}

CPeakMeterView::~CPeakMeterView() { NSTrasko::CIdleScheduler::GetInstance().Unregister(this); }

void CPeakMeterView::SetStereo(bool stereo)
{
    if (stereo == fStereo)
        return;
    fStereo = stereo;
    // Levels held for the other layout would otherwise show until they had decayed.
    fLeftPosition = fRightPosition = 0;
    fHeldLeft = fHeldRight = 0;
    fClip = fClipLit = false;
    const int64_t now = NSTrasko::GetCurrentTimeMS();
    fLastShowTime = now;
    fClipHoldUntil = now - 1;
    Invalidate();
}

// Comparing first keeps the steady polling from repainting a meter that has not moved.
void CPeakMeterView::SetLeftPosition(uint32_t position)
{
    if (position != fLeftPosition) {
        fLeftPosition = position;
        Invalidate();
    }
}

void CPeakMeterView::SetRightPosition(uint32_t position)
{
    if (position != fRightPosition) {
        fRightPosition = position;
        Invalidate();
    }
}

void CPeakMeterView::SetClipLit(bool lit)
{
    if (lit != fClipLit) {
        fClipLit = lit;
        Invalidate();
    }
}

uint32_t CPeakMeterView::LevelToPosition(float level)
{
    // A level of 0 (or NaN) is the bottom of the scale, not log10's minus infinity.
    double d = level > 0 ? 20.0 * std::log10(double(level)) : -96.0;
    d = std::max(d, -96.0);
    const int64_t position = 999 - int64_t(d * -999.0 / 90.0);
    return uint32_t(std::clamp<int64_t>(position, 0, 999));
}

// The bar grows in 36 steps of 5 pixels: position 0 is row 197, 933 is row 32, and 999 is row 17,
// just under the clip light.
int32_t CPeakMeterView::PositionToY(uint32_t position) { return 197 - int32_t(MulDiv(position, 36, 999)) * 5; }

void CPeakMeterView::OnIdle()
{
    const int64_t now = NSTrasko::GetCurrentTimeMS();
    // The held peaks fall by 0.98 a 64-frame block at 44100 Hz, whatever the card's rate; every
    // poll shows, so the time since the last show is the time since the last decay. A peak taken
    // now is shown as it is: only what was held before it has aged.
    static const double k = std::log(0.98);
    const double elapsed = double(std::max<int64_t>(0, now - fLastShowTime)) / 1000.0;
    // Peaks below this level already sit at position 0, so their decay can stop.
    if (fHeldLeft >= kQuietLevel || fHeldRight >= kQuietLevel) {
        // The same as 0.98 to the power of the blocks elapsed, so the fall does not depend on how
        // regular the polls are. After 20 ms, or 13.78 blocks, about 0.757 of the peak is left.
        const double f = std::exp(elapsed * kBlocksPerSecond * k);
        fHeldLeft = float(double(fHeldLeft) * f);
        fHeldRight = float(double(fHeldRight) * f);
    }
    const float left = fLevels.TakeOutputPeakLeft();
    const float right = fLevels.TakeOutputPeakRight();
    if (left > fHeldLeft)
        fHeldLeft = left;
    if (fStereo && right > fHeldRight)
        fHeldRight = right;
    const bool clip = fLevels.TakeOutputClip();
    // The hold starts only when fClip goes from off to on; a clip reported while it is on does not
    // extend it.
    if (clip != fClip && clip) {
        fClip = true;
        fClipHoldUntil = now + kClipHoldMS;
    }
    if (now > fClipHoldUntil)
        fClip = false;
    Show(now);
}

void CPeakMeterView::Show(int64_t now)
{
    SetLeftPosition(LevelToPosition(fHeldLeft));
    if (fStereo)
        SetRightPosition(LevelToPosition(fHeldRight));
    SetClipLit(fClip);
    // OnIdle measures the next decay from here; without this the same time would be counted again.
    fLastShowTime = now;
}

void CPeakMeterView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect bounds = GetBounds();
    const float w = bounds.GetWidth();
    const float h = bounds.GetHeight();
    const float half = fStereo ? std::floor(w / 2) : w;
    const NSTrasko::CBitmapID picture = Picture(fStereo ? kStereoPicture : kMonoPicture);
    const float x0 = bounds.left, y0 = bounds.top;
    context.DrawBitmapPart(x0, y0, picture, fClipLit ? w : 0, 0, w, kClipRows);
    // Draws the unlit picture down to the bar's top and the lit one, w further right in the
    // source, below it. At full level y equals kClipRows and the unlit part has no height, so it
    // is skipped.
    const auto bar = [&](float sourceX, float at, uint32_t position) {
        const float y = float(PositionToY(position));
        if (y > kClipRows)
            context.DrawBitmapPart(x0 + at, y0 + kClipRows, picture, sourceX, kClipRows, half, y - kClipRows);
        if (h > y)
            context.DrawBitmapPart(x0 + at, y0 + y, picture, sourceX + w, y, half, h - y);
    };
    bar(0, 0, fLeftPosition);
    if (fStereo)
        bar(half, half, fRightPosition);
}

// ---- The gain change meter

CCompressorMeterView::CCompressorMeterView(NSSkarvGlue::CABCView* parent, CTavorinDocument& document,
                                           const std::string& name)
    : CLayoutableView(parent, CRect(), name), fOwnLevels(std::make_unique<CDocumentMeterLevels>(document)),
      fLevels(*fOwnLevels)
{
    Start();
}

CCompressorMeterView::CCompressorMeterView(NSSkarvGlue::CABCView* parent, IMeterLevels& levels, const std::string& name)
    : CLayoutableView(parent, CRect(), name), fLevels(levels)
{
    Start();
}

void CCompressorMeterView::Start()
{
    fLastShowTime = NSTrasko::GetCurrentTimeMS();
    SetStateAttributeC(kAttributeC);
    // Here the unlit and lit versions lie one above the other, so the view has the full width and
    // half the height.
    SetBounds(CRect(0, 0, kPictureWidth, kPictureHeight / 2));
    NSTrasko::CIdleScheduler::GetInstance().Register(this, NSTrasko::kIdleEvery20ms);
}

CCompressorMeterView::~CCompressorMeterView()
{
    NSTrasko::CIdleScheduler::GetInstance().Unregister(this);
    fFadedImage.reset();
}

// Both ends are set together, so one poll causes at most one repaint.
void CCompressorMeterView::SetPositions(uint32_t low, uint32_t high)
{
    if (low == fLowPosition && high == fHighPosition)
        return;
    fLowPosition = low;
    fHighPosition = high;
    Invalidate();
}

// Unity gain is 500, and 12 dB either way reaches the ends at 0 and 1000. A gain of 0.5 gives 250,
// and 2.0 gives 750.
uint32_t CCompressorMeterView::GainToPosition(float gain)
{
    // Gains of 0 or less (and NaN) count as the bottom of the scale rather than log10's infinities.
    if (!(gain > 1e-6f))
        return 0;
    const float position = 500.0f - std::trunc(std::log10(gain) * 20.0f * -500.0f / 12.0f);
    return uint32_t(std::clamp(position, 0.0f, 1000.0f));
}

// Moves in 5-pixel segments from the left edge of the unity segment: 500 gives 78, 250 gives 43
// and 0 gives 3. Rounding toward zero keeps offsets of up to 33 positions on the unity segment.
int32_t CCompressorMeterView::LowPositionToX(uint32_t position)
{
    return int32_t(MulDiv(int64_t(position) - 500, 15, 500)) * 5 + kUnitySegmentLeft;
}

// The same from the right edge, so that at 500 the two ends enclose exactly the unity segment; 750
// gives 123.
int32_t CCompressorMeterView::HighPositionToX(uint32_t position)
{
    return int32_t(MulDiv(int64_t(position) - 500, 15, 500)) * 5 + kUnitySegmentRight;
}

void CCompressorMeterView::OnIdle()
{
    const int64_t now = NSTrasko::GetCurrentTimeMS();
    // As the peak meter: what was held ages, gains taken now show as they are.
    static const double k = std::log(0.995);
    const double elapsed = double(std::max<int64_t>(0, now - fLastShowTime)) / 1000.0;
    if (fHeldMaxGain >= 1.0f + kGainRestBand || fHeldMinGain <= 1.0f - kGainRestBand) {
        const double f = std::exp(elapsed * kBlocksPerSecond * k);
        // Gains decay toward 1, not 0, so the distance from unity is what shrinks: after 20 ms a
        // held 2.0 has become about 1.93.
        fHeldMinGain = float((double(fHeldMinGain) - 1.0) * f + 1.0);
        fHeldMaxGain = float((double(fHeldMaxGain) - 1.0) * f + 1.0);
    }
    const float low = fLevels.TakeTransientShaperMinGain();
    const float high = fLevels.TakeTransientShaperMaxGain();
    if (high > fHeldMaxGain)
        fHeldMaxGain = high;
    if (fHeldMinGain > low)
        fHeldMinGain = low;
    SetPositions(GainToPosition(fHeldMinGain), GainToPosition(fHeldMaxGain));
    fLastShowTime = now;
}

void CCompressorMeterView::EnabledChanged(bool) { Invalidate(); }

void CCompressorMeterView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect bounds = GetBounds();
    const NSTrasko::CBitmapID picture = Picture(kPicture);
    if (!IsEnabled()) {
        // The faded copy is made on the first disabled draw and kept. If the picture is not a
        // CVRAMBitmap, nothing is drawn and the next draw tries again.
        if (!fFadedImage)
            if (auto* bitmap = dynamic_cast<NSTrasko::CVRAMBitmap*>(NSTrasko::FetchBitmap(picture)))
                fFadedImage = NSTrasko::CreateFadedBitmap(*bitmap, 127);
        if (fFadedImage)
            context.DrawImage(bounds.left, bounds.top, *fFadedImage);
        return;
    }
    const float x1 = float(LowPositionToX(fLowPosition));
    const float x2 = float(HighPositionToX(fHighPosition));
    const float rows = kPictureHeight / 2;
    context.DrawBitmapPart(bounds.left, bounds.top, picture, 0, 0, x1, rows);
    // The stretch between the two ends comes from the lower half of the picture, and the parts on
    // either side from the upper half.
    context.DrawBitmapPart(bounds.left + x1, bounds.top, picture, x1, rows, x2 - x1, rows);
    context.DrawBitmapPart(bounds.left + x2, bounds.top, picture, x2, 0, kPictureWidth - x2, rows);
}

} // namespace NSTavorin
