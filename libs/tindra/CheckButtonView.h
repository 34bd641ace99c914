#pragma once

// Check buttons and button groups: a native check box (96), a native
// push-like toggle (97) and two drawn toolbar toggles (98 large, 99 small);
// a group is a row of such buttons acting as one control. A click is only
// reported: the host sets the checked state.

#include <cstddef>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

// Check button kinds.
enum : uint32_t { kCheckNative = 96, kCheckPushLike = 97, kCheckToolbarLarge = 98, kCheckToolbarSmall = 99 };
// Button group modes: push buttons, toggles, one of many.
enum : uint32_t { kGroupPush = 18, kGroupToggle = 19, kGroupSingle = 20 };
// Button group kinds: native push-like (takes focus), large and small toolbar toggles; others are check boxes.
enum : uint32_t { kGroupPushLike = 422, kGroupToolbarLarge = 423, kGroupToolbarSmall = 424 };

struct SCheckButtonState
{
    SFrame frame;
    char16_t title[256];
    NSSkarv::IIcon* icon;
    NSSkarv::IIcon* checkedIcon; // drawn kinds show it while checked
    uint32_t enabled;            // true when non-zero
    uint32_t checked;            // true when non-zero
    uint32_t scaleIcon;          // true when non-zero
    char16_t toolTip[1024];
    uint32_t padding;
};
static_assert(sizeof(SCheckButtonState) == 2608);
static_assert(offsetof(SCheckButtonState, icon) == 528);
static_assert(offsetof(SCheckButtonState, checkedIcon) == 536);
static_assert(offsetof(SCheckButtonState, enabled) == 544);
static_assert(offsetof(SCheckButtonState, checked) == 548);
static_assert(offsetof(SCheckButtonState, scaleIcon) == 552);
static_assert(offsetof(SCheckButtonState, toolTip) == 556);

class ICheckButtonViewHandler
{
public:
    virtual uint32_t OnFocusGained(ICheckButtonView* view) = 0;
    // The host must write the answer: 77 lets a drawn button track the press.
    virtual uint32_t HandleMouseDown(ICheckButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnValueChanged(ICheckButtonView* view) = 0;
};

class ICheckButtonView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SCheckButtonState* state) = 0;
    virtual uint32_t GetState(SCheckButtonState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~ICheckButtonView() = default;
};

struct SButtonGroupItem
{
    char16_t title[256];
    NSSkarv::IIcon* icon;
    char16_t toolTip[1024];
    uint32_t selected; // true when non-zero
    uint32_t padding;
};
static_assert(sizeof(SButtonGroupItem) == 2576);
static_assert(offsetof(SButtonGroupItem, icon) == 512);
static_assert(offsetof(SButtonGroupItem, toolTip) == 520);
static_assert(offsetof(SButtonGroupItem, selected) == 2568);

constexpr uint32_t kMaxGroupButtons = 12;

struct SButtonGroupState
{
    int32_t left;
    int32_t top;
    uint32_t enabled; // true when non-zero
    uint32_t padding;
    SButtonGroupItem items[kMaxGroupButtons];
    uint16_t count; // at most 12
    uint16_t padding2[3];
};
static_assert(sizeof(SButtonGroupState) == 30936);
static_assert(offsetof(SButtonGroupState, items) == 16);
static_assert(offsetof(SButtonGroupState, count) == 30928);

class IButtonGroupViewHandler
{
public:
    virtual uint32_t OnFocusGained(IButtonGroupView* view) = 0;
    virtual uint32_t HandleMouseDown(IButtonGroupView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnButtonPressed(IButtonGroupView* view, uint16_t index) = 0;
};

class IButtonGroupView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SButtonGroupState* state) = 0;
    virtual uint32_t GetState(SButtonGroupState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IButtonGroupView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::ICheckButtonView* CreateCheckButtonGlue(NSSkarv::IView* parent, NSTindra::ICheckButtonViewHandler* handler,
                                                  const NSTindra::SCheckButtonState* state, uint32_t sizeStyle,
                                                  uint32_t kind, const char* name);
NSTindra::SSize GetCheckButtonSize(const char16_t* title, const NSTindra::SSize* iconSize, uint32_t sizeStyle,
                                   uint32_t kind);
NSTindra::IButtonGroupView* CreateButtonGroupGlue(NSSkarv::IView* parent, NSTindra::IButtonGroupViewHandler* handler,
                                                  const NSTindra::SButtonGroupState* state, uint32_t mode,
                                                  uint32_t sizeStyle, uint32_t groupKind, const char* name);
NSTindra::SSize GetButtonGroupSize(const NSTindra::SButtonGroupState* state, uint32_t sizeStyle, uint32_t groupKind);

} // namespace NSViewPackage
