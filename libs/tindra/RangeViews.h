#pragma once

// The range widgets' records and interfaces: scroll bar, slider, progress
// view and up-down buttons. The host makes them through ITindra.

#include <cstddef>
#include <cstdint>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

// ---- Scroll bar ----

struct SScrollBarState
{
    SFrame frame;
    uint32_t total;    // units
    uint32_t page;     // units visible at once
    uint32_t position; // the first visible unit
    uint32_t enabled;  // true when exactly 1
};
static_assert(sizeof(SScrollBarState) == 32);

// Change kinds of OnPositionChanged; the value is 1 for the steps.
enum : uint32_t {
    kScrollPageUp = 314,
    kScrollPageDown = 315,
    kScrollLineUp = 316,
    kScrollLineDown = 317,
    kScrollToPosition = 318,
};

class IScrollBarViewHandler
{
public:
    virtual uint32_t HandleMouseDown(IScrollBarView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnTrackingBegins(IScrollBarView* view) = 0;
    virtual uint32_t OnTrackingEnds(IScrollBarView* view) = 0;
    virtual uint32_t OnPositionChanged(IScrollBarView* view, uint32_t kind, uint32_t value) = 0;
};

class IScrollBarView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SScrollBarState* state) = 0;
    virtual uint32_t GetState(SScrollBarState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IScrollBarView() = default;
};

// ---- Slider ----

struct SSliderState
{
    SFrame frame;
    uint32_t maximum;
    uint32_t value;
    uint32_t enabled; // true when exactly 1
    char16_t toolTip[1024];
};
static_assert(sizeof(SSliderState) == 2076);
static_assert(offsetof(SSliderState, toolTip) == 28);

// Change kinds of OnValueChanged.
enum : uint32_t { kSliderStepDown = 216, kSliderStepUp = 217, kSliderSet = 218 };

class ISliderViewHandler
{
public:
    virtual uint32_t OnFocusGained(ISliderView* view) = 0;
    virtual uint32_t HandleMouseDown(ISliderView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnTrackingBegins(ISliderView* view) = 0;
    virtual uint32_t OnTrackingEnds(ISliderView* view) = 0;
    virtual uint32_t OnValueChanged(ISliderView* view, uint32_t kind, uint32_t value) = 0;
};

class ISliderView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SSliderState* state) = 0;
    virtual uint32_t GetState(SSliderState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~ISliderView() = default;
};

// ---- Progress view ----

// The value that runs the marquee for work of unknown length.
enum : uint32_t { kProgressMarquee = 0xFFFFFFFF };

struct SProgressState
{
    SFrame frame;
    uint32_t value;   // 0..1000, or kProgressMarquee
    uint32_t enabled; // true when exactly 1
    char16_t toolTip[1024];
};
static_assert(sizeof(SProgressState) == 2072);
static_assert(offsetof(SProgressState, toolTip) == 24);

class IProgressView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SProgressState* state) = 0;
    virtual uint32_t GetState(SProgressState* state) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IProgressView() = default;
};

// ---- Up-down buttons ----

struct SUpDownButtonState
{
    SFrame frame;
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(SUpDownButtonState) == 20);

class IUpDownButtonViewHandler
{
public:
    virtual uint32_t OnFocusGained(IUpDownButtonView* view) = 0;
    virtual uint32_t HandleMouseDown(IUpDownButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnTrackingBegins(IUpDownButtonView* view) = 0;
    virtual uint32_t OnTrackingEnds(IUpDownButtonView* view) = 0;
    // Positive for the up arrow, negative for the down arrow.
    virtual uint32_t OnStep(IUpDownButtonView* view, int32_t delta) = 0;
};

class IUpDownButtonView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SUpDownButtonState* state) = 0;
    virtual uint32_t GetState(SUpDownButtonState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IUpDownButtonView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

// The makers behind ITindra; they throw, the library object turns that into codes.
NSTindra::IScrollBarView* CreateScrollBarGlue(NSSkarv::IView* parent, NSTindra::IScrollBarViewHandler* handler,
                                              const NSTindra::SScrollBarState* state, const char* name);
NSTindra::ISliderView* CreateSliderGlue(NSSkarv::IView* parent, NSTindra::ISliderViewHandler* handler,
                                        const NSTindra::SSliderState* state, uint32_t sizeStyle, const char* name);
NSTindra::IProgressView* CreateProgressGlue(NSSkarv::IView* parent, const NSTindra::SProgressState* state,
                                            uint32_t sizeStyle, const char* name);
NSTindra::IUpDownButtonView* CreateUpDownGlue(NSSkarv::IView* parent, NSTindra::IUpDownButtonViewHandler* handler,
                                              const NSTindra::SUpDownButtonState* state, uint32_t sizeStyle,
                                              const char* name);
// A scroll bar's unsigned units as the control's signed range: minimum, maximum, position.
struct TMappedRange
{
    int32_t min;
    int32_t max;
    int32_t pos;
};
TMappedRange MapScrollRange(uint32_t total, uint32_t position);
// The system's scroll bar thickness.
int32_t GetScrollBarThickness();

} // namespace NSViewPackage
