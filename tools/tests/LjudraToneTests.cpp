// ljudra_tone through the MME family over SDL's disk audio driver: the written file must hold
// the tone, as sox measures it, without a gap or a skip anywhere (the residual against the ideal
// sine).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SineResidual.h"
#include "base/tests/TestCommands.h"

using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

TEST(LjudraTone, PlaysTheToneThroughSDLsDiskDriver)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string raw = tmp != nullptr ? tmp : "/tmp";
    raw += "/ljudra_tone_" + std::to_string(getpid()) + ".raw"; // builds that test at once share no file
    std::remove(raw.c_str());
    const std::string played = RunCommand("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " " + LJUDRA_TONE_PATH +
                                          " --driver MME --seconds 2 --frequency 1000 2>&1");
    ASSERT_NE(played.find("playing 1000.0 Hz through MME"), std::string::npos) << played;
    ASSERT_NE(played.find("format: 44100 Hz, 8192 frames"), std::string::npos) << played;

    std::ifstream file(raw, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file.good());
    EXPECT_GT(static_cast<long>(file.tellg()), 44100L * 2); // at least half a second of audio

    const std::string stat = RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw + " -n remix 1 stat 2>&1");
    EXPECT_NEAR(NumberAfter(stat, "Rough   frequency:"), 1000.0, 20.0) << stat;
    EXPECT_NEAR(NumberAfter(stat, "Maximum amplitude:"), 0.25, 0.01) << stat;
    const std::vector<double> tone = NSToneCheck::ReadLeftChannel(raw);
    const NSToneCheck::TToneFit fit = NSToneCheck::FitSine(tone, 1000.0, 44100.0, 64);
    EXPECT_GT(fit.fFrames, 44100u);
    EXPECT_NEAR(fit.fAmplitude, 0.25, 0.001);
    EXPECT_LT(fit.fResidual, 4e-4) << "a gap or a skip in the tone";

    // The check sees what sox's figures cannot: 10 ms of silence, or 7 frames skipped.
    const size_t middle = tone.size() / 2;
    std::vector<double> gap = tone;
    std::fill_n(gap.begin() + static_cast<std::ptrdiff_t>(middle), 441, 0.0);
    EXPECT_GT(NSToneCheck::FitSine(gap, 1000.0, 44100.0, 64).fResidual, 0.1);
    std::vector<double> skip = tone;
    skip.erase(skip.begin() + static_cast<std::ptrdiff_t>(middle),
               skip.begin() + static_cast<std::ptrdiff_t>(middle) + 7);
    EXPECT_GT(NSToneCheck::FitSine(skip, 1000.0, 44100.0, 64).fResidual, 0.1);
    std::remove(raw.c_str());
}

TEST(LjudraTone, NullDriverRendersWithoutASoundCard)
{
    const std::string played =
        RunCommand(std::string("SDL_AUDIODRIVER=dummy ") + LJUDRA_TONE_PATH + " --driver Off --seconds 0.5 2>&1");
    EXPECT_NE(played.find("through Off: No Sound"), std::string::npos) << played;
    EXPECT_GE(NumberAfter(played, "rendered "), 4096.0 * 3) << played;
}
