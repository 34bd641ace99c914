/*
 * Lets the library read from or write to a host stream by position; each class serves one
 * direction, throws on the other, and moves its position only after a transfer succeeds.
 */
#include "libs/pelvo/ByteStreamMedia.h"

#include "libs/pelvo/PelvoErrors.h"

namespace NSPelvoInternal {

void CMyReadMedia::ReadAt(int64_t position, int64_t count, void* destination)
{
    // Subtracting keeps the test from overflowing, as position + count could.
    if (position < 0 || count < 0 || count > fSize - position)
        throw NSTrasko::XBadFormat();
    ThrowIfFailure(fSource->ReadAt(position, count, destination));
    fPosition = position + count;
}

void CMyReadMedia::WriteAt(int64_t, int64_t, const void*) { throw NSTrasko::XBase(); }

int64_t CMyWriteMedia::GetSize()
{
    int64_t size = 0;
    ThrowIfFailure(fSink->GetSize(&size));
    return size;
}

void CMyWriteMedia::ReadAt(int64_t, int64_t, void*) { throw NSTrasko::XBase(); }

void CMyWriteMedia::WriteAt(int64_t position, int64_t count, const void* source)
{
    ThrowIfFailure(fSink->WriteAt(position, count, source));
    fPosition = position + count;
}

} // namespace NSPelvoInternal
