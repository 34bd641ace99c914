#pragma once
// The editing area of a document window: the detail view with its amplitude ruler, the zoom and
// scroll buttons, the overview strip and the peak meter, laid out together and coordinated. The only view that talks to the document:
// the children report gestures here and get the resulting view state pushed back.
#include "app/views/FramedViews.h"
#include "app/views/Navigator.h"
#include "app/views/WaveformDetailView.h"

#include "app/shell/CPreferences.h"
#include "document/IDocumentListener.h"

#include "framework/IdleScheduler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTavorin {

class CTavorinDocument;
class CVerticalWaveformRulerView;
class CWaveformNavigatorView;
class CPeakMeterView;

enum EWaveformGestureNone : int32_t { kWaveformGestureNone = 9800 };

struct TGroupLayout
{
    NSTrasko::CRect ruler, detail, verticalZoomIn, verticalZoomOut, meter, zoomIn, zoomOut, scrollLeft, scrollRight,
        navigatorFrame;
};

class CWaveformDisplayGroupView final : public NSSkarvGlue::CABCView,
                                        public ILayoutableView,
                                        public IDocumentListener,
                                        public IPreferencesListener,
                                        public IWaveformDetailViewHandler,
                                        public NSNavigator::INavigatorHandler,
                                        public IOSPushButtonBehaviour
{
public:
    static constexpr float kNavigatorHeight = 32;
    static constexpr int32_t kScrollStep = 16; // pixels of the detail view
    static constexpr double kVerticalZoomStep = 1.25;
    static constexpr int64_t kScrollRepeatInterval = 30;
    static constexpr float kMeterPictureWidth = 36; // the stereo peak meter picture
    static constexpr float kMeterPictureHeight = 199;

    CWaveformDisplayGroupView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, CTavorinDocument& document,
                              const std::string& name);
    ~CWaveformDisplayGroupView() override;

    static TGroupLayout ComputeLayout(const NSTrasko::CRect& frame, float navigatorFrameWidth);

    // ---- View commands of the document window
    void ZoomIn();
    void ZoomOut();
    void MagnifyToFit();
    void MagnifyToFitLoop();
    void JumpToCursor();
    // What the preferences decide (stereo drawn as one lane; following the play position); without
    // the program's preferences (tests) these stand in.
    void SetViewStereoAsSum(bool sum);
    void SetScrollDuringPlayback(bool scroll) { fScrollDuringPlayback = scroll; }

    void SetVisibleRange(int32_t start, int32_t end) override;
    std::pair<int32_t, int32_t> GetVisibleRange() const { return {int32_t(fVisibleStart), int32_t(fVisibleEnd)}; }
    bool IsUserInteracting() const;
    CWaveformDetailView& GetDetailView() const { return *fDetailWaveformView; }
    CVerticalWaveformRulerView& GetRulerView() const { return *fVerticalWaveformRulerView; }
    COSLikePushButton& GetButton(int index) const; // zoom in, out, scroll left, right, vertical in, out
    CWaveformNavigatorView& GetNavigatorView() const { return *fNavigatorView; }
    CPeakMeterView& GetPeakMeterView() const { return *fPeakMeterView; }
    const TWaveformInfo& GetWaveformInfo() const { return fWaveformInfo; }
    const std::vector<float>& GetOverview() const { return fOverview; }
    const CSampleFrames& GetSamples() const { return fSamples; }

    // ---- View
    void Draw(NSSkarv::IDrawTools* tools) override;
    void FocusChanged(bool focused) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override { return {GetBounds()}; }
    void SetFrame(const NSTrasko::CRect& frame) override;
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override { return out = GetBounds(); }

    // ---- The document
    void ParametersChanged() override;
    void SlicesChanged() override;
    void WaveSampleChanged() override;
    void ViewAndEditAttributesChanged() override;
    void UndoHistoryChanged() override {}
    void TitleChanged() override {}
    void PlayPositionChanged() override;

    // ---- The preferences
    void PreferencesDisplayChanged() override;
    void PreferencesOptionsChanged() override {}

    // ---- The detail view's gestures
    void SetLocators(int32_t left, int32_t right) override;
    void ToggleSliceSelection(int64_t index) override;
    void BeginGesture(int32_t gesture, int64_t sliceIndex, int32_t frame) override;
    void ContinueGesture(int32_t frame) override;
    void EndGesture() override;
    void ShowSliceContextMenu(const NSSkarv::TMouseEvent& event, int64_t sliceIndex) override;
    void ShowContextMenu(const NSSkarv::TMouseEvent& event, int32_t frame) override;
    void SelectionCommand(int32_t start, int32_t end, int32_t phase, bool extends) override;
    void SetPlayPosition(int32_t frame) override;
    void SetVerticalZoom(double zoom) override;

    // ---- The navigator's gestures
    void JumpTo(NSNavigator::CNavigatorView& navigator, double x, double y) override;
    bool BeginMove(NSNavigator::CNavigatorView& navigator, const NSSkarv::TMouseEvent& event) override;
    void MoveBy(NSNavigator::CNavigatorView& navigator, float dx, float dy) override;
    void EndMove(NSNavigator::CNavigatorView&) override {}
    void BeginResize(NSNavigator::CNavigatorView& navigator) override;
    void Resize(NSNavigator::CNavigatorView& navigator, uint32_t edge, float dx, float dy, bool symmetric) override;
    void EndResize(NSNavigator::CNavigatorView&) override {}
    void ModifiersChanged(uint32_t modifiers) override;
    // The view's own wheel handler stays visible beside the navigator handler's.
    using NSSkarvGlue::CABCView::MouseWheel;
    bool MouseWheel(NSNavigator::CNavigatorView&, const NSSkarv::TWheelEvent&, NSNavigator::CGripView&) override
    {
        return false;
    }

    // ---- The buttons
    uint32_t ButtonPressed(COSLikePushButton&, const NSSkarv::TMouseEvent&) override { return kButtonPressTrack; }
    void ButtonReleased(COSLikePushButton&) override {}
    void ButtonClicked(COSLikePushButton&) override {}
    void ButtonAction(COSLikePushButton& button) override;
    bool ButtonMouseUp(COSLikePushButton&, uint64_t, const NSTrasko::CPoint&) override { return false; }
    void ButtonTrack(COSLikePushButton&, const NSSkarv::TEventState&) override {}

private:
    void ReadSample();
    void ReadWaveformInfo();
    std::vector<CSlice> VisibleSlices() const;
    // The index among all slices of the slice with that visible index; -1 when none.
    int64_t SliceIndexFromVisible(int64_t visibleIndex) const;
    void Reload(bool sampleChanged);
    void UpdateVerticalZoomButtons();
    void FollowPlayPosition();
    void AuditionSliceAt(int32_t frame);
    void Layout();
    void UpdateNavigatorRange();
    // The zoom and scroll buttons as the visible range and the sample allow.
    void UpdateRangeButtons();
    bool ScrollsDuringPlayback() const;
    // The command of the item chosen in a context menu at the event's point; 0 when none was.
    uint32_t PopUpContextMenu(const NSSkarv::TMouseEvent& event, const std::vector<NSSkarv::TMenuItem>& items);
    // The two locator items of the menus; false for any other command.
    bool SetLocatorFromMenu(uint32_t command, int32_t left, int32_t right);
    // Frames of the whole sample, of the visible range, and pixels of the navigator's strip and of
    // the detail view's wave area.
    double NavigatorWidth() const;
    double DetailWidth() const;

    CTavorinDocument& fDocument;
    TWaveformInfo fWaveformInfo;
    std::vector<float> fOverview;
    // The document's own, which follow its sample.
    const CSampleFrames& fSamples;
    uint32_t fVisibleStart{0};
    uint32_t fVisibleEnd{0};
    int32_t fGesture{kWaveformGestureNone};
    int64_t fGestureSlice{-1};
    int32_t fAuditionSlice{-1};
    uint32_t fNavigatorMode{0};
    int32_t fMoveStartFrame{0};
    NSTrasko::CPoint fMoveReference;
    NSTrasko::CPoint fMoveLast;
    int32_t fResizeStart{0};
    int32_t fResizeEnd{0};
    float fResizeGripWidth{0};
    std::vector<uint32_t> fRangeSelectionBase;
    bool fViewStereoAsSum{false};
    bool fScrollDuringPlayback{true};
    bool fListening{false};
    CPreferences* fPreferences{nullptr}; // listened to, when the program has made them
    std::unique_ptr<NSTrasko::CIdleClient<CWaveformDisplayGroupView>> fPlayFollowIdleClient;
    std::shared_ptr<CVerticalWaveformRulerView> fVerticalWaveformRulerView;
    std::shared_ptr<CWaveformDetailView> fDetailWaveformView;
    std::shared_ptr<COSLikePushButton> fHorizontalZoomInButton;
    std::shared_ptr<COSLikePushButton> fHorizontalZoomOutButton;
    std::shared_ptr<CFocusFramedView> fNavigatorFrame;
    std::shared_ptr<CWaveformNavigatorView> fNavigatorView;
    std::shared_ptr<COSLikePushButton> fScrollLeftButton;
    std::shared_ptr<COSLikePushButton> fScrollRightButton;
    std::shared_ptr<COSLikePushButton> fVerticalZoomInButton;
    std::shared_ptr<COSLikePushButton> fVerticalZoomOutButton;
    std::shared_ptr<CPeakMeterView> fPeakMeterView;
};

} // namespace NSTavorin
