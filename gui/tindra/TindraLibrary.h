#pragma once
// The program's side of the widget library: opening and release, one factory per widget kind
// (the widget comes back owned by a shared pointer), and the size queries dialogs and toolbars
// lay themselves out with. Every library answer other than 12000 is thrown as its exception.
#include "framework/CRect.h"
#include "libs/tindra/CheckButtonView.h"
#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"
#include "libs/tindra/Tindra.h"

#include "bindings/codes/TindraFailureCodes.h"

#include <memory>
#include <string>
#include <vector>

namespace NSTindraSupport {

using NSSkarv::IIcon;
using NSSkarv::IView;
using NSTrasko::CPoint;
using NSTrasko::CRect;

// Size styles: regular, scaled for the screen's dpi, small.
enum : uint32_t { kSizeRegular = 87, kSizeScaled = 88, kSizeSmall = 89 };
constexpr uint32_t kTitleLimit = 255;
constexpr uint32_t kTextLimit = 1023;

// Opens libtindra.so (absolute path only) with the window library's instance. On failure the
// library is released, the fatal box shown once per run and XSilentAbort thrown.
NSTindra::ITindra* BindTindra(NSSkarv::ISkarv* skarv);
void ReleaseTindra();
NSTindra::ITindra* GetTindra();
// Puts an open library object into the global (tests); answers the previous one.
NSTindra::ITindra* SetTindra(NSTindra::ITindra* tindra);

// 0 and 1: regular, 2: scaled, 3: small; anything else regular.
uint32_t ControlSizeStyle(uint32_t sizeKind);
// The library's record form of a frame: each edge truncated toward zero.
NSTindra::SFrame TruncateFrame(const CRect& frame);
CRect FrameToRect(const NSTindra::SFrame& frame);
// At most limit characters and a NUL.
void CopyLimitedText(char16_t* field, const std::u16string& text, uint32_t limit);

// A factory's call of the library: presets 12004, calls the slot, owns what it answers, then
// tests the answer (what it answered is released before the exception leaves).
template <class TView, class TCall>
void MakeView(std::shared_ptr<TView>& out, TCall&& call)
{
    uint32_t result = NSTindra::kTindraLogicError;
    std::shared_ptr<TView> made(call(&result));
    if (result != NSTindra::kTindraSuccess) {
        made.reset();
        ThrowTindraResult(result);
    }
    if (!made)
        ThrowTindraResult(NSTindra::kTindraRuntimeError);
    out = std::move(made);
}
// The library object; std::logic_error when it is not open.
NSTindra::ITindra& Library();

// ---- Factories: the first argument receives the widget ----
void CreatePushButtonView(std::shared_ptr<NSTindra::IPushButtonView>& view, IView* parent,
                          NSTindra::IPushButtonViewHandler* handler, const CRect& frame, const std::u16string& title,
                          IIcon* icon, const std::u16string& toolTip, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          uint32_t e, const std::string& name);
void CreateCheckButtonView(std::shared_ptr<NSTindra::ICheckButtonView>& view, IView* parent,
                           NSTindra::ICheckButtonViewHandler* handler, const CRect& frame, const std::u16string& title,
                           const std::u16string& toolTip, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                           const std::string& name);
void CreateIconCheckButtonView(std::shared_ptr<NSTindra::ICheckButtonView>& view, IView* parent,
                               NSTindra::ICheckButtonViewHandler* handler, const CRect& frame, IIcon* icon,
                               IIcon* checkedIcon, const std::u16string& toolTip, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t d, const std::string& name);
void CreateMenuButtonView(std::shared_ptr<NSTindra::IMenuButtonView>& view, IView* parent,
                          NSTindra::IMenuButtonViewHandler* handler, const CRect& frame, const std::u16string& title,
                          const std::u16string& toolTip, const std::vector<NSSkarv::TMenuItem>& items, uint32_t a,
                          uint32_t b, uint32_t c, uint32_t d, const std::string& name);
void CreateIconMenuButtonView(std::shared_ptr<NSTindra::IMenuButtonView>& view, IView* parent,
                              NSTindra::IMenuButtonViewHandler* handler, const CRect& frame, IIcon* icon,
                              const std::u16string& toolTip, const std::vector<NSSkarv::TMenuItem>& items, uint32_t a,
                              uint32_t b, uint32_t c, uint32_t d, const std::string& name);
void CreateStaticTextView(std::shared_ptr<NSTindra::IStaticTextView>& view, IView* parent, const CRect& frame,
                          const std::u16string& text, uint32_t alignment, uint32_t textStyle,
                          const std::u16string& toolTip, uint32_t a, const std::string& name);
// Measured first; the frame is (0, 0) to the measured size, widened by extraWidth.
void CreateFittedStaticTextView(std::shared_ptr<NSTindra::IStaticTextView>& view, IView* parent,
                                const std::u16string& text, uint32_t alignment, uint32_t textStyle,
                                const std::u16string& toolTip, uint32_t a, float extraWidth, const std::string& name);
// password: a password field; singleLine: the record's single-line flag.
void CreateTextFieldView(std::shared_ptr<NSTindra::ITextFieldView>& view, IView* parent,
                         NSTindra::ITextFieldViewHandler* handler, const CRect& frame, const std::u16string& text,
                         bool password, bool singleLine, const std::u16string& toolTip, uint32_t a, uint32_t b,
                         const std::string& name);
void CreateStaticIconView(std::shared_ptr<NSTindra::IStaticIconView>& view, IView* parent, const CRect& frame,
                          IIcon* icon, const std::u16string& toolTip, uint32_t a, bool scaleIcon,
                          const std::string& name);
void CreateSeparatorLineView(std::shared_ptr<NSTindra::ISeparatorLineView>& view, IView* parent, const CRect& frame,
                             uint32_t a, uint32_t b, const std::string& name);
void CreateGroupBoxView(std::shared_ptr<NSTindra::IGroupBoxView>& view, IView* parent, const CRect& frame,
                        const std::u16string& title, uint32_t variant, uint32_t a, const std::string& name);
void CreateToolbarView(std::shared_ptr<NSTindra::IToolbarView>& view, IView* parent, const CRect& frame, uint32_t a,
                       uint32_t b, const std::string& name);
// One button per icon; titles, tooltips and pressed flags need an entry for each (std::out_of_range).
void CreateButtonGroupView(std::shared_ptr<NSTindra::IButtonGroupView>& view, IView* parent,
                           NSTindra::IButtonGroupViewHandler* handler, const CRect& frame,
                           const std::vector<IIcon*>& icons, const std::vector<std::u16string>& titles,
                           const std::vector<std::u16string>& toolTips, const std::vector<bool>& pressed, uint32_t mode,
                           uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name);
void CreateToggleButtonGroupView(std::shared_ptr<NSTindra::IButtonGroupView>& view, IView* parent,
                                 NSTindra::IButtonGroupViewHandler* handler, const CRect& frame,
                                 const std::vector<IIcon*>& icons, const std::vector<std::u16string>& titles,
                                 const std::vector<std::u16string>& toolTips, const std::vector<bool>& pressed,
                                 uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name);
// selected: an index into texts, or kNoSelection.
void CreatePopupButtonView(std::shared_ptr<NSTindra::IPopupButtonView>& view, IView* parent,
                           NSTindra::IPopupButtonViewHandler* handler, const CRect& frame,
                           const std::vector<std::u16string>& texts, const std::u16string& toolTip, uint16_t selected,
                           uint32_t a, uint32_t b, uint32_t c, uint32_t d, const std::string& name);
// Mode 20 with only the button at index pressed (std::out_of_range when index is past the buttons).
void CreateSingleChoiceButtonGroup(std::shared_ptr<NSTindra::IButtonGroupView>& view, IView* parent,
                                   NSTindra::IButtonGroupViewHandler* handler, const CRect& frame,
                                   const std::vector<IIcon*>& icons, const std::vector<std::u16string>& titles,
                                   const std::vector<std::u16string>& toolTips, size_t index, uint32_t a, uint32_t b,
                                   uint32_t c, uint32_t d, const std::string& name);
// Mode 18, no button pressed.
void CreatePlainButtonGroup(std::shared_ptr<NSTindra::IButtonGroupView>& view, IView* parent,
                            NSTindra::IButtonGroupViewHandler* handler, const CRect& frame,
                            const std::vector<IIcon*>& icons, const std::vector<std::u16string>& titles,
                            const std::vector<std::u16string>& toolTips, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            const std::string& name);

// The rectangle keeps its top-left corner and takes the size of the largest icon push button
// (128, 48, 32, 16) narrower than it, else the size for 16.
void FitIconButtonFrame(CRect& rect, uint32_t a, uint32_t b, uint32_t sizeStyle, uint32_t kind);

// ---- Sizes ----
CPoint GetPushButtonSize(const std::u16string& title, const CPoint& iconSize, uint32_t a, uint32_t b, uint32_t c,
                         uint32_t d);
CPoint GetCheckButtonSize(const std::u16string& title, const CPoint& iconSize, uint32_t a, uint32_t b, uint32_t c,
                          uint32_t d);
CPoint GetButtonGroupSize(const std::vector<std::u16string>& titles, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
CPoint GetPopupButtonSize(const std::vector<std::u16string>& texts, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
CPoint GetMenuButtonSize(const CPoint& iconSize, const std::u16string& title, uint32_t a, uint32_t b, uint32_t c,
                         uint32_t d);
CPoint GetStaticTextSize(const NSTindra::SStaticTextState& state, uint32_t widthValue);
CPoint GetTextFieldSize(const std::u16string& text, float width, uint32_t a, uint32_t b);
CPoint GetStaticIconSize(const CPoint& iconSize, uint32_t a);
float GetSeparatorLineThickness(uint32_t a, uint32_t b);
// The height of a full line of text in the style (a sample with ascenders and descenders).
float MeasureTextHeight(uint32_t sizeStyle, uint32_t widthValue);
// The height of a text field showing that many lines.
float TextFieldHeightForLines(uint32_t sizeStyle, uint32_t value, uint32_t lineCount);

} // namespace NSTindraSupport
