#include "bindings/arkel/StoredFileSpecs.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

// No native path comes near this; a longer record is damaged, not a path.
constexpr uint32_t kMaxStoredPathBytes = 65536;

// The path's bytes as they are on disk, UTF-8 or not.
void WritePath(const std::u16string& path, NSTrasko::CMedia& media)
{
    const std::string bytes = NSTextPackage::UnicodeToPath(path);
    media.WriteUInt32BE(kStoredSpecTag);
    media.WriteUInt32BE(uint32_t(bytes.size()));
    media.Write(int64_t(bytes.size()), bytes.data());
}

std::u16string ReadPath(NSTrasko::CMedia& media)
{
    if (media.ReadUInt32BE() != kStoredSpecTag)
        NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(""));
    const uint32_t count = media.ReadUInt32BE();
    if (int64_t(count) > media.GetSize() - media.GetPosition())
        NSCorvel::ThrowWithObjectType(NSCorvel::XRead(""));
    if (count > kMaxStoredPathBytes)
        NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(""));
    std::string bytes(count, '\0');
    media.Read(count, bytes.data());
    return NSTextPackage::PathToUnicode(bytes);
}

template <typename Spec>
std::shared_ptr<Spec> Resolve(Spec* spec, int result, bool allowMissing)
{
    std::shared_ptr<Spec> held = HoldArkelObject(spec);
    if (result == kArkelNotFound && allowMissing)
        return held;
    ThrowIfArkelFailure(result);
    return held;
}

} // namespace

void WriteFileSpec(const IFileSpec* file, NSTrasko::CMedia& media) { WritePath(GetWinPathOfFile(file), media); }

void WriteDirSpec(const IDirSpec* directory, NSTrasko::CMedia& media) { WritePath(GetWinPathOfDir(directory), media); }

void WriteVolumeSpec(const IVolumeSpec* volume, NSTrasko::CMedia& media)
{
    WriteDirSpec(GetRootDirectory(volume).get(), media);
}

TFileSpecPtr ReadFileSpec(NSTrasko::CMedia& media, bool allowMissing)
{
    const std::u16string path = ReadPath(media);
    int result = kArkelLogicError;
    IFileSpec* file = GetArkel()->GetWinExtensions()->CreateFileSpec(path.c_str(), &result);
    return Resolve(file, result, allowMissing);
}

TDirSpecPtr ReadDirSpec(NSTrasko::CMedia& media, bool allowMissing)
{
    const std::u16string path = ReadPath(media);
    int result = kArkelLogicError;
    IDirSpec* directory = GetArkel()->GetWinExtensions()->CreateDirSpec(path.c_str(), &result);
    return Resolve(directory, result, allowMissing);
}

TVolumeSpecPtr ReadVolumeSpec(NSTrasko::CMedia& media, bool allowMissing)
{
    const TDirSpecPtr directory = ReadDirSpec(media, allowMissing);
    if (!directory)
        return nullptr;
    return GetVolumeOfDirectory(directory.get());
}

namespace {

// The folder where its path's links lead; the folder itself where they cannot be resolved.
TDirSpecPtr ResolvedDirSpec(const IDirSpec* directory)
{
    char resolved[PATH_MAX];
    const std::string path = NSTextPackage::UnicodeToPath(GetWinPathOfDir(directory));
    if (!::realpath(path.c_str(), resolved))
        return CloneDirSpec(directory);
    try {
        const std::string folder = resolved;
        return CreateDirSpecFromWinPath(NSTextPackage::PathToUnicode(folder.back() == '/' ? folder : folder + "/"));
    } catch (const std::exception&) {
        return CloneDirSpec(directory);
    }
}

} // namespace

TVolumeSpecPtr GetVolumeOfDirectory(const IDirSpec* directory)
{
    // A mount point is the root of its volume though it has a parent folder: the walk ends at the
    // first folder that the library takes for a volume's root. A folder with a parent that is no
    // such root it refuses as a bad argument, and the walk goes up. It goes up from where the
    // folder's links lead, so a link into a disk below its mount point finds that disk.
    TDirSpecPtr current = ResolvedDirSpec(directory);
    while (true) {
        int result = kArkelLogicError;
        TVolumeSpecPtr volume = HoldArkelObject(GetArkel()->GetVolumeOfRootDirectory(current.get(), &result));
        if (result != kArkelBadArgument) {
            ThrowIfArkelFailure(result);
            return volume;
        }
        TDirSpecPtr parent = HoldArkelObject(GetArkel()->GetParentDirectory(current.get(), &result));
        ThrowIfArkelFailure(result);
        current = std::move(parent);
    }
}

std::string GetFileURL(const IFileSpec* file)
{
    std::vector<char> url(kURLBufferBytes, 0);
    ThrowIfArkelFailure(GetArkel()->GetFileURL(file, url.data()));
    url.back() = 0;
    return url.data();
}

std::string GetDirURL(const IDirSpec* directory)
{
    std::vector<char> url(kURLBufferBytes, 0);
    ThrowIfArkelFailure(GetArkel()->GetDirURL(directory, url.data()));
    url.back() = 0;
    return url.data();
}

TDirSpecPtr GetDirectoryFromURL(const std::string& url)
{
    std::vector<char16_t> leaf(kNameBufferUnits, 0);
    int result = kArkelFailure;
    IDirSpec* directory = GetArkel()->InterpretURL(url.c_str(), leaf.data(), &result);
    TDirSpecPtr held = HoldArkelObject(directory);
    ThrowIfArkelFailure(result);
    if (leaf[0] != 0)
        NSCorvel::ThrowWithObjectType(std::invalid_argument(""));
    return held;
}

} // namespace NSArkelSupport
