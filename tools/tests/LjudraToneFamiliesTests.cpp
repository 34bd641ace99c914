// ljudra_tone through the ASIO and DirectSound families over SDL's disk audio driver: both are
// listed beside MME and Off, and the written file holds the tone, as sox measures it, without a
// gap or a skip anywhere (the residual against the ideal sine).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "SineResidual.h"
#include "base/tests/TestCommands.h"

using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

namespace {

std::string TempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps builds that test at once from sharing a file.
    std::string path = tmp != nullptr ? tmp : "/tmp";
    path += "/ljudra_tone_families_" + std::to_string(getpid()) + "_";
    path += name;
    return path;
}

} // namespace

TEST(LjudraToneFamilies, ListsEveryFamily)
{
    const std::string listed = RunCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + TempPath("list.raw") + " " +
                                          LJUDRA_TONE_PATH + " --list 2>&1");
    EXPECT_NE(listed.find("Off: No Sound"), std::string::npos) << listed;
    EXPECT_NE(listed.find("MME: "), std::string::npos) << listed;
    EXPECT_NE(listed.find("ASIO: Tavorin Output"), std::string::npos) << listed;
    EXPECT_NE(listed.find("DX: Primary Sound Driver"), std::string::npos) << listed;
}

TEST(LjudraToneFamilies, PlaysTheToneThroughASIOAndDX)
{
    struct Case
    {
        const char* fFamily;
        const char* fFormat;
    };
    const Case cases[] = {
        {"ASIO", "format: 44100 Hz, 1024 frames"},
        {"DX", "format: 44100 Hz, 4096 frames"},
    };
    for (const Case& c : cases) {
        const std::string raw = TempPath("tone.raw");
        std::remove(raw.c_str());
        const std::string played = RunCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " " + LJUDRA_TONE_PATH +
                                              " --driver " + c.fFamily + " --seconds 1.5 --frequency 1000 2>&1");
        ASSERT_NE(played.find(std::string("playing 1000.0 Hz through ") + c.fFamily), std::string::npos) << played;
        EXPECT_EQ(played.find("failed"), std::string::npos) << played;
        EXPECT_NE(played.find(c.fFormat), std::string::npos) << played;

        std::ifstream file(raw, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(file.good()) << c.fFamily;
        EXPECT_GT(static_cast<long>(file.tellg()), 44100L * 4) << c.fFamily; // a second or more

        const std::string stat =
            RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw + " -n remix 1 trim 0.2 1 stat 2>&1");
        EXPECT_NEAR(NumberAfter(stat, "Rough   frequency:"), 1000.0, 20.0) << c.fFamily << stat;
        EXPECT_NEAR(NumberAfter(stat, "Maximum amplitude:"), 0.25, 0.01) << c.fFamily << stat;
        const NSToneCheck::TToneFit fit = NSToneCheck::FitSine(NSToneCheck::ReadLeftChannel(raw), 1000.0, 44100.0, 64);
        EXPECT_GT(fit.fFrames, 44100u) << c.fFamily;
        EXPECT_NEAR(fit.fAmplitude, 0.25, 0.001) << c.fFamily;
        EXPECT_LT(fit.fResidual, 4e-4) << c.fFamily << ": a gap or a skip in the tone";
        std::remove(raw.c_str());
    }
}
