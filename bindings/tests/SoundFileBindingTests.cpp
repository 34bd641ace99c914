// The tempo-map form and the AIFF and WAV bindings: bridges, sample descriptions and the tempo
// map through both libraries, in memory and in real files.
#include "bindings/tests/BindingsTestSupport.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/CMediaBridge.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/pelvo/PelvoBinding.h"
#include "bindings/soundfile/SoundFileInfo.h"
#include "bindings/soundfile/TempoMapForm.h"
#include "bindings/vindel/VindelBinding.h"

#include "base/tests/TestCommands.h"

#include "framework/CMemoryMedia.h"
#include "framework/FourCharCode.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <cmath>

using namespace NSBindingsTest;
using namespace NSCorvel;
using namespace NSTempoMapUtils;
using NSTempoMap::CTempoMap;
using NSTempoMap::TTempoTable;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the stored tempo map by itself and then inside sound files. Form builds valid and damaged
// forms byte by byte for the reader. For a round trip, MakeSound makes samples, WriteAIFF or
// WriteWAV stores them with the map in an application chunk, and ReadAIFF or ReadWAV returns a
// TReadBack that ExpectSame compares with the input. The disk test takes the same path through
// real files. A form is big-endian: 8 letters, two 16-bit version numbers, a 32-bit value and
// count, then 8 bytes an entry.
Bytes Form(uint16_t major, uint16_t minor, int32_t value, uint32_t count, const std::vector<TTempoEntry>& entries)
{
    NSTrasko::CMemoryMedia media(0);
    for (char letter : std::string("TEMPOMAP"))
        media.WriteUInt8(uint8_t(letter));
    media.WriteUInt16BE(major);
    media.WriteUInt16BE(minor);
    // A negative value is stored as its two's complement, so -1 becomes FF FF FF FF.
    media.WriteUInt32BE(uint32_t(value));
    // Written as given and not compared with the entries, so a case can claim two entries and hold
    // one.
    media.WriteUInt32BE(count);
    for (const TTempoEntry& entry : entries) {
        media.WriteUInt32BE(uint32_t(entry.position));
        media.WriteUInt32BE(uint32_t(entry.tempo));
    }
    return Bytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// What reading the form throws, by failure kind; 0 for nothing.
uint32_t ReadKind(const Bytes& bytes)
{
    try {
        ReadTempoMapForm(bytes.data(), bytes.size());
        return 0;
    } catch (const std::exception& caught) {
        return ClassifyException(&caught).first;
    }
}

} // namespace

TEST(TempoMapForm, ConstantMapGivesTheKnownBytesAndReadsBack)
{
    const Bytes form = WriteTempoMapForm(CTempoMap(120000, 44100), 0);
    Bytes expected = {'T', 'E', 'M', 'P', 'O', 'M', 'A', 'P'};
    // Version 1.0, value 0, count 1, then the entry: position 0 and tempo 0x0001D4C0 = 65536 +
    // 54464 = 120000. With the name that is 8 + 12 + 8 = 28 bytes.
    const Bytes rest = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xD4, 0xC0};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(form, expected);
    ASSERT_EQ(form.size(), 28u);
    const TTempoMapForm back = ReadTempoMapForm(form.data(), form.size());
    EXPECT_EQ(back.fEntries, (std::vector<TTempoEntry>{{0, 120000}}));
    EXPECT_EQ(back.fValue, 0);

    // Two entries at 15360 make a step from 120000 to 60000, which must survive storing.
    const TTempoTable table = {{0, 90000}, {15360, 120000}, {15360, 60000}, {61440, 60000}};
    const CTempoMap ramp(table, 48000);
    // The lambda's bytes are gone before the map is examined, so the map must not point into them.
    const std::shared_ptr<CTempoMapWithValue> map = [&] {
        const Bytes bytes = WriteTempoMapForm(ramp, 7);
        return ReadTempoMap(bytes.data(), bytes.size(), 48000);
    }();
    EXPECT_TRUE(map->fMap == ramp);
    EXPECT_EQ(map->fValue, 7);
    // GetTimeAtPosition counts in samples, hence the division by the rate.
    EXPECT_DOUBLE_EQ(GetSecondsAtPosition(map->fMap, 15360), ramp.GetTimeAtPosition(15360) / 48000.0);
    EXPECT_DOUBLE_EQ(GetSecondsAtPosition(CTempoMap(120000, 44100), 15360.0), 0.5);
}

TEST(TempoMapForm, DamagedFormsAreRefusedBeforeAMapIsBuilt)
{
    constexpr uint32_t kUnsupported = kFailureCode_RuntimeError_UnsupportedFormat;
    constexpr uint32_t kViolation = kFailureCode_RuntimeError_FormatViolation;
    constexpr uint32_t kTooNew = kFailureCode_RuntimeError_VersionTooNew;
    const Bytes good = Form(1, 0, 0, 1, {{0, 120000}});
    Bytes wrongName = good;
    // The name is compared with regard to case.
    wrongName[0] = 't';
    struct Case
    {
        const char* name;
        Bytes bytes;
        // The expected failure kind, or 0 for a form that is accepted.
        uint32_t kind;
    };
    // 27 bytes is one short of the smallest form. 0x20000001 entries of 8 bytes are 0x100000008,
    // which in 32 bits wraps to 8, just the size of the one entry present, so the size check must
    // not multiply in 32 bits. Tempos run from 1000 to 999999 inclusive. Two entries may share a
    // position (a step) or a tempo (a constant stretch), but a third in a row is refused. A higher
    // minor version is read, a higher major one is not.
    const Case cases[] = {
        {"7 bytes", Bytes(good.begin(), good.begin() + 7), kUnsupported},
        {"another name", wrongName, kUnsupported},
        {"27 bytes", Bytes(good.begin(), good.begin() + 27), kViolation},
        {"major 2", Form(2, 0, 0, 1, {{0, 120000}}), kTooNew},
        {"minor 9", Form(1, 9, 0, 1, {{0, 120000}}), 0},
        {"negative value", Form(1, 0, -1, 1, {{0, 120000}}), kViolation},
        {"no entries", Form(1, 0, 0, 0, {{0, 120000}}), kViolation},
        {"more entries than bytes", Form(1, 0, 0, 2, {{0, 120000}}), kViolation},
        {"count that wraps 32 bits", Form(1, 0, 0, 0x20000001, {{0, 120000}}), kViolation},
        {"step in tempo", Form(1, 0, 0, 2, {{0, 120000}, {0, 90000}}), 0},
        {"three at one position", Form(1, 0, 0, 3, {{0, 120000}, {0, 90000}, {0, 60000}}), kViolation},
        {"three of one tempo", Form(1, 0, 0, 3, {{0, 120000}, {100, 120000}, {200, 120000}}), kViolation},
        {"two of one tempo", Form(1, 0, 0, 2, {{0, 120000}, {100, 120000}}), 0},
        {"falling positions", Form(1, 0, 0, 2, {{100, 120000}, {50, 90000}}), kViolation},
        {"negative position", Form(1, 0, 0, 1, {{-1, 120000}}), kViolation},
        {"tempo 999", Form(1, 0, 0, 1, {{0, 999}}), kViolation},
        {"tempo 1000000", Form(1, 0, 0, 1, {{0, 1000000}}), kViolation},
        {"tempo 1000", Form(1, 0, 0, 1, {{0, 1000}}), 0},
        {"tempo 999999", Form(1, 0, 0, 1, {{0, 999999}}), 0},
        {"zero tempo", Form(1, 0, 0, 1, {{0, 0}}), kViolation},
        {"bytes after the entries",
         [&] {
             // Bytes beyond the counted entries are ignored, not refused.
             Bytes longer = good;
             longer.push_back(0xFF);
             return longer;
         }(),
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadKind(c.bytes), c.kind) << c.name;
}

TEST(TempoMapForm, RedundantEntriesThin)
{
    // Of the three entries at position 10 the middle one goes; the outer two stay as the step from
    // 2000 to 4000.
    std::vector<TTempoEntry> positions = {{0, 1000}, {10, 2000}, {10, 3000}, {10, 4000}, {20, 5000}};
    RemoveRedundantEntries(positions);
    EXPECT_EQ(positions, (std::vector<TTempoEntry>{{0, 1000}, {10, 2000}, {10, 4000}, {20, 5000}}));
    // {10, 1000} lies between equal tempos and goes, while {20, 1000} stays because it marks where
    // the constant stretch ends. {40, 2000} goes as well: nothing follows it, so it only repeats
    // the last tempo. Thinning thus removes more than the reader insists on, which accepts two
    // entries of one tempo.
    std::vector<TTempoEntry> tempos = {{0, 1000}, {10, 1000}, {20, 1000}, {30, 2000}, {40, 2000}};
    RemoveRedundantEntries(tempos);
    EXPECT_EQ(tempos, (std::vector<TTempoEntry>{{0, 1000}, {20, 1000}, {30, 2000}}));
}

TEST(SoundFileInfo, RecordsBecomeSampleDescriptions)
{
    // The loop runs from 10 to 400 in a sound of 300 frames. The zero after it says there is no
    // instrument data, so both key flags come out 0, though the numbers 253, 123, 253 and 253 are
    // still carried over.
    NSPelvo::CFormat format{2, 24, 44100, 300, 44, 100, 10, 400, 0, 253, 123, 253, 253};
    CWaveSampleInfo info = NSSoundFileBindings::MakeSampleInfo(format, true);
    EXPECT_EQ(info.fChannels, 2);
    EXPECT_EQ(info.fFormat, 24u);
    EXPECT_EQ(info.fLoopKind, 15u);
    EXPECT_EQ(info.fLoopMode, 1u);
    EXPECT_EQ(info.fLoopStart, 10);
    EXPECT_EQ(info.fLoopEnd, 300); // put inside the frames
    EXPECT_EQ((std::vector<int>{info.fHasRootKey, info.fRootKey, info.fDetune, info.fHasKeyRange, info.fLowKey,
                                info.fHighKey}),
              (std::vector<int>{0, 253, 123, 0, 253, 253}));

    // The code 44447780 is described as 16 bits when the second argument is true and refused when
    // it is false. The detune is unsigned in the record, so -10 travels wrapped and must come back
    // signed.
    format = {1, 44447780, 8000, 100, 43, 99, 50, 50, 1, 48, uint32_t(-10), 36, 60};
    info = NSSoundFileBindings::MakeSampleInfo(format, true);
    EXPECT_EQ(info.fFormat, 16u);
    EXPECT_EQ(info.fLoopKind, 13u); // an empty loop is none
    EXPECT_EQ(info.fLoopStart, 0);
    EXPECT_EQ(info.fLoopEnd, 0);
    EXPECT_EQ(info.fDetune, -10);
    EXPECT_EQ(info.fHasKeyRange, 1);
    EXPECT_THROW(NSSoundFileBindings::MakeSampleInfo(format, false), XUnsupportedFormat);

    // An unknown code is refused even with the flag that admits the special one.
    format.fFormatCode = 12;
    EXPECT_THROW(NSSoundFileBindings::MakeSampleInfo(format, true), XUnsupportedFormat);
    // Loop kind 42 means no loop, yet its bounds are kept: the start of -5 is raised to 0 and the
    // end of 20 stays. The empty loop above had both bounds cleared instead.
    format = {1, 8, 8000, 100, 42, 99, uint32_t(-5), 20, 0, 0, 0, 0, 0};
    info = NSSoundFileBindings::MakeSampleInfo(format, true);
    EXPECT_EQ(info.fLoopKind, 13u);
    EXPECT_EQ(info.fLoopStart, 0);
    EXPECT_EQ(info.fLoopEnd, 20);
}

namespace {

// A medium that fails a read as the file library does past the end of a file.
class CFileHandleRangeMedia : public NSTrasko::CMedia
{
public:
    void ReadAt(int64_t, int64_t, void*) const override { ThrowWithObjectType(std::range_error(""), "file_handle"); }
    void WriteAt(int64_t, int64_t, const void*) override { ThrowWithObjectType(XWrite("")); }
    // Larger than the 4-byte reads made below, so the bridges' answer comes from the thrown error
    // and not from a size check.
    int64_t GetSize() const override { return 10; }
};

} // namespace

TEST(SoundFileBridges, AnswerTheLibrariesCodes)
{
    NSTrasko::CMemoryMedia media(0);
    NSPelvoUtils::CCMediaByteWriter writer(&media);
    const char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(writer.WriteAt(0, 4, bytes), 991u);
    EXPECT_EQ(writer.WriteAt(4, 2, bytes), 991u); // appends
    // The medium ends at 6, so byte 6 would stay unwritten; a write starting exactly at the end is
    // an append.
    EXPECT_EQ(writer.WriteAt(7, 1, bytes), 993u); // would leave a gap
    EXPECT_EQ(writer.WriteAt(2, 2, nullptr), 993u);
    EXPECT_EQ(media.GetSize(), 6);
    // Goes past the bridge straight to the medium, which grows to 20 + 1 = 21 bytes.
    media.SeekAndWrite(20, 1, bytes);
    int64_t size = 0;
    EXPECT_EQ(writer.GetSize(&size), 991u);
    EXPECT_EQ(size, 21); // the medium's size, not what the bridge wrote

    NSVindelUtils::CCMediaByteReader reader(&media);
    char back[4] = {};
    media.SetPosition(3);
    EXPECT_EQ(reader.ReadAt(0, 0, back), 991u);
    EXPECT_EQ(media.GetPosition(), 3); // nothing touched
    EXPECT_EQ(reader.ReadAt(0, 2, nullptr), 993u);
    EXPECT_EQ(reader.ReadAt(-1, 2, back), 993u);
    EXPECT_EQ(reader.ReadAt(1, 2, back), 991u);
    // The medium starts 1, 2, 3, 4, so two bytes from offset 1 are 2 and 3.
    EXPECT_EQ(back[1], 3);
    // 20 + 4 exceeds the 21 bytes. The memory medium's error gives 997, whereas the file-like
    // range error below gives 999.
    EXPECT_EQ(reader.ReadAt(20, 4, back), 997u); // a read failure of the medium

    CFileHandleRangeMedia shortFile;
    EXPECT_EQ(NSPelvoUtils::CCMediaByteReader(&shortFile).ReadAt(0, 4, back), 999u);
    EXPECT_EQ(NSVindelUtils::CCMediaByteReader(&shortFile).ReadAt(0, 4, back), 999u);
    EXPECT_EQ(NSPelvoUtils::CCMediaByteWriter(&shortFile).WriteAt(0, 1, back), 998u);

    // The two libraries have different codes for a missing medium: 996 for AIFF, 994 for WAV.
    EXPECT_EQ(NSPelvoUtils::CCMediaByteReader(nullptr).ReadAt(0, 1, back), 996u);
    EXPECT_EQ(NSVindelUtils::CCMediaByteReader(nullptr).ReadAt(0, 1, back), 994u);
    EXPECT_EQ(NSVindelUtils::CCMediaByteWriter(nullptr).WriteAt(0, 1, back), 994u);
    // The size of a missing medium is 0, not a failure.
    EXPECT_EQ(NSVindelUtils::GetMediaSize(NSVindelUtils::CCMediaByteReader(nullptr)), 0);
    EXPECT_EQ(NSPelvoUtils::GetMediaSize(NSPelvoUtils::CCMediaByteReader(&media)), 21);
}

TEST(SoundFileLibraries, OpenOnceAndAgainAfterRelease)
{
    NSPelvo::IPelvo* pelvo = NSPelvoUtils::GetPelvo();
    EXPECT_EQ(NSPelvoUtils::GetPelvo(), pelvo);
    NSPelvoUtils::ReleasePelvo();
    // Compared with null and not with the earlier pointer: that object is gone, and a new one may
    // get the same address.
    EXPECT_NE(NSPelvoUtils::GetPelvo(), nullptr);
    NSVindel::IVindel* vindel = NSVindelUtils::GetVindel();
    EXPECT_EQ(NSVindelUtils::GetVindel(), vindel);
    NSVindelUtils::ReleaseVindel();
    EXPECT_NE(NSVindelUtils::GetVindel(), nullptr);
}

namespace {

struct TSound
{
    uint32_t channels;
    uint32_t bits;
    uint32_t rate;
    // Samples of all channels on the 24-bit integer scale, held as floats.
    std::vector<float> frames;
    // Needs a channel count other than zero.
    uint32_t FrameCount() const { return uint32_t(frames.size() / channels); }
};

// Rounds samples to values the file can hold exactly, so a round trip can be compared with plain
// equality. 16 bits keep the upper part of the 24-bit scale, in steps of 2^24 / 2^16 = 256: sample
// 1 is about 59999 and becomes 234 * 256 = 59904. The peak of 6000000 stays below the 24-bit limit
// of 8388607, and floats hold whole numbers of that size exactly.
TSound MakeSound(uint32_t channels, uint32_t bits, uint32_t rate, uint32_t frameCount)
{
    const float step = bits == 16 ? 256.0f : 1.0f;
    TSound sound{channels, bits, rate, {}};
    for (uint32_t i = 0; i < frameCount * channels; ++i)
        sound.frames.push_back(std::round(float(std::sin(i * 0.01) * 6000000.0) / step) * step);
    return sound;
}

// The format record the exporters fill: a loop over the whole sound and a root key.
template <typename Format>
Format ExportFormat(const TSound& sound)
{
    // Fields not set below stay zero, so the loop starts at frame 0 and the keys run from 0 to
    // 127. The frame count is left at zero too; the writer learns it from WriteFrames.
    Format format{};
    format.fChannels = sound.channels;
    format.fFormatCode = sound.bits;
    format.fSampleRate = sound.rate;
    format.fLoopKind = 44;
    format.fLoopDirection = 99;
    format.fLoopEnd = sound.FrameCount();
    format.fHasInstrument = 1;
    format.fBaseNote = 60;
    format.fHighNote = 127;
    return format;
}

// Takes over the writer and deletes it after Finish. The creation code is checked first, because
// the writer may be null when it reports a failure. The ASSERT macros return from the function,
// which is why it is void.
template <typename Writer>
void WriteFrames(Writer* writer, uint32_t code, const TSound& sound)
{
    ASSERT_EQ(code, 991u);
    ASSERT_EQ(writer->WriteFrames(sound.FrameCount(), sound.frames.data()), 991u);
    ASSERT_EQ(writer->Finish(), 991u);
    delete writer;
}

// The bridge must live as long as the writer; as a local of this function it lasts until
// WriteFrames has finished and deleted the writer.
void WriteAIFF(NSTrasko::CMedia& media, const TSound& sound, const CTempoMap& map)
{
    const NSPelvo::CFormat format = ExportFormat<NSPelvo::CFormat>(sound);
    NSPelvo::CAppChunk chunk{};
    NSPelvoUtils::MakeTempoMapAppChunk(map, 0, chunk);
    NSPelvoUtils::CCMediaByteWriter bridge(&media);
    uint32_t code = 0;
    NSPelvo::IFrameWriter* writer = NSPelvoUtils::GetPelvo()->CreateFrameWriter(&bridge, &format, &chunk, &code);
    // Freed before any frame is written, so the writer must be done with the chunk's memory when
    // CreateFrameWriter returns.
    NSPelvoUtils::FreeAppChunk(chunk);
    // Freeing also clears the data field, so no stale address remains in the chunk.
    EXPECT_EQ(chunk.fData, 0u);
    WriteFrames(writer, code, sound);
}

void WriteWAV(NSTrasko::CMedia& media, const TSound& sound, const CTempoMap& map)
{
    const NSVindel::CFormat format = ExportFormat<NSVindel::CFormat>(sound);
    NSVindel::CAppChunk chunk{};
    NSVindelUtils::MakeTempoMapChunk(map, 0, chunk);
    NSVindelUtils::CCMediaByteWriter bridge(&media);
    uint32_t code = 0;
    NSVindel::IFrameWriter* writer = NSVindelUtils::GetVindel()->CreateFrameWriter(&bridge, &format, &chunk, &code);
    NSVindelUtils::FreeAppChunk(chunk);
    WriteFrames(writer, code, sound);
}

struct TReadBack
{
    CWaveSampleInfo info;
    std::vector<float> frames;
    // Null when the file holds no tempo map chunk.
    std::shared_ptr<CTempoMapWithValue> map;
};

// As the document reads a sound file: the description, the frames, then the tempo map.
TReadBack ReadAIFF(NSTrasko::CMedia& media)
{
    TReadBack back;
    // Writing or an earlier read may have left the position elsewhere.
    media.SetPosition(0);
    NSPelvoUtils::ReadSoundFileInfo(media, back.info);
    NSPelvoUtils::CCMediaByteReader bridge(&media);
    NSPelvo::CFormat format{};
    NSPelvo::CAppChunk chunk{};
    uint32_t code = 0;
    // Declared after the bridge and therefore destroyed before it, so the reader does not outlive
    // what it reads through.
    std::unique_ptr<NSPelvo::IFrameReader> reader(NSPelvoUtils::GetPelvo()->CreateFrameReader(
        &bridge, NSPelvoUtils::GetMediaSize(bridge), &format, &chunk, &code));
    // Comes before the first use of the reader, which may be null after a failure.
    NSPelvoUtils::ThrowIfPelvoFailure(code);
    // Widened before multiplying, so a large frame count cannot overflow 32 bits.
    back.frames.resize(size_t(format.fFrameCount) * format.fChannels);
    NSPelvoUtils::ThrowIfPelvoFailure(reader->ReadFrames(0, back.frames.data(), format.fFrameCount));
    // Opening the reader only fills in the chunk's description; the map itself is read from the
    // medium here, at the file's own sample rate.
    back.map = NSPelvoUtils::ReadTempoMapAppChunk(media, format.fSampleRate, chunk);
    return back;
}

// The same steps as ReadAIFF, except that this library describes the chunk in a type of its own,
// CAppChunkInfo, when reading.
TReadBack ReadWAV(NSTrasko::CMedia& media)
{
    TReadBack back;
    media.SetPosition(0);
    NSVindelUtils::ReadSoundFileInfo(media, back.info);
    NSVindelUtils::CCMediaByteReader bridge(&media);
    NSVindel::CFormat format{};
    NSVindel::CAppChunkInfo chunk{};
    uint32_t code = 0;
    std::unique_ptr<NSVindel::IFrameReader> reader(NSVindelUtils::GetVindel()->CreateFrameReader(
        &bridge, NSVindelUtils::GetMediaSize(bridge), &format, &chunk, &code));
    NSVindelUtils::ThrowIfVindelFailure(code);
    back.frames.resize(size_t(format.fFrameCount) * format.fChannels);
    NSVindelUtils::ThrowIfVindelFailure(reader->ReadFrames(0, back.frames.data(), format.fFrameCount));
    back.map = NSVindelUtils::ReadTempoMapChunk(media, format.fSampleRate, chunk);
    return back;
}

void ExpectSame(const TReadBack& back, const TSound& sound, const CTempoMap& map)
{
    EXPECT_EQ(back.info.fChannels, sound.channels);
    EXPECT_EQ(back.info.fFormat, sound.bits);
    EXPECT_EQ(back.info.fSampleRate, sound.rate);
    EXPECT_EQ(back.info.fFrameCount, sound.FrameCount());
    // The exporters' loop kind 44 is described as 15.
    EXPECT_EQ(back.info.fLoopKind, 15u);
    EXPECT_EQ(back.info.fLoopEnd, int32_t(sound.FrameCount()));
    EXPECT_EQ(back.info.fRootKey, 60);
    EXPECT_EQ(back.frames, sound.frames);
    // Stops here when no map came back, since the lines below dereference it.
    ASSERT_NE(back.map, nullptr);
    // The map read back was built at the file's rate, so the original is brought to that rate
    // before comparing.
    EXPECT_TRUE(back.map->fMap == NSTempoMap::CTempoMap(map, sound.rate));
    EXPECT_EQ(back.map->fValue, 0);
}

} // namespace

TEST(SoundFileBindings, TempoMapSurvivesAIFFAndWAVInMemory)
{
    const TTempoTable table = {{0, 100000}, {30720, 140000}};
    // One constant map and one whose tempo changes, so forms with one and with two entries pass
    // through both libraries.
    for (const CTempoMap& map : {CTempoMap(128000, 44100), CTempoMap(table, 44100)}) {
        const TSound sound = MakeSound(2, 16, 44100, 5000);
        NSTrasko::CMemoryMedia aiff(0), wave(0);
        WriteAIFF(aiff, sound, map);
        WriteWAV(wave, sound, map);
        ExpectSame(ReadAIFF(aiff), sound, map);
        ExpectSame(ReadWAV(wave), sound, map);
    }
}

TEST(SoundFileBindings, OtherApplicationChunksAndNoneGiveNoMap)
{
    NSTrasko::CMemoryMedia media(0);
    // The medium is empty, so a null answer also shows that the signature was checked before any
    // data was read.
    EXPECT_EQ(NSPelvoUtils::ReadTempoMapAppChunk(media, 44100, {NSTrasko::MakeFourCharCode("Othr"), 0, 28}), nullptr);
    // The right signature with a size of 0 counts as no chunk.
    EXPECT_EQ(NSPelvoUtils::ReadTempoMapAppChunk(media, 44100, {NSPelvoUtils::kTempoMapSignature, 0, 0}), nullptr);
    EXPECT_EQ(NSVindelUtils::ReadTempoMapChunk(media, 44100, {12, 0}), nullptr);
    // A place beyond the medium is refused before anything is allocated.
    EXPECT_THROW(NSVindelUtils::ReadTempoMapChunk(media, 44100, {12, 0xFFFFFFF0}), XFormatViolation);
}

TEST(SoundFileBindings, WAVRefusesTheLittleEndianAIFFCode)
{
    // False as the second argument refuses a code that the AIFF description above accepts as 16
    // bits.
    NSVindel::CFormat format{1, 44447780, 44100, 10, 42, 99, 0, 0, 0, 253, 123, 253, 253};
    EXPECT_THROW(NSSoundFileBindings::MakeSampleInfo(format, false), XUnsupportedFormat);
    NSTrasko::CMemoryMedia junk(0);
    // The length is passed because the text contains zero bytes: RIFF, a little-endian size of 4,
    // and WAVX where WAVE belongs.
    junk.Write(12, "RIFF\x04\0\0\0WAVX");
    CWaveSampleInfo info;
    EXPECT_THROW(NSVindelUtils::ReadSoundFileInfo(junk, info), XFormatViolation);
}

using SoundFilesOnDisk = CFolderTest;

TEST_F(SoundFilesOnDisk, ExportedFilesOpenAgainAndSoxIgnoresTheTempoChunk)
{
    const CTempoMap map(96500, 48000);
    const TSound sound = MakeSound(1, 24, 48000, 3000);
    struct Kind
    {
        const char* name;
        // Each format pairs its writer with its reader, so the loop body serves both.
        void (*write)(NSTrasko::CMedia&, const TSound&, const CTempoMap&);
        TReadBack (*read)(NSTrasko::CMedia&);
    };
    // The names hold a space and a two-byte UTF-8 letter, which must survive the conversion to
    // UTF-16 and the shell command.
    for (const Kind& kind :
         {Kind{"Schleife \xC3\xA4.aiff", WriteAIFF, ReadAIFF}, Kind{"Schleife \xC3\xA4.wav", WriteWAV, ReadWAV}}) {
        SCOPED_TRACE(kind.name);
        {
            // The inner block ends the file object after Commit, before the file is opened again
            // by name.
            NSArkelSupport::CSafeFile file(NSArkelSupport::CRobustFileSpec(fFolder.get(), U16(kind.name)),
                                           NSTrasko::MakeFourCharCode("Tavo"), 0);
            kind.write(file.GetMedia(), sound, map);
            file.Commit();
        }
        const NSArkelSupport::TFileSpecPtr spec = NSArkelSupport::GetChildFile(fFolder.get(), U16(kind.name));
        int result = 0;
        std::shared_ptr<NSArkel::IOpenReadFile> open =
            NSArkelSupport::HoldArkelObject(NSArkelSupport::GetArkel()->OpenReadFile(spec.get(), &result));
        // Checked before the bridge below uses the opened file.
        ASSERT_EQ(result, NSArkel::kArkelSuccess);
        NSArkelSupport::COpenReadFileBridge media(open);
        ExpectSame(kind.read(media), sound, map);

        // Without sox only this last part is left out; the round trip has been compared by then.
        if (NSTestSupport::RunCommand("command -v sox").empty())
            continue;
        const std::string path = (fPath / kind.name).string();
        // Error output is merged in, so even a warning about the unfamiliar chunk fails the test.
        // The null output makes sox read the sound without writing a file.
        EXPECT_EQ(NSTestSupport::RunCommand("sox '" + path + "' -n 2>&1"), "");
        // With one channel, 3000 frames are 3000 samples; a tempo chunk mistaken for sound would
        // change the count.
        EXPECT_EQ(NSTestSupport::RunCommand("sox --i -s '" + path + "'"), "3000\n");
    }
}
