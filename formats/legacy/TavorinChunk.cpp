/*
 * Converts the 'Tavo' record between its 8160 big-endian bytes and TTavorinChunk with its slices.
 * Decoding and encoding mirror each other offset by offset, so a change to one must be made in the
 * other. ReadTavorinChunk fetches the chunk through the AIFF helpers, decodes it into memory of
 * its own, and hands the slices over only after the signature, magic, version, slice count and
 * stretch index have passed. The decoder rejects nothing itself; it only bounds its loop by the
 * 1000 entries of the record.
 */
#include "formats/legacy/TavorinChunk.h"

#include "formats/legacy/AIFFHelpers.h"
#include "formats/vek2/VEK2Errors.h"

#include "framework/CIFFReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kStretchFactors[TTavorinChunk::kStretchCount] = {1000, 1050, 1100, 1150, 1200, 1250, 1300,
                                                                   1400, 1500, 1600, 1700, 1800, 1900, 2000};

uint16_t Load16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

void Store16(uint32_t v, uint8_t* p)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

} // namespace

// Needs 8160 readable bytes and an array of 1000 slices. fSliceCount keeps the stored number even
// above 1000, so that ReadTavorinChunk can see and refuse it.
void DecodeTavorinChunk(const uint8_t* bytes, TTavorinChunk& record, TTavorinChunkSlice* slices)
{
    record.fMagic = NSTrasko::LoadUInt32BE(bytes);
    record.fVersion = NSTrasko::CVersionNumber::FromMajorMinorBytes(bytes + 4);
    record.fNumerator = bytes[6];
    record.fDenominator = bytes[7];
    // The bar count is split: low byte at 8, high byte at 22. 300 bars are stored as 44 at 8 and 1
    // at 22.
    record.fBars = uint32_t(bytes[22]) * 256 + bytes[8];
    record.fBeats = bytes[9];
    record.fTempo = NSTrasko::LoadUInt32BE(bytes + 10);
    record.fFlag1 = bytes[14] != 0;
    record.fExportSlicesSeparately = bytes[15] != 0;
    record.fSilenceSelected = bytes[16] != 0;
    record.fTempoIsPreview = bytes[17] != 0;
    record.fStretchIndex = Load16(bytes + 18);
    record.fSensitivity = Load16(bytes + 20);
    record.fSliceCount = Load16(bytes + 158);
    const uint32_t count = std::min<uint32_t>(record.fSliceCount, TTavorinChunk::kMaxSlices);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + TTavorinChunk::kHeadSize + TTavorinChunk::kSliceSize * i;
        TTavorinChunkSlice& slice = slices[i];
        // One byte holds two values: the top bit is the selection, the other seven the state, so
        // 0x81 is a selected, muted slice.
        slice.fSelected = (entry[0] & 0x80) ? 1 : 0;
        slice.fState = entry[0] & 0x7F;
        slice.fPosition = NSTrasko::LoadUInt32BE(entry + 1);
        slice.fLevel = Load16(entry + 6);
    }
}

void EncodeTavorinChunk(const TTavorinChunk& record, const TTavorinChunkSlice* slices, uint8_t* bytes)
{
    // Clears the bytes that no field below sets, such as 23 to 157, byte 5 of each slice entry and
    // the entries after the last slice.
    std::memset(bytes, 0, TTavorinChunk::kDataSize);
    NSTrasko::StoreUInt32BE(record.fMagic, bytes);
    record.fVersion.ToMajorMinorBytes(bytes + 4);
    bytes[6] = uint8_t(record.fNumerator);
    bytes[7] = uint8_t(record.fDenominator);
    bytes[8] = uint8_t(record.fBars);
    bytes[22] = uint8_t(record.fBars >> 8);
    bytes[9] = uint8_t(record.fBeats);
    NSTrasko::StoreUInt32BE(record.fTempo, bytes + 10);
    bytes[14] = record.fFlag1 ? 1 : 0;
    bytes[15] = record.fExportSlicesSeparately ? 1 : 0;
    bytes[16] = record.fSilenceSelected ? 1 : 0;
    bytes[17] = record.fTempoIsPreview ? 1 : 0;
    Store16(record.fStretchIndex, bytes + 18);
    Store16(record.fSensitivity, bytes + 20);
    Store16(record.fSliceCount, bytes + 158);
    const uint32_t count = std::min<uint32_t>(record.fSliceCount, TTavorinChunk::kMaxSlices);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = bytes + TTavorinChunk::kHeadSize + TTavorinChunk::kSliceSize * i;
        const TTavorinChunkSlice& slice = slices[i];
        entry[0] = uint8_t((slice.fState & 0x7F) | (slice.fSelected ? 0x80 : 0));
        NSTrasko::StoreUInt32BE(slice.fPosition, entry + 1);
        Store16(slice.fLevel, entry + 6);
    }
}

int16_t TavorinChunkStretchFactor(uint32_t index)
{
    // An index past the table gets the last factor: 20 gives 2000, as 13 does.
    return kStretchFactors[std::min(index, TTavorinChunk::kStretchCount - 1)];
}

void ReadTavorinChunk(NSTrasko::CMedia& media, TTavorinChunk& record, TTavorinChunkSlices& slices)
{
    // Emptied first, so that a read that throws leaves the caller without slices, though the
    // record may already be overwritten.
    slices.reset();
    NSTrasko::CIFFReader reader(media, kAIFFFormID);
    auto array = std::make_unique<TTavorinChunkSlice[]>(TTavorinChunk::kMaxSlices);
    // Zero-filled because the helper copies at most this many bytes; what a shorter chunk doesn't
    // supply decodes as zero.
    std::vector<uint8_t> buffer(TTavorinChunk::kDataSize, 0);
    uint32_t signature = 0;
    if (!ReadAIFFApplicationChunk(reader, signature, buffer.data(), buffer.size()))
        NSVEK2Errors::ThrowFormatViolation("couldn't read Tavorin chunk");
    if (signature != kTavorinChunkSignature)
        NSVEK2Errors::ThrowFormatViolation("bad Tavorin chunk signature");
    DecodeTavorinChunk(buffer.data(), record, array.get());
    if (record.fMagic != kTavorinChunkMagic)
        NSVEK2Errors::ThrowFormatViolation("bad Tavorin chunk magic");
    if (!record.fVersion.HasSameMajor(NSTrasko::kVersionNumber1_0))
        NSVEK2Errors::ThrowUnsupportedFormat("bad Tavorin chunk version");
    // The record has room for 1000 slices and the table for 14 stretches.
    if (record.fSliceCount > TTavorinChunk::kMaxSlices)
        NSVEK2Errors::ThrowFormatViolation("too many slices in Tavorin chunk");
    if (record.fStretchIndex >= TTavorinChunk::kStretchCount)
        NSVEK2Errors::ThrowFormatViolation("bad stretch in Tavorin chunk");
    slices = std::move(array);
}
