// Text conversion, the text lookup over the program's resources, resource
// objects and icons.

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "base/UTF8.h"
#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

constexpr size_t kMaxKeyBytes = 64;
constexpr uint32_t kMaxIconSide = 1024;

} // namespace

std::u16string ToU16(const std::string& utf8) { return NSTextPackage::UTF8ToUTF16Replacing(utf8, u'\uFFFD'); }

std::string ToUtf8(const std::u16string& text) { return NSTextPackage::UTF16ToUTF8Replacing(text, 0xFFFD); }

std::u16string FromBuffer(const char16_t* text, size_t capacity)
{
    if (!text)
        return {};
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return std::u16string(text, n);
}

void CopyToBuffer(char16_t* buffer, size_t capacity, const std::u16string& text)
{
    if (!buffer || capacity == 0)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = 0;
}

bool FindListEntry(const uint8_t* data, uint64_t size, int64_t entry, std::u16string& text)
{
    // Entries: at a line start, "N[-Win|-Mac]", spaces or tabs, then "{text}".
    // The "-Win" form wins over a plain one; "-Mac" forms are skipped.
    const std::string all(reinterpret_cast<const char*>(data), size_t(size));
    size_t pos = all.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    bool found = false;
    bool foundWin = false;
    while (pos < all.size()) {
        size_t lineEnd = all.find('\n', pos);
        if (lineEnd == std::string::npos)
            lineEnd = all.size();
        size_t p = pos;
        if (all.compare(p, 2, "//") == 0 || !std::isdigit((unsigned char)all[p])) {
            pos = lineEnd + 1;
            continue;
        }
        int64_t number = 0;
        while (p < all.size() && std::isdigit((unsigned char)all[p]) && number < (int64_t(1) << 40))
            number = number * 10 + (all[p++] - '0');
        bool isWin = false;
        bool isMac = false;
        if (all.compare(p, 4, "-Win") == 0)
            isWin = true, p += 4;
        else if (all.compare(p, 4, "-Mac") == 0)
            isMac = true, p += 4;
        while (p < all.size() && (all[p] == ' ' || all[p] == '\t'))
            ++p;
        if (p >= all.size() || all[p] != '{') {
            pos = lineEnd + 1;
            continue;
        }
        const size_t close = all.find('}', p + 1);
        if (close == std::string::npos)
            return found;
        if (number == entry && !isMac && (isWin || !foundWin)) {
            std::string body = all.substr(p + 1, close - p - 1);
            body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
            text = ToU16(body);
            found = true;
            foundWin = foundWin || isWin;
        }
        pos = all.find('\n', close);
        pos = pos == std::string::npos ? all.size() : pos + 1;
    }
    return found;
}

namespace {

// "TYPE/list[/entry]" with a four-character type and decimal numbers.
bool ParseKey(const char* key, std::string& type, int64_t& list, int64_t& entry, bool& hasEntry)
{
    if (!key)
        return false;
    const std::string text(key, strnlen(key, kMaxKeyBytes + 1));
    if (text.size() > kMaxKeyBytes || text.size() < 6 || text[4] != '/')
        return false;
    type = text.substr(0, 4);
    size_t p = 5;
    auto number = [&](int64_t& out) {
        bool negative = p < text.size() && text[p] == '-';
        if (negative)
            ++p;
        const size_t start = p;
        out = 0;
        while (p < text.size() && std::isdigit((unsigned char)text[p]) && p - start < 10)
            out = out * 10 + (text[p++] - '0');
        if (negative)
            out = -out;
        return p > start;
    };
    if (!number(list))
        return false;
    hasEntry = false;
    if (p < text.size()) {
        if (text[p] != '/')
            return false;
        ++p;
        if (!number(entry) || p != text.size())
            return false;
        hasEntry = true;
    }
    return true;
}

} // namespace

uint32_t CSkarvImpl::GetText(const char* key, ITextGetter* getter)
{
    if (!getter)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("GetText", key ? std::string(key, strnlen(key, kMaxKeyBytes)) : std::string());
        code != kSkarvSuccess)
        return code;
    std::string type;
    int64_t list = 0;
    int64_t entry = 0;
    bool hasEntry = false;
    if (!ParseKey(key, type, list, entry, hasEntry) || !hasEntry)
        return kSkarvInvalidArgument;
    if (!fResources)
        return kSkarvIllegalCallSequence;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (list < INT32_MIN || list > INT32_MAX ||
        fResources->FindResource(type.c_str(), int32_t(list), &data, &size) != kSkarvSuccess || !data)
        return kSkarvLogicError;
    std::u16string text;
    if (!FindListEntry(data, size, entry, text))
        return kSkarvLogicError;
    return getter->SetText(text.c_str());
}

uint32_t CSkarvImpl::LoadResourceObject(const char* key, void* buffer, uint64_t capacity, uint64_t* size)
{
    if (!size || (capacity && !buffer))
        return kSkarvInvalidArgument;
    std::string type;
    int64_t id = 0;
    int64_t entry = 0;
    bool hasEntry = false;
    if (!ParseKey(key, type, id, entry, hasEntry) || hasEntry || id < INT32_MIN || id > INT32_MAX)
        return kSkarvInvalidArgument;
    if (!fResources)
        return kSkarvIllegalCallSequence;
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    if (fResources->FindResource(type.c_str(), int32_t(id), &data, &length) != kSkarvSuccess || !data)
        return kSkarvLogicError;
    *size = length;
    std::memcpy(buffer, data, size_t(std::min(length, capacity)));
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- icons

namespace {

CIconImpl* NewIcon(uint32_t side, uint32_t face, uint32_t mark, const std::string& source)
{
    void* memory = Skarv_New(sizeof(CIconImpl));
    if (!memory)
        return nullptr;
    auto* icon = new (memory) CIconImpl();
    icon->fWidth = icon->fHeight = side;
    icon->fPixels.assign(size_t(side) * side, 0);
    icon->fSource = source;
    // A plain generated picture: a framed square with a mark.
    for (uint32_t y = 2; y + 2 < side; ++y)
        for (uint32_t x = 4; x + 4 < side; ++x) {
            const bool edge = y == 2 || y + 3 == side || x == 4 || x + 5 == side;
            const bool inMark = y > side / 3 && y < side / 2 && x > side / 3 && x < 2 * side / 3;
            icon->fPixels[size_t(y) * side + x] = edge ? 0xFF404040 : inMark ? mark : face;
        }
    return icon;
}

} // namespace

IIcon* CSkarvImpl::GetStandardIcon(uint32_t id, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("GetStandardIcon", std::to_string(id));
    if (out != kSkarvSuccess)
        return nullptr;
    IIcon* icon = NewIcon(32, 0xFFFFFFE0, 0xFF2060C0 + (id & 0xFF), "standard/" + std::to_string(id));
    out = icon ? kSkarvSuccess : kSkarvOutOfMemory;
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromFile(const char* url, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromFile");
    if (out != kSkarvSuccess)
        return nullptr;
    std::string path;
    if (!url || !CheckFileUrl(std::string(url, strnlen(url, kMaxFileUrlBytes + 1)), &path)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    struct stat st
    {};
    const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    IIcon* icon = NewIcon(32, folder ? 0xFFE8C060 : 0xFFFFFFFF, 0xFF808080, folder ? "folder" : "file");
    out = icon ? kSkarvSuccess : kSkarvOutOfMemory;
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromResource(const char* key, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromResource");
    if (out != kSkarvSuccess)
        return nullptr;
    std::string type;
    int64_t id = 0;
    int64_t entry = 0;
    bool hasEntry = false;
    if (!ParseKey(key, type, id, entry, hasEntry)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    IIcon* icon = NewIcon(32, 0xFFC0D8F0, 0xFF204080, "resource/" + type + "/" + std::to_string(id));
    out = icon ? kSkarvSuccess : kSkarvOutOfMemory;
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromImage", std::to_string(width) + "x" + std::to_string(height));
    if (out != kSkarvSuccess)
        return nullptr;
    if (!rgba || width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    void* memory = Skarv_New(sizeof(CIconImpl));
    if (!memory) {
        out = kSkarvOutOfMemory;
        return nullptr;
    }
    auto* icon = new (memory) CIconImpl();
    icon->fWidth = width;
    icon->fHeight = height;
    icon->fPixels.resize(size_t(width) * height);
    for (size_t i = 0; i < icon->fPixels.size(); ++i) {
        const uint8_t* p = rgba + i * 4;
        icon->fPixels[i] = PixelSurface_MakeARGB(p[3], p[0], p[1], p[2]);
    }
    icon->fSource = "image";
    return icon;
}

uint64_t CSkarvImpl::GetNativeIcon(IIcon* icon, uint32_t size, uint32_t* result)
{
    (void)size;
    if (result)
        *result = icon ? kSkarvSuccess : kSkarvInvalidArgument;
    // The handle is the icon itself; GetIconImage gives its pixels.
    return reinterpret_cast<uint64_t>(icon);
}

uint64_t CSkarvImpl::GetThemeHandle(const char16_t* className, uint32_t* result)
{
    (void)className;
    if (result)
        *result = kSkarvSuccess;
    return 0; // themes are never active: callers take the classic path
}

uint32_t CSkarvImpl::GetIconImage(IIcon* icon, uint32_t size, PixelSurface* image)
{
    (void)size;
    auto* impl = dynamic_cast<CIconImpl*>(icon);
    if (!impl || !image)
        return kSkarvInvalidArgument;
    image->pixels = impl->fPixels.data();
    image->width = int32_t(impl->fWidth);
    image->height = int32_t(impl->fHeight);
    image->stride = int32_t(impl->fWidth * 4);
    return kSkarvSuccess;
}

void* CSkarvImpl::AttachNativeControl(uint64_t control, void* callback, IView* view, uint32_t* result)
{
    (void)control;
    (void)callback;
    (void)view;
    // There are no native controls here: widgets draw themselves on views.
    if (result)
        *result = kSkarvUnsupportedApi;
    return nullptr;
}

} // namespace NSSkarvImpl
