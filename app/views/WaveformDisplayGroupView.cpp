#include "app/views/WaveformDisplayGroupView.h"

#include "app/views/ViewDrawing.h"
#include "app/views/Rulers.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Frames.h"

#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CAudioCardManager.h"
#include "engine/CSliceSequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;
namespace AK = NSDocumentUndoableAK;

namespace {

constexpr int32_t kNoAnchor = -1; // the detail view then zooms about the play position
constexpr int16_t kZoomInPicture = 14150;
constexpr int16_t kZoomOutPicture = 14151;
constexpr int16_t kScrollLeftPicture = 14152;
constexpr int16_t kScrollRightPicture = 14153;
constexpr uint32_t kToolArrowDocument = 685, kToolMuteDocument = 686, kToolLockDocument = 687, kToolPenDocument = 688;
constexpr uint32_t kRulerTimeDocument = 286, kRulerSamplesDocument = 287, kRulerBeatsDocument = 288;

NSTrasko::CBitmapID Picture(int16_t id) { return NSTrasko::CBitmapID(NSTrasko::NumberedPicture(u"PNGF", id)); }

template <class TView>
std::shared_ptr<TView> Child(TView* view)
{
    return NSSkarvGlue::AdoptView(view);
}

} // namespace

TGroupLayout CWaveformDisplayGroupView::ComputeLayout(const CRect& frame, float f)
{
    const float L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
    const float H = kNavigatorHeight + 2 * f;
    const float meterWidth = std::floor(kMeterPictureWidth / 2);
    const float W = std::max(meterWidth, 21.0f);
    TGroupLayout layout;
    layout.ruler = CRect(L, T, L + 30, B);
    layout.detail = CRect(L + 30, T, R - W, B - (H + 6));
    const float xr = layout.detail.right;
    const float yb = layout.detail.bottom;
    layout.verticalZoomIn = CRect(xr, T, xr + W, T + 24);
    layout.verticalZoomOut = CRect(xr, T + 24, xr + W, T + 48);
    const float meterLeft = xr + std::floor((W - meterWidth) / 2);
    layout.meter = CRect(meterLeft, yb - kMeterPictureHeight, meterLeft + meterWidth, yb);
    layout.zoomIn = CRect(L + 30, yb, L + 54, yb + H);
    layout.zoomOut = CRect(L + 54, yb, L + 78, yb + H);
    layout.scrollRight = CRect(xr - 24, yb, xr, yb + H);
    layout.scrollLeft = CRect(xr - 48, yb, xr - 24, yb + H);
    layout.navigatorFrame = CRect(L + 78, yb, xr - 48, yb + H);
    return layout;
}

CWaveformDisplayGroupView::CWaveformDisplayGroupView(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                                     CTavorinDocument& document, const std::string& name)
    : CABCView(parent, frame, name), fDocument(document)
{
    SetStateFlags(GetStateFlags() | 2);
    ReadSample();
    ReadWaveformInfo();
    const TGroupLayout layout = ComputeLayout(GetBounds(), NSTrasko::GetListBoxFrameInset());

    fDetailWaveformView = Child(new CWaveformDetailView(this, layout.detail, "fDetailWaveformView", fWaveformInfo,
                                                        fOverview, fSamples, VisibleSlices(), this));
    fDetailWaveformView->SetViewStereoAsSum(fViewStereoAsSum);
    ViewAndEditAttributesChanged();
    fDetailWaveformView->SetSilenceSelected(fDocument.IsSilenceSelected());

    fVerticalWaveformRulerView = Child(new CVerticalWaveformRulerView(
        this, layout.ruler, fDetailWaveformView->GetWaveArea(false), fDetailWaveformView->GetVerticalZoom(),
        fWaveformInfo.IsStereo() && !fViewStereoAsSum, "fVerticalWaveformRulerView"));

    fHorizontalZoomInButton =
        Child(new COSLikePushButton(this, layout.zoomIn, this, Picture(kZoomInPicture), "fHorizontalZoomInButton"));
    fHorizontalZoomOutButton =
        Child(new COSLikePushButton(this, layout.zoomOut, this, Picture(kZoomOutPicture), "fHorizontalZoomOutButton"));
    fScrollLeftButton =
        Child(new COSLikePushButton(this, layout.scrollLeft, this, Picture(kScrollLeftPicture), "fScrollLeftButton"));
    fScrollRightButton = Child(
        new COSLikePushButton(this, layout.scrollRight, this, Picture(kScrollRightPicture), "fScrollRightButton"));
    fScrollLeftButton->SetRepeatInterval(kScrollRepeatInterval);
    fScrollRightButton->SetRepeatInterval(kScrollRepeatInterval);
    fVerticalZoomInButton = Child(
        new COSLikePushButton(this, layout.verticalZoomIn, this, Picture(kZoomInPicture), "fVerticalZoomInButton"));
    fVerticalZoomOutButton = Child(
        new COSLikePushButton(this, layout.verticalZoomOut, this, Picture(kZoomOutPicture), "fVerticalZoomOutButton"));

    SetVisibleRange(0, int32_t(fWaveformInfo.GetFrameCount()));
    UpdateVerticalZoomButtons();
    fDocument.AddListener(this);
    fListening = true;
}

CWaveformDisplayGroupView::~CWaveformDisplayGroupView()
{
    fPlayFollowIdleClient.reset();
    if (fListening) {
        try {
            fDocument.RemoveListener(this);
        } catch (...) {}
    }
    fVerticalZoomOutButton.reset();
    fVerticalZoomInButton.reset();
    fScrollRightButton.reset();
    fScrollLeftButton.reset();
    fHorizontalZoomOutButton.reset();
    fHorizontalZoomInButton.reset();
    fDetailWaveformView.reset();
    fVerticalWaveformRulerView.reset();
}

COSLikePushButton& CWaveformDisplayGroupView::GetButton(int index) const
{
    const std::shared_ptr<COSLikePushButton>* buttons[] = {&fHorizontalZoomInButton, &fHorizontalZoomOutButton,
                                                           &fScrollLeftButton,       &fScrollRightButton,
                                                           &fVerticalZoomInButton,   &fVerticalZoomOutButton};
    return **buttons[index];
}

// ---- The sample

void CWaveformDisplayGroupView::ReadSample()
{
    fSamples = fDocument.GetDisplaySamples();
    const auto& overview = fDocument.GetOverview();
    fOverview.resize(overview.size() * 2);
    for (size_t i = 0; i < overview.size(); ++i) {
        fOverview[2 * i] = overview[i].fMin;
        fOverview[2 * i + 1] = overview[i].fMax;
    }
}

void CWaveformDisplayGroupView::ReadWaveformInfo()
{
    const CABCWaveSample& sample = *fDocument.GetWaveSample();
    const uint32_t frames = uint32_t(std::max(sample.GetFrameCount(), 0));
    fWaveformInfo = TWaveformInfo(frames, sample.GetSampleRate(), sample.IsStereo(), 0, frames, 1,
                                  fDocument.GetLeftLocator(), fDocument.GetRightLocator());
}

std::vector<CSlice> CWaveformDisplayGroupView::VisibleSlices() const
{
    std::vector<CSlice> slices;
    const CSliceSequence& sequence = *fDocument.GetSliceSequence();
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (sequence.IsSliceVisible(*it))
            slices.push_back(*it);
    return slices;
}

int64_t CWaveformDisplayGroupView::SliceIndexFromVisible(int64_t visibleIndex) const
{
    if (visibleIndex < 0)
        return -1;
    const CSliceSequence& sequence = *fDocument.GetSliceSequence();
    int64_t visible = 0;
    int64_t index = 0;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it, ++index)
        if (sequence.IsSliceVisible(*it) && visible++ == visibleIndex)
            return index;
    return -1;
}

void CWaveformDisplayGroupView::Reload(bool sampleChanged)
{
    const uint32_t s0 = fVisibleStart;
    const uint32_t e0 = fVisibleEnd;
    // The float copy and the overview follow the sample; slice changes leave them as they are.
    if (sampleChanged)
        ReadSample();
    ReadWaveformInfo();
    const uint32_t count = fWaveformInfo.GetFrameCount();
    uint32_t start = s0;
    uint32_t end = e0;
    if (e0 > count) {
        const uint32_t width = e0 - s0;
        end = count;
        start = count > width ? count - width : 0;
    }
    fDetailWaveformView->SetWaveformInfo(fWaveformInfo);
    SetVisibleRange(int32_t(start), int32_t(end));
}

// ---- Layout and drawing

void CWaveformDisplayGroupView::SetFrame(const CRect& frame)
{
    if (MoveAndResize(frame) != kUnchanged)
        Layout();
}

void CWaveformDisplayGroupView::Layout()
{
    const TGroupLayout layout = ComputeLayout(GetBounds(), NSTrasko::GetListBoxFrameInset());
    fVerticalWaveformRulerView->SetFrame(layout.ruler);
    fDetailWaveformView->SetBounds(layout.detail);
    fDetailWaveformView->Invalidate();
    fVerticalZoomInButton->SetFrame(layout.verticalZoomIn);
    fVerticalZoomOutButton->SetFrame(layout.verticalZoomOut);
    fHorizontalZoomInButton->SetFrame(layout.zoomIn);
    fHorizontalZoomOutButton->SetFrame(layout.zoomOut);
    fScrollLeftButton->SetFrame(layout.scrollLeft);
    fScrollRightButton->SetFrame(layout.scrollRight);
    fVerticalWaveformRulerView->SetWaveArea(fDetailWaveformView->GetWaveArea(false));
}

void CWaveformDisplayGroupView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    context.FillRect(GetBounds(), CColor::ButtonFace());
}

void CWaveformDisplayGroupView::FocusChanged(bool) { NSSkarvUtils::UpdateMenus(); }

// ---- The visible range and the buttons

void CWaveformDisplayGroupView::SetVisibleRange(int32_t start, int32_t end)
{
    if (uint32_t(start) == fVisibleStart && uint32_t(end) == fVisibleEnd)
        return;
    fVisibleStart = uint32_t(start);
    fVisibleEnd = uint32_t(end);
    fDetailWaveformView->SetVisibleRange(start, end);
    const auto [canZoomIn, canZoomOut] = fDetailWaveformView->CanZoom();
    fHorizontalZoomInButton->SetVisible(canZoomIn);
    fHorizontalZoomOutButton->SetVisible(canZoomOut);
    const auto [canLeft, canRight] = fDetailWaveformView->CanScroll();
    fScrollLeftButton->SetVisible(canLeft);
    fScrollRightButton->SetVisible(canRight);
}

void CWaveformDisplayGroupView::UpdateVerticalZoomButtons()
{
    const auto [canIn, canOut] = fDetailWaveformView->CanZoomVertically();
    fVerticalZoomInButton->SetVisible(canIn);
    fVerticalZoomOutButton->SetVisible(canOut);
}

void CWaveformDisplayGroupView::ButtonAction(COSLikePushButton& button)
{
    if (&button == fHorizontalZoomInButton.get()) {
        fDetailWaveformView->ZoomIn(2.0, kNoAnchor);
    } else if (&button == fHorizontalZoomOutButton.get()) {
        fDetailWaveformView->ZoomOut(2.0, kNoAnchor);
    } else if (&button == fScrollLeftButton.get()) {
        fDetailWaveformView->ScrollLeft(kScrollStep);
    } else if (&button == fScrollRightButton.get()) {
        fDetailWaveformView->ScrollRight(kScrollStep);
    } else if (&button == fVerticalZoomInButton.get() || &button == fVerticalZoomOutButton.get()) {
        if (&button == fVerticalZoomInButton.get())
            fDetailWaveformView->VerticalZoomIn(kVerticalZoomStep);
        else
            fDetailWaveformView->VerticalZoomOut(kVerticalZoomStep);
        UpdateVerticalZoomButtons();
        fVerticalWaveformRulerView->SetVerticalZoom(fDetailWaveformView->GetVerticalZoom());
    }
}

void CWaveformDisplayGroupView::ZoomIn() { fDetailWaveformView->ZoomIn(2.0, kNoAnchor); }
void CWaveformDisplayGroupView::ZoomOut() { fDetailWaveformView->ZoomOut(2.0, kNoAnchor); }
void CWaveformDisplayGroupView::MagnifyToFit() { SetVisibleRange(0, int32_t(fWaveformInfo.GetFrameCount())); }
void CWaveformDisplayGroupView::MagnifyToFitLoop()
{
    SetVisibleRange(int32_t(fDocument.GetLeftLocator()), int32_t(fDocument.GetRightLocator()));
}
void CWaveformDisplayGroupView::JumpToCursor() { fDetailWaveformView->ScrollToPlayPosition(); }

void CWaveformDisplayGroupView::SetViewStereoAsSum(bool sum)
{
    fViewStereoAsSum = sum;
    fDetailWaveformView->SetViewStereoAsSum(sum);
    fVerticalWaveformRulerView->SetShowsTwoChannels(fWaveformInfo.IsStereo() && !sum);
}

bool CWaveformDisplayGroupView::IsUserInteracting() const
{
    if (fDetailWaveformView->IsTracking())
        return true;
    for (int i = 0; i < 6; ++i)
        if (GetButton(i).IsPressed())
            return true;
    return false;
}

// ---- The document

void CWaveformDisplayGroupView::ParametersChanged()
{
    fDetailWaveformView->SetSilenceSelected(fDocument.IsSilenceSelected());
}

void CWaveformDisplayGroupView::SlicesChanged()
{
    Reload(false);
    fDetailWaveformView->SetSlices(VisibleSlices());
}

void CWaveformDisplayGroupView::WaveSampleChanged()
{
    Reload(true);
    fVerticalWaveformRulerView->SetShowsTwoChannels(fWaveformInfo.IsStereo() && !fViewStereoAsSum);
}

void CWaveformDisplayGroupView::ViewAndEditAttributesChanged()
{
    uint32_t numerator = 4, denominator = 4;
    fDocument.GetTimeSignature(&numerator, &denominator);
    fDetailWaveformView->SetTimeSignature(uint8_t(numerator), uint8_t(denominator),
                                          int32_t(fDocument.GetLoopLengthBars()),
                                          uint8_t(fDocument.GetLoopLengthBeats()));
    switch (fDocument.GetEditTool()) {
    case kToolArrowDocument:
    case kToolMuteDocument:
    case kToolLockDocument:
    case kToolPenDocument:
        fDetailWaveformView->SetTool(CWaveformDetailView::ToolFromDocument(int32_t(fDocument.GetEditTool())));
        break;
    default:
        break;
    }
    switch (fDocument.GetRulerUnits()) {
    case kRulerTimeDocument:
    case kRulerSamplesDocument:
    case kRulerBeatsDocument:
        fDetailWaveformView->SetRulerUnits(
            CWaveformDetailView::RulerUnitFromDocument(int32_t(fDocument.GetRulerUnits())));
        break;
    default:
        break;
    }
}

void CWaveformDisplayGroupView::PlayPositionChanged()
{
    const int32_t old = fDetailWaveformView->GetPlayPosition();
    const int32_t p = int32_t(fDocument.GetPlayPosition());
    fDetailWaveformView->SetPlayPosition(p);
    if (!fDocument.IsPlaying()) {
        if (fPlayFollowIdleClient) {
            if (fScrollDuringPlayback)
                fDetailWaveformView->ScrollToPlayPosition();
        } else if (p != old && fScrollDuringPlayback && !IsUserInteracting()) {
            fDetailWaveformView->ScrollToPlayPosition();
        }
        fPlayFollowIdleClient.reset();
    } else if (!fPlayFollowIdleClient) {
        fPlayFollowIdleClient = std::make_unique<NSTrasko::CIdleClient<CWaveformDisplayGroupView>>(
            NSTrasko::kIdleEvery20ms, this, &CWaveformDisplayGroupView::FollowPlayPosition);
    }
}

void CWaveformDisplayGroupView::FollowPlayPosition()
{
    fDetailWaveformView->SetPlayPosition(int32_t(fDocument.GetPlayPosition()));
    if (fScrollDuringPlayback && !IsUserInteracting())
        fDetailWaveformView->ScrollToPlayPosition();
}

// ---- The detail view's gestures

void CWaveformDisplayGroupView::SetLocators(int32_t left, int32_t right)
{
    // Right first when the new left would not lie before the current right locator.
    if (left >= int32_t(fDocument.GetRightLocator())) {
        AK::SetRightLocator(fDocument, right);
        AK::SetLeftLocator(fDocument, left);
    } else {
        AK::SetLeftLocator(fDocument, left);
        AK::SetRightLocator(fDocument, right);
    }
}

void CWaveformDisplayGroupView::ToggleSliceSelection(int64_t visibleIndex)
{
    const int64_t index = SliceIndexFromVisible(visibleIndex);
    if (index < 0)
        return;
    const CSlice slice = *(fDocument.GetSliceSequence()->Begin() + index);
    if (slice.IsSelected())
        AK::DeselectSlice(fDocument, slice);
    else
        AK::SelectSlice(fDocument, slice, true);
}

void CWaveformDisplayGroupView::BeginGesture(int32_t gesture, int64_t visibleIndex, int32_t frame)
{
    fGesture = gesture;
    switch (gesture) {
    case kWaveformGestureSliceMarker: {
        fGestureSlice = SliceIndexFromVisible(visibleIndex);
        if (fGestureSlice < 0)
            break;
        const CSlice slice = *(fDocument.GetSliceSequence()->Begin() + fGestureSlice);
        switch (fDocument.GetEditTool()) {
        case kToolMuteDocument:
            AK::ToggleSliceMute(fDocument, slice);
            break;
        case kToolLockDocument:
            AK::ToggleSliceLock(fDocument, slice);
            break;
        default:
            AK::SelectSliceToMove(fDocument, slice);
            break;
        }
        break;
    }
    case kWaveformGestureInsertSlice:
        AK::InsertSlice(fDocument, frame);
        fDocument.StopUndoMerging();
        break;
    case kWaveformGestureAudition:
        fAuditionSlice = -1;
        AuditionSliceAt(frame);
        break;
    default:
        break;
    }
}

void CWaveformDisplayGroupView::ContinueGesture(int32_t frame)
{
    const bool alt = NSSkarvUtils::HasModifierBit2(GetEventState().fModifiers);
    const int32_t count = int32_t(fWaveformInfo.GetFrameCount());
    switch (fGesture) {
    case kWaveformGestureLeftLocator: {
        int32_t candidate = std::min(frame, int32_t(fWaveformInfo.GetRightLocator()) - 1);
        if (!alt)
            candidate = fDocument.GetSliceSequence()->SnapToActiveSlice(candidate, count);
        AK::SetLeftLocator(fDocument, candidate);
        break;
    }
    case kWaveformGestureRightLocator: {
        int32_t candidate = std::max(frame, int32_t(fWaveformInfo.GetLeftLocator()) + 1);
        if (!alt)
            candidate = fDocument.GetSliceSequence()->SnapToActiveSlice(candidate, count);
        AK::SetRightLocator(fDocument, candidate);
        break;
    }
    case kWaveformGestureSliceMarker: {
        const uint32_t tool = fDocument.GetEditTool();
        CSliceSequence& sequence = *fDocument.GetSliceSequence();
        if ((tool != kToolArrowDocument && tool != kToolPenDocument) || fGestureSlice < 0 ||
            fGestureSlice >= sequence.GetSliceCount())
            break;
        const int32_t oldPosition = (sequence.Begin() + fGestureSlice)->GetPosition();
        AK::MoveSlice(fDocument, *(sequence.Begin() + fGestureSlice), frame);
        // Follow the dragged slice (the one selected slice) where it went; when the move did not
        // happen it is still where it was; when it merged into another slice, the drag moves
        // nothing more.
        CSliceSequence& now = *fDocument.GetSliceSequence();
        CSliceSequence::iterator found;
        if (now.FindSliceAt(frame, found) && found->IsSelected())
            fGestureSlice = found - now.Begin();
        else if (now.FindSliceAt(oldPosition, found))
            fGestureSlice = found - now.Begin();
        else
            fGestureSlice = -1;
        break;
    }
    case kWaveformGestureAudition:
        AuditionSliceAt(frame);
        break;
    default:
        break;
    }
}

void CWaveformDisplayGroupView::EndGesture()
{
    fDocument.StopUndoMerging();
    fGesture = kWaveformGestureNone;
    fGestureSlice = -1;
}

void CWaveformDisplayGroupView::AuditionSliceAt(int32_t frame)
{
    if (CAudioCardManager::GetInstance().IsAudioUnavailable() || !fDocument.HasSlicePoints() || frame < 0 ||
        frame >= int32_t(fWaveformInfo.GetFrameCount()))
        return;
    const int32_t s = int32_t(fDocument.GetSliceStartAt(uint32_t(frame)));
    if (s != fAuditionSlice) {
        fDocument.PlaySliceAt(uint32_t(s));
        fAuditionSlice = s;
    }
}

void CWaveformDisplayGroupView::ShowSliceContextMenu(const NSSkarv::TMouseEvent&, int64_t) {}

void CWaveformDisplayGroupView::ShowContextMenu(const NSSkarv::TMouseEvent&, int32_t) {}

void CWaveformDisplayGroupView::SelectionCommand(int32_t start, int32_t end, int32_t phase, bool extends)
{
    switch (phase) {
    case kSelectionBegin:
        fRangeSelectionBase = AK::BeginRangeSelection(fDocument, extends);
        break;
    case kSelectionContinue:
        AK::SelectSlicesInRange(fDocument, start, end, fRangeSelectionBase);
        break;
    default:
        fRangeSelectionBase.clear();
        break;
    }
}

void CWaveformDisplayGroupView::SetPlayPosition(int32_t frame)
{
    const uint32_t s = fDocument.GetSliceStartAt(uint32_t(std::max(frame, 0)));
    if (s != fDocument.GetPlayPosition())
        fDocument.SetPlayPosition(s);
}

void CWaveformDisplayGroupView::SetVerticalZoom(double zoom)
{
    UpdateVerticalZoomButtons();
    fVerticalWaveformRulerView->SetVerticalZoom(zoom);
}

} // namespace NSTavorin
