/*
 * Fills the library's state records for up-down buttons, scroll bars, sliders and progress views
 * and passes them to the library's factories through MakeView, which stores the new view in the
 * caller's shared_ptr. The FromDialogItem variants work out a frame and a size style from a dialog
 * item and then call the plain creators. Size questions go straight to Library(), so the library
 * has to be bound first. Later changes to a view travel as whole records: read the state, alter a
 * field, write it back. ComputeScrollPosition stands apart as pure arithmetic that touches no
 * view.
 */
#include "gui/tindra/RangeWidgets.h"

#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <algorithm>

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

// Result codes other than kTindraSuccess go to ThrowTindraResult, so the size functions read their
// out value only after a successful call.
void Check(uint32_t code)
{
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

// Shared by the four length queries: the call writes an unsigned whole number into a local that
// starts at 0, and the result is widened to float for the program's geometry.
template <class TCall>
float AskLength(TCall&& call)
{
    uint32_t length = 0;
    Check(call(&length));
    return float(length);
}

// Translates the item's size kind into the library's style constant, which the dialog item
// creators below pass as a.
uint32_t SizeStyleOf(const NSTrasko::CDialogItem& item) { return ControlSizeStyle(item.GetSizeKind()); }

} // namespace

void CreateUpDownButtonView(std::shared_ptr<IUpDownButtonView>& view, IView* parent, const CRect& frame,
                            IUpDownButtonViewHandler* handler, uint32_t a, uint32_t b, const std::string& name)
{
    // The record is filled by position, so these values must keep the order of the struct's
    // fields; the frame is cut to whole units on the way.
    const SUpDownButtonState state{TruncateFrame(frame), 1};
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateUpDownButtonView(parent, handler, &state, a, b, name.c_str(), result);
    });
}

void CreateScrollBarView(std::shared_ptr<IScrollBarView>& view, IView* parent, IScrollBarViewHandler* handler,
                         const CRect& frame, uint32_t a, uint32_t b, uint32_t total, uint32_t page, uint32_t position,
                         const std::string& name)
{
    // Total, page and position go in as given, without a check that the position lies within 0 ..
    // total - page; ComputeScrollPosition is what keeps later positions in that range.
    const SScrollBarState state{TruncateFrame(frame), total, page, position, 1};
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateScrollBarView(parent, handler, &state, a, b, name.c_str(), result);
    });
}

void CreateSliderView(std::shared_ptr<ISliderView>& view, IView* parent, const CRect& frame,
                      ISliderViewHandler* handler, const std::u16string& toolTip, uint32_t range, uint32_t value,
                      uint32_t a, uint32_t b, const std::string& name)
{
    SSliderState state{};
    state.frame = TruncateFrame(frame);
    // The three choices belong together: range 0 gives maximum 1, value 0 and a disabled slider
    // whatever value was passed, while range 50 with value 20 gives maximum 50, value 20 and an
    // enabled one. A value above a non-zero range is not clamped here.
    state.maximum = range == 0 ? 1 : range;
    state.value = range == 0 ? 0 : value;
    state.enabled = range == 0 ? 0 : 1;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateSliderView(parent, handler, &state, a, b, name.c_str(), result);
    });
}

void CreateProgressView(std::shared_ptr<IProgressView>& view, IView* parent, const CRect& frame,
                        const std::u16string& text, uint32_t a, uint32_t b, const std::string& name)
{
    SProgressState state{};
    state.frame = TruncateFrame(frame);
    state.value = 0;
    state.enabled = 1;
    // The text lands in the record's tooltip field, cut to kTextLimit; the bar itself starts
    // enabled at value 0.
    CopyLimitedText(state.toolTip, text, kTextLimit);
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateProgressView(parent, &state, a, b, name.c_str(), result);
    });
}

CPoint GetUpDownButtonSize(uint32_t a, uint32_t b)
{
    SSize size{};
    Check(Library().GetUpDownButtonSize(a, b, &size));
    return CPoint(float(size.width), float(size.height));
}

float GetScrollBarThickness(uint32_t a, uint32_t b)
{
    return AskLength([&](uint32_t* out) { return Library().GetScrollBarThickness(a, b, out); });
}
// Uses the regular size constant for both arguments of the general query.
float GetDefaultScrollBarThickness() { return GetScrollBarThickness(kSizeRegular, kSizeRegular); }
float GetScrollBarMinLength(uint32_t a, uint32_t b)
{
    return AskLength([&](uint32_t* out) { return Library().GetScrollBarMinLength(a, b, out); });
}
float GetSliderThickness(uint32_t a, uint32_t b)
{
    return AskLength([&](uint32_t* out) { return Library().GetSliderThickness(a, b, out); });
}
float GetProgressViewThickness(uint32_t a, uint32_t b)
{
    return AskLength([&](uint32_t* out) { return Library().GetProgressViewThickness(a, b, out); });
}

SUpDownButtonState GetUpDownButtonState(IUpDownButtonView& view)
{
    return GetViewState<IUpDownButtonView, SUpDownButtonState>(view);
}
void SetUpDownButtonState(IUpDownButtonView& view, const SUpDownButtonState& state) { SetViewState(view, state); }
ILayoutable* GetUpDownButtonLayoutable(IUpDownButtonView& view) { return GetViewLayoutable(view); }
void SetUpDownButtonEnabled(IUpDownButtonView& view, bool enabled)
{
    // The view takes only a complete record, so the current one is read first; building a fresh
    // record here would lose the frame.
    SUpDownButtonState state = GetUpDownButtonState(view);
    state.enabled = enabled ? 1 : 0;
    SetUpDownButtonState(view, state);
}
SScrollBarState GetScrollBarState(IScrollBarView& view) { return GetViewState<IScrollBarView, SScrollBarState>(view); }
void SetScrollBarState(IScrollBarView& view, const SScrollBarState& state) { SetViewState(view, state); }
SSliderState GetSliderState(ISliderView& view) { return GetViewState<ISliderView, SSliderState>(view); }
void SetSliderState(ISliderView& view, const SSliderState& state) { SetViewState(view, state); }
ILayoutable* GetSliderLayoutable(ISliderView& view) { return GetViewLayoutable(view); }
void SetSliderEnabled(ISliderView& view, bool enabled)
{
    // Maximum, value and tooltip sit in the same record as the flag, so they have to be carried
    // through this read and write. Enabling a slider made with range 0 leaves it at maximum 1.
    SSliderState state = GetSliderState(view);
    state.enabled = enabled ? 1 : 0;
    SetSliderState(view, state);
}
SProgressState GetProgressState(IProgressView& view) { return GetViewState<IProgressView, SProgressState>(view); }
void SetProgressState(IProgressView& view, const SProgressState& state) { SetViewState(view, state); }

// Moves a copy of the model's position by the scroll part and clamps it at the end, so the model
// itself stays unchanged and the caller stores the result. An unknown part returns the current
// position, still clamped.
int64_t ComputeScrollPosition(const TScrollPositionModel& model, uint32_t part, int64_t count, int64_t lineStep)
{
    int64_t position = model.position;
    switch (part) {
    case kScrollPageUp:
        // A page is the visible amount less one line step, so one line step of the old content
        // stays in view. With position 10, visible 20 and lineStep 1, one page down gives 29, and
        // unit 29 is shown both before and after.
        position -= count * (model.visible - lineStep);
        break;
    case kScrollPageDown:
        position += count * (model.visible - lineStep);
        break;
    case kScrollLineUp:
        position -= count * lineStep;
        break;
    case kScrollLineDown:
        position += count * lineStep;
        break;
    case kScrollToPosition:
        // Here count is an absolute position rather than a number of steps, so the old position is
        // dropped.
        position = count;
        break;
    default:
        break;
    }
    // With visible 20 and total 100 the upper bound is 80, so two pages down from 70 give 70 + 38
    // = 108 and end at 80. The inner max keeps the bound from going negative when everything fits,
    // as std::clamp needs its low bound not to exceed the high one; the result is then 0.
    return std::clamp<int64_t>(position, 0, std::max<int64_t>(0, model.total - model.visible));
}

void CreateUpDownButtonFromDialogItem(std::shared_ptr<IUpDownButtonView>& view, IView* parent, const CPoint& origin,
                                      const NSTrasko::CDialogItem& item, IUpDownButtonViewHandler* handler, uint32_t b,
                                      const std::string& name)
{
    // The item supplies the frame and a, while b remains the caller's choice; the other dialog
    // item creators split the arguments the same way.
    CreateUpDownButtonView(view, parent, DialogItemFrame(origin, item), handler, SizeStyleOf(item), b, name);
}

void CreateScrollBarFromDialogItem(std::shared_ptr<IScrollBarView>& view, IView* parent, const CPoint& origin,
                                   const NSTrasko::CDialogItem& item, IScrollBarViewHandler* handler, uint32_t b,
                                   uint32_t total, uint32_t page, uint32_t position, const std::string& name)
{
    CreateScrollBarView(view, parent, handler, DialogItemFrame(origin, item), SizeStyleOf(item), b, total, page,
                        position, name);
}

void CreateSliderFromDialogItem(std::shared_ptr<ISliderView>& view, IView* parent, const CPoint& origin,
                                const NSTrasko::CDialogItem& item, ISliderViewHandler* handler,
                                const std::u16string& toolTip, uint32_t range, uint32_t value, uint32_t b,
                                const std::string& name)
{
    // The range 0 case is handled in CreateSliderView, so it applies to sliders from dialog items
    // too.
    CreateSliderView(view, parent, DialogItemFrame(origin, item), handler, toolTip, range, value, SizeStyleOf(item), b,
                     name);
}

void CreateProgressFromDialogItem(std::shared_ptr<IProgressView>& view, IView* parent, const CPoint& origin,
                                  const NSTrasko::CDialogItem& item, const std::u16string& text, uint32_t b,
                                  const std::string& name)
{
    CreateProgressView(view, parent, DialogItemFrame(origin, item), text, SizeStyleOf(item), b, name);
}

} // namespace NSTindraSupport
