/*
 * Converts SoundFont 2 banks between RIFF files and the in-memory lists. Reading goes from the
 * outer form to the INFO, sample data and 'pdta' lists; each list chunk is size-checked, read
 * whole and decoded record by record, and the cross-references are tested only once all lists are
 * present. The strict and lenient constructors share ReadInfoList and ReadHydra, whose flag
 * decides what is required and whether terminals stay. Writing runs the other way from a
 * description without terminals: WriteRecords appends one to each list, filled from the sizes of
 * the lists it points into. Malformed input ends in an exception, not in a partial result.
 */
#include "formats/soundfont/SoundFontBankFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "base/TextConversion.h"
#include "formats/soundfont/CSoundFontFileWriter.h"
#include "framework/CIFFReader2.h"
#include "framework/CIFFWriter2.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

namespace {

constexpr uint32_t kVersionChunkID = MakeFourCharCode("ifil");
constexpr uint32_t kSoundEngineChunkID = MakeFourCharCode("isng");
constexpr uint32_t kBankNameChunkID = MakeFourCharCode("INAM");
constexpr uint32_t kROMNameChunkID = MakeFourCharCode("irom");
constexpr uint32_t kROMVersionChunkID = MakeFourCharCode("iver");
constexpr uint32_t kCreationDateChunkID = MakeFourCharCode("ICRD");
constexpr uint32_t kEngineersChunkID = MakeFourCharCode("IENG");
constexpr uint32_t kProductChunkID = MakeFourCharCode("IPRD");
constexpr uint32_t kCopyrightChunkID = MakeFourCharCode("ICOP");
constexpr uint32_t kCommentsChunkID = MakeFourCharCode("ICMT");
constexpr uint32_t kSoftwareChunkID = MakeFourCharCode("ISFT");
constexpr uint32_t kPresetHeadersChunkID = MakeFourCharCode("phdr");
constexpr uint32_t kPresetBagsChunkID = MakeFourCharCode("pbag");
constexpr uint32_t kPresetModulatorsChunkID = MakeFourCharCode("pmod");
constexpr uint32_t kPresetGeneratorsChunkID = MakeFourCharCode("pgen");
constexpr uint32_t kInstrumentHeadersChunkID = MakeFourCharCode("inst");
constexpr uint32_t kInstrumentBagsChunkID = MakeFourCharCode("ibag");
constexpr uint32_t kInstrumentModulatorsChunkID = MakeFourCharCode("imod");
constexpr uint32_t kInstrumentGeneratorsChunkID = MakeFourCharCode("igen");
constexpr uint32_t kSampleHeadersChunkID = MakeFourCharCode("shdr");

using TBytes = std::vector<uint8_t>;

// ---- Records

TSoundFontPresetHeader DecodePresetHeader(const uint8_t* b)
{
    // The name takes the first 20 bytes, so the numbers start at offset 20. Bytes from offset 26
    // on are not kept in the decoded header.
    return {SoundFontNameToUnicode(b), LoadUInt16LE(b + 20), LoadUInt16LE(b + 22), LoadUInt16LE(b + 24)};
}

TSoundFontBag DecodeBag(const uint8_t* b) { return {LoadUInt16LE(b), LoadUInt16LE(b + 2)}; }

TSoundFontModulator DecodeModulator(const uint8_t* b)
{
    // The values follow the field order of the struct. The amount is the one signed field, so its
    // 16 bits are reinterpreted: 0xFFFF becomes -1.
    return {LoadUInt16LE(b), LoadUInt16LE(b + 2), static_cast<int16_t>(LoadUInt16LE(b + 4)), LoadUInt16LE(b + 6),
            LoadUInt16LE(b + 8)};
}

TSoundFontGenerator DecodeGenerator(const uint8_t* b) { return {LoadUInt16LE(b), LoadUInt16LE(b + 2)}; }

TSoundFontInstrumentHeader DecodeInstrumentHeader(const uint8_t* b)
{
    return {SoundFontNameToUnicode(b), LoadUInt16LE(b + 20)};
}

TSoundFontSampleHeader DecodeSampleHeader(const uint8_t* b)
{
    TSoundFontSampleHeader h;
    h.fName = SoundFontNameToUnicode(b);
    h.fStart = LoadUInt32LE(b + 20);
    h.fEnd = LoadUInt32LE(b + 24);
    h.fLoopStart = LoadUInt32LE(b + 28);
    h.fLoopEnd = LoadUInt32LE(b + 32);
    h.fSampleRate = LoadUInt32LE(b + 36);
    h.fOriginalPitch = b[40];
    // The correction is a signed byte on file: 0xCE is -50, not 206.
    h.fPitchCorrection = static_cast<int8_t>(b[41]);
    h.fSampleLink = LoadUInt16LE(b + 42);
    h.fSampleType = LoadUInt16LE(b + 44);
    return h;
}

// The array type fixes the byte count, so the destination must have room for N bytes. WriteRecords
// gives each encoder a slot of one record size.
template <size_t N>
void Put(const std::array<uint8_t, N>& record, uint8_t* destination)
{
    std::memcpy(destination, record.data(), N);
}

std::string NameBytes(const std::u16string& name) { return NSTextPackage::UnicodeToANSI(name, '?'); }

void EncodePresetHeader(const TSoundFontPresetHeader& h, uint8_t* b)
{
    Put(CSoundFontFileWriter::MakePresetHeader(NameBytes(h.fName), h.fPreset, h.fBank, h.fBagIndex), b);
}

void EncodeBag(const TSoundFontBag& bag, uint8_t* b)
{
    Put(CSoundFontFileWriter::MakeBag(bag.fGeneratorIndex, bag.fModulatorIndex), b);
}

void EncodeModulator(const TSoundFontModulator& m, uint8_t* b)
{
    // Destination and transform are 32 bits in memory but 16 on file, so only their low halves are
    // written. Values that came from DecodeModulator fit and survive unchanged; the signed amount
    // keeps its bit pattern.
    Put(CSoundFontFileWriter::MakeModulator(m.fSource, uint16_t(m.fDestination), uint16_t(m.fAmount), m.fAmountSource,
                                            uint16_t(m.fTransform)),
        b);
}

void EncodeGenerator(const TSoundFontGenerator& g, uint8_t* b)
{
    Put(CSoundFontFileWriter::MakeGenerator(uint16_t(g.fOperator), g.fAmount), b);
}

void EncodeInstrumentHeader(const TSoundFontInstrumentHeader& h, uint8_t* b)
{
    Put(CSoundFontFileWriter::MakeInstrumentHeader(NameBytes(h.fName), h.fBagIndex), b);
}

void EncodeSampleHeader(const TSoundFontSampleHeader& h, uint8_t* b)
{
    Put(CSoundFontFileWriter::MakeSampleHeader(NameBytes(h.fName), h.fStart, h.fEnd, h.fLoopStart, h.fLoopEnd,
                                               h.fSampleRate, h.fOriginalPitch, h.fPitchCorrection, h.fSampleLink,
                                               uint16_t(h.fSampleType)),
        b);
}

// Moves the recorded key so that the correction lies in -50..50 and the tuning stays.
void NormalizePitchCorrection(TSoundFontSampleHeader& header)
{
    // A higher correction means a lower true root, so key 60 with +70 cents becomes key 59 with
    // -30, both meaning 59.3. An int8_t starts within -128..127, so one step is always enough: 127
    // ends at 27 and -128 at -28.
    int32_t correction = header.fPitchCorrection;
    while (correction > 50) {
        // Key 0 has no lower neighbour, and the unsigned decrement would wrap to 255.
        if (header.fOriginalPitch == 0)
            NSFrameworkErrors::ThrowFormatViolation();
        --header.fOriginalPitch;
        correction -= 100;
    }
    while (correction < -50) {
        // Keys stop at 127. A recorded key above that is refused here only when the correction
        // calls for a step up; with a correction already in range the key stays as read.
        if (header.fOriginalPitch >= 127)
            NSFrameworkErrors::ThrowFormatViolation();
        ++header.fOriginalPitch;
        correction += 100;
    }
    header.fPitchCorrection = static_cast<int8_t>(correction);
}

// ---- Reading

void Require(bool condition)
{
    if (!condition)
        ThrowSoundFontFormatViolation();
}

// The chunk's whole content. Its size was checked against the media when its header was read.
TBytes ReadSoundFontChunk(CIFFReader2& reader, const CIFFChunkInfo& chunk)
{
    TBytes bytes(static_cast<size_t>(chunk.GetContentSize()));
    reader.ReadChunkContent(chunk, bytes.data());
    return bytes;
}

// Appends every record of a list chunk, the terminal too unless dropTerminal.
template <typename Record>
void DecodeList(const TBytes& bytes, int64_t recordSize, bool dropTerminal, std::vector<Record>& list,
                Record (*decode)(const uint8_t*))
{
    size_t count = bytes.size() / size_t(recordSize);
    // The count test keeps an empty chunk from wrapping to a huge number. With 4-byte records, 12
    // bytes hold three records, of which the lenient reader keeps two.
    if (dropTerminal && count > 0)
        --count;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        list.push_back(decode(bytes.data() + i * size_t(recordSize)));
}

// A list chunk of at least `minimum` bytes and whole records, required.
TBytes ReadListChunk(CIFFReader2& reader, uint32_t id, int64_t recordSize, int64_t minimum)
{
    CIFFChunkInfo chunk;
    // A missing list is an error for both readers, even where an empty one is accepted.
    Require(reader.FindChunk(id, chunk));
    const int64_t size = chunk.GetContentSize();
    // Tested before the content is read. DecodeList divides by the record size and would silently
    // ignore a partial record at the end.
    Require(size >= minimum && size % recordSize == 0);
    return ReadSoundFontChunk(reader, chunk);
}

// An INFO text of at most maxBytes bytes of content: the bytes up to the first zero, the last
// byte of the buffer forced to zero.
std::u16string ReadInfoText(CIFFReader2& reader, const CIFFChunkInfo& chunk, int64_t maxBytes)
{
    // Refuses an oversized text before a buffer is allocated for it.
    Require(chunk.GetContentSize() <= maxBytes);
    TBytes bytes = ReadSoundFontChunk(reader, chunk);
    // Growing the buffer to the full limit supplies the terminator that a short or empty chunk may
    // lack. A text that fills the whole limit loses its last byte to the zero below, so the string
    // constructor cannot run past the end.
    bytes.resize(size_t(maxBytes), 0);
    bytes.back() = 0;
    return NSTextPackage::ANSIToUnicode(std::string(reinterpret_cast<const char*>(bytes.data())));
}

void ReadVersion(CIFFReader2& reader, const CIFFChunkInfo& chunk, uint16_t& major, uint16_t& minor)
{
    // The exact size keeps both loads inside the buffer.
    Require(chunk.GetContentSize() == 4);
    const TBytes bytes = ReadSoundFontChunk(reader, chunk);
    major = LoadUInt16LE(bytes.data());
    minor = LoadUInt16LE(bytes.data() + 2);
}

// One row of the table that lets ReadInfoList handle the text chunks in a single loop: which chunk
// goes into which field, and under what limits.
struct TInfoText
{
    uint32_t fID;
    // A pointer to member, so the same constant row serves whichever content object is being
    // filled.
    std::u16string TSoundFontBankContent::*fField;
    int64_t fMaxBytes;
    bool fRequiredWhenStrict;
};

// Only the comments have their own, separate size limit. The version chunks are absent because
// they hold two numbers and not a text.
constexpr TInfoText kInfoTexts[] = {
    {kSoundEngineChunkID, &TSoundFontBankContent::fSoundEngine, kSoundFontMaxInfoTextBytes, true},
    {kBankNameChunkID, &TSoundFontBankContent::fBankName, kSoundFontMaxInfoTextBytes, true},
    {kROMNameChunkID, &TSoundFontBankContent::fROMName, kSoundFontMaxInfoTextBytes, false},
    {kCreationDateChunkID, &TSoundFontBankContent::fCreationDate, kSoundFontMaxInfoTextBytes, false},
    {kEngineersChunkID, &TSoundFontBankContent::fEngineers, kSoundFontMaxInfoTextBytes, false},
    {kProductChunkID, &TSoundFontBankContent::fProduct, kSoundFontMaxInfoTextBytes, false},
    {kCopyrightChunkID, &TSoundFontBankContent::fLegalNotice, kSoundFontMaxInfoTextBytes, false},
    {kCommentsChunkID, &TSoundFontBankContent::fComments, kSoundFontMaxCommentBytes, false},
    {kSoftwareChunkID, &TSoundFontBankContent::fSoftware, kSoundFontMaxInfoTextBytes, false},
};

// The INFO list: each sub-chunk looked up by id; the strict reader requires ifil, isng and INAM.
void ReadInfoList(CIFFReader2& info, TSoundFontBankContent& content, bool strict)
{
    // Reused for each lookup; its value counts only after FindChunk has returned true.
    CIFFChunkInfo chunk;
    if (info.FindChunk(kVersionChunkID, chunk))
        ReadVersion(info, chunk, content.fVersionMajor, content.fVersionMinor);
    else
        Require(!strict);
    // Optional for both readers; when absent, both numbers stay as they were, zero in a new
    // content.
    if (info.FindChunk(kROMVersionChunkID, chunk))
        ReadVersion(info, chunk, content.fROMVersionMajor, content.fROMVersionMinor);
    for (const TInfoText& text : kInfoTexts) {
        // An absent optional text leaves its field untouched. Both callers pass a new content, so
        // the field is then empty.
        if (info.FindChunk(text.fID, chunk))
            content.*text.fField = ReadInfoText(info, chunk, text.fMaxBytes);
        else
            Require(!(strict && text.fRequiredWhenStrict));
    }
}

// The nine lists of 'pdta'; the strict reader keeps the terminals and tests preset generators,
// the lenient one drops them and tests sample types.
void ReadHydra(CIFFReader2& hydra, TSoundFontBankContent& c, bool strict)
{
    const bool drop = !strict;
    // Header lists need two records in either mode, a real header and the terminal. The other
    // lists may be empty when strict, while the lenient reader asks for at least one record so
    // that there is a terminal to drop.
    DecodeList(ReadListChunk(hydra, kPresetHeadersChunkID, kSoundFontPresetHeaderSize, 2 * kSoundFontPresetHeaderSize),
               kSoundFontPresetHeaderSize, drop, c.fPresetHeaders, DecodePresetHeader);
    // An empty bag list gets through here in strict mode, but HeadersFit refuses it later through
    // IsValid.
    DecodeList(ReadListChunk(hydra, kPresetBagsChunkID, kSoundFontBagSize, strict ? 0 : kSoundFontBagSize),
               kSoundFontBagSize, drop, c.fPresetBags, DecodeBag);
    DecodeList(
        ReadListChunk(hydra, kPresetModulatorsChunkID, kSoundFontModulatorSize, strict ? 0 : kSoundFontModulatorSize),
        kSoundFontModulatorSize, drop, c.fPresetModulators, DecodeModulator);
    DecodeList(
        ReadListChunk(hydra, kPresetGeneratorsChunkID, kSoundFontGeneratorSize, strict ? 0 : kSoundFontGeneratorSize),
        kSoundFontGeneratorSize, drop, c.fPresetGenerators, DecodeGenerator);
    DecodeList(ReadListChunk(hydra, kInstrumentHeadersChunkID, kSoundFontInstrumentHeaderSize,
                             2 * kSoundFontInstrumentHeaderSize),
               kSoundFontInstrumentHeaderSize, drop, c.fInstrumentHeaders, DecodeInstrumentHeader);
    DecodeList(ReadListChunk(hydra, kInstrumentBagsChunkID, kSoundFontBagSize, strict ? 0 : kSoundFontBagSize),
               kSoundFontBagSize, drop, c.fInstrumentBags, DecodeBag);
    DecodeList(ReadListChunk(hydra, kInstrumentModulatorsChunkID, kSoundFontModulatorSize,
                             strict ? 0 : kSoundFontModulatorSize),
               kSoundFontModulatorSize, drop, c.fInstrumentModulators, DecodeModulator);
    DecodeList(ReadListChunk(hydra, kInstrumentGeneratorsChunkID, kSoundFontGeneratorSize,
                             strict ? 0 : kSoundFontGeneratorSize),
               kSoundFontGeneratorSize, drop, c.fInstrumentGenerators, DecodeGenerator);
    DecodeList(ReadListChunk(hydra, kSampleHeadersChunkID, kSoundFontSampleHeaderSize,
                             strict ? 0 : kSoundFontSampleHeaderSize),
               kSoundFontSampleHeaderSize, drop, c.fSampleHeaders, DecodeSampleHeader);

    // The terminal is still in the list and is tested as well; the zero record that the writer
    // appends passes, as operator 0 is valid.
    if (strict) {
        for (const TSoundFontGenerator& generator : c.fPresetGenerators)
            Require(IsValidSoundFontGenerator(static_cast<int32_t>(generator.fOperator)));
    }
    // Runs after decoding and changes the headers in place, so the stored key and correction can
    // differ from the file's. The type test relies on the terminal being gone already: the one
    // written by WriteSoundFontSampleHeaders has type 0, which IsValidSoundFontSampleType refuses.
    for (TSoundFontSampleHeader& header : c.fSampleHeaders) {
        NormalizePitchCorrection(header);
        if (!strict)
            Require(IsValidSoundFontSampleType(static_cast<int32_t>(header.fSampleType)));
    }
}

// The lenient structural test on lists without terminals. Bag lists may be empty.
template <typename Header>
void RequireHeadersFit(const std::vector<Header>& headers, size_t bagCount, bool strictlyIncreasing)
{
    // One header is enough here, unlike in HeadersFit, because the terminal has been dropped.
    Require(!headers.empty() && headers.front().fBagIndex == 0);
    for (size_t i = 1; i < headers.size(); ++i) {
        const uint16_t previous = headers[i - 1].fBagIndex;
        // Starts 0, 0 mean that the first header owns no zone, which is accepted for instruments
        // and refused for presets. The last header has no follower to compare with, so even a last
        // preset may be without zones.
        Require(strictlyIncreasing ? headers[i].fBagIndex > previous : headers[i].fBagIndex >= previous);
    }
    // A start equal to the bag count means no zones: with an empty bag list the single start 0
    // passes.
    Require(headers.back().fBagIndex <= bagCount);
}

void RequireBagsFit(const std::vector<TSoundFontBag>& bags, size_t generatorCount, size_t modulatorCount)
{
    // The same rule as BagsFit, but it throws. Equal neighbours are fine: the earlier zone then
    // has no generators or no modulators of its own.
    for (size_t i = 1; i < bags.size(); ++i)
        Require(bags[i].fGeneratorIndex >= bags[i - 1].fGeneratorIndex &&
                bags[i].fModulatorIndex >= bags[i - 1].fModulatorIndex);
    // An index equal to the list size is allowed, since it describes a last zone that has nothing
    // of that kind. The order tested above makes the last bag the largest.
    if (!bags.empty())
        Require(bags.back().fGeneratorIndex <= generatorCount && bags.back().fModulatorIndex <= modulatorCount);
}

// ---- Writing

// A text chunk: at most maxBytes bytes of the ANSI text and one zero byte; the writer pads.
int64_t WriteInfoText(CRIFFWriter2& writer, uint32_t id, const std::u16string& text, size_t maxBytes)
{
    std::string bytes = NSTextPackage::UnicodeToANSI(text, '?');
    // The limit applies to the converted bytes, and the zero comes on top of it: a 300-byte text
    // with a limit of 255 gives a chunk of 256. Cutting after the zero was added could remove it.
    bytes.resize(std::min(bytes.size(), maxBytes));
    bytes.push_back('\0');
    return writer.WriteChunk(id, int64_t(bytes.size()), bytes.data());
}

int64_t WriteVersion(CRIFFWriter2& writer, uint32_t id, uint16_t major, uint16_t minor)
{
    uint8_t bytes[4];
    // Low byte first whatever the host's order, matching ReadVersion: version 2.1 becomes 02 00 01
    // 00.
    StoreUInt16LE(major, bytes);
    StoreUInt16LE(minor, bytes + 2);
    return writer.WriteChunk(id, 4, bytes);
}

// Writes a list opened with Begin…, with its content written by `content`, and closes it.
int64_t WriteList(CRIFFWriter2& writer, uint32_t type, const std::function<void(CRIFFWriter2&)>& content)
{
    // The list's size is unknown until its content has been written, so the list is opened first
    // and closed with the measured length. The returned value is the distance from the start of
    // the list to the position after closing.
    const CIFFChunkInfo list = writer.BeginList(type);
    int64_t length = 0;
    {
        CRIFFWriter2 inner(writer, list);
        content(inner);
        // Must be read while the inner writer still exists, and only after the content has been
        // written, because it becomes the length passed to EndChunk.
        length = inner.GetMedia()->GetPosition();
    }
    writer.EndChunk(list, length);
    return writer.GetMedia()->GetPosition() - list.GetStart();
}

void WriteSoundFontInfoList(CRIFFWriter2& writer, const TSoundFontBankDescription& d)
{
    WriteList(writer, kSoundFontInfoListType, [&](CRIFFWriter2& info) {
        WriteVersion(info, kVersionChunkID, d.fVersionMajor, d.fVersionMinor);
        WriteInfoText(info, kSoundEngineChunkID, d.fSoundEngine, kSoundFontMaxTextLength);
        WriteInfoText(info, kBankNameChunkID, d.fBankName, kSoundFontMaxTextLength);
        // The ROM version goes with the ROM name: when the name is empty, neither chunk is
        // written.
        if (!d.fROMName.empty()) {
            WriteInfoText(info, kROMNameChunkID, d.fROMName, kSoundFontMaxTextLength);
            WriteVersion(info, kROMVersionChunkID, d.fROMVersionMajor, d.fROMVersionMinor);
        }
        const std::pair<uint32_t, const std::u16string*> optional[] = {
            {kCreationDateChunkID, &d.fCreationDate}, {kEngineersChunkID, &d.fEngineers},
            {kProductChunkID, &d.fProduct},           {kCopyrightChunkID, &d.fLegalNotice},
            {kCommentsChunkID, &d.fComments},         {kSoftwareChunkID, &d.fSoftware}};
        // Empty texts get no chunk, and on reading an absent chunk leaves the field empty again,
        // so the result is the same. Comments alone get the longer limit.
        for (const auto& [id, text] : optional)
            if (!text->empty())
                WriteInfoText(info, id, *text,
                              id == kCommentsChunkID ? kSoundFontMaxCommentLength : kSoundFontMaxTextLength);
    });
}

void WriteSoundFontSampleDataList(CRIFFWriter2& writer, const std::vector<int16_t>& points)
{
    WriteList(writer, kSoundFontSampleDataListType, [&](CRIFFWriter2& data) {
        // Leaves a list without a sample chunk. The list itself must still be there, as the strict
        // reader requires it between INFO and 'pdta'.
        if (points.empty())
            return;
        TBytes bytes(points.size() * 2);
        // Stores each point byte by byte, so the file is little-endian on any host: -2 becomes FE
        // FF.
        for (size_t i = 0; i < points.size(); ++i)
            StoreUInt16LE(uint16_t(points[i]), bytes.data() + 2 * i);
        data.WriteChunk(kSoundFontSampleChunkID, int64_t(bytes.size()), bytes.data());
    });
}

// One list chunk built whole in a zero-filled buffer: every record, then the terminal.
template <typename Record>
void WriteRecords(CRIFFWriter2& writer, uint32_t id, const std::vector<Record>& records, int64_t recordSize,
                  void (*encode)(const Record&, uint8_t*), const std::function<void(uint8_t*)>& terminal)
{
    // The extra slot is the terminal's. Two bags of 4 bytes give a 12-byte buffer with the
    // terminal at offset 8, and the zero fill makes it a complete record even if nothing else is
    // stored there.
    TBytes bytes((records.size() + 1) * size_t(recordSize), 0);
    for (size_t i = 0; i < records.size(); ++i)
        encode(records[i], bytes.data() + i * size_t(recordSize));
    // Callers pass {} when an all-zero terminal will do; calling an empty std::function would
    // throw.
    if (terminal)
        terminal(bytes.data() + records.size() * size_t(recordSize));
    writer.WriteChunk(id, int64_t(bytes.size()), bytes.data());
}

void WriteSoundFontPresetHeaders(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    // A preset's zones end where the next header's begin, so the terminal must hold the total.
    // Presets starting at 0 and 2 with five bags get a terminal of 5, which gives the second one
    // zones 2 to 4. Offset 24 is where DecodePresetHeader reads the bag index.
    WriteRecords(w, kPresetHeadersChunkID, d.fPresetHeaders, kSoundFontPresetHeaderSize, EncodePresetHeader,
                 [&](uint8_t* b) { StoreUInt16LE(uint16_t(d.fPresetBags.size()), b + 24); });
}

void WriteSoundFontPresetBags(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    WriteRecords(w, kPresetBagsChunkID, d.fPresetBags, kSoundFontBagSize, EncodeBag, [&](uint8_t* b) {
        // Closes the last zone the same way: its generators and modulators run up to these totals.
        // Generators come first, as in DecodeBag.
        EncodeBag({uint16_t(d.fPresetGenerators.size()), uint16_t(d.fPresetModulators.size())}, b);
    });
}

void WriteSoundFontPresetModulators(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    // No other record takes its end from a modulator terminal's fields, so zeros are enough; the
    // same holds for the generator lists.
    WriteRecords(w, kPresetModulatorsChunkID, d.fPresetModulators, kSoundFontModulatorSize, EncodeModulator, {});
}

void WriteSoundFontPresetGenerators(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    WriteRecords(w, kPresetGeneratorsChunkID, d.fPresetGenerators, kSoundFontGeneratorSize, EncodeGenerator, {});
}

void WriteSoundFontInstrumentHeaders(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    // Same scheme as for presets, but the bag index follows the name directly, hence offset 20.
    WriteRecords(w, kInstrumentHeadersChunkID, d.fInstrumentHeaders, kSoundFontInstrumentHeaderSize,
                 EncodeInstrumentHeader,
                 [&](uint8_t* b) { StoreUInt16LE(uint16_t(d.fInstrumentBags.size()), b + 20); });
}

void WriteSoundFontInstrumentBags(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    WriteRecords(w, kInstrumentBagsChunkID, d.fInstrumentBags, kSoundFontBagSize, EncodeBag, [&](uint8_t* b) {
        // Counts the instrument-level lists; the preset totals would give the last instrument zone
        // a wrong end.
        EncodeBag({uint16_t(d.fInstrumentGenerators.size()), uint16_t(d.fInstrumentModulators.size())}, b);
    });
}

void WriteSoundFontInstrumentModulators(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    WriteRecords(w, kInstrumentModulatorsChunkID, d.fInstrumentModulators, kSoundFontModulatorSize, EncodeModulator,
                 {});
}

void WriteSoundFontInstrumentGenerators(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    WriteRecords(w, kInstrumentGeneratorsChunkID, d.fInstrumentGenerators, kSoundFontGeneratorSize, EncodeGenerator,
                 {});
}

void WriteSoundFontSampleHeaders(CRIFFWriter2& w, const TSoundFontBankDescription& d)
{
    // Only the name is set. The buffer is already zero, so three letters need no terminator and
    // the other fields stay 0.
    WriteRecords(w, kSampleHeadersChunkID, d.fSampleHeaders, kSoundFontSampleHeaderSize, EncodeSampleHeader,
                 [](uint8_t* b) { std::memcpy(b, "EOS", 3); });
}

} // namespace

// The count is in points, not bytes, so the caller must supply 2 * count readable bytes. Zero
// points give an empty vector.
std::vector<int16_t> DecodeSoundFontPoints(const uint8_t* bytes, size_t count)
{
    std::vector<int16_t> points(count);
    for (size_t i = 0; i < count; ++i)
        points[i] = static_cast<int16_t>(LoadUInt16LE(bytes + 2 * i));
    return points;
}

std::u16string SoundFontNameToUnicode(const uint8_t* field)
{
    // A name that fills the field has no zero byte; the search then returns the end of the field
    // and the whole field is used. Bytes after the first zero are ignored.
    const uint8_t* end = std::find(field, field + kSoundFontNameSize, uint8_t(0));
    return NSTextPackage::ANSIToUnicode(std::string(field, end));
}

// Takes INFO, sample data and 'pdta' strictly in sequence, each as the direct successor of the one
// before, so a foreign chunk among them or a different order throws. Since it is a constructor, a
// failure leaves no bank object behind.
CSoundFontBank::CSoundFontBank(CMedia& media)
{
    Require(CRIFFReader2::LooksLikeRIFF(media));
    CRIFFReader2 file(media);
    CIFFChunkInfo form;
    // The bank must be the first chunk of the file, whereas the lenient reader searches for the
    // form.
    Require(file.GetFirstChunk(form) && form.GetKind() == CIFFChunkInfo::kKind_Form && form.HasId(kSoundFontFormType));
    CRIFFReader2 bank(file, form);

    CIFFChunkInfo info;
    Require(bank.GetFirstChunk(info) && info.GetKind() == CIFFChunkInfo::kKind_List &&
            info.HasId(kSoundFontInfoListType));
    {
        CRIFFReader2 infoReader(bank, info);
        ReadInfoList(infoReader, fContent, true);
    }

    CIFFChunkInfo sampleData;
    // The lookup starts from the INFO chunk, so that variable must still describe it at this
    // point.
    Require(bank.GetNextChunk(info, sampleData) && sampleData.GetKind() == CIFFChunkInfo::kKind_List &&
            sampleData.HasId(kSoundFontSampleDataListType));
    {
        CRIFFReader2 samples(bank, sampleData);
        CIFFChunkInfo chunk;
        // The sample chunk may be missing, which leaves no points. IsValid then accepts a sample
        // below the ROM types only if its start and end are both 0.
        if (samples.FindChunk(kSoundFontSampleChunkID, chunk)) {
            // Points are two bytes each; an odd size would leave half a point that the division
            // below drops.
            Require(chunk.GetContentSize() % 2 == 0);
            const TBytes bytes = ReadSoundFontChunk(samples, chunk);
            fSampleData = DecodeSoundFontPoints(bytes.data(), bytes.size() / 2);
        }
    }

    CIFFChunkInfo hydra;
    Require(bank.GetNextChunk(sampleData, hydra) && hydra.GetKind() == CIFFChunkInfo::kKind_List &&
            hydra.HasId(kSoundFontHydraListType));
    {
        CRIFFReader2 hydraReader(bank, hydra);
        ReadHydra(hydraReader, fContent, true);
    }
    // Comes last because it compares the lists with one another and the sample headers with the
    // number of points read.
    Require(IsValid());
}

// Fills a local content and hands it over only after the last test. The default constructor does
// not run here, so its placeholder texts and headers never mix with the data read.
TSoundFontBankDescription::TSoundFontBankDescription(CMedia& media)
{
    TSoundFontBankContent c;
    Require(CRIFFReader2::LooksLikeRIFF(media));
    CRIFFReader2 file(media);
    CIFFChunkInfo form;
    Require(file.FindForm(kSoundFontFormType, form));
    CRIFFReader2 bank(file, form);
    CIFFChunkInfo list;
    Require(bank.FindList(kSoundFontInfoListType, list));
    {
        CRIFFReader2 info(bank, list);
        ReadInfoList(info, c, false);
    }
    // Searched for by type, so other lists may stand before or between the two. The sample data
    // list is neither required nor read, and sample positions are therefore not compared with it.
    Require(bank.FindList(kSoundFontHydraListType, list));
    {
        CRIFFReader2 hydra(bank, list);
        ReadHydra(hydra, c, false);
    }
    // Presets need strictly rising starts and instruments do not, the same distinction that
    // IsValid makes. The sizes used here exclude the terminals.
    RequireHeadersFit(c.fPresetHeaders, c.fPresetBags.size(), true);
    RequireBagsFit(c.fPresetBags, c.fPresetGenerators.size(), c.fPresetModulators.size());
    RequireHeadersFit(c.fInstrumentHeaders, c.fInstrumentBags.size(), false);
    RequireBagsFit(c.fInstrumentBags, c.fInstrumentGenerators.size(), c.fInstrumentModulators.size());
    // Assigns just the base part, which is all the data this class has, and moves the lists
    // instead of copying them.
    static_cast<TSoundFontBankContent&>(*this) = std::move(c);
}

// Writes the description as given and runs none of the readers' structural tests, so the caller
// must supply ordered indices and sample headers that match the points. Terminal records must not
// be in the lists, because a further one is added to each.
void WriteSoundFontBank(CMedia& media, const TSoundFontBankDescription& description, const std::vector<int16_t>& points)
{
    CRIFFWriter2 file(media);
    const CIFFChunkInfo form = file.BeginRIFF(kSoundFontFormType);
    int64_t length = 0;
    {
        CRIFFWriter2 bank(file, form);
        // INFO, sample data, 'pdta': the sequence that the strict constructor insists on.
        WriteSoundFontInfoList(bank, description);
        WriteSoundFontSampleDataList(bank, points);
        WriteList(bank, kSoundFontHydraListType, [&](CRIFFWriter2& hydra) {
            // Both readers look these nine chunks up by id, but the SoundFont format fixes their
            // order, so keep it for other programs.
            WriteSoundFontPresetHeaders(hydra, description);
            WriteSoundFontPresetBags(hydra, description);
            WriteSoundFontPresetModulators(hydra, description);
            WriteSoundFontPresetGenerators(hydra, description);
            WriteSoundFontInstrumentHeaders(hydra, description);
            WriteSoundFontInstrumentBags(hydra, description);
            WriteSoundFontInstrumentModulators(hydra, description);
            WriteSoundFontInstrumentGenerators(hydra, description);
            WriteSoundFontSampleHeaders(hydra, description);
        });
        // Taken from the inner writer before its scope ends; the form is closed with this length
        // only after its three lists are complete.
        length = bank.GetMedia()->GetPosition();
    }
    file.EndChunk(form, length);
}

} // namespace NSTrasko
