// Chunk files checked against independent tools: sox writes and reads the
// RIFF and AIFF containers that the chunk readers and writers handle.
#include "framework/CIFFReader.h"
#include "framework/CIFFReader2.h"
#include "framework/CIFFWriter2.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/FourCharCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/TestCommands.h"

using namespace NSTrasko;

using NSTestSupport::RunCommand;

namespace {

using TBytes = std::vector<uint8_t>;

// Falls back to /tmp when TMPDIR is not set. The names passed in are fixed, so a later run
// overwrites the files of an earlier one.
std::filesystem::path TempFile(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::filesystem::path(folder != nullptr ? folder : "/tmp") / name;
}

// The shell returns a nonzero status when it cannot find the command, so a missing tool leads to a
// skipped test and not to a failure.
bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty vector, which the checks on the content then catch.
TBytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

// The stream is closed when the function returns, so the bytes are on file before a command reads
// them.
void WriteFile(const std::filesystem::path& path, const TBytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the lowest byte first: 8000 is 0x1F40, so width 4 gives 40 1F 00 00. The width must not
// exceed 4, since the shift has to stay below 32 bits.
void PutLE(TBytes& bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

TEST(ChunkOracle, SoxReadsRIFFWrittenByTheWriter)
{
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    TBytes format;
    PutLE(format, 1, 2); // PCM
    PutLE(format, 1, 2); // mono
    PutLE(format, 8000, 4);
    // Bytes per second: 8000 frames of 2 bytes. The next two fields are the bytes per frame and
    // the bits per sample, and they have to agree with it.
    PutLE(format, 16000, 4);
    PutLE(format, 2, 2);
    PutLE(format, 16, 2);
    const TBytes odd = {'x', 'y', 'z'};
    TBytes samples;
    for (int i = 0; i < 5; ++i)
        PutLE(samples, uint32_t(i * 1000), 2);

    COwnedMemoryMedia media;
    {
        CRIFFWriter2 root(media);
        const CIFFChunkInfo riff = root.BeginRIFF(MakeFourCharCode("WAVE"));
        // Sums what the WriteChunk calls return, because the root writer needs the total to close
        // the RIFF chunk. The inner writer goes out of scope before that happens.
        int64_t length = 0;
        {
            CRIFFWriter2 wave(root, riff);
            length += wave.WriteChunk(MakeFourCharCode("fmt "), int64_t(format.size()), format.data());
            // An odd chunk before the data: its pad byte must keep the data readable.
            length += wave.WriteChunk(MakeFourCharCode("junk"), int64_t(odd.size()), odd.data());
            length += wave.WriteChunk(MakeFourCharCode("data"), int64_t(samples.size()), samples.data());
        }
        root.EndChunk(riff, length);
    }
    TBytes bytes(size_t(media.GetSize()));
    media.ReadAt(0, media.GetSize(), bytes.data());
    const std::filesystem::path path = TempFile("framework-oracle.wav");
    WriteFile(path, bytes);
    EXPECT_EQ(RunCommand("sox --i -s '" + path.string() + "' 2>&1"), "5\n");
    EXPECT_EQ(RunCommand("sox --i -r '" + path.string() + "' 2>&1"), "8000\n");
    // Converts to raw signed 16-bit samples and prints ten bytes, that is five samples, per row.
    // Squeezing the blanks leaves one before each number.
    EXPECT_EQ(RunCommand("sox '" + path.string() + "' -t s16 -L - 2>/dev/null | od -An -tu2 -w10 | tr -s ' '"),
              " 0 1000 2000 3000 4000\n");
}

TEST(ChunkOracle, ReadersWalkFilesWrittenBySox)
{
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::filesystem::path wav = TempFile("framework-sox.wav");
    const std::filesystem::path aiff = TempFile("framework-sox.aiff");
    // The suffix s counts samples and not seconds, so 80 mono samples of 16 bits give the 160 data
    // bytes expected below.
    ASSERT_EQ(
        std::system(("sox -R -r 8000 -n -c 1 -b 16 '" + wav.string() + "' synth 80s sine 440 2>/dev/null").c_str()), 0);
    ASSERT_EQ(
        std::system(("sox -R -r 22050 -n -c 2 -b 16 '" + aiff.string() + "' synth 33s sine 440 2>/dev/null").c_str()),
        0);

    TBytes wavBytes = ReadFile(wav);
    CMemoryMedia wavMedia(int64_t(wavBytes.size()), wavBytes.data());
    EXPECT_TRUE(CRIFFReader2::LooksLikeRIFF(wavMedia));
    CRIFFReader2 root(wavMedia);
    CIFFChunkInfo form, data, format;
    ASSERT_TRUE(root.FindForm(MakeFourCharCode("WAVE"), form));
    // This reader is confined to the content of the form just found, where the chunks "fmt " and
    // "data" lie.
    CRIFFReader2 wave(root, form);
    ASSERT_TRUE(wave.FindChunk(MakeFourCharCode("data"), data));
    EXPECT_EQ(data.GetContentSize(), 160);
    // The format chunk comes before the data in the file, so this search must also find a chunk
    // that lies behind the last hit.
    ASSERT_TRUE(wave.FindChunk(MakeFourCharCode("fmt "), format));
    TBytes formatBytes(size_t(format.GetContentSize()));
    wave.ReadChunkContent(format, formatBytes.data());
    // The sample rate follows two 16-bit fields, so it starts at byte 4. Its low 16 bits are
    // enough for 8000.
    EXPECT_EQ(formatBytes[4] | (formatBytes[5] << 8), 8000);

    // The first-generation reader finds the AIFF's common chunk.
    TBytes aiffBytes = ReadFile(aiff);
    CMemoryMedia aiffMedia(int64_t(aiffBytes.size()), aiffBytes.data());
    CIFFReader reader(aiffMedia, kIFFFormID);
    uint64_t size = 0;
    // A successful search leaves the media at the chunk's content, so the fields below are read
    // straight from aiffMedia, in file order.
    ASSERT_TRUE(reader.FindChunk(MakeFourCharCode("COMM"), size));
    // Channels 2, frame count 4, sample size 2 and an 80-bit rate of 10 bytes make 18.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(aiffMedia.ReadUInt16BE(), 2);
    EXPECT_EQ(aiffMedia.ReadUInt32BE(), 33u);
    EXPECT_EQ(aiffMedia.ReadUInt16BE(), 16);
    EXPECT_DOUBLE_EQ(aiffMedia.ReadExtended80(), 22050.0);
    ASSERT_TRUE(reader.FindChunk(MakeFourCharCode("SSND"), size));
    // Eight bytes of offset and block size come before 33 frames of two 16-bit channels.
    EXPECT_EQ(size, 8u + 33 * 4);
}
