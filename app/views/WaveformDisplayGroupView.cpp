/*
 * Puts a zoomable waveform, its ruler, a peak meter, zoom and scroll buttons and a navigator strip
 * into one view and keeps them in step with a document. The shown span of frames lives in
 * fVisibleStart and fVisibleEnd, and SetVisibleRange passes it on to the detail view, the
 * navigator and the buttons. Document callbacks reread the cached sample data, locators and
 * slices, while gestures and menu choices edit the document mostly through the AK functions.
 * Gestures keep state between calls, so BeginGesture, BeginMove and BeginResize must come before
 * the calls that continue them.
 */
#include "app/views/WaveformDisplayGroupView.h"

#include "app/views/ViewDrawing.h"
#include "app/views/MeterViews.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformNavigatorView.h"
#include "app/shell/CPreferences.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/Menus.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "gui/graphics/CLumso.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Frames.h"

#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CAudioCardManager.h"
#include "engine/CSliceSequence.h"
#include "framework/ProgramServices.h"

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
// These are the document's own numbers for tools and ruler units. The detail view does not take
// them directly; ViewAndEditAttributesChanged converts them through ToolFromDocument and
// RulerUnitFromDocument.
constexpr uint32_t kToolArrowDocument = 685, kToolMuteDocument = 686, kToolLockDocument = 687, kToolPenDocument = 688;
constexpr uint32_t kRulerTimeDocument = 286, kRulerSamplesDocument = 287, kRulerBeatsDocument = 288;

NSTrasko::CBitmapID Picture(int16_t id) { return NSTrasko::MakePNGBitmapID(id); }

// Context menus: commands, and their texts in string list 129.
enum EContextCommand : uint32_t {
    // The two locator commands are carried out by SetLocatorFromMenu, and looping around or
    // magnifying a slice by ShowContextMenu, because they need the clicked frames. The rest go out
    // through SendCommand.
    kCommandLockSlices = 20250,
    kCommandUnlockSlices = 20251,
    kCommandMuteSlices = 20252,
    kCommandUnmuteSlices = 20253,
    kCommandLeftLocatorHere = 20254,
    kCommandRightLocatorHere = 20255,
    kCommandLoopAroundSlice = 20270,
    kCommandMagnifyToFit = 20304,
    kCommandMagnifyToFitLoop = 20305,
    kCommandMagnifyToFitSlice = 20310,
    kCommandDeleteSlices = 50014,
};
constexpr int32_t kMenuTextList = 129;
constexpr uint32_t kMenuItemEnabled = 2;

// The text number is an entry of string list 129. The command is stored in the item, from where
// PopUpContextMenu reads it back once the user has chosen.
void AddMenuItem(NSSkarvUtils::TMenuItems& items, int32_t text, uint32_t command)
{
    items.push_back(NSSkarvUtils::MakeMenuItem(
        NSSkarvUtils::kTopLevel,
        NSTrasko::GetProgramServices().LoadResourceText(NSTrasko::StringResourceID(kMenuTextList, text)),
        kMenuItemEnabled, command));
}

template <class TView>
std::shared_ptr<TView> Child(TView* view)
{
    return NSSkarvGlue::AdoptView(view);
}

} // namespace

// Works from its arguments alone, so the constructor and Layout get the same places for the same
// frame. With a frame from 0 to 600 across and W at 21, the detail spans 30 to 579, the zoom
// buttons 30 to 78, the navigator 78 to 531 and the scroll buttons 531 to 579.
TGroupLayout CWaveformDisplayGroupView::ComputeLayout(const CRect& frame, float f)
{
    const float L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
    // The inset counts twice, once above and once below the navigator inside its frame.
    const float H = kNavigatorHeight + 2 * f;
    const float meterWidth = std::floor(kMeterPictureWidth / 2);
    // The right column is never narrower than 21, so a slimmer meter still leaves that width for
    // the vertical zoom buttons above it.
    const float W = std::max(meterWidth, 21.0f);
    TGroupLayout layout;
    layout.ruler = CRect(L, T, L + 30, B);
    // The detail ends H + 6 above the bottom while the strip below it is H high, which leaves 6
    // free under the strip.
    layout.detail = CRect(L + 30, T, R - W, B - (H + 6));
    const float xr = layout.detail.right;
    const float yb = layout.detail.bottom;
    layout.verticalZoomIn = CRect(xr, T, xr + W, T + 24);
    layout.verticalZoomOut = CRect(xr, T + 24, xr + W, T + 48);
    // Centres the meter in its column, rounded down to keep the offset whole: a meter 16 wide in a
    // column of 21 is moved in by 2, not 2.5.
    const float meterLeft = xr + std::floor((W - meterWidth) / 2);
    layout.meter = CRect(meterLeft, yb - kMeterPictureHeight, meterLeft + meterWidth, yb);
    layout.zoomIn = CRect(L + 30, yb, L + 54, yb + H);
    layout.zoomOut = CRect(L + 54, yb, L + 78, yb + H);
    layout.scrollRight = CRect(xr - 24, yb, xr, yb + H);
    layout.scrollLeft = CRect(xr - 48, yb, xr - 24, yb + H);
    layout.navigatorFrame = CRect(L + 78, yb, xr - 48, yb + H);
    return layout;
}

// The order matters. The overview and waveform info are read first because the child views take
// them in their constructors, the vertical ruler needs the finished detail view for its wave area
// and zoom, and the visible range can be set only when navigator and buttons exist.
CWaveformDisplayGroupView::CWaveformDisplayGroupView(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                                     CTavorinDocument& document, const std::string& name)
    : CABCView(parent, frame, name), fDocument(document), fSamples(document.GetDisplaySamples())
{
    SetStateFlags(GetStateFlags() | 2);
    ReadSample();
    ReadWaveformInfo();
    const TGroupLayout layout = ComputeLayout(GetBounds(), NSTrasko::GetListBoxFrameInset());
    // Preferences may be absent; fViewStereoAsSum then keeps the value it was declared with.
    if (const CPreferences* preferences = GetPreferences())
        fViewStereoAsSum = preferences->GetViewStereoAsSum();

    fDetailWaveformView = Child(new CWaveformDetailView(this, layout.detail, "fDetailWaveformView", fWaveformInfo,
                                                        fOverview, fSamples, VisibleSlices(), this));
    fDetailWaveformView->SetViewStereoAsSum(fViewStereoAsSum);
    // Called directly to load tool, ruler units and time signature into the new detail view. The
    // other children do not exist yet at this point.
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

    fNavigatorFrame = std::make_shared<CFocusFramedView>(this, kFocusFrameListBox);
    fNavigatorFrame->SetFrame(layout.navigatorFrame);
    fNavigatorView =
        std::make_shared<CWaveformNavigatorView>(this, this, fOverview, fSamples, fWaveformInfo.IsStereo());
    fNavigatorFrame->SetContent(fNavigatorView);
    fNavigatorView->SetViewStereoAsSum(fViewStereoAsSum);
    fNavigatorView->SetWaveformInfo(fWaveformInfo);

    fVerticalZoomInButton = Child(
        new COSLikePushButton(this, layout.verticalZoomIn, this, Picture(kZoomInPicture), "fVerticalZoomInButton"));
    fVerticalZoomOutButton = Child(
        new COSLikePushButton(this, layout.verticalZoomOut, this, Picture(kZoomOutPicture), "fVerticalZoomOutButton"));
    fPeakMeterView = Child(new CPeakMeterView(this, layout.meter, fDocument, "fPeakMeterView"));
    fPeakMeterView->SetStereo(fWaveformInfo.IsStereo());

    SetVisibleRange(0, int32_t(fWaveformInfo.GetFrameCount()));
    UpdateVerticalZoomButtons();
    // Listening starts after the last child is created, since the callbacks use the children
    // without checking for null.
    fDocument.AddListener(this);
    fListening = true;
    // Kept so that the destructor leaves the same preferences object that was joined here. Null
    // means there is nothing to listen to.
    fPreferences = GetPreferences();
    if (fPreferences)
        fPreferences->AddListener(this);
}

// First the sources of calls into this object are cut, the idle client and both listener
// registrations, and then the children are released. In the other order a late callback could
// reach a child pointer that is already empty.
CWaveformDisplayGroupView::~CWaveformDisplayGroupView()
{
    fPlayFollowIdleClient.reset();
    if (fPreferences) {
        // An exception leaving a destructor would end the program, so a failed removal is
        // swallowed and the teardown goes on.
        try {
            fPreferences->RemoveListener(this);
        } catch (...) {}
    }
    if (fListening) {
        try {
            fDocument.RemoveListener(this);
        } catch (...) {}
    }
    fPeakMeterView.reset();
    fVerticalZoomOutButton.reset();
    fVerticalZoomInButton.reset();
    fScrollRightButton.reset();
    fScrollLeftButton.reset();
    fNavigatorView.reset();
    fNavigatorFrame.reset();
    fHorizontalZoomOutButton.reset();
    fHorizontalZoomInButton.reset();
    fDetailWaveformView.reset();
    fVerticalWaveformRulerView.reset();
}

// The index must be 0 to 5 and is not checked. IsUserInteracting walks the same six entries, so a
// button added here needs its loop bound raised too.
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
    const auto& overview = fDocument.GetOverview();
    // Each overview entry becomes two neighbouring values, minimum then maximum: entries (-3, 5)
    // and (-2, 4) are stored as -3, 5, -2, 4.
    fOverview.resize(overview.size() * 2);
    for (size_t i = 0; i < overview.size(); ++i) {
        fOverview[2 * i] = overview[i].fMin;
        fOverview[2 * i + 1] = overview[i].fMax;
    }
}

// Besides length, rate and channels this also copies the document's locators. ContinueGesture
// limits its drags by these copies, so they have to be read again when the locators move.
void CWaveformDisplayGroupView::ReadWaveformInfo()
{
    // The document must have a wave sample here, as the pointer is used unchecked. A negative
    // frame count is turned into 0 before it becomes unsigned.
    const CABCWaveSample& sample = *fDocument.GetWaveSample();
    const uint32_t frames = uint32_t(std::max(sample.GetFrameCount(), 0));
    fWaveformInfo = TWaveformInfo(frames, sample.GetSampleRate(), sample.IsStereo(), 0, frames, 1,
                                  fDocument.GetLeftLocator(), fDocument.GetRightLocator());
}

// Copies the visible slices in sequence order. A position in this list is the visible index that
// the detail view's gestures pass in, and SliceIndexFromVisible turns it back into a sequence
// index.
std::vector<CSlice> CWaveformDisplayGroupView::VisibleSlices() const
{
    std::vector<CSlice> slices;
    const CSliceSequence& sequence = *fDocument.GetSliceSequence();
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (sequence.IsSliceVisible(*it))
            slices.push_back(*it);
    return slices;
}

// Counts only visible slices until the wanted one is reached. With slices visible, hidden,
// visible, the visible index 1 gives sequence index 2. A negative index, or one past the last
// visible slice, gives -1, which callers must test before using it as an offset.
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

// Brings the cached data and the children up to date while keeping the user's view of the waveform
// as far as the new length allows.
void CWaveformDisplayGroupView::Reload(bool sampleChanged)
{
    const uint32_t s0 = fVisibleStart;
    const uint32_t e0 = fVisibleEnd;
    // The overview follows the sample; slice changes leave it as it is.
    if (sampleChanged)
        ReadSample();
    ReadWaveformInfo();
    const uint32_t count = fWaveformInfo.GetFrameCount();
    uint32_t start = s0;
    uint32_t end = e0;
    // A range that reaches past the new end is moved left with its width kept, or cut to the whole
    // sample if it is wider than that. The range 1000 to 3000 becomes 500 to 2500 with 2500
    // frames, and 0 to 1500 with 1500 frames.
    if (e0 > count) {
        const uint32_t width = e0 - s0;
        end = count;
        start = count > width ? count - width : 0;
    }
    fDetailWaveformView->SetWaveformInfo(fWaveformInfo);
    fNavigatorView->SetWaveformInfo(fWaveformInfo);
    if (!sampleChanged) {
        fNavigatorView->Refresh();
        SetVisibleRange(int32_t(start), int32_t(end));
        return;
    }
    SetVisibleRange(int32_t(start), int32_t(end));
    // Also when the range itself stayed: the sample around it may have grown.
    UpdateNavigatorRange();
    UpdateRangeButtons();
    fNavigatorView->SetStereo(fWaveformInfo.IsStereo());
    fNavigatorView->Refresh();
}

// ---- Layout and drawing

void CWaveformDisplayGroupView::SetFrame(const CRect& frame)
{
    // The children are placed again only if the frame really changed, so repeated calls with the
    // same frame do no layout.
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
    fNavigatorFrame->SetFrame(layout.navigatorFrame);
    fPeakMeterView->SetFrame(layout.meter);
    // Must follow the detail view's SetBounds, because the ruler takes the wave area that results
    // from the new size.
    fVerticalWaveformRulerView->SetWaveArea(fDetailWaveformView->GetWaveArea(false));
    // The same frames on another width: zooming in may have become possible or impossible.
    UpdateRangeButtons();
}

// Paints just the plain background behind the child views.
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
    // An unchanged range stops here, so neither navigator nor buttons are refreshed. Callers that
    // changed something else, such as the sample length or the width, have to call the update
    // methods themselves, as Reload and Layout do.
    if (uint32_t(start) == fVisibleStart && uint32_t(end) == fVisibleEnd)
        return;
    // Stored before the children are told, so a call that came back with the same range during the
    // updates below would end at the test above.
    fVisibleStart = uint32_t(start);
    fVisibleEnd = uint32_t(end);
    fDetailWaveformView->SetVisibleRange(start, end);
    UpdateNavigatorRange();
    UpdateRangeButtons();
}

// The detail view decides what is possible, so call this after it has its new range or size.
// Buttons that could do nothing are hidden rather than greyed.
void CWaveformDisplayGroupView::UpdateRangeButtons()
{
    const auto [canZoomIn, canZoomOut] = fDetailWaveformView->CanZoom();
    fHorizontalZoomInButton->SetVisible(canZoomIn);
    fHorizontalZoomOutButton->SetVisible(canZoomOut);
    const auto [canLeft, canRight] = fDetailWaveformView->CanScroll();
    fScrollLeftButton->SetVisible(canLeft);
    fScrollRightButton->SetVisible(canRight);
}

void CWaveformDisplayGroupView::UpdateNavigatorRange()
{
    // The navigator wants fractions of the sample: frames 250 to 750 of 1000 become 0.25 to 0.75.
    // The count is a double so that the division is not an integer one, and an empty sample leaves
    // the old rectangle in place instead of dividing by zero.
    const double count = fWaveformInfo.GetFrameCount();
    if (count > 0)
        fNavigatorView->SetVisibleRect({fVisibleStart / count, 0, fVisibleEnd / count, 1.0});
}

void CWaveformDisplayGroupView::UpdateVerticalZoomButtons()
{
    const auto [canIn, canOut] = fDetailWaveformView->CanZoomVertically();
    fVerticalZoomInButton->SetVisible(canIn);
    fVerticalZoomOutButton->SetVisible(canOut);
}

// One handler serves six buttons and tells them apart by address. Zooming and scrolling are left
// to the detail view, which knows the limits.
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
        // Both lines read the result back from the detail view, so they must run after the zoom.
        // The ruler gets the zoom now in effect, not the step that was asked for.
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

// The choice reaches the detail view, the navigator and the ruler. The ruler shows two channels
// only for a stereo sample that is not summed; the peak meter is left alone, as it follows the
// sample's own channel count.
void CWaveformDisplayGroupView::SetViewStereoAsSum(bool sum)
{
    fViewStereoAsSum = sum;
    fDetailWaveformView->SetViewStereoAsSum(sum);
    fNavigatorView->SetViewStereoAsSum(sum);
    fVerticalWaveformRulerView->SetShowsTwoChannels(fWaveformInfo.IsStereo() && !sum);
}

bool CWaveformDisplayGroupView::ScrollsDuringPlayback() const
{
    // Read from the preferences at each call, so a changed setting takes effect with the next
    // playback tick. The member serves only when there are no preferences.
    return fPreferences ? fPreferences->GetScrollDuringPlayback() : fScrollDuringPlayback;
}

void CWaveformDisplayGroupView::PreferencesDisplayChanged()
{
    if (fPreferences)
        SetViewStereoAsSum(fPreferences->GetViewStereoAsSum());
}

// Lets playback following pause while the mouse is at work in the detail view, on a button or in
// the navigator, so that the waveform does not slide away under a drag.
bool CWaveformDisplayGroupView::IsUserInteracting() const
{
    if (fDetailWaveformView->IsTracking())
        return true;
    for (int i = 0; i < 6; ++i)
        if (GetButton(i).IsPressed())
            return true;
    return fNavigatorView->IsTracking();
}

// ---- The document

void CWaveformDisplayGroupView::ParametersChanged()
{
    fDetailWaveformView->SetSilenceSelected(fDocument.IsSilenceSelected());
}

void CWaveformDisplayGroupView::SlicesChanged()
{
    // Rereads length and locators but keeps the overview. The slices are copied anew afterwards,
    // so that visible indexes coming from the detail view match the document again.
    Reload(false);
    fDetailWaveformView->SetSlices(VisibleSlices());
}

void CWaveformDisplayGroupView::WaveSampleChanged()
{
    // The reload comes first because the two lines after it use the channel count it has just
    // read; a new sample may change from mono to stereo or back.
    Reload(true);
    fVerticalWaveformRulerView->SetShowsTwoChannels(fWaveformInfo.IsStereo() && !fViewStereoAsSum);
    fPeakMeterView->SetStereo(fWaveformInfo.IsStereo());
}

// The constructor calls this before the ruler, navigator and buttons exist, so it may touch the
// detail view but no other child.
void CWaveformDisplayGroupView::ViewAndEditAttributesChanged()
{
    uint32_t numerator = 4, denominator = 4;
    fDocument.GetTimeSignature(&numerator, &denominator);
    fDetailWaveformView->SetTimeSignature(uint8_t(numerator), uint8_t(denominator),
                                          int32_t(fDocument.GetLoopLengthBars()),
                                          uint8_t(fDocument.GetLoopLengthBeats()));
    // Only the four known tools are passed on. With another value the detail view keeps the tool
    // it has, and the ruler units below are handled the same way.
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

// Playback is followed by an idle client that exists just while the document plays. The first
// change during playback creates it, the first one after the stop removes it, and position changes
// in between leave the following to its ticks.
void CWaveformDisplayGroupView::PlayPositionChanged()
{
    // Taken before SetPlayPosition overwrites it, as the test below needs to know whether the
    // position moved.
    const int32_t old = fDetailWaveformView->GetPlayPosition();
    const int32_t p = int32_t(fDocument.GetPlayPosition());
    fDetailWaveformView->SetPlayPosition(p);
    fNavigatorView->SetPlayPosition(uint32_t(p));
    if (!fDocument.IsPlaying()) {
        // A client that still exists means playback has just ended. The view then scrolls one last
        // time to the final position, even during a mouse action; a move while stopped scrolls
        // only if the user is not busy.
        if (fPlayFollowIdleClient) {
            if (ScrollsDuringPlayback())
                fDetailWaveformView->ScrollToPlayPosition();
        } else if (p != old && ScrollsDuringPlayback() && !IsUserInteracting()) {
            fDetailWaveformView->ScrollToPlayPosition();
        }
        fPlayFollowIdleClient.reset();
    } else if (!fPlayFollowIdleClient) {
        fPlayFollowIdleClient = std::make_unique<NSTrasko::CIdleClient<CWaveformDisplayGroupView>>(
            NSTrasko::kIdleEvery20ms, this, &CWaveformDisplayGroupView::FollowPlayPosition);
    }
}

// Runs on the 20 ms idle ticks and asks the document for the position. The markers keep moving
// while the user drags; just the scrolling is held back.
void CWaveformDisplayGroupView::FollowPlayPosition()
{
    const uint32_t p = fDocument.GetPlayPosition();
    fDetailWaveformView->SetPlayPosition(int32_t(p));
    fNavigatorView->SetPlayPosition(p);
    if (ScrollsDuringPlayback() && !IsUserInteracting())
        fDetailWaveformView->ScrollToPlayPosition();
}

// ---- The detail view's gestures

void CWaveformDisplayGroupView::SetLocators(int32_t left, int32_t right)
{
    // Right first when the new left would not lie before the current right locator.
    if (left >= int32_t(fDocument.GetRightLocator())) {
        // With locators at 100 and 200 and a move to 300 and 400, setting the left one first would
        // put it at 300, beyond the right one at 200. Right first passes through 100 and 400
        // instead.
        AK::SetRightLocator(fDocument, right);
        AK::SetLeftLocator(fDocument, left);
    } else {
        // The opposite case: from 100 and 200 to 20 and 50, the right locator at 50 would fall
        // before the left one at 100 if it went first.
        AK::SetLeftLocator(fDocument, left);
        AK::SetRightLocator(fDocument, right);
    }
}

void CWaveformDisplayGroupView::ToggleSliceSelection(int64_t visibleIndex)
{
    const int64_t index = SliceIndexFromVisible(visibleIndex);
    if (index < 0)
        return;
    // A copy, so the command below does not depend on a reference into a sequence that it changes.
    const CSlice slice = *(fDocument.GetSliceSequence()->Begin() + index);
    if (slice.IsSelected())
        AK::DeselectSlice(fDocument, slice);
    else
        AK::SelectSlice(fDocument, slice, true);
}

// Starts a gesture and remembers its kind for ContinueGesture. The visible index matters to a
// slice marker gesture alone, the frame to inserting and auditioning.
void CWaveformDisplayGroupView::BeginGesture(int32_t gesture, int64_t visibleIndex, int32_t frame)
{
    fGesture = gesture;
    switch (gesture) {
    case kWaveformGestureSliceMarker: {
        // Kept as an index into the whole sequence, hidden slices included, or -1 if no such slice
        // exists; ContinueGesture then moves nothing.
        fGestureSlice = SliceIndexFromVisible(visibleIndex);
        if (fGestureSlice < 0)
            break;
        const CSlice slice = *(fDocument.GetSliceSequence()->Begin() + fGestureSlice);
        // Mute and lock act once, here at the start, and dragging on does nothing more with those
        // tools. Other tools select the slice so that the drag can move it.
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
        // Closes the undo step at once, so that a following edit is not merged with the insertion.
        fDocument.StopUndoMerging();
        break;
    case kWaveformGestureAudition:
        // No slice starts at -1, so the first slice sounds in each new gesture, even if it starts
        // at frame 0 or was the last one heard.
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
        // The left locator is held at least one frame before the right one: with the right at
        // 1000, a drag to 1200 gives 999. Unless the modifier is held, that candidate then snaps
        // to an active slice.
        int32_t candidate = std::min(frame, int32_t(fWaveformInfo.GetRightLocator()) - 1);
        if (!alt)
            candidate = fDocument.GetSliceSequence()->SnapToActiveSlice(candidate, count);
        AK::SetLeftLocator(fDocument, candidate);
        break;
    }
    case kWaveformGestureRightLocator: {
        // The mirror case: with the left locator at 400, a drag to 300 gives 401 before snapping.
        int32_t candidate = std::max(frame, int32_t(fWaveformInfo.GetLeftLocator()) + 1);
        if (!alt)
            candidate = fDocument.GetSliceSequence()->SnapToActiveSlice(candidate, count);
        AK::SetRightLocator(fDocument, candidate);
        break;
    }
    case kWaveformGestureSliceMarker: {
        const uint32_t tool = fDocument.GetEditTool();
        CSliceSequence& sequence = *fDocument.GetSliceSequence();
        // Mute and lock have done their work in BeginGesture. The index test covers a slice that
        // was lost earlier in the drag, where it is -1, and a sequence that has become shorter.
        if ((tool != kToolArrowDocument && tool != kToolPenDocument) || fGestureSlice < 0 ||
            fGestureSlice >= sequence.GetSliceCount())
            break;
        // Must be read before the move, since it is the second place to look for the slice
        // afterwards.
        const int32_t oldPosition = (sequence.Begin() + fGestureSlice)->GetPosition();
        AK::MoveSlice(fDocument, *(sequence.Begin() + fGestureSlice), frame);
        // Follow the dragged slice (the one selected slice) where it went; when the move did not
        // happen it is still where it was; when it merged into another slice, the drag moves
        // nothing more.
        CSliceSequence& now = *fDocument.GetSliceSequence();
        CSliceSequence::iterator found;
        // For a drag from 500 to 620, frame 620 is tried first and must hold a selected slice,
        // then 500 is tried. If neither matches, -1 makes the range test above end the remaining
        // steps of the drag.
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

// Stopping the merging here, and not during the drag, lets the steps of one drag become a single
// undo step and keeps the next edit apart from it.
void CWaveformDisplayGroupView::EndGesture()
{
    fDocument.StopUndoMerging();
    fGesture = kWaveformGestureNone;
    fGestureSlice = -1;
}

void CWaveformDisplayGroupView::AuditionSliceAt(int32_t frame)
{
    // Nothing is played without an audio device, without slice points or outside the sample. The
    // test for negative frames also has to come before the cast to unsigned below.
    if (CAudioCardManager::GetInstance().IsAudioUnavailable() || !fDocument.HasSlicePoints() || frame < 0 ||
        frame >= int32_t(fWaveformInfo.GetFrameCount()))
        return;
    const int32_t s = int32_t(fDocument.GetSliceStartAt(uint32_t(frame)));
    // Playing only on a change of slice keeps movement within one slice from restarting it. With
    // slices at 0 and 500, the frames 100, 300 and 520 play the first slice once and then the
    // second once.
    if (s != fAuditionSlice) {
        fDocument.PlaySliceAt(uint32_t(s));
        fAuditionSlice = s;
    }
}

// Gives the command of the chosen item, or 0 if the menu was closed without a choice. The choice
// arrives as an index into the items, which is checked before use.
uint32_t CWaveformDisplayGroupView::PopUpContextMenu(const NSSkarv::TMouseEvent& event,
                                                     const std::vector<NSSkarv::TMenuItem>& items)
{
    uint16_t chosen = 0;
    if (!PopupMenuAtPoint(NSTrasko::CPoint(float(event.fX), float(event.fY)), false, items, chosen) ||
        chosen >= items.size())
        return 0;
    return items[chosen].fCommandId;
}

// Returns whether the command was one of the two locator commands, so the caller knows if it still
// has to handle it. The slice menu passes one frame for both sides, the region menu the two ends
// of the region.
bool CWaveformDisplayGroupView::SetLocatorFromMenu(uint32_t command, int32_t left, int32_t right)
{
    if (command == kCommandLeftLocatorHere)
        AK::SetLeftLocator(fDocument, left);
    else if (command == kCommandRightLocatorHere)
        AK::SetRightLocator(fDocument, right);
    else
        return false;
    fDocument.StopUndoMerging();
    return true;
}

void CWaveformDisplayGroupView::ShowSliceContextMenu(const NSSkarv::TMouseEvent& event, int64_t visibleIndex)
{
    const int64_t index = SliceIndexFromVisible(visibleIndex);
    if (index < 0)
        return;
    // The clicked slice is selected before the menu is built, because the commands sent to the
    // window act on the selection. Sequence and slice are read after that, so the count below
    // includes it.
    AK::SelectSlice(fDocument, *(fDocument.GetSliceSequence()->Begin() + index), false);
    const CSliceSequence& sequence = *fDocument.GetSliceSequence();
    const CSlice slice = *(sequence.Begin() + index);
    int64_t selected = 0;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (sequence.IsSliceVisible(*it) && it->IsSelected())
            ++selected;
    // More than one visible selected slice switches the menu to its plural texts and drops the
    // locator items, which make sense for a single position only.
    const bool plural = selected > 1;
    NSSkarvUtils::TMenuItems items;
    // The clicked slice alone decides between lock and unlock, and likewise between mute and
    // unmute below, even if other selected slices differ.
    if (slice.IsLocked())
        AddMenuItem(items, plural ? 21002 : 21003, kCommandUnlockSlices);
    else
        AddMenuItem(items, plural ? 21000 : 21001, kCommandLockSlices);
    if (slice.IsMuted())
        AddMenuItem(items, plural ? 21006 : 21007, kCommandUnmuteSlices);
    else
        AddMenuItem(items, plural ? 21004 : 21005, kCommandMuteSlices);
    items.push_back(NSSkarvUtils::MakeEmptyMenuItem());
    AddMenuItem(items, plural ? 21008 : 21009, kCommandDeleteSlices);
    const int32_t start = slice.GetPosition();
    const int32_t left = int32_t(fDocument.GetLeftLocator());
    const int32_t right = int32_t(fDocument.GetRightLocator());
    if (!plural) {
        items.push_back(NSSkarvUtils::MakeEmptyMenuItem());
        // An item is offered only if it would move the locator and keep left before right. With
        // locators at 100 and 500, a slice at 300 offers both, one at 600 just the right locator,
        // and one at 100 neither.
        if (start != left && start < right)
            AddMenuItem(items, 21010, kCommandLeftLocatorHere);
        if (start != right && start > left)
            AddMenuItem(items, 21011, kCommandRightLocatorHere);
    }
    const uint32_t command = PopUpContextMenu(event, items);
    // Locator commands are finished by the helper, which gets the slice start for either side.
    if (command != 0 && !SetLocatorFromMenu(command, start, start))
        SendCommand(command); // the window acts on the selected slices
}

void CWaveformDisplayGroupView::ShowContextMenu(const NSSkarv::TMouseEvent& event, int32_t frame)
{
    // The region between two active slice starts that holds the frame; none after the last.
    const CSliceSequence& sequence = *fDocument.GetSliceSequence();
    // The region may begin at frame 0 even if no active slice starts there. With active slices at
    // 0, 400 and 900, frame 500 gives the region 400 to 900, while frame 950 leaves re at -1 and
    // no menu opens.
    int32_t rs = 0;
    int32_t re = -1;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it) {
        // Inactive slices do not end a region, so one region can reach across them.
        if (!sequence.IsSliceActive(*it))
            continue;
        const int32_t p = it->GetPosition();
        if (rs <= frame && frame < p) {
            re = p;
            break;
        }
        rs = p;
    }
    if (re < 0)
        return;
    const int32_t left = int32_t(fDocument.GetLeftLocator());
    const int32_t right = int32_t(fDocument.GetRightLocator());
    NSSkarvUtils::TMenuItems items;
    // The left locator may go to the region's start only if that lies before the right locator,
    // and the right one below to its end only if the left is not past the region's start. The loop
    // item needs no such test, as it sets both together.
    if (rs != left && right > rs)
        AddMenuItem(items, 21012, kCommandLeftLocatorHere);
    if (re != right && left <= rs)
        AddMenuItem(items, 21013, kCommandRightLocatorHere);
    if (left != rs || right != re)
        AddMenuItem(items, 21014, kCommandLoopAroundSlice);
    // The separator is added only below locator items. If the loop already matches the region,
    // none of them appear and the menu starts with the magnify commands.
    if (!items.empty())
        items.push_back(NSSkarvUtils::MakeEmptyMenuItem());
    AddMenuItem(items, 21017, kCommandMagnifyToFit);
    AddMenuItem(items, 21016, kCommandMagnifyToFitLoop);
    AddMenuItem(items, 21015, kCommandMagnifyToFitSlice);
    const uint32_t command = PopUpContextMenu(event, items);
    if (command == 0 || SetLocatorFromMenu(command, rs, re))
        return;
    switch (command) {
    case kCommandLoopAroundSlice:
        AK::SetLoop(fDocument, rs, re);
        fDocument.StopUndoMerging();
        break;
    // Handled here because the region's ends are known only to this call; SendCommand would pass
    // on just the command number.
    case kCommandMagnifyToFitSlice:
        SetVisibleRange(rs, re);
        break;
    default:
        SendCommand(command);
        break;
    }
}

void CWaveformDisplayGroupView::SelectionCommand(int32_t start, int32_t end, int32_t phase, bool extends)
{
    switch (phase) {
    case kSelectionBegin:
        // The base is stored at the start and handed unchanged to each later step along with the
        // current range, so a step does not build on the one before. It is cleared in the other
        // phases, so a new drag must begin here again.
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
    // The play position goes to the start of the slice that holds the frame: with slices at 0 and
    // 400, frame 650 gives 400. Negative frames count as 0, and an unchanged position is not set
    // again.
    const uint32_t s = fDocument.GetSliceStartAt(uint32_t(std::max(frame, 0)));
    if (s != fDocument.GetPlayPosition())
        fDocument.SetPlayPosition(s);
}

// Does not pass the zoom to the detail view; it takes it as already in effect there and brings the
// buttons and the ruler in line with it.
void CWaveformDisplayGroupView::SetVerticalZoom(double zoom)
{
    UpdateVerticalZoomButtons();
    fVerticalWaveformRulerView->SetVerticalZoom(zoom);
}

// ---- The navigator's gestures

namespace {

// A frame from a double: at most the largest 32-bit value, then clamped into [0, upper].
int32_t ClampedFrame(double value, double upper)
{
    // The limit comes before the conversion, because casting a double outside the range of int32_t
    // is undefined. With an upper bound of 600, 900 gives 600 and -5 gives 0; a negative bound
    // counts as 0.
    const double limited = std::min(value, double(std::numeric_limits<int32_t>::max()));
    if (limited < 0)
        return 0;
    return int32_t(std::min(limited, std::max(upper, 0.0)));
}

} // namespace

double CWaveformDisplayGroupView::NavigatorWidth() const
{
    return fNavigatorView->GetNavigator().GetContentRect().GetWidth();
}

double CWaveformDisplayGroupView::DetailWidth() const { return fDetailWaveformView->GetWaveArea(false).GetWidth(); }

void CWaveformDisplayGroupView::JumpTo(NSNavigator::CNavigatorView&, double x, double)
{
    const double n = fWaveformInfo.GetFrameCount();
    const double v = double(fVisibleEnd) - fVisibleStart;
    // Centres the range on x, a fraction of the sample, and keeps its width. With 1000 frames and
    // 200 visible, 0.5 gives 400 to 600, and 0.95 would start at 850 but is held at 800 so the
    // range still fits.
    const int32_t start = ClampedFrame(std::trunc(n * x + 0.5 - v * 0.5), n - v);
    SetVisibleRange(start, start + int32_t(v));
}

// Sets the mode that MoveBy works in: 2 for the right button, 1 with the modifier held, 0 for a
// plain move. Start frame and reference point are reset with it, as MoveBy measures from them.
bool CWaveformDisplayGroupView::BeginMove(NSNavigator::CNavigatorView&, const NSSkarv::TMouseEvent& event)
{
    fMoveStartFrame = int32_t(fVisibleStart);
    fMoveReference = fMoveLast = NSTrasko::CPoint(0, 0);
    if (NSSkarvUtils::IsRightMouseDown(&event)) {
        fNavigatorMode = 2;
        return true;
    }
    fNavigatorMode = NSSkarvUtils::HasModifierBit1(uint32_t(event.fModifiers)) ? 1 : 0;
    return fNavigatorMode == 1;
}

void CWaveformDisplayGroupView::ModifiersChanged(uint32_t modifiers)
{
    const bool shift = NSSkarvUtils::HasModifierBit1(modifiers);
    // The modifier may be pressed or released during the drag and switches between modes 0 and 1.
    // Mode 2 belongs to the right button and stays as it is.
    if (shift && fNavigatorMode == 0)
        fNavigatorMode = 1;
    else if (!shift && fNavigatorMode == 1)
        fNavigatorMode = 0;
    else
        return;
    // The move goes on from where it is, without a jump.
    fMoveStartFrame = int32_t(fVisibleStart);
    fMoveReference = fMoveLast;
}

// The offsets are measured from the start of the drag, not from the previous call. Horizontal
// travel shifts the range, and in modes 1 and 2 vertical travel also zooms it.
void CWaveformDisplayGroupView::MoveBy(NSNavigator::CNavigatorView&, float dx, float dy)
{
    // Comparing with the last offsets lets only the axis that moved act; otherwise a sideways move
    // would set off the zoom as well.
    const bool dxChanged = dx != fMoveLast.x;
    const bool dyChanged = dy != fMoveLast.y;
    fMoveLast = NSTrasko::CPoint(dx, dy);
    const double p = NavigatorWidth();
    const double n = fWaveformInfo.GetFrameCount();
    if (p <= 0 || n <= 0)
        return;
    const bool fine = fNavigatorMode == 1 || fNavigatorMode == 2;
    const double v = double(fVisibleEnd) - fVisibleStart;
    if (dxChanged) {
        double scale = 1.0 / p;
        // Plain dragging moves one pixel of the strip per pixel. On a strip of 500 pixels with
        // 100000 frames and 10000 visible that is 200 frames a pixel, while the fine scale gives
        // 100. Taking the smaller one keeps the fine move from being faster than the plain one.
        if (fine)
            scale = std::min(scale, (v / p) / n * 5.0); // at most five visible widths across the strip
        const double start = std::floor((dx - fMoveReference.x) * scale * n + 0.5) + fMoveStartFrame;
        const int32_t s = ClampedFrame(start, n - v);
        SetVisibleRange(s, s + int32_t(v));
    }
    if (fine && dyChanged) {
        // Zoom about the centre: down widens, up narrows.
        const double d = DetailWidth();
        const double width = double(fVisibleEnd) - fVisibleStart;
        // The value is frames per pixel of the detail view, multiplied by 1.01 for each pixel of
        // vertical travel: 10 pixels down widen 10000 frames to about 11046. The lower bound of
        // 0.0625 stops the zoom at 16 pixels per frame.
        const double q = std::max(std::pow(1.01, double(dy - fMoveReference.y)) * width / d, 0.0625);
        const double half = d * q / 2;
        const double c = (double(fVisibleStart) + fVisibleEnd) / 2;
        // Each end is limited by itself, so near an edge of the sample the range is cut on that
        // side instead of being shifted.
        const int32_t start = int32_t(std::max(c - half, 0.0));
        const int32_t end = int32_t(std::min(c + half, n));
        // If rounding leaves the range as it was, the reference point stays too, so that small
        // movements add up until they change something.
        if (uint32_t(start) == fVisibleStart && uint32_t(end) == fVisibleEnd)
            return;
        SetVisibleRange(start, end);
        // The zoom is already in the new range. Start frame and reference move along with it,
        // otherwise the next step would apply the same travel again.
        fMoveStartFrame = start;
        fMoveReference = NSTrasko::CPoint(dx, dy);
        return;
    }
    // When no zoom was attempted, the vertical reference follows the pointer, so that switching to
    // the fine mode later does not zoom by the distance covered before.
    fMoveReference.y = dy;
}

// Records the range and the grip's width in pixels once. Resize computes from these and the total
// offset, so rounding does not build up during the drag. With a strip of 500 pixels, 10000 of
// 100000 frames give a grip of 50.
void CWaveformDisplayGroupView::BeginResize(NSNavigator::CNavigatorView&)
{
    fResizeStart = int32_t(fVisibleStart);
    fResizeEnd = int32_t(fVisibleEnd);
    const double n = fWaveformInfo.GetFrameCount();
    fResizeGripWidth =
        n > 0 ? float(std::floor(NavigatorWidth() * (double(fVisibleEnd) - fVisibleStart) / n + 0.5)) : 0;
}

void CWaveformDisplayGroupView::Resize(NSNavigator::CNavigatorView&, uint32_t edge, float dx, float, bool symmetric)
{
    constexpr double kMinimumGrip = 21;
    const double p = NavigatorWidth();
    const double n = fWaveformInfo.GetFrameCount();
    if (p <= 0 || n <= 0)
        return;
    // In a symmetric resize both edges move, so a pixel of travel changes the width by two. The
    // anchor is what stays put: the centre then, otherwise the edge opposite the dragged one.
    const int64_t k = symmetric ? 2 : 1;
    const int64_t anchor = symmetric ? std::llround((double(fResizeStart) + fResizeEnd) / 2)
                                     : (edge == NSNavigator::kEdgeRight ? fResizeStart : fResizeEnd);
    // The narrowest range shows 16 pixels per frame, the same limit as in MoveBy: 50 frames for a
    // detail view 800 wide. A shorter sample lowers it to its own length.
    const double minimum = std::min(std::floor(DetailWidth() * 0.0625), n);
    const auto framesFor = [&](double x) { return int64_t(x / p * n + 0.5); };
    const double grip = fResizeGripWidth;
    int64_t steps = 0;
    bool stepsOnly = false;
    int64_t width = 0;
    if (edge == NSNavigator::kEdgeRight) {
        // A grip that began at its least width cannot show further narrowing, so pixels count as
        // zoom steps from the start. Dragging outward makes the steps negative, which widens the
        // range.
        if (grip < kMinimumGrip + 0.1) {
            stepsOnly = true;
            steps = int64_t(-(double(k) * dx));
        } else {
            const double x = grip + double(k) * dx;
            if (x >= kMinimumGrip) {
                width = (std::min(framesFor(x) / k + anchor, int64_t(n)) - anchor) * k;
            } else {
                // The width is held at what 21 pixels stand for, and the pixels below that become
                // steps. On 500 pixels and 100000 frames, a grip of 50 dragged inward by 40 stays
                // at 4200 frames with 11 steps, which bring it down to about 3378.
                width = framesFor(kMinimumGrip) / k * k;
                steps = int64_t(kMinimumGrip - x);
            }
        }
    } else {
        if (grip <= kMinimumGrip + 0.1) {
            stepsOnly = true;
            steps = int64_t(double(k) * dx);
        } else {
            const double x = grip - double(k) * dx;
            // The left edge mirrors the right one, with the start held at frame 0. If it lies
            // there already, no zoom steps are added.
            const int64_t s = std::max<int64_t>(anchor - framesFor(std::max(x, kMinimumGrip)) / k, 0);
            width = (anchor - s) * k;
            if (x < kMinimumGrip && s > 0)
                steps = int64_t(kMinimumGrip - x);
        }
    }
    double start = fResizeStart, end = fResizeEnd;
    if (!stepsOnly) {
        // Applied before the steps, so the width they work on already respects the least range.
        width = std::max<int64_t>(width, int64_t(minimum));
        if (symmetric) {
            start = double(anchor - width / 2);
            end = double(anchor + width / 2);
        } else if (edge == NSNavigator::kEdgeRight) {
            end = double(anchor + width);
        } else {
            start = double(anchor - width);
        }
    }
    if (steps != 0) {
        // Below the grip's least width every further pixel is a zoom step of 1.02.
        const double factor = std::pow(1.02, -double(steps));
        // The limit is needed again, because the steps may shrink a width that was allowed before.
        // The result grows from the same fixed side as above.
        const double newWidth = std::max(std::floor(end - start) * factor, minimum);
        if (symmetric) {
            const double c = std::floor((start + end) / 2);
            start = c - newWidth / 2;
            end = c + newWidth / 2;
        } else if (edge == NSNavigator::kEdgeRight) {
            end = start + newWidth;
        } else {
            start = end - newWidth;
        }
    }
    // Steps and symmetric widening can run past the sample. The end that does is cut off, and the
    // other stays where it is.
    end = std::min(end, n);
    start = std::max(start, 0.0);
    SetVisibleRange(int32_t(start), int32_t(end));
}

} // namespace NSTavorin
