/*
 * Finds resources in a process-wide list of registered bundles and turns two kinds of them, text
 * lists and cursors, into usable values. Lookups by number or by name end in the same linear scan,
 * so they differ only in the test applied to each resource. Text requests go through a cache that
 * is filled by a lookup and a parse, after which one entry is picked for the platform. Found
 * resources and cursor images point into the bundle's own data, so a bundle must outlive its
 * users.
 */
#include "platform/resources/Resources.h"

#include "base/UTF8.h"

#include <map>
#include <tuple>

namespace NSResources {

namespace {

std::vector<const TResourceBundle*>& Bundles()
{
    // Built on first use, so bundles can register from start-up code in whatever order that code
    // runs.
    static std::vector<const TResourceBundle*> bundles;
    return bundles;
}

template <typename Match>
const TResource* FindIn(const TResourceBundle& bundle, std::string_view type, Match match)
{
    for (size_t i = 0; i < bundle.count; ++i) {
        const TResource& r = bundle.resources[i];
        // The type must match exactly, case included; the first match in the bundle wins.
        if (type == r.type && match(r))
            return &r;
    }
    return nullptr;
}

template <typename Match>
const TResource* Find(std::string_view type, Match match)
{
    const auto& bundles = Bundles();
    // Newest bundle first, so its resource hides one of the same type and number or name in an
    // earlier bundle.
    for (auto b = bundles.rbegin(); b != bundles.rend(); ++b)
        if (const TResource* r = FindIn(**b, type, match))
            return r;
    return nullptr;
}

// A named resource never matches by number, whatever its id holds.
bool IsNumbered(const TResource& r, int32_t id) { return !r.name && r.id == id; }
bool IsNamed(const TResource& r, std::string_view name) { return r.name && name == r.name; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool RegisterBundle(const TResourceBundle* bundle)
{
    if (bundle)
        Bundles().push_back(bundle);
    return bundle != nullptr;
}

const TResource* FindResource(std::string_view type, int32_t id)
{
    return Find(type, [id](const TResource& r) { return IsNumbered(r, id); });
}

const TResource* FindResource(std::string_view type, std::string_view name)
{
    return Find(type, [name](const TResource& r) { return IsNamed(r, name); });
}

const TResource* FindResource(const TResourceBundle& bundle, std::string_view type, int32_t id)
{
    return FindIn(bundle, type, [id](const TResource& r) { return IsNumbered(r, id); });
}

const TResource* FindResource(const TResourceBundle& bundle, std::string_view type, std::string_view name)
{
    return FindIn(bundle, type, [name](const TResource& r) { return IsNamed(r, name); });
}

// On failure, entries may still hold what was read before the bad line, so the caller must look at
// the result first.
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
        // Only j moves over the blanks; i stays at the line's start, so j != i below reveals an
        // indented entry.
        while (j < size && IsBlank(char(s[j])))
            ++j;
        if (j == size)
            break;
        if (s[j] == '\r' || s[j] == '\n' || (s[j] == '/' && j + 1 < size && s[j + 1] == '/')) {
            while (j < size && s[j] != '\n')
                ++j;
            // Without a final line break this is one past size, which still ends the loop.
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
            // Checked after each digit, so number never exceeds 655359 and a long run of digits
            // cannot overflow.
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
        // Other suffixes end up here too: in "1-Linux {a}" the character after the number is '-',
        // not a blank.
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
            uint32_t value = 0;
            // Decoding moves j past the sequence; nothing else in this loop does.
            if (!NSTextPackage::DecodeUTF8Sequence(s, size, j, value, NSTextPackage::EUTF8Form::kStrict))
                return fail("malformed UTF-8");
            NSTextPackage::AppendUTF16(entry.text, value);
        }
        if (j == size)
            return fail("the entry's text is not closed with }");
        ++j;
        while (j < size && IsBlank(char(s[j])))
            ++j;
        if (j < size && s[j] != '\r' && s[j] != '\n')
            return fail("nothing may follow the closing }");
        // Only the same number with the same suffix is a duplicate: "1", "1-Win" and "1-Mac" can
        // stand together.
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
        // A missing list is not cached, so a bundle registered later can still supply it; a list
        // once found keeps its first parse.
        if (!r)
            return std::nullopt;
        std::vector<TTextEntry> entries;
        // A malformed list is cached as empty: its entries are all reported as absent and it is
        // not parsed again.
        if (!ParseTextList(r->data, r->size, entries, nullptr))
            entries.clear();
        it = cache.emplace(key, std::move(entries)).first;
    }
    if (const TTextEntry* found = PickTextEntry(it->second, entry))
        return found->text;
    return std::nullopt;
}

const TTextEntry* PickTextEntry(const std::vector<TTextEntry>& entries, uint32_t entry)
{
    const TTextEntry* any = nullptr;
    for (const TTextEntry& e : entries) {
        if (e.number != entry)
            continue;
        if (e.platform == EPlatform::kWin)
            return &e;
        // Remembered, not returned, because the "-Win" form may come later in the list. A "-Mac"
        // form is never picked.
        if (e.platform == EPlatform::kAny)
            any = &e;
    }
    return any;
}

std::optional<TCursorResource> ReadCursor(const TResource& resource)
{
    // Four bytes are enough for the hot spot; a resource of exactly that size gives a pngSize of
    // 0.
    if (resource.size < 4)
        return std::nullopt;
    const uint8_t* d = resource.data;
    return TCursorResource{uint16_t(d[0] | (d[1] << 8)), uint16_t(d[2] | (d[3] << 8)), d + 4, resource.size - 4};
}

} // namespace NSResources
