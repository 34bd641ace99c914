// Files made by sox read sample for sample as sox decodes them; files the library writes read
// back by sox with the same samples and described by sndfile-info.
#include "platform/vindel/tests/VindelTestSupport.h"

#include "base/tests/TestCommands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace NSVindel;
using namespace NSVindelTest;
using NSTestSupport::RunCommand;
namespace fs = std::filesystem;

namespace {

// A path that cannot be opened gives an empty result, because the iterator on a failed stream is
// at its end at once. A sox command that made no file therefore shows up later as a size mismatch
// and not as an error here.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reinterprets raw sox output in the machine's own byte order. The integer division drops a
// trailing partial value, so 10 bytes read as int32_t give two values. Copying with memcpy avoids
// reading the byte buffer through a wrongly typed pointer.
template <typename T>
std::vector<T> RawValues(const Bytes& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

class VindelTools : public testing::Test
{
protected:
    void SetUp() override
    {
        // "command -v" prints a path or name when the tool exists and nothing when it does not, so
        // empty output means missing. The skip returns from SetUp before fDir is set, and the test
        // body does not run.
        if (RunCommand("command -v sox").empty() || RunCommand("command -v sndfile-info").empty())
            GTEST_SKIP() << "sox or sndfile-info not found";
        // The process id keeps test processes running side by side out of each other's directory.
        // Tests within one process reuse the name, which works because TearDown deletes the
        // directory after each of them.
        fDir = fs::temp_directory_path() / ("vindel-tools-" + std::to_string(getpid()));
        fs::create_directories(fDir);
        uint32_t code = 0;
        fVindel.reset(Vindel_Create("IVindel", &code));
        ASSERT_TRUE(fVindel);
    }
    void TearDown() override
    {
        // fDir is still empty after a skip, and then there is nothing to remove.
        if (!fDir.empty())
            fs::remove_all(fDir);
    }

    // sox's own decoding of a file, as raw samples of the given type ("s32" or "f32").
    Bytes SoxDecode(const fs::path& file, const char* type)
    {
        const fs::path raw = fDir / "decoded.raw";
        RunCommand("sox '" + file.string() + "' -t " + type + " '" + raw.string() + "' 2>&1");
        return ReadFile(raw);
    }

    // Returns interleaved frames and fills format as a side effect, so callers check the format
    // after this call. A failed open is recorded as a test failure without stopping, and the
    // frames then stay zero.
    std::vector<float> ReadThroughLibrary(const fs::path& file, CFormat& format)
    {
        // Declared before the reader so that it is destroyed after it: the reader is given a
        // pointer to this source.
        CMemoryReader source(ReadFile(file));
        CAppChunkInfo app{};
        uint32_t code = 0;
        Owned<IFrameReader> reader(fVindel->CreateFrameReader(&source, source.Size(), &format, &app, &code));
        EXPECT_EQ(code, kVindelNoError) << file;
        std::vector<float> frames(size_t(format.fFrameCount) * format.fChannels);
        if (reader) {
            EXPECT_EQ(reader->ReadFrames(0, frames.data(), format.fFrameCount), kVindelNoError);
        }
        return frames;
    }

    fs::path fDir;
    Owned<IVindel> fVindel;
};

} // namespace

// Both sides are brought to the library's scale, where full scale is 8388608 (2 to the 23rd)
// whatever the file's depth. The comparison is for equality, with no tolerance, so any dropped,
// shifted or rescaled sample fails.
TEST_F(VindelTools, FilesMadeBySoxReadSampleExact)
{
    struct Case
    {
        const char* encoding;
        int bits;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"signed-integer", 16, 1, 8000},   {"signed-integer", 16, 2, 44100}, {"unsigned-integer", 8, 1, 11025},
        {"unsigned-integer", 8, 2, 22050}, {"signed-integer", 24, 1, 48000}, {"signed-integer", 24, 2, 96000},
        {"signed-integer", 32, 1, 44100},  {"signed-integer", 32, 2, 88200}, {"floating-point", 32, 1, 32000},
        {"floating-point", 32, 2, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.bits) + " bits, " + std::to_string(c.channels) +
                     " channels, " + std::to_string(c.rate) + " Hz");
        const fs::path file = fDir / "sox.wav";
        // -R makes sox's random numbers, and so its dither, repeatable. With two channels the
        // first carries 440 Hz and the second 1000 Hz, so swapped channels would not compare
        // equal.
        RunCommand("sox -R -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -e " +
                   c.encoding + " -b " + std::to_string(c.bits) + " '" + file.string() +
                   "' synth 0.2 sine 440 sine 1000 vol 0.9 2>&1");
        CFormat format{};
        const std::vector<float> frames = ReadThroughLibrary(file, format);
        ASSERT_EQ(format.fChannels, uint32_t(c.channels));
        ASSERT_EQ(format.fSampleRate, uint32_t(c.rate));
        // Files of 32 bits, integer or float, are expected to be reported as 24; 8, 16 and 24 are
        // reported as they are.
        EXPECT_EQ(format.fFormatCode, uint32_t(c.bits <= 16 ? c.bits : 24));
        // 0.2 seconds is a fifth of the rate, and every rate in the table divides by 5: 11025 Hz
        // gives 2205 frames.
        ASSERT_EQ(format.fFrameCount, uint32_t(c.rate / 5));

        if (std::string(c.encoding) == "floating-point") {
            const std::vector<float> sox = RawValues<float>(SoxDecode(file, "f32"));
            ASSERT_EQ(sox.size(), frames.size());
            // Multiplying by a power of two changes only the exponent, so no rounding hides a
            // difference: 0.5 becomes 4194304.
            for (size_t i = 0; i < sox.size(); ++i)
                ASSERT_EQ(frames[i], sox[i] * 8388608.0f) << i;
        } else {
            const std::vector<int32_t> sox = RawValues<int32_t>(SoxDecode(file, "s32"));
            ASSERT_EQ(sox.size(), frames.size());
            // sox puts narrower samples in the top bits of its 32. A 16-bit sample of 1 arrives as
            // 65536 and is expected as 256; a 24-bit sample of 1 arrives as 256 and is expected as
            // 1. For 32-bit files the conversion to float rounds to 24 significant bits, and the
            // library must round the same way.
            for (size_t i = 0; i < sox.size(); ++i)
                ASSERT_EQ(frames[i], float(sox[i]) / 256.0f) << i;
        }
    }
}

TEST_F(VindelTools, WrittenFilesReadBackInSoxAndSndfileInfo)
{
    struct Case
    {
        uint32_t bits;
        uint32_t channels;
        uint32_t direction;
    };
    for (const Case c : {Case{16, 2, kLoopForward}, Case{24, 1, kLoopForwardBackward}, Case{8, 1, kLoopForward}}) {
        SCOPED_TRACE(c.bits);
        CFormat format{};
        format.fChannels = c.channels;
        format.fFormatCode = c.bits;
        format.fSampleRate = 44100;
        format.fLoopKind = kLoopKindLooping;
        format.fLoopDirection = c.direction;
        format.fLoopStart = 1000;
        format.fLoopEnd = 3000;
        format.fHasInstrument = 1;
        format.fBaseNote = 48;
        // The field takes the signed value in two's complement: -7 becomes 0xFFFFFFF9, whose low
        // byte is the 0xF9 looked for in the "inst" chunk below.
        format.fDetune = uint32_t(-7);
        format.fLowNote = 36;
        format.fHighNote = 72;
        const uint32_t frameCount = 4000;
        // One quantisation step of the target depth on the 24-bit scale: 65536 for 8 bits, 256 for
        // 16, 1 for 24. Samples rounded to whole steps lose nothing when written, which is what
        // permits the exact comparison later. The 7000000 peak stays below full scale even after
        // rounding; at 8 bits it becomes at most 107 steps.
        const float step = c.bits == 8 ? 65536.0f : c.bits == 16 ? 256.0f : 1.0f;
        std::vector<float> frames(frameCount * c.channels);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::round(float(std::sin(double(i) * 0.013) * 7000000.0) / step) * step;

        CMemoryWriter sink;
        const Bytes app = {'T', 'E', 'M', 'P', 'O', 'M', 'A', 'P', 0, 1, 0, 0};
        // The chunk carries the address of app as an integer and copies nothing here, so app has
        // to stay alive while the writer may use it. Both app and sink are declared outside the
        // block that holds the writer.
        const CAppChunk chunk{reinterpret_cast<uintptr_t>(app.data()), uint32_t(app.size())};
        uint32_t code = 0;
        {
            Owned<IFrameWriter> writer(fVindel->CreateFrameWriter(&sink, &format, &chunk, &code));
            ASSERT_EQ(code, kVindelNoError);
            // The count is in frames, not samples: a stereo buffer holds 8000 floats for these
            // 4000 frames.
            ASSERT_EQ(writer->WriteFrames(frameCount, frames.data()), kVindelNoError);
            ASSERT_EQ(writer->Finish(), kVindelNoError);
        }
        const fs::path file = fDir / "ours.wav";
        WriteFile(file, sink.fBytes);

        // sox reads the samples and takes no notice of the application chunk.
        EXPECT_EQ(RunCommand("sox '" + file.string() + "' -n 2>&1"), "");
        const std::vector<int32_t> sox = RawValues<int32_t>(SoxDecode(file, "s32"));
        ASSERT_EQ(sox.size(), frames.size());
        for (size_t i = 0; i < sox.size(); ++i)
            ASSERT_EQ(float(sox[i]) / 256.0f, frames[i]) << i;
        EXPECT_EQ(RunCommand("sox --i -r '" + file.string() + "'"), "44100\n");
        EXPECT_EQ(RunCommand("sox --i -c '" + file.string() + "'"), std::to_string(c.channels) + "\n");
        EXPECT_EQ(RunCommand("sox --i -b '" + file.string() + "'"), std::to_string(c.bits) + "\n");

        // sndfile-info finds the format, the root key and the loop (its end one past the
        // last frame, as ours), and lists the application chunk as one it does not know.
        const std::string info = RunCommand("sndfile-info '" + file.string() + "'");
        // The searched text includes sndfile-info's own column spacing, so the blanks in these
        // strings matter.
        EXPECT_NE(info.find("Bit Width     : " + std::to_string(c.bits)), std::string::npos) << info;
        EXPECT_NE(info.find("Midi Note    : 48"), std::string::npos) << info;
        // 12 is the length of app in bytes.
        EXPECT_NE(info.find("*** KVTp : 12"), std::string::npos) << info;
        EXPECT_NE(info.find("Frames      : 4000"), std::string::npos) << info;
        const std::string instrument = RunCommand("sndfile-info --instrument '" + file.string() + "'");
        const std::string mode = c.direction == kLoopForwardBackward ? "alt" : "fwd";
        EXPECT_NE(instrument.find("Base note   : 48"), std::string::npos) << instrument;
        // A count of 0 in a WAV sampler loop means it repeats without end. Start and end must come
        // back as the 1000 and 3000 set above.
        EXPECT_NE(instrument.find("Mode : " + mode + "     Start :   1000   End :   3000   Count :      0"),
                  std::string::npos)
            << instrument;

        // The key range and detune travel in "inst": note, signed cents, gain, low, high.
        const Bytes& bytes = sink.fBytes;
        const auto inst = std::search(bytes.begin(), bytes.end(), std::begin("inst"), std::end("inst") - 1);
        ASSERT_NE(inst, bytes.end());
        // Skipping 8 bytes passes the chunk's id and its 32-bit size. The detune byte is 256 - 7 =
        // 249, or 0xF9, and the closing 1 and 127 are the velocity range, which the format set
        // above does not specify.
        EXPECT_EQ(Bytes(inst + 8, inst + 15), (Bytes{48, 0xF9, 0, 36, 72, 1, 127}));
    }
}

// A WAV file cut short, as a recording that stopped leaves it, reads the frames sox decodes and
// as many as sndfile-info counts: the whole frames that are there.
TEST_F(VindelTools, FilesCutShortReadAsSoxAndSndfileReadThem)
{
    struct Case
    {
        const char* format; // sox's output options
        int keptPercent;    // of the data
        int extraBytes;     // past a frame boundary
    };
    for (const Case c : {Case{"-c 2 -b 16", 60, 3}, Case{"-c 1 -b 24", 35, 2}, Case{"-c 2 -b 32 -e float", 80, 0}}) {
        SCOPED_TRACE(c.format);
        const fs::path whole = fDir / "whole.wav";
        RunCommand("sox -R -n -r 44100 " + std::string(c.format) + " '" + whole.string() + "' synth 0.5 sine 300 2>&1");
        Bytes bytes = ReadFile(whole);
        const size_t header = 44;
        // Rounding down to a multiple of 24 suits every case, since the frame sizes of 4, 3 and 8
        // bytes all divide it. For 88200 bytes of 16-bit stereo data, 60 percent is 52920, already
        // a multiple of 24; the 3 extra bytes then leave 13230 whole frames and one incomplete.
        bytes.resize(header + (bytes.size() - header) * size_t(c.keptPercent) / 100 / 24 * 24 + size_t(c.extraBytes));
        const fs::path cut = fDir / "cut.wav";
        WriteFile(cut, bytes);

        CFormat format{};
        const std::vector<float> frames = ReadThroughLibrary(cut, format);
        const std::string info = RunCommand("sndfile-info '" + cut.string() + "'");
        // The newline in the searched text pins the end of the number, so 1323 cannot match the
        // start of 13230.
        EXPECT_NE(info.find("Frames      : " + std::to_string(format.fFrameCount) + "\n"), std::string::npos) << info;
        const bool isFloat = std::string(c.format).find("float") != std::string::npos;
        const Bytes decoded = SoxDecode(cut, isFloat ? "f32" : "s32");
        // The same bytes are viewed both ways, and the loop uses only the view that fits the case.
        // Both have equal length because both types are 4 bytes wide.
        const std::vector<float> floats = RawValues<float>(decoded);
        const std::vector<int32_t> integers = RawValues<int32_t>(decoded);
        ASSERT_EQ(decoded.size() / 4, frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(frames[i], isFloat ? floats[i] * 8388608.0f : float(integers[i]) / 256.0f) << i;
    }
}

// Every field of the format chunk, bytes per second (rate x block align) among them: no reader
// here reads that field, so only an outside one can tell it is right.
TEST_F(VindelTools, TheFormatChunkHoldsEveryFieldAsSndfileInfoReadsIt)
{
    struct Case
    {
        uint32_t bits, channels, rate;
        int blockAlign, bytesPerSecond;
    };
    // Block align is channels times bytes per sample, and bytes per second is rate times that:
    // 16-bit stereo at 44100 Hz gives 4 and 176400. The results stand as literals so that the test
    // does not repeat the calculation it checks.
    for (const Case c : {Case{16, 1, 8000, 2, 16000}, Case{16, 2, 44100, 4, 176400}, Case{24, 1, 48000, 3, 144000},
                         Case{24, 2, 96000, 6, 576000}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        CFormat format{};
        format.fChannels = c.channels;
        format.fFormatCode = c.bits;
        format.fSampleRate = c.rate;
        format.fLoopKind = kLoopKindNone;
        // The sample values are not checked in this test; it needs some data only to produce a
        // complete file.
        std::vector<float> frames(size_t(100) * c.channels, 256.0f);
        CMemoryWriter sink;
        uint32_t code = 0;
        {
            Owned<IFrameWriter> writer(fVindel->CreateFrameWriter(&sink, &format, nullptr, &code));
            ASSERT_EQ(code, kVindelNoError);
            ASSERT_EQ(writer->WriteFrames(100, frames.data()), kVindelNoError);
            ASSERT_EQ(writer->Finish(), kVindelNoError);
        }
        const fs::path file = fDir / "format.wav";
        WriteFile(file, sink.fBytes);
        // The whole text is compared, so an extra or altered field fails too. The chunk size of 16
        // and format 0x1 require the plain PCM layout even for 24-bit stereo.
        EXPECT_EQ(NSTestSupport::SndfileFormatChunk(file.string()),
                  "fmt  : 16\n  Format        : 0x1 => WAVE_FORMAT_PCM\n  Channels      : " +
                      std::to_string(c.channels) + "\n  Sample Rate   : " + std::to_string(c.rate) +
                      "\n  Block Align   : " + std::to_string(c.blockAlign) + "\n  Bit Width     : " +
                      std::to_string(c.bits) + "\n  Bytes/sec     : " + std::to_string(c.bytesPerSecond) + "\n");
    }
}
