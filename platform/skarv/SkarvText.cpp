// Text conversion, file URLs, and the text lookup and resource objects over
// the program's resources.

#include "platform/skarv/SkarvText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/FileURL.h"
#include "base/UTF8.h"
#include "platform/resources/Resources.h"
#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

// ParseResourceKey looks one byte past this limit, so a key that is too long, or has no
// terminator, is told from one that just fits.
constexpr size_t kMaxKeyBytes = 64;

} // namespace

std::u16string ToU16(const std::string& utf8) { return NSTextPackage::UTF8ToUTF16Replacing(utf8, u'\uFFFD'); }

std::string ToUtf8(const std::u16string& text) { return NSTextPackage::UTF16ToUTF8Replacing(text, 0xFFFD); }

// Stops at the first zero or at capacity, so an array without a terminator is never read past its
// end. A result of exactly capacity units therefore means that no terminator was found, which
// SetToolTip relies on.
std::u16string FromBuffer(const char16_t* text, size_t capacity)
{
    if (!text)
        return {};
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return std::u16string(text, n);
}

// Cuts the text to capacity - 1 units so that the terminator always fits: with capacity 4, "abcde"
// becomes "abc" and a zero.
void CopyToBuffer(char16_t* buffer, size_t capacity, const std::u16string& text)
{
    if (!buffer || capacity == 0)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = 0;
}

std::string MakeFileUrl(const std::string& path) { return NSFileURL::EncodeFileURL(path); }

// A file URL of an absolute path within the system's limit. Its bytes are the name's, control
// characters too: a file the user has is theirs to open, whatever its name holds.
bool CheckFileUrl(const std::string& url, std::string* path)
{
    std::string decoded;
    if (!NSFileURL::DecodeFileURL(url, decoded))
        return false;
    // The caller's path is written only on success; a null path just checks the URL.
    if (path)
        *path = decoded;
    return true;
}

uint32_t FindListEntry(const uint8_t* data, uint64_t size, int64_t entry, std::u16string& text)
{
    std::vector<NSResources::TTextEntry> entries;
    if (!data || !NSResources::ParseTextList(data, size_t(size), entries, nullptr))
        return kSkarvFormatViolation;
    // The range is checked before the cast, since -1 would otherwise turn into entry 4294967295.
    // The caller's text stays untouched unless an entry is found.
    const NSResources::TTextEntry* found =
        entry >= 0 && entry <= INT32_MAX ? NSResources::PickTextEntry(entries, uint32_t(entry)) : nullptr;
    if (!found)
        return kSkarvLogicError;
    text = found->text;
    return kSkarvSuccess;
}

namespace {

// Backslash r in a text marks a paragraph break (U+2029); an escaped backslash stays.
std::u16string WithParagraphBreaks(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            if (text[i + 1] == u'r') {
                out += u'\u2029';
                ++i;
                continue;
            }
            // Both backslashes are consumed together, so the second cannot pair with an r after
            // it: two backslashes and an r come out unchanged.
            if (text[i + 1] == u'\\') {
                out += u"\\\\";
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

// "TYPE/list[/entry]" with a four-character type and decimal numbers.
bool ParseResourceKey(const char* key, std::string& type, int64_t& list, int64_t& entry, bool& hasEntry)
{
    if (!key)
        return false;
    const std::string text(key, strnlen(key, kMaxKeyBytes + 1));
    // The shortest key has six characters: the type, the slash and one digit, as in "TEXT/1".
    if (text.size() > kMaxKeyBytes || text.size() < 6 || text[4] != '/')
        return false;
    type = text.substr(0, 4);
    size_t p = 5;
    // Reads an optional minus and at most ten digits, leaving p at the first character not taken.
    // Ten digits cannot overflow 64 bits; an eleventh stays unread and makes the key fail below. A
    // minus alone is no number.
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
    // Without a second number entry keeps its old value, so callers must look at hasEntry.
    // "TEXT/-5/12" gives type TEXT, list -5 and entry 12.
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
    // A text needs the entry part; LoadResourceObject refuses it.
    if (!ParseResourceKey(key, type, list, entry, hasEntry) || !hasEntry)
        return kSkarvInvalidArgument;
    if (!fResources)
        return kSkarvIllegalCallSequence;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Ten digits can exceed 32 bits, so the range is tested before the cast picks a wrong list.
    if (list < INT32_MIN || list > INT32_MAX ||
        fResources->FindResource(type.c_str(), int32_t(list), &data, &size) != kSkarvSuccess || !data)
        return kSkarvLogicError;
    std::u16string text;
    if (uint32_t code = FindListEntry(data, size, entry, text); code != kSkarvSuccess)
        return code;
    // The converted string is a temporary: the pointer is good only until SetText returns.
    return getter->SetText(WithParagraphBreaks(text).c_str());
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
    // Copies what fits, while size reports the full length; a caller sees a cut object by size
    // being greater than capacity.
    std::memcpy(buffer, data, size_t(std::min(length, capacity)));
    return kSkarvSuccess;
}

} // namespace NSSkarvImpl
