// Text conversion, file URLs, and the text lookup and resource objects over
// the program's resources.

#include "platform/skarv/SkarvText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/FileURL.h"
#include "base/UTF8.h"
#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

constexpr size_t kMaxKeyBytes = 64;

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

std::string MakeFileUrl(const std::string& path) { return NSFileURL::EncodeFileURL(path); }

// A file URL whose path holds no control characters.
bool CheckFileUrl(const std::string& url, std::string* path)
{
    std::string decoded;
    if (!NSFileURL::DecodeFileURL(url, decoded))
        return false;
    for (unsigned char c : decoded)
        if (c < 0x20 || c == 0x7F)
            return false;
    if (path)
        *path = decoded;
    return true;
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

// "TYPE/list[/entry]" with a four-character type and decimal numbers.
bool ParseResourceKey(const char* key, std::string& type, int64_t& list, int64_t& entry, bool& hasEntry)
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
    if (!ParseResourceKey(key, type, list, entry, hasEntry) || !hasEntry)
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
    if (!ParseResourceKey(key, type, id, entry, hasEntry) || hasEntry || id < INT32_MIN || id > INT32_MAX)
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

} // namespace NSSkarvImpl
