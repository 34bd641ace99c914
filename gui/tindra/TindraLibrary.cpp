/*
 * Holds the program's single pointer to the widget library and turns the program's floats, strings
 * and vectors into the records that the library's C-style calls take. BindTindra has to succeed,
 * or SetTindra supply an object, before the factories and size functions work, because they reach
 * the library through Library(), which throws while nothing is bound. A factory fills a state
 * record, cuts texts to the record's limits and lets MakeView run the create call and keep the
 * view. Records and pointer lists are locals that end with the function, so the library may use
 * them only during the call. Size functions ask the library directly and convert the whole-number
 * answer back to a CPoint or float.
 */
#include "gui/tindra/TindraLibrary.h"

#include "gui/glue/FatalErrorBox.h"

#include "bindings/codes/TindraFailureCodes.h"
#include "framework/services/ProgramLibraries.h"

#include "base/Exceptions.h"

#include <algorithm>
#include <stdexcept>

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

using TTindraCreate = ITindra* (*)(const char* interfaceName, NSSkarv::ISkarv* host, uint32_t* result);

// Owned by this file once BindTindra has set it: ReleaseTindra deletes it. Null means not bound.
ITindra* gTindra = nullptr;
// Limits the fatal error box to one showing per run, however often binding is tried again; nothing
// here resets it.
bool gFatalBoxShown = false;

// Sends a failing result code to ThrowTindraResult, so the code after a call can rely on its out
// values.
void Check(uint32_t code)
{
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

CPoint ToPoint(const SSize& size) { return CPoint(float(size.width), float(size.height)); }
// The casts drop the fraction, so an icon size of 15.9 is asked about as 15.
SSize TruncateSize(const CPoint& size) { return {int32_t(size.x), int32_t(size.y)}; }

// The pointers lead into the strings of the given vector, so that vector must outlive the result
// and stay unchanged while it is in use.
std::vector<const char16_t*> TextPointers(const std::vector<std::u16string>& texts)
{
    std::vector<const char16_t*> pointers;
    pointers.reserve(texts.size());
    for (const std::u16string& text : texts)
        pointers.push_back(text.c_str());
    return pointers;
}

// Refuses a list that is too long instead of letting the narrowing cast wrap: without the check
// 65536 items would become a count of 0. The limits passed in must themselves fit 16 bits.
uint16_t CountOf(size_t size, size_t limit)
{
    if (size > limit)
        throw std::out_of_range("too many items");
    return uint16_t(size);
}

} // namespace

// Looks up the library's entry point, creates the ITindra object with the host and stores it.
// Whichever step in the try block fails, the caller sees the same XOpen; the inner exceptions only
// lead to the catch block.
ITindra* BindTindra(NSSkarv::ISkarv* skarv)
{
    try {
        const auto create =
            reinterpret_cast<TTindraCreate>(NSProgramLibraries::FindLibraryFunction("libtindra.so", "Tindra_Create"));
        if (!create)
            NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound(""), "dll");
        // Starts as success, so an entry point that leaves the result unwritten is judged by the
        // returned pointer alone.
        uint32_t result = kTindraSuccess;
        // Stored before the result is checked, so that the catch block's ReleaseTindra also frees
        // an object that came back together with an error code.
        gTindra = create("ITindra", skarv, &result);
        Check(result);
        // A null object with a success code would otherwise pass as bound, so it is turned into a
        // runtime error.
        if (!gTindra)
            Check(kTindraRuntimeError);
        return gTindra;
    } catch (...) {
        ReleaseTindra();
        if (!gFatalBoxShown) {
            // Set before the box opens, so another failed attempt made while it is showing does
            // not open a second one.
            gFatalBoxShown = true;
            NSSkarvUtils::ShowFatalError("Application", "Failed to open Widget support library",
                                         "Application can not run");
        }
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen("Failed to open Widget support library"), "dll");
    }
}

// Can be called repeatedly or with nothing bound. Afterwards Library() throws until a new object
// is bound.
void ReleaseTindra()
{
    if (gTindra)
        delete gTindra; // the object's deleting destructor frees it inside the library
    gTindra = nullptr;
}

// May return null; code that needs the library uses Library() instead.
ITindra* GetTindra() { return gTindra; }

// Turns use before binding into a std::logic_error rather than a null dereference, and gives the
// other functions a reference they need not test.
ITindra& Library()
{
    if (!gTindra)
        throw std::logic_error("widget library not open");
    return *gTindra;
}

// Swaps the pointer without deleting anything: the caller becomes responsible for the returned
// object, and the new one falls under ReleaseTindra, which will delete it. Null is accepted and
// leaves the library unbound.
ITindra* SetTindra(ITindra* tindra)
{
    ITindra* previous = gTindra;
    gTindra = tindra;
    return previous;
}

// Kinds other than 2 and 3, including 0, fall back to the regular size.
uint32_t ControlSizeStyle(uint32_t sizeKind)
{
    switch (sizeKind) {
    case 2:
        return kSizeScaled;
    case 3:
        return kSizeSmall;
    default:
        return kSizeRegular;
    }
}

// Each edge is cut toward zero on its own, so the width can change: 10.6 to 20.4 becomes 10 to 20,
// which is 10 wide instead of 9.8. The values must fit int32_t, as a larger float has no defined
// conversion.
SFrame TruncateFrame(const CRect& frame)
{
    return {int32_t(frame.left), int32_t(frame.top), int32_t(frame.right), int32_t(frame.bottom)};
}

// The way back from a library frame; fractions lost in TruncateFrame do not return.
CRect FrameToRect(const SFrame& frame)
{
    return CRect(float(frame.left), float(frame.top), float(frame.right), float(frame.bottom));
}

// The field needs room for limit + 1 units, since the terminator comes after the text. With limit
// 4, "abcdef" is stored as "abcd" and the zero goes to index 4; an empty text writes just the
// zero. The limit counts char16_t units.
void CopyLimitedText(char16_t* field, const std::u16string& text, uint32_t limit)
{
    const size_t n = std::min<size_t>(text.size(), limit);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

// ---------------------------------------------------------------- factories

void CreatePushButtonView(std::shared_ptr<IPushButtonView>& view, IView* parent, IPushButtonViewHandler* handler,
                          const CRect& frame, const std::u16string& title, IIcon* icon, const std::u16string& toolTip,
                          uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const std::string& name)
{
    SPushButtonState state{};
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.title, title, kTitleLimit);
    // Only the pointer is stored; this function neither takes nor releases ownership of the icon.
    state.icon = icon;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    state.enabled = 1;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreatePushButtonView(parent, handler, &state, a, b, c, d, e, name.c_str(), result);
    });
}

namespace {

// Common end of the two check button creators: the caller has already put either a title or the
// icons into the record, and this adds the remaining fields. The button starts enabled and
// unchecked.
void MakeCheckButton(std::shared_ptr<ICheckButtonView>& view, IView* parent, ICheckButtonViewHandler* handler,
                     SCheckButtonState& state, const CRect& frame, const std::u16string& toolTip, uint32_t a,
                     uint32_t b, uint32_t c, uint32_t d, const std::string& name)
{
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    state.enabled = 1;
    state.checked = 0;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateCheckButtonView(parent, handler, &state, int32_t(a), int32_t(b), int32_t(c), int32_t(d),
                                               name.c_str(), result);
    });
}

// Common end of the two menu button creators; the record arrives with its title or icon set, and
// the fields written here leave those alone.
void MakeMenuButton(std::shared_ptr<IMenuButtonView>& view, IView* parent, IMenuButtonViewHandler* handler,
                    SMenuButtonState& state, const CRect& frame, const std::u16string& toolTip,
                    const std::vector<NSSkarv::TMenuItem>& items, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                    const std::string& name)
{
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    state.enabled = 1;
    state.scaleIcon = 0;
    // Keeps the byte size of the whole list within 32 bits, which also makes the cast of the count
    // to uint32_t below lossless.
    if (items.size() > UINT32_MAX / sizeof(NSSkarv::TMenuItem))
        throw std::length_error("too many menu items");
    // The library takes the record count (never a byte size, which it would read as a count).
    MakeView(view, [&](uint32_t* result) {
        // An empty vector's data() may be null or not, so an explicit null goes with a count of 0.
        return Library().CreateMenuButtonView(parent, handler, &state, items.empty() ? nullptr : items.data(),
                                              uint32_t(items.size()), a, b, c, d, name.c_str(), result);
    });
}

} // namespace

void CreateCheckButtonView(std::shared_ptr<ICheckButtonView>& view, IView* parent, ICheckButtonViewHandler* handler,
                           const CRect& frame, const std::u16string& title, const std::u16string& toolTip, uint32_t a,
                           uint32_t b, uint32_t c, uint32_t d, const std::string& name)
{
    // Zeroed first, so both icon pointers stay null for a button that shows text.
    SCheckButtonState state{};
    CopyLimitedText(state.title, title, kTitleLimit);
    MakeCheckButton(view, parent, handler, state, frame, toolTip, a, b, c, d, name);
}

void CreateIconCheckButtonView(std::shared_ptr<ICheckButtonView>& view, IView* parent, ICheckButtonViewHandler* handler,
                               const CRect& frame, IIcon* icon, IIcon* checkedIcon, const std::u16string& toolTip,
                               uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name)
{
    // The title stays empty here, as the zeroed record leaves its first unit at 0.
    SCheckButtonState state{};
    state.icon = icon;
    state.checkedIcon = checkedIcon;
    MakeCheckButton(view, parent, handler, state, frame, toolTip, a, b, c, d, name);
}

void CreateMenuButtonView(std::shared_ptr<IMenuButtonView>& view, IView* parent, IMenuButtonViewHandler* handler,
                          const CRect& frame, const std::u16string& title, const std::u16string& toolTip,
                          const std::vector<NSSkarv::TMenuItem>& items, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          const std::string& name)
{
    SMenuButtonState state{};
    // Menu button titles use the longer text field's limit kTextLimit, not the kTitleLimit of push
    // and check buttons.
    CopyLimitedText(state.title, title, kTextLimit);
    MakeMenuButton(view, parent, handler, state, frame, toolTip, items, a, b, c, d, name);
}

void CreateIconMenuButtonView(std::shared_ptr<IMenuButtonView>& view, IView* parent, IMenuButtonViewHandler* handler,
                              const CRect& frame, IIcon* icon, const std::u16string& toolTip,
                              const std::vector<NSSkarv::TMenuItem>& items, uint32_t a, uint32_t b, uint32_t c,
                              uint32_t d, const std::string& name)
{
    SMenuButtonState state{};
    state.icon = icon;
    MakeMenuButton(view, parent, handler, state, frame, toolTip, items, a, b, c, d, name);
}

namespace {

// Builds the record for both creating and measuring, so a text is measured with the same cut,
// alignment, style and wrapping that it is shown with.
SStaticTextState StaticTextRecord(const CRect& frame, const std::u16string& text, uint32_t alignment,
                                  uint32_t textStyle, const std::u16string& toolTip)
{
    SStaticTextState state{};
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.text, text, kTextLimit);
    state.alignment = alignment;
    state.fontStyle = textStyle;
    state.overflow = kOverflowWrap;
    state.enabled = 1;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    return state;
}

} // namespace

void CreateStaticTextView(std::shared_ptr<IStaticTextView>& view, IView* parent, const CRect& frame,
                          const std::u16string& text, uint32_t alignment, uint32_t textStyle,
                          const std::u16string& toolTip, uint32_t a, const std::string& name)
{
    const SStaticTextState state = StaticTextRecord(frame, text, alignment, textStyle, toolTip);
    MakeView(view,
             [&](uint32_t* result) { return Library().CreateStaticTextView(parent, &state, a, name.c_str(), result); });
}

// Measures the text first and then makes a view of that size. The frame starts at 0, 0, so placing
// the view is left to the caller. With a measured 80 by 14 and extraWidth 6 the frame is 0, 0, 86,
// 14.
void CreateFittedStaticTextView(std::shared_ptr<IStaticTextView>& view, IView* parent, const std::u16string& text,
                                uint32_t alignment, uint32_t textStyle, const std::u16string& toolTip, uint32_t a,
                                float extraWidth, const std::string& name)
{
    // The frame in this record is only a placeholder; a has to be the same value that the creation
    // below gets, or the size would belong to another setting.
    const CPoint size = GetStaticTextSize(StaticTextRecord(CRect(), text, alignment, textStyle, toolTip), a);
    CreateStaticTextView(view, parent, CRect(0, 0, size.x + extraWidth, size.y), text, alignment, textStyle, toolTip, a,
                         name);
}

void CreateTextFieldView(std::shared_ptr<ITextFieldView>& view, IView* parent, ITextFieldViewHandler* handler,
                         const CRect& frame, const std::u16string& text, bool password, bool singleLine,
                         const std::u16string& toolTip, uint32_t a, uint32_t b, const std::string& name)
{
    STextFieldState state{};
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.text, text, kTextLimit);
    state.singleLine = singleLine ? 1 : 0;
    state.enabled = 1;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    MakeView(view, [&](uint32_t* result) {
        // The password choice is not part of the state record, so it is given once at creation and
        // SetState-style updates of the record do not carry it.
        return Library().CreateTextFieldView(parent, handler, &state, a, b, password ? 1 : 0, name.c_str(), result);
    });
}

void CreateStaticIconView(std::shared_ptr<IStaticIconView>& view, IView* parent, const CRect& frame, IIcon* icon,
                          const std::u16string& toolTip, uint32_t a, bool scaleIcon, const std::string& name)
{
    SStaticIconState state{};
    state.frame = TruncateFrame(frame);
    state.icon = icon;
    // The bool becomes 1 or 0 because the record holds its flags as numbers.
    state.scaleIcon = scaleIcon ? 1 : 0;
    state.enabled = 1;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    MakeView(view,
             [&](uint32_t* result) { return Library().CreateStaticIconView(parent, &state, a, name.c_str(), result); });
}

void CreateSeparatorLineView(std::shared_ptr<ISeparatorLineView>& view, IView* parent, const CRect& frame, uint32_t a,
                             uint32_t b, const std::string& name)
{
    // Filled by position: the frame first, then the number that the other records call enabled.
    const SSeparatorLineState state{TruncateFrame(frame), 1};
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateSeparatorLineView(parent, &state, a, b, name.c_str(), result);
    });
}

void CreateGroupBoxView(std::shared_ptr<IGroupBoxView>& view, IView* parent, const CRect& frame,
                        const std::u16string& title, uint32_t variant, uint32_t a, const std::string& name)
{
    SGroupBoxState state{};
    state.frame = TruncateFrame(frame);
    CopyLimitedText(state.title, title, kTitleLimit);
    // Stored in the record, unlike a, which goes to the create call as its own argument.
    state.variant = variant;
    state.enabled = 1;
    MakeView(view,
             [&](uint32_t* result) { return Library().CreateGroupBoxView(parent, &state, a, name.c_str(), result); });
}

void CreateToolbarView(std::shared_ptr<IToolbarView>& view, IView* parent, const CRect& frame, uint32_t a, uint32_t b,
                       const std::string& name)
{
    const SToolbarViewState state{TruncateFrame(frame), 1};
    MakeView(view,
             [&](uint32_t* result) { return Library().CreateToolbarView(parent, &state, a, b, name.c_str(), result); });
}

// The icons decide the number of buttons; titles, tooltips and pressed states are matched to them
// by index. Only the left and top of the frame are used, so its right and bottom have no effect.
void CreateButtonGroupView(std::shared_ptr<IButtonGroupView>& view, IView* parent, IButtonGroupViewHandler* handler,
                           const CRect& frame, const std::vector<IIcon*>& icons,
                           const std::vector<std::u16string>& titles, const std::vector<std::u16string>& toolTips,
                           const std::vector<bool>& pressed, uint32_t mode, uint32_t a, uint32_t b, uint32_t c,
                           uint32_t d, const std::string& name)
{
    // The record holds 12 buttons: more are refused before anything is written.
    const uint16_t count = CountOf(icons.size(), kMaxGroupButtons);
    // The record holds titles and tooltips for all its buttons in place, so it is kept on the
    // heap; it is freed on return and also when a lookup below throws.
    auto state = std::make_unique<SButtonGroupState>();
    *state = SButtonGroupState{};
    state->left = int32_t(frame.left);
    state->top = int32_t(frame.top);
    state->enabled = 1;
    for (uint16_t i = 0; i < count; ++i) {
        SButtonGroupItem& item = state->items[i];
        item.icon = icons[i];
        // at() makes a list shorter than the icons end in std::out_of_range before the library is
        // called; surplus entries in a longer list are ignored. A button without a title therefore
        // still needs an empty string.
        CopyLimitedText(item.title, titles.at(i), kTitleLimit);
        CopyLimitedText(item.toolTip, toolTips.at(i), kTextLimit);
        item.selected = pressed.at(i) ? 1 : 0;
    }
    state->count = count;
    MakeView(view, [&](uint32_t* result) {
        return Library().CreateButtonGroupView(parent, handler, state.get(), mode, a, b, c, d, name.c_str(), result);
    });
}

// Passes the pressed flags on as they are, so any number of buttons may start pressed.
void CreateToggleButtonGroupView(std::shared_ptr<IButtonGroupView>& view, IView* parent,
                                 IButtonGroupViewHandler* handler, const CRect& frame, const std::vector<IIcon*>& icons,
                                 const std::vector<std::u16string>& titles, const std::vector<std::u16string>& toolTips,
                                 const std::vector<bool>& pressed, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                 const std::string& name)
{
    CreateButtonGroupView(view, parent, handler, frame, icons, titles, toolTips, pressed, kGroupToggle, a, b, c, d,
                          name);
}

// Builds the pressed list itself from one index, so exactly one button starts pressed: three icons
// and index 1 give false, true, false.
void CreateSingleChoiceButtonGroup(std::shared_ptr<IButtonGroupView>& view, IView* parent,
                                   IButtonGroupViewHandler* handler, const CRect& frame,
                                   const std::vector<IIcon*>& icons, const std::vector<std::u16string>& titles,
                                   const std::vector<std::u16string>& toolTips, size_t index, uint32_t a, uint32_t b,
                                   uint32_t c, uint32_t d, const std::string& name)
{
    std::vector<bool> pressed(icons.size(), false);
    // operator[] on the vector does not check its index, so this must come before the write. An
    // empty icon list ends here for every index, as there is no button to choose.
    if (index >= pressed.size())
        throw std::out_of_range("invalid vector<bool> subscript");
    pressed[index] = true;
    CreateButtonGroupView(view, parent, handler, frame, icons, titles, toolTips, pressed, kGroupSingle, a, b, c, d,
                          name);
}

void CreatePlainButtonGroup(std::shared_ptr<IButtonGroupView>& view, IView* parent, IButtonGroupViewHandler* handler,
                            const CRect& frame, const std::vector<IIcon*>& icons,
                            const std::vector<std::u16string>& titles, const std::vector<std::u16string>& toolTips,
                            uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name)
{
    // A vector<bool> made from a size alone is all false, so no button starts pressed.
    CreateButtonGroupView(view, parent, handler, frame, icons, titles, toolTips, std::vector<bool>(icons.size()),
                          kGroupPush, a, b, c, d, name);
}

void CreatePopupButtonView(std::shared_ptr<IPopupButtonView>& view, IView* parent, IPopupButtonViewHandler* handler,
                           const CRect& frame, const std::vector<std::u16string>& texts, const std::u16string& toolTip,
                           uint16_t selected, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name)
{
    // At most 65534 texts are accepted, which keeps the count within 16 bits.
    const uint16_t count = CountOf(texts.size(), 0xFFFE);
    SPopupButtonState state{};
    state.frame = TruncateFrame(frame);
    state.enabled = 1;
    // Without entries no index can be valid, so the caller's value is replaced. With entries it is
    // passed on without comparing it to the count.
    state.selected = texts.empty() ? kNoSelection : selected;
    CopyLimitedText(state.toolTip, toolTip, kTextLimit);
    // Named rather than built inside the lambda so that the pointer array lives until the create
    // call has returned.
    const std::vector<const char16_t*> pointers = TextPointers(texts);
    MakeView(view, [&](uint32_t* result) {
        return Library().CreatePopupButtonView(parent, handler, &state, count,
                                               pointers.empty() ? nullptr : pointers.data(), a, b, c, d, name.c_str(),
                                               result);
    });
}

// Tries icon sides from large to small and gives the rectangle the size of the first button that
// is narrower than it. Only the width is compared; the height simply follows from the chosen
// button.
void FitIconButtonFrame(CRect& rect, uint32_t a, uint32_t b, uint32_t sizeStyle, uint32_t kind)
{
    CPoint size;
    for (float side : {128.0f, 48.0f, 32.0f, 16.0f}) {
        size = GetPushButtonSize(u"", CPoint(side, side), a, b, sizeStyle, kind);
        // The comparison is strict. If the 48 icon needs a button 56 wide, a rectangle 60 wide
        // takes it, while one exactly 56 wide goes on to the 32 icon.
        if (size.x < rect.GetWidth())
            break;
    }
    // When no side fits, the loop ends with the size for 16 still in place, so the rectangle may
    // grow wider than it was.
    rect.SetSize(size);
}

// ---------------------------------------------------------------- sizes

CPoint GetPushButtonSize(const std::u16string& title, const CPoint& iconSize, uint32_t a, uint32_t b, uint32_t c,
                         uint32_t d)
{
    // The library takes the icon size by pointer and in whole units, so the converted copy must
    // stay alive through the call.
    const SSize icon = TruncateSize(iconSize);
    SSize size{};
    Check(Library().GetPushButtonSize(title.c_str(), &icon, a, b, c, d, &size));
    return ToPoint(size);
}

CPoint GetCheckButtonSize(const std::u16string& title, const CPoint& iconSize, uint32_t a, uint32_t b, uint32_t c,
                          uint32_t d)
{
    const SSize icon = TruncateSize(iconSize);
    SSize size{};
    Check(Library().GetCheckButtonSize(title.c_str(), &icon, a, b, c, d, &size));
    return ToPoint(size);
}

// The titles travel in the same kind of record as in CreateButtonGroupView, so they are cut at the
// same limit and the size fits what is shown. Only titles and count are set; icons and tooltips
// stay zero. More titles than the record has buttons throws std::out_of_range.
CPoint GetButtonGroupSize(const std::vector<std::u16string>& titles, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint16_t count = CountOf(titles.size(), kMaxGroupButtons);
    auto state = std::make_unique<SButtonGroupState>();
    *state = SButtonGroupState{};
    for (uint16_t i = 0; i < count; ++i)
        CopyLimitedText(state->items[i].title, titles[i], kTitleLimit);
    state->count = count;
    SSize size{};
    Check(Library().GetButtonGroupSize(state.get(), a, b, c, d, &size));
    return ToPoint(size);
}

CPoint GetPopupButtonSize(const std::vector<std::u16string>& texts, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint16_t count = CountOf(texts.size(), 0xFFFE);
    const std::vector<const char16_t*> pointers = TextPointers(texts);
    SSize size{};
    // The count precedes the pointers in this call, and an empty list is passed as 0 with null.
    Check(Library().GetPopupButtonSize(count, pointers.empty() ? nullptr : pointers.data(), a, b, c, d, &size));
    return ToPoint(size);
}

CPoint GetMenuButtonSize(const CPoint& iconSize, const std::u16string& title, uint32_t a, uint32_t b, uint32_t c,
                         uint32_t d)
{
    const SSize icon = TruncateSize(iconSize);
    SSize size{};
    Check(Library().GetMenuButtonSize(&icon, title.c_str(), a, b, c, d, &size));
    return ToPoint(size);
}

// Takes a finished record so that callers can measure exactly what they will create; widthValue is
// handed on as it is.
CPoint GetStaticTextSize(const SStaticTextState& state, uint32_t widthValue)
{
    SSize size{};
    Check(Library().GetStaticTextSize(&state, widthValue, &size));
    return ToPoint(size);
}

CPoint GetTextFieldSize(const std::u16string& text, float width, uint32_t a, uint32_t b)
{
    SSize size{};
    // Goes through int32_t because converting a negative float straight to an unsigned type is
    // undefined; this way -1.0 reliably becomes 0xFFFFFFFF.
    Check(Library().GetTextFieldSize(text.c_str(), uint32_t(int32_t(width)), a, b, &size));
    return ToPoint(size);
}

CPoint GetStaticIconSize(const CPoint& iconSize, uint32_t a)
{
    const SSize icon = TruncateSize(iconSize);
    SSize size{};
    Check(Library().GetStaticIconSize(&icon, a, &size));
    return ToPoint(size);
}

float GetSeparatorLineThickness(uint32_t a, uint32_t b)
{
    uint32_t thickness = 0;
    Check(Library().GetSeparatorLineThickness(a, b, &thickness));
    return float(thickness);
}

// Finds the height of text in a style by measuring a fixed sample and dropping the width. The
// sample mixes capitals, tall letters and letters that reach below the line, so the height does
// not depend on the caller's text.
float MeasureTextHeight(uint32_t sizeStyle, uint32_t widthValue)
{
    static const char kSample[] = "gjiejEGOAksdv^_";
    std::u16string sample;
    // The cast to unsigned char makes the comparison work the same whether char is signed or not;
    // a byte above 127 would be replaced by an underscore rather than widened into some other
    // character.
    for (const char* c = kSample; *c; ++c)
        sample.push_back(static_cast<unsigned char>(*c) > 127 ? u'_' : char16_t(*c));
    // The size style goes in as the text style, which selects the font to be measured.
    SStaticTextState state = StaticTextRecord(CRect(), sample, kAlignLeft, sizeStyle, u"");
    return GetStaticTextSize(state, widthValue).y;
}

// Has the library measure a field holding as many short lines as asked and returns only the
// height, so borders and line spacing are whatever the library includes.
float TextFieldHeightForLines(uint32_t sizeStyle, uint32_t value, uint32_t lineCount)
{
    std::u16string text;
    for (uint32_t i = 0; i < lineCount; ++i) {
        // The break goes before each line but the first, so 3 lines give "word\nword\nword" with
        // two breaks; a trailing break could count as a further line. A lineCount of 0 measures an
        // empty text.
        if (i > 0)
            text.push_back(u'\n');
        text += u"word";
    }
    return GetTextFieldSize(text, 0.0f, sizeStyle, value).y;
}

} // namespace NSTindraSupport
