/*
 * Builds small loop files in memory, loads each through the media interface and checks what the
 * loaded object plays, owns and reports. The playback test renders the same bytes through two
 * objects, one with two output channels and one with a single channel, and compares them frame by
 * frame. The other tests cover a failed construction, which must leave the caller's sample intact,
 * and the fixed-size text area that creator texts are copied into.
 */
#include "formats/loopfile/CVEKObject.h"

#include "FormatTestSupport.h"
#include "LoopFileTestSupport.h"
#include "TestMaterial.h"

#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "framework/CMemoryMedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// With exportFlag at 0 the exporter offers the whole loop as one item, which the playback test
// counts on along with the three slices.
std::vector<uint8_t> PlayableLoop()
{
    const auto sample = MakeMaterial(EMaterial::kLoop, 44100, true, 16);
    TVEK2Parts parts(*sample);
    parts.general.exportFlag = 0;
    parts.slices = {SliceContent(0, 1, 32767, 0), SliceContent(11025, 1, 32767, 0), SliceContent(22050, 1, 32767, 0)};
    return parts.File();
}

std::unique_ptr<CVEKObject> Load(const std::vector<uint8_t>& bytes)
{
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    return CVEKObject::Load(media, nullptr);
}

// Both buffers start at 9.0, so a frame that Render leaves unwritten stands out instead of passing
// as silence. A null second pointer asks for the one-channel mix.
std::vector<float> Rendered(CVEKObject& object, int32_t frames, bool both, std::vector<float>* right = nullptr)
{
    std::vector<float> left(size_t(frames), 9.0f);
    std::vector<float> other(size_t(frames), 9.0f);
    float* const destination[2] = {left.data(), both ? other.data() : nullptr};
    object.Render(frames, destination);
    if (right)
        *right = other;
    return left;
}

TEST(VEKObject, PlaysTheLoopInStereoOrAsTheMeanOfItsChannels)
{
    const auto bytes = PlayableLoop();
    auto stereo = Load(bytes);
    auto mono = Load(bytes);
    EXPECT_EQ(stereo->GetFileInfo().fSliceCount, 3u);
    EXPECT_EQ(stereo->GetExporter().GetItemCount(), 1);
    EXPECT_FALSE(stereo->HasCreatorInfo());
    // Rate first, then start, and the same for both objects, so that their later blocks cover the
    // same stretch of the loop.
    for (auto* object : {stereo.get(), mono.get()}) {
        object->SetOutputSampleRate(44100);
        object->Start();
        EXPECT_TRUE(object->IsPlaying());
    }
    std::vector<float> right;
    float energy = 0.0f;
    for (int round = 0; round < 20; ++round) {
        const auto left = Rendered(*stereo, 130, true, &right);
        const auto mean = Rendered(*mono, 130, false);
        for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_FLOAT_EQ(mean[i], (left[i] + right[i]) * 0.5f) << i;
            energy += std::abs(left[i]);
        }
    }
    // Two silent outputs would also satisfy the mean comparison, so the summed level over the
    // 2,600 frames has to show that sound was made.
    EXPECT_GT(energy, 1.0f);
    stereo->Stop();
    EXPECT_FALSE(stereo->IsPlaying());
    // Releasing hands ownership to the caller: the sample is deleted after the object is gone,
    // which would be a double delete if the object still held it.
    CABCWaveSample* released = stereo->ReleaseWaveSample();
    stereo.reset();
    delete released;
}

TEST(VEKObject, LoadingWithoutALengthFailsAndLeavesTheSample)
{
    TTvrRecord record;
    record.bars = 0;
    record.slices = {{0, false, 0, 32767}};
    const auto bytes = MakeTVRFile(Ramp(1000), 0, 1000, record);
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    std::unique_ptr<CABCWaveSample> sample = CTavorinFile(media).ReadAudio(nullptr);
    // The constructor throws, so the sample stays with the unique_ptr. Had the object taken or
    // freed it, the frame count below would be read from dead memory.
    EXPECT_EQ(Outcome([&] { CVEKObject object(media, sample.get()); }), Bad("zero loop length"));
    EXPECT_EQ(sample->GetFrameCount(), 1000);
}

TEST(VEKObject, CreatorTextsArriveAsCutUTF8)
{
    const auto sample = MakeMaterial(EMaterial::kLoop, 1000, false, 16);
    TVEK2Parts parts(*sample);
    // 200 e-acutes (400 bytes of UTF-8) and 100 euro signs (300 bytes), in code page 1252.
    parts.creator = CBytes()
                        .Text(std::string(200, '\xE9'))
                        .Text("(c) 2004")
                        .Text(std::string(100, '\x80'))
                        .Text("")
                        .Text("Comment");
    auto object = Load(parts.File());
    ASSERT_TRUE(object->HasCreatorInfo());
    char area[CVEKObject::kCreatorInfoSize];
    // The filler is non-zero, so the terminators found later must come from GetCreatorInfo.
    std::memset(area, 0x55, sizeof area);
    object->GetCreatorInfo(area);
    std::string creator;
    // A slot is 256 bytes with its terminator. 127 two-byte characters take 254 bytes, and a 128th
    // would leave no room for the zero, so the cut falls between characters.
    for (int i = 0; i < 127; ++i)
        creator += "\xC3\xA9";
    EXPECT_EQ(std::string(area), creator);
    EXPECT_EQ(std::string(area + 256), "(c) 2004");
    std::string euros;
    // 85 three-byte characters take 255 bytes and fill the slot exactly up to its terminator.
    for (int i = 0; i < 85; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(std::string(area + 512), euros);
    EXPECT_EQ(std::string(area + 768), "");
    EXPECT_EQ(std::string(area + 1024), "Comment");

    TVEK2Parts plain(*sample);
    auto without = Load(plain.File());
    std::memset(area, 0x55, sizeof area);
    without->GetCreatorInfo(area);
    for (size_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(area[slot * 256], '\0');
}

} // namespace
