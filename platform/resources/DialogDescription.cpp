/*
 * Turns the text form of a dialog into a TDialogTemplate, one line at a time. Tokenize splits a
 * line into bare words and quoted texts, Number reads the numeric words, and
 * CompileDialogDescription picks a branch by the first word and fills the caller's template. Style
 * and font lines may stand anywhere, but an item needs the dialog line before it. The first bad
 * line ends the run with a message that carries its number, and the template then keeps whatever
 * was filled so far.
 */
#include "platform/resources/DialogDescription.h"

#include "base/UTF8.h"

#include <charconv>
#include <map>
#include <optional>
#include <vector>

namespace NSResources {

namespace {

struct TToken
{
    std::string text;
    // Keeps a quoted text apart from a bare word with the same letters: a quoted "12" is no
    // number, and a quoted "button" is a class name, not the built-in ordinal.
    bool quoted{false};
};

bool Tokenize(std::string_view line, std::vector<TToken>& tokens, std::string& why)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        TToken t;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                t.text += line[i++];
            }
            if (i == line.size()) {
                why = "a quoted text is not closed";
                return false;
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

// Takes decimal or 0x hex with an optional leading minus, so -0x10 gives -16. The magnitude may
// reach 0xFFFFFFFF, so callers narrow the range themselves. A quoted token or a lone minus gives
// no value.
std::optional<int64_t> Number(const TToken& t)
{
    if (t.quoted || t.text.empty())
        return std::nullopt;
    std::string_view s = t.text;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t v = 0;
    // For an unsigned value from_chars takes neither a minus nor a 0x prefix, which is why both
    // were stripped above. The test on end refuses 12ab, which would otherwise pass as 12.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || v > 0xFFFFFFFFull)
        return std::nullopt;
    return negative ? -int64_t(v) : int64_t(v);
}

} // namespace

bool CompileDialogDescription(std::string_view text, TDialogTemplate& d, std::string* error)
{
    d = {};
    d.extended = true;
    // This default has bit 0x40 set, so HasFont is true and the font defaults below are written
    // out unless a style line drops both 0x40 and 0x08.
    d.style = 0x80C800C8;
    d.pointSize = 9;
    d.weight = 400;
    d.charset = 1;
    d.typeface = u"Segoe UI";
    static const std::map<std::string, uint16_t> kOrdinals = {
        {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}, {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85},
    };
    bool haveDialog = false;
    size_t lineNumber = 0;
    std::vector<TToken> t;
    std::string why;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    // A missing number fails too, so the values may be dereferenced once this passes.
    auto int16 = [](std::optional<int64_t> v) { return v && *v >= -32768 && *v <= 32767; };
    size_t start = 0;
    // With <= an empty text still counts as one line; after the last line start is text.size() + 1
    // and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!Tokenize(line, t, why))
            return fail(why);
        if (t.empty() || t[0].text.rfind("//", 0) == 0)
            continue;
        const std::string& word = t[0].text;
        if (word == "dialog") {
            if (haveDialog || t.size() != 6 || !t[1].quoted)
                return fail("dialog \"title\" x y width height");
            std::optional<int64_t> v[4] = {Number(t[2]), Number(t[3]), Number(t[4]), Number(t[5])};
            for (auto& n : v)
                if (!int16(n))
                    return fail("dialog coordinates are 16-bit numbers");
            if (!NSTextPackage::TryUTF8ToUTF16(t[1].text, d.title))
                return fail("malformed UTF-8");
            d.x = int16_t(*v[0]);
            d.y = int16_t(*v[1]);
            d.cx = int16_t(*v[2]);
            d.cy = int16_t(*v[3]);
            haveDialog = true;
        } else if (word == "style") {
            auto v = t.size() == 2 ? Number(t[1]) : std::nullopt;
            if (!v || *v < 0)
                return fail("style NUMBER");
            d.style = uint32_t(*v);
        } else if (word == "font") {
            if (t.size() < 3 || !t[1].quoted)
                return fail("font \"face\" points [weight italic charset]");
            // Numbers left off the end take the defaults, while one that is present but malformed
            // stays empty and is refused below.
            std::optional<int64_t> v[4] = {Number(t[2]), t.size() > 3 ? Number(t[3]) : 400,
                                           t.size() > 4 ? Number(t[4]) : 0, t.size() > 5 ? Number(t[5]) : 1};
            for (auto& n : v)
                if (!n || *n < 0 || *n > 65535)
                    return fail("font numbers");
            if (!NSTextPackage::TryUTF8ToUTF16(t[1].text, d.typeface))
                return fail("malformed UTF-8");
            d.pointSize = uint16_t(*v[0]);
            d.weight = uint16_t(*v[1]);
            d.italic = uint8_t(*v[2] != 0);
            d.charset = uint8_t(*v[3]);
        } else if (word == "item") {
            if (!haveDialog)
                return fail("items follow the dialog line");
            TDialogItemTemplate item;
            item.style = 0x50000000;
            size_t k = 1;
            if (k >= t.size())
                return fail("item CLASS ID \"title\" x y width height");
            if (t[k].quoted) {
                if (!NSTextPackage::TryUTF8ToUTF16(t[k].text, item.windowClass.name))
                    return fail("malformed UTF-8");
            } else if (t[k].text == "ordinal" && k + 1 < t.size() && Number(t[k + 1]) && *Number(t[k + 1]) >= 0 &&
                       *Number(t[k + 1]) < 0xFFFF) {
                // The number after the word ordinal is consumed here too, so k rests on the last
                // token of the class in each accepted case and the ++k below lands on the ID.
                item.windowClass = {true, uint16_t(*Number(t[++k])), {}};
            } else if (auto it = kOrdinals.find(t[k].text); it != kOrdinals.end()) {
                item.windowClass = {true, it->second, {}};
            } else {
                return fail("unknown item class " + t[k].text);
            }
            ++k;
            // ID, title and four coordinates must remain: item button 1 "OK" 135 42 50 14 has 8
            // tokens and k is 2, so it just fits.
            if (t.size() < k + 6)
                return fail("item CLASS ID \"title\" x y width height");
            auto id = Number(t[k++]);
            if (!id || *id < 0)
                return fail("item id");
            item.id = uint32_t(*id);
            if (t[k].quoted) {
                if (!NSTextPackage::TryUTF8ToUTF16(t[k].text, item.title.name))
                    return fail("malformed UTF-8");
            } else if (t[k].text.size() > 1 && t[k].text[0] == '#' && Number({t[k].text.substr(1), false})) {
                // The branch test has already parsed the part after #, so n holds a value: #abc
                // falls through to the message below, while #-1 is refused here.
                auto n = Number({t[k].text.substr(1), false});
                if (*n < 0 || *n >= 0xFFFF)
                    return fail("title ordinal");
                item.title = {true, uint16_t(*n), {}};
            } else {
                return fail("an item's title is a quoted text or #N");
            }
            ++k;
            std::optional<int64_t> v[4] = {Number(t[k]), Number(t[k + 1]), Number(t[k + 2]), Number(t[k + 3])};
            for (auto& n : v)
                if (!int16(n))
                    return fail("item coordinates are 16-bit numbers");
            item.x = int16_t(*v[0]);
            item.y = int16_t(*v[1]);
            item.cx = int16_t(*v[2]);
            item.cy = int16_t(*v[3]);
            // Options are name and value pairs after the four coordinates. A name without a value
            // is refused, and a repeated option keeps its last value.
            for (k += 4; k < t.size(); k += 2) {
                auto value = k + 1 < t.size() ? Number(t[k + 1]) : std::nullopt;
                if (!value || *value < 0)
                    return fail("option NAME NUMBER");
                if (t[k].text == "style")
                    item.style = uint32_t(*value);
                else if (t[k].text == "exstyle")
                    item.exStyle = uint32_t(*value);
                else if (t[k].text == "help")
                    item.helpId = uint32_t(*value);
                else
                    return fail("unknown item option " + t[k].text);
            }
            // The template stores its item count in 16 bits; with a 65536th item
            // WriteDialogTemplate would write a count of 0.
            if (d.items.size() == 65535)
                return fail("too many items");
            d.items.push_back(std::move(item));
        } else {
            return fail("unknown statement " + word);
        }
    }
    if (!haveDialog)
        return fail("no dialog line");
    return true;
}

} // namespace NSResources
