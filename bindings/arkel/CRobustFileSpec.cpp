/*
 * Names a target file either by URL or by folder and leaf, and replaces such files safely. Holding
 * a folder handle is what marks the second form; the URL form asks the library again at each
 * question, so its answers can change between calls. CSafeFile opens its replacement from such a
 * name or from a batch, gives out a bridge for writing, and takes effect through Commit. A batch
 * gathers committed files until they are finished or discarded.
 */
#include "bindings/arkel/CRobustFileSpec.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/StoredFileSpecs.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "base/FailureCodes.h"

#include <exception>
#include <vector>

namespace NSArkelSupport {

using namespace NSArkel;

CRobustFileSpec::CRobustFileSpec(const std::string& url) : fURL(url) {}

CRobustFileSpec::CRobustFileSpec(const IDirSpec* directory, const std::u16string& name)
    : fDirectory(CloneDirSpec(directory)), fName(name)
{}

CRobustFileSpec::CRobustFileSpec(const IFileSpec* file) : fDirectory(GetParentDirectory(file)), fName(GetSpecName(file))
{}

int CRobustFileSpec::Interpret(TDirSpecPtr& directory, std::u16string& leaf) const
{
    std::vector<char16_t> buffer(kNameBufferUnits, 0);
    int result = kArkelLogicError;
    directory = HoldArkelObject(GetArkel()->InterpretURL(fURL.c_str(), buffer.data(), &result));
    // "Not found" is passed back because Exists and IsReachable take it as an answer; callers that
    // need the folder turn it into an exception themselves.
    if (result != kArkelNotFound)
        ThrowIfArkelFailure(result);
    // Ends the text inside the buffer even if the library filled it to the last unit.
    buffer.back() = 0;
    leaf = buffer.data();
    return result;
}

TDirSpecPtr CRobustFileSpec::GetDirectory() const
{
    if (!IsURLForm())
        return fDirectory;
    TDirSpecPtr directory;
    std::u16string leaf;
    // Interpret has already thrown for other failures, so what can still throw here is "not
    // found".
    ThrowIfArkelFailure(Interpret(directory, leaf));
    return directory;
}

std::u16string CRobustFileSpec::GetName() const
{
    if (!IsURLForm())
        return fName;
    TDirSpecPtr directory;
    std::u16string leaf;
    if (Interpret(directory, leaf) == kArkelNotFound)
        NSCorvel::ThrowWithObjectType(std::exception());
    return leaf;
}

bool CRobustFileSpec::Exists() const
{
    if (!IsURLForm())
        return DoesChildFileExist(fDirectory.get(), fName);
    TDirSpecPtr directory;
    std::u16string leaf;
    if (Interpret(directory, leaf) == kArkelNotFound)
        return false;
    // A folder that was found says nothing about the leaf, so the file itself is looked up as
    // well.
    return DoesChildFileExist(directory.get(), leaf);
}

bool CRobustFileSpec::IsReachable() const
{
    if (!IsURLForm())
        return CanGetDirName(fDirectory.get());
    TDirSpecPtr directory;
    std::u16string leaf;
    // Only the folder counts: a URL to a missing file in an existing folder is reachable though
    // Exists is false.
    return Interpret(directory, leaf) != kArkelNotFound;
}

TFileSpecPtr CRobustFileSpec::GetFileSpec() const
{
    if (!IsURLForm())
        return GetChildFile(fDirectory.get(), fName);
    TDirSpecPtr directory;
    std::u16string leaf;
    ThrowIfArkelFailure(Interpret(directory, leaf));
    return GetChildFile(directory.get(), leaf);
}

std::string CRobustFileSpec::GetURL() const
{
    if (IsURLForm())
        return fURL;
    // The folder form must find the file first, so a missing file throws here, while the URL form
    // answers without looking at the disk.
    return GetFileURL(GetFileSpec().get());
}

std::shared_ptr<CRobustFileSpec> MakeRobustFileSpec(const IFileSpec* file)
{
    return std::make_shared<CRobustFileSpec>(file);
}

CSafeFile::CSafeFile(const CRobustFileSpec& target, uint32_t creator, uint32_t fileType)
{
    // Asked before the folder, so a URL whose folder is missing fails with GetName's plain
    // exception and not with the library's code. The URL form is interpreted twice in all.
    const std::u16string name = target.GetName();
    int result = kArkelLogicError;
    {
        const TDirSpecPtr directory = target.GetDirectory();
        fFile.reset(GetArkel()->OpenSafeReadWriteFile(directory.get(), name.c_str(), creator, fileType, &result));
    }
    // The file object already belongs to fFile, which is destroyed with the other members if this
    // throws.
    ThrowIfArkelFailure(result);
    fBridge = std::make_unique<CMediaBridge>(fFile->GetByteReader(), fFile->GetByteWriter());
}

CSafeFile::CSafeFile(CSafeFileBatch& batch, const std::u16string& name, uint32_t creator, uint32_t fileType)
{
    int result = kArkelLogicError;
    fFile.reset(batch.Get().OpenFile(name.c_str(), creator, fileType, &result));
    ThrowIfArkelFailure(result);
    fBridge = std::make_unique<CMediaBridge>(fFile->GetByteReader(), fFile->GetByteWriter());
}

CSafeFileBatch::CSafeFileBatch(const IDirSpec* directory)
{
    int result = kArkelLogicError;
    fBatch.reset(GetArkel()->CreateSafeFileBatch(directory, &result));
    ThrowIfArkelFailure(result);
}

CSafeFileBatch::~CSafeFileBatch() = default;

void CSafeFileBatch::Finish() { ThrowIfArkelFailure(fBatch->Finish()); }

void CSafeFileBatch::Discard() noexcept { fBatch->Discard(); }

void CSafeFileBatch::WriteOut() { ThrowIfArkelFailure(fBatch->WriteOut()); }

std::u16string CSafeFileBatch::GetNameTaken() const
{
    std::vector<char16_t> name(NSArkel::kNameBufferUnits, 0);
    ThrowIfArkelFailure(fBatch->GetNameTaken(name.data()));
    name.back() = 0;
    return name.data();
}

CSafeFile::~CSafeFile()
{
    // The bridge keeps plain pointers to the file's reader and writer, so it must not outlast the
    // file.
    fBridge.reset();
    fFile.reset();
}

void CSafeFile::Commit() { ThrowIfArkelFailure(fFile->Commit()); }

} // namespace NSArkelSupport
