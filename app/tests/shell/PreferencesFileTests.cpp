/*
 * Checks the preferences file at byte level: what is written, what is accepted on reading and
 * which alert a failure shows. Helpers build files from chunks or patch the known default file,
 * and the fixture stores them in a scratch folder where the code under test reads and writes. The
 * preferences are one global object, so tests delete and recreate it whenever values must come
 * from the file alone. Two records are compared by the bytes they write. The last tests cover the
 * driver blob and the colour table directly in memory.
 */
#include "app/shell/PreferencesFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesChunks.h"
#include "app/shell/ResourceIDs.h"
#include "app/tests/shell/ShellTestKit.h"
#include "base/FailureCodes.h"
#include "base/Exceptions.h"
#include "bindings/arkel/ArkelHandles.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;
using TBytes = std::vector<uint8_t>;

namespace {

// All defaults, no AUDI: CAT 'PREF' with HEAD and GNRL, 100 bytes.
const TBytes kDefaultFile = {0x43, 0x41, 0x54, 0x20, 0x00, 0x00, 0x00, 0x5c, 0x50, 0x52, 0x45, 0x46, 0x48, 0x45, 0x41,
                             0x44, 0x00, 0x00, 0x00, 0x09, 0x76, 0x0b, 0x1e, 0xed, 0xbc, 0x02, 0x00, 0x00, 0x00, 0x00,
                             0x47, 0x4e, 0x52, 0x4c, 0x00, 0x00, 0x00, 0x3e, 0x1f, 0x18, 0x00, 0x00, 0x00, 0x64, 0x00,
                             0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00,
                             0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07,
                             0xef, 0xbb, 0xbf, 0x2e, 0x6d, 0x69, 0x64, 0x00, 0x00, 0xac, 0x44, 0x00, 0x00, 0x00, 0x10,
                             0x00, 0x0e, 0x00, 0x00, 0xac, 0x44, 0x00, 0x00, 0x00, 0x10};
// Offsets into kDefaultFile.
constexpr size_t kCatType = 8, kHeadId = 12, kHeadVersion = 24, kHeadMagic = 20, kGeneralId = 30;
constexpr size_t kGeneral = 38; // first byte of the GNRL body
// The four hint countdowns are 32-bit fields from offset 17 of the body on, so the third starts at
// 17 + 2 * 4 = 25.
constexpr size_t kRuler = kGeneral + 1, kLocator = kGeneral + 11, kCountdown3 = kGeneral + 25;
constexpr size_t kExtensionLength = kGeneral + 33;
// These offsets lie behind the extension and hold only for the default one: its text starts at 37
// and takes 7 bytes, a three-byte mark and ".mid", so the rate follows at 44.
constexpr size_t kExportRate = kGeneral + 44, kExportDepth = kGeneral + 48, kMix = kGeneral + 53;
constexpr size_t kConvertRate = kGeneral + 54, kConvertDepth = kGeneral + 58;

// Overwrites four bytes in place, highest byte first: 8000 is stored as 00 00 1f 40. The vector
// must already reach to at + 4, since nothing is grown or checked here.
void Put32(TBytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The chunk bytes (id, size, data, pad) of a chunk with that body.
TBytes Chunk(const char* id, const TBytes& body)
{
    TBytes out(id, id + 4);
    out.resize(8 + body.size());
    // The size counts the body alone, without the eight header bytes or the pad. A HEAD body of 9
    // bytes stores 9 but takes 18 bytes in the file.
    Put32(out, 4, uint32_t(body.size()));
    std::copy(body.begin(), body.end(), out.begin() + 8);
    // Chunks start at even offsets, so an odd body is followed by one zero byte.
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

// Joins finished chunks into a CAT of type PREF. Its size leaves out the first eight bytes but
// counts the type and the chunks' pads: HEAD with 18 bytes and GNRL with 70 give a file of 100 and
// a size of 92.
TBytes Cat(const std::vector<TBytes>& chunks)
{
    TBytes out = {'C', 'A', 'T', ' ', 0, 0, 0, 0, 'P', 'R', 'E', 'F'};
    for (const TBytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    Put32(out, 4, uint32_t(out.size() - 8));
    return out;
}

// The count must not exceed the number of bytes given.
TBytes Prefix(const TBytes& bytes, size_t count)
{
    return TBytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(count));
}

// Takes the nine body bytes and leaves out the pad at offset 29, which Chunk adds again.
TBytes HeadBody() { return TBytes(kDefaultFile.begin() + 20, kDefaultFile.begin() + 29); }
TBytes GeneralBody() { return TBytes(kDefaultFile.begin() + kGeneral, kDefaultFile.end()); }

// Replaces the extension (its length field included) in a GNRL body.
TBytes WithExtension(TBytes general, const TBytes& stored)
{
    // Keeps the 33 bytes before the length field, writes the new length and text, then goes on at
    // 44, behind the default's 4 length bytes and 7 text bytes. The body passed in must therefore
    // still hold the default extension. The length counts stored bytes, a mark included.
    TBytes out(general.begin(), general.begin() + 33);
    out.resize(37);
    Put32(out, 33, uint32_t(stored.size()));
    out.insert(out.end(), stored.begin(), stored.end());
    out.insert(out.end(), general.begin() + 44, general.end());
    return out;
}

// Copies the whole buffer whatever the current position is, so no rewind is needed after writing.
TBytes Bytes(const NSTrasko::COwnedMemoryMedia& media)
{
    return TBytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// Preferences set away from every default, so "nothing applied" shows.
void MarkAll(CPreferences& p)
{
    p.SetRulerUnits(1);
    p.SetViewStereoAsSum(true);
    p.SetScrollDuringPlayback(false);
    p.SetStoredFlag(false);
    p.SetDefaultBarsToOne(true);
    p.SetMoveLeftLocatorToFirstSlice(true);
    p.SetCropToLoopOnTransmit(true);
    // With its mark this takes 8 bytes where the default takes 7, so the GNRL body grows from 62
    // to 63 bytes and needs a pad.
    p.SetLastExportExtension(u".wave");
    p.SetExportSampleRate(48000);
    p.SetExportBitDepth(24);
    p.SetExportMIDIFileWithSameName(true);
    p.SetHintCountdown1(1);
    p.SetHintCountdown2(0);
    // A negative count has to survive its 32-bit field as well.
    p.SetHintCountdown3(-2);
    p.SetHintCountdown4(9);
    p.SetMonoMixType(1);
    p.SetConvertSampleRate(22050);
    p.SetConvertBitDepth(24);
}

// Gives a record's bytes without touching the disk; the tests use it to compare whole records at
// once. Without an audio writer no AUDI chunk is written.
TBytes WrittenBy(const CPreferences& p, const TAudioChunkWriter& audio = nullptr)
{
    NSTrasko::COwnedMemoryMedia media;
    WritePreferences(media, p, audio);
    return Bytes(media);
}

// Each test gets its own global preferences and its own scratch folder. GetPreferences is usable
// between SetUp and TearDown, and a test that recreates the object must leave one in place for
// TearDown.
class PreferencesFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreatePreferences();
        // Each char of the path becomes one UTF-16 unit, which relies on the scratch path being
        // ASCII.
        fFolder =
            NSArkelSupport::CreateDirSpecFromWinPath(std::u16string(fScratch.Path().begin(), fScratch.Path().end()));
    }
    void TearDown() override { DeletePreferences(); }

    // Must be the very name the preferences code uses inside the folder, as Store and Stored
    // exchange files with it through this path.
    std::string FilePath() const { return fScratch.Path() + "/Tavorin Preferences File.prf"; }
    // Replaces the whole file. The stream closes on return, so the bytes are on hand for the next
    // reader.
    void Store(const TBytes& bytes) const
    {
        std::ofstream out(FilePath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A missing file gives an empty vector, just as an empty file does.
    TBytes Stored() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Members are destroyed in reverse order, so the folder spec goes before the scratch folder
    // and the services go last.
    NSTestSupport::CFakeProgramServices fServices;
    NSShellTest::CScratchFolder fScratch;
    NSArkelSupport::TDirSpecPtr fFolder;
};

} // namespace

TEST(PreferencesFormat, DefaultsWriteTheKnownHundredBytes)
{
    EXPECT_EQ(WrittenBy(CPreferences()), kDefaultFile);
    // The seeded form: left-locator option on and countdown 3 at 0.
    CPreferences seeded;
    seeded.SetMoveLeftLocatorToFirstSlice(true);
    seeded.SetHintCountdown3(0);
    TBytes expected = kDefaultFile;
    // Both changes keep their field's size, so the expected file is the default one patched in
    // place.
    expected[kLocator] = 1;
    Put32(expected, kCountdown3, 0);
    EXPECT_EQ(WrittenBy(seeded), expected);
}

TEST_F(PreferencesFile, WhatIsWrittenReadsBackWithItsAudioChunk)
{
    MarkAll(*GetPreferences());
    const TBytes audio = {0xbc, 1, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'};
    // The callback fills the body of the AUDI chunk; the code that calls it supplies the chunk
    // around it.
    WritePreferencesFileIn(fFolder.get(), [&](NSTrasko::CMedia& m) { m.Write(int64_t(audio.size()), audio.data()); });
    const TBytes written = Stored();
    ASSERT_GT(written.size(), kDefaultFile.size());

    // A new object holds defaults again, so the marked values found later can only have come from
    // the file.
    DeletePreferences();
    CreatePreferences();
    TBytes heard;
    EXPECT_TRUE(ReadPreferencesFileIn(fFolder.get(), [&](NSTrasko::CMedia& m) {
        // The media handed to the callback spans just the chunk's data, so its size is 12 here and
        // not that of the file.
        heard.resize(size_t(m.GetSize()));
        m.Read(m.GetSize(), heard.data());
    }));
    EXPECT_EQ(heard, audio);
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    CPreferences expected;
    MarkAll(expected);
    // Equal records write equal bytes.
    EXPECT_EQ(WrittenBy(*GetPreferences()), WrittenBy(expected));
}

TEST_F(PreferencesFile, BadFilesShowOneAlertAndApplyNothing)
{
    // Wrong types, missing chunks and values out of range count as another version. Running out of
    // data inside a chunk that is present, or finding no file, counts as corrupt.
    const TResourceID otherVersion = kPreferencesOtherVersionAlert, corrupt = kPreferencesCorruptAlert;
    struct Case
    {
        const char* name;
        std::function<TBytes()> bytes;
        TResourceID alert;
    } cases[] = {
        {"another CAT type",
         [] {
             TBytes b = kDefaultFile;
             b[kCatType + 3] = 'X';
             return b;
         },
         otherVersion},
        {"a FORM, not a CAT",
         [] {
             TBytes b = kDefaultFile;
             std::memcpy(&b[0], "FORM", 4);
             return b;
         },
         otherVersion},
        {"no HEAD", [] { return Cat({Chunk("GNRL", GeneralBody())}); }, otherVersion},
        {"no GNRL", [] { return Cat({Chunk("HEAD", HeadBody())}); }, otherVersion},
        {"HEAD renamed",
         [] {
             TBytes b = kDefaultFile;
             b[kHeadId + 3] = 'X';
             return b;
         },
         otherVersion},
        {"GNRL renamed",
         [] {
             TBytes b = kDefaultFile;
             b[kGeneralId + 3] = 'X';
             return b;
         },
         otherVersion},
        {"bad magic",
         [] {
             TBytes b = kDefaultFile;
             // One flipped bit in the first magic byte is enough for the file to be refused.
             b[kHeadMagic] ^= 1;
             return b;
         },
         otherVersion},
        {"version 2.1.0",
         [] {
             TBytes b = kDefaultFile;
             // The version field is 0xbc followed by 2, 0, 0, so offset 2 holds the middle number
             // and offset 1 the leading one.
             b[kHeadVersion + 2] = 1;
             return b;
         },
         otherVersion},
        {"version 1.0.0",
         [] {
             TBytes b = kDefaultFile;
             b[kHeadVersion + 1] = 1;
             return b;
         },
         otherVersion},
        {"ruler code 25",
         [] {
             TBytes b = kDefaultFile;
             // The default stores 24 here, and 25 is refused rather than replaced by a default.
             b[kRuler] = 25;
             return b;
         },
         otherVersion},
        {"mix code 15",
         [] {
             TBytes b = kDefaultFile;
             b[kMix] = 15;
             return b;
         },
         otherVersion},
        {"export rate 8000",
         [] {
             TBytes b = kDefaultFile;
             Put32(b, kExportRate, 8000);
             return b;
         },
         otherVersion},
        {"export rate 192000",
         [] {
             TBytes b = kDefaultFile;
             Put32(b, kExportRate, 192000);
             return b;
         },
         otherVersion},
        {"export depth 20",
         [] {
             TBytes b = kDefaultFile;
             Put32(b, kExportDepth, 20);
             return b;
         },
         otherVersion},
        {"convert rate 8000",
         [] {
             TBytes b = kDefaultFile;
             Put32(b, kConvertRate, 8000);
             return b;
         },
         otherVersion},
        {"convert depth 20",
         [] {
             TBytes b = kDefaultFile;
             Put32(b, kConvertDepth, 20);
             return b;
         },
         otherVersion},
        {"extension of 11 characters",
         [] {
             return Cat({Chunk("HEAD", HeadBody()),
                         Chunk("GNRL",
                               WithExtension(GeneralBody(), {'.', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}))});
         },
         otherVersion},
        {"extension with a UTF-16 mark",
         [] {
             // The text may start with a UTF-8 mark or with none; a UTF-16 mark is refused.
             return Cat({Chunk("HEAD", HeadBody()), Chunk("GNRL", WithExtension(GeneralBody(), {0xfe, 0xff, 0, 'x'}))});
         },
         otherVersion},
        {"extension length past the chunk",
         [] {
             TBytes b = kDefaultFile;
             // Read as a signed number this length is -16, so the limit has to hold whichever way
             // the field is taken.
             Put32(b, kExtensionLength, 0xfffffff0);
             return b;
         },
         otherVersion},
        {"GNRL cut short",
         [] {
             // 30 bytes end inside the fourth countdown, at offsets 29 to 32, so the reader runs
             // out of data in the middle of a field.
             return Cat({Chunk("HEAD", HeadBody()), Chunk("GNRL", Prefix(GeneralBody(), 30))});
         },
         corrupt},
        {"empty file", [] { return TBytes(); }, otherVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fServices.ClearShownAlerts();
        DeletePreferences();
        CreatePreferences();
        MarkAll(*GetPreferences());
        // The snapshot is taken before reading. A reader that applied fields one by one and then
        // failed would differ from it.
        const TBytes before = WrittenBy(*GetPreferences());
        Store(c.bytes());
        bool audioRead = false;
        EXPECT_FALSE(ReadPreferencesFileIn(fFolder.get(), [&](NSTrasko::CMedia&) { audioRead = true; }));
        EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{c.alert});
        EXPECT_EQ(WrittenBy(*GetPreferences()), before);
        EXPECT_FALSE(audioRead);
    }
    // No file at all is "not found", which reads as a corrupt file.
    std::filesystem::remove(FilePath());
    fServices.ClearShownAlerts();
    EXPECT_FALSE(ReadPreferencesFileIn(fFolder.get(), nullptr));
    EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{corrupt});
}

TEST_F(PreferencesFile, ChunkOrderMarksAndStrangersDoNotMatter)
{
    // Five bytes make an odd body, so a reader that skipped this chunk without its pad would look
    // for the next one a byte too early.
    const TBytes unknown = Chunk("PCOL", {0, 1, 10, 20, 30});
    const TBytes recent = Chunk("RECD", {0xbc, 2, 0, 0, 0, 0});
    TBytes noMark = WithExtension(GeneralBody(), {'.', 'w', 'a', 'v'});
    TBytes marked = WithExtension(GeneralBody(), {0xef, 0xbb, 0xbf, '.', 'w', 'a', 'v'});
    // Turns on an option that is off by default, to show that GNRL was applied. The constant is a
    // file offset, hence the subtraction; the field lies before the extension, so a different text
    // length doesn't move it.
    noMark[kLocator - kGeneral] = 1;
    marked[kLocator - kGeneral] = 1;
    const TBytes audio = Chunk("AUDI", {1, 2, 3});
    struct Case
    {
        const char* name;
        TBytes file;
        bool hasAudio;
    } cases[] = {
        {"reordered, no mark", Cat({unknown, Chunk("GNRL", noMark), recent, Chunk("HEAD", HeadBody())}), false},
        {"strangers all round", Cat({recent, Chunk("HEAD", HeadBody()), unknown, Chunk("GNRL", marked), unknown}),
         false},
        {"audio first", Cat({audio, Chunk("GNRL", marked), Chunk("HEAD", HeadBody())}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletePreferences();
        CreatePreferences();
        Store(c.file);
        bool audioRead = false;
        // A file without AUDI still reads successfully; the callback is just not called. For three
        // data bytes the media reports 3, without the pad.
        EXPECT_TRUE(ReadPreferencesFileIn(fFolder.get(), [&](NSTrasko::CMedia& m) {
            audioRead = true;
            EXPECT_EQ(m.GetSize(), 3);
        }));
        EXPECT_EQ(GetPreferences()->GetLastExportExtension(), u".wav");
        EXPECT_TRUE(GetPreferences()->GetMoveLeftLocatorToFirstSlice());
        EXPECT_EQ(audioRead, c.hasAudio);
    }
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
}

TEST_F(PreferencesFile, AFailedWriteLeavesTheOldFileAndShowsOneAlert)
{
    Store(kDefaultFile);
    // Makes the new contents differ from the stored default file, so that a partial overwrite
    // would show.
    MarkAll(*GetPreferences());
    // The two out-of-space cases throw the same type. Only the one carrying the object type "disk"
    // gets the disk-full alert; the other gets the general not-saved one.
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        TResourceID alert;
    } cases[] = {
        {"write", [] { throw NSCorvel::XWrite("disk went away"); }, kPreferencesNotSavedAlert},
        {"disk full", [] { NSCorvel::ThrowWithObjectType(NSCorvel::XOutOfSpace("full"), "disk"); },
         kPreferencesDiskFullAlert},
        {"out of space elsewhere", [] { throw NSCorvel::XOutOfSpace("full"); }, kPreferencesNotSavedAlert},
        {"create", [] { throw NSCorvel::XCreate("no"); }, kPreferencesNotCreatedAlert},
        {"memory", [] { throw std::bad_alloc(); }, kProgramOutOfMemoryAlert},
        {"something else", [] { throw 7; }, kInternalErrorAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fServices.ClearShownAlerts();
        // Saving turns each failure into an alert and lets nothing escape, not even a thrown int.
        SavePreferencesFileIn(fFolder.get(), [&](NSTrasko::CMedia& m) {
            m.WriteUInt32BE(0xdeadbeef); // halfway through the chunk
            c.fail();
        });
        EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{c.alert});
        EXPECT_EQ(Stored(), kDefaultFile);
    }
    // Nothing but the file itself is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fScratch.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    // A write that succeeds replaces it.
    fServices.ClearShownAlerts();
    SavePreferencesFileIn(fFolder.get(), nullptr);
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    EXPECT_EQ(Stored(), WrittenBy(*GetPreferences()));
}

TEST(PreferencesFormat, DriverSpecBlobIsBounded)
{
    NSTrasko::COwnedMemoryMedia media;
    WriteDriverSpecBlob({1, 2, 3}, media);
    // The blob is 0xbc, 1 and three zeros, then a 32-bit length with its highest byte first, then
    // the data.
    EXPECT_EQ(Bytes(media), (TBytes{0xbc, 1, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3}));
    // Writing leaves the position at the end, so it has to go back to the start before reading.
    media.SetPosition(0);
    EXPECT_EQ(ReadDriverSpecBlob(media), (TBytes{1, 2, 3}));
    // A 2 in the second byte is an unsupported format. A length beyond the data is a format
    // violation, whether it is huge or just one too many, such as 4 with three bytes left.
    struct Case
    {
        TBytes bytes;
        bool unsupported;
    } cases[] = {
        {{0xbc, 2, 0, 0, 0, 0, 0, 0, 0}, true},
        {{0xbc, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, false},
        {{0xbc, 1, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        NSTrasko::COwnedMemoryMedia bad(int64_t(c.bytes.size()), c.bytes.data());
        if (c.unsupported)
            EXPECT_THROW(ReadDriverSpecBlob(bad), NSCorvel::XUnsupportedFormat);
        else
            EXPECT_THROW(ReadDriverSpecBlob(bad), NSCorvel::XFormatViolation);
    }
}

TEST(PreferencesFormat, ColourTableKeepsItsFormAndIsBounded)
{
    using TColor = CPreferencesColorTableChunk::TColor;
    CPreferencesColorTableChunk table(2);
    EXPECT_EQ(table.GetColor(1), TColor{}) << "a new table is all zero";
    table.SetColor(0, {10, 20, 30, 0});
    table.SetColor(1, {255, 128, 0, 7});
    NSTrasko::COwnedMemoryMedia media;
    table.Write(media);
    // A 16-bit count comes first, then three bytes per colour. The fourth component, 0 and 7
    // above, isn't stored, and both colours read back with 255 there.
    EXPECT_EQ(Bytes(media), (TBytes{0, 2, 10, 20, 30, 255, 128, 0}));
    media.SetPosition(0);
    const CPreferencesColorTableChunk read(media);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetColor(0), (TColor{10, 20, 30, 255}));
    EXPECT_EQ(read.GetColor(1), (TColor{255, 128, 0, 255}));

    // The count claims 65535 colours, 196605 bytes, but only one colour follows, so reading has to
    // throw.
    const TBytes shortTable{0xff, 0xff, 1, 2, 3};
    NSTrasko::COwnedMemoryMedia bad(int64_t(shortTable.size()), shortTable.data());
    EXPECT_THROW(CPreferencesColorTableChunk{bad}, NSCorvel::XFormatViolation);
}
