/*
 * Forwards the file library's positioned reads, writes and size queries to a CMedia that it does
 * not own. Whatever the medium throws is converted inside the catch block, while it is still in
 * flight, so only result codes leave these methods.
 */
#include "bindings/arkel/MediaByteAdapters.h"

#include "bindings/codes/ArkelFailureCodes.h"

namespace NSArkelSupport {

using namespace NSArkel;

int CCMediaByteReader::Read(int64_t position, int64_t count, void* buffer)
{
    try {
        fMedia->SeekAndRead(position, count, buffer);
        return kArkelSuccess;
    } catch (...) {
        return ArkelResultFromException();
    }
}

int CCMediaByteWriter::Write(int64_t position, int64_t count, const void* data)
{
    try {
        fMedia->SeekAndWrite(position, count, data);
        return kArkelSuccess;
    } catch (...) {
        return ArkelResultFromException();
    }
}

int CCMediaByteWriter::GetSize(uint64_t* size)
{
    try {
        // Fetched before the store, so a medium that throws leaves the caller's size untouched.
        const int64_t bytes = fMedia->GetSize();
        *size = uint64_t(bytes);
        return kArkelSuccess;
    } catch (...) {
        return ArkelResultFromException();
    }
}

} // namespace NSArkelSupport
