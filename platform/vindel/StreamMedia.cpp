/*
 * Passes positioned reads and writes to the host's streams and throws when a stream answers a
 * failure code; each class refuses the opposite direction as an illegal call.
 */
#include "platform/vindel/StreamMedia.h"

#include "platform/vindel/VindelErrors.h"

namespace NSVindelInternal {

void CReadMedia::ReadAt(int64_t position, int64_t count, void* destination) const
{
    // Subtracting position from the size, instead of adding count to it, keeps the test from
    // overflowing.
    if (position < 0 || count < 0 || position > fSize || count > fSize - position)
        ThrowBadFormat();
    if (count != 0)
        ThrowIfHostFailure(fSource->ReadAt(position, count, destination));
}

void CReadMedia::WriteAt(int64_t, int64_t, const void*) { ThrowIllegalCallSequence(); }

void CWriteMedia::ReadAt(int64_t, int64_t, void*) const { ThrowIllegalCallSequence(); }

void CWriteMedia::WriteAt(int64_t position, int64_t count, const void* source)
{
    if (count != 0)
        ThrowIfHostFailure(fSink->WriteAt(position, count, source));
}

int64_t CWriteMedia::GetSize() const
{
    int64_t size = 0;
    ThrowIfHostFailure(fSink->GetSize(&size));
    return size;
}

} // namespace NSVindelInternal
