/*
 * Packs variable-length bit fields into 32-bit words and passes them to the media in buffer-sized
 * runs. WriteBits fills the accumulator, StoreWord moves it to the buffer, and Flush pads and
 * writes what is left. A full accumulator stays unstored until more bits arrive, so
 * GetWordsWritten counts it separately.
 */
#include "formats/koba/COutputBitStream.h"

#include "framework/CMedia.h"

COutputBitStream::COutputBitStream(NSTrasko::CMedia& media)
    : fMedia(&media), fStartPosition(media.GetPosition()), fBuffer(new uint8_t[kBufferBytes])
{}

COutputBitStream::~COutputBitStream()
{
    try {
        Flush();
    } catch (...) {}
}

void COutputBitStream::WriteBits(int count, uint32_t value)
{
    if (count <= 0)
        return;
    // A full accumulator waits until the next bit needs room.
    if (fBitsFree == 0)
        StoreWord();
    if (count <= fBitsFree) {
        fAccumulator = (count == 32 ? 0 : fAccumulator << count) | value;
        fBitsFree -= count;
        return;
    }
    // With 3 bits free and count 5, rest is 2: the top three bits complete this word, and the low
    // two start the next, leaving 30 free.
    const int rest = count - fBitsFree;
    fAccumulator = (fAccumulator << fBitsFree) | (value >> rest);
    fBitsFree = 0;
    StoreWord();
    fAccumulator = value & ((1u << rest) - 1u);
    fBitsFree = 32 - rest;
}

void COutputBitStream::WriteZeroBits(int count)
{
    while (count > 31) {
        WriteBits(31, 0);
        count -= 31;
    }
    WriteBits(count, 0);
}

void COutputBitStream::StoreWord()
{
    if (fFill == kBufferBytes) {
        fMedia->Write(fFill, fBuffer.get());
        fFill = 0;
    }
    NSTrasko::StoreUInt32BE(fAccumulator, fBuffer.get() + fFill);
    fFill += 4;
    fAccumulator = 0;
    fBitsFree = 32;
}

void COutputBitStream::Flush()
{
    if (fBitsFree < 32)
        fAccumulator <<= fBitsFree;
    StoreWord();
    const int fill = fFill;
    // Cleared before the write, so the destructor's flush does not repeat these bytes if the write
    // throws.
    fFill = 0;
    fMedia->Write(fill, fBuffer.get());
}

int64_t COutputBitStream::GetWordsWritten() const
{
    const int64_t bytes = fMedia->GetPosition() - fStartPosition + fFill;
    return bytes / 4 + (fBitsFree == 0 ? 1 : 0);
}
