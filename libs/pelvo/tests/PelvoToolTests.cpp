// Files made by sox and sndfile-convert read through Pelvo as sox decodes them; files Pelvo
// writes read back by sox and described by sndfile-info.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "libs/pelvo/Pelvo.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvo;
using namespace NSPelvoTest;
namespace fs = std::filesystem;

namespace {

// An empty path or one holding NOTFOUND, as CMake's find_program leaves after a failed search,
// counts as an absent tool. Nothing here checks that the path can be run; that shows up later as a
// failed RunTool.
bool Have(const std::string& tool) { return !tool.empty() && tool.find("NOTFOUND") == std::string::npos; }

// Runs a command; answers its standard output, or nullopt when it fails.
std::optional<std::string> RunTool(const std::string& command)
{
    // The command goes through a shell, so callers put file paths in single quotes. Standard error
    // is dropped, which keeps warnings out of the text that tests compare.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    // The pipe is drained before pclose, because a tool still writing to a closed pipe would be
    // stopped by SIGPIPE and look like a failure.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose waits for the command and gives its wait status, so a non-zero exit and death by
    // signal both end as nullopt. A command that succeeds silently gives an empty string, which
    // still passes ASSERT_TRUE on the optional.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives empty Bytes rather than an error, so callers notice
    // through a later size or content check.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// sox decodes to 32-bit big-endian integers; the top 24 bits are Pelvo's scale.
std::optional<std::vector<float>> SoxDecode(const fs::path& file)
{
    // The raw output lands beside the input and is overwritten when the same file name is decoded
    // again.
    const fs::path raw = file.string() + ".raw";
    if (!RunTool(std::string(PELVO_SOX) + " '" + file.string() + "' -t raw -e signed -b 32 -B '" + raw.string() + "'"))
        return std::nullopt;
    const Bytes bytes = ReadFile(raw);
    std::vector<float> samples(bytes.size() / 4);
    // The cast to int32_t comes before the shift so that the sign is kept. A 16-bit sample of 1
    // arrives as 0x00010000 and becomes 256; an 8-bit -1 arrives as 0xFF000000 and becomes -65536.
    // Values of 24 bits fit a float exactly.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int32_t(GetBE32(bytes, 4 * i)) >> 8);
    return samples;
}

class PelvoTools : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Have(PELVO_SOX))
            GTEST_SKIP() << "sox not found";
        // The process id keeps test processes running side by side out of each other's files.
        fDir = fs::temp_directory_path() / ("pelvo-tools-" + std::to_string(getpid()));
        fs::create_directories(fDir);
        fPelvo.reset(Pelvo_Create("IPelvo", nullptr));
        ASSERT_TRUE(fPelvo);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped the test, and fDir is then still empty.
        if (!fDir.empty())
            fs::remove_all(fDir);
    }

    fs::path fDir;
    std::unique_ptr<IPelvo> fPelvo;
};

TEST_F(PelvoTools, FilesFromSoxReadAsSoxDecodesThem)
{
    struct Case
    {
        int fBits, fChannels, fRate;
        const char* fType;
        uint32_t fFormatCode;
    } cases[] = {
        {8, 1, 8000, "aiff", 8},    {8, 2, 22050, "aifc", 8},   {16, 1, 44100, "aiff", 16}, {16, 2, 48000, "aifc", 16},
        {24, 1, 96000, "aiff", 24}, {24, 2, 44100, "aiff", 24}, {24, 2, 32000, "aifc", 24}, {16, 2, 11025, "aiff", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fBits << " bits, " << c.fChannels << " channels, " << c.fRate << " "
                                        << c.fType);
        const fs::path file = fDir / ("in." + std::string(c.fType));
        // sox gives successive synth types to successive channels, so stereo files hold a sine on
        // the left and noise on the right. Swapped channels would therefore show up in the
        // comparison.
        const std::string synth = c.fChannels == 1 ? "whitenoise" : "sine 440 whitenoise";
        ASSERT_TRUE(RunTool(std::string(PELVO_SOX) + " -R -n -r " + std::to_string(c.fRate) + " -b " +
                            std::to_string(c.fBits) + " -c " + std::to_string(c.fChannels) + " -t " + c.fType + " '" +
                            file.string() + "' synth 0.1 " + synth + " vol 0.9"));
        // The expected samples come from decoding the finished file, not from the synth settings,
        // so dither or rounding done while sox wrote it can't cause a mismatch.
        const auto expected = SoxDecode(file);
        ASSERT_TRUE(expected);

        CMemoryReader source(ReadFile(file));
        CFormat format;
        CAppChunk app;
        uint32_t code = 0;
        std::unique_ptr<IFrameReader> reader(fPelvo->CreateFrameReader(&source, source.Size(), &format, &app, &code));
        ASSERT_EQ(code, kPelvoNoError);
        EXPECT_EQ(format.fChannels, uint32_t(c.fChannels));
        EXPECT_EQ(format.fFormatCode, c.fFormatCode);
        EXPECT_EQ(format.fSampleRate, uint32_t(c.fRate));
        // The counts must agree before ReadFrames, since the buffer is sized from sox's sample
        // count but filled by Pelvo's frame count.
        ASSERT_EQ(size_t(format.fFrameCount) * format.fChannels, expected->size());
        std::vector<float> samples(expected->size());
        ASSERT_EQ(reader->ReadFrames(0, samples.data(), format.fFrameCount), kPelvoNoError);
        // Exact comparison works because both sides hold whole numbers of at most 24 bits.
        EXPECT_EQ(samples, *expected);
    }
}

TEST_F(PelvoTools, LittleEndianAifcFromSndfileConvert)
{
    if (!Have(PELVO_SNDFILE_CONVERT))
        GTEST_SKIP() << "sndfile-convert not found";
    const fs::path wav = fDir / "s.wav", aifc = fDir / "s.aif";
    ASSERT_TRUE(RunTool(std::string(PELVO_SOX) + " -R -n -r 22050 -b 16 -c 2 '" + wav.string() +
                        "' synth 0.1 sine 300 whitenoise"));
    ASSERT_TRUE(RunTool(std::string(PELVO_SNDFILE_CONVERT) + " -endian=little -pcm16 '" + wav.string() + "' '" +
                        aifc.string() + "'"));
    const Bytes file = ReadFile(aifc);
    // The sowt compression type marks little-endian samples. Without this check the test could run
    // on a big-endian file and miss the byte order it is meant to cover.
    ASSERT_NE(std::string(file.begin(), file.end()).find("sowt"), std::string::npos);
    // The WAV serves as reference, as converting 16-bit samples to 16-bit samples changes their
    // byte order and not their values.
    const auto expected = SoxDecode(wav);
    ASSERT_TRUE(expected);

    CMemoryReader source(file);
    CFormat format;
    CAppChunk app;
    uint32_t code = 0;
    std::unique_ptr<IFrameReader> reader(fPelvo->CreateFrameReader(&source, source.Size(), &format, &app, &code));
    ASSERT_EQ(code, kPelvoNoError);
    EXPECT_EQ(format.fFormatCode, kFormat16BitLittleEndian);
    ASSERT_EQ(size_t(format.fFrameCount) * 2, expected->size());
    std::vector<float> samples(expected->size());
    ASSERT_EQ(reader->ReadFrames(0, samples.data(), format.fFrameCount), kPelvoNoError);
    EXPECT_EQ(samples, *expected);
}

TEST_F(PelvoTools, FilesPelvoWritesReadBackInSoxAndSndfileInfo)
{
    struct Case
    {
        uint32_t fFormatCode, fChannels, fRate;
    } cases[] = {{8, 1, 8000}, {16, 2, 44100}, {24, 2, 96000}, {24, 1, 22050}, {20, 2, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fFormatCode << " bits, " << c.fChannels << " channels");
        CFormat format = MakeFormat(c.fChannels, c.fFormatCode, c.fRate);
        format.fLoopKind = kLoopKindLooping;
        format.fLoopStart = 100;
        format.fLoopEnd = 900;
        format.fHasInstrument = 1;
        format.fBaseNote = 48;
        format.fDetune = uint32_t(-10);
        format.fLowNote = 36;
        format.fHighNote = 60;
        // The count must reach the loop end at 900, or Finish refuses. Being odd, it also gives
        // the 8-bit and 24-bit mono cases an odd number of sound bytes.
        const uint32_t frames = 1001;
        std::vector<float> signal(frames * c.fChannels);
        // The peak of 8000000 stays under the 24-bit limit of 8388607, so saturation never enters
        // the expected values.
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 8000000.0f * std::sin(float(i) * 0.013f);

        CMemoryWriter sink;
        uint32_t code = 0;
        std::unique_ptr<IFrameWriter> writer(fPelvo->CreateFrameWriter(&sink, &format, nullptr, &code));
        ASSERT_TRUE(writer);
        ASSERT_EQ(writer->WriteFrames(frames, signal.data()), kPelvoNoError);
        ASSERT_EQ(writer->Finish(), kPelvoNoError);
        const fs::path file = fDir / "out.aiff";
        WriteFile(file, sink.fBytes);

        const std::string sox = std::string(PELVO_SOX) + " --i ";
        // A failed command gives nullopt, which compares unequal to the string and so fails the
        // check too.
        EXPECT_EQ(RunTool(sox + "-r '" + file.string() + "'"), std::to_string(c.fRate) + "\n");
        EXPECT_EQ(RunTool(sox + "-c '" + file.string() + "'"), std::to_string(c.fChannels) + "\n");
        EXPECT_EQ(RunTool(sox + "-s '" + file.string() + "'"), std::to_string(frames) + "\n");
        // Samples of 20 bits are stored in three bytes, and sox reports that container size.
        EXPECT_EQ(RunTool(sox + "-b '" + file.string() + "'"),
                  std::to_string(c.fFormatCode == 20 ? 24 : c.fFormatCode) + "\n");
        const auto decoded = SoxDecode(file);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), signal.size());
        const int shift = c.fFormatCode == 8 ? 16 : c.fFormatCode == 16 ? 8 : c.fFormatCode == 20 ? 4 : 0;
        for (size_t i = 0; i < signal.size(); ++i) {
            // Rounding to a whole 24-bit value comes first, then the low bits are dropped
            // downwards. At 16 bits, sample 1 is about 103997.07, rounds to 103997, shifts to 406
            // and is expected back as 103936.
            const int32_t v = int32_t(std::lround(signal[i]));
            ASSERT_EQ((*decoded)[i], float((v >> shift) * (1 << shift))) << "sample " << i;
        }

        if (Have(PELVO_SNDFILE_INFO)) {
            // The texts searched for include the tool's spacing and line breaks. In the last one,
            // 1 and 2 are the ids of the Loop Start and Loop End markers.
            const auto info = RunTool(std::string(PELVO_SNDFILE_INFO) + " '" + file.string() + "'");
            ASSERT_TRUE(info);
            // sndfile-info shows the detune byte unsigned: 246 is -10.
            for (const char* expected : {"Frames      : 1001", "Position : 100\n   Name     : Loop Start",
                                         "Position : 900\n   Name     : Loop End", "Base Note : 48", "Detune    : 246",
                                         "Low  Note : 36", "High Note : 60", "=> forward\n   begin : 1\n   end   : 2"})
                EXPECT_NE(info->find(expected), std::string::npos) << expected << " missing in\n" << *info;
        }
    }
}

} // namespace
