#pragma once

// The radio button group (a fixed set of radio buttons of which the host
// checks one) and the styled static text (read-only formatted text). The
// host makes them through ITindra.

#include <cstddef>
#include <cstdint>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

// ---- Radio button group ----

enum : uint32_t { kMaxRadioItems = 64 };

struct SRadioButtonItem
{
    SFrame frame;
    char16_t title[256];
    char16_t toolTip[1024]; // kept and given back, never shown
};
static_assert(sizeof(SRadioButtonItem) == 2576);

struct SRadioButtonGroupState
{
    uint16_t count; // at most kMaxRadioItems
    uint16_t padding;
    SRadioButtonItem items[kMaxRadioItems];
    uint16_t selected;
    uint16_t padding2;
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(SRadioButtonGroupState) == 164876);
static_assert(offsetof(SRadioButtonGroupState, items) == 4);
static_assert(offsetof(SRadioButtonGroupState, selected) == 164868);
static_assert(offsetof(SRadioButtonGroupState, enabled) == 164872);

class IRadioButtonGroupViewHandler
{
public:
    virtual uint32_t OnFocusGained(IRadioButtonGroupView* view) = 0;
    virtual uint32_t HandleMouseDown(IRadioButtonGroupView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    // The user asked for the item; the group checks it only when the host sets the state.
    virtual uint32_t OnSelectionChanged(IRadioButtonGroupView* view, uint16_t index) = 0;
};

class IRadioButtonGroupView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SRadioButtonGroupState* state) = 0;
    virtual uint32_t GetState(SRadioButtonGroupState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IRadioButtonGroupView() = default;
};

// ---- Styled static text ----

struct SStyledStaticTextState
{
    SFrame frame;
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(SStyledStaticTextState) == 20);

class IStyledStaticTextView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SStyledStaticTextState* state) = 0;
    virtual uint32_t GetState(SStyledStaticTextState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IStyledStaticTextView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::IRadioButtonGroupView* CreateRadioGroupGlue(NSSkarv::IView* parent,
                                                      NSTindra::IRadioButtonGroupViewHandler* handler,
                                                      const NSTindra::SRadioButtonGroupState* state, uint32_t sizeStyle,
                                                      const char* name);
NSTindra::SSize GetRadioButtonSize(const char16_t* title, uint32_t sizeStyle);
// text: 8-bit, Rich Text when it starts with "{\rtf", else Windows-1252.
NSTindra::IStyledStaticTextView* CreateStyledTextGlue(NSSkarv::IView* parent,
                                                      const NSTindra::SStyledStaticTextState* state, const char* text,
                                                      const char* name);

} // namespace NSViewPackage
