/*
 * Checks that sound files of several kinds are recognised, judged readable or not, and turned into
 * samples with the right frames, depth, loop and tempo. Input comes from sox, from the WAV
 * library's own writer, or from bytes put together by hand, and reaches the reader as a file or as
 * memory. Making the reader settles the file type, by name or by first bytes; damage further in
 * shows up when the frames are read. Frames are compared as interleaved signed integers, with sox
 * as the independent reference, and some files pass through both routes to show that they agree.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/tests/TestCommands.h"
#include "base/tests/WithoutReadOverride.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/vindel/VindelBinding.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CABCWaveSample.h"
#include "formats/tests/LoopFileTestSupport.h"
#include "formats/tests/TestMaterial.h"
#include "framework/CMemoryMedia.h"
#include "framework/CTempoMap.h"
#include "platform/vindel/tests/VindelTestSupport.h"

namespace {

using namespace NSDocumentTest;
using NSVindelTest::Bytes;

// Holds the ways to make test files and two functions that bring the frames of a file and of a
// sample into the same form, so that tests can compare them directly.
class SoundFileReader : public CDocumentFixture
{
protected:
    // A file for sox to make (its name and the arguments that describe its input), and the
    // sample depth it is read into.
    struct Case
    {
        const char* fName;
        const char* fInput;
        // This can differ from the file's own depth: 8-bit files are read into 16 bits and float
        // files into 24.
        int fSampleBits;
    };

    // A file made by sox from the arguments that describe its input, e.g. "-n -r 44100 -c 2 -b 16";
    // its dither seeded (-R), so the same file every time.
    std::filesystem::path Sox(const std::string& name, const std::string& arguments, const std::string& effects)
    {
        // Creates the folder if it is not there yet, so a test does not depend on another one
        // having run first.
        std::filesystem::create_directories(TestFolder());
        const std::filesystem::path path = TestFolder() / name;
        // The format options stand between the null input and the path, so sox applies them to the
        // file it writes, and the effects come last. The path is put in single quotes and so must
        // not contain one. Error output is joined to the normal output, so that a failed run can
        // be shown in the message.
        const std::string command = "sox -R " + arguments + " '" + path.string() + "' " + effects + " 2>&1";
        const std::string output = NSTestSupport::RunCommand(command);
        EXPECT_TRUE(std::filesystem::exists(path)) << command << "\n" << output;
        return path;
    }
    // The frames sox reads from a file, as interleaved signed integers of the given width.
    static std::vector<int32_t> SoxFrames(const std::filesystem::path& path, int bits)
    {
        const std::filesystem::path raw = path.string() + ".raw";
        // Raw output has no header, so the bytes read back are sample values alone, and
        // little-endian order suits the loop that puts them together.
        NSTestSupport::RunCommand("sox '" + path.string() + "' -t raw -e signed-integer -b " + std::to_string(bits) +
                                  " -L '" + raw.string() + "'");
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int32_t> values;
        const size_t width = size_t(bits / 8);
        // Steps by whole values and leaves out any bytes at the end too few to form one.
        for (size_t i = 0; i + width <= bytes.size(); i += width) {
            uint32_t v = 0;
            for (size_t k = 0; k < width; ++k)
                v |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
            // Moves the value to the top of the word and back, which spreads its sign bit: the
            // 16-bit value 0xFFFE becomes 0xFFFE0000 and then -2.
            values.push_back(int32_t(v << (32 - bits)) >> (32 - bits));
        }
        return values;
    }
    // Reads as 24-bit values whatever the sample's depth, so one path serves both; values for a
    // 16-bit comparison are scaled down afterwards.
    static std::vector<int32_t> SampleFrames(const CABCWaveSample& sample, int bits)
    {
        const int32_t channels = sample.IsStereo() ? 2 : 1;
        const int32_t frames = sample.GetFrameCount();
        // One entry per channel and frame: the stereo read fills them in left and right pairs, as
        // sox writes them.
        std::vector<int32_t> values(size_t(frames) * channels);
        if (channels == 2)
            sample.ReadStereoInt24Run(0, frames, values.data());
        else
            sample.ReadInt24Run(0, frames, values.data(), 1);
        // A 16-bit sample sits in the upper 16 of the 24 bits, so 0x123400 goes back to 0x1234.
        if (bits == 16)
            for (int32_t& value : values)
                value >>= 8;
        return values;
    }
    // A WAVE file written by the WAV library: a ramp, the format record and a tempo map.
    static Bytes LibraryWave(uint32_t channels, uint32_t bits, uint32_t rate, uint32_t frames, int32_t tempo = 0)
    {
        NSVindelTest::CMemoryWriter writer;
        NSVindel::CFormat format{channels, bits, rate, frames, NSVindel::kLoopKindNone, NSVindel::kLoopForward, 0, 0, 0,
                                 60,       0,    0,    127};
        NSVindel::CAppChunk app{0, 0};
        // A tempo of 0 stands for no tempo map: the chunk stays empty and the writer gets a null
        // pointer instead.
        if (tempo != 0)
            NSVindelUtils::MakeTempoMapChunk(NSTempoMap::CTempoMap(tempo, rate), 0, app);
        uint32_t code = 0;
        // The frame writer puts its output into the memory writer, which therefore has to live at
        // least as long.
        std::unique_ptr<NSVindel::IFrameWriter> frameWriter(
            NSVindelUtils::GetVindel()->CreateFrameWriter(&writer, &format, tempo != 0 ? &app : nullptr, &code));
        // The chunk is needed only to create the frame writer, so it is released before any frames
        // are written.
        NSVindelUtils::FreeAppChunk(app);
        EXPECT_EQ(code, NSVindel::kVindelNoError);
        std::vector<float> values(size_t(frames) * channels);
        // The ramp runs through the 16-bit range and is scaled by 256 to 24 bits, which a float
        // holds exactly; the first value is -32768 * 256 = -8388608. The product with 997 stays
        // within 32 bits up to index 2153945, which limits how long a file this can make.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float((int32_t(i) * 997 % 65536 - 32768) * 256);
        EXPECT_EQ(frameWriter->WriteFrames(frames, values.data()), NSVindel::kVindelNoError);
        // The file has to be finished before its bytes are taken, or its sizes might not be final.
        EXPECT_EQ(frameWriter->Finish(), NSVindel::kVindelNoError);
        return writer.fBytes;
    }
    // A 16-bit mono WAVE file by hand, with a "smpl" loop (start and the inclusive end sample).
    static Bytes LoopedWave(uint32_t frames, uint32_t loopStart, uint32_t loopLastFrame)
    {
        Bytes chunks;
        // One channel of 16 bits gives the 2 bytes per frame passed last; the data chunk below has
        // to use the same size.
        NSVindelTest::PutChunk(chunks, "fmt ", NSVindelTest::FormatContent(1, 44100, 16, 2));
        Bytes smpl;
        // The sampler header: 22676 is the length of a frame in nanoseconds at 44100 Hz, and the 1
        // near the end announces the single loop that follows.
        for (uint32_t value : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u})
            NSVindelTest::Put32(smpl, value);
        // In this record the end is the last frame played, so a loop over frames 10 to 199 is 190
        // frames long.
        for (uint32_t value : {0u, 0u, loopStart, loopLastFrame, 0u, 0u})
            NSVindelTest::Put32(smpl, value);
        NSVindelTest::PutChunk(chunks, "smpl", smpl);
        NSVindelTest::PutChunk(chunks, "data", Bytes(size_t(frames) * 2, 0x11));
        return NSVindelTest::WaveFile(chunks);
    }
    // Returns a fixed text when nothing is thrown, so a comparison with the expected message fails
    // in a readable way. Exceptions not derived from std::exception pass through.
    static std::string MessageOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const std::exception& caught) {
            return caught.what();
        }
        return "no exception";
    }
};

TEST_F(SoundFileReader, SniffingTellsTheKindByTheFirstBytes)
{
    const auto loop = MakeMaterial(EMaterial::kLoop, 4410, false, 16);
    TVEK2Parts vek2(*loop);
    struct Case
    {
        const char* fLabel;
        Bytes fBytes;
        const NSArkel::TFileType* fType; // null: refused with the message
        const char* fMessage;
    };
    // Telling a RIFF or FORM file takes 12 bytes: the chunk name, its size and the kind. Eleven
    // bytes are therefore refused as too short, before their content matters.
    const std::vector<Case> cases = {
        {"11 bytes", Bytes(11, 'x'), nullptr, "sound file media too short"},
        {"RIFF WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, &GetWAVFileType(), ""},
        {"FORM AIFF", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F'}, &GetAIFFFileType(), ""},
        {"FORM AIFC", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'C'}, &GetAIFFFileType(), ""},
        {"FORM 8SVX", {'F', 'O', 'R', 'M', 0, 0, 0, 0, '8', 'S', 'V', 'X'}, nullptr, "unkown main chunk types"},
        {"garbage", Bytes(64, 'x'), nullptr, "unkown main chunk types"},
        {"VEK2", vek2.File(), &kVK2FileType, ""},
        {"older loop", MakeVEKFile(Ramp(1000), TVekRecord{}), &kVEKFileType, ""},
        {"oldest loop", MakeTVRFile(Ramp(1000), 0, 1000, TTvrRecord{}), &kTVRFileType, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        NSTrasko::CMemoryMedia media(int64_t(c.fBytes.size()), c.fBytes.data());
        // Starts at an odd place, so the check after construction shows that sniffing looks at the
        // beginning and then puts the position back.
        media.SetPosition(5);
        if (!c.fType) {
            // Built twice, once for the class of the exception and once for its text.
            EXPECT_THROW(CSoundFileReader{&media}, NSCorvel::XFormatViolation);
            EXPECT_EQ(MessageOf([&] { CSoundFileReader reader(&media); }), c.fMessage);
            continue;
        }
        CSoundFileReader reader(&media);
        EXPECT_TRUE(NSArkelSupport::FileTypesEqual(reader.GetFileType(), *c.fType));
        EXPECT_EQ(media.GetPosition(), 5);
    }
}

TEST_F(SoundFileReader, AFileNamedLikeAWaveFileGoesToTheWaveLibrary)
{
    const Bytes garbage(100, 'x');
    // The name alone decides here: the bytes are garbage, yet making the reader succeeds and the
    // error comes only from reading.
    CSoundFileReader byName(*FileSpec(WriteTestFile("loop.wav", garbage)));
    EXPECT_TRUE(byName.IsWAVE());
    EXPECT_THROW(byName.Read(nullptr), std::exception);
    // An extension that tells nothing leaves the decision to the first bytes, so the same garbage
    // is refused at once.
    EXPECT_THROW(CSoundFileReader(*FileSpec(WriteTestFile("loop.bin", garbage))), NSCorvel::XFormatViolation);
    // The extension is recognised in capitals too.
    CSoundFileReader aiff(*FileSpec(WriteTestFile("loop.AIFF", garbage)));
    EXPECT_TRUE(aiff.IsAIFF());
}

TEST_F(SoundFileReader, FramesMatchWhatSoxReads)
{
    // Long enough that every file is read in several blocks.
    const std::string tone = "synth 1.6 sine 300 sine 440 gain -3";
    for (const Case& c :
         {Case{"s16.wav", "-n -r 44100 -c 2 -b 16", 16}, Case{"m16.wav", "-n -r 44100 -c 1 -b 16", 16},
          Case{"u8.wav", "-n -r 22050 -c 1 -b 8", 16}, Case{"m24.wav", "-n -r 44100 -c 1 -b 24", 24},
          Case{"s24.wav", "-n -r 48000 -c 2 -b 24", 24}, Case{"f32.wav", "-n -r 44100 -c 1 -e float -b 32", 24},
          Case{"s16.aiff", "-n -r 44100 -c 2 -b 16", 16}, Case{"s24.aif", "-n -r 96000 -c 1 -b 24", 24}}) {
        SCOPED_TRACE(c.fName);
        const std::filesystem::path path = Sox(c.fName, c.fInput, tone);
        CSoundFileReader reader(*FileSpec(path));
        NSTrasko::TResourceID alert{};
        EXPECT_TRUE(reader.CheckReadable(alert));
        const std::unique_ptr<CABCWaveSample> sample = reader.Read(nullptr);
        // The 8-bit file has to come out as 16 bits and the float file as 24.
        EXPECT_EQ(int(sample->GetBitDepth()), c.fSampleBits);
        EXPECT_EQ(sample->GetSampleRate(), reader.GetSoundFileInfo().fSampleRate);
        // These files carry no loop, so the sample's loop is its whole length, with the end one
        // past the last frame.
        EXPECT_EQ(sample->GetLoopStart(), 0u);
        EXPECT_EQ(sample->GetLoopEnd(), uint32_t(sample->GetFrameCount()));
        // After reading, 0 means that the file has no tempo map.
        EXPECT_EQ(reader.GetFileTempo(), 0u);
        const std::vector<int32_t> expected = SoxFrames(path, c.fSampleBits);
        const std::vector<int32_t> actual = SampleFrames(*sample, c.fSampleBits);
        // Stops here on a different length, since the loop below uses one index for both lists.
        ASSERT_EQ(actual.size(), expected.size());
        // Float files round to the nearest 24-bit step either way.
        const int32_t tolerance = std::string(c.fName).find("f32") == 0 ? 1 : 0;
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_LE(std::abs(actual[i] - expected[i]), tolerance) << i;
    }
}

TEST_F(SoundFileReader, ALongFileReadInRangesAtOnceMatchesSoxAndAPassInOneGo)
{
    // From a file, a long sample is read on several threads at once; from memory, in one pass.
    const std::string tone = "synth 2200000s sine 300 sine 440 gain -3";
    for (const Case& c :
         {Case{"long-s16.wav", "-n -r 44100 -c 2 -b 16", 16}, Case{"long-m16.wav", "-n -r 44100 -c 1 -b 16", 16},
          Case{"long-u8.wav", "-n -r 22050 -c 1 -b 8", 16}, Case{"long-s24.wav", "-n -r 48000 -c 2 -b 24", 24}}) {
        SCOPED_TRACE(c.fName);
        const std::filesystem::path path = Sox(c.fName, c.fInput, tone);
        const std::unique_ptr<CABCWaveSample> sample = CSoundFileReader(*FileSpec(path)).Read(nullptr);
        EXPECT_EQ(SampleFrames(*sample, c.fSampleBits), SoxFrames(path, c.fSampleBits));

        // Opened at the end, so the position gives the file's size; it then goes back to the start
        // for reading.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        Bytes bytes(size_t(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        // The same bytes from memory take the single pass, so a difference from the sample above
        // would point to how the ranges are divided or joined.
        const std::unique_ptr<CABCWaveSample> inOneGo = CSoundFileReader(&media).Read(nullptr);
        EXPECT_EQ(SampleFrames(*inOneGo, c.fSampleBits), SampleFrames(*sample, c.fSampleBits));

        // Cut short: the whole frames that are there, as sox reads them, either way; stopped: no
        // sample.
        bytes.resize(bytes.size() * 3 / 4 + 1);
        // The bytes now end at three quarters of the file plus one, while the header still states
        // the full length. The reader has to go by what is there and drop a frame that is cut in
        // two.
        const std::filesystem::path cut = WriteTestFile(std::string("cut-") + c.fName, bytes);
        NSTrasko::CMemoryMedia cutMedia(int64_t(bytes.size()), bytes.data());
        const std::unique_ptr<CABCWaveSample> cutInOneGo = CSoundFileReader(&cutMedia).Read(nullptr);
        const std::unique_ptr<CABCWaveSample> cutInRanges = CSoundFileReader(*FileSpec(cut)).Read(nullptr);
        EXPECT_EQ(SampleFrames(*cutInRanges, c.fSampleBits), SoxFrames(cut, c.fSampleBits));
        EXPECT_EQ(SampleFrames(*cutInOneGo, c.fSampleBits), SampleFrames(*cutInRanges, c.fSampleBits));
        CTavorinLengthyOperation operation(u"Open", true);
        // Stop is pressed before reading begins, so the outcome does not depend on how fast the
        // threads run.
        operation.Stop();
        EXPECT_EQ(MessageOf([&] { CSoundFileReader(*FileSpec(path)).Read(&operation); }), "user pressed stop");
    }
}

// Sound data whose reads fail past a point on any thread but the one that made it, which waits in
// its own share of the sound data until one has: the range that fails is a worker's.
class CFailingOnAWorker final : public NSTrasko::CMemoryMedia
{
public:
    // Both limits are byte positions in the whole file, header included. The object has to be made
    // on the thread that later calls the reader, since that thread is exempt from the failure.
    CFailingOnAWorker(const Bytes& bytes, int64_t waitFrom, int64_t failFrom)
        : CMemoryMedia(int64_t(bytes.size()), bytes.data()), fWaitFrom(waitFrom), fFailFrom(failFrom)
    {}
    // Memory is otherwise read in one pass; saying yes here makes the reader divide it among
    // threads as it does with a file.
    bool CanReadAtOnce() const override { return true; }
    void ReadAt(int64_t position, int64_t count, void* destination) const override
    {
        // A read fails as soon as its end passes the limit, even if it starts before it. The flag
        // is set before the throw, so the waiting thread is released.
        if (std::this_thread::get_id() != fMaker && position + count > fFailFrom) {
            fFailed = true;
            NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound("the file went away"), "file");
        }
        // Holds the making thread back in its own share until a worker has failed, so it cannot
        // run on and leave the failing part without a worker. Reads before the limit, such as the
        // header, are not held up.
        if (std::this_thread::get_id() == fMaker && position >= fWaitFrom) {
            // The deadline lets the test end with a failure instead of hanging if no worker ever
            // reaches the failing part.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!fFailed && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CMemoryMedia::ReadAt(position, count, destination);
    }

private:
    const std::thread::id fMaker{std::this_thread::get_id()};
    const int64_t fWaitFrom, fFailFrom;
    // Atomic because one thread sets it while another polls it, and mutable because reading is a
    // const operation.
    mutable std::atomic<bool> fFailed{false};
};

// A read that fails in a range another thread reads reaches the reader whole: its class and the
// object type that the sound library passes on.
TEST_F(SoundFileReader, AReadThatFailsOnAWorkerReachesTheReaderWithItsObjectType)
{
    // With one processor no worker takes part, so the failure this test waits for could not
    // happen.
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the file is read in one range";
    // Makes 9000000 bytes of sound data, long enough to be read in several ranges.
    constexpr uint32_t kFrames = 4500000;
    Bytes chunks;
    NSVindelTest::PutChunk(chunks, "fmt ", NSVindelTest::FormatContent(1, 44100, 16, 2));
    NSVindelTest::PutChunk(chunks, "data", Bytes(size_t{kFrames} * 2, 0));
    const Bytes bytes = NSVindelTest::WaveFile(chunks);
    // The data chunk comes last and has an even size, so its first byte lies exactly its own
    // length before the end of the file.
    const int64_t data = int64_t(bytes.size()) - int64_t{kFrames} * 2;
    // The making thread may read 256 KB of sound data before it waits. Workers fail in the last
    // quarter, from 6750000 bytes into the data.
    CFailingOnAWorker media(bytes, data + (256 << 10), data + int64_t{kFrames} * 2 * 3 / 4);
    try {
        CSoundFileReader(&media).Read(nullptr);
        ADD_FAILURE() << "read";
    } catch (const NSCorvel::XNotFound& failure) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(failure.GetBodyRef(), "file"));
    }
}

TEST_F(SoundFileReader, AnOddBitDepthBecomesA24BitSampleButIsNotReadable)
{
    // At 20 bits the depth is the only thing wrong: the rate and the channel count are ones that
    // other tests read.
    const Bytes bytes = LibraryWave(1, 20, 44100, 1000);
    CSoundFileReader reader(*FileSpec(WriteTestFile("twenty.wav", bytes)));
    // Reading does not itself refuse this depth, so a caller that wants to keep to supported files
    // has to ask CheckReadable.
    EXPECT_EQ(reader.Read(nullptr)->GetBitDepth(), 24u);
    NSTrasko::TResourceID alert{};
    EXPECT_FALSE(reader.CheckReadable(alert));
    EXPECT_EQ(alert, CSoundFileReader::kUnsupportedBitDepthAlert);
}

TEST_F(SoundFileReader, CheckReadableNamesTheFirstReasonOnly)
{
    struct Case
    {
        const char* fName;
        Bytes fBytes;
        NSTrasko::TResourceID fAlert;
    };
    // The third file has an unsupported depth, channel count and rate at once, and the depth is
    // the reason given. The rate is refused on both sides, at 8000 as too low and at 2000000 as
    // too high.
    const std::vector<Case> cases = {
        {"8k.wav", LibraryWave(2, 24, 8000, 100), CSoundFileReader::kUnsupportedRateAlert},
        {"4ch.wav", LibraryWave(4, 16, 44100, 100), CSoundFileReader::kUnsupportedChannelsAlert},
        {"4ch20.wav", LibraryWave(4, 20, 8000, 100), CSoundFileReader::kUnsupportedBitDepthAlert},
        {"2M.wav", LibraryWave(1, 16, 2000000, 100), CSoundFileReader::kUnsupportedRateAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        CSoundFileReader reader(*FileSpec(WriteTestFile(c.fName, c.fBytes)));
        NSTrasko::TResourceID alert{};
        EXPECT_FALSE(reader.CheckReadable(alert));
        EXPECT_EQ(alert, c.fAlert);
    }
    // Uses the file the loop has just written. Unlike an odd depth, four channels also make the
    // read itself fail.
    CSoundFileReader fourChannels(*FileSpec(TestFolder() / "4ch.wav"));
    EXPECT_EQ(MessageOf([&] { fourChannels.Read(nullptr); }), "unsupported # of channels");
}

TEST_F(SoundFileReader, OnlyALoopInsideTheSampleIsTaken)
{
    // The file gives the last frame of the loop while the sample keeps the end after it, so 10 to
    // 199 becomes 10 to 200. A loop that ends before it starts, 100 to 50, is dropped and the
    // whole 1000 frames are used.
    struct Case
    {
        uint32_t fStart, fLast;
        uint32_t fExpectedStart, fExpectedEnd;
    };
    // A loop end past the sample is brought inside by the WAV library already.
    for (const Case& c : {Case{10, 199, 10, 200}, Case{100, 50, 0, 1000}, Case{10, 5000, 10, 1000}}) {
        const Bytes bytes = LoopedWave(1000, c.fStart, c.fLast);
        NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        CSoundFileReader reader(&media);
        const std::unique_ptr<CABCWaveSample> sample = reader.Read(nullptr);
        EXPECT_EQ(sample->GetLoopStart(), c.fExpectedStart) << c.fStart << ".." << c.fLast;
        EXPECT_EQ(sample->GetLoopEnd(), c.fExpectedEnd) << c.fStart << ".." << c.fLast;
    }
}

TEST_F(SoundFileReader, TheFileTempoComesFromItsTempoMapOnceTheFramesAreRead)
{
    const Bytes bytes = LibraryWave(2, 16, 44100, 4000, 97000);
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    CSoundFileReader reader(&media);
    // Until the frames are read the tempo is unknown, which this value marks; it differs from 0,
    // the answer for a file without a tempo map.
    EXPECT_EQ(reader.GetFileTempo(), 0xFFFFFFFFu);
    // The sample is thrown away; the read is needed because it is what finds the tempo map.
    reader.Read(nullptr);
    EXPECT_EQ(reader.GetFileTempo(), 97000u);
    // sox carries the unknown chunk along or drops it; either way the audio still reads.
}

TEST_F(SoundFileReader, TheDominantTempoIsTheLongestSegmentUnlessTheTailIsLonger)
{
    constexpr int32_t kBeat = 15360;
    // The segments last 10, 30 and 30 beats, and the last one runs from beat 70 to the end of the
    // sample. Of the two that last 30 the earlier, at 150000, is expected. In time the slower one
    // at 90000 would be longer, so the length is counted in beats.
    const NSTempoMap::TTempoTable table = {
        {0, 100000}, {10 * kBeat, 150000}, {40 * kBeat, 90000}, {70 * kBeat, 130000}};
    const NSTempoMap::CTempoMap map(table, 44100);
    struct Case
    {
        int32_t fTailBeats;
        int32_t fExpected;
    };
    // A tail of 29 beats is shorter than 30 and changes nothing; with 31 it is the longest and its
    // tempo of 130000 is chosen.
    for (const Case& c : {Case{0, 150000}, Case{29, 150000}, Case{31, 130000}}) {
        // The half unit puts the frame count just past the beat rather than right on it.
        const int64_t frames = map.GetSampleAtPosition(double((70 + c.fTailBeats) * kBeat) + 0.5);
        EXPECT_EQ(CSoundFileReader::GetDominantTempo(map, uint32_t(frames)), c.fExpected) << c.fTailBeats;
    }
    // A map with a single tempo gives that tempo, however short the sample.
    EXPECT_EQ(CSoundFileReader::GetDominantTempo(NSTempoMap::CTempoMap(123000, 44100), 1000), 123000);
}

TEST_F(SoundFileReader, LinkedMonoFilesReadAsOneStereoSample)
{
    // These names end in ".L" and ".R", from which sox cannot tell the format, so it is given with
    // "-t wav".
    Sox("Drum.L", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    // The right side gets a different sound, so that swapped channels or one file read twice would
    // show.
    Sox("Drum.R", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 square 500");
    Sox("Other.L", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    Sox("Other.R", "-n -t wav -r 22050 -c 1 -b 16", "synth 0.1 sine 300");
    // Has the pair's name with an extension after it. Drum.R exists, so it is the name that keeps
    // this file from being linked.
    Sox("Drum.L.wav", "-n -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    const std::vector<int32_t> left = SoxFrames(TestFolder() / "Drum.L", 16);
    const std::vector<int32_t> right = SoxFrames(TestFolder() / "Drum.R", 16);
    // Either file may be the one opened; the ".L" file still becomes the left channel.
    for (const char* opened : {"Drum.L", "Drum.R"}) {
        SCOPED_TRACE(opened);
        CSoundFileReader reader(*FileSpec(TestFolder() / opened));
        EXPECT_TRUE(reader.HasStereoPartner());
        EXPECT_EQ(reader.GetSoundFileInfoWithPartner().fChannels, 2);
        const std::unique_ptr<CABCWaveSample> sample = reader.Read(nullptr);
        ASSERT_TRUE(sample->IsStereo());
        ASSERT_EQ(size_t(sample->GetFrameCount()), left.size());
        // Compares every 97th frame, which is enough to show that each channel comes from its own
        // file. Channels are numbered from 1, left first.
        for (int32_t i = 0; i < sample->GetFrameCount(); i += 97) {
            EXPECT_EQ(sample->GetInt16(i, 1), left[size_t(i)]);
            EXPECT_EQ(sample->GetInt16(i, 2), right[size_t(i)]);
        }
    }
    CSoundFileReader other(*FileSpec(TestFolder() / "Other.L")); // partner at another rate
    EXPECT_FALSE(other.HasStereoPartner());
    EXPECT_FALSE(other.Read(nullptr)->IsStereo());
    CSoundFileReader withExtension(*FileSpec(TestFolder() / "Drum.L.wav"));
    EXPECT_FALSE(withExtension.HasStereoPartner());
    // A partner name that leads nowhere (a loop of links) leaves the file to open on its own.
    Sox("Loop.L", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    // Links left by an earlier run are removed first, because creating a link fails when its name
    // is taken.
    std::filesystem::remove(TestFolder() / "Loop.R");
    std::filesystem::remove(TestFolder() / "Loop.X");
    // The two links point at each other, so following the partner's name never arrives at a file.
    std::filesystem::create_symlink("Loop.X", TestFolder() / "Loop.R");
    std::filesystem::create_symlink("Loop.R", TestFolder() / "Loop.X");
    CSoundFileReader looped(*FileSpec(TestFolder() / "Loop.L"));
    EXPECT_FALSE(looped.HasStereoPartner());
    EXPECT_FALSE(looped.Read(nullptr)->IsStereo());
    // So does a partner that cannot be looked at: its name leads through a folder that may not
    // be searched.
    Sox("Hidden.L", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    std::filesystem::create_directories(TestFolder() / "locked");
    Sox("locked/Hidden.R", "-n -t wav -r 44100 -c 1 -b 16", "synth 0.1 sine 300");
    std::filesystem::remove(TestFolder() / "Hidden.R");
    std::filesystem::create_symlink("locked/Hidden.R", TestFolder() / "Hidden.R");
    // Without search permission on the folder, even asking about the file behind the link fails,
    // which is different from the file not being there.
    std::filesystem::permissions(TestFolder() / "locked", std::filesystem::perms::none);
    {
        NSTestSupport::CWithoutReadOverride asUser;
        struct stat info;
        // First makes sure that this thread really is kept out. If it could still look into the
        // folder, the partner would be found and the test would not be checking the case it is
        // meant for.
        if (::stat((TestFolder() / "Hidden.R").c_str(), &info) == 0) {
            ADD_FAILURE() << "this thread still looks into a folder that may not be searched";
        } else {
            CSoundFileReader hidden(*FileSpec(TestFolder() / "Hidden.L"));
            EXPECT_FALSE(hidden.HasStereoPartner());
            EXPECT_FALSE(hidden.Read(nullptr)->IsStereo());
        }
    }
    // Gives the folder its permissions back so that later runs can write into it. The block above
    // uses no fatal checks, so a failed one still reaches this line.
    std::filesystem::permissions(TestFolder() / "locked", std::filesystem::perms::owner_all);

    std::u16string partner;
    // The lower-case ending is accepted too, and the partner's name is built with a capital
    // letter.
    EXPECT_TRUE(CSoundFileReader::GetPartnerFileName(u"a.l", partner));
    EXPECT_EQ(partner, u"a.R");
    EXPECT_FALSE(CSoundFileReader::GetPartnerFileName(u"Drum.L.wav", partner));
    // The letter alone is not enough: without a dot before it there is no partner name.
    EXPECT_FALSE(CSoundFileReader::GetPartnerFileName(u"L", partner));
}

TEST_F(SoundFileReader, TheStopButtonEndsReadingWithoutASample)
{
    const Bytes bytes = LibraryWave(2, 16, 44100, 10000);
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    CSoundFileReader reader(&media);
    CTavorinLengthyOperation operation(u"Open", true);
    // The stop is already set when reading starts, so even a short file has to notice it.
    operation.Stop();
    EXPECT_THROW(reader.Read(&operation), NSCorvel::XAbort);
    // Reads a second time with the same reader: the operation is still stopped, so the same error
    // comes again.
    EXPECT_EQ(MessageOf([&] { reader.Read(&operation); }), "user pressed stop");
}

TEST_F(SoundFileReader, DamagedFilesFailWithAnError)
{
    Bytes cutInHeader = LibraryWave(2, 16, 44100, 10000);
    // The RIFF header takes 12 bytes and the chunk's own header 8, so 10 bytes of the format are
    // left.
    cutInHeader.resize(30); // in the format chunk
    Bytes noFrames = LoopedWave(10, 0, 0);
    // Ten frames of 2 bytes are the last 20 bytes of the file. Cutting them off leaves a data
    // chunk that states a length but has nothing in it.
    noFrames.resize(noFrames.size() - 20); // the data chunk holds no whole frame
    for (const Bytes* bytes : {&cutInHeader, &noFrames}) {
        NSTrasko::CMemoryMedia media(int64_t(bytes->size()), bytes->data());
        // Made outside the check, because this has to succeed: the first bytes are intact, and the
        // error may come only from reading.
        CSoundFileReader reader(&media);
        EXPECT_THROW(reader.Read(nullptr), std::exception);
    }
}

TEST_F(SoundFileReader, ALoopFileReadsThroughTheLoopFileReader)
{
    const auto original = MakeMaterial(EMaterial::kLoop, 4410, true, 16);
    TVEK2Parts parts(*original);
    parts.slices = {SliceContent(0, 1, 32767, 0)};
    CSoundFileReader reader(*FileSpec(WriteTestFile("Loop.vk2", parts.File())));
    EXPECT_TRUE(reader.IsLoopFile());
    // A loop file answers 0 even before it is read, where a wave file does not know its tempo yet.
    EXPECT_EQ(reader.GetFileTempo(), 0u);
    EXPECT_EQ(reader.GetSoundFileInfo().fChannels, 2);
    const std::unique_ptr<CABCWaveSample> sample = reader.Read(nullptr);
    ASSERT_EQ(sample->GetFrameCount(), 4410);
    // Looks at the second channel in the middle of the sample, so losing a channel or mixing up
    // the two would show.
    EXPECT_EQ(sample->GetInt16(1234, 2), original->GetInt16(1234, 2));
}

} // namespace
