/*
 * Declares the binary contract between the widget library and its host. The host gets an ITindra
 * from Tindra_Create, asks it for sizes and views, and hands each interactive view a parent, a
 * handler and a state record. From then on the host drives the view through calls such as
 * SetState, and the view reports back by calling the handler. Both sides must agree on record
 * layouts, which the static_asserts pin down, and on the order of the virtual methods, which
 * nothing here checks.
 */
#pragma once

// The front door of the widget library: its three exports, the library
// object, the view interfaces the host calls, the handler interfaces it
// implements and the fixed-size records that cross between them. Every
// operation answers a result code, 12000 for success; no exception crosses.
// Objects the library hands out are allocated with Tindra_New and freed by
// their own deleting destructors through Tindra_Delete.

#include <cstddef>
#include <cstdint>

#include "platform/skarv/Skarv.h"

namespace NSTindra {
class ITindra;
}

extern "C" {
// Pairs with Tindra_Delete: a block from one must go back through the other, so that both sides of
// the boundary use the same allocator.
__attribute__((visibility("default"))) void* Tindra_New(size_t size);
__attribute__((visibility("default"))) void Tindra_Delete(void* block);
// Returns the library object itself and puts the code in result, as the Create methods of ITindra
// do. The caller ends the object with delete.
__attribute__((visibility("default"))) NSTindra::ITindra* Tindra_Create(const char* interfaceName,
                                                                        NSSkarv::ISkarv* host, uint32_t* result);
}

namespace NSTindra {

// Fixed to 32 bits, so a code can be returned as a plain uint32_t. Success is 12000 and not 0:
// compare with kTindraSuccess, never test for zero.
enum : uint32_t {
    kTindraSuccess = 12000,
    kTindraOutOfMemory = 12001,
    kTindraInvalidArgument = 12002,
    kTindraIllegalCallSequence = 12003,
    kTindraLogicError = 12004,
    kTindraFormatViolation = 12005,
    kTindraUnsupportedFormat = 12006,
    kTindraRuntimeError = 12007,
    kTindraInvariantCorrupt = 12008,
    kTindraUnsupportedInterface = 12009,
    kTindraTunnelFirst = 100000,
};

// Size style 88 asks for sizes and fonts scaled for the screen's dpi.
enum : uint32_t { kSizeScaled = 88 };
// The host's mouse-down answer that lets a widget do its default action.
enum : uint32_t { kLetControlAct = 77 };
// Push button kinds and roles.
enum : uint32_t { kPushNative = 96, kPushDrawn = 97, kPushRoleDefault = 98 };
// Toolbar divider styles.
enum : uint32_t { kDividerNone = 93, kDividerLine = 94, kDividerSpace = 95 };

// Objects the library frees through Tindra_Delete.
struct CTindraOwned
{
    // The interfaces derived from this have virtual destructors, so delete through an interface
    // pointer ends here, whatever allocator the calling code is linked with. No operator new
    // stands beside it: a plain new of a derived class would take memory from the global allocator
    // and hand it to Tindra_Delete, unless that class adds its own.
    static void operator delete(void* block) noexcept { Tindra_Delete(block); }
};

struct SSize
{
    int32_t width;
    int32_t height;
};

// Four edges, not a position and a size: the width is right minus left. ILayoutable::SetFrame
// takes them in the same order.
struct SFrame
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The layout answer of every widget: preferred size, spacing around it, the vertical
// reference line and a flag word (non-zero: left out when it would begin a line).
struct SLayoutInfo
{
    uint32_t width;
    uint32_t height;
    uint32_t spaceLeft;
    uint32_t spaceTop;
    uint32_t spaceRight;
    uint32_t spaceBottom;
    uint32_t referenceLine;
    uint32_t flags;
};
static_assert(sizeof(SLayoutInfo) == 32);

// The destructor is protected and not virtual, so a widget cannot be deleted through this pointer.
// Delete the view that answered it in GetLayoutable instead.
class ILayoutable
{
public:
    virtual uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual uint32_t GetLayoutInfo(SLayoutInfo* info) = 0;

protected:
    ~ILayoutable() = default;
};

// The host's debug sink.
class IDebugger
{
public:
    virtual void OnAssertionFailed(const char* file, uint32_t line, const char* text) = 0;
    virtual void Trace(const char* text) = 0;
    virtual void Indent() = 0;
    virtual void Outdent() = 0;
};

// ---- Push button ----

struct SPushButtonState
{
    SFrame frame;
    char16_t title[256];
    NSSkarv::IIcon* icon;
    uint32_t enabled;   // true when non-zero
    uint32_t scaleIcon; // true when non-zero
    char16_t toolTip[1024];
};
// The frame takes 16 bytes and the title 512, so the icon pointer lands on 528, a multiple of 8,
// and no hidden padding arises. The pointer ends at 536, the two flags at 544 and the 2048 bytes
// of tool tip at 2592.
static_assert(sizeof(SPushButtonState) == 2592);
static_assert(offsetof(SPushButtonState, icon) == 528);
static_assert(offsetof(SPushButtonState, enabled) == 536);
static_assert(offsetof(SPushButtonState, toolTip) == 544);

class IPushButtonView;

// Implemented by the host and called by the view. Each call names its view, so one handler can
// serve several buttons. There is no virtual destructor, so the library must not delete a handler.
class IPushButtonViewHandler
{
public:
    virtual uint32_t OnFocusGained(IPushButtonView* view) = 0;
    // point: the press in window coordinates; answer 77 lets a drawn button track the press.
    virtual uint32_t HandleMouseDown(IPushButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnPressed(IPushButtonView* view) = 0;
};

// SetState takes the whole record, so to change one field a caller has to supply the others too,
// for instance from GetState.
class IPushButtonView : public CTindraOwned
{
public:
    // Answers a bool and not a result code, so it must not be compared with kTindraSuccess.
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SPushButtonState* state) = 0;
    virtual uint32_t GetState(SPushButtonState* state) = 0;
    virtual uint32_t IsTracking(uint32_t* tracking) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual uint32_t AddToFocusOrder() = 0;
    virtual uint32_t TakeFocus() = 0;
    virtual ~IPushButtonView() = default;
};

// ---- Toolbar view and toolbar manager ----

struct SToolbarViewState
{
    SFrame frame;
    // Stricter than the push button's flag: a value of 2 enables a push button but not a toolbar.
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(SToolbarViewState) == 20);

class IToolbarView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SToolbarViewState* state) = 0;
    virtual uint32_t GetState(SToolbarViewState* state) = 0;
    virtual uint32_t GetView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetContentView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetContentRect(SFrame* rect) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IToolbarView() = default;
};

struct SToolbarItemRecord
{
    ILayoutable* layoutable;
    int32_t width;
    int32_t height;
    uint32_t shown; // exactly 1
    uint32_t padding;
};
// One 8-byte pointer and four 4-byte fields. The padding field names the bytes the compiler would
// add anyway to keep the pointer of the next array element aligned.
static_assert(sizeof(SToolbarItemRecord) == 24);

struct SToolbarRowRecord
{
    IToolbarView* toolbar;
    uint32_t lineHeight;
    uint32_t shown; // exactly 1
    SToolbarItemRecord items[128];
    uint32_t itemCount;
    uint32_t padding;
};
static_assert(sizeof(SToolbarRowRecord) == 3096);
// The items begin at 16 and take 128 * 24 = 3072 bytes, which puts the count at 3088; the count
// and its padding bring the record to 3096.
static_assert(offsetof(SToolbarRowRecord, itemCount) == 3088);

// Carries left, top and right but no bottom: the height is asked for with
// IToolbarManager::GetHeight. The rows are held inline, so a record takes nearly 50 KB even for a
// single toolbar; mind this before placing one on a small stack.
struct SToolbarManagerLayout
{
    int32_t left;
    int32_t top;
    int32_t right;
    uint32_t shown; // exactly 1
    SToolbarRowRecord rows[16];
    uint32_t rowCount;
    uint32_t padding;
};
static_assert(sizeof(SToolbarManagerLayout) == 49560);
// The 16 bytes ahead of the rows and 16 * 3096 = 49536 bytes of rows put the count at 49552; the
// last 8 bytes make 49560.
static_assert(offsetof(SToolbarManagerLayout, rowCount) == 49552);

class IToolbarManager : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    // The layout refers to toolbars and layoutables by pointer, so these have to be made before
    // this call.
    virtual uint32_t SetLayout(const SToolbarManagerLayout* layout) = 0;
    virtual uint32_t GetLayout(SToolbarManagerLayout* layout) = 0;
    virtual uint32_t GetView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetContentView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetHeight(uint32_t* height) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IToolbarManager() = default;
};

// ---- The kinds still to come: their interfaces and records are declared where they are made ----
class ICheckButtonView;
// Incomplete types are enough here because ITindra only passes pointers to them. Code that fills a
// record or deletes a view needs the full definition: deleting through an incomplete type would
// bypass the virtual destructor and CTindraOwned.
class ICheckButtonViewHandler;
struct SCheckButtonState;
class IRadioButtonGroupView;
class IRadioButtonGroupViewHandler;
struct SRadioButtonGroupState;
class IButtonGroupView;
class IButtonGroupViewHandler;
struct SButtonGroupState;
class IPopupButtonView;
class IPopupButtonViewHandler;
struct SPopupButtonState;
class IMenuButtonView;
class IMenuButtonViewHandler;
struct SMenuButtonState;
class IUpDownButtonView;
class IUpDownButtonViewHandler;
struct SUpDownButtonState;
class IScrollBarView;
class IScrollBarViewHandler;
struct SScrollBarState;
class ISliderView;
class ISliderViewHandler;
struct SSliderState;
class IProgressView;
struct SProgressState;
class IStaticTextView;
struct SStaticTextState;
class IStyledStaticTextView;
struct SStyledStaticTextState;
// This and the next two are defined in TextFieldView.h, which itself includes this header.
class ITextFieldView;
class ITextFieldViewHandler;
struct STextFieldState;
class IStaticIconView;
struct SStaticIconState;
class ISeparatorLineView;
struct SSeparatorLineState;
class IGroupBoxView;
struct SGroupBoxState;
class ITabView;
class ITabViewHandler;
struct STabViewState;
struct STabItem;
class IPagedView;
struct SPagedViewState;

// ---- The library object ----

class ITindra : public CTindraOwned
{
public:
    using IView = NSSkarv::IView;
    using TMenuItem = NSSkarv::TMenuItem;

    // The Create methods return the new object and write the code to result, while the size
    // queries return the code and write the answer through their last pointer. The order of these
    // methods is part of the binary interface: one inserted in the middle would shift those after
    // it for a host built earlier. Here role can be kPushRoleDefault, and kind is kPushNative or
    // kPushDrawn.
    virtual IPushButtonView* CreatePushButtonView(IView* parent, IPushButtonViewHandler* handler,
                                                  const SPushButtonState* state, uint32_t role, uint32_t a, uint32_t b,
                                                  uint32_t sizeStyle, uint32_t kind, const char* name,
                                                  uint32_t* result) = 0;
    // Needs no view, so the host can measure a title and icon before it creates the button.
    virtual uint32_t GetPushButtonSize(const char16_t* title, const SSize* iconSize, uint32_t a, uint32_t b,
                                       uint32_t sizeStyle, uint32_t kind, SSize* size) = 0;
    virtual ICheckButtonView* CreateCheckButtonView(IView* parent, ICheckButtonViewHandler* handler,
                                                    const SCheckButtonState* state, int32_t a, int32_t b, int32_t c,
                                                    int32_t d, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetCheckButtonSize(const char16_t* title, const SSize* iconSize, uint32_t a, uint32_t b,
                                        uint32_t c, uint32_t d, SSize* size) = 0;
    virtual IRadioButtonGroupView* CreateRadioButtonGroupView(IView* parent, IRadioButtonGroupViewHandler* handler,
                                                              const SRadioButtonGroupState* state, uint32_t a,
                                                              uint32_t b, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetRadioButtonGroupSize(const char16_t* text, uint32_t a, uint32_t b, SSize* size) = 0;
    virtual IButtonGroupView* CreateButtonGroupView(IView* parent, IButtonGroupViewHandler* handler,
                                                    const SButtonGroupState* state, uint32_t a, uint32_t b, uint32_t c,
                                                    uint32_t d, uint32_t e, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetButtonGroupSize(const SButtonGroupState* state, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                        SSize* size) = 0;
    // The texts are an array of itemCount string pointers; the 16-bit count caps it at 65535.
    virtual IPopupButtonView* CreatePopupButtonView(IView* parent, IPopupButtonViewHandler* handler,
                                                    const SPopupButtonState* state, uint16_t itemCount,
                                                    const char16_t* const* itemTexts, uint32_t a, uint32_t b,
                                                    uint32_t c, uint32_t d, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetPopupButtonSize(uint16_t itemCount, const char16_t* const* itemTexts, uint32_t a, uint32_t b,
                                        uint32_t c, uint32_t d, SSize* size) = 0;
    virtual IMenuButtonView* CreateMenuButtonView(IView* parent, IMenuButtonViewHandler* handler,
                                                  const SMenuButtonState* state, const TMenuItem* items,
                                                  uint32_t itemCount, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                                  const char* name, uint32_t* result) = 0;
    // The icon size comes before the title here, the reverse of GetPushButtonSize.
    virtual uint32_t GetMenuButtonSize(const SSize* iconSize, const char16_t* title, uint32_t a, uint32_t b, uint32_t c,
                                       uint32_t d, SSize* size) = 0;
    virtual IUpDownButtonView* CreateUpDownButtonView(IView* parent, IUpDownButtonViewHandler* handler,
                                                      const SUpDownButtonState* state, uint32_t a, uint32_t b,
                                                      const char* name, uint32_t* result) = 0;
    virtual uint32_t GetUpDownButtonSize(uint32_t a, uint32_t b, SSize* size) = 0;
    virtual IScrollBarView* CreateScrollBarView(IView* parent, IScrollBarViewHandler* handler,
                                                const SScrollBarState* state, uint32_t a, uint32_t b, const char* name,
                                                uint32_t* result) = 0;
    virtual uint32_t GetScrollBarThickness(uint32_t a, uint32_t b, uint32_t* thickness) = 0;
    virtual uint32_t GetScrollBarMinLength(uint32_t a, uint32_t b, uint32_t* length) = 0;
    virtual ISliderView* CreateSliderView(IView* parent, ISliderViewHandler* handler, const SSliderState* state,
                                          uint32_t a, uint32_t b, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetSliderThickness(uint32_t a, uint32_t b, uint32_t* thickness) = 0;
    virtual uint32_t GetSliderThumbLength(uint32_t a, uint32_t b, uint32_t* length) = 0;
    // Takes no handler, so this call gives the view no way to report events to the host.
    virtual IProgressView* CreateProgressView(IView* parent, const SProgressState* state, uint32_t a, uint32_t b,
                                              const char* name, uint32_t* result) = 0;
    virtual uint32_t GetProgressViewThickness(uint32_t a, uint32_t b, uint32_t* thickness) = 0;
    virtual IStaticTextView* CreateStaticTextView(IView* parent, const SStaticTextState* state, uint32_t a,
                                                  const char* name, uint32_t* result) = 0;
    virtual uint32_t GetStaticTextSize(const SStaticTextState* state, uint32_t a, SSize* size) = 0;
    // This text is 8-bit, unlike the char16_t titles and item texts of the other controls.
    virtual IStyledStaticTextView* CreateStyledStaticTextView(IView* parent, const SStyledStaticTextState* state,
                                                              const char* text, uint32_t a, const char* name,
                                                              uint32_t* result) = 0;
    // The handler does more than listen: its FilterText may rewrite the text and selection in
    // place.
    virtual ITextFieldView* CreateTextFieldView(IView* parent, ITextFieldViewHandler* handler,
                                                const STextFieldState* state, uint32_t a, uint32_t b, int32_t c,
                                                const char* name, uint32_t* result) = 0;
    virtual uint32_t GetTextFieldSize(const char16_t* text, uint32_t a, uint32_t b, uint32_t c, SSize* size) = 0;
    virtual IStaticIconView* CreateStaticIconView(IView* parent, const SStaticIconState* state, uint32_t a,
                                                  const char* name, uint32_t* result) = 0;
    virtual uint32_t GetStaticIconSize(const SSize* iconSize, uint32_t a, SSize* size) = 0;
    virtual ISeparatorLineView* CreateSeparatorLineView(IView* parent, const SSeparatorLineState* state, uint32_t a,
                                                        uint32_t b, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetSeparatorLineThickness(uint32_t a, uint32_t b, uint32_t* thickness) = 0;
    virtual IGroupBoxView* CreateGroupBoxView(IView* parent, const SGroupBoxState* state, uint32_t a, const char* name,
                                              uint32_t* result) = 0;
    virtual ITabView* CreateTabView(IView* parent, ITabViewHandler* handler, const STabViewState* state,
                                    uint16_t tabCount, const STabItem* tabs, uint32_t a, uint32_t b, uint16_t c,
                                    const char* name, uint32_t* result) = 0;
    // The page count comes before the state, whereas CreateTabView passes its count after it.
    virtual IPagedView* CreatePagedView(IView* parent, uint16_t pageCount, const SPagedViewState* state,
                                        const char* name, uint32_t* result) = 0;
    virtual IToolbarView* CreateToolbarView(IView* parent, const SToolbarViewState* state, uint32_t sizeStyle,
                                            uint32_t unused, const char* name, uint32_t* result) = 0;
    virtual uint32_t GetToolbarHeight(uint32_t sizeStyle, uint32_t* height) = 0;
    // Starts without a state record or a name; the rows and position arrive later through
    // SetLayout.
    virtual IToolbarManager* CreateToolbarManager(IView* parent, uint32_t sizeStyle, uint32_t* result) = 0;
    virtual uint32_t RefreshTheme() = 0;
    virtual uint32_t SetDefaultFont(const char16_t* faceName, uint32_t size) = 0;
    virtual bool IsValid() = 0;
    // The sink stays the host's: IDebugger has no virtual destructor, so the library must not
    // delete it.
    virtual uint32_t SetDebugger(IDebugger* sink) = 0;
    virtual ~ITindra() = default;
};

} // namespace NSTindra
