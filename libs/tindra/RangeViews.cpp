// Scroll bar, slider, progress and up-down views over the kit's controls.

#include "libs/tindra/RangeViews.h"

#include <algorithm>

#include "libs/tindra/KindGlue.h"
#include "libs/tindra/Theme.h"

namespace NSViewPackage {

using namespace NSSkarv;
using namespace NSControls;
using namespace NSTindra;

namespace {

// Wraps native scroll bar, slider, progress and up-down controls as views, turning host records
// into control messages and control notices into handler calls. A host record passes through a
// Read function into an owned state struct, and the kind's SetState compares it with the kept
// fState so that the control is mostly told only of what changed. The other way, OnParentNotify
// and OnControlMessage translate scroll codes, notifications and focus or capture loss into
// reports on the glue, which forwards them to the host's handler. The kinds share fState and
// fTracking through one base template, so SetState has to finish by keeping the state it applied.
// Functions at the end create the glue objects and map unsigned scroll units onto the control's
// signed range.
constexpr uint32_t kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// A range kind keeps the last state it was given, frame included: SetFrame applies that state
// with the new frame, the layout answer is its frame with the kind's spacing, and a move of the
// window moves the control and the kept frame alike. Its mouse rectangle is its frame. Tracking is
// told to the glue once a gesture.
template <class TDerived, class TGlue, class TState, uint32_t kSpacing>
class CRangeKind : public CControlKind<TGlue>
{
public:
    using Glue = TGlue;
    using CControlKind<TGlue>::CControlKind;

    const TState& State() const { return fState; }

    // Runs a copy of the kept state through the derived SetState, so a layout move follows the
    // same path as a new host record. The copy matters: SetState compares its argument with
    // fState, and writing the frame into fState first would hide the move.
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TState next = fState;
            next.frame = {left, top, right, bottom};
            static_cast<TDerived*>(this)->SetState(next);
        });
    }
    // The spacing comes from the template argument: 5 for the progress view, 0 for the other three
    // kinds.
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, kSpacing); });
    }

protected:
    // Both must shift together. SetState decides whether to move the control by comparing frames,
    // so a stale kept frame would make the next record look moved when it is not, or unmoved when
    // it is. With a frame of {10, 10, 50, 30} and a move by (5, 0), a record holding {15, 10, 55,
    // 30} then counts as no move.
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        this->fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }
    // The whole frame: the pointer resting on the control finds the view, and so its tooltip.
    // Presses, drags and the wheel go to the control before the views are asked.
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        const TIntRect frame = GetViewFrame(this->GetView());
        CheckSkarv(getter->AddRects(&frame, 1));
    }

    // False both without a glue and with a glue whose host gave no handler; reports are dropped in
    // either case.
    bool HasHost() const { return this->fGlue && this->fGlue->HasHost(); }
    // A gesture's start, told once unless the kind tells every start.
    void BeginTracking(bool always = false)
    {
        if (fTracking && !always)
            return;
        fTracking = true;
        if (HasHost())
            this->fGlue->TrackingBegins();
    }
    // Can be called freely: one gesture may end by more than one route, such as an end code and
    // then a loss of capture, and only the first call reaches the host. The flag is cleared before
    // the call for the same reason as in BeginTracking.
    void EndTracking()
    {
        if (!fTracking)
            return;
        fTracking = false;
        if (HasHost())
            this->fGlue->TrackingEnds();
    }
    void TellFocusGained()
    {
        if (HasHost())
            this->fGlue->FocusGained();
    }

    // The state last applied, not a record of the host's. OnMovedBy changes its frame, and the
    // slider also writes the user's own value into it.
    TState fState;
    // True from the first report of a gesture until EndTracking.
    bool fTracking{false};
};

// The glue of a range kind: the host's record read into the kind's state, and the handler, where
// the kind has one, told of tracking and focus.
template <class TBase, class TRecord, auto Read, class THandler = void>
class CRangeGlue : public TBase
{
public:
    uint32_t SetState(const TRecord* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(Read(*state)); });
    }

    bool HasHost() const { return fHost != nullptr; }
    void TrackingBegins() { CheckHost(fHost->OnTrackingBegins(this)); }
    void TrackingEnds() { CheckHost(fHost->OnTrackingEnds(this)); }
    void FocusGained() { CheckHost(fHost->OnFocusGained(this)); }

protected:
    // The kind's view made from the record; its implementation takes the glue it reports to.
    template <class TImpl, class... TArgs>
    void MakeView(IView* parent, const TRecord& record, const char* name, const char* defaultName, TArgs... rest)
    {
        const auto state = Read(record);
        // Captures by reference, so it must be used up before MakeView returns.
        auto make = [&](void* memory, IView* view) {
            return new (memory) TImpl(view, static_cast<typename TImpl::Glue*>(this), state, rest...);
        };
        this->fImpl = CreateKindView<TImpl>(parent, name, defaultName, make);
    }
    // Writes 0 without asking the kind, so the answer is 0 during a drag as well. A host follows
    // gestures through OnTrackingBegins and OnTrackingEnds.
    uint32_t NotTracking(uint32_t* tracking)
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    // May be null, which HasHost tests before a report is made. The glue does not delete it, so
    // the handler has to live as long as reports can arrive.
    THandler* fHost{nullptr};
};

// ================================================================ scroll bar

struct TScrollState
{
    TIntRect frame{};
    uint32_t total{0};
    uint32_t page{0};
    uint32_t position{0};
    bool enabled{true};
};

// Enabled takes exactly 1; a record holding 2 reads as disabled.
TScrollState ReadScroll(const SScrollBarState& r)
{
    return {RectOf(r.frame), r.total, r.page, r.position, r.enabled == 1};
}

class CScrollBarViewGlue;

class CScrollBarViewImplementation final
    : public CRangeKind<CScrollBarViewImplementation, CScrollBarViewGlue, TScrollState, 0>
{
public:
    CScrollBarViewImplementation(IView* view, CScrollBarViewGlue* glue, const TScrollState& state)
        : CRangeKind(view, glue)
    {
        const int32_t c = GetScrollBarThickness();
        fState.frame = {-c, -2 * c, 0, 0};
        const TIntRect& f = state.frame;
        // The orientation is chosen here once, and SetState never changes it. A frame of 200 by 17
        // gives a horizontal bar; a square one gives a vertical bar.
        const bool horizontal = (f.right - f.left) > (f.bottom - f.top);
        fControl.Create(view, this, u"SCROLLBAR", u"", kChildStyle | (horizontal ? SBS_HORZ : SBS_VERT), f);
        fState.enabled = state.enabled;
        ApplyRange(state, false);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetDrawModeAndFrame(f);
        fGlue = glue;
        fState = state;
    }

    // A change of total or page resends the whole range, which carries the position along; a
    // change of position alone needs only SBM_SETPOS. When the frame moves too, the redraw flag is
    // off, since moving the control follows straight after.
    void SetState(const TScrollState& next)
    {
        const TScrollState old = fState;
        const bool moved = !SameRect(old.frame, next.frame);
        if (old.total == next.total && old.page == next.page) {
            // The mapped position can be negative for very large totals; the cast to uint32_t
            // passes just its 32 bits instead of a sign-extended WPARAM.
            if (old.position != next.position)
                SendMessage(Control(), SBM_SETPOS, WPARAM(uint32_t(MapScrollRange(next.total, next.position).pos)),
                            moved ? 0 : 1);
        } else {
            ApplyRange(next, !moved);
        }
        if (moved) {
            fControl.MoveTo(next.frame);
            SetViewFrame(GetView(), next.frame);
        }
        if (old.enabled != next.enabled)
            SetViewStateFlag(GetView(), kFlagEnabled, next.enabled);
        fState = next;
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM) override;
    // Losing focus or capture ends the gesture, yet the message still goes on to the control.
    // WM_CAPTURECHANGED names the window that gains the capture, so the control taking it again
    // does not count as an end. Keys other than navigation keys go to the parent window and the
    // control does not see them.
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override
    {
        if (message == WM_KILLFOCUS || (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != control))
            EndTracking();
        else if (IsKey(message) && !IsNavigationKey(wParam))
            return SendToParentWindow(control, message, wParam, lParam);
        return CallWindowProc(previous, control, message, wParam, lParam);
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        if (enabled == 1) {
            EnableControl(Control(), true);
            // Enabling the control must not bring back arrows that have nothing to scroll: with 20
            // units in total and a page of 20 they stay disabled.
            if (fState.total <= fState.page)
                EnableScrollBar(Control(), SB_CTL, ESB_DISABLE_BOTH);
        } else {
            EnableControl(Control(), false);
        }
    }

private:
    // Sends range, page and position in one call. With 100 units and a page of 20 an enabled bar
    // gets its arrows; with 20 units and a page of 20 they are disabled whatever the flag says. A
    // scrollable bar that is disabled falls through both branches, leaving the control's enabled
    // state to OnEnabledChanged.
    void ApplyRange(const TScrollState& s, bool redraw)
    {
        const TMappedRange m = MapScrollRange(s.total, s.position);
        // 28 is the size of SCROLLINFO in bytes, which the call requires. SIF_DISABLENOSCROLL
        // keeps a bar with nothing to scroll visible but disabled, where it would otherwise be
        // hidden.
        SCROLLINFO info{28, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, m.min, m.max, s.page, m.pos, 0};
        SetScrollInfo(Control(), SB_CTL, &info, redraw);
        if (s.total > s.page && s.enabled) {
            EnableControl(Control(), true);
            EnableScrollBar(Control(), SB_CTL, ESB_ENABLE_BOTH);
        } else if (s.total <= s.page) {
            EnableScrollBar(Control(), SB_CTL, ESB_DISABLE_BOTH);
        }
    }
    // Defined after the glue class, because the call needs the glue's full type.
    void Report(uint32_t kind, uint32_t value);
};

class CScrollBarViewGlue final : public CRangeGlue<CLayoutKindGlue<IScrollBarView, CScrollBarViewImplementation>,
                                                   SScrollBarState, ReadScroll, IScrollBarViewHandler>
{
public:
    void Create(IView* parent, IScrollBarViewHandler* handler, const SScrollBarState& record, const char* name)
    {
        fHost = handler;
        MakeView<CScrollBarViewImplementation>(parent, record, name, "CScrollBarView");
    }
    // The position is the one the host last set. Scrolling by the user is only reported and does
    // not change it.
    uint32_t GetState(SScrollBarState* state) override
    {
        return TindraGuard([&] {
            const TScrollState& s = this->fImpl->State();
            *state = {FrameOf(s.frame), s.total, s.page, s.position, s.enabled ? 1u : 0u};
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override { return NotTracking(tracking); }

    void PositionChanged(uint32_t kind, uint32_t value) { CheckHost(fHost->OnPositionChanged(this, kind, value)); }
};

void CScrollBarViewImplementation::Report(uint32_t kind, uint32_t value)
{
    if (HasHost())
        fGlue->PositionChanged(kind, value);
}

// Steps are reported with the value 1, and the thumb, top and bottom as absolute positions.
// Nothing here writes fState or moves the thumb: the new position takes hold when the host answers
// with SetState. Codes outside 0 to 8 and notices from a disabled control are dropped.
void CScrollBarViewImplementation::OnParentNotify(uint32_t message, WPARAM wParam, LPARAM)
{
    const int32_t code = int16_t(LowWord(wParam));
    if (!IsControlEnabled(Control()) || (message != WM_HSCROLL && message != WM_VSCROLL) || code < 0 || code > 8)
        return;
    switch (uint32_t(code)) {
    case SB_LINEUP:
        BeginTracking();
        Report(kScrollLineUp, 1);
        break;
    case SB_LINEDOWN:
        BeginTracking();
        Report(kScrollLineDown, 1);
        break;
    case SB_PAGEUP:
        BeginTracking();
        Report(kScrollPageUp, 1);
        break;
    case SB_PAGEDOWN:
        BeginTracking();
        Report(kScrollPageDown, 1);
        break;
    // The message itself carries only 16 bits of the position, so the full 32-bit track position
    // is asked of the control.
    case SB_THUMBTRACK: {
        BeginTracking();
        SCROLLINFO info{28, SIF_RANGE | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(Control(), SB_CTL, &info);
        // Undoes the shift of MapScrollRange. For a total of 3,000,000,000 the range starts at
        // -852,516,352, so a track position of 147,483,648 is unit 1,000,000,000. The sum is made
        // in 64 bits because it can exceed a signed 32-bit value.
        const int64_t value = info.nMin < 0 ? int64_t(info.nTrackPos) - info.nMin : int64_t(info.nTrackPos);
        Report(kScrollToPosition, uint32_t(value));
        break;
    }
    case SB_TOP:
        BeginTracking();
        Report(kScrollToPosition, 0);
        break;
    case SB_BOTTOM:
        BeginTracking();
        // A page larger than the total has its last page at 0, not far beyond the end.
        Report(kScrollToPosition, fState.total > fState.page ? fState.total - fState.page : 0);
        break;
    case SB_ENDSCROLL:
        EndTracking();
        break;
    // SB_THUMBPOSITION lands here: the drag was already reported through SB_THUMBTRACK, and
    // SB_ENDSCROLL closes it.
    default:
        break;
    }
}

// ================================================================ slider

struct TSliderState
{
    TIntRect frame{-100, -100, 0, -80};
    uint32_t maximum{0};
    uint32_t value{0};
    bool enabled{true};
    std::u16string toolTip;
};

TSliderState ReadSlider(const SSliderState& r)
{
    return {RectOf(r.frame), r.maximum, r.value, r.enabled == 1, ReadRecordText(r.toolTip, 1024)};
}

// A square frame counts as horizontal.
bool IsVertical(const TIntRect& f) { return (f.bottom - f.top) > (f.right - f.left); }

// The trackbar holds signed positions: a maximum beyond them is cut.
int32_t TrackMax(uint32_t maximum) { return int32_t(std::min<uint32_t>(maximum, 0x7FFFFFFF)); }

class CSliderViewGlue;

class CSliderViewImplementation final : public CRangeKind<CSliderViewImplementation, CSliderViewGlue, TSliderState, 0>
{
public:
    CSliderViewImplementation(IView* view, CSliderViewGlue* glue, const TSliderState& state, uint32_t)
        : CRangeKind(view, glue)
    {
        const uint32_t style = kChildStyle | WS_TABSTOP | TBS_DOWNISLEFT | TBS_NOTICKS | TBS_BOTH |
                               (IsVertical(state.frame) ? uint32_t(TBS_VERT) : 0u);
        fControl.Create(view, this, u"msctls_trackbar32", u"", style, state.frame);
        SendMessage(Control(), TBM_CLEARTICS, 0, 0);
        SendMessage(Control(), TBM_SETRANGEMAX, 1, TrackMax(state.maximum));
        // The static overload reads the direction from the same frame that chose the style above,
        // so position and style agree.
        SendMessage(Control(), TBM_SETPOS, 1, PositionOf(state.value, state.maximum, state.frame));
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        fGlue = glue;
        SetViewFrame(view, state.frame);
        SetToolTip(state.toolTip);
        fState = state;
    }

    // The maximum goes first because the trackbar limits a position to its current range: going
    // from maximum 10 and value 5 to maximum 20 and value 15, the reverse order would stop at 10.
    void SetState(const TSliderState& next)
    {
        const TSliderState old = fState;
        if (old.maximum != next.maximum)
            SendMessage(Control(), TBM_SETRANGEMAX, 1, TrackMax(next.maximum));
        // The orientation made at creation stays: the control's style says which it is.
        if (old.value != next.value || (Vertical() && old.maximum != next.maximum))
            SendMessage(Control(), TBM_SETPOS, 1, PositionOf(next.value, next.maximum));
        ApplyFrameAndEnabled(old.frame, next.frame, old.enabled, next.enabled);
        SetToolTip(next.toolTip);
        fState = next;
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM) override;
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override;

private:
    bool Vertical() const { return (GetControlStyle(Control()) & TBS_VERT) != 0; }
    // A trackbar has position 0 at the top, while a vertical slider here has its maximum there, so
    // the value is mirrored: maximum 10 and value 3 give position 7. The maximum is a parameter
    // because SetState calls this while fState still holds the old one. The 64-bit subtraction
    // lets value 12 of 10 become -2 rather than wrap as unsigned.
    int32_t PositionOf(uint32_t value, uint32_t maximum) const
    {
        return Vertical() ? int32_t(int64_t(TrackMax(maximum)) - value)
                          : int32_t(std::min<uint32_t>(value, 0x7FFFFFFF));
    }
    static int32_t PositionOf(uint32_t value, uint32_t maximum, const TIntRect& frame)
    {
        return IsVertical(frame) ? int32_t(int64_t(TrackMax(maximum)) - value)
                                 : int32_t(std::min<uint32_t>(value, 0x7FFFFFFF));
    }
    // The orientation is the control's, fixed at creation, whatever shape the frame has now.
    uint32_t ValueOf(int32_t position) const
    {
        return Vertical() ? uint32_t(int64_t(TrackMax(fState.maximum)) - position) : uint32_t(position);
    }
};

class CSliderViewGlue final : public CRangeGlue<CFocusKindGlue<ISliderView, CSliderViewImplementation>, SSliderState,
                                                ReadSlider, ISliderViewHandler>
{
public:
    void Create(IView* parent, ISliderViewHandler* handler, const SSliderState& record, uint32_t sizeStyle,
                const char* name)
    {
        fHost = handler;
        MakeView<CSliderViewImplementation>(parent, record, name, "CSliderView", sizeStyle);
    }
    // The record is reset before it is filled, so none of the caller's earlier contents remain.
    // The value includes changes by the user that were reported to a host.
    uint32_t GetState(SSliderState* state) override
    {
        return TindraGuard([&] {
            const TSliderState& s = this->fImpl->State();
            *state = SSliderState{};
            state->frame = FrameOf(s.frame);
            state->maximum = s.maximum;
            state->value = s.value;
            state->enabled = s.enabled ? 1 : 0;
            WriteRecordText(state->toolTip, 1024, s.toolTip);
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override { return NotTracking(tracking); }

    void ValueChanged(uint32_t kind, uint32_t value) { CheckHost(fHost->OnValueChanged(this, kind, value)); }
};

// Unlike the scroll bar, the trackbar moves itself, so the new value is read back into fState
// before the host is told. A later SetState with that same value then sends nothing, and one with
// another value puts the thumb back. Without a host the value is not read back.
void CSliderViewImplementation::OnParentNotify(uint32_t message, WPARAM wParam, LPARAM)
{
    const uint32_t code = LowWord(wParam);
    if ((message != WM_HSCROLL && message != WM_VSCROLL) || code > TB_ENDTRACK)
        return;
    if (code == TB_ENDTRACK) {
        EndTracking();
        return;
    }
    const bool reporting = HasHost();
    // Jumps to either end announce a start each time, even within a gesture already begun; the
    // other codes announce it once.
    if (code == TB_TOP || code == TB_BOTTOM) {
        if (!reporting)
            return;
        BeginTracking(true);
    } else {
        BeginTracking();
    }
    // The glue is tested again because BeginTracking may have run host code since HasHost was
    // asked.
    if (!reporting || !fGlue)
        return;
    fState.value = ValueOf(int32_t(SendMessage(Control(), TBM_GETPOS, 0, 0)));
    const bool vertical = Vertical();
    switch (code) {
    case TB_LINEUP:
        fGlue->ValueChanged(kSliderStepDown, 1);
        break;
    case TB_LINEDOWN:
        fGlue->ValueChanged(kSliderStepUp, 1);
        break;
    case TB_PAGEUP:
    case TB_PAGEDOWN:
        fGlue->ValueChanged(kSliderSet, fState.value);
        break;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
        fGlue->ValueChanged(kSliderSet, ValueOf(int16_t(HighWord(wParam))));
        break;
    // On a vertical slider the top is the maximum: with maximum 10, TB_TOP reports 10 and
    // TB_BOTTOM 0. A horizontal one reports 0 and 10.
    case TB_TOP:
        fGlue->ValueChanged(kSliderSet, vertical ? fState.maximum : 0);
        break;
    default: // TB_BOTTOM
        fGlue->ValueChanged(kSliderSet, vertical ? 0 : fState.maximum);
        break;
    }
}

// Focus changes are noted and still passed on, since the control needs them itself. Background
// erasing is answered here with 0 and does not reach the control, and keys other than navigation
// keys go to the parent window instead.
LRESULT CSliderViewImplementation::OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                                                    WNDPROC previous)
{
    if (message == WM_SETFOCUS)
        TellFocusGained();
    else if (message == WM_KILLFOCUS)
        EndTracking();
    else if (message == WM_ERASEBKGND)
        return 0;
    else if (IsKey(message) && !IsNavigationKey(wParam))
        return SendToParentWindow(control, message, wParam, lParam);
    return CallWindowProc(previous, control, message, wParam, lParam);
}

// ================================================================ progress

struct TProgressState
{
    TIntRect frame{};
    uint32_t value{0};
    bool enabled{true};
    std::u16string toolTip;
};

TProgressState ReadProgress(const SProgressState& r)
{
    return {RectOf(r.frame), r.value, r.enabled == 1, ReadRecordText(r.toolTip, 1024)};
}

// kSizeScaled gets 16 as it is; other size styles get 16 scaled by the DPI.
int32_t ProgressThickness(uint32_t sizeStyle) { return sizeStyle == kSizeScaled ? 16 : ScaleByDpi(16); }

class CProgressViewGlue;

// The progress view reports nothing: its glue has no handler.
class CProgressViewImplementation final
    : public CRangeKind<CProgressViewImplementation, CProgressViewGlue, TProgressState, 5>
{
public:
    CProgressViewImplementation(IView* view, CProgressViewGlue* glue, const TProgressState& state, uint32_t sizeStyle)
        : CRangeKind(view, glue)
    {
        fState.frame = {-100, -100, 0, ProgressThickness(87) - 100};
        const bool marquee = state.value == kProgressMarquee;
        fControl.Create(view, this, u"msctls_progress32", u"", kChildStyle | WS_TABSTOP | (marquee ? PBS_MARQUEE : 0u),
                        state.frame);
        SendMessage(Control(), WM_SETFONT, reinterpret_cast<uintptr_t>(GetDefaultFont(sizeStyle == kSizeScaled)), 0);
        // Matches the record's scale, so a value goes to PBM_SETPOS unchanged: 250 is a quarter
        // full.
        SendMessage(Control(), PBM_SETRANGE, 0, MakeLParam(0, 1000));
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        SetDrawModeAndFrame(state.frame);
        if (marquee)
            StartMarquee();
        else
            SendMessage(Control(), PBM_SETPOS, WPARAM(state.value), 0);
        SetToolTip(state.toolTip);
        fState = state;
    }

    bool IsMarqueeRunning() const { return fMarquee; }

    // The value kProgressMarquee is a mode, not a position, and must never be sent as one. Going
    // from 500 to the marquee starts the animation; going back to 500 stops it first and then sets
    // the position. An unchanged value sends nothing, so a running marquee is not restarted.
    void SetState(const TProgressState& next)
    {
        const TProgressState old = fState;
        ApplyFrameAndEnabled(old.frame, next.frame, old.enabled, next.enabled);
        if (old.value != next.value) {
            if (next.value == kProgressMarquee) {
                StartMarquee();
            } else {
                if (fMarquee)
                    StopMarquee();
                SendMessage(Control(), PBM_SETPOS, WPARAM(next.value), 0);
            }
        }
        SetToolTip(next.toolTip);
        fState = next;
    }

private:
    // The style bit comes first, since PBM_SETMARQUEE works only on a control that has
    // PBS_MARQUEE. The 75 is the time between animation steps in milliseconds.
    void StartMarquee()
    {
        fMarquee = true;
        SetControlStyle(Control(), GetControlStyle(Control()) | PBS_MARQUEE);
        SendMessage(Control(), PBM_SETMARQUEE, 1, 75);
    }
    // The reverse order of StartMarquee: the animation is stopped while the style is still set,
    // and only then does the bar become an ordinary one that shows a position.
    void StopMarquee()
    {
        fMarquee = false;
        SendMessage(Control(), PBM_SETMARQUEE, 0, 0);
        SetControlStyle(Control(), GetControlStyle(Control()) & ~PBS_MARQUEE);
    }

    // Follows the control's marquee mode, so that SetState knows whether there is one to stop.
    bool fMarquee{false};
};

class CProgressViewGlue final
    : public CRangeGlue<CLayoutKindGlue<IProgressView, CProgressViewImplementation>, SProgressState, ReadProgress>
{
public:
    void Create(IView* parent, const SProgressState& record, uint32_t sizeStyle, const char* name)
    {
        MakeView<CProgressViewImplementation>(parent, record, name, "CProgressView", sizeStyle);
    }
    uint32_t GetState(SProgressState* state) override
    {
        return TindraGuard([&] {
            const TProgressState& s = this->fImpl->State();
            *state = SProgressState{};
            state->frame = FrameOf(s.frame);
            state->value = s.value;
            state->enabled = s.enabled ? 1 : 0;
            WriteRecordText(state->toolTip, 1024, s.toolTip);
        });
    }
};

// ================================================================ up-down

struct TUpDownState
{
    TIntRect frame{-100, -100, 0, 0};
    bool enabled{true};
};

TUpDownState ReadUpDown(const SUpDownButtonState& r) { return {RectOf(r.frame), r.enabled == 1}; }

class CUpDownButtonViewGlue;

class CUpDownButtonViewImplementation final
    : public CRangeKind<CUpDownButtonViewImplementation, CUpDownButtonViewGlue, TUpDownState, 0>
{
public:
    CUpDownButtonViewImplementation(IView* view, CUpDownButtonViewGlue* glue, const TUpDownState& state, uint32_t)
        : CRangeKind(view, glue)
    {
        fControl.Create(view, this, u"msctls_updown32", u"", kChildStyle | UDS_WRAP, state.frame);
        // The position is only a counter for the control, and the host hears of steps alone. The
        // range runs from low to high, so the up arrow gives positive steps, and UDS_WRAP takes
        // 1000 on to 0, so neither arrow comes to a stop at an end.
        SendMessage(Control(), UDM_SETRANGE32, 0, 1000);
        SendMessage(Control(), UDM_SETPOS32, 0, 0);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        SetDrawModeAndFrame(state.frame);
        fGlue = glue;
        fState = state;
    }

    void SetState(const TUpDownState& next)
    {
        // Nothing written, nothing kept: a move alone reaches the cache through OnMovedBy.
        if (ApplyFrameAndEnabled(fState.frame, next.frame, fState.enabled, next.enabled))
            fState = next;
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override;
    void OnFocusChanged(bool gained) override;
};

class CUpDownButtonViewGlue final
    : public CRangeGlue<CFocusKindGlue<IUpDownButtonView, CUpDownButtonViewImplementation>, SUpDownButtonState,
                        ReadUpDown, IUpDownButtonViewHandler>
{
public:
    void Create(IView* parent, IUpDownButtonViewHandler* handler, const SUpDownButtonState& record, uint32_t sizeStyle,
                const char* name)
    {
        fHost = handler;
        MakeView<CUpDownButtonViewImplementation>(parent, record, name, "CUpDownButtonView", sizeStyle);
    }
    uint32_t GetState(SUpDownButtonState* state) override
    {
        return TindraGuard([&] {
            *state = {FrameOf(this->fImpl->State().frame), this->fImpl->State().enabled ? 1u : 0u};
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override { return NotTracking(tracking); }

    void Step(int32_t delta) { CheckHost(fHost->OnStep(this, delta)); }
};

// UDN_DELTAPOS repeats while an arrow is held, so the start is told once and each repeat sends its
// own step. The code is checked before iDelta, because only that notification carries an NMUPDOWN.
// Without a host no gesture is begun.
void CUpDownButtonViewImplementation::OnParentNotify(uint32_t message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam)
        return;
    const auto* record = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (record->hdr.code != UDN_DELTAPOS || record->iDelta == 0 || !HasHost())
        return;
    BeginTracking();
    // Tested again because BeginTracking may have run host code.
    if (fGlue)
        fGlue->Step(record->iDelta);
}

LRESULT CUpDownButtonViewImplementation::OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                                                          WNDPROC previous)
{
    if (message == WM_ERASEBKGND)
        return 0;
    // Releasing the arrow gives up the capture, which is what ends the gesture here; the control
    // has no end code like the scroll bar's.
    if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != control)
        EndTracking();
    return CallWindowProc(previous, control, message, wParam, lParam);
}

// Focus is taken from the view's own change, where the slider takes it from WM_SETFOCUS at its
// control.
void CUpDownButtonViewImplementation::OnFocusChanged(bool gained)
{
    if (gained)
        TellFocusGained();
}

} // namespace

// ================================================================ makers

IScrollBarView* CreateScrollBarGlue(IView* parent, IScrollBarViewHandler* handler, const SScrollBarState* state,
                                    const char* name)
{
    // Has to come before the next line, which dereferences state. The handler is not among the
    // checked arguments; with a null one the view works but reports nothing.
    CheckMakeArguments(parent, state);
    return MakeGlue<CScrollBarViewGlue>(parent, handler, *state, name);
}

ISliderView* CreateSliderGlue(IView* parent, ISliderViewHandler* handler, const SSliderState* state, uint32_t sizeStyle,
                              const char* name)
{
    CheckMakeArguments(parent, state);
    return MakeGlue<CSliderViewGlue>(parent, handler, *state, sizeStyle, name);
}

IProgressView* CreateProgressGlue(IView* parent, const SProgressState* state, uint32_t sizeStyle, const char* name)
{
    CheckMakeArguments(parent, state);
    return MakeGlue<CProgressViewGlue>(parent, *state, sizeStyle, name);
}

IUpDownButtonView* CreateUpDownGlue(IView* parent, IUpDownButtonViewHandler* handler, const SUpDownButtonState* state,
                                    uint32_t sizeStyle, const char* name)
{
    CheckMakeArguments(parent, state);
    return MakeGlue<CUpDownButtonViewGlue>(parent, handler, *state, sizeStyle, name);
}

// A fixed 17 scaled by the DPI; no system metric is asked.
int32_t GetScrollBarThickness() { return ScaleByDpi(17); }

// A total above 2^31 still fits: the range then starts below zero.
TMappedRange MapScrollRange(uint32_t total, uint32_t position)
{
    // An empty total has no last unit, so the range shrinks to the single point -1. ApplyRange
    // disables the arrows in this case, as 0 is never more than the page.
    if (total == 0)
        return {-1, -1, 0};
    if (total <= 0x80000000u)
        return {0, int32_t(total - 1), int32_t(position)};
    // Worked out in 64 bits, as neither operand fits a signed 32-bit value. The maximum stays at
    // the largest signed number and the minimum drops by as much as the total exceeds 2^31.
    const int32_t min = int32_t(int64_t(0x80000000u) - int64_t(total));
    return {min, 0x7FFFFFFF, int32_t(int64_t(min) + position)};
}

} // namespace NSViewPackage
