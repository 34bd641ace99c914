#include "bindings/arkel/FileTypes.h"

#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "framework/StoredText.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace NSArkelSupport {

using namespace NSArkel;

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

const char16_t* FindKindName(const std::u16string& extension)
{
    for (const TKindName& kind : kKindNames)
        if (NSTextPackage::CompareTextIgnoringCase(extension, kind.fExtension) == NSTextPackage::kCompare_Equal)
            return kind.fName;
    return nullptr;
}

bool PathExists(const std::u16string& path)
{
    struct stat info;
    return ::stat(NSTextPackage::UnicodeToPath(path).c_str(), &info) == 0;
}

// Calls f(entry) for each entry of the walk; f answers true to stop.
template <typename F>
void WalkExtensionList(const std::u16string& list, F&& visit)
{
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
        if (visit(list.substr(start, next == std::u16string::npos ? std::u16string::npos : next - start)))
            return;
        if (next == std::u16string::npos)
            return;
        separator = next;
    }
}

} // namespace

const TFileType kTemporaryFileType = MakeFileType(u".tmp", 0);

TFileType MakeFileType(const std::u16string& extensions, uint32_t typeCode)
{
    TFileType type{};
    const size_t length = std::min(extensions.size(), kMaxExtensionListLength);
    std::copy_n(extensions.data(), length, type.fExtensions);
    type.fTypeCode = typeCode;
    return type;
}

void WriteFileType(const TFileType& type, NSTrasko::CMedia& media)
{
    NSTrasko::WriteText(media, std::u16string());
    NSTrasko::WriteText(media, GetExtensionList(type));
    media.WriteUInt32BE(type.fTypeCode);
}

TFileType ReadFileType(NSTrasko::CMedia& media)
{
    NSTrasko::ReadText(media);
    const std::u16string extensions = NSTrasko::ReadText(media);
    const uint32_t typeCode = media.ReadUInt32BE();
    return MakeFileType(extensions, typeCode);
}

bool FileTypesEqual(const TFileType& a, const TFileType& b)
{
    return a.fTypeCode == b.fTypeCode && GetExtensionList(a) == GetExtensionList(b);
}

std::u16string GetExtensionList(const TFileType& type)
{
    const size_t length =
        std::find(type.fExtensions, type.fExtensions + kMaxExtensionListLength, u'\0') - type.fExtensions;
    return std::u16string(type.fExtensions, length);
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
        found = NSTextPackage::CompareTextIgnoringCase(entry, extension) == NSTextPackage::kCompare_Equal;
        return found;
    });
    return found;
}

bool FileTypesMatch(const TFileType& a, const TFileType& b)
{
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

void SplitFileNameExtension(const std::u16string& name, std::u16string& base, std::u16string& extension)
{
    std::vector<char16_t> baseBuffer(kNameBufferUnits, 0);
    std::vector<char16_t> extensionBuffer(kNameBufferUnits, 0);
    ThrowIfArkelFailure(GetArkel()->SplitFileName(name.c_str(), baseBuffer.data(), extensionBuffer.data()));
    baseBuffer.back() = extensionBuffer.back() = 0;
    base = baseBuffer.data();
    extension = extensionBuffer.data();
}

bool FileNameHasExtensionOf(const std::u16string& list, const std::u16string& name)
{
    std::u16string base, extension;
    SplitFileNameExtension(name, base, extension);
    return ExtensionListContains(list, extension);
}

std::u16string GetSpecBaseName(const IFileSpec* file)
{
    std::u16string base, extension;
    SplitFileNameExtension(GetSpecName(file), base, extension);
    return base;
}

bool IsFileOfType(const TFileType& type, const IFileSpec* file)
{
    int answer = 0;
    ThrowIfArkelFailure(GetArkel()->IsFileOfType(&type, file, &answer));
    return answer != 0;
}

std::u16string GetDocumentTypeName(const std::u16string& list)
{
    const char16_t* name = FindKindName(GetFirstExtension(list));
    if (!name)
        NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound("AssocQueryStringByKey failed"));
    return name;
}

std::u16string GetShellTypeName(const IFileSpec* file)
{
    const std::u16string path = GetWinPathOfFile(file);
    if (!PathExists(path))
        NSCorvel::ThrowWithObjectType(std::exception());
    std::u16string base, extension;
    SplitFileNameExtension(GetSpecName(file), base, extension);
    if (extension.size() < 2)
        return u"File";
    if (const char16_t* name = FindKindName(extension))
        return name;
    // Like the desktop's fallback: the extension in capitals, then "file".
    std::u16string upper;
    for (char16_t unit : extension.substr(1))
        upper.push_back(unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit);
    return upper + u" file";
}

std::u16string GetShellTypeName(const IDirSpec* directory)
{
    if (!PathExists(GetWinPathOfDir(directory)))
        NSCorvel::ThrowWithObjectType(std::exception());
    return u"Folder";
}

std::u16string GetShellTypeName(const IVolumeSpec* volume)
{
    if (!PathExists(GetWinPathOfVolume(volume)))
        NSCorvel::ThrowWithObjectType(std::exception());
    return u"Volume";
}

} // namespace NSArkelSupport
