#pragma once

// The text field: a kit "EDIT" inside a view. The host owns the text: every
// change goes through its FilterText first. Line breaks cross the boundary as
// U+2029; the control holds CR LF.

#include <cstddef>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

struct STextFieldState
{
    SFrame frame;
    char16_t text[1024]; // line breaks as U+2029
    uint32_t selectionStart;
    uint32_t selectionEnd;
    uint32_t singleLine; // exactly 1
    uint32_t enabled;    // exactly 1
    char16_t toolTip[1024];
};
static_assert(sizeof(STextFieldState) == 4128);
static_assert(offsetof(STextFieldState, selectionStart) == 2064);
static_assert(offsetof(STextFieldState, singleLine) == 2072);
static_assert(offsetof(STextFieldState, toolTip) == 2080);

enum : uint32_t { kKeyShift = 2, kKeyAlt = 4, kKeyCtrl = 8 };

struct SKeyEvent
{
    uint32_t virtualKey;
    uint32_t scanCode; // lParam bits 16-23
    uint32_t extended; // lParam bit 24
    uint32_t zero1;
    uint32_t modifiers; // kKeyShift, kKeyAlt, kKeyCtrl
    uint32_t zero2;
    uint32_t repeat; // lParam bit 30
    uint32_t zero3;
    int64_t time;
    uint64_t zero4[2];
};
static_assert(sizeof(SKeyEvent) == 56);
static_assert(offsetof(SKeyEvent, modifiers) == 16 && offsetof(SKeyEvent, time) == 32);

class ITextFieldViewHandler
{
public:
    virtual uint32_t OnFocusGained(ITextFieldView* view) = 0;
    // handled: 1 when the host took the key.
    virtual uint32_t OnReturnKey(ITextFieldView* view, uint32_t* handled) = 0;
    virtual uint32_t HandleKey(ITextFieldView* view, const SKeyEvent* event, uint32_t* handled) = 0;
    // text: 1024 units to rewrite in place; the positions count characters of the text.
    virtual uint32_t FilterText(ITextFieldView* view, char16_t* text, uint32_t* selectionStart,
                                uint32_t* selectionEnd) = 0;
    virtual uint32_t OnTextCommitted(ITextFieldView* view) = 0;
    virtual uint32_t OnEditingFinished(ITextFieldView* view) = 0;
    virtual uint32_t UpdateEditMenu(ITextFieldView* view, uint64_t menuState) = 0;
    virtual uint32_t HandleEditCommand(ITextFieldView* view, uint32_t command, uint32_t* handled) = 0;
};

class ITextFieldView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    // force 1 applies text and selection also while the field has the focus.
    virtual uint32_t SetState(const STextFieldState* state, int32_t force) = 0;
    virtual uint32_t GetState(STextFieldState* state) = 0;
    virtual uint32_t Cut(uint32_t command, uint64_t a, uint64_t b) = 0;
    virtual uint32_t Copy(uint32_t command, uint64_t a, uint64_t b) = 0;
    virtual uint32_t Paste(uint32_t command, uint64_t a, uint64_t b) = 0;
    virtual uint32_t Clear(uint32_t command, uint64_t a, uint64_t b) = 0;
    virtual uint32_t CanPaste(uint32_t* can) = 0;
    virtual uint32_t HasFocus(uint32_t* focused) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~ITextFieldView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::ITextFieldView* CreateTextFieldGlue(NSSkarv::IView* parent, NSTindra::ITextFieldViewHandler* handler,
                                              const NSTindra::STextFieldState* state, uint32_t sizeStyle,
                                              int32_t password, const char* name);
NSTindra::SSize GetTextFieldSize(const char16_t* text, uint32_t widthLimit, uint32_t sizeStyle);

} // namespace NSViewPackage
