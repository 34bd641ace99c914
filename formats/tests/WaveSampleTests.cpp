/*
 * Checks the in-memory 16-bit sample and its helpers: the defaults and frame size of the sample
 * description, conversion between 16-bit, 24-bit and float values, channel separation, equality,
 * and creation of the accessor. Most tests build a sample through Format, write in one
 * representation and read back in another, so scaling and rounding are pinned down by exact
 * values.
 */
#include "formats/wave/CWaveSample.h"
#include "framework/CWaveSampleInfo.h"

#include "FormatTestSupport.h"

#include "framework/COwnedMemoryMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using NSTrasko::CABCAudioAccessor;
using NSTrasko::CWaveSample;

TEST(WaveSampleInfo, DefaultsAndBytesPerFrame)
{
    CWaveSampleInfo info;
    EXPECT_EQ(info.fLoopKind, 13u);
    EXPECT_EQ(info.fLoopStart, 0);
    EXPECT_EQ(info.fLoopEnd, 0);
    EXPECT_EQ(info.fRootKey, 60);
    EXPECT_EQ(info.fLowKey, 0);
    EXPECT_EQ(info.fHighKey, 127);
    EXPECT_EQ(info.fHasRootKey, 0);
    EXPECT_EQ(info.fHasKeyRange, 0);

    EXPECT_EQ(CWaveSampleInfo(2, 24, 44100, 10).GetBytesPerFrame(), 6u);
    EXPECT_EQ(CWaveSampleInfo(1, 20, 44100, 10).GetBytesPerFrame(), 3u);
    EXPECT_EQ(CWaveSampleInfo(2, 8, 44100, 10).GetBytesPerFrame(), 2u);
    // A depth of 12 bits throws instead of being rounded up to two bytes, although 20 bits above
    // does take three.
    EXPECT_EQ(Outcome([] { CWaveSampleInfo(1, 12, 44100, 10).GetBytesPerFrame(); }).kind, "XFormatViolation");

    // Loop and key fields are all moved off their defaults first, so the reset has something to
    // undo.
    info.fLoopKind = 15;
    info.fLoopStart = 5;
    info.fRootKey = 40;
    info.fHasKeyRange = 1;
    info.ResetLoopAndKey();
    EXPECT_EQ(info.fLoopKind, 13u);
    EXPECT_EQ(info.fLoopStart, 0);
    EXPECT_EQ(info.fRootKey, 60);
    EXPECT_EQ(info.fHasKeyRange, 0);
}

TWaveFormatBlock Format(uint16_t channels, uint32_t frames, uint32_t rate = 44100)
{
    TWaveFormatBlock format;
    format.fChannels = channels;
    format.fFormat = 16;
    format.fSampleRate = rate;
    format.fFrameCount = frames;
    return format;
}

TEST(WaveSample, ConvertsAsTheAccessorDoes)
{
    CWaveSample sample(Format(1, 8));
    const int16_t stored[8] = {-32768, 16384, -1, 0, 32767, 0, 0, 0};
    sample.WriteInt16Frames(0, 8, stored);
    float floats[5];
    // Dividing by 32768 makes -32768 exactly -1.0 and 16384 exactly 0.5, so plain equality is
    // enough.
    sample.ReadFloatChannel(0, 5, floats, CABCAudioAccessor::kLeftChannel);
    EXPECT_EQ(floats[0], -1.0f);
    EXPECT_EQ(floats[1], 0.5f);
    int32_t wide[3];
    sample.ReadInt24Channel(0, 3, wide, CABCAudioAccessor::kLeftChannel);
    // A 16-bit value becomes 24-bit by a factor of 256, hence -1 reads as -256.
    EXPECT_EQ(wide[2], -256);

    // Truncation toward zero; 1.0 and beyond stay at full scale instead of wrapping.
    const float written[4] = {0.99999f, -0.00002f, 1.0f, -1.5f};
    sample.WriteFloatChannel(0, 4, written, CABCAudioAccessor::kLeftChannel);
    // Going down to 16 bits drops the low eight bits, rounding downward: -1 stays -1 and 255
    // becomes 0. Division by 256 would turn the -1 into 0, so this differs from the float path,
    // where -0.00002 (about -0.66 after scaling) becomes 0.
    const int32_t written24[2] = {-1, 255};
    sample.WriteInt24Channel(4, 2, written24, CABCAudioAccessor::kLeftChannel);
    int16_t back[6];
    sample.ReadInt16Frames(0, 6, back);
    EXPECT_EQ(std::vector<int16_t>(back, back + 6), (std::vector<int16_t>{32767, 0, 32767, -32768, -1, 0}));
    ASSERT_NE(sample.GetSampleData(), nullptr);
    EXPECT_EQ(sample.GetSampleData()[4], -1);
}

TEST(WaveSample, StereoChannelsStayApartAcrossBlocks)
{
    const uint32_t frames = 1500;
    CWaveSample sample(Format(2, frames));
    std::vector<int16_t> left(frames), right(frames);
    // The channels hold opposite values, so a swap or a leak between them shows in every frame but
    // the first.
    for (uint32_t i = 0; i < frames; ++i) {
        left[i] = int16_t(i);
        right[i] = int16_t(-int32_t(i));
    }
    sample.WriteInt16Channel(0, frames, left.data(), CABCAudioAccessor::kLeftChannel);
    sample.WriteInt16Channel(0, frames, right.data(), CABCAudioAccessor::kRightChannel);
    std::vector<int16_t> readLeft(frames), readRight(frames);
    sample.ReadInt16Channel(0, frames, readLeft.data(), CABCAudioAccessor::kLeftChannel);
    // Channel number 7 reads the right channel just as kRightChannel does.
    sample.ReadInt16Channel(0, frames, readRight.data(), 7);
    EXPECT_EQ(readLeft, left);
    EXPECT_EQ(readRight, right);

    std::vector<float> interleaved(size_t(frames) * 2);
    sample.ReadFloatFrames(0, frames, interleaved.data());
    // Interleaved frame 1000 has its left value at index 2000 and its right value at 2001.
    EXPECT_EQ(interleaved[2 * 1000], 1000.0f / 32768.0f);
    EXPECT_EQ(interleaved[2 * 1000 + 1], -1000.0f / 32768.0f);
}

TEST(WaveSample, EqualityComparesFormatAndEveryValue)
{
    CWaveSample a(Format(2, 700)), b(Format(2, 700)), otherRate(Format(2, 700, 48000));
    EXPECT_TRUE(CWaveSample::IsEqual(a, b));
    EXPECT_FALSE(CWaveSample::IsEqual(a, otherRate));
    const int16_t one = 1;
    // A single right-channel value differs here, which a comparison of left channels alone would
    // miss.
    b.WriteInt16Channel(650, 1, &one, CABCAudioAccessor::kRightChannel);
    EXPECT_FALSE(CWaveSample::IsEqual(a, b));
    CWaveSample mono1(Format(1, 1025)), mono2(Format(1, 1025));
    EXPECT_TRUE(CWaveSample::IsEqual(mono1, mono2));
    // Frame 1024 is the last of 1025, so a comparison that stops early would still call the two
    // equal.
    mono2.WriteInt16Channel(1024, 1, &one, CABCAudioAccessor::kLeftChannel);
    EXPECT_FALSE(CWaveSample::IsEqual(mono1, mono2));
}

TEST(WaveSample, AccessorsExistOnlyForSixteenBits)
{
    NSTrasko::COwnedMemoryMedia media;
    // The caller owns the returned accessor. A depth it does not support gives null rather than an
    // exception, as the 24-bit call below shows.
    std::unique_ptr<CABCAudioAccessor> accessor(NSTrasko::CreateNative16BitAccessor(&media, 16, 2, 0));
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(static_cast<NSTrasko::CNative16BitAccessor&>(*accessor).GetBytesPerFrame(), 4u);
    EXPECT_EQ(NSTrasko::CreateNative16BitAccessor(&media, 24, 2, 0), nullptr);

    uint16_t values[2] = {0x1234, 0xFF00};
    NSTrasko::SwapBytes16(values, 2);
    EXPECT_EQ(values[0], 0x3412);
    EXPECT_EQ(values[1], 0x00FF);
}

} // namespace
