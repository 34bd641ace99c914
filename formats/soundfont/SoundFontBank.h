#pragma once
// A SoundFont 2 bank in memory: the INFO texts and the nine articulation lists of the 'pdta'
// list, in two forms. TSoundFontBankDescription holds the lists without their terminal records
// and no sample data; CSoundFontBank holds the lists exactly as a file does, terminals
// included, and the whole 16-bit sample data.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CWaveSampleInfo.h"

namespace NSCorvel {
class CShortName;
}

namespace NSTrasko {

class CMedia;

struct TSoundFontPresetHeader
{
    std::u16string fName; // at most 20 bytes on file
    uint16_t fPreset{0};
    uint16_t fBank{0};
    uint16_t fBagIndex{0}; // first zone in the preset bag list
    bool operator==(const TSoundFontPresetHeader&) const = default;
};

struct TSoundFontInstrumentHeader
{
    std::u16string fName;
    uint16_t fBagIndex{0};
    bool operator==(const TSoundFontInstrumentHeader&) const = default;
};

// One zone: its first generator and first modulator in the lists of the same level.
struct TSoundFontBag
{
    uint16_t fGeneratorIndex{0};
    uint16_t fModulatorIndex{0};
    bool operator==(const TSoundFontBag&) const = default;
};

struct TSoundFontModulator
{
    uint16_t fSource{0};
    uint32_t fDestination{0}; // 16 bits on file
    int16_t fAmount{0};
    uint16_t fAmountSource{0};
    uint32_t fTransform{0}; // 16 bits on file
    bool operator==(const TSoundFontModulator&) const = default;
};

struct TSoundFontRange
{
    uint8_t fLow{0};
    uint8_t fHigh{0};
};

struct TSoundFontGenerator
{
    uint32_t fOperator{0}; // 16 bits on file
    uint16_t fAmount{0};

    int16_t GetSignedAmount() const { return static_cast<int16_t>(fAmount); }
    uint16_t GetUnsignedAmount() const { return fAmount; }
    TSoundFontRange GetRange() const { return {uint8_t(fAmount & 0xFF), uint8_t(fAmount >> 8)}; }
    bool operator==(const TSoundFontGenerator&) const = default;
};

struct TSoundFontSampleHeader
{
    std::u16string fName;
    uint32_t fStart{0}; // first point, counted from the start of the sample data
    uint32_t fEnd{0};   // point after the last one
    uint32_t fLoopStart{0};
    uint32_t fLoopEnd{0}; // point after the loop
    uint32_t fSampleRate{0};
    uint8_t fOriginalPitch{0};
    int8_t fPitchCorrection{0}; // cents
    uint16_t fSampleLink{0};    // the other side of a stereo pair
    uint32_t fSampleType{0};    // 16 bits on file
    bool operator==(const TSoundFontSampleHeader&) const = default;
};

enum ESoundFontSampleType : uint32_t {
    kSoundFontSample_Mono = 1,
    kSoundFontSample_Right = 2,
    kSoundFontSample_Left = 4,
    kSoundFontSample_Linked = 8,
    kSoundFontSample_ROM = 0x8000,
};

enum ESoundFontGenerator : uint32_t {
    kSoundFontGenerator_Pan = 17,
    kSoundFontGenerator_Instrument = 41,
    kSoundFontGenerator_KeyRange = 43,
    kSoundFontGenerator_SampleID = 53,
    kSoundFontGenerator_EndOperator = 60,
};

constexpr size_t kSoundFontMaxTextLength = 255;
constexpr size_t kSoundFontMaxCommentLength = 65535;

// The INFO fields and the nine lists, as both forms hold them.
struct TSoundFontBankContent
{
    uint16_t fVersionMajor{2};
    uint16_t fVersionMinor{1};
    std::u16string fSoundEngine;
    std::u16string fBankName;
    std::u16string fROMName;
    uint16_t fROMVersionMajor{0};
    uint16_t fROMVersionMinor{0};
    std::u16string fCreationDate;
    std::u16string fEngineers;
    std::u16string fProduct;
    std::u16string fLegalNotice;
    std::u16string fComments;
    std::u16string fSoftware;
    std::vector<TSoundFontPresetHeader> fPresetHeaders;
    std::vector<TSoundFontBag> fPresetBags;
    std::vector<TSoundFontModulator> fPresetModulators;
    std::vector<TSoundFontGenerator> fPresetGenerators;
    std::vector<TSoundFontInstrumentHeader> fInstrumentHeaders;
    std::vector<TSoundFontBag> fInstrumentBags;
    std::vector<TSoundFontModulator> fInstrumentModulators;
    std::vector<TSoundFontGenerator> fInstrumentGenerators;
    std::vector<TSoundFontSampleHeader> fSampleHeaders;

    bool operator==(const TSoundFontBankContent&) const = default;
};

// The lists without terminal records; no sample data.
class TSoundFontBankDescription : public TSoundFontBankContent
{
public:
    // The empty bank: "Empty bank" with one preset and one instrument of no zones.
    TSoundFontBankDescription();
    explicit TSoundFontBankDescription(TSoundFontBankContent content) : TSoundFontBankContent(std::move(content)) {}
    // The lenient reader: the lists are searched for, the sample data is not read.
    explicit TSoundFontBankDescription(CMedia& media);

    bool operator==(const TSoundFontBankDescription&) const = default;
};

// A whole bank as its file holds it, terminal records and sample data included.
class CSoundFontBank
{
public:
    CSoundFontBank() = default;
    // The strict reader: the file's fixed order, every required chunk, then IsValid.
    explicit CSoundFontBank(CMedia& media);
    virtual ~CSoundFontBank() = default;

    bool IsValid() const;

    const TSoundFontBankContent& GetContent() const { return fContent; }
    const std::vector<int16_t>& GetSampleData() const { return fSampleData; }

private:
    TSoundFontBankContent fContent;
    std::vector<int16_t> fSampleData;
};

bool IsValidSoundFontGenerator(int32_t op);
bool IsValidSoundFontSampleType(int32_t type);

inline uint32_t GetModulatorSourceIndex(uint16_t source) { return source & 0x7F; }
inline bool IsModulatorSourceController(uint16_t source) { return (source >> 7) & 1; }
inline uint32_t GetModulatorSourceDirection(uint16_t source) { return (source >> 8) & 1; }
inline uint32_t GetModulatorSourcePolarity(uint16_t source) { return (source >> 9) & 1; }
inline uint32_t GetModulatorSourceType(uint16_t source) { return source >> 10; }

// The loop block (points only when the loop lies inside the sample and is not empty) and the
// key block of a sample header.
void GetSampleLoopAndKey(const TSoundFontSampleHeader& header, TWaveLoopBlock& loop, TWaveKeyBlock& key);

// XFormatViolation with an empty message naming the object type "sound_font_file_format".
[[noreturn]] void ThrowSoundFontFormatViolation();
NSCorvel::CShortName ObjectTypeSoundFontFileFormat();

} // namespace NSTrasko
