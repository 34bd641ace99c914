// The driver settings object: its defaults, its stored form byte by byte, and damaged forms.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "bindings/ljudra/CDriverSettings.h"
#include "framework/COwnedMemoryMedia.h"

using NSLjudraUtils::CChannelSetting;
using NSLjudraUtils::CDriverSettings;

namespace {

// Checks how the driver settings object is stored, read, refused and compared. StoredForm and
// PutU32 build byte images by hand, MediaOf puts such an image into a memory medium ready for
// reading, and Bytes fetches a medium's whole content for comparison. The numbers of an image
// follow a fixed order: buffer size, clock source, sample rate, input count, output count, then
// one number per input enable and one per output enable. Later tests set fields through the object
// or its raw record to find out which of them count for equality.
std::vector<uint8_t> Bytes(NSTrasko::COwnedMemoryMedia& media)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(media.GetSize()));
    media.SeekAndRead(0, media.GetSize(), bytes.data());
    return bytes;
}

// Writing moves on through the medium, so the position is set back to 0 and the settings read from
// the first byte. An empty vector gives an empty medium.
NSTrasko::COwnedMemoryMedia MediaOf(const std::vector<uint8_t>& bytes)
{
    NSTrasko::COwnedMemoryMedia media;
    media.SeekAndWrite(0, static_cast<int64_t>(bytes.size()), bytes.data());
    media.SetPosition(0);
    return media;
}

// Writes the highest byte first: 44100 is 0xAC44 and becomes 00 00 AC 44. The shift has to be
// signed, since the loop ends when it reaches -8.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A head of five bytes and then four bytes per number, so seven numbers make 5 + 7 * 4 = 33 bytes.
// Counts are not checked against the enables that follow, which lets the tests build inconsistent
// forms.
std::vector<uint8_t> StoredForm(std::vector<uint32_t> numbers)
{
    std::vector<uint8_t> out = {0xBC, 0x01, 0x00, 0x00, 0x00};
    for (uint32_t n : numbers)
        PutU32(out, n);
    return out;
}

TEST(DriverSettings, TheDefaultObjectWritesThirtyThreeBytesAndReadsBackEqual)
{
    const CDriverSettings defaults;
    NSTrasko::COwnedMemoryMedia media;
    defaults.Write(media);
    EXPECT_EQ(Bytes(media), StoredForm({1024, 0, 44100, 1, 1, 1, 1}));
    // The constructor reads from the current position, so the medium has to be rewound after
    // writing.
    media.SetPosition(0);
    const CDriverSettings read(media);
    EXPECT_TRUE(read == defaults);
    // Reading uses up exactly the 33 bytes written and leaves the position right behind them.
    EXPECT_EQ(media.GetPosition(), 33);
}

TEST(DriverSettings, ReadingKeepsTheLowByteOfEachEnableAndTheCounts)
{
    // Three inputs and two outputs are announced, so 0x101, 0 and 7 are input enables and 1 and 0
    // output enables. The low byte of 0x101 is 1, while 7 is kept as 7 in the record and not
    // reduced to 1.
    auto media = MediaOf(StoredForm({512, 2, 48000, 3, 2, 0x101, 0, 7, 1, 0}));
    const CDriverSettings read(media);
    EXPECT_EQ(read.GetBufferSize(), 512u);
    EXPECT_EQ(read.GetClockSource(), 2u);
    EXPECT_EQ(read.GetSampleRate(), 48000u);
    EXPECT_EQ(read.GetInputCount(), 3u);
    EXPECT_EQ(read.Record().fInputEnables[0], 1);
    EXPECT_EQ(read.Record().fInputEnables[2], 7);
    EXPECT_EQ(read.GetOutputEnables(), (std::vector<bool>{true, false}));
}

TEST(DriverSettings, DamagedFormsAreRefusedWithoutTouchingTheObject)
{
    std::vector<uint8_t> otherMajor = StoredForm({1024, 0, 44100, 1, 1, 1, 1});
    // Changes the second byte of the head, which StoredForm sets to 1.
    otherMajor[1] = 2;
    std::vector<uint8_t> shortForm = StoredForm({1024, 0, 44100, 1, 1, 1, 1});
    // The last number occupies bytes 29 to 32, so 30 bytes cut it off after its first byte.
    shortForm.resize(30);
    // Apart from the two forms above, the cases come in groups: counts too large, rates outside
    // 8000 to 384000, buffer sizes outside 16 to 65536, and forms that end within the head. 7999,
    // 384001, 15 and 65537 each miss their limit by one.
    const std::vector<std::vector<uint8_t>> damaged = {
        otherMajor,
        shortForm,
        StoredForm({1024, 0, 44100, 257, 1}),        // more input pairs than the record holds
        StoredForm({1024, 0, 44100, 1, 0xFFFFFFFF}), // a huge output count
        StoredForm({1024, 0, 44100, 0xFFFFFFFF, 0}),
        // Rates and buffer sizes no driver runs at: a rate of 1 Hz would pace the audio thread
        // at one buffer in many minutes, 4,000,000,000 Hz is negative as a signed rate.
        StoredForm({1024, 0, 0, 0, 1, 1}),
        StoredForm({1024, 0, 1, 0, 1, 1}),
        StoredForm({1024, 0, 100, 0, 1, 1}),
        StoredForm({1024, 0, 7999, 0, 1, 1}),
        StoredForm({1024, 0, 384001, 0, 1, 1}),
        StoredForm({1024, 0, 4000000000u, 0, 1, 1}),
        StoredForm({0, 0, 44100, 0, 1, 1}),
        StoredForm({15, 0, 44100, 0, 1, 1}),
        StoredForm({65537, 0, 44100, 0, 1, 1}),
        StoredForm({0xFFFFFFFF, 0, 44100, 0, 1, 1}),
        {0xBC},
        {},
    };
    for (const auto& bytes : damaged) {
        // 96000 occurs in none of the damaged forms, so a rate taken over before the refusal would
        // show in the check below.
        CDriverSettings settings(96000, 256, 0, {true}, {true}, {});
        auto media = MediaOf(bytes);
        EXPECT_ANY_THROW(settings.Read(media)) << bytes.size();
        EXPECT_EQ(settings.GetSampleRate(), 96000u);
    }
    auto media = MediaOf(StoredForm({1024, 0, 44100, 257, 1}));
    // The braces matter: with parentheses the statement would declare a new variable named media
    // and read nothing.
    EXPECT_THROW(CDriverSettings{media}, NSCorvel::XFormatViolation);
    auto slow = MediaOf(StoredForm({1024, 0, 1, 0, 1, 1}));
    EXPECT_THROW(CDriverSettings{slow}, NSCorvel::XFormatViolation);
    // The bounds themselves are kept.
    for (const auto& [rate, frames] : {std::pair{8000u, 16u}, std::pair{384000u, 65536u}}) {
        auto edge = MediaOf(StoredForm({frames, 0, rate, 0, 1, 1}));
        const CDriverSettings read(edge);
        EXPECT_EQ(read.GetSampleRate(), rate);
        EXPECT_EQ(read.GetBufferSize(), frames);
    }
}

TEST(DriverSettings, EnablesChannelEntriesAndComparison)
{
    CDriverSettings settings;
    settings.SetInputEnables({true, false, true});
    EXPECT_EQ(settings.GetInputCount(), 3u);
    // The last two values lie past the count of three and have to be 0.
    const uint8_t expected[5] = {1, 0, 1, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(settings.Record().fInputEnables, settings.Record().fInputEnables + 5),
              std::vector<uint8_t>(expected, expected + 5));
    settings.SetInputEnables(std::vector<bool>(300, true)); // cut to the record's 256 pairs
    EXPECT_EQ(settings.GetInputCount(), 256u);

    CDriverSettings two;
    two.SetInputEnables({true, true});
    std::vector<CChannelSetting> entries;
    // The index goes in twice, so an entry found in the record tells where it came from. 600
    // entries are more than the record takes.
    for (uint32_t i = 0; i < 600; ++i)
        entries.emplace_back(i, 0.5f, i, -1.0f);
    two.SetChannelSettings(entries);
    const auto got = two.GetChannelSettings();
    // With two inputs set, four entries come back, although the record itself is filled up to
    // index 511.
    ASSERT_EQ(got.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(got[i] == entries[i]);
    EXPECT_EQ(two.Record().fChannelSettings[511].fOn, 511u);

    // Entries and counts take no part in the comparison.
    CDriverSettings a, b;
    b.SetChannelSettings({CChannelSetting(1, 0.0f, 0, 0.0f)});
    EXPECT_TRUE(a == b);
    NSLjudra2::CDriverSettings record;
    a.GetRecord(&record);
    // The counts 5 and 7 differ from the default 1 and 1, and the objects are still equal.
    EXPECT_TRUE(CDriverSettings(record, 5, 7) == a);
    b.SetSampleRate(48000);
    EXPECT_FALSE(a == b);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so entries must be compared as floats; comparing their bytes would
    // call these two equal.
    EXPECT_FALSE(CChannelSetting(1, nan, 0, 0.0f) == CChannelSetting(1, nan, 0, 0.0f));
    // The object still has the default rate of 44100, found at index 1; a rate missing from the
    // list gives -1.
    EXPECT_EQ(NSLjudraUtils::FindSampleRateIndex(a, {48000, 44100}), 1);
    EXPECT_EQ(NSLjudraUtils::FindSampleRateIndex(a, {48000}), -1);
}

// Settings that differ in any one compared field are unequal, an enable byte past the counts
// included; the counts and the channel entries take no part.
TEST(DriverSettings, OneDifferentFieldMakesThemUnequal)
{
    struct Case
    {
        const char* what;
        void (*change)(NSLjudra2::CDriverSettings&);
        bool equal;
    };
    const Case cases[] = {
        {"sample rate", [](NSLjudra2::CDriverSettings& r) { r.fSampleRate = 48000; }, false},
        {"buffer size", [](NSLjudra2::CDriverSettings& r) { r.fBufferSize = 512; }, false},
        {"clock source", [](NSLjudra2::CDriverSettings& r) { r.fClockSource = 1; }, false},
        {"first input enable", [](NSLjudra2::CDriverSettings& r) { r.fInputEnables[0] = 0; }, false},
        {"last input enable", [](NSLjudra2::CDriverSettings& r) { r.fInputEnables[255] = 1; }, false},
        {"first output enable", [](NSLjudra2::CDriverSettings& r) { r.fOutputEnables[0] = 0; }, false},
        {"last output enable", [](NSLjudra2::CDriverSettings& r) { r.fOutputEnables[255] = 1; }, false},
        // Built from a record, the last field is 0 whatever the record held.
        {"last field", [](NSLjudra2::CDriverSettings& r) { r.fApplyDirectMonitoring = 1; }, true},
        {"a channel entry", [](NSLjudra2::CDriverSettings& r) { r.fChannelSettings[0].fGainDB = 6.0f; }, true},
    };
    const CDriverSettings base;
    NSLjudra2::CDriverSettings record{};
    base.GetRecord(&record);
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so changes don't add up and exactly one field
        // differs. The counts passed below are the base object's own for the same reason.
        NSLjudra2::CDriverSettings changed = record;
        c.change(changed);
        const CDriverSettings other(changed, base.GetInputCount(), base.GetOutputCount());
        EXPECT_EQ(other == base, c.equal) << c.what;
        // Asked both ways round, because equality has to be symmetric.
        EXPECT_EQ(base == other, c.equal) << c.what;
    }
    EXPECT_TRUE(CDriverSettings(record, 200, 3) == base) << "the counts";
}

} // namespace
