/*
 * Shows the whole sample as a strip with markers, around an inner navigator that owns the geometry
 * and the range rectangle and is handed this object when created. Setters store state and ask for
 * redrawing: what alters the waveform picture goes through Refresh, while marker changes
 * invalidate the navigator. The overview and the sample data are borrowed by pointer, so they must
 * outlive the view, and a caller that changes them in place has to call Refresh itself.
 */
#include "app/views/WaveformNavigatorView.h"

#include "app/views/Markers.h"
#include "app/views/PixelBitmap.h"
#include "app/views/WaveformPainters.h"

#include "gui/graphics/DrawContext.h"

#include <cmath>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

constexpr int32_t kNoZeroLineArgument = 223; // anything but the zero-line flag
constexpr float kPictureInset = 3;           // rows kept free above and below the waveform
constexpr float kMarkerTopInset = 3;
constexpr float kMarkerBaseline = 8;

} // namespace

// Wraps the plain floats in frames of its own and remembers the vector, because SetStereo has to
// interpret the same floats anew.
CWaveformNavigatorView::CWaveformNavigatorView(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler,
                                               const std::vector<float>& overview, const std::vector<float>& samples,
                                               bool stereo)
    : fOverview(&overview), fSampleVector(&samples), fOwnSamples(samples, stereo), fSamples(&fOwnSamples),
      fStereo(stereo)
{
    Create(parent, handler);
}

// Uses the caller's frames directly, without a wrapper of its own.
CWaveformNavigatorView::CWaveformNavigatorView(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler,
                                               const std::vector<float>& overview, const CSampleFrames& samples,
                                               bool stereo)
    : fOverview(&overview), fSamples(&samples), fStereo(stereo)
{
    Create(parent, handler);
}

void CWaveformNavigatorView::Create(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler)
{
    fNavigator = NSSkarvGlue::AdoptView(new NSNavigator::CNavigatorView(
        parent, handler, this, &NSNavigator::GetNavigatorSkin(), NSNavigator::kHorizontal, 1));
    CRect frame;
    // Passes the navigator's initial frame back through SetFrame, so that the picture size gets
    // the same lower limit of 1 as after any later resize.
    SetFrame(GetFrame(frame));
    Refresh();
}

// The navigator was given a pointer to this object, so it is let go while the other members still
// exist.
CWaveformNavigatorView::~CWaveformNavigatorView() { fNavigator.reset(); }

void CWaveformNavigatorView::SetFrame(const CRect& frame)
{
    // The frame includes the handle zone around the content; GetFrame adds the same margins back
    // instead of storing the frame.
    const CRect content = NSNavigator::InsetByMargins(frame, fNavigator->GetGeometry().handleZone);
    // Negative widths are raised to 0 before the cast, since converting a negative float to
    // unsigned is undefined. A content width of 100.7 becomes 100.
    const uint32_t width = uint32_t(std::max(0.0f, content.GetWidth()));
    const uint32_t height = uint32_t(std::max(0.0f, content.GetHeight()));
    fNavigator->SetFrame(frame, std::max(width, 1u), std::max(height, 1u), content, content);
}

CRect CWaveformNavigatorView::GetFrame(CRect& out) const
{
    return out = NSNavigator::OutsetByMargins(fNavigator->GetContentRect(), fNavigator->GetGeometry().handleZone);
}

void CWaveformNavigatorView::SetWaveformInfo(const TWaveformInfo& info)
{
    // Takes the frame count and locators alone; the channel layout has its own setter, and the
    // range comes through SetVisibleRect.
    SetFrameCount(info.GetFrameCount());
    SetLocators(info.HasLocators(), info.GetLeftLocator(), info.GetRightLocator());
}

void CWaveformNavigatorView::SetVisibleRect(const NSNavigator::TRangeRect& range) { fNavigator->SetRangeRect(range); }

void CWaveformNavigatorView::SetPlayPosition(uint32_t frame)
{
    if (frame == fPlayPosition)
        return;
    // The play position is drawn in DrawOverlay and is not part of the waveform picture, so the
    // content need not be invalidated.
    fNavigator->Invalidate();
    fPlayPosition = frame;
}

void CWaveformNavigatorView::SetLocators(bool hasLocators, uint32_t left, uint32_t right)
{
    if (hasLocators != fHasLocators || left != fLeftLocator || right != fRightLocator)
        fNavigator->Invalidate();
    fHasLocators = hasLocators;
    fLeftLocator = left;
    fRightLocator = right;
}

void CWaveformNavigatorView::SetFrameCount(uint32_t count)
{
    if (count != fFrameCount) {
        fFrameCount = count;
        Refresh();
    }
}

void CWaveformNavigatorView::SetStereo(bool stereo)
{
    if (stereo != fStereo) {
        fStereo = stereo;
        // Assigning in place keeps fSamples valid, as it points at this member whenever the view
        // was built from a vector.
        if (fSampleVector)
            fOwnSamples = CSampleFrames(*fSampleVector, stereo);
        Refresh();
    }
}

void CWaveformNavigatorView::SetViewStereoAsSum(bool sum)
{
    if (sum != fViewStereoAsSum) {
        fViewStereoAsSum = sum;
        Refresh();
    }
}

void CWaveformNavigatorView::Refresh()
{
    const CRect content = fNavigator->GetContentRect();
    // Content coordinates start at 0, 0 wherever the strip lies, matching the rectangle
    // DrawContent paints.
    fNavigator->InvalidateContent(CRect(0, 0, std::max(content.GetWidth(), 1.0f), std::max(content.GetHeight(), 1.0f)));
}

bool CWaveformNavigatorView::IsTracking() const { return fNavigator->IsTracking(); }

int32_t CWaveformNavigatorView::XToFrame(float x) const
{
    const CRect c = fNavigator->GetContentRect();
    if (c.GetWidth() <= 0)
        return 0;
    // Not clamped: an x left of the content gives a negative frame. With content left 4, width 200
    // and 10000 frames, x 54 gives 50 * 10000 / 200 = 2500.
    return int32_t((double(x) - c.left) * fFrameCount / c.GetWidth());
}

float CWaveformNavigatorView::FrameToX(uint32_t frame) const
{
    const CRect c = fNavigator->GetContentRect();
    if (fFrameCount < 1)
        return c.left;
    // The offset is floored to whole pixels, so neighbouring frames share a position: with width
    // 200 and 10000 frames, both 2500 and 2549 give an offset of 50.
    return c.left + float(std::floor(double(c.GetWidth()) * frame / fFrameCount));
}

void CWaveformNavigatorView::DrawBackground(NSTrasko::CDrawContext& context)
{
    CRect strip;
    // Fills the handle zone too, which the content rectangle leaves out.
    context.FillRect(GetFrame(strip), CColor(255, 255, 255, 255));
}

void CWaveformNavigatorView::DrawContent(NSTrasko::CDrawContext& context)
{
    const CRect content = fNavigator->GetContentRect();
    const CRect picture(0, 0, content.GetWidth(), content.GetHeight());
    context.FillRect(picture, CColor(255, 255, 255, 255));
    const CRect r(picture.left, picture.top + kPictureInset, picture.right, picture.bottom - kPictureInset);
    // The bitmap needs whole pixels. A content height of 5 leaves -1 after both insets, which
    // becomes 0 and ends the drawing below with just the white fill.
    const uint32_t width = uint32_t(std::max(0.0f, std::trunc(r.GetWidth())));
    const uint32_t height = uint32_t(std::max(0.0f, std::trunc(r.GetHeight())));
    if (fFrameCount == 0 || width == 0 || height == 0)
        return;
    const double framesPerPixel = double(fFrameCount) / width;
    CPixelBitmap bitmap(width, height);
    bitmap.Clear();
    const bool active = fNavigator->IsEnabled();
    TWavePaintStyle style;
    style.layout = fStereo ? kTwoChannels : kOneChannel;
    style.mix = fViewStereoAsSum ? kChannelsSummed : kChannelsSeparate;
    style.laneGap = kLaneGapNarrow;
    style.zeroLine = kNoZeroLineArgument;
    style.lineColour = active ? CColor(88, 112, 146, 255) : CColor(100, 100, 100, 127);
    style.zeroLineColour = CColor(0, 0, 0, 255);
    style.zoom = 1.0;
    const CRect local(0, 0, float(width), float(height));
    // Zoomed out this far, the painter reads the precomputed overview, with the step given as a
    // ratio: 1 at the threshold itself, 3 at three times as many frames per pixel. Below the
    // threshold the samples themselves are painted.
    if (framesPerPixel >= kOverviewFromFramesPerPixel)
        PaintOverviewWaveform(bitmap, local, 0, framesPerPixel / kOverviewFromFramesPerPixel, style, *fOverview);
    else
        PaintSampleWaveform(bitmap, local, 0, fFrameCount, style, *fSamples);
    // The bitmap is painted from its own origin, so the top inset is applied here.
    bitmap.DrawAt(context, r.left, r.top);
}

void CWaveformNavigatorView::DrawOverlay(NSTrasko::CDrawContext& context)
{
    CRect strip;
    GetFrame(strip);
    // The overlay works in the strip's coordinates, as FrameToX does, unlike DrawContent. The
    // baseline ends up 3 + 8 = 11 below the strip's top.
    const CRect m(strip.left, strip.top + kMarkerTopInset, strip.right, strip.bottom);
    const float baseline = m.top + kMarkerBaseline;
    const bool active = fNavigator->IsEnabled();
    DrawMarkerAt(context, kMarkerPlayPosition, FrameToX(fPlayPosition), m, baseline, kMarkerVariantNavigator, active);
    if (fHasLocators) {
        DrawMarkerAt(context, kMarkerLeftLocator, FrameToX(fLeftLocator), m, baseline, kMarkerVariantNavigator, active);
        // The marker stands on the last frame before the right locator: 1000 is drawn at 999. A
        // locator of 0 stays at 0, as the unsigned subtraction would wrap around.
        DrawMarkerAt(context, kMarkerRightLocator, FrameToX(fRightLocator > 0 ? fRightLocator - 1 : 0), m, baseline,
                     kMarkerVariantNavigator, active);
    }
}

} // namespace NSTavorin
