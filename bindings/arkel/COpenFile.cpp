/*
 * Media that own the file they read and write. COpenFile opens an existing or named file and talks
 * to its reader and writer directly. COpenTemporaryFile creates a file, works through a bridge,
 * and at the end closes it and then deletes it from disk unless it was told to keep it.
 * Constructors here undo their own partial work, since a destructor does not run for an object
 * whose constructor threw.
 */
#include "bindings/arkel/COpenFile.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "base/Clock.h"
#include "base/FailureCodes.h"

#include <exception>

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

constexpr int kDeleteRetries = 40;         // further attempts while the file is not ready
constexpr uint32_t kDeleteRetryDelay = 50; // ms between them
constexpr int64_t kCopyBufferBytes = 8192;

} // namespace

COpenFile::COpenFile(const IDirSpec* directory, const std::u16string& name, uint32_t creator, uint32_t fileType)
{
    // Starts as an error, so a call that left the code unset would not pass for success.
    int result = kArkelLogicError;
    fReadWriteFile = GetArkel()->OpenReadWriteFile(directory, name.c_str(), creator, fileType, &result);
    try {
        ThrowIfArkelFailure(result);
    } catch (...) {
        // A file object returned together with a failure code has no other owner at this point;
        // deleting null does nothing.
        delete fReadWriteFile;
        throw;
    }
    fReader = fReadWriteFile->GetByteReader();
    fWriter = fReadWriteFile->GetByteWriter();
}

COpenFile::COpenFile(const IFileSpec* file)
{
    int result = kArkelLogicError;
    fReadFile = GetArkel()->OpenReadFile(file, &result);
    try {
        ThrowIfArkelFailure(result);
    } catch (...) {
        delete fReadFile;
        throw;
    }
    fReader = fReadFile->GetByteReader();
}

COpenFile::~COpenFile()
{
    // Each constructor sets just one of the two, and the other stays null. The reader and writer
    // belong to the file and are not deleted.
    delete fReadWriteFile;
    delete fReadFile;
}

void COpenFile::ReadAt(int64_t position, int64_t count, void* destination) const
{
    if (!fReader)
        NSCorvel::ThrowWithObjectType(std::exception());
    ThrowIfArkelFailure(fReader->Read(position, count, destination));
}

void COpenFile::WriteAt(int64_t position, int64_t count, const void* source)
{
    // The constructor for reading never sets the writer, which is what makes such a file refuse
    // writes.
    if (!fWriter)
        NSCorvel::ThrowWithObjectType(std::exception());
    ThrowIfArkelFailure(fWriter->Write(position, count, source));
}

int64_t COpenFile::GetSize() const
{
    uint64_t size = 0;
    // A file opened for reading has no writer to ask, so its size comes from the file object
    // itself.
    if (fReadFile)
        ThrowIfArkelFailure(fReadFile->GetSize(&size));
    else
        ThrowIfArkelFailure(fWriter->GetSize(&size));
    if (size > uint64_t(INT64_MAX))
        NSCorvel::ThrowWithObjectType(std::range_error(""), "file_handle");
    return int64_t(size);
}

COpenTemporaryFile::COpenTemporaryFile()
{
    try {
        Open();
    } catch (...) {
        Close();
        throw;
    }
}

COpenTemporaryFile::COpenTemporaryFile(NSTrasko::CMedia& source)
{
    try {
        Open();
        NSTrasko::CopyMedia(*this, source.GetSize(), source, kCopyBufferBytes);
    } catch (...) {
        // If the copy fails after Open succeeded, this also removes the partly filled file from
        // the disk.
        Close();
        throw;
    }
}

COpenTemporaryFile::~COpenTemporaryFile() { Close(); }

void COpenTemporaryFile::ReadAt(int64_t position, int64_t count, void* destination) const
{
    fBridge->ReadAt(position, count, destination);
}

void COpenTemporaryFile::WriteAt(int64_t position, int64_t count, const void* source)
{
    fBridge->WriteAt(position, count, source);
}

int64_t COpenTemporaryFile::GetSize() const { return fBridge->GetSize(); }

std::shared_ptr<IFileSpec> COpenTemporaryFile::KeepFile()
{
    // Clears only the flag: the file stays open and usable through this object, and Close later
    // skips the deletion.
    fDeleteOnClose = false;
    return fFile;
}

void COpenTemporaryFile::Open()
{
    const TFileType& type = kTemporaryFileType;
    int result = kArkelLogicError;
    const std::shared_ptr<IDirSpec> folder = HoldArkelObject(GetArkel()->GetTempDirectory(&result));
    ThrowIfArkelFailure(result);
    IFileSpec* file = nullptr;
    std::unique_ptr<IOpenReadWriteFile> open(
        GetArkel()->CreateUniqueTempFile(folder.get(), type.fTypeCode, 0, type.fExtensions, &file, &result));
    // Both the open file and its handle get owners before the code is checked, so neither leaks
    // when the check throws.
    const std::shared_ptr<IFileSpec> held = HoldArkelObject(file);
    ThrowIfArkelFailure(result);
    // Members are set only after success, so a failed creation leaves fFile empty and Close has
    // nothing to delete.
    fFile = held;
    fOpenFile = std::move(open);
    fBridge = std::make_unique<CMediaBridge>(fOpenFile->GetByteReader(), fOpenFile->GetByteWriter());
}

void COpenTemporaryFile::Close() noexcept
{
    // The bridge points into the open file, so it goes first; the file is then closed before its
    // deletion is tried.
    fBridge.reset();
    fOpenFile.reset();
    if (fDeleteOnClose && fFile) {
        try {
            // Another reader may still hold the file for a moment; give it two seconds.
            int answer = GetArkel()->DeleteFile(fFile.get());
            // One attempt plus up to 40 more, 40 × 50 ms = 2000 ms of waiting. An answer other
            // than "not ready", good or bad, ends the loop at once.
            for (int retry = 0; answer == kArkelNotReady && retry < kDeleteRetries; ++retry) {
                NSCorvel::SleepMilliseconds(kDeleteRetryDelay);
                answer = GetArkel()->DeleteFile(fFile.get());
            }
        } catch (...) {
            // A temporary file that cannot be deleted is left behind, never reported.
        }
    }
    fDeleteOnClose = false;
    fFile.reset();
}

} // namespace NSArkelSupport
