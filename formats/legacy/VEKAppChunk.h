#pragma once
// The 'VEK ' application chunk of the older sliced-loop files (".vek"): the loop's length and
// tempo and up to 1000 slices, each a piece of the file's sample data with its place in the loop.
#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/FourCharCode.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kVEKAppChunkSignature = NSTrasko::MakeFourCharCode("VEK ");
constexpr uint32_t kVEKAppChunkMagic = 0xD1D1D1DA;

struct TVEKAppChunkSlice
{
    // First frame of the slice's audio in the file's sample data.
    uint32_t fStart{0};
    uint32_t fLength{0};
    // Place in the loop, in ticks of 1/960 quarter note.
    uint32_t fPosition{0};
};

struct TVEKAppChunk
{
    static constexpr size_t kDataSize = 13016;
    static constexpr size_t kHeadSize = 1016;
    static constexpr size_t kSliceSize = 12;
    static constexpr uint32_t kMaxSlices = 1000;
    static constexpr uint32_t kTicksPerBar = 3840;
    static constexpr uint32_t kTicksPerBeat = 960;

    uint32_t fMagic{0};
    NSTrasko::CVersionNumber fVersion;
    // Ticks of 1/960 quarter note.
    uint32_t fLoopLength{0};
    uint16_t fSliceCount{0};
    // Thousandths of a beat per minute.
    uint32_t fTempo{0};
    TVEKAppChunkSlice fSlices[kMaxSlices];
};

// Entries past the 1000th are neither read nor written.
void DecodeVEKAppChunk(const uint8_t* bytes, TVEKAppChunk& record);
void EncodeVEKAppChunk(const TVEKAppChunk& record, uint8_t* bytes);
void DecodeVEKAppChunkSlice(const uint8_t* bytes, TVEKAppChunkSlice& slice);
void EncodeVEKAppChunkSlice(const TVEKAppChunkSlice& slice, uint8_t* bytes);
