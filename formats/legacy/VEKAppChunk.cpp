/*
 * Converts the 'VEK ' record and its 12-byte slice entries between big-endian bytes and
 * structures. The decoder validates nothing, so a caller has to check the magic, version and slice
 * count itself.
 */
#include "formats/legacy/VEKAppChunk.h"

#include <algorithm>
#include <cstring>

void DecodeVEKAppChunkSlice(const uint8_t* bytes, TVEKAppChunkSlice& slice)
{
    slice.fStart = NSTrasko::LoadUInt32BE(bytes);
    slice.fLength = NSTrasko::LoadUInt32BE(bytes + 4);
    slice.fPosition = NSTrasko::LoadUInt32BE(bytes + 8);
}

void EncodeVEKAppChunkSlice(const TVEKAppChunkSlice& slice, uint8_t* bytes)
{
    NSTrasko::StoreUInt32BE(slice.fStart, bytes);
    NSTrasko::StoreUInt32BE(slice.fLength, bytes + 4);
    NSTrasko::StoreUInt32BE(slice.fPosition, bytes + 8);
}

void DecodeVEKAppChunk(const uint8_t* bytes, TVEKAppChunk& record)
{
    record.fMagic = NSTrasko::LoadUInt32BE(bytes);
    record.fVersion = NSTrasko::CVersionNumber::FromMajorMinorBytes(bytes + 4);
    record.fLoopLength = NSTrasko::LoadUInt32BE(bytes + 6);
    // Kept as stored, also above 1000; only the loop below is limited, to what fSlices can hold.
    record.fSliceCount = uint16_t((bytes[10] << 8) | bytes[11]);
    record.fTempo = NSTrasko::LoadUInt32BE(bytes + 12);
    const uint32_t count = std::min<uint32_t>(record.fSliceCount, TVEKAppChunk::kMaxSlices);
    for (uint32_t i = 0; i < count; ++i)
        DecodeVEKAppChunkSlice(bytes + TVEKAppChunk::kHeadSize + TVEKAppChunk::kSliceSize * i, record.fSlices[i]);
}

void EncodeVEKAppChunk(const TVEKAppChunk& record, uint8_t* bytes)
{
    // The fields end at byte 15 while the slices start at 1016; this clears the gap and the unused
    // entries. The buffer must hold all 13016 bytes.
    std::memset(bytes, 0, TVEKAppChunk::kDataSize);
    NSTrasko::StoreUInt32BE(record.fMagic, bytes);
    record.fVersion.ToMajorMinorBytes(bytes + 4);
    NSTrasko::StoreUInt32BE(record.fLoopLength, bytes + 6);
    bytes[10] = uint8_t(record.fSliceCount >> 8);
    bytes[11] = uint8_t(record.fSliceCount);
    NSTrasko::StoreUInt32BE(record.fTempo, bytes + 12);
    const uint32_t count = std::min<uint32_t>(record.fSliceCount, TVEKAppChunk::kMaxSlices);
    for (uint32_t i = 0; i < count; ++i)
        EncodeVEKAppChunkSlice(record.fSlices[i], bytes + TVEKAppChunk::kHeadSize + TVEKAppChunk::kSliceSize * i);
}
