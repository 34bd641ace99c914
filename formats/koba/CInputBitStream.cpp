/*
 * Serves bits from the top of fWord, which FetchWord loads from the buffer, refilling that from
 * the media when it runs out. Unread bits stay at the top of the word, with fBitsLeft counting
 * them.
 */
#include "formats/koba/CInputBitStream.h"

#include "formats/koba/KOBAErrors.h"
#include "framework/CMedia.h"

#include <algorithm>

CInputBitStream::CInputBitStream(NSTrasko::CMedia& media) : fMedia(&media), fBuffer(new uint8_t[kBufferBytes]) {}

CInputBitStream::~CInputBitStream() = default;

void CInputBitStream::FetchWord()
{
    if (fOffset + 4 > fValid) {
        // Only a full buffer is followed by more words.
        if (fValid != 0 && fValid != kBufferBytes)
            NSKOBA::ThrowBadFormat();
        const int64_t remaining = fMedia->GetSize() - fMedia->GetPosition();
        // Rounded down to whole words: with 10 bytes left, 8 are read and the last 2 are never
        // used.
        const int count = static_cast<int>(std::clamp<int64_t>(remaining, 0, kBufferBytes)) & ~3;
        if (count < 4)
            NSKOBA::ThrowBadFormat();
        fMedia->Read(count, fBuffer.get());
        fOffset = 0;
        fValid = count;
    }
    fWord = NSTrasko::LoadUInt32BE(fBuffer.get() + fOffset);
    fOffset += 4;
    fBytesTaken += 4;
    fBitsLeft = 32;
}

uint32_t CInputBitStream::ReadBit()
{
    if (fBitsLeft == 0)
        FetchWord();
    const uint32_t bit = fWord >> 31;
    fWord <<= 1;
    --fBitsLeft;
    return bit;
}

uint32_t CInputBitStream::ReadBits(int count)
{
    uint32_t value = 0;
    while (count > 0) {
        if (fBitsLeft == 0)
            FetchWord();
        const int take = std::min(count, fBitsLeft);
        value = (value << take) | (fWord >> (32 - take));
        // Shifting a 32-bit value by 32 is undefined in C++, so a wholly used word is cleared
        // instead.
        fWord = take == 32 ? 0 : fWord << take;
        fBitsLeft -= take;
        count -= take;
    }
    return value;
}

void CInputBitStream::SkipBits(int count)
{
    while (count > 0) {
        // Keeps each ReadBits call within its limit of 31 bits.
        const int take = std::min(count, 31);
        ReadBits(take);
        count -= take;
    }
}
