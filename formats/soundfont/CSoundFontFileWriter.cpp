/*
 * Builds the two descriptive lists of a SoundFont bank, its texts and its preset, instrument and
 * sample records. Both lists are written the same way: the parent opens the list, a nested writer
 * fills it, and the parent closes it with the position the nested writer reached. The records are
 * plain byte arrays made by the static builders, joined into one chunk per record kind. They refer
 * to each other by index, so the order in which WriteHydra appends them decides whether the bank
 * reads correctly.
 */
#include "formats/soundfont/CSoundFontFileWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/soundfont/SoundFontBank.h"
#include "formats/soundfont/SoundFontBankFiles.h"

namespace NSTrasko {

namespace {

constexpr int16_t kLeftPan = -500;
constexpr int16_t kRightPan = 500;
// WriteHydra computes the zones' generator indices from this, so it must equal the number of
// generators pushed for each sample.
constexpr uint16_t kGeneratorsPerZone = 3; // key range, pan, sample

// Adds no terminator, so the record must be zero-filled beforehand. A name that fills the field
// ends without a zero.
void CopyName(const std::string& name, uint8_t* field)
{
    std::memcpy(field, name.data(), std::min(name.size(), kSoundFontNameSize));
}

} // namespace

void CSoundFontFileWriter::WriteInfoList(const std::string& name, const std::string& creationDate,
                                         const std::string& engineers, const std::string& product,
                                         const std::string& copyright, const std::string& comments)
{
    const CIFFChunkInfo list = BeginList(kSoundFontInfoListType);
    int64_t length = 0;
    {
        // The nested writer lives only in this block. Its position is saved before it is
        // destroyed, because the parent needs that length to close the list.
        CSoundFontFileWriter info(*this, list);
        const uint8_t version[4] = {2, 0, 0, 0};
        info.WriteChunk(MakeFourCharCode("ifil"), 4, version);
        // The size of 8 takes in the literal's terminating zero.
        info.WriteChunk(MakeFourCharCode("isng"), 8, "EMU8000");
        info.WriteInfoString(MakeFourCharCode("INAM"), name);
        info.WriteInfoString(MakeFourCharCode("ICRD"), creationDate);
        info.WriteInfoString(MakeFourCharCode("IENG"), engineers);
        info.WriteInfoString(MakeFourCharCode("IPRD"), product);
        info.WriteInfoString(MakeFourCharCode("ICOP"), copyright);
        info.WriteInfoString(MakeFourCharCode("ICMT"), comments);
        length = info.GetMedia()->GetPosition();
    }
    EndChunk(list, length);
}

void CSoundFontFileWriter::WriteInfoString(uint32_t id, const std::string& text)
{
    if (text.empty())
        return;
    std::string bytes = text.substr(0, kSoundFontMaxTextLength);
    bytes.push_back('\0');
    // "Loop" takes 5 bytes with its zero and is padded to 6. The padding is part of the stated
    // chunk size.
    if (bytes.size() % 2 != 0)
        bytes.push_back('\0');
    WriteChunk(id, int64_t(bytes.size()), bytes.data());
}

// The calls name N explicitly because it cannot be deduced from a braced list. Records are joined
// without gaps, so the chunk's size is the record count times N.
template <size_t N>
void CSoundFontFileWriter::WriteRecords(uint32_t id, const std::vector<std::array<uint8_t, N>>& records)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * N);
    for (const auto& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    WriteChunk(id, int64_t(bytes.size()), bytes.data());
}

// The sub-chunks follow the order the format fixes. Each record kind ends with a terminal record,
// and where records hold a start index, an entry's range ends where the next entry's begins, so
// the terminal one closes the last real range.
void CSoundFontFileWriter::WriteHydra(const std::string& name, const CSoundFontSampleParamList& samples)
{
    const uint16_t count = static_cast<uint16_t>(samples.size());
    const CIFFChunkInfo list = BeginList(kSoundFontHydraListType);
    int64_t length = 0;
    {
        CSoundFontFileWriter hydra(*this, list);
        // The preset starts at bag 0 and the terminal record at bag 1, which gives the preset
        // exactly one zone.
        hydra.WriteRecords<38>(MakeFourCharCode("phdr"),
                               {MakePresetHeader(name, 0, 0, 0), MakePresetHeader("EOP", 0, 0, 1)});
        hydra.WriteRecords<4>(MakeFourCharCode("pbag"), {MakeBag(0, 0), MakeBag(1, 0)});
        hydra.WriteRecords<10>(MakeFourCharCode("pmod"), {MakeModulator(0, 0, 0, 0, 0)});
        // The preset's only generator selects instrument 0, the one written below.
        hydra.WriteRecords<4>(MakeFourCharCode("pgen"),
                              {MakeGenerator(kSoundFontGenerator_Instrument, 0), MakeGenerator(0, 0)});
        // The terminal record's bag index is the sample count, so the instrument owns the zones 0
        // to count - 1.
        hydra.WriteRecords<22>(MakeFourCharCode("inst"),
                               {MakeInstrumentHeader(name, 0), MakeInstrumentHeader("EOI", count)});

        std::vector<TBagRecord> bags;
        std::vector<TGeneratorRecord> generators;
        std::vector<TSampleHeaderRecord> headers;
        for (uint16_t j = 0; j < count; ++j) {
            const CSoundFontSampleParams& sample = samples[j];
            // Zone j starts at generator 3 * j, so the third sample's zone begins at index 6.
            bags.push_back(MakeBag(uint16_t(kGeneratorsPerZone * j), 0));
            int16_t pan = 0;
            uint16_t link = 0;
            // Stereo halves must be neighbours in the list, left before right: a left sample at 4
            // links to 5 and the right one at 5 links back to 4. Other types stay centred with
            // link 0.
            if (sample.fSampleType == kSoundFontSample_Left) {
                pan = kLeftPan;
                link = uint16_t(j + 1);
            } else if (sample.fSampleType == kSoundFontSample_Right) {
                pan = kRightPan;
                link = uint16_t(j - 1);
            }
            // The order within a zone matters: the format wants the key range first and the sample
            // last, as the sample generator ends the zone.
            generators.push_back(MakeRangeGenerator(kSoundFontGenerator_KeyRange, sample.fRootKey, sample.fHighKey));
            // The cast keeps the two's complement bits, so -500 is stored as 0xFE0C.
            generators.push_back(MakeGenerator(kSoundFontGenerator_Pan, uint16_t(pan)));
            generators.push_back(MakeGenerator(kSoundFontGenerator_SampleID, j));
            // The loop points repeat the start and end, so the loop spans the whole sample. The
            // root key is also the zone's low key, so the lowest key plays the sample at its
            // original pitch.
            headers.push_back(MakeSampleHeader(sample.fName, sample.fStart, sample.fEnd, sample.fStart, sample.fEnd,
                                               sample.fSampleRate, sample.fRootKey, 0, link,
                                               uint16_t(sample.fSampleType)));
        }
        // Closes the last zone's range: four samples give index 12, which is where the terminal
        // generator lands.
        bags.push_back(MakeBag(uint16_t(kGeneratorsPerZone * count), 0));
        generators.push_back(MakeGenerator(0, 0));
        headers.push_back(MakeSampleHeader("EOS", 0, 0, 0, 0, 0, 0, 0, 0, 0));
        hydra.WriteRecords<4>(MakeFourCharCode("ibag"), bags);
        hydra.WriteRecords<10>(MakeFourCharCode("imod"), {MakeModulator(0, 0, 0, 0, 0)});
        hydra.WriteRecords<4>(MakeFourCharCode("igen"), generators);
        hydra.WriteRecords<46>(MakeFourCharCode("shdr"), headers);
        length = hydra.GetMedia()->GetPosition();
    }
    EndChunk(list, length);
}

// The bag index is the preset's first zone, and its zones run up to the bag index of the next
// preset header.
TPresetHeaderRecord CSoundFontFileWriter::MakePresetHeader(const std::string& name, uint16_t preset, uint16_t bank,
                                                           uint16_t bagIndex)
{
    TPresetHeaderRecord record{};
    CopyName(name, record.data());
    StoreUInt16LE(preset, record.data() + 20);
    StoreUInt16LE(bank, record.data() + 22);
    StoreUInt16LE(bagIndex, record.data() + 24); // library, genre and morphology stay 0
    return record;
}

TInstrumentHeaderRecord CSoundFontFileWriter::MakeInstrumentHeader(const std::string& name, uint16_t bagIndex)
{
    TInstrumentHeaderRecord record{};
    CopyName(name, record.data());
    StoreUInt16LE(bagIndex, record.data() + 20);
    return record;
}

// Both indices are where the zone's entries start, in the generator and modulator lists of the
// same level, preset or instrument.
TBagRecord CSoundFontFileWriter::MakeBag(uint16_t generatorIndex, uint16_t modulatorIndex)
{
    TBagRecord record{};
    StoreUInt16LE(generatorIndex, record.data());
    StoreUInt16LE(modulatorIndex, record.data() + 2);
    return record;
}

// Called with zeros alone here, to make the terminal record that stands in each otherwise empty
// modulator list.
TModulatorRecord CSoundFontFileWriter::MakeModulator(uint16_t source, uint16_t destination, uint16_t amount,
                                                     uint16_t amountSource, uint16_t transform)
{
    TModulatorRecord record{};
    StoreUInt16LE(source, record.data());
    StoreUInt16LE(destination, record.data() + 2);
    StoreUInt16LE(amount, record.data() + 4);
    StoreUInt16LE(amountSource, record.data() + 6);
    StoreUInt16LE(transform, record.data() + 8);
    return record;
}

TGeneratorRecord CSoundFontFileWriter::MakeGenerator(uint16_t op, uint16_t amount)
{
    TGeneratorRecord record{};
    StoreUInt16LE(op, record.data());
    StoreUInt16LE(amount, record.data() + 2);
    return record;
}

TGeneratorRecord CSoundFontFileWriter::MakeRangeGenerator(uint16_t op, uint8_t low, uint8_t high)
{
    // The low key goes in the low byte, which little-endian storage puts first: keys 60 to 72 give
    // 0x483C, stored as 3C 48.
    return MakeGenerator(op, uint16_t(low | (high << 8)));
}

// Start, end and loop points are all absolute positions in the bank's sample data, so the loop
// points are not relative to the sample's start.
TSampleHeaderRecord CSoundFontFileWriter::MakeSampleHeader(const std::string& name, uint32_t start, uint32_t end,
                                                           uint32_t loopStart, uint32_t loopEnd, uint32_t sampleRate,
                                                           uint8_t rootKey, int8_t pitchCorrection, uint16_t link,
                                                           uint16_t type)
{
    TSampleHeaderRecord record{};
    uint8_t* b = record.data();
    CopyName(name, b);
    StoreUInt32LE(start, b + 20);
    StoreUInt32LE(end, b + 24);
    StoreUInt32LE(loopStart, b + 28);
    StoreUInt32LE(loopEnd, b + 32);
    StoreUInt32LE(sampleRate, b + 36);
    b[40] = rootKey;
    // The cast keeps the sign bits, so a correction of -5 is stored as 251.
    b[41] = static_cast<uint8_t>(pitchCorrection);
    StoreUInt16LE(link, b + 42);
    StoreUInt16LE(type, b + 44);
    return record;
}

} // namespace NSTrasko
