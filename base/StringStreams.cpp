/*
 * Lets a byte string held in memory serve as a reader and as a writer addressed by position, with
 * ranges checked before bytes are copied.
 */
#include "base/CStringReader.h"
#include "base/CStringWriter.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <cstring>

namespace NSTextPackageUtils {

namespace {
[[noreturn]] void ThrowRead()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, NSCorvel::XRead(""));
}
} // namespace

void CStringReader::ReadAt(int64_t position, int64_t count, void* destination)
{
    int64_t size = static_cast<int64_t>(fBytes.size());
    // Comparing with size - position cannot overflow as position + count could: size 10, position
    // 8 and count 3 give 3 > 2, which raises.
    if (position < 0 || count < 0 || position > size || count > size - position)
        ThrowRead();
    if (count > 0)
        std::memcpy(destination, fBytes.data() + position, static_cast<size_t>(count));
}

void CStringWriter::WriteAt(int64_t position, int64_t count, const void* source)
{
    if (position < 0 || count < 0 || count > INT64_MAX - position) {
        NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
        NSCorvel::ThrowException(builder, NSCorvel::XWrite(""));
    }
    uint64_t end = static_cast<uint64_t>(position + count);
    // A write past the end fills the gap with zero bytes; even a zero count there lengthens the
    // string to position.
    if (end > fBytes.size())
        fBytes.resize(end, '\0');
    if (count > 0)
        std::memcpy(fBytes.data() + position, source, static_cast<size_t>(count));
}

void CStringWriter::GetSize(int64_t* size) { *size = static_cast<int64_t>(fBytes.size()); }

} // namespace NSTextPackageUtils
