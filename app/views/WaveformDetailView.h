/*
 * Declares a view that paints part of a sample and holds the state each repaint is built from: its
 * own copies of the info and slice list, and references to overview and sample data that live
 * elsewhere. Draw() reads this state and turns frames into pixels through GetFramesPerPixel(),
 * FrameToX() and FrameToXExact(). It paints nothing at all while both ends of the visible range
 * are equal, as they are by default, so a range has to be set before anything shows. Mouse
 * tracking is a single state in fGesture, with kNoGesture meaning idle.
 */
#pragma once
// The main editing surface: one horizontal range of the sample with a ruler lane on top, the slice
// markers, locators and play position, and the four mouse tools. The view owns no document: the
// display group feeds it and receives every request through the handler.
#include "app/views/CursorCache.h"
#include "app/views/MouseCapture.h"
#include "app/views/PixelBitmap.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformInfo.h"

#include "gui/glue/CABCView.h"

#include "engine/CSampleFrames.h"
#include "engine/CSlice.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace NSTavorin {

// SetTool() takes a plain int32_t, so the compiler does not catch a document tool number passed in
// unconverted; ToolFromDocument() has to come first.
enum EDetailTool : int32_t { kToolArrow = 88, kToolPen = 89, kToolMute = 90, kToolLock = 91 };
// DrawRulerLane() falls back to the time ruler for a value that is neither samples nor beats, so a
// wrong unit shows as time instead of failing.
enum ERulerUnit : int32_t { kViewRulerTime = 320, kViewRulerSamples = 321, kViewRulerBeats = 322 };

// The view's internal states, numbered apart from EWaveformGesture, which goes to the handler.
// Both enums convert silently to int32_t, so mixing them up still compiles.
enum EDetailViewGesture : int32_t {
    kGestureDragLeftLocator = 2345,
    kGestureDragRightLocator = 2346,
    kGestureDragPlayPosition = 2347,
    kGestureDragSlice = 2348,
    kGestureSelectRange = 2349,
    kGestureInsertSlice = 2352,
    kGestureAudition = 2353,
    kGestureMagnifyRange = 2354,
    kNoGesture = 2355,
};

// What the handler's BeginGesture receives.
enum EWaveformGesture : int32_t {
    kWaveformGestureLeftLocator = 9801,
    kWaveformGestureRightLocator = 9802,
    kWaveformGestureSliceMarker = 9803,
    kWaveformGestureInsertSlice = 9804,
    kWaveformGestureAudition = 9805,
};

enum ESelectionPhase : int32_t { kSelectionBegin = 46, kSelectionContinue = 47, kSelectionEnd = 48 };

enum EMarkerHit : int32_t {
    kHitLeftLocator = 0,
    kHitRightLocator = 1,
    kHitPlayPosition = 2,
    kHitSlice = 3,
    kHitNothing = 4,
};

enum EDetailCursor : uint32_t {
    kCursorRangeSelect = 1401,
    kCursorMagnifyIn = 1500,
    kCursorMagnifyOut = 1501,
    kCursorMagnifyNone = 1503,
    kCursorPen = 1700,
    kCursorAudition = 1701,
    kCursorMuteSlice = 1709,
    kCursorLockSlice = 1710,
};

class IWaveformDetailViewHandler
{
public:
    virtual void SetLocators(int32_t left, int32_t right) = 0;
    virtual void ToggleSliceSelection(int64_t index) = 0;
    virtual void BeginGesture(int32_t gesture, int64_t sliceIndex, int32_t frame) = 0;
    virtual void ContinueGesture(int32_t frame) = 0;
    virtual void EndGesture() = 0;
    virtual void ShowSliceContextMenu(const NSSkarv::TMouseEvent& event, int64_t sliceIndex) = 0;
    virtual void ShowContextMenu(const NSSkarv::TMouseEvent& event, int32_t frame) = 0;
    virtual void SelectionCommand(int32_t start, int32_t end, int32_t phase, bool extends) = 0;
    virtual void SetVisibleRange(int32_t start, int32_t end) = 0;
    virtual void SetPlayPosition(int32_t frame) = 0;
    virtual void SetVerticalZoom(double zoom) = 0;

protected:
    // Protected and non-virtual: nobody can delete a handler through this interface, so its
    // lifetime stays with whoever made it.
    ~IWaveformDetailViewHandler() = default;
};

// A default-constructed result is a miss. Check hit before reading the rest, because frame 0 is
// also a real position.
struct TMarkerHitResult
{
    int32_t hit{kHitNothing};
    int32_t kind{0};
    int32_t frame{0};
    int64_t sliceIndex{-1};
};

class CWaveformDetailView final : public NSSkarvGlue::CABCView,
                                  public NSMouseCaptureUtils::IMouseTracker,
                                  public NSMouseCaptureUtils::IAutoScrollable
{
public:
    // Draw() gives the ruler the top 36 rows of the content and starts the channel separator's
    // area and the inner shadow right below. With content starting at row 1, the lane covers rows
    // 1 to 36 and the rest begins at 37.
    static constexpr float kRulerLaneHeight = 36;
    static constexpr float kWaveMargin = 10;
    static constexpr float kListBoxFrameInset = 1; // the classic list-box frame
    // Smaller means closer: at 0.0625 one frame is spread over 16 pixels.
    static constexpr double kDeepestZoom = 0.0625; // frames per pixel
    static constexpr double kMaximumVerticalZoom = 16.0;

    // The overview and the samples are kept by reference; a vector of samples holds them
    // interleaved for two channels, as the info says.
    CWaveformDetailView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name,
                        const TWaveformInfo& info, const std::vector<float>& overview, const CSampleFrames& samples,
                        const std::vector<CSlice>& slices, IWaveformDetailViewHandler* handler);
    CWaveformDetailView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name,
                        const TWaveformInfo& info, const std::vector<float>& overview,
                        const std::vector<float>& samples, const std::vector<CSlice>& slices,
                        IWaveformDetailViewHandler* handler);
    ~CWaveformDetailView() override;

    // ---- What the group feeds in
    void SetWaveformInfo(const TWaveformInfo& info);
    const TWaveformInfo& GetWaveformInfo() const { return fInfo; }
    void SetSlices(const std::vector<CSlice>& slices);
    const std::vector<CSlice>& GetSlices() const { return fSlices; }
    void SetVisibleRange(int32_t start, int32_t end);
    std::pair<int32_t, int32_t> GetVisibleRange() const { return {fVisibleStart, fVisibleEnd}; }
    int32_t GetPlayPosition() const { return fPlayPosition; }
    void SetPlayPosition(int32_t frame);
    void SetTool(int32_t tool);
    int32_t GetTool() const { return fTool; }
    void SetRulerUnits(int32_t unit);
    int32_t GetRulerUnits() const { return fRulerUnit; }
    void SetTimeSignature(uint8_t beatsPerBar, uint8_t beatUnit, int32_t bars, uint8_t beats);
    void SetSilenceSelected(bool selected);
    void SetViewStereoAsSum(bool sum);
    bool IsViewStereoAsSum() const { return fViewStereoAsSum; }
    // Drawing goes a strip of this many rows at a time (the same pixels); 0 draws every layer whole.
    void SetDrawingStripRows(uint32_t rows) { fStripRows = rows; }
    // The tool and ruler numbering of the document (685.., 286..) in the view's own.
    static int32_t ToolFromDocument(int32_t documentTool);
    static int32_t RulerUnitFromDocument(int32_t documentUnit);

    // ---- Zoom and scroll
    double GetVerticalZoom() const { return fVerticalZoom; }
    std::pair<bool, bool> CanZoomVertically() const;
    std::pair<bool, bool> CanZoom() const;
    void ZoomIn(double factor, int32_t anchor);
    void ZoomOut(double factor, int32_t anchor);
    std::pair<bool, bool> CanScroll() const;
    void ScrollLeft(int32_t pixels);
    void ScrollRight(int32_t pixels);
    void ScrollBy(int32_t pixels);
    void VerticalZoomIn(double factor);
    void VerticalZoomOut(double factor);
    void ScrollToPlayPosition();
    bool IsTracking() const { return fGesture != kNoGesture; }
    void SelectAll();

    // ---- Geometry
    NSTrasko::CRect GetContentRect() const;
    NSTrasko::CRect GetWaveArea(bool withRulerLane) const;
    NSTrasko::CRect GetRulerLane() const;
    // Also picks the painter in Draw(): at 100 the samples themselves are painted, while from 256
    // upwards the overview is, with this value divided by kOverviewBlockFrames as its step.
    double GetFramesPerPixel() const;
    int32_t FrameToX(double frame) const;
    // Keeps the fraction so that the range selection can round outwards: edges at 10.3 and 20.2
    // are drawn from 10 to 21, which keeps a very short range visible.
    double FrameToXExact(double frame) const;
    int32_t XToFrame(double x, double minimum, double maximum) const;
    NSTrasko::CRect GetMarkerRect(int32_t frame, int32_t kind) const;
    TMarkerHitResult HitTestMarkers(const NSTrasko::CPoint& point) const;
    static int32_t GetSliceMarkerKind(const CSlice& slice);

    // ---- State the drawing and the tests read
    int32_t GetGesture() const { return fGesture; }
    std::pair<int32_t, int32_t> GetSelectionRange() const { return {fSelectionStart, fSelectionEnd}; }
    std::pair<int32_t, int32_t> GetMagnifyRange() const { return {fMagnifyStart, fMagnifyEnd}; }
    int32_t GetHoverFrame() const { return fHoverFrame; }

    // ---- Library call-backs
    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override;
    bool MouseWheel(const NSSkarv::TWheelEvent* event) override;
    bool MouseMoved(const NSSkarv::TMouseMotionEvent* event, uint32_t code) override;
    void MouseOverChanged(bool inside) override;
    bool GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor) override;
    // The library's notice that a modifier key went down or up.
    void ModifierKeysChanged();

    // ---- The capture's tracker and scrollable
    void TrackTo(const NSTrasko::CPoint& point) override;
    void ModifiersChanged(uint32_t) override {}
    bool GetCursor(const NSTrasko::CPoint& lastPoint, const NSTrasko::CPoint& eventPoint,
                   NSSkarv::ICursor*& cursor) override;
    bool WantsTrackOnEvent(const NSSkarv::TMouseEvent&) override { return false; }
    // The view's own key handler stays visible beside the tracker's.
    using NSSkarvGlue::CABCView::HandleKey;
    bool HandleKey(const NSSkarv::TKeyEvent&) override { return false; }
    void EndTracking(uint32_t reason) override;
    NSTrasko::CRect GetAutoScrollRect() override;
    bool AutoScroll(int32_t dx, int32_t dy, uint32_t axis) override;

private:
    // A separate object because the view already overrides the tracker's
    // ModifiersChanged(uint32_t), which returns void; one class cannot also override the
    // listener's version, which has the same parameters but returns uint32_t.
    class CModifierListener final : public NSSkarv::IModifierKeyListener
    {
    public:
        explicit CModifierListener(CWaveformDetailView& view) : fView(view) {}
        uint32_t ModifiersChanged(uint32_t modifiers) override;

    private:
        CWaveformDetailView& fView;
    };

    bool OnLeftMouseDown(const NSSkarv::TMouseEvent& event);
    void WheelZoom(int32_t delta);
    // The ruler and the range selection over it.
    void DrawRulerLane(NSTrasko::CDrawContext& context, const NSTrasko::CRect& lane, const NSTrasko::CRect& wave,
                       bool active);
    void WheelZoomVertically(int32_t delta);
    void UpdateHover(const NSSkarv::TEventState& state);
    bool IsAltHeldNow() const;
    NSSkarv::ICursor* Cursor(uint32_t id) { return fCursors.Get(id); }
    // The loop runs between the locators, or over the whole sample when there are none. Locators
    // at 1000 and 5000 give a loopLength of 4000.
    TBeatRulerSpan GetBeatSpan() const;
    int32_t LastFrame() const;

    TWaveformInfo fInfo;
    // While this is empty Draw() paints no waveform, even at zooms where the samples would be the
    // source.
    const std::vector<float>& fOverview;
    // A vector the view was made with, read through fOwnSamples.
    const std::vector<float>* fSampleVector{nullptr};
    // Members are initialised in declaration order, so this has to stay above fSamples to exist
    // before that reference is bound.
    CSampleFrames fOwnSamples;
    const CSampleFrames& fSamples;
    // Must be in ascending position: Draw() ends a slice at the next unmuted entry, or at the
    // frame count after the last. With slices at 0 (length 400), 1000 (muted) and 2000, the first
    // reaches to 2000 and its tail from 400 is shaded.
    std::vector<CSlice> fSlices;
    IWaveformDetailViewHandler* fHandler;
    int32_t fVisibleStart{0};
    int32_t fVisibleEnd{0};
    // Drawn only while start is below end, so the -1 pair means no selection.
    int32_t fSelectionStart{-1};
    int32_t fSelectionEnd{-1};
    int32_t fSelectionAnchor{-1};
    bool fSelectionExtends{false};
    int32_t fPlayPosition{0};
    bool fViewStereoAsSum{false};
    double fVerticalZoom{1.0};
    int32_t fTool{kToolArrow};
    int32_t fRulerUnit{kViewRulerTime};
    uint8_t fBeatsPerBar{4};
    uint8_t fBeatUnit{4};
    int32_t fLengthBars{1};
    uint8_t fLengthBeats{0};
    // Shades selected slices over their full extent; the tails after slices are shaded whatever
    // this says.
    bool fSilenceSelected{true};
    int32_t fGesture{kNoGesture};
    float fGrabOffset{0};
    int64_t fDragSliceIndex{-1};
    int32_t fMagnifyAnchor{0};
    // Has to be ordered: equal ends mean no range, and a start to the right of the end paints
    // nothing.
    int32_t fMagnifyStart{0};
    int32_t fMagnifyEnd{0};
    // Negative means no hover line.
    int32_t fHoverFrame{-1};
    // Draw() joins the hover line to this point with a horizontal one: for a line at x 100 and a
    // point at 130 it runs from 101 to 130.
    NSTrasko::CPoint fHoverPoint;
    CCursorCache fCursors;
    // Rebuilt when the width or the strip's row count changes, and overwritten for each strip that
    // uses it, so its pixels never carry over. Spans blended straight onto the target bypass it.
    std::unique_ptr<CPixelBitmap> fWaveBitmap; // a strip of the waveform, kept between redraws of one size
    // Strips are used only when the origin and main edges lie on whole pixels. With the lane
    // ending at 37 and the bounds at 100, they break at 37 and 69, and the last is open-ended.
    uint32_t fStripRows{32};
    CModifierListener fModifierListener{*this};
};

} // namespace NSTavorin
