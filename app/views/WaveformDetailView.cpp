/*
 * Turns mouse, wheel and modifier input over a waveform into zooming, scrolling, selecting and
 * marker edits, which it passes to fHandler. Zoom and scroll methods only compute a new frame
 * range and hand it over; the view itself moves when SetVisibleRange is called on it. A left press
 * picks a gesture by place, modifiers and tool, TrackTo follows the pointer for as long as
 * fGesture is set, and EndTracking closes it. Markers, hit tests and gestures convert between
 * frames and pixels through the same wave area and visible range, so what is hit matches where the
 * marker rectangles lie.
 */
#include "app/views/WaveformDetailView.h"

#include "app/views/Markers.h"
#include "app/views/WaveformMapping.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeC = 4701;
constexpr uint32_t kStateFlag4 = 4;
constexpr double kZoomInThreshold = 0.065625; // a little above the deepest zoom
// In frames per pixel: a step of the zoom series this close above the current zoom counts as
// already reached.
constexpr double kZoomOutSlack = 0.00625;
// Pixels scrolled for each unit of the distance given to AutoScroll.
constexpr int32_t kAutoScrollPixels = 64;
constexpr int32_t kWheelLineStep = 20;
constexpr double kClickZoomFactor = 2.0;

bool ShiftHeld(uint64_t modifiers) { return (modifiers & 2u) != 0; }
bool AltHeld(uint64_t modifiers) { return (modifiers & 4u) != 0; }
bool ControlHeld(uint64_t modifiers) { return (modifiers & 8u) != 0; }

// The right and bottom edges are outside, so of two rectangles that touch, such as the ruler lane
// and the waveform below it, only one claims a point on the shared edge.
bool Contains(const CRect& rect, const CPoint& point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

void CheckResult(uint32_t code)
{
    if (code != NSSkarv::kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

} // namespace

CWaveformDetailView::CWaveformDetailView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                                         const TWaveformInfo& info, const std::vector<float>& overview,
                                         const CSampleFrames& samples, const std::vector<CSlice>& slices,
                                         IWaveformDetailViewHandler* handler)
    : CABCView(parent, frame, name), fInfo(info), fOverview(overview), fSamples(samples), fSlices(slices),
      fHandler(handler), fVisibleStart(int32_t(info.GetRangeStart())), fVisibleEnd(int32_t(info.GetRangeEnd())),
      fPlayPosition(int32_t(info.GetRangeStart()))
{
    SetStateAttributeC(kAttributeC);
    SetStateFlags(GetStateFlags() | kStateFlag4);
    // The destructor removes this same listener. If adding it fails, the constructor throws and
    // the view does not come into being.
    CheckResult(NSSkarvUtils::GetSkarv()->AddModifierKeyListener(&fModifierListener));
}

// Takes plain interleaving-dependent samples and frames them itself by the stereo flag. The
// address of the vector is kept, because SetWaveformInfo reads it again, so the vector has to
// outlive the view.
CWaveformDetailView::CWaveformDetailView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                                         const TWaveformInfo& info, const std::vector<float>& overview,
                                         const std::vector<float>& samples, const std::vector<CSlice>& slices,
                                         IWaveformDetailViewHandler* handler)
    : CABCView(parent, frame, name), fInfo(info), fOverview(overview), fSampleVector(&samples),
      fOwnSamples(samples, info.IsStereo()), fSamples(fOwnSamples), fSlices(slices), fHandler(handler),
      fVisibleStart(int32_t(info.GetRangeStart())), fVisibleEnd(int32_t(info.GetRangeEnd())),
      fPlayPosition(int32_t(info.GetRangeStart()))
{
    SetStateAttributeC(kAttributeC);
    SetStateFlags(GetStateFlags() | kStateFlag4);
    CheckResult(NSSkarvUtils::GetSkarv()->AddModifierKeyListener(&fModifierListener));
}

CWaveformDetailView::~CWaveformDetailView() { NSSkarvUtils::GetSkarv()->RemoveModifierKeyListener(&fModifierListener); }

// Values without a case of their own fall back to the arrow, so an unexpected document value still
// gives a usable tool.
int32_t CWaveformDetailView::ToolFromDocument(int32_t documentTool)
{
    switch (documentTool) {
    case 686:
        return kToolMute;
    case 687:
        return kToolLock;
    case 688:
        return kToolPen;
    default:
        return kToolArrow;
    }
}

int32_t CWaveformDetailView::RulerUnitFromDocument(int32_t documentUnit)
{
    switch (documentUnit) {
    case 287:
        return kViewRulerSamples;
    case 288:
        return kViewRulerBeats;
    default:
        return kViewRulerTime;
    }
}

// ---- What the group feeds in

void CWaveformDetailView::SetWaveformInfo(const TWaveformInfo& info)
{
    fInfo = info;
    // How the plain vector divides into frames depends on the stereo flag, which the new info may
    // have changed.
    if (fSampleVector)
        fOwnSamples = CSampleFrames(*fSampleVector, info.IsStereo());
    Invalidate();
}

void CWaveformDetailView::SetSlices(const std::vector<CSlice>& slices)
{
    fSlices = slices;
    Invalidate();
}

void CWaveformDetailView::SetVisibleRange(int32_t start, int32_t end)
{
    if (start == fVisibleStart && end == fVisibleEnd)
        return;
    fVisibleStart = start;
    fVisibleEnd = end;
    Invalidate();
    // The pointer has not moved, but another frame now lies under it. A hover event made from the
    // current input state sends the pen's hover frame through the usual path again.
    if (fHoverFrame >= 0) {
        NSSkarv::TMouseMotionEvent hover{};
        hover.fKind = NSSkarv::kEventMouseMoved;
        hover.fCode = NSSkarv::kMouseMovedHover;
        hover.fState = GetEventState();
        MouseMoved(&hover, NSSkarv::kMouseMovedHover);
    }
}

void CWaveformDetailView::SetPlayPosition(int32_t frame)
{
    fPlayPosition = frame;
    Invalidate();
}

void CWaveformDetailView::SetTool(int32_t tool)
{
    if (tool == fTool)
        return;
    fTool = tool;
    Invalidate();
    // The cursor depends on the tool, and without this it would stay the old one until the mouse
    // moves.
    NSSkarvUtils::UpdateCursor();
}

void CWaveformDetailView::SetRulerUnits(int32_t unit)
{
    if (unit == fRulerUnit)
        return;
    fRulerUnit = unit;
    Invalidate();
}

void CWaveformDetailView::SetTimeSignature(uint8_t beatsPerBar, uint8_t beatUnit, int32_t bars, uint8_t beats)
{
    if (beatsPerBar == fBeatsPerBar && beatUnit == fBeatUnit && bars == fLengthBars && beats == fLengthBeats)
        return;
    fBeatsPerBar = beatsPerBar;
    fBeatUnit = beatUnit;
    fLengthBars = bars;
    fLengthBeats = beats;
    // The values are stored under the other rulers too, so a later switch to beats finds them
    // current; only the repaint is skipped.
    if (fRulerUnit == kViewRulerBeats)
        Invalidate();
}

void CWaveformDetailView::SetSilenceSelected(bool selected)
{
    if (selected == fSilenceSelected)
        return;
    fSilenceSelected = selected;
    Invalidate();
}

void CWaveformDetailView::SetViewStereoAsSum(bool sum)
{
    if (sum == fViewStereoAsSum)
        return;
    fViewStereoAsSum = sum;
    Invalidate();
}

// ---- Geometry

CRect CWaveformDetailView::GetContentRect() const
{
    CRect content = GetBounds();
    content.Inset(kListBoxFrameInset);
    return content;
}

// With the lane the area starts at the content's top; without it, kRulerLaneHeight lower. The side
// margins are the same in both, so a frame has one x position in the ruler and in the waveform.
CRect CWaveformDetailView::GetWaveArea(bool withRulerLane) const
{
    CRect area = GetContentRect();
    if (!withRulerLane)
        area.top += kRulerLaneHeight;
    area.left += kWaveMargin;
    area.right -= kWaveMargin;
    return area;
}

CRect CWaveformDetailView::GetRulerLane() const
{
    CRect lane = GetWaveArea(true);
    lane.bottom = lane.top + kRulerLaneHeight;
    return lane;
}

double CWaveformDetailView::GetFramesPerPixel() const
{
    // A view too narrow for its margins answers 0, which callers have to expect before they divide
    // by the result.
    const double width = GetWaveArea(false).GetWidth();
    if (width <= 0)
        return 0;
    return FramesPerPixel(double(fVisibleEnd) - fVisibleStart, width);
}

double CWaveformDetailView::FrameToXExact(double frame) const
{
    return NSTavorin::FrameToXExact(GetWaveArea(false), frame, fVisibleStart, fVisibleEnd);
}

int32_t CWaveformDetailView::FrameToX(double frame) const
{
    return FrameToPixel(GetWaveArea(false), frame, fVisibleStart, fVisibleEnd);
}

int32_t CWaveformDetailView::XToFrame(double x, double minimum, double maximum) const
{
    return PixelToFrame(GetWaveArea(false), x, fVisibleStart, fVisibleEnd, minimum, maximum);
}

// Gives -1 for a waveform without frames.
int32_t CWaveformDetailView::LastFrame() const { return int32_t(fInfo.GetFrameCount()) - 1; }

CRect CWaveformDetailView::GetMarkerRect(int32_t frame, int32_t kind) const
{
    const TMarkerPicture picture = GetMarkerPicture(kind, kMarkerVariantDetail);
    const CRect lane = GetRulerLane();
    CRect rect;
    // The picture's hot spot, not its left edge, sits on the frame's pixel: a frame at x 100 with
    // a hot spot of 4 puts the left edge at 96.
    rect.left = float(FrameToX(frame) - picture.hotX);
    rect.right = rect.left + float(picture.width);
    // Top markers hang from the lane's upper edge; the others stand on its lower edge, one pixel
    // up.
    if (IsTopMarker(kind)) {
        rect.top = lane.top;
        rect.bottom = rect.top + float(picture.height);
    } else {
        rect.bottom = lane.bottom - 1;
        rect.top = rect.bottom - float(picture.height);
    }
    // Each locator is widened by two pixels on its outer side, the left one to the left and the
    // right one to the right, so the extra width does not grow towards the other.
    if (kind == kMarkerLeftLocator)
        rect.left -= 2;
    else if (kind == kMarkerRightLocator)
        rect.right += 2;
    return rect;
}

int32_t CWaveformDetailView::GetSliceMarkerKind(const CSlice& slice)
{
    const bool selected = slice.IsSelected();
    // Locked wins over muted, and muted over normal, when a slice is in more than one state. A
    // slice in none of them gets the plain marker, even when selected.
    if (slice.IsLocked())
        return selected ? kMarkerSliceLockedSelected : kMarkerSliceLocked;
    if (slice.IsMuted())
        return selected ? kMarkerSliceMutedSelected : kMarkerSliceMuted;
    if (slice.IsNormal())
        return selected ? kMarkerSliceSelected : kMarkerSlice;
    return kMarkerSlice;
}

// The order of the tests settles overlaps: right locator, left locator, slices in list order, then
// the play position. A play position that stands on a slice's start therefore yields to the slice
// where their rectangles overlap. The last field is the slice index and is -1 for the other
// markers.
TMarkerHitResult CWaveformDetailView::HitTestMarkers(const CPoint& point) const
{
    const int32_t right = int32_t(fInfo.GetRightLocator());
    if (Contains(GetMarkerRect(right, kMarkerRightLocator), point))
        return {kHitRightLocator, kMarkerRightLocator, right, -1};
    const int32_t left = int32_t(fInfo.GetLeftLocator());
    if (Contains(GetMarkerRect(left, kMarkerLeftLocator), point))
        return {kHitLeftLocator, kMarkerLeftLocator, left, -1};
    for (size_t i = 0; i < fSlices.size(); ++i) {
        const int32_t kind = GetSliceMarkerKind(fSlices[i]);
        if (Contains(GetMarkerRect(fSlices[i].GetPosition(), kind), point))
            return {kHitSlice, kind, fSlices[i].GetPosition(), int64_t(i)};
    }
    if (Contains(GetMarkerRect(fPlayPosition, kMarkerPlayPosition), point))
        return {kHitPlayPosition, kMarkerPlayPosition, fPlayPosition, -1};
    return {};
}

// ---- Zoom and scroll

std::pair<bool, bool> CWaveformDetailView::CanZoomVertically() const
{
    // Zooming in first, zooming out second, as in CanZoom.
    return {fVerticalZoom<kMaximumVerticalZoom, fVerticalZoom> 1.0};
}

std::pair<bool, bool> CWaveformDetailView::CanZoom() const
{
    // Zooming out is possible as long as frames are hidden on either side. For zooming in, a view
    // slightly above the deepest zoom already counts as being there.
    const bool canOut = fVisibleStart >= 1 || fVisibleEnd < int64_t(fInfo.GetFrameCount());
    return {GetFramesPerPixel() > kZoomInThreshold, canOut};
}

void CWaveformDetailView::ZoomIn(double factor, int32_t anchor)
{
    const double f = GetFramesPerPixel();
    // A factor of 1 or less would never leave the series.
    if (f <= kDeepestZoom || !(factor > 1.0))
        return;
    // Zoom levels form a series, the deepest zoom times powers of factor, and n becomes the
    // largest one below f. With factor 2 and f at 5 times the deepest zoom, n runs 1, 2, 4 and
    // stops, since 8 is not below 5. At exactly 4 times it ends at 2, so the zoom always changes.
    double n = kDeepestZoom;
    while (n * factor < f)
        n *= factor;
    const double width = GetWaveArea(false).GetWidth();
    double s = fVisibleStart;
    double e = std::trunc(width * n + fVisibleStart);
    if (anchor == -1)
        anchor = fPlayPosition;
    // Keeps the anchor on its pixel. With start 1000, f 10, n 5 and anchor 1400, d is 400 frames
    // or 40 pixels; those take 200 frames at the new zoom, so the range shifts by 200. The anchor
    // is then (1400 - 1200) / 5 = 40 pixels in, as before. An anchor out of sight leaves the left
    // edge in place.
    if (fVisibleStart < anchor && anchor < fVisibleEnd) {
        const double d = double(anchor) - fVisibleStart;
        const double shift = d - (d / f) * n;
        s += shift;
        e += shift;
    }
    e = std::min(e, double(fInfo.GetFrameCount()));
    s = std::max(s, 0.0);
    fHandler->SetVisibleRange(TruncateToInt32(s), TruncateToInt32(e));
}

void CWaveformDetailView::ZoomOut(double factor, int32_t anchor)
{
    const double f = GetFramesPerPixel();
    if (!(factor > 1.0))
        return;
    // Finds the smallest level of the same series clearly above f. Ranges are whole frames, so f
    // can lie a trace below a level it was meant to match; the slack steps over that level, which
    // would otherwise change next to nothing.
    double n = kDeepestZoom * factor;
    while (n <= f + kZoomOutSlack)
        n *= factor;
    const double width = GetWaveArea(false).GetWidth();
    double s = fVisibleStart;
    double e = std::floor(width * n + fVisibleStart + 0.5);
    if (anchor == -1)
        anchor = fPlayPosition;
    // The same anchoring as in ZoomIn. The test for f above 0 guards the division, as a view
    // without width gets this far here.
    if (f > 0 && fVisibleStart < anchor && anchor < fVisibleEnd) {
        const double d = double(anchor) - fVisibleStart;
        const double shift = d - (d / f) * n;
        s += shift;
        e += shift;
    }
    // A range sticking out at the start slides right at full length; s is negative, so subtracting
    // it moves e up.
    if (s < 0) {
        e -= s;
        s = 0;
    }
    const double count = fInfo.GetFrameCount();
    // A range past the end slides left if there is room, else everything is shown. With 1000
    // frames, 300 to 1200 becomes 100 to 1000, while 100 to 1200 would have to start below 0 and
    // becomes 0 to 1000.
    if (e > count) {
        const double x = e - count;
        if (x <= s) {
            s -= x;
            e -= x;
        } else {
            s = 0;
            e = count;
        }
    }
    fHandler->SetVisibleRange(TruncateToInt32(s), TruncateToInt32(e));
}

std::pair<bool, bool> CWaveformDetailView::CanScroll() const
{
    return {fVisibleStart > 0, fVisibleEnd < int64_t(fInfo.GetFrameCount())};
}

void CWaveformDetailView::ScrollLeft(int32_t pixels)
{
    if (fVisibleStart <= 0)
        return;
    // Rounded to whole frames, but at least one: at 0.1 frames per pixel a scroll of 3 pixels
    // gives 0.3, which rounds to 0 and would leave the view stuck.
    const int32_t step = std::max(TruncateToInt32(GetFramesPerPixel() * pixels + 0.5), 1);
    const int32_t start = std::max(fVisibleStart - step, 0);
    fHandler->SetVisibleRange(start, start + (fVisibleEnd - fVisibleStart));
}

void CWaveformDetailView::ScrollRight(int32_t pixels)
{
    const int64_t count = fInfo.GetFrameCount();
    if (fVisibleEnd >= count)
        return;
    const int32_t step = std::max(TruncateToInt32(GetFramesPerPixel() * pixels + 0.5), 1);
    // Added in 64 bits, then limited to the count before narrowing. The end is clamped and the
    // start derived from it, so the length of the range survives at the border.
    const int32_t end = int32_t(std::min<int64_t>(int64_t(fVisibleEnd) + step, count));
    fHandler->SetVisibleRange(end - (fVisibleEnd - fVisibleStart), end);
}

// Negative pixels scroll left, positive ones right.
void CWaveformDetailView::ScrollBy(int32_t pixels)
{
    const auto [canLeft, canRight] = CanScroll();
    if (pixels < 0 && canLeft)
        ScrollLeft(-pixels);
    else if (pixels > 0 && canRight)
        ScrollRight(pixels);
}

void CWaveformDetailView::VerticalZoomIn(double factor)
{
    const double z = std::clamp(fVerticalZoom * factor, 1.0, kMaximumVerticalZoom);
    if (z == fVerticalZoom)
        return;
    // Unlike the horizontal range, the vertical zoom is changed here at once and the handler is
    // told afterwards.
    fVerticalZoom = z;
    Invalidate();
    fHandler->SetVerticalZoom(z);
}

void CWaveformDetailView::VerticalZoomOut(double factor)
{
    const double z = std::clamp(fVerticalZoom / factor, 1.0, kMaximumVerticalZoom);
    if (z == fVerticalZoom)
        return;
    fVerticalZoom = z;
    Invalidate();
    fHandler->SetVerticalZoom(z);
}

void CWaveformDetailView::ScrollToPlayPosition()
{
    if (fVisibleStart <= fPlayPosition && fPlayPosition <= fVisibleEnd)
        return;
    int32_t p = 0;
    // Takes the last match in list order, which is the nearest slice before the play position when
    // the list is sorted by position. With no match p stays 0.
    for (const CSlice& slice : fSlices)
        if (slice.GetPosition() <= fPlayPosition)
            p = slice.GetPosition();
    const int64_t length = int64_t(fVisibleEnd) - fVisibleStart;
    // Starts at that slice if the play position then still fits into the range. For a length of
    // 1000 and a play position of 5000, a slice at 4200 becomes the start; one at 3000 is too far
    // back, and the range starts at 5000 itself.
    const int64_t start = int64_t(fPlayPosition) - p < length ? p : fPlayPosition;
    const int64_t count = fInfo.GetFrameCount();
    if (start + length <= count) {
        fHandler->SetVisibleRange(int32_t(start), int32_t(start + length));
    } else {
        // Too near the end for a full range, so it is moved back to finish at the last frame.
        const int64_t s = std::max<int64_t>(count - length, 0);
        fHandler->SetVisibleRange(int32_t(s), int32_t(s + length));
    }
}

void CWaveformDetailView::SelectAll()
{
    // A capture still running is ended first, as the commands below form a complete selection of
    // their own.
    if (NSSkarvUtils::IsMouseCaptured())
        NSSkarvUtils::EndMouseCapture();
    const int32_t count = int32_t(fInfo.GetFrameCount());
    fSelectionStart = 0;
    fSelectionEnd = count;
    Invalidate();
    fHandler->SelectionCommand(0, 0, kSelectionBegin, false);
    fHandler->SelectionCommand(0, count, kSelectionContinue, false);
    fHandler->SelectionCommand(0, count, kSelectionEnd, false);
}

// ---- Mouse

void CWaveformDetailView::EnabledChanged(bool) { Invalidate(); }

std::vector<CRect> CWaveformDetailView::GetMouseRects() { return {GetBounds()}; }

bool CWaveformDetailView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (NSSkarvUtils::IsLeftMouseDown(event))
        return OnLeftMouseDown(*event);
    // The context click: the library reports every release outside a capture with this kind, so
    // only the right button's counts.
    if (event->fKind != NSSkarv::kEventMouseUp || !NSSkarvUtils::IsRightButton(event))
        return false;
    const CPoint point(float(event->fX), float(event->fY));
    const int32_t frame = XToFrame(point.x, 0, LastFrame());
    CRect lane = GetRulerLane();
    // Markers near the ends of the visible range reach into the margins and have to be clickable
    // there as well.
    lane.OutsetHorizontally(kWaveMargin);
    // The lane is tested first because GetWaveArea(true) includes it. Inside the lane a menu
    // appears only on a slice marker, elsewhere with the frame under the pointer.
    if (Contains(lane, point)) {
        const TMarkerHitResult hit = HitTestMarkers(point);
        if (hit.hit == kHitSlice)
            fHandler->ShowSliceContextMenu(*event, hit.sliceIndex);
    } else if (Contains(GetWaveArea(true), point)) {
        fHandler->ShowContextMenu(*event, frame);
    }
    return true;
}

bool CWaveformDetailView::OnLeftMouseDown(const NSSkarv::TMouseEvent& event)
{
    const CPoint point(float(event.fX), float(event.fY));
    const uint64_t modifiers = event.fModifiers;
    fGrabOffset = 0;
    int32_t gesture = kNoGesture;
    int32_t startFrame = 0;
    bool trackAtOnce = false;

    CRect lane = GetRulerLane();
    lane.OutsetHorizontally(kWaveMargin);
    CRect upperHalf = lane;
    upperHalf.bottom = upperHalf.top + std::floor(kRulerLaneHeight / 2);
    if (Contains(lane, point)) {
        // Shift or Control in the upper half fetches a locator from wherever it is. The press hits
        // no marker, so startFrame stays 0 and the TrackTo call after BeginGesture supplies the
        // real frame.
        if (Contains(upperHalf, point) && ShiftHeld(modifiers)) {
            gesture = kGestureDragLeftLocator;
            trackAtOnce = true;
        } else if (Contains(upperHalf, point) && ControlHeld(modifiers)) {
            gesture = kGestureDragRightLocator;
            trackAtOnce = true;
        } else {
            const TMarkerHitResult hit = HitTestMarkers(point);
            // Toggling a selection is complete with the press, so no tracking starts.
            if (hit.hit == kHitSlice && ShiftHeld(modifiers)) {
                fHandler->ToggleSliceSelection(hit.sliceIndex);
                return false;
            }
            switch (hit.hit) {
            case kHitLeftLocator:
                gesture = kGestureDragLeftLocator;
                break;
            case kHitRightLocator:
                gesture = kGestureDragRightLocator;
                break;
            case kHitPlayPosition:
                gesture = kGestureDragPlayPosition;
                break;
            case kHitSlice:
                gesture = kGestureDragSlice;
                fDragSliceIndex = hit.sliceIndex;
                break;
            default:
                break;
            }
            if (hit.hit != kHitNothing) {
                startFrame = hit.frame;
                // Remembers where on the marker the press was, so it does not jump to the pointer.
                // Pressed at x 203 with the marker at 200 the offset is 3, and moving to 213 puts
                // the marker at 210.
                fGrabOffset = point.x - float(FrameToX(hit.frame));
            } else if (fTool == kToolArrow || fTool == kToolPen) {
                gesture = kGestureSelectRange;
                const int32_t f = XToFrame(point.x, 0, LastFrame());
                // The anchor stays put during the drag while start and end are arranged around it
                // in TrackTo.
                fSelectionStart = fSelectionEnd = fSelectionAnchor = f;
                fSelectionExtends = ShiftHeld(modifiers);
                fHandler->SelectionCommand(f, f, kSelectionBegin, fSelectionExtends);
                Invalidate();
            }
        }
    } else if (Contains(GetWaveArea(true), point)) {
        const int32_t f = XToFrame(point.x, 0, LastFrame());
        if (ControlHeld(modifiers)) {
            const auto [canIn, canOut] = CanZoom();
            if (AltHeld(modifiers)) {
                if (canIn || canOut)
                    ZoomOut(kClickZoomFactor, f);
            } else if (canIn) {
                // The press alone does not tell a click from a drag. A drag marks out the range to
                // magnify, while a click zooms in one step around the frame and leaves no gesture
                // behind.
                const uint32_t answer = TrackMouseDown(&event);
                if (answer == NSSkarv::kTrackDrag || answer == NSSkarv::kTrackDragCopy) {
                    gesture = kGestureMagnifyRange;
                    fMagnifyAnchor = f;
                } else if (answer == NSSkarv::kTrackClick) {
                    ZoomIn(kClickZoomFactor, f);
                }
            }
        } else if (fTool == kToolPen) {
            gesture = kGestureInsertSlice;
            // Alt places the slice exactly where the press was instead of at a zero crossing.
            startFrame = AltHeld(modifiers) ? f : SnapToZeroCrossing(f, fSamples);
        } else {
            gesture = kGestureAudition;
            startFrame = f;
        }
    }
    if (gesture == kNoGesture)
        return false;

    // Set before tracking begins, because TrackTo and EndTracking decide by it what to do.
    fGesture = gesture;
    NSMouseCaptureUtils::BeginAutoScrollMouseTracking(this, this, NSMouseCaptureUtils::kAutoScrollHorizontal,
                                                      NSSkarvUtils::GetViewWindow(GetIView()), GetIView());
    // The five gestures opened here are the ones EndTracking closes with EndGesture. Selecting
    // reports through SelectionCommand, the play position through SetPlayPosition, and magnifying
    // stays inside the view until release.
    switch (gesture) {
    case kGestureDragLeftLocator:
        fHandler->BeginGesture(kWaveformGestureLeftLocator, -1, startFrame);
        break;
    case kGestureDragRightLocator:
        fHandler->BeginGesture(kWaveformGestureRightLocator, -1, startFrame);
        break;
    case kGestureDragSlice:
        fHandler->BeginGesture(kWaveformGestureSliceMarker, fDragSliceIndex, startFrame);
        break;
    case kGestureInsertSlice:
        fHandler->BeginGesture(kWaveformGestureInsertSlice, -1, startFrame);
        break;
    case kGestureAudition:
        fHandler->BeginGesture(kWaveformGestureAudition, -1, startFrame);
        break;
    default:
        break;
    }
    if (trackAtOnce)
        TrackTo(point);
    NSSkarvUtils::UpdateCursor();
    return true;
}

// Asks for the current input state, as tracking hands over no modifiers and Alt may be pressed or
// released in the middle of a drag.
bool CWaveformDetailView::IsAltHeldNow() const { return AltHeld(GetEventState().fModifiers); }

void CWaveformDetailView::TrackTo(const CPoint& point)
{
    const double x = point.x;
    const double grabbed = double(point.x) - fGrabOffset;
    const double last = LastFrame();
    switch (fGesture) {
    case kGestureDragLeftLocator: {
        const double low = fInfo.GetRangeStart();
        // The left locator stays at least one frame before the right one: with the right at 500
        // the limit is 499. The max keeps the limits in order when the right locator sits at the
        // start of the range.
        const double high = std::max(low, double(fInfo.GetRightLocator()) - 1);
        fHandler->ContinueGesture(XToFrame(grabbed, low, high));
        break;
    }
    case kGestureDragRightLocator: {
        const double high = fInfo.GetRangeEnd();
        // The mirror image: at least one frame after the left locator, and never past the end of
        // the range.
        const double low = std::min(double(fInfo.GetLeftLocator()) + 1, high);
        fHandler->ContinueGesture(XToFrame(grabbed, low, high));
        break;
    }
    case kGestureDragPlayPosition:
        fHandler->SetPlayPosition(XToFrame(grabbed, 0, last));
        break;
    case kGestureDragSlice: {
        int32_t f = XToFrame(grabbed, 0, last);
        if (!IsAltHeldNow())
            f = SnapToZeroCrossing(f, fSamples);
        fHandler->ContinueGesture(f);
        break;
    }
    case kGestureSelectRange: {
        // The limit is the frame count, not the last frame, because the end of a selection is
        // exclusive as in SelectAll; otherwise the last frame could not be included.
        const int32_t f = XToFrame(x, 0, fInfo.GetFrameCount());
        fSelectionStart = std::min(fSelectionAnchor, f);
        fSelectionEnd = std::max(fSelectionAnchor, f);
        fHandler->SelectionCommand(fSelectionStart, fSelectionEnd, kSelectionContinue, fSelectionExtends);
        break;
    }
    case kGestureInsertSlice:
    case kGestureAudition:
        fHandler->ContinueGesture(XToFrame(grabbed, 0, last));
        break;
    case kGestureMagnifyRange: {
        const int32_t f = XToFrame(x, 0, last);
        // Dragging to the left of the anchor works too, since the smaller frame becomes the start.
        fMagnifyStart = std::min(fMagnifyAnchor, f);
        fMagnifyEnd = std::max(fMagnifyAnchor, f);
        break;
    }
    default:
        break;
    }
    Invalidate();
}

void CWaveformDetailView::EndTracking(uint32_t)
{
    const int32_t gesture = fGesture;
    // Cleared before the handler is called, so calls coming back into the view find no gesture in
    // progress.
    fGesture = kNoGesture;
    switch (gesture) {
    case kGestureDragLeftLocator:
    case kGestureDragRightLocator:
    case kGestureDragSlice:
    case kGestureInsertSlice:
    case kGestureAudition:
        fDragSliceIndex = -1;
        fHandler->EndGesture();
        break;
    case kGestureSelectRange: {
        // Copied first, because the fields are reset to -1 before the handler receives the final
        // selection.
        const int32_t start = fSelectionStart;
        const int32_t end = fSelectionEnd;
        fSelectionStart = fSelectionEnd = -1;
        Invalidate();
        fHandler->SelectionCommand(start, end, kSelectionEnd, fSelectionExtends);
        break;
    }
    case kGestureMagnifyRange: {
        const int32_t start = fMagnifyStart;
        const int32_t end = fMagnifyEnd;
        fMagnifyStart = fMagnifyEnd = 0;
        Invalidate();
        // An empty range cannot be shown, so a drag that ends where it began acts like a click and
        // zooms in one step.
        if (start != end)
            fHandler->SetVisibleRange(start, end);
        else
            ZoomIn(kClickZoomFactor, fMagnifyAnchor);
        break;
    }
    default:
        break;
    }
}

// Used during a drag, where the gesture alone decides and the pointer may be anywhere. Marker
// drags have no cursor of their own here and answer false.
bool CWaveformDetailView::GetCursor(const CPoint&, const CPoint&, NSSkarv::ICursor*& cursor)
{
    switch (fGesture) {
    case kGestureSelectRange:
        cursor = Cursor(kCursorRangeSelect);
        return true;
    case kGestureInsertSlice:
        cursor = Cursor(kCursorPen);
        return true;
    case kGestureAudition:
        cursor = Cursor(kCursorAudition);
        return true;
    case kGestureMagnifyRange:
        cursor = Cursor(kCursorMagnifyIn);
        return true;
    default:
        return false;
    }
}

bool CWaveformDetailView::GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor)
{
    cursor = nullptr;
    if (code != NSSkarv::kMouseMovedHover)
        return false;
    const CPoint point(float(event->fState.fX), float(event->fState.fY));
    const uint32_t modifiers = event->fState.fModifiers;
    const CRect lane = GetRulerLane();
    CRect upperHalf = lane;
    upperHalf.bottom = upperHalf.top + std::floor(kRulerLaneHeight / 2);
    if (Contains(lane, point)) {
        // Here a press would fetch a locator whatever lies under the pointer, so no marker is
        // looked up and cursor stays null.
        if (Contains(upperHalf, point) && (ShiftHeld(modifiers) || ControlHeld(modifiers)))
            return true;
        const TMarkerHitResult hit = HitTestMarkers(point);
        switch (fTool) {
        case kToolArrow:
        case kToolPen:
            // The range cursor appears only off the markers, matching the press, which selects a
            // range only when it hits none.
            if (hit.hit == kHitNothing)
                cursor = Cursor(kCursorRangeSelect);
            break;
        case kToolMute:
            if (hit.hit == kHitSlice)
                cursor = Cursor(kCursorMuteSlice);
            break;
        case kToolLock:
            if (hit.hit == kHitSlice)
                cursor = Cursor(kCursorLockSlice);
            break;
        default:
            break;
        }
        return true;
    }
    if (!Contains(GetWaveArea(true), point))
        return false;
    const auto [canIn, canOut] = CanZoom();
    // The same modifiers as in OnLeftMouseDown: Control zooms in, with Alt added it zooms out. The
    // third cursor tells that there is nothing left to zoom in that direction.
    if (ControlHeld(modifiers) && AltHeld(modifiers))
        cursor = Cursor(canOut ? kCursorMagnifyOut : kCursorMagnifyNone);
    else if (ControlHeld(modifiers))
        cursor = Cursor(canIn ? kCursorMagnifyIn : kCursorMagnifyNone);
    else
        cursor = Cursor(fTool == kToolPen ? kCursorPen : kCursorAudition);
    return true;
}

bool CWaveformDetailView::MouseMoved(const NSSkarv::TMouseMotionEvent* event, uint32_t code)
{
    if (code != NSSkarv::kMouseMovedHover)
        return false;
    UpdateHover(event->fState);
    // The hover is only observed; the event is not claimed.
    return false;
}

void CWaveformDetailView::UpdateHover(const NSSkarv::TEventState& state)
{
    const CPoint point(float(state.fX), float(state.fY));
    // The hover frame exists only for the pen over the waveform itself. Control means zooming
    // there, so it hides the hover frame.
    if (fTool == kToolPen && Contains(GetWaveArea(false), point) && !ControlHeld(state.fModifiers)) {
        int32_t f = XToFrame(point.x, 0, LastFrame());
        // Snapped by the same rule as the press, so the hover frame is where a slice would go.
        if (!IsAltHeldNow())
            f = SnapToZeroCrossing(f, fSamples);
        // The point is compared as well, since several pointer positions can snap to one frame.
        if (f == fHoverFrame && point == fHoverPoint)
            return;
        fHoverFrame = f;
        fHoverPoint = point;
        Invalidate();
    } else if (fHoverFrame >= 0) {
        fHoverFrame = -1;
        Invalidate();
    }
}

void CWaveformDetailView::MouseOverChanged(bool inside)
{
    if (!inside && fHoverFrame >= 0) {
        fHoverFrame = -1;
        Invalidate();
    }
}

void CWaveformDetailView::ModifierKeysChanged()
{
    NSSkarvUtils::UpdateCursor();
    // Alt switches snapping and Control suspends the pen, so the hover frame can change while the
    // mouse stands still.
    if (fTool == kToolPen)
        UpdateHover(GetEventState());
}

uint32_t CWaveformDetailView::CModifierListener::ModifiersChanged(uint32_t)
{
    // Exceptions become result codes here rather than passing through the library that calls the
    // listener.
    try {
        fView.ModifierKeysChanged();
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

bool CWaveformDetailView::MouseWheel(const NSSkarv::TWheelEvent* event)
{
    // Three lines count as 60, while other units are taken as they come.
    const int32_t scale = event->fUnit == NSSkarv::kWheelUnitLines ? kWheelLineStep : 1;
    const int32_t first = event->fDeltaY * scale;
    const int32_t second = event->fDeltaX * scale;
    if (ControlHeld(event->fModifiers)) {
        WheelZoom(first);
        WheelZoomVertically(second);
    } else {
        // A positive vertical delta scrolls left: 60 becomes -60, which ScrollBy turns into
        // ScrollLeft(60).
        ScrollBy(-first);
    }
    return true;
}

namespace {

// The sign is dropped, as callers choose the direction by it. A delta of 200 gives 1.2; 60 would
// give 1.06 and is raised to 1.0625. The result stays above 1, which ZoomIn and ZoomOut require.
double WheelFactor(int32_t delta) { return std::max(std::abs(double(delta)) / 1000.0, 0.0625) + 1.0; }

} // namespace

void CWaveformDetailView::WheelZoom(int32_t delta)
{
    const auto [canIn, canOut] = CanZoom();
    if (delta > 0 && canIn)
        ZoomIn(WheelFactor(delta), fPlayPosition);
    else if (delta < 0 && canOut)
        ZoomOut(WheelFactor(delta), fPlayPosition);
}

void CWaveformDetailView::WheelZoomVertically(int32_t delta)
{
    if (delta > 0 && fVerticalZoom < kMaximumVerticalZoom)
        VerticalZoomIn(WheelFactor(delta));
    else if (delta < 0 && fVerticalZoom > 1.0)
        VerticalZoomOut(WheelFactor(delta));
}

CRect CWaveformDetailView::GetAutoScrollRect()
{
    CRect rect = GetBounds();
    // Narrowed by the side margins, so its left and right edges match those of the waveform.
    rect.left += kWaveMargin;
    rect.right -= kWaveMargin;
    return rect;
}

bool CWaveformDetailView::AutoScroll(int32_t dx, int32_t, uint32_t)
{
    if (dx == 0)
        return false;
    const int32_t length = fVisibleEnd - fVisibleStart;
    // The new start is the frame found 64 pixels per unit of dx away from the left edge; at 10
    // frames per pixel a dx of -1 goes back about 640 frames. The upper limit is the count less
    // the length, so the range keeps its length at the end of the waveform.
    const int32_t start =
        XToFrame(GetWaveArea(false).left + double(dx) * kAutoScrollPixels, 0, double(fInfo.GetFrameCount()) - length);
    fHandler->SetVisibleRange(start, start + length);
    return true;
}

} // namespace NSTavorin
