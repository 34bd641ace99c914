/*
 * Checks the formatting, parsing and collecting of facts about the computer. Fixed inputs come
 * first, with answers that can be written down; the running system is then asked through sysconf,
 * gethostname and /proc/cpuinfo to confirm what was collected. The parsers return results through
 * reference arguments, so the tests reuse variables to see what a later or failed call leaves in
 * them.
 */
#include "framework/services/SystemInfo.h"

#include "base/TextConversion.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace NSTrasko;

TEST(SystemInfo, TheReportFormatsFollowTheirTables)
{
    // The first argument picks the name and the width of the minor number: kind 13 pads 1 to 6.01,
    // kind 3 pads 0 to 4.000. Kind 0 gives the fallback text alone and drops the numbers.
    EXPECT_EQ(FormatOSName(13, 6, 1, 7601, u"Unknown OS"), u"Microsoft Windows 7 6.01 (Build 7601)");
    EXPECT_EQ(FormatOSName(3, 4, 0, 950, u"?"), u"Microsoft Windows 95 4.000 (Build 950)");
    EXPECT_EQ(FormatOSName(0, 6, 2, 9200, u"Unknown OS"), u"Unknown OS");

    // One significant digit is kept from 1 kB up, so 1.5 rounds to 2. The last entry is 2^32 + 5,
    // which a 32-bit count would cut to 5 bytes.
    const std::pair<uint64_t, std::u16string> sizes[] = {
        {0, u"0 bytes"},
        {1, u"1 byte"},
        {1023, u"1023 bytes"},
        {1024, u"1 kB"},
        {uint64_t(3) << 19, u"2 MB"},      // 1.5 MiB: one significant digit
        {uint64_t(16) << 30, u"2e+01 GB"}, // 16 GiB in exponent form
        {(uint64_t(1) << 32) + 5, u"4 GB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
    // 1.25 is exact in binary and so a true tie; ties go away from zero on both sides.
    EXPECT_DOUBLE_EQ(RoundToTenth(1.25), 1.3);
    EXPECT_DOUBLE_EQ(RoundToTenth(1.24), 1.2);
    EXPECT_DOUBLE_EQ(RoundToTenth(-1.25), -1.3);
    EXPECT_DOUBLE_EQ(RoundToTenth(-1.24), -1.2);
}

TEST(SystemInfo, TheRecordDescribesThisComputer)
{
    uint32_t major = 0, minor = 0, build = 0;
    ParseKernelRelease("6.1.0-13-amd64", major, minor, build);
    EXPECT_EQ(std::make_tuple(major, minor, build), std::make_tuple(6u, 1u, 0u));
    // Only the low 16 bits of the build are kept: 70123 - 65536 = 4587.
    ParseKernelRelease("5.15.70123-x", major, minor, build);
    EXPECT_EQ(build, 70123u & 0xFFFF);
    // major still holds 5 from the call before, so the 0 shows that unreadable text resets it.
    ParseKernelRelease("junk", major, minor, build);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(RecordComputerName(std::string(70, 'h')), std::u16string(63, u'h'));
    EXPECT_EQ(RecordComputerName(""), u"noname");

    const auto info = CollectSystemInfo();
    EXPECT_EQ(info->GetOSKind(), 0u);
    EXPECT_EQ(info->GetProcessorKind(), 0u);
    EXPECT_EQ(info->GetProcessorCount(), uint32_t(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info->GetPageSize(), uint32_t(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info->GetPhysicalMemory() % 0x100000, 0u);
    EXPECT_GT(info->GetPhysicalMemory(), 0u);
    char host[256] = {};
    // One byte is held back so that the zeroed last one ends the text even if the name is cut.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(info->GetComputerName(), RecordComputerName(host));
    EXPECT_FALSE(IsWindowsXP());
    ReportSystemInfo();
}

TEST(SystemInfo, ProcessorFactsComeFromTheirOwnBlock)
{
    const std::string cpuinfo = "processor\t: 0\nvendor_id\t: GenuineTest\nmodel name\t: Test CPU @ 1GHz\n"
                                "microcode\t: 0xf0\n\nprocessor\t: 1\nvendor_id\t: OtherVendor\nmodel name\t: Two\n\n";
    std::u16string vendor, identifier, update;
    // Block 1 has no microcode line; its update must stay empty and not borrow 0xf0 from block 0.
    ASSERT_TRUE(ParseProcessorInfo(cpuinfo, 1, vendor, identifier, update));
    EXPECT_EQ(vendor, u"OtherVendor");
    EXPECT_EQ(identifier, u"Two");
    EXPECT_EQ(update, u"");
    ASSERT_TRUE(ParseProcessorInfo(cpuinfo, 0, vendor, identifier, update));
    EXPECT_EQ(update, u"0xf0");
    vendor = u"kept";
    EXPECT_FALSE(ParseProcessorInfo(cpuinfo, 2, vendor, identifier, update));
    EXPECT_EQ(vendor, u"kept");
    EXPECT_TRUE(ReadProcessorInfo(0, vendor, identifier, update));
}

TEST(SystemInfo, EveryProcessorIsIdentifiedByItsVendorAsTheKernelShowsIt)
{
    std::ifstream in("/proc/cpuinfo");
    const std::string cpuinfo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Counts configured processors, including offline ones, so the loop may meet an index without
    // a block in cpuinfo.
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    ASSERT_GT(count, 0);
    for (uint32_t index = 0; index < uint32_t(count); ++index) {
        std::u16string vendor, identifier, update, kernelVendor, kernelIdentifier, kernelUpdate;
        ASSERT_TRUE(ReadProcessorInfo(index, vendor, identifier, update)) << index;
        // The processor's brand text (at most 48 characters); the kernel may name it otherwise.
        EXPECT_FALSE(identifier.empty()) << index;
        EXPECT_LE(identifier.size(), 48u) << index;
        if (!ParseProcessorInfo(cpuinfo, index, kernelVendor, kernelIdentifier, kernelUpdate))
            continue; // an offline processor has no block
        EXPECT_EQ(vendor, kernelVendor) << index;
        if (!update.empty()) {
            EXPECT_EQ(update, kernelUpdate) << index;
        }
    }
    std::u16string vendor = u"kept";
    std::u16string identifier, update;
    EXPECT_FALSE(ReadProcessorInfo(uint32_t(count), vendor, identifier, update));
    EXPECT_EQ(vendor, u"kept");
}
