#pragma once
// The choice and page widgets on the program's side: radio button groups made from dialog
// items, tab views and the paged views that hold a tab view's pages, with their states.
#include "gui/glue/DialogResources.h"
#include "gui/tindra/TindraLibrary.h"
#include "libs/tindra/ChoiceViews.h"
#include "libs/tindra/PageViews.h"

#include <memory>
#include <string>
#include <vector>

namespace NSTindraSupport {

// One group whose buttons take the items' rectangles (moved by the origin) and texts, in list
// order; more than the library's 64 buttons is refused (std::length_error).
void CreateRadioButtonGroupView(std::shared_ptr<NSTindra::IRadioButtonGroupView>& view, IView* parent,
                                const CPoint& origin, const std::vector<NSTrasko::CDialogItem>& items,
                                NSTindra::IRadioButtonGroupViewHandler* handler, uint16_t selected, uint32_t sizeStyle,
                                const std::string& name);
// The record is large: it comes in its own allocation.
std::unique_ptr<NSTindra::SRadioButtonGroupState> GetRadioButtonGroupState(NSTindra::IRadioButtonGroupView& view);
void SetRadioButtonGroupState(NSTindra::IRadioButtonGroupView& view, const NSTindra::SRadioButtonGroupState& state);
uint16_t GetRadioButtonGroupSelection(NSTindra::IRadioButtonGroupView& view);
void SetRadioButtonGroupSelection(NSTindra::IRadioButtonGroupView& view, uint16_t index);
// The size of one radio button with that title.
CPoint GetRadioButtonGroupSize(const std::u16string& title, uint32_t a, uint32_t sizeStyle);

// A tab item: title and tooltip cut to the record's limits, no icon.
NSTindra::STabItem MakeTabItem(const std::u16string& title, const std::u16string& toolTip);
// Tab items of the texts, without tooltips or icons.
std::vector<NSTindra::STabItem> MakeTabItems(const std::vector<std::u16string>& texts);
// The options pass through unchanged (the library takes b as the size style and c as the icon
// size); without tabs nothing is selected.
void CreateTabView(std::shared_ptr<NSTindra::ITabView>& view, IView* parent, NSTindra::ITabViewHandler* handler,
                   const CRect& frame, const std::vector<NSTindra::STabItem>& tabs, uint16_t selected, uint32_t a,
                   uint32_t b, uint16_t c, const std::string& name);
// Tabs of the texts, with 16-pixel icons.
void CreateTabViewFromTexts(std::shared_ptr<NSTindra::ITabView>& view, IView* parent,
                            NSTindra::ITabViewHandler* handler, const CRect& frame,
                            const std::vector<std::u16string>& texts, uint16_t selected, uint32_t a, uint32_t b,
                            const std::string& name);
void CreateTabViewFromDialogItem(std::shared_ptr<NSTindra::ITabView>& view, IView* parent, const CPoint& origin,
                                 const NSTrasko::CDialogItem& item, NSTindra::ITabViewHandler* handler,
                                 const std::vector<NSTindra::STabItem>& tabs, uint16_t selected, uint32_t sizeStyle,
                                 const std::string& name);
void CreateTabViewFromDialogItem(std::shared_ptr<NSTindra::ITabView>& view, IView* parent, const CPoint& origin,
                                 const NSTrasko::CDialogItem& item, NSTindra::ITabViewHandler* handler,
                                 const std::vector<std::u16string>& texts, uint16_t selected, uint32_t sizeStyle,
                                 const std::string& name);
NSTindra::STabViewState GetTabViewState(NSTindra::ITabView& view);
void SetTabViewState(NSTindra::ITabView& view, const NSTindra::STabViewState& state);
NSTindra::ILayoutable* GetTabViewLayoutable(NSTindra::ITabView& view);
// Replaces the tabs.
void SetTabItems(NSTindra::ITabView& view, const std::vector<NSTindra::STabItem>& tabs);
void SetTabTexts(NSTindra::ITabView& view, const std::vector<std::u16string>& texts);
IView* GetTabViewContentView(NSTindra::ITabView& view);
// The page area below the tabs.
CRect GetTabViewDisplayRect(NSTindra::ITabView& view);

// Page 0 shown, enabled.
void CreatePagedView(std::shared_ptr<NSTindra::IPagedView>& view, IView* parent, const CRect& frame, uint16_t pageCount,
                     const std::string& name);
// At the item's rectangle moved by the origin.
void CreatePagedViewFromDialogItem(std::shared_ptr<NSTindra::IPagedView>& view, IView* parent, const CPoint& origin,
                                   const NSTrasko::CDialogItem& item, uint16_t pageCount, const std::string& name);
NSTindra::SPagedViewState GetPagedViewState(NSTindra::IPagedView& view);
void SetPagedViewState(NSTindra::IPagedView& view, const NSTindra::SPagedViewState& state);
NSTindra::ILayoutable* GetPagedViewLayoutable(NSTindra::IPagedView& view);
IView* GetPagedViewPage(NSTindra::IPagedView& view, uint16_t page);
CRect GetPagedViewPageFrame(NSTindra::IPagedView& view, uint16_t page);

} // namespace NSTindraSupport
