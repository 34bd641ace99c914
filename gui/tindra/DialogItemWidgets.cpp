/*
 * Creates widgets from dialog items by turning an item's rectangle, text and style kinds into the
 * arguments of the library's create functions. DialogItemFrame gives the widgets their frame, and
 * the small mapping functions choose alignment, text style and size style. The create functions
 * fill the caller's shared pointer and pass handlers, names and the remaining values through.
 * Nothing is kept here between calls.
 */
#include "gui/tindra/DialogItemWidgets.h"

#include "gui/tindra/TindraState.h"

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

uint32_t SizeStyleOf(const CDialogItem& item) { return ControlSizeStyle(item.GetSizeKind()); }

// 1 is centred and 2 is right; any other value, 0 included, falls back to left.
uint32_t AlignmentOf(const CDialogItem& item)
{
    switch (item.GetAlignment()) {
    case 1:
        return kAlignCentre;
    case 2:
        return kAlignRight;
    default:
        return kAlignLeft;
    }
}

} // namespace

CRect DialogItemFrame(const CPoint& origin, const CDialogItem& item)
{
    // A copy is moved, so the item keeps its own rectangle and can be used again with another
    // origin.
    CRect frame = item.GetRect();
    frame.Offset(origin);
    return frame;
}

// The font kind decides alone, except for kind 0, where the size kind chooses: 0 gives kTextBold2,
// 2 and 3 give kTextNormal2, and the rest give kTextNormal. Font kinds above 4 also end at
// kTextNormal.
uint32_t StaticTextStyleOf(const CDialogItem& item)
{
    const uint32_t s64 = item.GetFontKind(), s72 = item.GetSizeKind();
    switch (s64) {
    case 0:
        return s72 == 0 ? kTextBold2 : (s72 == 2 || s72 == 3) ? kTextNormal2 : kTextNormal;
    case 1:
        return kTextBold2;
    case 2:
    case 4:
        return kTextNormal2;
    case 3:
        return kTextBold;
    default:
        return kTextNormal;
    }
}

// The size kind wins whenever it gives something other than the regular size; the font kind can
// only refine a regular one. Regular with font kind 4 becomes kSizeSmall, with 2 or 3 kSizeScaled,
// and with 1 or an unknown kind it stays regular.
uint32_t TextFieldSizeStyleOf(const CDialogItem& item)
{
    const uint32_t style = SizeStyleOf(item);
    const uint32_t s64 = item.GetFontKind();
    if (style != kSizeRegular || s64 == 0)
        return style;
    if (s64 == 2 || s64 == 3)
        return kSizeScaled;
    if (s64 == 4)
        return kSizeSmall;
    return kSizeRegular;
}

// The item's text is the title and no icon is passed. The caller's a goes in before the item's
// size style and b after it, so the two must not be swapped.
void CreatePushButtonFromDialogItem(std::shared_ptr<IPushButtonView>& view, IView* parent, const CPoint& origin,
                                    const CDialogItem& item, IPushButtonViewHandler* handler,
                                    const std::u16string& toolTip, uint32_t a, uint32_t b, const std::string& name)
{
    CreatePushButtonView(view, parent, handler, DialogItemFrame(origin, item), item.GetText(), nullptr, toolTip, a,
                         SizeStyleOf(item), kPushNative, b, kPushNative, name);
}

// Shares the creation call with the text button but leaves the title empty, so the item's text is
// not used. kPushDrawn stands where the text button passes the caller's a, which is why only b is
// a parameter here.
void CreateIconPushButtonFromDialogItem(std::shared_ptr<IPushButtonView>& view, IView* parent, const CPoint& origin,
                                        const CDialogItem& item, IPushButtonViewHandler* handler, IIcon* icon,
                                        const std::u16string& toolTip, uint32_t b, const std::string& name)
{
    CreatePushButtonView(view, parent, handler, DialogItemFrame(origin, item), u"", icon, toolTip, kPushDrawn,
                         SizeStyleOf(item), kPushDrawn, b, kPushNative, name);
}

// Title and size style come from the item; the value comes from the caller and is passed on
// unchecked.
void CreateCheckButtonFromDialogItem(std::shared_ptr<ICheckButtonView>& view, IView* parent, const CPoint& origin,
                                     const CDialogItem& item, ICheckButtonViewHandler* handler,
                                     const std::u16string& toolTip, uint32_t value, const std::string& name)
{
    CreateCheckButtonView(view, parent, handler, DialogItemFrame(origin, item), item.GetText(), toolTip,
                          SizeStyleOf(item), kCheckNative, value, kCheckNative, name);
}

// The item gives only the frame and size style. Its text is not used, since the title comes from
// the caller, and with an icon that title is not passed on either.
void CreateMenuButtonFromDialogItem(std::shared_ptr<IMenuButtonView>& view, IView* parent, const CPoint& origin,
                                    const CDialogItem& item, IMenuButtonViewHandler* handler, IIcon* icon,
                                    const std::u16string& title, const std::u16string& toolTip,
                                    const std::vector<NSSkarv::TMenuItem>& items, uint32_t value,
                                    const std::string& name)
{
    const CRect frame = DialogItemFrame(origin, item);
    if (icon)
        CreateIconMenuButtonView(view, parent, handler, frame, icon, toolTip, items, SizeStyleOf(item), kPopupNative,
                                 value, kPopupNative, name);
    else
        CreateMenuButtonView(view, parent, handler, frame, title, toolTip, items, SizeStyleOf(item), kPopupNative,
                             value, kPopupNative, name);
}

// The one widget here that takes its alignment from the item. Its text style depends on both the
// font kind and the size kind, so changing either in the resource can change the look.
void CreateStaticTextFromDialogItem(std::shared_ptr<IStaticTextView>& view, IView* parent, const CPoint& origin,
                                    const CDialogItem& item, const std::u16string& toolTip, uint32_t a,
                                    const std::string& name)
{
    CreateStaticTextView(view, parent, DialogItemFrame(origin, item), item.GetText(), AlignmentOf(item),
                         StaticTextStyleOf(item), toolTip, a, name);
}

// Takes only the frame from the item; the picture is the caller's icon.
void CreateStaticIconFromDialogItem(std::shared_ptr<IStaticIconView>& view, IView* parent, const CPoint& origin,
                                    const CDialogItem& item, IIcon* icon, const std::u16string& toolTip, uint32_t a,
                                    const std::string& name)
{
    CreateStaticIconView(view, parent, DialogItemFrame(origin, item), icon, toolTip, a, false, name);
}

// The item's rectangle is all that is used; both kinds are fixed to the plain separator.
void CreateSeparatorFromDialogItem(std::shared_ptr<ISeparatorLineView>& view, IView* parent, const CPoint& origin,
                                   const CDialogItem& item, const std::string& name)
{
    CreateSeparatorLineView(view, parent, DialogItemFrame(origin, item), kSeparatorPlain, kSeparatorPlain, name);
}

// The item's text is the box title. Its size and font kinds have no effect here, so the look is up
// to variant and a.
void CreateGroupBoxFromDialogItem(std::shared_ptr<IGroupBoxView>& view, IView* parent, const CPoint& origin,
                                  const CDialogItem& item, uint32_t variant, uint32_t a, const std::string& name)
{
    CreateGroupBoxView(view, parent, DialogItemFrame(origin, item), item.GetText(), variant, a, name);
}

void CreateTextFieldFromDialogItem(std::shared_ptr<ITextFieldView>& view, IView* parent, const CPoint& origin,
                                   const CDialogItem& item, ITextFieldViewHandler* handler,
                                   const std::u16string& toolTip, const std::string& name)
{
    // One style serves both the height test and the two style arguments below, so the line count
    // is judged with the same style the field is created with.
    const uint32_t style = TextFieldSizeStyleOf(item);
    // The 4 is slack for items slightly taller than one line: if a line needs 16, an item 20 high
    // is single-line and one 21 high is not. The unmoved rectangle will do, because the origin
    // does not change the height.
    const bool singleLine = TextFieldHeightForLines(style, style, 1) + 4.0f >= item.GetRect().GetHeight();
    CreateTextFieldView(view, parent, handler, DialogItemFrame(origin, item), item.GetText(), false, singleLine,
                        toolTip, style, style, name);
}

// The list entries and the selected index come from the caller, and the index is not checked
// against the number of texts. The item's own text is not used.
void CreatePopupButtonFromDialogItem(std::shared_ptr<IPopupButtonView>& view, IView* parent, const CPoint& origin,
                                     const CDialogItem& item, IPopupButtonViewHandler* handler,
                                     const std::vector<std::u16string>& texts, uint16_t selected, uint32_t value,
                                     const std::string& name)
{
    // The library reads the governing size style and kind from the last pair: the native list.
    CreatePopupButtonView(view, parent, handler, DialogItemFrame(origin, item), texts, u"", selected, SizeStyleOf(item),
                          kPopupNative, value, kPopupNative, name);
}

void PlaceLayoutableFromDialogItem(const CPoint& origin, ILayoutable& layoutable, const CDialogItem& item)
{
    // The origin and the unmoved rectangle go in separately; passing DialogItemFrame's result with
    // the same origin would count the origin twice.
    PlaceLayoutable(origin, layoutable, item.GetRect());
}

} // namespace NSTindraSupport
