// The library object and the three exports.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/CallScopes.h"
#include "base/IExceptionBodyStorage.h"
#include "libs/tindra/CheckButtonView.h"
#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/ChoiceViews.h"
#include "libs/tindra/PageViews.h"
#include "libs/tindra/PushButtonView.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"
#include "libs/tindra/RangeViews.h"
#include "libs/tindra/Theme.h"
#include "libs/tindra/Toolbars.h"

namespace NSTindra {

using namespace NSViewPackage;

namespace {

// Filled by the first Tindra_Create call that gets past its argument checks, then kept. Destroying
// a library object does not release it, so later objects reuse the same storage.
NSCorvel::IExceptionBodyStorage* gStorage = nullptr;
// Holds the latest exception message. snprintf cuts it to 1023 characters plus the terminator,
// which is below kMaxTraceText, so Trace never shortens it further.
char gExceptionText[1024];

// The longest text that Trace copies from one message. The buffer there is sized from this
// constant, so the two change together.
constexpr size_t kMaxTraceText = 1988;

// Runs a Create operation's body: the new object, or null with the code.
template <class T, class TBody>
T* CreateGuarded(uint32_t* result, TBody&& body)
{
    *result = kTindraSuccess;
    // The body runs inside TindraGuard, so its result has to leave through this captured local. It
    // stays null if the body fails before returning. The result pointer is written without a
    // check, so callers must pass a valid one.
    T* made = nullptr;
    const uint32_t code = TindraGuard([&] { made = body(); });
    if (code != kTindraSuccess) {
        *result = code;
        return nullptr;
    }
    return made;
}

// Runs a size or thickness question: the answer is written only on success.
template <class T, class TBody>
uint32_t Answer(T* out, TBody&& body)
{
    // The body fills a local first, so a failed question leaves the caller's variable exactly as
    // it was. Callers must look at the returned code before they read the answer.
    T answer{};
    const uint32_t code = TindraGuard([&] { answer = body(); });
    if (code == kTindraSuccess)
        *out = answer;
    return code;
}

// Kinds this build does not make yet answer a logic error.
template <class T>
T* NotMade(uint32_t* result)
{
    *result = kTindraLogicError;
    return nullptr;
}

// Stands between two interfaces that are both called IDebugger. It implements the NSCorvel one and
// registers itself there, then forwards what it receives to the NSTindra sink that the client
// sets. The ITindra half is a thin layer: Create operations go through CreateGuarded, size
// questions mostly through Answer, and the work is done by free functions elsewhere in the
// library.
class CTindraGlue final : public ITindra, public NSCorvel::IDebugger
{
public:
    explicit CTindraGlue(NSSkarv::ISkarv* host)
    {
        SetSkarv(host);
        // There is one registered debugger at a time, so constructing a second library object
        // takes the messages over from the first.
        NSCorvel::SetDebugger(this);
    }
    ~CTindraGlue() override
    {
        // A destructor is noexcept by default, so an exception leaving it would end the process.
        // The scope object is built inside the try block, so a failure there is swallowed too.
        try {
            NSCorvel::CEntryScope scope;
            // Unregisters only if this object is still the registered one. With A created and then
            // B, destroying A leaves B in place, while destroying B leaves no debugger and does
            // not bring A back.
            if (NSCorvel::GetDebugger() == this)
                NSCorvel::SetDebugger(nullptr);
            // Runs whether or not this object was the registered debugger, and drops the same
            // cache as RefreshTheme.
            ClearThemeCache();
        } catch (...) {}
    }

    // The library object's memory is its own: both destructor paths free it once.
    static void operator delete(void* block) noexcept { Tindra_Delete(block); }

    // ---- ITindra ----
    IPushButtonView* CreatePushButtonView(IView* parent, IPushButtonViewHandler* handler, const SPushButtonState* state,
                                          uint32_t role, uint32_t, uint32_t, uint32_t sizeStyle, uint32_t kind,
                                          const char* name, uint32_t* result) override
    {
        // Unnamed parameters belong to the interface signature but have no effect here. Capturing
        // by reference is fine because the guard runs the lambda before CreateGuarded returns.
        return CreateGuarded<IPushButtonView>(
            result, [&] { return CreatePushButtonGlue(parent, handler, state, role, sizeStyle, kind, name); });
    }
    uint32_t GetPushButtonSize(const char16_t* title, const SSize* iconSize, uint32_t, uint32_t, uint32_t sizeStyle,
                               uint32_t kind, SSize* size) override
    {
        // The same pattern as Answer, written out: the size is copied to the caller only after
        // success.
        SSize answer{};
        // The namespace qualifier is needed. Inside the class, the member of the same name hides
        // the free function, and a using directive does not change that.
        const uint32_t code =
            TindraGuard([&] { answer = NSViewPackage::GetPushButtonSize(title, iconSize, sizeStyle, kind); });
        if (code == kTindraSuccess)
            *size = answer;
        return code;
    }
    ICheckButtonView* CreateCheckButtonView(IView* parent, ICheckButtonViewHandler* handler,
                                            const SCheckButtonState* state, int32_t, int32_t, int32_t sizeStyle,
                                            int32_t kind, const char* name, uint32_t* result) override
    {
        return CreateGuarded<ICheckButtonView>(result, [&] {
            // This Create operation takes signed arguments while the matching size question takes
            // unsigned ones. The casts wrap modulo 2^32, so -1 would arrive as 4294967295.
            return CreateCheckButtonGlue(parent, handler, state, uint32_t(sizeStyle), uint32_t(kind), name);
        });
    }
    uint32_t GetCheckButtonSize(const char16_t* title, const SSize* iconSize, uint32_t, uint32_t, uint32_t sizeStyle,
                                uint32_t kind, SSize* size) override
    {
        return Answer(size, [&] { return NSViewPackage::GetCheckButtonSize(title, iconSize, sizeStyle, kind); });
    }
    IRadioButtonGroupView* CreateRadioButtonGroupView(IView* parent, IRadioButtonGroupViewHandler* handler,
                                                      const SRadioButtonGroupState* state, uint32_t, uint32_t sizeStyle,
                                                      const char* name, uint32_t* result) override
    {
        return CreateGuarded<IRadioButtonGroupView>(
            result, [&] { return CreateRadioGroupGlue(parent, handler, state, sizeStyle, name); });
    }
    uint32_t GetRadioButtonGroupSize(const char16_t* title, uint32_t, uint32_t sizeStyle, SSize* size) override
    {
        // Measures from a single title and not from the group's state, unlike GetButtonGroupSize.
        // The free function has a different name from this member, so it needs no qualifier.
        return Answer(size, [&] { return GetRadioButtonSize(title, sizeStyle); });
    }
    IButtonGroupView* CreateButtonGroupView(IView* parent, IButtonGroupViewHandler* handler,
                                            const SButtonGroupState* state, uint32_t mode, uint32_t, uint32_t,
                                            uint32_t sizeStyle, uint32_t kind, const char* name,
                                            uint32_t* result) override
    {
        return CreateGuarded<IButtonGroupView>(
            result, [&] { return CreateButtonGroupGlue(parent, handler, state, mode, sizeStyle, kind, name); });
    }
    uint32_t GetButtonGroupSize(const SButtonGroupState* state, uint32_t, uint32_t, uint32_t sizeStyle, uint32_t kind,
                                SSize* size) override
    {
        return Answer(size, [&] { return NSViewPackage::GetButtonGroupSize(state, sizeStyle, kind); });
    }
    IPopupButtonView* CreatePopupButtonView(IView* parent, IPopupButtonViewHandler* handler,
                                            const SPopupButtonState* state, uint16_t count,
                                            const char16_t* const* texts, uint32_t, uint32_t, uint32_t sizeStyle,
                                            uint32_t kind, const char* name, uint32_t* result) override
    {
        return CreateGuarded<IPopupButtonView>(
            result, [&] { return CreatePopupButtonGlue(parent, handler, state, count, texts, sizeStyle, kind, name); });
    }
    uint32_t GetPopupButtonSize(uint16_t count, const char16_t* const* texts, uint32_t, uint32_t, uint32_t sizeStyle,
                                uint32_t kind, SSize* size) override
    {
        // Takes the same count and text array as the Create operation, so the size can be asked
        // for before a view exists.
        return Answer(size, [&] { return NSViewPackage::GetPopupButtonSize(count, texts, sizeStyle, kind); });
    }
    IMenuButtonView* CreateMenuButtonView(IView* parent, IMenuButtonViewHandler* handler, const SMenuButtonState* state,
                                          const TMenuItem* items, uint32_t count, uint32_t, uint32_t,
                                          uint32_t sizeStyle, uint32_t kind, const char* name,
                                          uint32_t* result) override
    {
        return CreateGuarded<IMenuButtonView>(
            result, [&] { return CreateMenuButtonGlue(parent, handler, state, items, count, sizeStyle, kind, name); });
    }
    uint32_t GetMenuButtonSize(const SSize* iconSize, const char16_t* title, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d, SSize* size) override
    {
        // Arguments outside their sets answer 0, which is no result code, before anything is read.
        if ((a < 87 || a > 89) || (b < 318 || b > 326) || (c != 87 && c != 88) || (d != 318 && d != 319))
            return 0;
        // Only c takes part in the measuring; a, b and d are just range-checked. For example, 87,
        // 318, 87, 318 gets here, while a = 90 returns 0 and leaves the size unwritten. A caller
        // that tests only for known failure codes would miss that 0.
        return Answer(size, [&] { return NSViewPackage::GetMenuButtonSize(iconSize, title, c); });
    }
    IUpDownButtonView* CreateUpDownButtonView(IView* parent, IUpDownButtonViewHandler* handler,
                                              const SUpDownButtonState* state, uint32_t, uint32_t sizeStyle,
                                              const char* name, uint32_t* result) override
    {
        return CreateGuarded<IUpDownButtonView>(
            result, [&] { return CreateUpDownGlue(parent, handler, state, sizeStyle, name); });
    }
    uint32_t GetUpDownButtonSize(uint32_t, uint32_t, SSize* size) override
    {
        // A fixed 13 by 24 before DPI scaling. Both style arguments are ignored, so every size
        // style gets the same answer.
        return Answer(size, [] { return SSize{ScaleByDpi(13), ScaleByDpi(24)}; });
    }
    IScrollBarView* CreateScrollBarView(IView* parent, IScrollBarViewHandler* handler, const SScrollBarState* state,
                                        uint32_t, uint32_t, const char* name, uint32_t* result) override
    {
        return CreateGuarded<IScrollBarView>(result, [&] { return CreateScrollBarGlue(parent, handler, state, name); });
    }
    uint32_t GetScrollBarThickness(uint32_t, uint32_t, uint32_t* thickness) override
    {
        return Answer(thickness, [] { return uint32_t(NSViewPackage::GetScrollBarThickness()); });
    }
    uint32_t GetScrollBarMinLength(uint32_t, uint32_t, uint32_t* length) override
    {
        // The minimum is derived from the thickness, so the two stay in step: a thickness of 17
        // gives a minimum length of 34.
        return Answer(length, [] { return uint32_t(2 * NSViewPackage::GetScrollBarThickness()); });
    }
    ISliderView* CreateSliderView(IView* parent, ISliderViewHandler* handler, const SSliderState* state, uint32_t,
                                  uint32_t sizeStyle, const char* name, uint32_t* result) override
    {
        return CreateGuarded<ISliderView>(result,
                                          [&] { return CreateSliderGlue(parent, handler, state, sizeStyle, name); });
    }
    uint32_t GetSliderThickness(uint32_t, uint32_t, uint32_t* thickness) override
    {
        // One fixed thickness for every size style, although CreateSliderView does pass its style
        // on.
        return Answer(thickness, [] { return uint32_t(ScaleByDpi(25)); });
    }
    uint32_t GetSliderThumbLength(uint32_t, uint32_t, uint32_t* length) override
    {
        return Answer(length, [] { return uint32_t(ScaleByDpi(27)); });
    }
    IProgressView* CreateProgressView(IView* parent, const SProgressState* state, uint32_t, uint32_t sizeStyle,
                                      const char* name, uint32_t* result) override
    {
        return CreateGuarded<IProgressView>(result, [&] { return CreateProgressGlue(parent, state, sizeStyle, name); });
    }
    uint32_t GetProgressViewThickness(uint32_t, uint32_t sizeStyle, uint32_t* thickness) override
    {
        // With kSizeScaled the answer is 16 at any DPI. Every other style sends 16 through
        // ScaleByDpi.
        return Answer(thickness, [&] { return uint32_t(sizeStyle == kSizeScaled ? 16 : ScaleByDpi(16)); });
    }
    IStaticTextView* CreateStaticTextView(IView* parent, const SStaticTextState* state, uint32_t sizeStyle,
                                          const char* name, uint32_t* result) override
    {
        return CreateGuarded<IStaticTextView>(result,
                                              [&] { return CreateStaticTextGlue(parent, state, sizeStyle, name); });
    }
    uint32_t GetStaticTextSize(const SStaticTextState* state, uint32_t sizeStyle, SSize* size) override
    {
        return Answer(size, [&] { return NSViewPackage::GetStaticTextSize(state, sizeStyle); });
    }
    IStyledStaticTextView* CreateStyledStaticTextView(IView* parent, const SStyledStaticTextState* state,
                                                      const char* text, uint32_t, const char* name,
                                                      uint32_t* result) override
    {
        // The text here is made of char, while the titles and texts of the size questions are
        // char16_t. It travels beside the state as a separate argument.
        return CreateGuarded<IStyledStaticTextView>(result,
                                                    [&] { return CreateStyledTextGlue(parent, state, text, name); });
    }
    ITextFieldView* CreateTextFieldView(IView* parent, ITextFieldViewHandler* handler, const STextFieldState* state,
                                        uint32_t, uint32_t sizeStyle, int32_t password, const char* name,
                                        uint32_t* result) override
    {
        return CreateGuarded<ITextFieldView>(
            result, [&] { return CreateTextFieldGlue(parent, handler, state, sizeStyle, password, name); });
    }
    uint32_t GetTextFieldSize(const char16_t* text, uint32_t widthLimit, uint32_t, uint32_t sizeStyle,
                              SSize* size) override
    {
        return Answer(size, [&] { return NSViewPackage::GetTextFieldSize(text, widthLimit, sizeStyle); });
    }
    IStaticIconView* CreateStaticIconView(IView* parent, const SStaticIconState* state, uint32_t sizeStyle,
                                          const char* name, uint32_t* result) override
    {
        return CreateGuarded<IStaticIconView>(result,
                                              [&] { return CreateStaticIconGlue(parent, state, sizeStyle, name); });
    }
    uint32_t GetStaticIconSize(const SSize* iconSize, uint32_t sizeStyle, SSize* size) override
    {
        return Answer(size, [&] { return NSViewPackage::GetStaticIconSize(iconSize, sizeStyle); });
    }
    ISeparatorLineView* CreateSeparatorLineView(IView* parent, const SSeparatorLineState* state, uint32_t firstKind,
                                                uint32_t kind, const char* name, uint32_t* result) override
    {
        // Creation passes on both kinds, but GetSeparatorLineThickness looks only at the second.
        return CreateGuarded<ISeparatorLineView>(
            result, [&] { return CreateSeparatorLineGlue(parent, state, firstKind, kind, name); });
    }
    uint32_t GetSeparatorLineThickness(uint32_t, uint32_t kind, uint32_t* thickness) override
    {
        return Answer(thickness, [&] { return NSViewPackage::GetSeparatorLineThickness(kind); });
    }
    IGroupBoxView* CreateGroupBoxView(IView* parent, const SGroupBoxState* state, uint32_t sizeStyle, const char* name,
                                      uint32_t* result) override
    {
        return CreateGuarded<IGroupBoxView>(result, [&] { return CreateGroupBoxGlue(parent, state, sizeStyle, name); });
    }
    ITabView* CreateTabView(IView* parent, ITabViewHandler* handler, const STabViewState* state, uint16_t tabCount,
                            const STabItem* tabs, uint32_t, uint32_t sizeStyle, uint16_t iconSize, const char* name,
                            uint32_t* result) override
    {
        return CreateGuarded<ITabView>(result, [&] {
            // The icon size arrives as unsigned 16-bit and goes on as signed, so values up to
            // 32767 keep their meaning and 65535 becomes -1.
            return CreateTabGlue(parent, handler, state, tabCount, tabs, sizeStyle, int16_t(iconSize), name);
        });
    }
    IPagedView* CreatePagedView(IView* parent, uint16_t pageCount, const SPagedViewState* state, const char* name,
                                uint32_t* result) override
    {
        return CreateGuarded<IPagedView>(result, [&] { return CreatePagedGlue(parent, pageCount, state, name); });
    }
    IToolbarView* CreateToolbarView(IView* parent, const SToolbarViewState* state, uint32_t sizeStyle, uint32_t,
                                    const char* name, uint32_t* result) override
    {
        return CreateGuarded<IToolbarView>(result, [&] { return CreateToolbarGlue(parent, state, sizeStyle, name); });
    }
    uint32_t GetToolbarHeight(uint32_t sizeStyle, uint32_t* height) override
    {
        uint32_t answer = 0;
        // The style is handed to ScaleForStyle together with the base height of 30, so the choice
        // of scaling is made there and not in this method.
        const uint32_t code = TindraGuard([&] { answer = uint32_t(ScaleForStyle(sizeStyle, 30)); });
        if (code == kTindraSuccess)
            *height = answer;
        return code;
    }
    IToolbarManager* CreateToolbarManager(IView* parent, uint32_t sizeStyle, uint32_t* result) override
    {
        return CreateGuarded<IToolbarManager>(result, [&] { return CreateToolbarManagerGlue(parent, sizeStyle); });
    }
    uint32_t RefreshTheme() override
    {
        // There is no answer to hand back, so the guard's code is the whole result.
        return TindraGuard([] { ClearThemeCache(); });
    }
    uint32_t SetDefaultFont(const char16_t* faceName, uint32_t size) override
    {
        // A null face name is replaced by a literal, so the free function always receives a valid
        // pointer.
        return TindraGuard([&] { NSViewPackage::SetDefaultFont(faceName ? faceName : u"", size); });
    }
    bool IsValid() override { return true; }
    uint32_t SetDebugger(NSTindra::IDebugger* sink) override
    {
        // The sink is borrowed: nothing here deletes it, so the client must keep it alive until it
        // sets another one or destroys this object. Passing null switches forwarding off.
        fSink = sink;
        return kTindraSuccess;
    }

    // ---- NSCorvel::IDebugger ----
    void Trace(const NSCorvel::CSourceLocation&, const char* text) override
    {
        // Without a sink the message is dropped before any formatting is done.
        if (!fSink)
            return;
        // The prefix with its space takes 9 characters, the text up to 1988 and the terminator 1,
        // which makes 1998 bytes. A text of 3000 characters is cut to its first 1988 and fills the
        // buffer exactly. The buffer is on the stack, so a sink that wants to keep the line must
        // copy it.
        char line[9 + kMaxTraceText + 1];
        // The precision limits how much of the text is read, and null is replaced first because %s
        // needs a valid pointer. The source location is not part of the line.
        std::snprintf(line, sizeof(line), "[Tindra] %.*s", int(kMaxTraceText), text ? text : "");
        fSink->Trace(line);
    }
    void OnExceptionThrown(const NSCorvel::CSourceLocation& location) override
    {
        // The text is formatted even when there is no sink, because that check sits in Trace. The
        // cast to long matches %ld whatever integer type the location uses.
        std::snprintf(gExceptionText, sizeof(gExceptionText), "Exception thrown in %s at %s(%ld)", location.fText3,
                      location.fText2, long(location.fNumber));
        // Going through Trace gives the message the common prefix and the check for a sink.
        Trace(location, gExceptionText);
    }
    void OnAssertionFailed(const NSCorvel::CSourceLocation& location, const char* text) override
    {
        // Unlike traces, a failed assertion is passed on raw: the text gets no prefix and no
        // length limit, and the location goes along as separate arguments.
        if (fSink)
            fSink->OnAssertionFailed(location.fText2, location.fNumber, text);
    }
    // Indentation is left to the sink and no depth is kept here. A sink installed halfway through
    // an indented stretch therefore receives an Outdent without the matching Indent.
    void Indent() override
    {
        if (fSink)
            fSink->Indent();
    }
    void Outdent() override
    {
        if (fSink)
            fSink->Outdent();
    }

private:
    // Null until the client calls SetDebugger, so messages raised while the object is being
    // constructed go nowhere.
    NSTindra::IDebugger* fSink{nullptr};
};

} // namespace

} // namespace NSTindra

extern "C" {

// malloc(0) may return null, so a zero size is raised to 1 and null can only mean that memory ran
// out. Failure is reported by null, not by an exception.
__attribute__((visibility("default"))) void* Tindra_New(size_t size) { return std::malloc(size ? size : 1); }

// The counterpart of Tindra_New, also used by the library object's operator delete. Blocks must
// come from malloc in this library, and null is accepted.
__attribute__((visibility("default"))) void Tindra_Delete(void* block) { std::free(block); }

__attribute__((visibility("default"))) NSTindra::ITindra* Tindra_Create(const char* interfaceName,
                                                                        NSSkarv::ISkarv* host, uint32_t* result)
{
    using namespace NSTindra;
    // Without a place for the code, the only possible report is a null return.
    if (!result)
        return nullptr;
    *result = kTindraSuccess;
    // The null test on the name comes before strcmp, which would otherwise read through a null
    // pointer. The name must match exactly, including case.
    if (!interfaceName || std::strcmp(interfaceName, "ITindra") != 0 || !host) {
        *result = kTindraInvalidArgument;
        return nullptr;
    }
    // The storage goes in before the object is built, so it is already in place when the
    // constructor runs. Later calls find it set and skip this step.
    if (!gStorage) {
        try {
            // The pointer is assigned before the storage is registered, so the handler can tell
            // what there is to undo.
            gStorage = new CThreadSafeExceptionBodyStorage();
            NSCorvel::SetExceptionBodyStorage(gStorage);
        } catch (...) {
            // If the allocation itself threw, the pointer is still null and delete does nothing.
            // If registering threw, the new storage is freed. Resetting the pointer lets the next
            // call try again.
            delete gStorage;
            gStorage = nullptr;
            *result = kTindraRuntimeError;
            return nullptr;
        }
    }
    // If building the object fails, the caller gets null with the code, and the storage stays
    // installed for the next attempt.
    return CreateGuarded<ITindra>(result, [&] { return NewTindraObject<CTindraGlue>(host); });
}

} // extern "C"
