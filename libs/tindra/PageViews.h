#pragma once

// The page widgets' records and interfaces: the tab view (a strip of tabs
// over a page area the view draws itself) and the paged view (pages of
// which one is shown). The host makes them through ITindra.

#include <cstddef>
#include <cstdint>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

// ---- Tab view ----

enum : uint16_t { kNoTab = 0xFFFF };

struct STabViewState
{
    SFrame frame;      // strip and page together
    uint16_t selected; // kNoTab: none
    uint16_t padding;
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(STabViewState) == 24);

struct STabItem
{
    char16_t title[256];
    NSSkarv::IIcon* icon; // the view keeps its own copy
    char16_t toolTip[1024];
};
static_assert(sizeof(STabItem) == 2568);
static_assert(offsetof(STabItem, icon) == 512);
static_assert(offsetof(STabItem, toolTip) == 520);

class ITabViewHandler
{
public:
    virtual uint32_t HandleMouseDown(ITabView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                                     uint32_t* answer) = 0;
    virtual uint32_t OnTabSelected(ITabView* view, uint16_t index) = 0;
};

class ITabView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const STabViewState* state) = 0;
    virtual uint32_t SetItems(uint16_t count, const STabItem* items) = 0;
    virtual uint32_t GetState(STabViewState* state) = 0;
    // The page area below the strip.
    virtual uint32_t GetContentRect(SFrame* rect) = 0;
    // The view under which the host makes the page's content (both answer the same).
    virtual uint32_t GetView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetContentView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~ITabView() = default;
};

// ---- Paged view ----

enum : uint16_t { kNoPage = 0xFFFF };

struct SPagedViewState
{
    SFrame frame;
    uint16_t page; // the page shown; kNoPage: none
    uint16_t zero;
    uint32_t enabled; // true when exactly 1
};
static_assert(sizeof(SPagedViewState) == 24);

class IPagedView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SPagedViewState* state) = 0;
    virtual uint32_t GetState(SPagedViewState* state) = 0;
    // A page index at or beyond the count is refused (12002).
    virtual uint32_t GetPageContentRect(uint16_t page, int32_t* left, int32_t* top, int32_t* right,
                                        int32_t* bottom) = 0;
    virtual uint32_t GetPageView(uint16_t page, NSSkarv::IView** view) = 0;
    virtual uint32_t GetPageContentView(uint16_t page, NSSkarv::IView** view) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IPagedView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::ITabView* CreateTabGlue(NSSkarv::IView* parent, NSTindra::ITabViewHandler* handler,
                                  const NSTindra::STabViewState* state, uint16_t count, const NSTindra::STabItem* tabs,
                                  uint32_t sizeStyle, int16_t iconSize, const char* name);
NSTindra::IPagedView* CreatePagedGlue(NSSkarv::IView* parent, uint16_t pageCount,
                                      const NSTindra::SPagedViewState* state, const char* name);
// The icon size a tab strip's images are made at: 16, 32, 48 or 128.
int32_t PickTabIconSize(int32_t iconSize);

} // namespace NSViewPackage
