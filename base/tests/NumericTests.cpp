/*
 * Pins down the exact results of small numeric and system helpers, above all at their edges:
 * halves, negative values, overflow, crossed bounds. The arithmetic tests run tables whose rows
 * hold a function pointer, its arguments and the expected result, so a new case is one more row.
 * The later tests depend on the random generator's state, the clock, a lock and files in a
 * temporary folder, and there the order of the calls is part of the check.
 */
#include "base/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace NSCorvel;

TEST(MulDiv, RoundingModesAndClamping)
{
    struct Case
    {
        int32_t (*f)(int32_t, int32_t, int32_t);
        int32_t a, b, c, expected;
    };
    // The Round forms take halves upward, so -5/2 gives -2 and -5/-2 gives 3. The Ceil forms go
    // toward plus infinity, and plain MulDiv drops the fraction, so -21/2 gives -10. Without
    // clamping the result keeps its low 32 bits: 4294967294 reads as -2.
    const Case cases[] = {
        {MulDivRound, 5, 1, 2, 3},
        {MulDivRound, -5, 1, 2, -2},
        {MulDivRound, -5, 1, -2, 3},
        {MulDivRound, 0, 7, 3, 0},
        {MulDivCeil, 4, 1, 3, 2},
        {MulDivCeil, -4, 1, 3, -1},
        {MulDivCeil, -5, 1, -2, 3},
        {MulDiv, 7, 3, 2, 10},
        {MulDiv, -7, 3, 2, -10},
        {MulDiv, 2147483647, 2, 1, -2},
        {MulDivClamped, 2147483647, 2, 1, 2147483647},
        {MulDivClamped, -2147483647 - 1, 2, 1, -2147483647 - 1},
        {MulDivRoundClamped, 2147483647, 3, 2, 2147483647},
        {MulDivCeilClamped, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(MulDivWithRounding(5, 1, 2, 112), 3);
    EXPECT_EQ(MulDivWithRounding(5, 1, 2, 113), 3);
    EXPECT_EQ(MulDivWithRounding(5, 1, 2, 0), 2);
    // Four thirds of the largest value is about 2863311529, too much for 32 signed bits, so the
    // limit comes back.
    EXPECT_EQ(MulDivWithRoundingClamped(2147483647, 4, 3, 112), 2147483647);
}

TEST(RoundToStep, EdgeCases)
{
    struct Case
    {
        int32_t (*f)(int32_t, int32_t);
        int32_t value, step, expected;
    };
    // RoundToMultiple takes halves away from zero, 5 to 6 and -5 to -6, while the Down and Up
    // forms go toward minus and plus infinity. Rounding 2147483646 up to a multiple of 4 would
    // need 2147483648, so the largest value comes back although it is no multiple. DivCeil by zero
    // returns the value itself.
    const Case cases[] = {
        {RoundToMultiple, 5, 2, 6},
        {RoundToMultiple, -5, 2, -6},
        {RoundToMultiple, 4, 3, 3},
        {RoundToMultiple, -4, 3, -3},
        {RoundToMultiple, 0, 7, 0},
        {RoundToMultiple, 2147483647, 4, 2147483644}, // the overflow guard rounds down
        {RoundDownToMultiple, -5, 3, -6},
        {RoundDownToMultiple, 7, 3, 6},
        {RoundUpToMultiple, -5, 3, -3},
        {RoundUpToMultiple, 2147483646, 4, 2147483647},
        {DivCeil, 7, 0, 7},
        {DivCeil, 7, 2, 4},
        {DivCeil, -7, 2, -3},
        {DivCeil, -7, -2, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f(c.value, c.step), c.expected) << c.value << " " << c.step;
    // With the bounds crossed, the first one wins.
    EXPECT_EQ(Clamp(5, 10, 0), 10);
    EXPECT_EQ(Sign(0), 1);
    // The lowest value has no positive counterpart in 32 bits, so it stays as it is.
    EXPECT_EQ(Abs(-2147483647 - 1), -2147483647 - 1);
}

TEST(Extended80, KnownBytesAndRoundTrips)
{
    struct Case
    {
        double value;
        uint8_t bytes[10];
    };
    // Sign and exponent fill the first two bytes, the exponent offset by 16383, and the mantissa
    // follows with its top bit written out. 44100 is 0xAC44 and lies between 2^15 and 2^16, so
    // 16383 + 15 gives 0x400E and the mantissa begins with AC 44.
    const Case cases[] = {
        {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {-1.0, {0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[10];
        DoubleToExtended(bytes, c.value);
        EXPECT_EQ(std::memcmp(bytes, c.bytes, 10), 0) << c.value;
        // The bytes do not keep the sign of -0.0, but 0.0 and -0.0 compare equal, so this holds
        // for that row too.
        EXPECT_EQ(ExtendedToDouble(c.bytes), c.value);
    }
    // The 64-bit mantissa has room for all 53 bits of a double, so even 1.0 / 3.0 must come back
    // exactly.
    for (double value : {8000.0, 11025.0, 22050.0, 96000.0, 192000.0, 0.5, 1.0 / 3.0, 1e-300, 1e300, -12345.678}) {
        uint8_t bytes[10];
        DoubleToExtended(bytes, value);
        EXPECT_NE(bytes[2] & 0x80, 0) << "mantissa not normalised for " << value;
        EXPECT_EQ(ExtendedToDouble(bytes), value);
    }
    // Powers of two have no fraction bits, so this tries the exponent alone over most of a
    // double's range.
    for (int e = -1000; e <= 1000; e += 7) {
        uint8_t bytes[10];
        double value = std::ldexp(1.0, e);
        DoubleToExtended(bytes, value);
        EXPECT_EQ(ExtendedToDouble(bytes), value) << e;
    }
    uint8_t bytes[10];
    Int32ToExtended(bytes, -44100);
    EXPECT_EQ(ExtendedToInt32(bytes), -44100);
    DoubleToExtended(bytes, 1e12);
    // 1e12 does not fit into 32 bits and comes back as the lowest value.
    EXPECT_EQ(ExtendedToInt32(bytes), -2147483647 - 1);
}

TEST(BytesAndBits, Packing)
{
    uint8_t groups[2];
    // 300 is 2 * 128 + 44, and the high group is written first: 0x02, then 0x2C.
    WriteSevenBitGroups(300, 2, groups);
    EXPECT_EQ(groups[0], 0x02);
    EXPECT_EQ(groups[1], 0x2C);
    // Starts at 1 to show that reading shifts the groups in below what is already there: the 1
    // moves up 14 bits and 300 fills the space.
    uint32_t value = 1;
    ReadSevenBitGroups(2, groups, &value);
    EXPECT_EQ(value, (1u << 14) + 300);
    EXPECT_EQ(PackFlags8(true, false, false, false, false, false, false, true), 0x81);
    EXPECT_EQ(SwapBytes32(0x11223344), 0x44332211u);
    const uint8_t big[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // Five bytes do not fit into 32 bits, so the first, 0x12, is shifted out at the top.
    EXPECT_EQ(ReadBigEndian(5, big), 0x3456789Au);
    EXPECT_EQ(ReadLittleEndian(2, big), 0x3412u);
    EXPECT_EQ(ReadBigEndian(0, big), 0u);
    uint8_t out[3];
    EXPECT_EQ(WriteBigEndian(0x123456, 3, out), out + 3);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(CountBitsInRange(0xFF, 4, 2), 0u);
    EXPECT_TRUE(HasAtMostOneBitSet(0));
    EXPECT_FALSE(HasAtMostOneBitSet(6));
    EXPECT_EQ(BCDToBinary(0x42), 42);
}

TEST(RandomNumbers, RangeBoundsAndFixedPoint)
{
    // The next number follows from the last one alone, so it can be worked out here. Had the call
    // with equal bounds drawn a number, the generator would be two steps on instead of one.
    uint32_t before = Random();
    EXPECT_EQ(RandomInRange(3, 3), 3);
    uint32_t next = Random();
    EXPECT_EQ(next, before * 196314165u + 907633515u) << "RandomInRange(3, 3) advanced the generator";
    for (int i = 0; i < 1000; ++i) {
        int32_t r = RandomInRange(-2, 5);
        EXPECT_GE(r, -2);
        EXPECT_LE(r, 5);
    }
}

#include "base/CCountedPtr.h"
#include "base/CFileTime.h"
#include "base/CSpinLock.h"
#include "base/Clock.h"

#include <ctime>

TEST(SmallTypes, FileTimeCountedPointerAndSpinLock)
{
    FILETIME parts{0x89ABCDEF, 0x01234567};
    CFileTime time(parts);
    EXPECT_EQ(time.GetValue(), 0x0123456789ABCDEFll);
    EXPECT_EQ(time.ToFILETIME().dwHighDateTime, 0x01234567u);
    // FILETIME counts from 1601 and Unix time from 1970, which is 11644473600 seconds later.
    int64_t unixSeconds = CFileTime::Now().GetValue() / CFileTime::kOneSecond - 11644473600;
    EXPECT_LE(std::abs(unixSeconds - static_cast<int64_t>(std::time(nullptr))), 2);

    struct CCounted
    {
        explicit CCounted(int& deaths) : fDeaths(deaths) {}
        virtual ~CCounted() { ++fDeaths; }
        int& fDeaths;
    };
    int deaths = 0;
    {
        CCountedPtr<CCounted> a(new CCounted(deaths));
        CCountedPtr<CCounted> b(a);
        // Assigning a pointer to itself must leave the count at 2.
        CCountedPtr<CCounted>& self = b;
        b = self;
        EXPECT_EQ(a.GetCount(), 2);
        CCountedPtr<CCounted> c(new CCounted(deaths));
        // c held the only reference to the second object, which dies here; the first lives until
        // all three pointers leave the block.
        c = a;
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(a.GetCount(), 3);
    }
    EXPECT_EQ(deaths, 2);

    // Made already locked, so the timed tries fail until Unlock, even on this same thread.
    CSpinLock lock(true);
    uint64_t start = GetMilliseconds();
    EXPECT_FALSE(lock.TimedLock(0));
    EXPECT_LE(GetMilliseconds() - start, 1u) << "a zero timeout makes one try without sleeping";
    EXPECT_FALSE(lock.TimedLock(20));
    lock.Unlock();
    {
        CSpinTryLockGuard guard(lock);
        EXPECT_TRUE(guard.IsLocked());
        CSpinTryLockGuard second(lock);
        EXPECT_FALSE(second.IsLocked());
    }
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

// A library's version is its real file name's; the file is only looked at, never loaded.
TEST(OperatingSystem, DLLVersionComesFromTheLibrarysRealName)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the name it chose into this array, so it cannot be a string constant.
    char made[] = "/tmp/dllversion-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path folder(made);
    // The literal is split because the E would otherwise be read as one more hex digit of the
    // escape. The length is given because the last byte is a zero, which would otherwise be left
    // out.
    const std::string elf("\x7F"
                          "ELF\2\1\1\0",
                          8);
    for (const char* name : {"libprobe.so.2.5.9", "libplain.so"})
        std::ofstream(folder / name, std::ios::binary) << elf;
    std::ofstream(folder / "libtext.so.9") << "not a library";
    fs::create_symlink("libprobe.so.2.5.9", folder / "libprobe.so");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo((folder / "libpipe.so.9").c_str(), 0600), 0);

    const std::u16string probe = (folder / "libprobe.so").u16string();
    struct
    {
        std::u16string path;
        uint32_t major, minor;
        bool expected;
    } const cases[] = {
        {probe, 2, 5, true}, // through the link, from the real name
        {probe, 2, 4, true},
        {probe, 1, 99, true},
        {probe, 2, 6, false}, // the third part does not count
        {probe, 3, 0, false},
        {probe, 0x10002, 0x10004, true},                      // each number taken to 16 bits
        {(folder / "libplain.so").u16string(), 0, 0, false},  // a name without a version
        {(folder / "libtext.so.9").u16string(), 1, 0, false}, // no library
        {(folder / "libpipe.so.9").u16string(), 1, 0, false}, // a pipe: no library, and no wait
        {(folder / "absent.so.1").u16string(), 1, 0, false},
        {u"libprobe.so.2.5.9", 1, 0, false}, // only absolute paths are looked up, even from its folder
        {u"./libprobe.so", 1, 0, false},
    };
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    for (const auto& c : cases)
        EXPECT_EQ(IsDLLVersionAtLeast(c.path, c.major, c.minor), c.expected)
            << fs::path(c.path).filename() << " " << c.major << "." << c.minor;
    // The folder is left before it is removed, so that later tests do not run in a deleted one.
    fs::current_path(before);
    fs::remove_all(folder);
}
