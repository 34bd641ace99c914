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

constexpr uint32_t kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// ================================================================ scroll bar

struct TScrollState
{
    TIntRect frame{};
    uint32_t total{0};
    uint32_t page{0};
    uint32_t position{0};
    bool enabled{true};
};

TScrollState ReadScroll(const SScrollBarState& r)
{
    return {RectOf(r.frame), r.total, r.page, r.position, r.enabled == 1};
}

class CScrollBarViewGlue;

class CScrollBarViewImplementation final : public CControlKind<CScrollBarViewGlue>
{
public:
    CScrollBarViewImplementation(IView* view, CScrollBarViewGlue* glue, const TScrollState& state)
        : CControlKind(view, glue)
    {
        const int32_t c = GetScrollBarThickness();
        fState.frame = {-c, -2 * c, 0, 0};
        const TIntRect& f = state.frame;
        const bool horizontal = (f.right - f.left) > (f.bottom - f.top);
        fControl.Create(view, this, u"SCROLLBAR", u"", kChildStyle | (horizontal ? SBS_HORZ : SBS_VERT), f);
        fState.enabled = state.enabled;
        ApplyRange(state, false);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetDrawModeAndFrame(f);
        fGlue = glue;
        fState = state;
    }

    const TScrollState& State() const { return fState; }

    void SetState(const TScrollState& next)
    {
        const TScrollState old = fState;
        const bool moved = !SameRect(old.frame, next.frame);
        if (old.total == next.total && old.page == next.page) {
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

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TScrollState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, 0); });
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM) override;
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override
    {
        if (message == WM_KILLFOCUS || (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != control))
            EndTracking();
        else if (IsKey(message) && !IsNavigationKey(wParam))
            return SendToParentWindow(control, message, wParam, lParam);
        return CallWindowProc(previous, control, message, wParam, lParam);
    }
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        if (enabled == 1) {
            EnableControl(Control(), true);
            if (fState.total <= fState.page)
                EnableScrollBar(Control(), SB_CTL, ESB_DISABLE_BOTH);
        } else {
            EnableControl(Control(), false);
        }
    }

private:
    void ApplyRange(const TScrollState& s, bool redraw)
    {
        const TMappedRange m = MapScrollRange(s.total, s.position);
        SCROLLINFO info{28, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, m.min, m.max, s.page, m.pos, 0};
        SetScrollInfo(Control(), SB_CTL, &info, redraw);
        if (s.total > s.page && s.enabled) {
            EnableControl(Control(), true);
            EnableScrollBar(Control(), SB_CTL, ESB_ENABLE_BOTH);
        } else if (s.total <= s.page) {
            EnableScrollBar(Control(), SB_CTL, ESB_DISABLE_BOTH);
        }
    }
    void Begin();
    void EndTracking();
    void Report(uint32_t kind, uint32_t value);

    TScrollState fState;
    bool fTracking{false};
};

class CScrollBarViewGlue final : public CLayoutKindGlue<IScrollBarView, CScrollBarViewImplementation>
{
public:
    void Create(IView* parent, IScrollBarViewHandler* handler, const SScrollBarState& record, const char* name)
    {
        fHost = handler;
        const TScrollState state = ReadScroll(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory) CScrollBarViewImplementation(view, this, state);
        };
        this->fImpl = CreateKindView<CScrollBarViewImplementation>(parent, name, "CScrollBarView", make);
    }
    uint32_t SetState(const SScrollBarState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(ReadScroll(*state)); });
    }
    uint32_t GetState(SScrollBarState* state) override
    {
        return TindraGuard([&] {
            const TScrollState& s = this->fImpl->State();
            *state = {FrameOf(s.frame), s.total, s.page, s.position, s.enabled ? 1u : 0u};
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    void TrackingBegins() { CheckHost(fHost->OnTrackingBegins(this)); }
    void TrackingEnds() { CheckHost(fHost->OnTrackingEnds(this)); }
    void PositionChanged(uint32_t kind, uint32_t value) { CheckHost(fHost->OnPositionChanged(this, kind, value)); }
    bool HasHost() const { return fHost != nullptr; }

private:
    IScrollBarViewHandler* fHost{nullptr};
};

void CScrollBarViewImplementation::Begin()
{
    if (fTracking)
        return;
    fTracking = true;
    if (fGlue && fGlue->HasHost())
        fGlue->TrackingBegins();
}

void CScrollBarViewImplementation::EndTracking()
{
    if (!fTracking)
        return;
    fTracking = false;
    if (fGlue && fGlue->HasHost())
        fGlue->TrackingEnds();
}

void CScrollBarViewImplementation::Report(uint32_t kind, uint32_t value)
{
    if (fGlue && fGlue->HasHost())
        fGlue->PositionChanged(kind, value);
}

void CScrollBarViewImplementation::OnParentNotify(uint32_t message, WPARAM wParam, LPARAM)
{
    const int32_t code = int16_t(LowWord(wParam));
    if (!IsControlEnabled(Control()) || (message != WM_HSCROLL && message != WM_VSCROLL) || code < 0 || code > 8)
        return;
    switch (uint32_t(code)) {
    case SB_LINEUP:
        Begin();
        Report(kScrollLineUp, 1);
        break;
    case SB_LINEDOWN:
        Begin();
        Report(kScrollLineDown, 1);
        break;
    case SB_PAGEUP:
        Begin();
        Report(kScrollPageUp, 1);
        break;
    case SB_PAGEDOWN:
        Begin();
        Report(kScrollPageDown, 1);
        break;
    case SB_THUMBTRACK: {
        Begin();
        SCROLLINFO info{28, SIF_RANGE | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(Control(), SB_CTL, &info);
        const int64_t value = info.nMin < 0 ? int64_t(info.nTrackPos) - info.nMin : int64_t(info.nTrackPos);
        Report(kScrollToPosition, uint32_t(value));
        break;
    }
    case SB_TOP:
        Begin();
        Report(kScrollToPosition, 0);
        break;
    case SB_BOTTOM:
        Begin();
        // A page larger than the total has its last page at 0, not far beyond the end.
        Report(kScrollToPosition, fState.total > fState.page ? fState.total - fState.page : 0);
        break;
    case SB_ENDSCROLL:
        EndTracking();
        break;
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

bool IsVertical(const TIntRect& f) { return (f.bottom - f.top) > (f.right - f.left); }

// The trackbar holds signed positions: a maximum beyond them is cut.
int32_t TrackMax(uint32_t maximum) { return int32_t(std::min<uint32_t>(maximum, 0x7FFFFFFF)); }

class CSliderViewGlue;

class CSliderViewImplementation final : public CControlKind<CSliderViewGlue>
{
public:
    CSliderViewImplementation(IView* view, CSliderViewGlue* glue, const TSliderState& state, uint32_t sizeStyle)
        : CControlKind(view, glue), fSizeStyle(sizeStyle)
    {
        const uint32_t style = kChildStyle | WS_TABSTOP | TBS_DOWNISLEFT | TBS_NOTICKS | TBS_BOTH |
                               (IsVertical(state.frame) ? uint32_t(TBS_VERT) : 0u);
        fControl.Create(view, this, u"msctls_trackbar32", u"", style, state.frame);
        SendMessage(Control(), TBM_CLEARTICS, 0, 0);
        SendMessage(Control(), TBM_SETRANGEMAX, 1, TrackMax(state.maximum));
        SendMessage(Control(), TBM_SETPOS, 1, PositionOf(state.value, state.maximum, state.frame));
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        fGlue = glue;
        SetViewFrame(view, state.frame);
        SetToolTip(state.toolTip);
        fState = state;
    }

    const TSliderState& State() const { return fState; }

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

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TSliderState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, 0); });
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM) override;
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override;
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }

private:
    bool Vertical() const { return (GetControlStyle(Control()) & TBS_VERT) != 0; }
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
    void Begin(bool always);
    void EndTracking();

    TSliderState fState;
    uint32_t fSizeStyle;
    bool fTracking{false};
};

class CSliderViewGlue final : public CFocusKindGlue<ISliderView, CSliderViewImplementation>
{
public:
    void Create(IView* parent, ISliderViewHandler* handler, const SSliderState& record, uint32_t sizeStyle,
                const char* name)
    {
        fHost = handler;
        const TSliderState state = ReadSlider(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory) CSliderViewImplementation(view, this, state, sizeStyle);
        };
        this->fImpl = CreateKindView<CSliderViewImplementation>(parent, name, "CSliderView", make);
    }
    uint32_t SetState(const SSliderState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(ReadSlider(*state)); });
    }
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
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    bool HasHost() const { return fHost != nullptr; }
    void FocusGained() { CheckHost(fHost->OnFocusGained(this)); }
    void TrackingBegins() { CheckHost(fHost->OnTrackingBegins(this)); }
    void TrackingEnds() { CheckHost(fHost->OnTrackingEnds(this)); }
    void ValueChanged(uint32_t kind, uint32_t value) { CheckHost(fHost->OnValueChanged(this, kind, value)); }

private:
    ISliderViewHandler* fHost{nullptr};
};

void CSliderViewImplementation::Begin(bool always)
{
    if (fTracking && !always)
        return;
    fTracking = true;
    if (fGlue && fGlue->HasHost())
        fGlue->TrackingBegins();
}

void CSliderViewImplementation::EndTracking()
{
    if (!fTracking)
        return;
    fTracking = false;
    if (fGlue && fGlue->HasHost())
        fGlue->TrackingEnds();
}

void CSliderViewImplementation::OnParentNotify(uint32_t message, WPARAM wParam, LPARAM)
{
    const uint32_t code = LowWord(wParam);
    if ((message != WM_HSCROLL && message != WM_VSCROLL) || code > TB_ENDTRACK)
        return;
    if (code == TB_ENDTRACK) {
        EndTracking();
        return;
    }
    const bool reporting = fGlue && fGlue->HasHost();
    if (code == TB_TOP || code == TB_BOTTOM) {
        if (!reporting)
            return;
        Begin(true);
    } else {
        Begin(false);
    }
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
    case TB_TOP:
        fGlue->ValueChanged(kSliderSet, vertical ? fState.maximum : 0);
        break;
    default: // TB_BOTTOM
        fGlue->ValueChanged(kSliderSet, vertical ? 0 : fState.maximum);
        break;
    }
}

LRESULT CSliderViewImplementation::OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                                                    WNDPROC previous)
{
    if (message == WM_SETFOCUS && fGlue && fGlue->HasHost())
        fGlue->FocusGained();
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

int32_t ProgressThickness(uint32_t sizeStyle) { return sizeStyle == kSizeScaled ? 16 : ScaleByDpi(16); }

class CProgressViewImplementation final : public CControlKind<void>
{
public:
    CProgressViewImplementation(IView* view, const TProgressState& state, uint32_t sizeStyle)
        : CControlKind(view, nullptr), fSizeStyle(sizeStyle)
    {
        fState.frame = {-100, -100, 0, ProgressThickness(87) - 100};
        const bool marquee = state.value == kProgressMarquee;
        fControl.Create(view, this, u"msctls_progress32", u"", kChildStyle | WS_TABSTOP | (marquee ? PBS_MARQUEE : 0u),
                        state.frame);
        SendMessage(Control(), WM_SETFONT, reinterpret_cast<uintptr_t>(GetDefaultFont(sizeStyle == kSizeScaled)), 0);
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

    const TProgressState& State() const { return fState; }
    bool IsMarqueeRunning() const { return fMarquee; }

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

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TProgressState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, 5); });
    }

protected:
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }

private:
    void StartMarquee()
    {
        fMarquee = true;
        SetControlStyle(Control(), GetControlStyle(Control()) | PBS_MARQUEE);
        SendMessage(Control(), PBM_SETMARQUEE, 1, 75);
    }
    void StopMarquee()
    {
        fMarquee = false;
        SendMessage(Control(), PBM_SETMARQUEE, 0, 0);
        SetControlStyle(Control(), GetControlStyle(Control()) & ~PBS_MARQUEE);
    }

    TProgressState fState;
    uint32_t fSizeStyle;
    bool fMarquee{false};
};

class CProgressViewGlue final : public CLayoutKindGlue<IProgressView, CProgressViewImplementation>
{
public:
    void Create(IView* parent, const SProgressState& record, uint32_t sizeStyle, const char* name)
    {
        const TProgressState state = ReadProgress(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory) CProgressViewImplementation(view, state, sizeStyle);
        };
        this->fImpl = CreateKindView<CProgressViewImplementation>(parent, name, "CProgressView", make);
    }
    uint32_t SetState(const SProgressState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(ReadProgress(*state)); });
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

class CUpDownViewGlue;

class CUpDownViewImplementation final : public CControlKind<CUpDownViewGlue>
{
public:
    CUpDownViewImplementation(IView* view, CUpDownViewGlue* glue, const TUpDownState& state, uint32_t sizeStyle)
        : CControlKind(view, glue), fSizeStyle(sizeStyle)
    {
        fControl.Create(view, this, u"msctls_updown32", u"", kChildStyle | UDS_WRAP, state.frame);
        SendMessage(Control(), UDM_SETRANGE32, 0, 1000);
        SendMessage(Control(), UDM_SETPOS32, 0, 0);
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        SetDrawModeAndFrame(state.frame);
        fGlue = glue;
        fState = state;
    }

    const TUpDownState& State() const { return fState; }

    void SetState(const TUpDownState& next)
    {
        // Nothing written, nothing kept: a move alone reaches the cache through OnMovedBy.
        if (ApplyFrameAndEnabled(fState.frame, next.frame, fState.enabled, next.enabled))
            fState = next;
    }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TUpDownState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, 0); });
    }

protected:
    void OnParentNotify(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous) override;
    void OnFocusChanged(bool gained) override;
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }

private:
    TUpDownState fState;
    uint32_t fSizeStyle;
    bool fTracking{false};
};

class CUpDownViewGlue final : public CFocusKindGlue<IUpDownButtonView, CUpDownViewImplementation>
{
public:
    void Create(IView* parent, IUpDownButtonViewHandler* handler, const SUpDownButtonState& record, uint32_t sizeStyle,
                const char* name)
    {
        fHost = handler;
        const TUpDownState state = ReadUpDown(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory) CUpDownViewImplementation(view, this, state, sizeStyle);
        };
        this->fImpl = CreateKindView<CUpDownViewImplementation>(parent, name, "CUpDownButtonView", make);
    }
    uint32_t SetState(const SUpDownButtonState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(ReadUpDown(*state)); });
    }
    uint32_t GetState(SUpDownButtonState* state) override
    {
        return TindraGuard([&] {
            *state = {FrameOf(this->fImpl->State().frame), this->fImpl->State().enabled ? 1u : 0u};
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    bool HasHost() const { return fHost != nullptr; }
    void FocusGained() { CheckHost(fHost->OnFocusGained(this)); }
    void TrackingBegins() { CheckHost(fHost->OnTrackingBegins(this)); }
    void TrackingEnds() { CheckHost(fHost->OnTrackingEnds(this)); }
    void Step(int32_t delta) { CheckHost(fHost->OnStep(this, delta)); }

private:
    IUpDownButtonViewHandler* fHost{nullptr};
};

void CUpDownViewImplementation::OnParentNotify(uint32_t message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam)
        return;
    const auto* record = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (record->hdr.code != UDN_DELTAPOS || record->iDelta == 0 || !fGlue || !fGlue->HasHost())
        return;
    if (!fTracking) {
        fGlue->TrackingBegins();
        fTracking = true;
    }
    if (fGlue)
        fGlue->Step(record->iDelta);
}

LRESULT CUpDownViewImplementation::OnControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                                                    WNDPROC previous)
{
    if (message == WM_ERASEBKGND)
        return 0;
    if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != control && fTracking) {
        fTracking = false;
        if (fGlue && fGlue->HasHost())
            fGlue->TrackingEnds();
    }
    return CallWindowProc(previous, control, message, wParam, lParam);
}

void CUpDownViewImplementation::OnFocusChanged(bool gained)
{
    if (gained && fGlue && fGlue->HasHost())
        fGlue->FocusGained();
}

} // namespace

// ================================================================ makers

IScrollBarView* CreateScrollBarGlue(IView* parent, IScrollBarViewHandler* handler, const SScrollBarState* state,
                                    const char* name)
{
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
    return MakeGlue<CUpDownViewGlue>(parent, handler, *state, sizeStyle, name);
}

int32_t GetScrollBarThickness() { return ScaleByDpi(17); }

// A total above 2^31 still fits: the range then starts below zero.
TMappedRange MapScrollRange(uint32_t total, uint32_t position)
{
    if (total == 0)
        return {-1, -1, 0};
    if (total <= 0x80000000u)
        return {0, int32_t(total - 1), int32_t(position)};
    const int32_t min = int32_t(int64_t(0x80000000u) - int64_t(total));
    return {min, 0x7FFFFFFF, int32_t(int64_t(min) + position)};
}

} // namespace NSViewPackage
