// Sample conversions: vectors per routine, saturation instead of wrapping, and the ASIO
// dispatchers' byte order.
#include "libs/ljudra/SampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace NSTrasko;

namespace {

template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&b)[N])
{
    return std::vector<uint8_t>(b, b + N);
}

} // namespace

TEST(SampleConversion, FloatToInt16TruncatesAndSaturates)
{
    struct Case
    {
        float fIn;
        int16_t fOut;
    };
    // The scale is 32767 and the fraction is dropped: 0.99999 gives 32766.67 and so 32766, and the
    // last row gives 1.5 and so 1, where rounding would answer 2. With this scale -1.0 is -32767;
    // -32768 appears just for inputs that saturate.
    const Case cases[] = {
        {1.0f, 32767},
        {-1.0f, -32767},
        {0.99999f, 32766},
        {0.0f, 0},
        {-0.0f, 0},
        {1.5f, 32767},
        {-1.5f, -32768},
        {1e30f, 32767},
        {-1e30f, -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {0.5f / 32767.0f * 3.0f, 1},
    };
    for (const Case& c : cases) {
        // The start value is none of the expected results, so a routine that wrote nothing would
        // fail each row.
        int16_t out = 0x5555;
        FloatToInt16(&c.fIn, &out, 1);
        EXPECT_EQ(out, c.fOut) << c.fIn;
    }
}

TEST(SampleConversion, WideIntegerFormats)
{
    const float in[] = {1.0f, -1.0f, 2.0f, -2.0f, 0.5f};
    uint8_t out24[15];
    FloatToInt24(in, out24, 5);
    // Three bytes per sample, lowest first. 1.0 is 0x7FFFFF and -1.0 is -8388607, stored as 01 00
    // 80. 2.0 and -2.0 stop at the two limits, and 0.5 gives 4194303.5, cut to 0x3FFFFF.
    const uint8_t want24[15] = {0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0xFF, 0xFF,
                                0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x3F};
    EXPECT_EQ(Bytes(out24), Bytes(want24));

    int32_t out32[5];
    FloatToInt32(in, out32, 5);
    // A float cannot hold 2147483647 and rounds it to 2147483648, so these exact results need the
    // scaling done in a wider type.
    EXPECT_EQ(out32[0], 2147483647);
    EXPECT_EQ(out32[1], -2147483647);
    EXPECT_EQ(out32[2], 2147483647); // saturated, not the processor's invalid answer
    EXPECT_EQ(out32[3], -2147483647 - 1);
    EXPECT_EQ(out32[4], 1073741823);

    const float minusOne = -1.0f;
    uint8_t aligned[4];
    FloatToAlignedInt32(&minusOne, aligned, 1, 24, false);
    // The sample sits in the low 24 bits of a sign-extended 32-bit word. Here -1.0 becomes
    // -8388608 (0xFF800000), one step lower than FloatToInt24 gives for the same input. The last
    // argument chooses the byte order: false stores the lowest byte first, true the highest.
    EXPECT_EQ(Bytes(aligned), Bytes((const uint8_t[4]){0x00, 0x00, 0x80, 0xFF}));
    FloatToAlignedInt32(&minusOne, aligned, 1, 24, true);
    EXPECT_EQ(Bytes(aligned), Bytes((const uint8_t[4]){0xFF, 0x80, 0x00, 0x00}));
}

TEST(SampleConversion, NonFiniteAndHugeValuesSaturateInEveryIntegerFormat)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f};
    struct Case
    {
        uint32_t fBits;
        int32_t fMax;
    };
    // Each maximum is 2^(bits-1) - 1, for example 131071 for 18 bits. The matching minimum lies
    // one further from zero, -131072, which is why the expected values below use -fMax - 1. NaN
    // has no nearest limit and becomes 0.
    for (const Case c : {Case{16, 32767}, Case{18, 131071}, Case{20, 524287}, Case{24, 8388607}}) {
        int32_t aligned[5];
        FloatToAlignedInt32(in, aligned, 5, c.fBits, false);
        const int32_t want[5] = {0, c.fMax, -c.fMax - 1, c.fMax, -c.fMax - 1};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(aligned[i], want[i]) << c.fBits << " bits, value " << i;
        }
    }
    int32_t out32[5];
    FloatToInt32(in, out32, 5);
    EXPECT_EQ(std::vector<int32_t>(out32, out32 + 5),
              (std::vector<int32_t>{0, 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1}));
    uint8_t out24[15];
    FloatToInt24(in, out24, 5);
    const uint8_t want24[15] = {0, 0, 0, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    EXPECT_EQ(Bytes(out24), Bytes(want24));
    int16_t pairs[10];
    // The same buffer serves as both channels, so each expected value appears twice in a row.
    FloatPairToInterleavedInt16(in, in, pairs, 5);
    EXPECT_EQ(std::vector<int16_t>(pairs, pairs + 10),
              (std::vector<int16_t>{0, 0, 32767, 32767, -32768, -32768, 32767, 32767, -32768, -32768}));
}

TEST(SampleConversion, IntegerToFloat)
{
    // The way back divides by a power of two, 8388608 for 24 bits. The lowest integer is therefore
    // exactly -1.0, while the highest stays one step short of 1.0.
    const uint8_t in24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    float out[2];
    Int24ToFloat(in24, out, 2);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 8388607.0f / 8388608.0f);

    const int16_t in16[] = {-32768, 16384};
    Int16ToFloat(in16, out, 2);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);

    const int32_t in32[] = {-2147483647 - 1, 1 << 30};
    Int32ToFloat(in32, out, 2);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);

    // The width argument sets the divisor: with 16 bits 16384 is 16384 / 32768 = 0.5, although it
    // is stored in a 32-bit word.
    const int32_t aligned[] = {-32768, 16384};
    AlignedInt32ToFloat(aligned, out, 2, 16);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
}

TEST(SampleConversion, DispatchersHandleByteOrderAndIgnoreUnknownTypes)
{
    const float half = 0.5f;
    uint8_t be16[2];
    ConvertFloatToASIO(&half, be16, kASIOSTInt16MSB, 1);
    EXPECT_EQ(Bytes(be16), Bytes((const uint8_t[2]){0x3F, 0xFF})); // 16383 big-endian

    // Big-endian input is swapped in place: reading it twice gives another answer.
    uint8_t in[4] = {0x40, 0x00, 0x00, 0x00};
    float first = 0, second = 0;
    // The first call reads 0x40000000, which is 2^30 / 2^31 = 0.5, and leaves the bytes reversed.
    // The second then reads 0x00000040, a value close to zero. A caller must convert such a buffer
    // once.
    ConvertASIOToFloat(in, kASIOSTInt32MSB, &first, 1);
    ConvertASIOToFloat(in, kASIOSTInt32MSB, &second, 1);
    EXPECT_EQ(first, 0.5f);
    EXPECT_NE(first, second);

    // Both destinations hold marker values. An unsupported type must leave them alone in either
    // direction, so the caller's buffer keeps its earlier contents instead of being cleared.
    uint8_t untouched[8];
    std::memset(untouched, 0xAB, sizeof(untouched));
    float target = 7.0f;
    ConvertFloatToASIO(&half, untouched, kASIOSTFloat64LSB, 1);
    ConvertASIOToFloat(untouched, kASIOSTFloat64LSB, &target, 1);
    ConvertASIOToFloat(untouched, kASIOSTFloat32MSB, &target, 1);
    EXPECT_EQ(target, 7.0f);
    for (uint8_t b : untouched) {
        EXPECT_EQ(b, 0xAB);
    }

    // Every supported type round-trips a moderate value within its resolution.
    const uint32_t types[] = {0, 1, 2, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27};
    for (uint32_t type : types) {
        const float value = -0.375f;
        // Made anew for each type, because the read may swap the bytes in place. Four bytes are
        // enough for the widest type listed.
        uint8_t buffer[4] = {};
        float back = 0;
        ConvertFloatToASIO(&value, buffer, type, 1);
        ConvertASIOToFloat(buffer, type, &back, 1);
        // The tolerance is one 16-bit step. For 16 bits -0.375 becomes -12287.625, cut to -12287,
        // and reading it back divides by 32768, which is exactly one step away from the input;
        // EXPECT_NEAR accepts a difference equal to its bound.
        EXPECT_NEAR(back, value, 1.0 / 32768) << "type " << type;
    }
}

TEST(SampleConversion, FloatPairInterleavesLeftThenRight)
{
    const float left[] = {1.0f, 0.0f, -2.0f};
    const float right[] = {-1.0f, 0.25f, 3.0f};
    int16_t out[6];
    FloatPairToInterleavedInt16(left, right, out, 3);
    // Frame by frame: (1.0, -1.0), then (0.0, 0.25), then (-2.0, 3.0). 0.25 gives 8191.75, cut to
    // 8191, and the last frame saturates each channel towards its own limit.
    const int16_t want[] = {32767, -32767, 0, 8191, -32768, 32767};
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), std::vector<int16_t>(want, want + 6));
}
