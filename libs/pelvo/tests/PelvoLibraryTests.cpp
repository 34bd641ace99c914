// The shared library as the program sees it: three exports, the factory, and a file written
// and read back through the interfaces only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "libs/pelvo/Pelvo.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvo;
using namespace NSPelvoTest;

namespace {

// Compares the dynamic symbols as a set, so their order does not matter, while one extra or
// missing export fails the test.
TEST(PelvoLibrary, ExportsOnlyItsFactoryAndAllocator)
{
    const std::string nm = PELVO_NM;
    if (nm.empty() || nm.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "nm not found";
    const std::string command = nm + " -D --defined-only --format=just-symbols '" PELVO_LIBRARY "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string symbol(line);
        // fgets keeps the newline, which would make each name differ from the expected one.
        while (!symbol.empty() && (symbol.back() == '\n' || symbol.back() == ' '))
            symbol.pop_back();
        if (!symbol.empty())
            symbols.insert(symbol);
    }
    // The exit status is checked first, so a failed run of nm is not taken for a wrong list of
    // exports.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(symbols, (std::set<std::string>{"Pelvo_Create", "Pelvo_Delete", "Pelvo_New"}));
}

TEST(PelvoLibrary, FactoryAcceptsOnlyItsInterfaceName)
{
    for (const char* name : {"ipelvo", "IPELVO", "IPelvo ", "IPelvoX", "IPelv", "", "IPelvo2"}) {
        // Starts at a value that is no result code, so the check below shows that the factory
        // wrote one.
        uint32_t code = 0;
        EXPECT_EQ(Pelvo_Create(name, &code), nullptr) << '"' << name << '"';
        EXPECT_EQ(code, kPelvoInvalidArgument) << '"' << name << '"';
    }
    uint32_t code = 0;
    EXPECT_EQ(Pelvo_Create(nullptr, &code), nullptr);
    EXPECT_EQ(code, kPelvoInvalidArgument);

    code = 0;
    // Deleting through IPelvo's virtual destructor uses the object's own operator delete, so the
    // block returns to the library's heap.
    std::unique_ptr<IPelvo> pelvo(Pelvo_Create("IPelvo", &code));
    ASSERT_TRUE(pelvo);
    EXPECT_EQ(code, kPelvoNoError);
    EXPECT_TRUE(pelvo->IsValid());
    EXPECT_EQ(pelvo->Shutdown(0), kPelvoNoError);
    EXPECT_EQ(pelvo->Shutdown(0xFFFFFFFF), kPelvoNoError);
    EXPECT_TRUE(pelvo->IsValid());

    void* block = Pelvo_New(64);
    ASSERT_TRUE(block);
    std::memset(block, 0xAB, 64);
    Pelvo_Delete(block);
}

TEST(PelvoLibrary, RoundTripsFramesLoopsInstrumentAndApplicationChunk)
{
    uint32_t code = 0;
    std::unique_ptr<IPelvo> pelvo(Pelvo_Create("IPelvo", &code));
    ASSERT_TRUE(pelvo);

    CFormat format = MakeFormat(2, kFormat24Bit, 44100);
    format.fLoopKind = kLoopKindLooping;
    format.fLoopDirection = kLoopForwardBackward;
    format.fLoopStart = 1234;
    format.fLoopEnd = 40000;
    format.fHasInstrument = 1;
    format.fBaseNote = 57;
    // Stored as two's complement in an unsigned field: -23 becomes 4294967273.
    format.fDetune = uint32_t(-23);
    format.fLowNote = 12;
    format.fHighNote = 100;
    format.fFrameCount = 999; // ignored: the writer counts what it is given
    // 21 bytes, an odd length, so the size read back must not include the pad byte.
    const std::string tempo = "TEMPOMAP and thirteen";
    const CAppChunk app = {Code("KVTp"), uint64_t(uintptr_t(tempo.data())), uint32_t(tempo.size())};

    const uint32_t frames = 50000;
    std::vector<float> written(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Both channels hold whole numbers within the signed 24-bit range, which a float
        // represents exactly. That is why the samples read back can be compared for equality.
        written[2 * i] = std::round(8388607.0f * std::sin(float(i) * 0.01f));
        written[2 * i + 1] = float(int32_t(i * 2654435761u) >> 8);
    }

    CMemoryWriter sink;
    std::unique_ptr<IFrameWriter> writer(pelvo->CreateFrameWriter(&sink, &format, &app, &code));
    ASSERT_TRUE(writer);
    ASSERT_EQ(code, kPelvoNoError);
    // 50000 frames go as seven batches of 7000 and one of 1000. The offset is doubled because a
    // frame holds two floats.
    for (uint32_t first = 0; first < frames; first += 7000)
        ASSERT_EQ(writer->WriteFrames(std::min(7000u, frames - first), written.data() + 2 * first), kPelvoNoError);
    ASSERT_EQ(writer->Finish(), kPelvoNoError);
    writer.reset();

    CMemoryReader source(sink.fBytes);
    CFormat read;
    CAppChunk readApp;
    std::unique_ptr<IFrameReader> reader(pelvo->CreateFrameReader(&source, source.Size(), &read, &readApp, &code));
    ASSERT_TRUE(reader);
    ASSERT_EQ(code, kPelvoNoError);
    EXPECT_TRUE(reader->IsValid());

    CFormat expected = format;
    expected.fFrameCount = frames;
    // Thirteen 32-bit fields fill the 52 bytes without padding, so comparing raw memory compares
    // the fields.
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
    EXPECT_EQ(readApp.fSignature, Code("KVTp"));
    ASSERT_EQ(readApp.fSize, tempo.size());
    // From the reader, fData is a position in the file, so the text is looked up in the bytes the
    // sink collected.
    EXPECT_EQ(std::string(sink.fBytes.begin() + long(readApp.fData),
                          sink.fBytes.begin() + long(readApp.fData + readApp.fSize)),
              tempo);

    std::vector<float> back(frames * 2);
    ASSERT_EQ(reader->ReadFrames(0, back.data(), frames), kPelvoNoError);
    EXPECT_EQ(back, written);

    // The reader outlives the library object that made it.
    pelvo.reset();
    float frame[2];
    // Frame 49999 is the last one, and its first sample sits at index 99998.
    EXPECT_EQ(reader->ReadFrames(frames - 1, frame, 1), kPelvoNoError);
    EXPECT_EQ(frame[0], written[2 * frames - 2]);
}

} // namespace
