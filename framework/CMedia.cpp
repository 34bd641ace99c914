/*
 * Adds a moving position and fixed-size number formats to the positioned ReadAt and WriteAt that a
 * concrete media supplies. The typed reads and writes go through Read and Write, so they advance
 * by their byte count and stay put when the operation throws. CopyMedia bypasses the position
 * while it works and sets it once at the end.
 */
#include "framework/CMedia.h"

#include "framework/FrameworkErrors.h"

#include <algorithm>
#include <memory>

// DoubleToExtended / ExtendedToDouble
#include "base/NumericHelpers.h"

namespace NSTrasko {

void CMedia::SeekAndRead(int64_t position, int64_t count, void* destination)
{
    ReadAt(position, count, destination);
    fPosition = position + count;
}

void CMedia::Read(int64_t count, void* destination)
{
    ReadAt(fPosition, count, destination);
    fPosition += count;
}

void CMedia::SeekAndWrite(int64_t position, int64_t count, const void* source)
{
    WriteAt(position, count, source);
    fPosition = position + count;
}

void CMedia::Write(int64_t count, const void* source)
{
    WriteAt(fPosition, count, source);
    fPosition += count;
}

uint8_t CMedia::ReadUInt8()
{
    uint8_t byte = 0;
    Read(1, &byte);
    return byte;
}

uint8_t CMedia::PeekUInt8() const
{
    uint8_t byte = 0;
    // ReadAt takes an explicit position and moves none, which is what lets this method be const.
    ReadAt(fPosition, 1, &byte);
    return byte;
}

uint16_t CMedia::ReadUInt16BE()
{
    uint8_t bytes[2];
    Read(2, bytes);
    // The bytes widen to int before the shift, so no bits are lost: 0x12 and 0x34 give 0x1234.
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

uint32_t CMedia::ReadUInt32BE()
{
    uint8_t bytes[4];
    Read(4, bytes);
    return LoadUInt32BE(bytes);
}

double CMedia::ReadExtended80()
{
    uint8_t bytes[10];
    Read(10, bytes);
    return NSCorvel::ExtendedToDouble(bytes);
}

void CMedia::WriteUInt8(uint8_t value) { Write(1, &value); }

void CMedia::WriteUInt16BE(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    Write(2, bytes);
}

void CMedia::WriteUInt32BE(uint32_t value)
{
    uint8_t bytes[4];
    StoreUInt32BE(value, bytes);
    Write(4, bytes);
}

void CMedia::WriteExtended80(double value)
{
    uint8_t bytes[10];
    NSCorvel::DoubleToExtended(bytes, value);
    Write(10, bytes);
}

void CopyMedia(CMedia& destination, int64_t count, const CMedia& source, int64_t chunkSize)
{
    // A chunk size below 1 would never make progress.
    chunkSize = std::max<int64_t>(chunkSize, 1);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(chunkSize)]);
    int64_t readPosition = source.GetPosition();
    int64_t writePosition = destination.GetPosition();
    int64_t remaining = std::max<int64_t>(count, 0);
    while (remaining > 0) {
        // The last piece may be shorter: 10 bytes with a chunk size of 4 go as 4, 4 and 2. If a
        // later piece fails, the earlier ones stay written in the destination.
        const int64_t n = std::min(remaining, chunkSize);
        source.ReadAt(readPosition, n, buffer.get());
        destination.WriteAt(writePosition, n, buffer.get());
        readPosition += n;
        writePosition += n;
        remaining -= n;
    }
    // The position is not content, so a const source may have it moved. When source and
    // destination are the same media, the write position, set last, is the one that remains.
    const_cast<CMedia&>(source).SetPosition(readPosition);
    destination.SetPosition(writePosition);
}

} // namespace NSTrasko
