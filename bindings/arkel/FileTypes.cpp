/*
 * Splits file names, matches extensions against lists and gives readable names for kinds of items.
 * The library does the splitting, and the functions that need a base name or an extension go
 * through that one wrapper. Names for items on disk are given only after the path is found to
 * exist.
 */
#include "bindings/arkel/FileTypes.h"

#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <sys/stat.h>

#include <exception>
#include <vector>

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

// Links are followed, so a link to a missing target counts as absent, and so does a path that
// cannot be examined, for instance for lack of permission.
bool PathExists(const std::u16string& path)
{
    struct stat info;
    return ::stat(NSTextPackage::UnicodeToPath(path).c_str(), &info) == 0;
}

} // namespace

const TFileType kTemporaryFileType = MakeFileType(u".tmp", 0);

void SplitFileNameExtension(const std::u16string& name, std::u16string& base, std::u16string& extension)
{
    std::vector<char16_t> baseBuffer(kNameBufferUnits, 0);
    std::vector<char16_t> extensionBuffer(kNameBufferUnits, 0);
    ThrowIfArkelFailure(GetArkel()->SplitFileName(name.c_str(), baseBuffer.data(), extensionBuffer.data()));
    // The last unit of each buffer is forced to zero, so the assignments below stop inside it even
    // when the library filled it.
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
    // Only the first extension of the list decides the name; the others are not tried when it has
    // none.
    const char16_t* name = NSTrasko::FindFileKindName(GetFirstExtension(list));
    if (!name)
        NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound("AssocQueryStringByKey failed"));
    return name;
}

std::u16string GetShellTypeName(const IFileSpec* file)
{
    const std::u16string path = GetWinPathOfFile(file);
    // The name is worked out from the extension alone, so without this check a file that is gone
    // would still get one.
    if (!PathExists(path))
        NSCorvel::ThrowWithObjectType(std::exception());
    std::u16string base, extension;
    SplitFileNameExtension(GetSpecName(file), base, extension);
    return NSTrasko::GetFileKindName(extension);
}

std::u16string GetShellTypeName(const IDirSpec* directory)
{
    // The answer is a fixed word, so the lookup serves only to throw for a folder that is not
    // there.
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
