/*
 * Turns dialog templates into CDialogResource objects: rectangles go from dialog units to pixels,
 * and each control gets a kind from its window class and style. The constructor and the static
 * helpers all go through LoadDialogResource, which parses a template on the first request and
 * keeps it in a process-wide cache. Callers receive copies, so changing one does not alter the
 * cache.
 */
#include "gui/glue/DialogResources.h"

#include "gui/glue/ResourceAccess.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "platform/resources/DialogTemplate.h"
#include "platform/resources/DialogUnits.h"

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace NSTrasko {

namespace {

// Access is not synchronised here, so loading and flushing must not overlap between threads.
std::map<TResourceID, std::shared_ptr<const CDialogResource>>& DialogCache()
{
    static std::map<TResourceID, std::shared_ptr<const CDialogResource>> cache;
    return cache;
}

// Takes a position and a size and returns edges. A font kind without base units ends in
// std::invalid_argument, before any rectangle is made.
CRect MapRect(uint32_t fontKind, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const auto base = NSResources::GetDialogBaseUnits(fontKind);
    if (!base)
        NSCorvel::ThrowWithObjectType(std::invalid_argument("dialog font kind"));
    const NSResources::TPixelRect r = NSResources::MapDialogRect(*base, x, y, width, height);
    return CRect(float(r.left), float(r.top), float(r.right), float(r.bottom));
}

uint32_t KindOfOrdinal(uint16_t ordinal, uint32_t style, uint32_t& alignment)
{
    // Only the static text cases below set another value, so every other control reports 0.
    alignment = 0;
    switch (ordinal) {
    case 0x0080:
        // The low four bits select the button type and the rest are flags: style 0x50010003 gives
        // 3, a check box.
        switch (style & 0xF) {
        case 2:
        case 3:
            return kDialogItemCheckBox;
        case 4:
        case 5:
        case 6:
        case 9:
            return kDialogItemRadioButton;
        case 7:
            return kDialogItemGroupBox;
        default:
            return kDialogItemPushButton;
        }
    case 0x0081:
        return kDialogItemEdit;
    case 0x0082:
        // Here the type takes five bits. Style 0x50020001 gives 1, a static text with alignment 1;
        // types without a case become static text with alignment 0.
        switch (style & 0x1F) {
        case 0:
        case 1:
        case 2:
            alignment = style & 0x1F;
            return kDialogItemStaticText;
        case 3:
            return kDialogItemIcon;
        case 7:
            return kDialogItemFrame;
        default:
            return kDialogItemStaticText;
        }
    case 0x0083:
        return kDialogItemListBox;
    case 0x0084:
        return kDialogItemScrollBar;
    case 0x0085:
        return kDialogItemComboBox;
    default:
        return kDialogItemUnknown;
    }
}

// The comparison is exact, including case. A name not listed becomes static text rather than
// unknown, and so also loses its access marks in ParseDialogTemplate.
uint32_t KindOfName(const std::u16string& name)
{
    if (name.empty())
        return kDialogItemNoClass;
    if (name == u"msctls_trackbar32")
        return kDialogItemSlider;
    if (name == u"msctls_progress32")
        return kDialogItemProgress;
    if (name == u"msctls_updown32")
        return kDialogItemUpDown;
    if (name == u"SysTabControl32")
        return kDialogItemTabControl;
    return kDialogItemStaticText;
}

// "&&" is one ampersand; any other ampersand marks an access key and goes.
std::u16string WithoutAccessMarks(const std::u16string& text)
{
    // "&Save && Exit" becomes "Save & Exit". A single ampersand at the very end is dropped as
    // well.
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += u'&';
            // Steps over the second ampersand of the pair, which would otherwise be judged again
            // as the start of a new mark.
            ++i;
        }
    }
    return out;
}

} // namespace

const TResourceType& GetDialogResourceType()
{
    static const TResourceType type(u"DLOG", 0x444C4F47, u".nib");
    return type;
}

TResourceID DialogResourceID(uint16_t number) { return TResourceID(GetDialogResourceType(), number); }

TResourceID DialogResourceID(const std::u16string& name) { return TResourceID(GetDialogResourceType(), name, u""); }

TResourceID DialogResourceID(const std::u16string& name, const std::u16string& subName)
{
    return TResourceID(GetDialogResourceType(), name, subName, u"");
}

CDialogResource::CDialogResource(const TResourceID& id) : CDialogResource(LoadDialogResource(id)) {}

CDialogItem CDialogResource::GetItem(uint32_t id) const
{
    for (const CDialogItem& item : fItems)
        if (item.GetID() == id)
            return item;
    // No return value follows, so this call must not come back.
    NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound(""));
}

void CDialogResource::GetSize(const TResourceID& id, int32_t& width, int32_t& height)
{
    const CPointBase size = LoadDialogResource(id).GetExactSize();
    width = int32_t(std::trunc(size.x));
    height = int32_t(std::trunc(size.y));
}

std::u16string CDialogResource::GetTitle(const TResourceID& id) { return LoadDialogResource(id).fTitle; }

CDialogResource ParseDialogTemplate(const uint8_t* data, size_t size, uint32_t fontKind)
{
    NSResources::TDialogTemplate dialog;
    std::string error;
    // Throwing here also keeps bad bytes out of the cache, because LoadDialogResource stores a
    // template only after parsing it.
    if (!NSResources::ReadDialogTemplate(data, size, dialog, &error))
        NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(error.c_str()));
    CDialogResource resource;
    const CRect frame = MapRect(fontKind, dialog.x, dialog.y, dialog.cx, dialog.cy);
    // Only the extent is kept; the position the template asks for is dropped.
    resource.fSize = CPointBase(frame.right - frame.left, frame.bottom - frame.top);
    resource.fTitle = dialog.title;
    resource.fItems.reserve(dialog.items.size());
    for (const NSResources::TDialogItemTemplate& item : dialog.items) {
        uint32_t alignment = 0;
        const uint32_t kind = item.windowClass.isOrdinal
                                  ? KindOfOrdinal(item.windowClass.ordinal, item.style, alignment)
                                  : KindOfName(item.windowClass.name);
        // A title given as an ordinal has no text, so the item gets an empty string and the number
        // is not kept.
        std::u16string text = item.title.isOrdinal ? std::u16string() : item.title.name;
        // Other kinds keep their ampersands, so a push button's text can still hold "&OK" with its
        // access key marked.
        if (kind == kDialogItemStaticText)
            text = WithoutAccessMarks(text);
        resource.fItems.emplace_back(item.id, kind, MapRect(fontKind, item.x, item.y, item.cx, item.cy),
                                     std::move(text), alignment);
    }
    return resource;
}

CDialogResource LoadDialogResource(const TResourceID& id, uint32_t fontKind)
{
    auto& cache = DialogCache();
    if (const auto found = cache.find(id); found != cache.end())
        return *found->second;
    // The parser reads straight from this buffer, so media has to live until parsing is done. The
    // result holds its own strings.
    const std::unique_ptr<COwnedMemoryMedia> media = LoadResourceMedia(COpenResourceFile(true), id);
    auto parsed = std::make_shared<const CDialogResource>(
        ParseDialogTemplate(media->GetBuffer(), size_t(media->GetSize()), fontKind));
    // Reached only after a successful read and parse; a template that failed is tried again on the
    // next request.
    cache.emplace(id, parsed);
    return *parsed;
}

// Resources already handed out are copies and stay valid.
void FlushDialogCache() { DialogCache().clear(); }

CRect DialogUnitsToPixels(const CRect& dialogUnits, uint32_t fontKind)
{
    const int32_t x = int32_t(std::trunc(dialogUnits.left));
    const int32_t y = int32_t(std::trunc(dialogUnits.top));
    // The size is cut from the exact difference, not from the cut edges: left 1.5 and right 4.4
    // give x 1 and width 2, where cutting the edges first would give 3.
    const int32_t width = int32_t(std::trunc(dialogUnits.right - dialogUnits.left));
    const int32_t height = int32_t(std::trunc(dialogUnits.bottom - dialogUnits.top));
    return MapRect(fontKind, x, y, width, height);
}

} // namespace NSTrasko
