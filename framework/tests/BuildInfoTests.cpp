/*
 * Checks how version records are decoded and how they are found in program files. Hand-made
 * records cover the stage word, the build text and the fallback between product versions. The test
 * program then reads its own file and compares the result with the record it carries in memory.
 * The last test separates a file that is missing from one that exists but holds no record.
 */
#include "framework/BuildInfo.h"
#include "framework/VersionRecord.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace NSTrasko;

namespace {

// Builds a 1.5.2 record whose fourth version word is the stage word. The record starts zeroed and
// each copy stops one byte short of its field, so every text stays terminated even when it is cut.
TVersionRecord Record(uint16_t stageWord, const char* build, const char* product, const char* alternate,
                      uint32_t flags = 0, const char* special = "")
{
    TVersionRecord record{};
    record.magic = TVersionRecord::kMagic;
    record.recordSize = sizeof record;
    record.fileVersion[0] = 1;
    record.fileVersion[1] = 5;
    record.fileVersion[2] = 2;
    record.fileVersion[3] = stageWord;
    record.fileFlags = flags;
    std::strncpy(record.buildNumber, build, sizeof record.buildNumber - 1);
    std::strncpy(record.productVersion, product, sizeof record.productVersion - 1);
    std::strncpy(record.productVersionAlternate, alternate, sizeof record.productVersionAlternate - 1);
    std::strncpy(record.specialBuild, special, sizeof record.specialBuild - 1);
    return record;
}

} // namespace

TEST(BuildInfo, StageWords)
{
    struct Case
    {
        uint16_t word;
        bool recognised;
        uint32_t stage;
        uint32_t number;
    };
    // The stage may sit in the top four bits or in the high byte: 0x6003 and 0x0402 are both beta,
    // numbered 3 and 2 by their low part. Words that fit no form, such as 0x0300, report false and
    // still give release 0.
    const Case cases[] = {
        {0x6003, true, kVersionStage_Beta, 3},        {0x0402, true, kVersionStage_Beta, 2},
        {0x1000, true, kVersionStage_Release, 0},     {0xA000, true, kVersionStage_Release, 0},
        {0x2005, true, kVersionStage_Development, 5}, {0x8007, true, kVersionStage_Release, 7},
        {0x0201, true, kVersionStage_Alpha, 1},       {0x0300, false, kVersionStage_Release, 0},
        {0xC000, false, kVersionStage_Release, 0},
    };
    for (const Case& c : cases) {
        // The number starts at 99 so that an expected 0 proves it was written, also for words not
        // recognised.
        uint32_t stage = 0, number = 99;
        EXPECT_EQ(DecodeVersionStageWord(c.word, stage, number), c.recognised) << std::hex << c.word;
        EXPECT_EQ(stage, c.stage) << std::hex << c.word;
        EXPECT_EQ(number, c.number) << std::hex << c.word;
    }
}

TEST(BuildInfo, RecordValues)
{
    TVersionResourceValues values = ReadVersionRecord(Record(0x6003, "77", "1.5.2b3", "other"));
    EXPECT_EQ(values.build, 77);
    EXPECT_EQ(values.stage, uint32_t(kVersionStage_Beta));
    EXPECT_EQ(values.stageNumber, 3u);
    EXPECT_EQ(values.productVersion, u"1.5.2b3");
    // The alternate product version counts only when the main one is empty; "other" was ignored
    // above.
    EXPECT_EQ(ReadVersionRecord(Record(0, "", "", "Alt")).productVersion, u"Alt");
    EXPECT_EQ(ReadVersionRecord(Record(0, "", "", "")).productVersion, u"");
    // The build must fit 16 bits: 65535 is the last value taken and 65536 raises. Text without a
    // number reads as 0.
    EXPECT_EQ(ReadVersionRecord(Record(0, "65535", "", "")).build, 65535);
    EXPECT_EQ(ReadVersionRecord(Record(0, "none", "", "")).build, 0);
    EXPECT_THROW(ReadVersionRecord(Record(0, "65536", "", "")), NSCorvel::XFormatViolation);
    // The same word only returned false from DecodeVersionStageWord; reading a whole record turns
    // that into an exception.
    EXPECT_THROW(ReadVersionRecord(Record(0x0300, "", "", "")), NSCorvel::XFormatViolation);
    const TVersionResourceValues plain = ReadVersionRecord(Record(0, "", "", ""));
    EXPECT_EQ(plain.stage, uint32_t(kVersionStage_Release));
    EXPECT_EQ(plain.stageNumber, 0u);

    // Letter case does not matter, and text that names no known kind falls to Other.
    EXPECT_EQ(SpecialBuildKindOfText(u"testing"), kBuildKind_Testing);
    EXPECT_EQ(SpecialBuildKindOfText(u"Debugging"), kBuildKind_Debugging);
    EXPECT_EQ(SpecialBuildKindOfText(u"DEPLOYMENT"), kBuildKind_Deployment);
    EXPECT_EQ(SpecialBuildKindOfText(u""), kBuildKind_Other);
    EXPECT_EQ(GetVersionStringValue(Record(0, "", "", "", 0, "Testing"), "SpecialBuild"), u"Testing");
}

TEST(BuildInfo, ProgramFileCarriesTheStampedVersion)
{
    const std::filesystem::path self = GetModulePath(nullptr);
    EXPECT_TRUE(std::filesystem::exists(self));
    const CVersionNumber version = GetModuleVersionNumber(self);
    // The second route to the same facts: the record in memory, against the one read from the file
    // on disk.
    const TVersionResourceValues stamped = ReadVersionRecord(GetProgramVersionRecord());
    EXPECT_TRUE(version == CVersionNumber(stamped.major, stamped.minor, stamped.revision, stamped.stage,
                                          stamped.stageNumber, stamped.build));
    EXPECT_EQ(version.GetBuild(), stamped.build);
    // The empty u"" literal joins the narrow macro text and makes the whole a UTF-16 literal.
    EXPECT_EQ(stamped.productVersion, u"" TAVORIN_TEST_PROJECT_VERSION);
    CVersionNumber loaded;
    GetModuleVersionNumber(nullptr, loaded);
    EXPECT_TRUE(loaded == version);
    EXPECT_EQ(GetSpecialBuildKind(self), kBuildKind_Other);
}

TEST(BuildInfo, FilesWithoutARecord)
{
    try {
        // Only XNotFound is caught, so another kind of exception would fail the test.
        GetModuleVersionNumber(std::filesystem::path(TAVORIN_BINARY_DIR) / "no-such-file");
        FAIL();
    } catch (const NSCorvel::XNotFound&) {}
    // A file that is no program, and a library built without a record.
    const std::filesystem::path golden =
        std::filesystem::path(TAVORIN_SOURCE_DIR) / "framework/tests/data/TutaTree.iff";
    EXPECT_THROW(GetModuleVersionNumber(golden), std::exception);
    // The address of strlen leads to the library that contains it, a real binary other than this
    // program.
    const std::filesystem::path libc = GetModulePath(reinterpret_cast<const void*>(&std::strlen));
    EXPECT_NE(libc, GetModulePath(nullptr));
    // Handlers are tried in order, so XNotFound has to stand before the general one to be told
    // apart. Reaching the line after the call fails too, since some exception is required.
    try {
        GetModuleVersionNumber(libc);
        FAIL();
    } catch (const NSCorvel::XNotFound&) {
        FAIL() << "an existing file is not missing";
    } catch (const std::exception&) {}
}
