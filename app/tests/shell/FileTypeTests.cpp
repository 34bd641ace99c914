/*
 * Checks the table of file types, the open, export and save lists drawn from it, and the objects
 * that hold a save dialog's answer. The table is shared state that outlives a call, so the tests
 * that use it set up the fake services first, release the table, read it and release it again,
 * which keeps one test's names out of the next. The dialog results are plain objects: a call on
 * them records the user's choice, and the tests then read it back from their fields and
 * predicates.
 */
#include "app/shell/FileTypeTable.h"
#include "app/shell/SaveDialogResults.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "app/shell/ResourceIDs.h"
#include "bindings/arkel/FileTypes.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;

namespace {

// Copies up to the first zero unit, or the whole capacity when there is none, so a text that lost
// its terminator shows up as too long instead of being read past its array.
std::u16string Text(const char16_t* units, size_t capacity)
{
    return std::u16string(units, std::find(units, units + capacity, u'\0'));
}

} // namespace

TEST(FileTypes, TableHoldsTheNineTypesWithTheirNames)
{
    NSTestSupport::CFakeProgramServices services;
    services.AddText(kWaveFileName, u"Wave File");
    services.AddText(kSoundFontFileName, u"SoundFont File");
    // Drops a table left from before, so the names checked below come from the texts just added.
    ReleaseFileTypeTable();
    struct Row
    {
        const char16_t* extensions;
        const char* code;
    } rows[] = {{u".wav;.wave", "WAVE"}, {u".aif;.aiff;.aifc", "AIFF"},
                {u".mid;.midi", "Midi"}, {u".bin;.dat;.raw", nullptr},
                {u".tvr", "TVSO"},       {u".vek", "VEK "},
                {u".vk2", "VEK2"},       {u".akp", "S56P"},
                {u".sf2", "SFnt"}};
    const auto& table = GetFileTypeTable();
    // The loop indexes nine entries, so a shorter table has to stop the test here.
    ASSERT_EQ(table.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NSArkelSupport::GetExtensionList(table[i].fType), rows[i].extensions);
        // Packs four characters with the first in the highest byte: "WAVE" gives 0x57415645. The
        // uint8_t casts keep a negative char from spreading its sign over the other bytes. A null
        // code stands for 0.
        const uint32_t code =
            rows[i].code ? (uint32_t(uint8_t(rows[i].code[0])) << 24 | uint32_t(uint8_t(rows[i].code[1])) << 16 |
                            uint32_t(uint8_t(rows[i].code[2])) << 8 | uint8_t(rows[i].code[3]))
                         : 0;
        EXPECT_EQ(table[i].fType.fTypeCode, code);
    }
    EXPECT_EQ(table[0].fName, u"Wave File");
    EXPECT_EQ(table[8].fName, u"SoundFont File");
    ReleaseFileTypeTable();
    ReleaseFileTypeTable(); // twice: nothing
}

TEST(FileTypes, ListsComeInTheirOrder)
{
    NSTestSupport::CFakeProgramServices services;
    ReleaseFileTypeTable();
    std::vector<std::u16string> open;
    for (const auto& entry : GetOpenFileTypes())
        open.push_back(NSArkelSupport::GetExtensionList(entry.fType));
    EXPECT_EQ(open, (std::vector<std::u16string>{u".aif;.aiff;.aifc", u".wav;.wave", u".tvr", u".vek", u".vk2"}));
    std::vector<std::u16string> exports;
    std::vector<uint16_t> flags;
    for (const auto& d : GetExportFileTypes()) {
        // The description holds its extensions in a fixed array of 1025 units, so Text gets that
        // capacity.
        exports.push_back(Text(d.fExtensions, 1025));
        flags.push_back(d.fFlags);
    }
    EXPECT_EQ(exports,
              (std::vector<std::u16string>{u".mid;.midi", u".aif;.aiff;.aifc", u".wav;.wave", u".sf2", u".akp"}));
    // The sound exports write numbered files and ask about those; the program asks about the rest
    // itself, once it checked the chosen file, not the save dialog.
    constexpr uint16_t kNumbered = NSSkarv::kFileTypeNamesNumberedFiles;
    constexpr uint16_t kAsks = NSSkarv::kFileTypeProgramAsksToReplace;
    EXPECT_EQ(flags, (std::vector<uint16_t>{kAsks, kNumbered, kNumbered, kAsks, kAsks}));
    const auto save = GetSaveFileTypes();
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(Text(save[0].fExtensions, 1025), u".vk2");
    ReleaseFileTypeTable();
}

TEST(FileTypes, DescriptionIsZeroFilledAndCut)
{
    // 256 name units take 512 bytes and 1025 extension units take 2050, which leaves six of the
    // 2568 bytes for the fields after the texts.
    static_assert(offsetof(NSSkarv::TFileTypeDescription, fExtensions) == 512);
    static_assert(sizeof(NSSkarv::TFileTypeDescription) == 2568);
    // 255 and 1024 units are the longest texts that still leave room for a terminator. One unit
    // more, 256 or 1025, already loses its last unit.
    struct Case
    {
        size_t nameLength;
        size_t extensionLength;
        size_t expectedName;
        size_t expectedExtensions;
    } cases[] = {{255, 1024, 255, 1024}, {256, 1025, 255, 1024}, {400, 2000, 255, 1024}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameLength);
        // The type code is 0 here so that the byte check below can expect zeros right to the end
        // of the structure.
        TFileTypeTableEntry entry{std::u16string(c.nameLength, u'n'),
                                  NSArkelSupport::MakeFileType(std::u16string(c.extensionLength, u'e'), 0)};
        const auto d = MakeFileTypeDescription(entry);
        EXPECT_EQ(Text(d.fDescription, 256).size(), c.expectedName);
        EXPECT_EQ(Text(d.fExtensions, 1025).size(), c.expectedExtensions);
        // Everything after the texts is zero, the type code included.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
        // Two bytes per unit: a name of 255 units ends at byte 510, so bytes 510 and 511 must be
        // its zero terminator.
        for (size_t i = 2 * c.expectedName; i < 512; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
        // With 1024 units this starts at byte 2560, covering the terminator and the fields behind
        // it. The flags must therefore be zero too.
        for (size_t i = 512 + 2 * c.expectedExtensions; i < sizeof d; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
    }
    // "Undefined Binary" keeps type code 0.
    NSTestSupport::CFakeProgramServices services;
    ReleaseFileTypeTable();
    EXPECT_EQ(MakeFileTypeDescription(GetFileTypeTable()[kUndefinedBinaryFileTypeIndex]).fTypeCode, 0u);
    ReleaseFileTypeTable();
}

TEST(SaveDialogResults, SaveChangesAnswers)
{
    // A new result holds 666, which matches none of the three predicates, so an unanswered dialog
    // can't be taken for a Save, a Don't Save or a Cancel.
    CSaveChangesResult none;
    EXPECT_EQ(none.fAnswer, 666u);
    EXPECT_FALSE(none.IsSave() || none.IsDontSave() || none.IsCancel());
    struct Case
    {
        // The three calls share one signature and return the same 12000, so the return value
        // doesn't tell the answers apart; only fAnswer and the predicates do.
        uint32_t (CSaveChangesResult::*call)();
        uint32_t answer;
        bool save, dontSave, cancel;
    } cases[] = {{&CSaveChangesResult::SaveChosen, 45, true, false, false},
                 {&CSaveChangesResult::DontSaveChosen, 46, false, true, false},
                 {&CSaveChangesResult::CancelChosen, 47, false, false, true}};
    for (const Case& c : cases) {
        // A new object per case, so that an earlier answer can't satisfy the checks.
        CSaveChangesResult r;
        EXPECT_EQ((r.*c.call)(), 12000u);
        EXPECT_EQ(r.fAnswer, c.answer);
        EXPECT_EQ(r.IsSave(), c.save);
        EXPECT_EQ(r.IsDontSave(), c.dontSave);
        EXPECT_EQ(r.IsCancel(), c.cancel);
    }
}

TEST(SaveDialogResults, SaveAsKeepsThePathAndTypeAndACancelKeepsThePath)
{
    CSaveAsDialogResult r;
    EXPECT_FALSE(r.fChosen);
    EXPECT_EQ(r.fFileType.fTypeCode, 0u);
    EXPECT_EQ(NSArkelSupport::GetExtensionList(r.fFileType), u"");
    TFileTypeTableEntry wave{u"Wave File", NSArkelSupport::MakeFileType(u".wav;.wave", 0x57415645)};
    // The chosen type travels as a description and must come back as an equal file type, with both
    // its extensions and its code 0x57415645.
    const auto description = MakeFileTypeDescription(wave);
    EXPECT_EQ(r.FileChosen("file:///tmp/out.wav", &description), 12000u);
    EXPECT_TRUE(r.fChosen);
    EXPECT_EQ(r.fPath, "file:///tmp/out.wav");
    EXPECT_TRUE(NSArkelSupport::FileTypesEqual(r.fFileType, wave.fType));
    // A cancel clears fChosen and leaves the earlier path in place, so fChosen has to be checked
    // before fPath is used.
    EXPECT_EQ(r.Cancelled(), 12000u);
    EXPECT_FALSE(r.fChosen);
    EXPECT_EQ(r.fPath, "file:///tmp/out.wav");
}
