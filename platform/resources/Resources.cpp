#include "platform/resources/Resources.h"

#include "platform/resources/Utf8Text.h"

#include <map>
#include <tuple>

namespace NSResources {

namespace {

std::vector<const TResourceBundle*>& Bundles()
{
    static std::vector<const TResourceBundle*> bundles;
    return bundles;
}

template <typename Match>
const TResource* Find(std::string_view type, Match match)
{
    const auto& bundles = Bundles();
    for (auto b = bundles.rbegin(); b != bundles.rend(); ++b)
        for (size_t i = 0; i < (*b)->count; ++i) {
            const TResource& r = (*b)->resources[i];
            if (type == r.type && match(r))
                return &r;
        }
    return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool AppendUtf8(const uint8_t* s, size_t size, size_t& i, std::u16string& out)
{
    const uint8_t c = s[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
        cp = c;
        n = 1;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        n = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        n = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        n = 4;
    } else {
        return false;
    }
    if (n > size - i)
        return false;
    for (size_t k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return false;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
    i += n;
    return true;
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();)
        if (!AppendUtf8(s, text.size(), i, out))
            return false;
    return true;
}

bool RegisterBundle(const TResourceBundle* bundle)
{
    if (bundle)
        Bundles().push_back(bundle);
    return bundle != nullptr;
}

const TResource* FindResource(std::string_view type, int32_t id)
{
    return Find(type, [id](const TResource& r) { return !r.name && r.id == id; });
}

const TResource* FindResource(std::string_view type, std::string_view name)
{
    return Find(type, [name](const TResource& r) { return r.name && name == r.name; });
}

bool ParseTextList(const uint8_t* s, size_t size, std::vector<TTextEntry>& entries, std::string* error)
{
    entries.clear();
    size_t i = 0, line = 1;
    auto fail = [&](const char* what) {
        if (error)
            *error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        i = 3;
    while (i < size) {
        // At the start of a line.
        size_t j = i;
        while (j < size && IsBlank(char(s[j])))
            ++j;
        if (j == size)
            break;
        if (s[j] == '\r' || s[j] == '\n' || (s[j] == '/' && j + 1 < size && s[j + 1] == '/')) {
            while (j < size && s[j] != '\n')
                ++j;
            i = j + 1;
            ++line;
            continue;
        }
        if (j != i || s[j] < '0' || s[j] > '9')
            return fail("an entry starts with its number at the start of the line");
        TTextEntry entry;
        uint64_t number = 0;
        while (j < size && s[j] >= '0' && s[j] <= '9') {
            number = number * 10 + (s[j] - '0');
            if (number > 65535)
                return fail("entry number above 65535");
            ++j;
        }
        entry.number = uint32_t(number);
        auto follows = [&](std::string_view word) {
            return size - j >= word.size() &&
                   std::string_view(reinterpret_cast<const char*>(s + j), word.size()) == word;
        };
        if (follows("-Win")) {
            entry.platform = EPlatform::kWin;
            j += 4;
        } else if (follows("-Mac")) {
            entry.platform = EPlatform::kMac;
            j += 4;
        }
        if (j == size || !IsBlank(char(s[j])))
            return fail("spaces or tabs must follow the entry number");
        while (j < size && IsBlank(char(s[j])))
            ++j;
        if (j == size || s[j] != '{')
            return fail("the entry's text must open with {");
        ++j;
        while (j < size && s[j] != '}') {
            if (s[j] == '{')
                return fail("an entry's text holds no braces");
            if (s[j] == '\n')
                ++line;
            if (!AppendUtf8(s, size, j, entry.text))
                return fail("malformed UTF-8");
        }
        if (j == size)
            return fail("the entry's text is not closed with }");
        ++j;
        while (j < size && IsBlank(char(s[j])))
            ++j;
        if (j < size && s[j] != '\r' && s[j] != '\n')
            return fail("nothing may follow the closing }");
        for (const TTextEntry& e : entries)
            if (e.number == entry.number && e.platform == entry.platform)
                return fail("the entry appears twice");
        entries.push_back(std::move(entry));
        while (j < size && s[j] != '\n')
            ++j;
        i = j + 1;
        ++line;
    }
    return true;
}

std::optional<std::u16string> FindTextEntry(std::string_view type, int32_t list, uint32_t entry)
{
    // Lists are parsed once per run.
    static std::map<std::pair<std::string, int32_t>, std::vector<TTextEntry>> cache;
    const auto key = std::make_pair(std::string(type), list);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const TResource* r = FindResource(type, list);
        if (!r)
            return std::nullopt;
        std::vector<TTextEntry> entries;
        if (!ParseTextList(r->data, r->size, entries, nullptr))
            entries.clear();
        it = cache.emplace(key, std::move(entries)).first;
    }
    const TTextEntry* any = nullptr;
    for (const TTextEntry& e : it->second) {
        if (e.number != entry)
            continue;
        if (e.platform == EPlatform::kWin)
            return e.text;
        if (e.platform == EPlatform::kAny)
            any = &e;
    }
    if (any)
        return any->text;
    return std::nullopt;
}

std::optional<TCursorResource> ReadCursor(const TResource& resource)
{
    if (resource.size < 4)
        return std::nullopt;
    const uint8_t* d = resource.data;
    return TCursorResource{uint16_t(d[0] | (d[1] << 8)), uint16_t(d[2] | (d[3] << 8)), d + 4, resource.size - 4};
}

} // namespace NSResources
