// loopctl on files made by sox: what it reports of the format agrees with soxi, and the slices it
// finds sit where the made-up hits start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/TestCommands.h"

namespace {

using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

class LoopCtl : public ::testing::Test
{
protected:
    LoopCtl()
    {
        const char* tmp = std::getenv("TMPDIR");
        fFolder = std::filesystem::path(tmp ? tmp : "/tmp") / "loopctl";
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
    }
    std::string Path(const std::string& name) const { return (fFolder / name).string(); }
    // loopctl's output, then its exit status on a line of its own.
    static std::string LoopCtlRun(const std::string& arguments)
    {
        return RunCommand(std::string(LOOPCTL_PATH) + " " + arguments + " 2>&1; echo status $?");
    }
    std::filesystem::path fFolder;
};

TEST_F(LoopCtl, InfoAgreesWithSoxi)
{
    struct Case
    {
        const char* fName;
        const char* fFormat;
    };
    for (const Case& c : {Case{"a.wav", "-r 44100 -c 2 -b 16"}, Case{"b.aiff", "-r 22050 -c 1 -b 24"},
                          Case{"c.wav", "-r 48000 -c 1 -b 8"}}) {
        SCOPED_TRACE(c.fName);
        const std::string file = Path(c.fName);
        RunCommand("sox -n " + std::string(c.fFormat) + " " + file + " synth 1.5 pinknoise gain -6");
        const std::string info = LoopCtlRun("info " + file);
        EXPECT_EQ(NumberAfter(info, "status"), 0) << info;
        EXPECT_EQ(NumberAfter(info, "channels:"), std::stod(RunCommand("soxi -c " + file)));
        EXPECT_EQ(NumberAfter(info, "rate:"), std::stod(RunCommand("soxi -r " + file)));
        EXPECT_EQ(NumberAfter(info, "frames:"), std::stod(RunCommand("soxi -s " + file)));
        EXPECT_EQ(NumberAfter(info, "file bits:"), std::stod(RunCommand("soxi -b " + file)));
        EXPECT_EQ(NumberAfter(info, "loop:"), 0);
    }
}

TEST_F(LoopCtl, SlicesStartJustBeforeEachHit)
{
    // Eight hits of a decaying tone, one every half second, over a quiet noise floor.
    const std::string file = Path("hits.wav");
    RunCommand("sox -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + Path("hits-dry.wav") + " repeat 7");
    RunCommand("sox -n -r 44100 -c 2 -b 16 " + Path("floor.wav") + " synth 4 whitenoise gain -60");
    RunCommand("sox -m " + Path("hits-dry.wav") + " " + Path("floor.wav") + " " + file);
    const std::string out = LoopCtlRun("slices " + file + " --sensitivity 60");
    ASSERT_EQ(NumberAfter(out, "status"), 0) << out;
    std::istringstream lines(out);
    std::vector<long> slices;
    for (std::string line; std::getline(lines, line) && line.rfind("status", 0) != 0;)
        slices.push_back(std::stol(line));
    ASSERT_EQ(slices.size(), 8u) << out;
    for (size_t k = 0; k < slices.size(); ++k) {
        const long hit = long(k) * 22050;
        EXPECT_GE(slices[k], hit - 600) << k;
        EXPECT_LE(slices[k], hit + 64) << k;
    }
    // Without a sensitivity the document's own (0) leaves no slice active.
    EXPECT_EQ(LoopCtlRun("slices " + file), "status 0\n");
}

TEST_F(LoopCtl, BadInputIsAnErrorNotACrash)
{
    RunCommand("head -c 5000 /dev/urandom > " + Path("noise.bin"));
    RunCommand("sox -n -r 44100 -c 1 -b 16 " + Path("short.wav") + " synth 1 sine 300");
    RunCommand("head -c 3000 " + Path("short.wav") + " > " + Path("cut.wav"));
    RunCommand("sox -n -r 8000 -c 1 -b 16 " + Path("slow.wav") + " synth 1 sine 300");
    struct Case
    {
        std::string fArguments;
        int fStatus;
    };
    for (const Case& c : {Case{"info " + Path("noise.bin"), 1}, Case{"info " + Path("missing.wav"), 1},
                          Case{"slices " + Path("cut.wav"), 1}, Case{"info " + Path("slow.wav"), 1},
                          Case{"slices " + Path("short.wav") + " --sensitivity 100", 2}, Case{"export", 2}}) {
        const std::string out = LoopCtlRun(c.fArguments);
        EXPECT_EQ(NumberAfter(out, "status"), c.fStatus) << c.fArguments << "\n" << out;
    }
}

} // namespace
