/*
 * Turns positioned reads and writes on a medium into calls on file library objects, raising result
 * codes as exceptions. One bridge borrows a reader and a writer, the other shares the open file
 * and asks it for its reader at each read. Both pass their size through one checked conversion
 * from unsigned to signed.
 */
#include "bindings/arkel/CMediaBridge.h"

#include "bindings/codes/ArkelFailureCodes.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

int64_t SizeOf(uint64_t size)
{
    // A file this large cannot be addressed as a medium.
    if (size > uint64_t(INT64_MAX))
        NSCorvel::ThrowWithObjectType(std::range_error(""), "file_handle");
    return int64_t(size);
}

} // namespace

CMediaBridge::CMediaBridge(IByteReader* reader, IByteWriter* writer) : fReader(reader), fWriter(writer)
{
    // Checked once here, because the other methods use the pointers without a test: reads need the
    // reader, and GetSize asks the writer.
    if (!reader || !writer)
        NSCorvel::ThrowWithObjectType(std::invalid_argument(""));
}

void CMediaBridge::ReadAt(int64_t position, int64_t count, void* destination) const
{
    ThrowIfArkelFailure(fReader->Read(position, count, destination));
}

void CMediaBridge::WriteAt(int64_t position, int64_t count, const void* source)
{
    ThrowIfArkelFailure(fWriter->Write(position, count, source));
}

int64_t CMediaBridge::GetSize() const
{
    uint64_t size = 0;
    // The code is checked before the size is used, so a failed query throws rather than reporting
    // 0.
    ThrowIfArkelFailure(fWriter->GetSize(&size));
    return SizeOf(size);
}

COpenReadFileBridge::COpenReadFileBridge(std::shared_ptr<IOpenReadFile> file) : fFile(std::move(file))
{
    if (!fFile)
        NSCorvel::ThrowWithObjectType(std::invalid_argument(""));
}

void COpenReadFileBridge::ReadAt(int64_t position, int64_t count, void* destination) const
{
    ThrowIfArkelFailure(fFile->GetByteReader()->Read(position, count, destination));
}

void COpenReadFileBridge::WriteAt(int64_t, int64_t, const void*)
{
    // A read-only view: writing is not an error, it just changes nothing.
}

int64_t COpenReadFileBridge::GetSize() const
{
    uint64_t size = 0;
    ThrowIfArkelFailure(fFile->GetSize(&size));
    return SizeOf(size);
}

} // namespace NSArkelSupport
