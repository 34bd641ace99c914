/*
 * Builds, stores and compares file-type records, and names a file's kind from its extension. The
 * record keeps its extensions as one semicolon-separated character array; GetExtensionList takes
 * the list out, and splitting, searching and matching walk it through WalkExtensionList, so they
 * agree on where a list ends. Kind names come from a fixed table, with a name made from the
 * extension itself as the fallback.
 */
#include "framework/FileKinds.h"

#include "framework/StoredText.h"

#include "base/TextFormatting.h"

#include <algorithm>

namespace NSTrasko {

namespace {

struct TKindName
{
    const char16_t* fExtension;
    const char16_t* fName;
};

// The kinds the program reads and writes; the desktop's own names are not asked for.
constexpr TKindName kKindNames[] = {
    {u".wav", u"WAV audio"},      {u".wave", u"WAV audio"},   {u".aif", u"AIFF audio"},   {u".aiff", u"AIFF audio"},
    {u".aifc", u"AIFF audio"},    {u".mid", u"MIDI audio"},   {u".midi", u"MIDI audio"},  {u".sf2", u"SoundFont bank"},
    {u".akp", u"Akai program"},   {u".vk2", u"Tavorin loop"}, {u".vek", u"Tavorin loop"}, {u".tvr", u"Tavorin loop"},
    {u".tmp", u"Temporary file"},
};

// Calls visit(entry) for each entry of the walk; visit answers true to stop.
template <typename F>
void WalkExtensionList(const std::u16string& list, F&& visit)
{
    // A list without a separator, even an empty one, is a single entry. For ".wav;.aif" the
    // separator is at 4, so the loop starts its next entry at 5.
    size_t separator = list.find(kExtensionSeparator);
    if (separator == std::u16string::npos) {
        visit(list);
        return;
    }
    if (separator == 0)
        return;
    if (visit(list.substr(0, separator)))
        return;
    while (true) {
        const size_t start = separator + 1;
        const size_t next = list.find(kExtensionSeparator, start);
        if (next == start)
            return; // two separators in a row
        // A separator at the very end makes start equal to the size, where substr still gives an
        // empty text.
        if (visit(list.substr(start, next == std::u16string::npos ? std::u16string::npos : next - start)))
            return;
        if (next == std::u16string::npos)
            return;
        separator = next;
    }
}

} // namespace

NSArkel::TFileType MakeFileType(const std::u16string& extensions, uint32_t typeCode)
{
    // The zero fill marks the end of a shorter list for GetExtensionList.
    NSArkel::TFileType type{};
    const size_t length = std::min(extensions.size(), kMaxExtensionListLength);
    std::copy_n(extensions.data(), length, type.fExtensions);
    type.fTypeCode = typeCode;
    return type;
}

std::u16string GetExtensionList(const NSArkel::TFileType& type)
{
    // The search stops at the limit, so a list of the full 1024 characters needs no terminator.
    const size_t length =
        std::find(type.fExtensions, type.fExtensions + kMaxExtensionListLength, u'\0') - type.fExtensions;
    return std::u16string(type.fExtensions, length);
}

void WriteFileType(const NSArkel::TFileType& type, CMedia& media)
{
    WriteText(media, std::u16string());
    WriteText(media, GetExtensionList(type));
    media.WriteUInt32BE(type.fTypeCode);
}

NSArkel::TFileType ReadFileType(CMedia& media)
{
    // The first text has to be read to bring the media to the extension list.
    ReadText(media);
    const std::u16string extensions = ReadText(media);
    const uint32_t typeCode = media.ReadUInt32BE();
    return MakeFileType(extensions, typeCode);
}

bool FileTypesEqual(const NSArkel::TFileType& a, const NSArkel::TFileType& b)
{
    // Case counts here, unlike in FileTypesMatch; characters after the first null do not.
    return a.fTypeCode == b.fTypeCode && GetExtensionList(a) == GetExtensionList(b);
}

std::u16string GetFirstExtension(const std::u16string& list) { return list.substr(0, list.find(kExtensionSeparator)); }

std::vector<std::u16string> SplitExtensionList(const std::u16string& list)
{
    std::vector<std::u16string> entries;
    WalkExtensionList(list, [&](const std::u16string& entry) {
        entries.push_back(entry);
        return false;
    });
    return entries;
}

bool ExtensionListContains(const std::u16string& list, const std::u16string& extension)
{
    bool found = false;
    WalkExtensionList(list, [&](const std::u16string& entry) {
        // Stopping at the first match also keeps a later entry from overwriting found.
        found = NSTextPackage::CompareTextIgnoringCase(entry, extension) == NSTextPackage::kCompare_Equal;
        return found;
    });
    return found;
}

bool FileTypesMatch(const NSArkel::TFileType& a, const NSArkel::TFileType& b)
{
    // Code 0 is left to the lists, so two types without a code do not match on that alone.
    if (a.fTypeCode != 0 && a.fTypeCode == b.fTypeCode)
        return true;
    const std::u16string listA = GetExtensionList(a);
    bool found = false;
    WalkExtensionList(GetExtensionList(b), [&](const std::u16string& entry) {
        found = ExtensionListContains(listA, entry);
        return found;
    });
    return found;
}

// The result points to static text, so the caller must not free it.
const char16_t* FindFileKindName(const std::u16string& extension)
{
    for (const TKindName& kind : kKindNames)
        if (NSTextPackage::CompareTextIgnoringCase(extension, kind.fExtension) == NSTextPackage::kCompare_Equal)
            return kind.fName;
    return nullptr;
}

std::u16string GetFileKindName(const std::u16string& extension)
{
    // Covers both no extension and a lone dot.
    if (extension.size() < 2)
        return u"File";
    if (const char16_t* name = FindFileKindName(extension))
        return name;
    // Like the desktop's fallback: the extension in capitals, then "file".
    std::u16string upper;
    // Only ASCII letters change, and the dot is dropped: ".xyz" becomes "XYZ file".
    for (char16_t unit : extension.substr(1))
        upper.push_back(unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit);
    return upper + u" file";
}

} // namespace NSTrasko
