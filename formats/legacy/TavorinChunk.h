#pragma once
// The 'Tavo' application chunk of the oldest document files (".tvr"): the document's settings
// and up to 1000 slices in one fixed-size record.
#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/FourCharCode.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t kTavorinChunkSignature = NSTrasko::MakeFourCharCode("Tavo");
constexpr uint32_t kTavorinChunkMagic = 0xD1DADED0;

struct TTavorinChunkSlice
{
    enum EState : uint32_t { kState_Normal = 0, kState_Muted = 1, kState_Locked = 2 };

    uint32_t fState{kState_Normal};
    uint8_t fSelected{0};
    uint32_t fPosition{0};
    uint16_t fLevel{0};
};

struct TTavorinChunk
{
    static constexpr size_t kDataSize = 8160;
    static constexpr size_t kHeadSize = 160;
    static constexpr size_t kSliceSize = 8;
    static constexpr uint32_t kMaxSlices = 1000;
    static constexpr uint32_t kStretchCount = 14;

    uint32_t fMagic{0};
    NSTrasko::CVersionNumber fVersion;
    uint16_t fNumerator{0};
    uint16_t fDenominator{0};
    uint32_t fBars{0};
    uint32_t fBeats{0};
    // Thousandths of a beat per minute.
    uint32_t fTempo{0};
    bool fFlag1{false};
    // Set when every slice is exported as a sample of its own.
    bool fExportSlicesSeparately{false};
    bool fSilenceSelected{false};
    // The stored tempo is the preview tempo.
    bool fTempoIsPreview{false};
    uint16_t fStretchIndex{0};
    // Sensitivity times 10.
    uint16_t fSensitivity{0};
    uint16_t fSliceCount{0};
};

using TTavorinChunkSlices = std::unique_ptr<TTavorinChunkSlice[]>;

// Reads the first APPL chunk of the media's FORM. The record's count may exceed what the slice
// array holds only in a rejected file: more than 1000 slices or a stretch index past the table
// is an XFormatViolation. A slice's state code is kept as stored, also one above 2.
void ReadTavorinChunk(NSTrasko::CMedia& media, TTavorinChunk& record, TTavorinChunkSlices& slices);
void DecodeTavorinChunk(const uint8_t* bytes, TTavorinChunk& record, TTavorinChunkSlice* slices);
void EncodeTavorinChunk(const TTavorinChunk& record, const TTavorinChunkSlice* slices, uint8_t* bytes);
// The stretch factor in thousandths of an index 0..13.
int16_t TavorinChunkStretchFactor(uint32_t index);
