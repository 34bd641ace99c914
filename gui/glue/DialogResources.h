#pragma once
// Dialog layouts of the program's resources: a dialog template read into the dialog's size in
// pixels, its title and its controls (id, kind, rectangle, text). Each template is read once.
#include "framework/CRect.h"
#include "framework/TResourceID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {

// Control kinds, by the template's window class and style.
enum EDialogItemKind : uint32_t {
    kDialogItemUnknown = 0,
    kDialogItemPushButton = 1,
    kDialogItemRadioButton = 2,
    kDialogItemUpDown = 3,
    kDialogItemComboBox = 4,
    kDialogItemGroupBox = 5,
    kDialogItemTabControl = 6,
    kDialogItemCheckBox = 7,
    kDialogItemStaticText = 8,
    kDialogItemEdit = 9,
    kDialogItemSlider = 10,
    kDialogItemProgress = 11,
    kDialogItemFrame = 13,
    kDialogItemIcon = 14,
    kDialogItemListBox = 15,
    kDialogItemScrollBar = 16,
    kDialogItemNoClass = 17,
};

class CDialogItem
{
public:
    CDialogItem() = default;
    CDialogItem(uint32_t id, uint32_t kind, const CRect& rect, std::u16string text, uint32_t alignment)
        : fID(id), fKind(kind), fRect(rect), fText(std::move(text)), fAlignment(alignment)
    {}
    uint32_t GetID() const { return fID; }
    uint32_t GetKind() const { return fKind; }
    const CRect& GetRect() const { return fRect; }
    const std::u16string& GetText() const { return fText; }
    uint32_t GetFontKind() const { return 0; }
    // Static texts: 0 left, 1 centred, 2 right.
    uint32_t GetAlignment() const { return fAlignment; }
    uint32_t GetSizeKind() const { return 1; }
    uint32_t GetSpare() const { return 0; }

private:
    uint32_t fID{0};
    uint32_t fKind{0};
    CRect fRect;
    std::u16string fText;
    uint32_t fAlignment{0};
};

class CDialogResource
{
public:
    CDialogResource() = default;
    // The dialog of the resources (read with font kind 1).
    explicit CDialogResource(const TResourceID& id);

    CPointBase GetExactSize() const { return fSize; }
    const std::u16string& GetTitle() const { return fTitle; }
    const std::vector<CDialogItem>& GetItems() const { return fItems; }
    // The first item with the id; XNotFound when there is none.
    CDialogItem GetItem(uint32_t id) const;
    CRect GetItemRect(uint32_t id) const { return GetItem(id).GetRect(); }
    std::u16string GetItemText(uint32_t id) const { return GetItem(id).GetText(); }

    // Width and height truncated toward zero.
    static void GetSize(const TResourceID& id, int32_t& width, int32_t& height);
    static std::u16string GetTitle(const TResourceID& id);

    CPointBase fSize;
    std::u16string fTitle;
    std::vector<CDialogItem> fItems;
};

// The dialog type, "DLOG" (built on first use).
const TResourceType& GetDialogResourceType();
// The dialog template by number; by name; by name and sub-name.
TResourceID DialogResourceID(uint16_t number);
TResourceID DialogResourceID(const std::u16string& name);
TResourceID DialogResourceID(const std::u16string& name, const std::u16string& subName);

// The template bytes read; XFormatViolation for bytes that are not a dialog template.
CDialogResource ParseDialogTemplate(const uint8_t* data, size_t size, uint32_t fontKind);
// From the cache, or read from the resources and kept. A missing template: std::runtime_error.
CDialogResource LoadDialogResource(const TResourceID& id, uint32_t fontKind = 1);
void FlushDialogCache();
CRect DialogUnitsToPixels(const CRect& dialogUnits, uint32_t fontKind);

} // namespace NSTrasko
