// The clipboard formats on the real desktop clipboard: a private X server, the window library
// over SDL2, and xclip reading what the framework put there, checked by midicsv and sox.
// Without a display the test starts itself again under xvfb-run; without xvfb-run it skips.
#include "framework/FourCharCode.h"
#include "framework/services/ClipboardFormats.h"

#include "framework/services/ServicesSkarv.h"

#include "platform/skarv/Skarv.h"

#include "base/tests/TestCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace NSTrasko;

namespace {

using NSTestSupport::HaveProgram;

// A Standard MIDI File: one track, tempo 120, one note.
std::string MakeMidiFile()
{
    const std::string track("\x00\xFF\x51\x03\x07\xA1\x20"
                            "\x00\x90\x24\x64"
                            "\x83\x60\x80\x24\x00"
                            "\x00\xFF\x2F\x00",
                            20);
    std::string file("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk", 18);
    file += std::string("\0\0\0", 3) + char(track.size());
    return file + track;
}

// A WAVE file: 16-bit mono at 44100 Hz, a ramp of the given frame count.
std::string MakeWaveFile(uint32_t frames)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const uint32_t dataBytes = frames * 2;
    std::string file = "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16);
    file += std::string("\1\0\1\0", 4) + le32(44100) + le32(88200) + std::string("\2\0\x10\0", 4);
    file += "data" + le32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t sample = int16_t((i * 37) % 20000 - 10000);
        file += char(sample & 0xFF);
        file += char((sample >> 8) & 0xFF);
    }
    return file;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

class ClipboardDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (xvfb-run missing)";
        if (!HaveProgram("xclip"))
            GTEST_SKIP() << "xclip missing";
        uint32_t result = 0;
        fSkarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
        if (!fSkarv)
            GTEST_SKIP() << "SDL video did not start: " << result;
        InstallServicesSkarv(fSkarv);
        char folder[] = "/tmp/clipboard-desktop-XXXXXX";
        fFolder = mkdtemp(folder) ? folder : "/tmp";
    }
    void TearDown() override
    {
        InstallServicesSkarv(nullptr);
        if (fSkarv)
            fSkarv->Delete(1);
        std::system(("rm -rf '" + fFolder + "'").c_str());
    }

    // xclip's output for the target, as a file in the scratch folder.
    std::string Paste(const std::string& target, const std::string& name)
    {
        const std::string path = fFolder + "/" + name;
        const std::string command =
            "timeout 20 xclip -selection clipboard -t '" + target + "' -o > '" + path + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    NSSkarv::ISkarv* fSkarv{nullptr};
    std::string fFolder;
};

} // namespace

TEST_F(ClipboardDesktop, MidiDataReachesOtherProgramsAsAudioMidi)
{
    const std::string midi = MakeMidiFile();
    COwnedMemoryMedia media(int64_t(midi.size()), reinterpret_cast<const uint8_t*>(midi.data()));
    PutClipboardItem(MakeFourCharCode("MIDI"), media);

    const std::string path = Paste("audio/midi", "pasted.mid");
    EXPECT_EQ(ReadFile(path), midi);
    const std::string csv = NSTestSupport::RunCommand("midicsv '" + path + "' 2>&1");
    EXPECT_NE(csv.find("Header, 0, 1, 480"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Note_on_c, 0, 36, 100"), std::string::npos) << csv;
    EXPECT_NE(csv.find("End_of_file"), std::string::npos) << csv;
    EXPECT_EQ(ReadFile(Paste("TRASKO_MIDI", "own-name.mid")), midi);
}

TEST_F(ClipboardDesktop, WaveDataReachesOtherProgramsAsAudioWav)
{
    const std::string wave = MakeWaveFile(300000); // larger than one X request
    COwnedMemoryMedia media(int64_t(wave.size()), reinterpret_cast<const uint8_t*>(wave.data()));
    PutClipboardItem(MakeFourCharCode("WAVE"), media);

    const std::string path = Paste("audio/x-wav", "pasted.wav");
    EXPECT_TRUE(ReadFile(path) == wave);
    const std::string info = NSTestSupport::RunCommand("soxi -s '" + path + "' 2>&1");
    EXPECT_EQ(std::atol(info.c_str()), 300000) << info;
    // The framework reads its own data back through the window library.
    EXPECT_TRUE(IsClipboardDataAvailable(MakeFourCharCode("WAVE")));
    EXPECT_EQ(GetClipboardItem(MakeFourCharCode("WAVE")).GetMedia().GetSize(), int64_t(wave.size()));
}

int main(int argc, char** argv)
{
    NSTestSupport::RestartUnderXvfbWithoutDisplay(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
