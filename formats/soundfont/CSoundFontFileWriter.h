#pragma once
// A little-endian RIFF writer with the SoundFont 2 record builders: the INFO list, the hydra of
// a bank of one preset over one instrument with a zone per sample, and the records themselves.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CIFFWriter2.h"

namespace NSTrasko {

// One sample of the bank being written.
struct CSoundFontSampleParams
{
    std::string fName{"Uninitialized"};
    uint32_t fStart{0}; // first point in the smpl chunk
    uint32_t fEnd{0};   // point after the last one
    uint32_t fSampleRate{0};
    uint8_t fRootKey{0}; // also the zone's low key
    uint8_t fHighKey{0};
    uint32_t fSampleType{1}; // 1 mono, 2 right, 4 left
};

// The samples in the order they were written.
using CSoundFontSampleParamList = std::vector<CSoundFontSampleParams>;

using TPresetHeaderRecord = std::array<uint8_t, 38>;
using TBagRecord = std::array<uint8_t, 4>;
using TModulatorRecord = std::array<uint8_t, 10>;
using TGeneratorRecord = std::array<uint8_t, 4>;
using TInstrumentHeaderRecord = std::array<uint8_t, 22>;
using TSampleHeaderRecord = std::array<uint8_t, 46>;

class CSoundFontFileWriter : public CRIFFWriter2
{
public:
    explicit CSoundFontFileWriter(CMedia& media) : CRIFFWriter2(media) {}
    CSoundFontFileWriter(CIFFWriter2& parent, const CIFFChunkInfo& chunk) : CRIFFWriter2(parent, chunk) {}
    ~CSoundFontFileWriter() override = default;

    // LIST 'INFO': version 2.0, "EMU8000", then INAM, ICRD, IENG, IPRD, ICOP and ICMT.
    void WriteInfoList(const std::string& name, const std::string& creationDate, const std::string& engineers,
                       const std::string& product, const std::string& copyright, const std::string& comments);
    // At most 255 characters and a zero, one more zero when that leaves the size odd; nothing
    // for an empty text.
    void WriteInfoString(uint32_t id, const std::string& text);
    // LIST 'pdta': one preset and one instrument named `name`, one zone per sample.
    void WriteHydra(const std::string& name, const CSoundFontSampleParamList& samples);

    // Each record is zero-filled first; names are copied with at most 20 bytes.
    static TPresetHeaderRecord MakePresetHeader(const std::string& name, uint16_t preset, uint16_t bank,
                                                uint16_t bagIndex);
    static TInstrumentHeaderRecord MakeInstrumentHeader(const std::string& name, uint16_t bagIndex);
    static TBagRecord MakeBag(uint16_t generatorIndex, uint16_t modulatorIndex);
    static TModulatorRecord MakeModulator(uint16_t source, uint16_t destination, uint16_t amount, uint16_t amountSource,
                                          uint16_t transform);
    static TGeneratorRecord MakeGenerator(uint16_t op, uint16_t amount);
    static TGeneratorRecord MakeRangeGenerator(uint16_t op, uint8_t low, uint8_t high);
    static TSampleHeaderRecord MakeSampleHeader(const std::string& name, uint32_t start, uint32_t end,
                                                uint32_t loopStart, uint32_t loopEnd, uint32_t sampleRate,
                                                uint8_t rootKey, int8_t pitchCorrection, uint16_t link, uint16_t type);

private:
    template <size_t N>
    void WriteRecords(uint32_t id, const std::vector<std::array<uint8_t, N>>& records);
};

} // namespace NSTrasko
