/*
 * Declares creators that deliver the view through their first parameter, size queries that need no
 * view, and accessors that move a view's whole state record in or out by value. A caller normally
 * creates a view from a frame or a dialog item, then reads its state, changes fields and sets it
 * again. For scrolling, the caller builds a TScrollPositionModel, asks for the new position and
 * writes it into the scroll bar's state itself. Failed size queries surface through
 * ThrowTindraResult rather than a return value.
 */
#pragma once
// The range widgets on the program's side: scroll bars, sliders, progress views and up-down
// buttons made by the widget library, their sizes, their states and their dialog items.
#include "gui/glue/DialogResources.h"
#include "gui/tindra/TindraLibrary.h"
#include "libs/tindra/RangeViews.h"

namespace NSTindraSupport {

// The frame is truncated to whole units and the button starts enabled.
void CreateUpDownButtonView(std::shared_ptr<NSTindra::IUpDownButtonView>& view, IView* parent, const CRect& frame,
                            NSTindra::IUpDownButtonViewHandler* handler, uint32_t a, uint32_t b,
                            const std::string& name);
// The handler comes before the frame here, unlike in the other creators of this header.
void CreateScrollBarView(std::shared_ptr<NSTindra::IScrollBarView>& view, IView* parent,
                         NSTindra::IScrollBarViewHandler* handler, const CRect& frame, uint32_t a, uint32_t b,
                         uint32_t total, uint32_t page, uint32_t position, const std::string& name);
// A range of 0 makes a disabled slider of range 1 at 0.
void CreateSliderView(std::shared_ptr<NSTindra::ISliderView>& view, IView* parent, const CRect& frame,
                      NSTindra::ISliderViewHandler* handler, const std::u16string& toolTip, uint32_t range,
                      uint32_t value, uint32_t a, uint32_t b, const std::string& name);
// There is no handler parameter and no starting value: the bar begins at 0 and moves through
// SetProgressState.
void CreateProgressView(std::shared_ptr<NSTindra::IProgressView>& view, IView* parent, const CRect& frame,
                        const std::u16string& text, uint32_t a, uint32_t b, const std::string& name);

// Gives both width and height, whereas the queries below give one dimension and leave the other to
// the caller.
CPoint GetUpDownButtonSize(uint32_t a, uint32_t b);
float GetScrollBarThickness(uint32_t a, uint32_t b);
float GetDefaultScrollBarThickness();
float GetScrollBarMinLength(uint32_t a, uint32_t b);
float GetSliderThickness(uint32_t a, uint32_t b);
float GetProgressViewThickness(uint32_t a, uint32_t b);

// Returns a copy, so changing it has no effect on the view until it is passed to
// SetUpDownButtonState.
NSTindra::SUpDownButtonState GetUpDownButtonState(NSTindra::IUpDownButtonView& view);
void SetUpDownButtonState(NSTindra::IUpDownButtonView& view, const NSTindra::SUpDownButtonState& state);
NSTindra::ILayoutable* GetUpDownButtonLayoutable(NSTindra::IUpDownButtonView& view);
// Reads and rewrites the full state, so a record fetched earlier by the caller is out of date
// afterwards and would undo the change if set again.
void SetUpDownButtonEnabled(NSTindra::IUpDownButtonView& view, bool enabled);
NSTindra::SScrollBarState GetScrollBarState(NSTindra::IScrollBarView& view);
void SetScrollBarState(NSTindra::IScrollBarView& view, const NSTindra::SScrollBarState& state);
NSTindra::SSliderState GetSliderState(NSTindra::ISliderView& view);
void SetSliderState(NSTindra::ISliderView& view, const NSTindra::SSliderState& state);
NSTindra::ILayoutable* GetSliderLayoutable(NSTindra::ISliderView& view);
// Changes only the enabled flag; the value and maximum survive, so a disabled slider keeps its
// place.
void SetSliderEnabled(NSTindra::ISliderView& view, bool enabled);
NSTindra::SProgressState GetProgressState(NSTindra::IProgressView& view);
void SetProgressState(NSTindra::IProgressView& view, const NSTindra::SProgressState& state);

// What a scroll position is measured against: the units shown at once and all units.
struct TScrollPositionModel
{
    // First unit in view, counted from 0.
    int64_t position{0};
    // Shares its unit with position, total and lineStep; mixing pixels and lines would give wrong
    // page steps.
    int64_t visible{0};
    // When this is not larger than visible there is nothing to scroll, and the computed position
    // is 0.
    int64_t total{0};
};
// The new position for a scroll-bar part (314 page up, 315 page down, 316 line up, 317 line
// down, 318 thumb with count as the position), kept within 0 .. total - visible.
int64_t ComputeScrollPosition(const TScrollPositionModel& model, uint32_t part, int64_t count, int64_t lineStep);

// No size style parameter: it comes from the item's size kind, and b goes on unchanged. The same
// holds for the three creators below.
void CreateUpDownButtonFromDialogItem(std::shared_ptr<NSTindra::IUpDownButtonView>& view, IView* parent,
                                      const CPoint& origin, const NSTrasko::CDialogItem& item,
                                      NSTindra::IUpDownButtonViewHandler* handler, uint32_t b, const std::string& name);
void CreateScrollBarFromDialogItem(std::shared_ptr<NSTindra::IScrollBarView>& view, IView* parent, const CPoint& origin,
                                   const NSTrasko::CDialogItem& item, NSTindra::IScrollBarViewHandler* handler,
                                   uint32_t b, uint32_t total, uint32_t page, uint32_t position,
                                   const std::string& name);
// The range and value follow the rules of CreateSliderView, including the disabled slider for
// range 0.
void CreateSliderFromDialogItem(std::shared_ptr<NSTindra::ISliderView>& view, IView* parent, const CPoint& origin,
                                const NSTrasko::CDialogItem& item, NSTindra::ISliderViewHandler* handler,
                                const std::u16string& toolTip, uint32_t range, uint32_t value, uint32_t b,
                                const std::string& name);
void CreateProgressFromDialogItem(std::shared_ptr<NSTindra::IProgressView>& view, IView* parent, const CPoint& origin,
                                  const NSTrasko::CDialogItem& item, const std::u16string& text, uint32_t b,
                                  const std::string& name);

} // namespace NSTindraSupport
