#pragma once
// Widgets placed at the items of a dialog resource: the item's rectangle moved by the dialog's
// origin is the frame, the item's size kind gives the size style, its text the title.
#include "gui/glue/DialogResources.h"
#include "gui/tindra/TindraLibrary.h"

namespace NSTindraSupport {

using NSTrasko::CDialogItem;

// The item's rectangle moved by the origin.
CRect DialogItemFrame(const CPoint& origin, const CDialogItem& item);
// Text style of a static text from the item's two style values (font kind, size kind).
uint32_t StaticTextStyleOf(const CDialogItem& item);
// Size style of a text field: the size kind's, refined by the font kind.
uint32_t TextFieldSizeStyleOf(const CDialogItem& item);

void CreatePushButtonFromDialogItem(std::shared_ptr<NSTindra::IPushButtonView>& view, IView* parent,
                                    const CPoint& origin, const CDialogItem& item,
                                    NSTindra::IPushButtonViewHandler* handler, const std::u16string& toolTip,
                                    uint32_t a, uint32_t b, const std::string& name);
void CreateIconPushButtonFromDialogItem(std::shared_ptr<NSTindra::IPushButtonView>& view, IView* parent,
                                        const CPoint& origin, const CDialogItem& item,
                                        NSTindra::IPushButtonViewHandler* handler, IIcon* icon,
                                        const std::u16string& toolTip, uint32_t b, const std::string& name);
void CreateCheckButtonFromDialogItem(std::shared_ptr<NSTindra::ICheckButtonView>& view, IView* parent,
                                     const CPoint& origin, const CDialogItem& item,
                                     NSTindra::ICheckButtonViewHandler* handler, const std::u16string& toolTip,
                                     uint32_t value, const std::string& name);
// With an icon the button shows it, else the title.
void CreateMenuButtonFromDialogItem(std::shared_ptr<NSTindra::IMenuButtonView>& view, IView* parent,
                                    const CPoint& origin, const CDialogItem& item,
                                    NSTindra::IMenuButtonViewHandler* handler, IIcon* icon, const std::u16string& title,
                                    const std::u16string& toolTip, const std::vector<NSSkarv::TMenuItem>& items,
                                    uint32_t value, const std::string& name);
void CreateStaticTextFromDialogItem(std::shared_ptr<NSTindra::IStaticTextView>& view, IView* parent,
                                    const CPoint& origin, const CDialogItem& item, const std::u16string& toolTip,
                                    uint32_t a, const std::string& name);
void CreateStaticIconFromDialogItem(std::shared_ptr<NSTindra::IStaticIconView>& view, IView* parent,
                                    const CPoint& origin, const CDialogItem& item, IIcon* icon,
                                    const std::u16string& toolTip, uint32_t a, const std::string& name);
void CreateSeparatorFromDialogItem(std::shared_ptr<NSTindra::ISeparatorLineView>& view, IView* parent,
                                   const CPoint& origin, const CDialogItem& item, const std::string& name);
void CreateGroupBoxFromDialogItem(std::shared_ptr<NSTindra::IGroupBoxView>& view, IView* parent, const CPoint& origin,
                                  const CDialogItem& item, uint32_t variant, uint32_t a, const std::string& name);
// Single-line when one line of text (and 4 pixels) fills the item's height.
void CreateTextFieldFromDialogItem(std::shared_ptr<NSTindra::ITextFieldView>& view, IView* parent, const CPoint& origin,
                                   const CDialogItem& item, NSTindra::ITextFieldViewHandler* handler,
                                   const std::u16string& toolTip, const std::string& name);
void CreatePopupButtonFromDialogItem(std::shared_ptr<NSTindra::IPopupButtonView>& view, IView* parent,
                                     const CPoint& origin, const CDialogItem& item,
                                     NSTindra::IPopupButtonViewHandler* handler,
                                     const std::vector<std::u16string>& texts, uint16_t selected, uint32_t value,
                                     const std::string& name);
// Puts the layoutable at the item's rectangle moved by the origin.
void PlaceLayoutableFromDialogItem(const CPoint& origin, NSTindra::ILayoutable& layoutable, const CDialogItem& item);

} // namespace NSTindraSupport
