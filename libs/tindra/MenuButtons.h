#pragma once

// Drop-down buttons: the menu button opens its menu of items below itself;
// the popup button picks one of its texts, as a kit drop-down list (318) or a
// drawn button opening a menu of the texts (319).

#include <cstddef>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

enum : uint32_t { kPopupNative = 318, kPopupDrawn = 319 };
constexpr uint16_t kNoSelection = 0xFFFF;

struct SMenuButtonState
{
    SFrame frame;
    char16_t title[1024];
    NSSkarv::IIcon* icon;
    uint32_t enabled;   // exactly 1
    uint32_t scaleIcon; // exactly 1
    char16_t toolTip[1024];
};
static_assert(sizeof(SMenuButtonState) == 4128);
static_assert(offsetof(SMenuButtonState, icon) == 2064);
static_assert(offsetof(SMenuButtonState, enabled) == 2072);
static_assert(offsetof(SMenuButtonState, toolTip) == 2080);

class IMenuButtonViewHandler
{
public:
    virtual uint32_t OnFocusGained(IMenuButtonView* view) = 0;
    // The host must write the answer: 77 opens the menu.
    virtual uint32_t HandleMouseDown(IMenuButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnMenuItemChosen(IMenuButtonView* view, int32_t index) = 0;
};

class IMenuButtonView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SMenuButtonState* state) = 0;
    virtual uint32_t SetItems(const NSSkarv::TMenuItem* items, uint32_t count) = 0;
    virtual uint32_t GetState(SMenuButtonState* state) = 0;
    virtual uint32_t GetItemCount(uint32_t* count) = 0;
    // Every item, nested ones too; 12002 and nothing written when they do not fit.
    virtual uint32_t GetItems(NSSkarv::TMenuItem* buffer, uint32_t byteSize) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IMenuButtonView() = default;
};

struct SPopupButtonState
{
    SFrame frame;
    uint32_t enabled;  // exactly 1
    uint16_t selected; // kNoSelection for none
    char16_t toolTip[1024];
    uint16_t padding;
};
static_assert(sizeof(SPopupButtonState) == 2072);
static_assert(offsetof(SPopupButtonState, selected) == 20);
static_assert(offsetof(SPopupButtonState, toolTip) == 22);

class IPopupButtonViewHandler
{
public:
    virtual uint32_t OnFocusGained(IPopupButtonView* view) = 0;
    virtual uint32_t HandleMouseDown(IPopupButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnItemSelected(IPopupButtonView* view, uint16_t index) = 0;
};

class IPopupButtonView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SPopupButtonState* state) = 0;
    virtual uint32_t SetItems(uint16_t count, const char16_t* const* texts) = 0;
    virtual uint32_t GetState(SPopupButtonState* state) = 0;
    virtual uint32_t GetItemCount(uint16_t* count) = 0;
    // buffers: one pointer per item to 256 units each; byteSize: the size of the pointer array.
    virtual uint32_t GetItems(char16_t* const* buffers, uint32_t byteSize) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IPopupButtonView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::IMenuButtonView* CreateMenuButtonGlue(NSSkarv::IView* parent, NSTindra::IMenuButtonViewHandler* handler,
                                                const NSTindra::SMenuButtonState* state,
                                                const NSSkarv::TMenuItem* items, uint32_t count, uint32_t sizeStyle,
                                                uint32_t kind, const char* name);
NSTindra::SSize GetMenuButtonSize(const NSTindra::SSize* iconSize, const char16_t* title, uint32_t sizeStyle);
NSTindra::IPopupButtonView* CreatePopupButtonGlue(NSSkarv::IView* parent, NSTindra::IPopupButtonViewHandler* handler,
                                                  const NSTindra::SPopupButtonState* state, uint16_t count,
                                                  const char16_t* const* texts, uint32_t sizeStyle, uint32_t kind,
                                                  const char* name);
NSTindra::SSize GetPopupButtonSize(uint16_t count, const char16_t* const* texts, uint32_t sizeStyle, uint32_t kind);

} // namespace NSViewPackage
