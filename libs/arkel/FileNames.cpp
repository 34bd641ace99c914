/*
 * Checks UTF-16 file names against the Windows naming rules and turns free text into names that
 * keep them. Validation and repair share one set of character tests and one reserved-name lookup,
 * which looks only at the part before the first dot. Repair trims, replaces illegal characters,
 * shortens, and only then looks for a reserved name, since the earlier steps can change what that
 * lookup sees. Extension handling splits at the last dot instead, so for a name with two dots the
 * two views of its base differ.
 */
#include "libs/arkel/FileNames.h"

#include "libs/arkel/ArkelErrors.h"

#include <algorithm>
#include <array>

namespace NSArkelInternals {

namespace {

const std::array<std::u16string_view, 37> kReservedNames = {
    u"CON",      u"PRN",     u"AUX",      u"NUL",    u"COM1",    u"COM2",  u"COM3",     u"COM4",
    u"COM5",     u"COM6",    u"COM7",     u"COM8",   u"COM9",    u"LPT1",  u"LPT2",     u"LPT3",
    u"LPT4",     u"LPT5",    u"LPT6",     u"LPT7",   u"LPT8",    u"LPT9",  u"$MFT",     u"$MFTMirr",
    u"$LogFile", u"$Volume", u"$AttrDef", u".",      u"$Bitmap", u"$Boot", u"$BadClus", u"$Secure",
    u"$Upcase",  u"$Extend", u"$Quota",   u"$ObjId", u"$Reparse"};

constexpr std::u16string_view kWhiteSpace = u" \f\n\r\t\v";

bool IsWhiteSpace(char16_t c) { return kWhiteSpace.find(c) != std::u16string_view::npos; }
bool IsEndCharacter(char16_t c) { return c == u'.' || IsWhiteSpace(c); }

// Every control character, 0x1A, DEL and the C1 controls (0x80 to 0x9F, such as the 8-bit CSI)
// included: a name the program makes never carries one.
bool IsIllegal(char16_t c)
{
    if ((c >= 0x01 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F))
        return true;
    return std::u16string_view(u"*?<>\"|\\/:").find(c) != std::u16string_view::npos;
}

// Folds ASCII case and full-width ASCII forms, which is all the reserved table needs.
char16_t Fold(char16_t c)
{
    // The full-width step comes first so that a full-width lower-case letter passes through the
    // second step too: 0xFF43 becomes 'c' and then 'C'.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    return c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The size test must come first, because std::equal with three iterators reads b for as long
    // as a lasts.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

std::u16string_view ReservedBase(std::u16string_view name)
{
    // Without a dot, find gives npos and substr takes the whole name. "con .txt" gives "con ",
    // which the loop trims to "con".
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && IsWhiteSpace(base.back()))
        base.remove_suffix(1);
    return base;
}

bool IsReservedBase(std::u16string_view base)
{
    return std::any_of(kReservedNames.begin(), kReservedNames.end(),
                       [&](std::u16string_view r) { return EqualsIgnoringCase(base, r); });
}

} // namespace

bool WinIsReservedName(const std::u16string& name) { return IsReservedBase(ReservedBase(name)); }

bool WinIsValidName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    if (std::any_of(name.begin(), name.end(), IsIllegal))
        return false;
    if (IsEndCharacter(name.back()))
        return false;
    return !WinIsReservedName(name);
}

void WinSplitFileName(const std::u16string& name, std::u16string& base, std::u16string& extension)
{
    const size_t dot = name.rfind(u'.');
    // The extension is measured with its dot. One longer than the limit counts as part of the
    // base, so the name comes back whole with an empty extension.
    if (dot == std::u16string::npos || name.size() - dot > kMaxNameLength) {
        base = name;
        extension.clear();
        return;
    }
    base = name.substr(0, dot);
    extension = name.substr(dot);
}

std::u16string WinTruncateFileName(const std::u16string& name, size_t maximum)
{
    if (name.size() <= maximum)
        return name;
    std::u16string base, extension;
    WinSplitFileName(name, base, extension);
    // Past this check keep is at least 1, so base[keep - 1] exists. For "abcdef.wav" and a maximum
    // of 8, keep is 4 and the result is "abcd.wav".
    if (maximum <= extension.size())
        Throw<NSCorvel::XOutOfSpace>("not enough room for truncated file name");
    size_t keep = maximum - extension.size();
    if (keep < base.size() && base[keep - 1] >= 0xD800 && base[keep - 1] <= 0xDBFF)
        --keep; // never leave half of a surrogate pair
    return base.substr(0, keep) + extension;
}

std::u16string WinMakeValidName(const std::u16string& text, size_t a, size_t b)
{
    if (text.empty())
        return {};
    size_t first = 0;
    while (first < text.size() && IsWhiteSpace(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && IsEndCharacter(text[last - 1]))
        --last;
    std::u16string name = text.substr(first, last - first);
    for (char16_t& c : name)
        if (IsIllegal(c))
            c = u'_';
    // Testing b > a keeps the unsigned difference from wrapping round; the default arguments give
    // min(260, 256).
    const size_t limit = std::min(b > a ? b - a : 0, kMaxNameLength);
    if (name.size() > limit)
        name = WinTruncateFileName(name, limit);
    // The underscore has to land before the first dot, since the reserved lookup reads no further:
    // "aux.tar.gz" becomes "aux_.tar.gz", and "LPT1", having no dot, becomes "LPT1_".
    const size_t dot = std::min(name.find(u'.'), name.size());
    if (IsReservedBase(ReservedBase(name)))
        name.insert(dot, 1, u'_');
    return name;
}

bool WinIsExtensionInList(const std::u16string& list, const std::u16string& name)
{
    std::u16string base, extension;
    WinSplitFileName(name, base, extension);
    auto lower = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return s;
    };
    // Semicolons on both sides let only a whole entry match, so ".aif" is not found inside
    // ".aiff".
    const std::u16string needle = lower(u";" + extension + u";");
    const std::u16string haystack = lower(u";" + list + u";");
    return haystack.find(needle) != std::u16string::npos;
}

} // namespace NSArkelInternals
