// loopctl on files made by sox: what it reports of the format agrees with soxi, the slices it
// finds sit where the made-up hits start, and what it exports is read back by sox, midicsv and
// fluidsynth; the program's edits change the loop as sox says they should, and undo gives back the
// very same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/tests/TestCommands.h"
#include "formats/tests/AKPZoneNames.h"
#include "tools/tests/LoopCtlTestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NSLoopCtlTest::CatchesSignal;
using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

class LoopCtl : public ::testing::Test
{
protected:
    LoopCtl() : fFolder(fRunFolder.Path()) {}
    std::string Path(const std::string& name) const { return (fFolder / name).string(); }
    static std::string LoopCtlRun(const std::string& arguments) { return NSLoopCtlTest::LoopCtlRun(arguments); }
    // The earlier set of the Akai tests: nine hits exported as "Drums.akp" with its nine samples
    // into `folder`, and twelve hits in `loop` to export over it.
    void MakeEarlierAkaiSet(const std::string& loop, const std::string& folder) const
    {
        const std::string earlierLoop = Path("nine.wav");
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") +
                   " synth 0.08 sine 300 fade 0 0.08 0.07 pad 0 0.42");
        RunCommand("sox " + Path("hit.wav") + " " + earlierLoop + " repeat 7");
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") +
                   " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
        RunCommand("sox " + Path("hit.wav") + " " + loop + " repeat 11");
        std::filesystem::create_directories(folder);
        const std::string run = LoopCtlRun("export " + earlierLoop + " " + folder + "/Drums.akp --sensitivity 60");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    }
    NSLoopCtlTest::CRunFolder fRunFolder;
    std::filesystem::path fFolder;
};

TEST_F(LoopCtl, InfoAgreesWithSoxi)
{
    struct Case
    {
        const char* fName;
        const char* fFormat;
    };
    // Names of old archives (Latin-1) and names with control characters open as any other.
    for (const Case& c : {Case{"a.wav", "-r 44100 -c 2 -b 16"}, Case{"b.aiff", "-r 22050 -c 1 -b 24"},
                          Case{"c.wav", "-r 48000 -c 1 -b 8"}, Case{"\xE9t\xE9 latin.wav", "-r 44100 -c 1 -b 16"},
                          Case{"one\x01\ttab.aiff", "-r 44100 -c 2 -b 16"}}) {
        SCOPED_TRACE(c.fName);
        const std::string file = "'" + Path(c.fName) + "'";
        RunCommand("sox -R -n " + std::string(c.fFormat) + " " + file + " synth 1.5 pinknoise gain -6");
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
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + Path("hits-dry.wav") + " repeat 7");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("floor.wav") + " synth 4 whitenoise gain -60");
    RunCommand("sox -R -m " + Path("hits-dry.wav") + " " + Path("floor.wav") + " " + file);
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

// The note-ons of midicsv's listing (a note-on of velocity 0 ends a note).
size_t CountNoteOns(const std::string& csv)
{
    std::istringstream lines(csv);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Note_on_c") != std::string::npos && line.substr(line.rfind(',')) != ", 0")
            ++count;
    return count;
}

TEST_F(LoopCtl, ExportsEachTypeForTheOutsideTools)
{
    // Eight hits, one every half second.
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 7");
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    auto file = [&](const std::string& name) { return "'" + out + "/" + name + "'"; };
    const std::string exportIt = "export " + in + " " + out + "/";

    // The MIDI file: a note for every item.
    std::string run = LoopCtlRun(exportIt + "Rhythm.mid --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    const size_t notes = CountNoteOns(RunCommand("midicsv " + file("Rhythm.mid")));
    ASSERT_GE(notes, 8u);
    // A name the user gives is written as its very bytes, UTF-8 or not.
    run = LoopCtlRun(exportIt + "'Rh\xE9.mid' --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_EQ(CountNoteOns(RunCommand("midicsv " + file("Rh\xE9.mid"))), notes);

    struct Case
    {
        std::string fArguments;
        std::string fFirstFile; // of `fFiles` numbered files
        size_t fFiles;
        const char* fRate;
        const char* fBits;
    };
    for (const Case& c : {Case{"Drums --type wav --per-slice --rate 22050", "Drums 001.wav", notes, "22050", "16"},
                          Case{"Loop.aif --one-file --depth 24 --rate 48000", "Loop 001.aif", 1, "48000", "24"},
                          Case{"Kit.akp --per-slice --midi", "Kit 001.wav", notes, "44100", "16"}}) {
        SCOPED_TRACE(c.fArguments);
        run = LoopCtlRun(exportIt + c.fArguments + " --sensitivity 60");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string first = file(c.fFirstFile);
        EXPECT_EQ(RunCommand("soxi -r " + first), std::string(c.fRate) + "\n");
        EXPECT_EQ(RunCommand("soxi -b " + first), std::string(c.fBits) + "\n");
        std::string last = c.fFirstFile;
        last.replace(last.find("001"), 3, (c.fFiles < 10 ? "00" : "0") + std::to_string(c.fFiles));
        EXPECT_TRUE(std::filesystem::exists(out + "/" + last)) << last;
        last.replace(last.find(" 0") + 1, 3, (c.fFiles + 1 < 10 ? "00" : "0") + std::to_string(c.fFiles + 1));
        EXPECT_FALSE(std::filesystem::exists(out + "/" + last)) << last;
    }
    EXPECT_TRUE(std::filesystem::exists(out + "/Kit.akp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/Kit.mid"));

    // The bank and its MIDI file through fluidsynth: the hits come back.
    run = LoopCtlRun(exportIt + "Bank.sf2 --per-slice --midi --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    const std::string played = RunCommand("fluidsynth -ni -R 0 -C 0 -g 1 -r 44100 -F " + file("played.wav") + " " +
                                          file("Bank.sf2") + " " + file("Bank.mid") + " 2>&1; echo status $?");
    EXPECT_EQ(NumberAfter(played, "status"), 0) << played;
    EXPECT_GT(NumberAfter(RunCommand("sox " + file("played.wav") + " -n stat 2>&1"), "Maximum amplitude:"), 0.1);

    // Existing files: Cancel without --yes, Replace All with it.
    run = LoopCtlRun(exportIt + "Drums.wav --per-slice --rate 22050 --sensitivity 60");
    EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
    EXPECT_NE(run.find("alert 2200 'Drums 001.wav'"), std::string::npos) << run;
    run = LoopCtlRun(exportIt + "Drums.wav --per-slice --rate 22050 --sensitivity 60 --yes");
    EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
}

// Until a tempo is chosen, an export runs at the loop's own tempo (what loopctl's info calls the
// original tempo) whatever order the length, signature and locators were set in: the MIDI file's
// tempo by midicsv, the one-sample WAV's length by soxi (the loop, plus at most the last slice
// ringing out). A tempo given on purpose stays.
TEST_F(LoopCtl, ExportsAtTheLoopsOwnTempoWhateverOrderTheLengthIsSetIn)
{
    // Hits on every eighth: two bars at 87 BPM, and one 4/4 bar at 96 BPM, which is a 3/4 bar at 72.
    auto makeLoop = [&](const std::string& name, double bpm, int eighths) {
        const double eighth = 30.0 / bpm;
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.05 sine 200 fade 0 0.05 0.04 pad 0 " +
                   std::to_string(eighth - 0.05));
        RunCommand("sox " + Path("hit.wav") + " " + Path(name) + " repeat " + std::to_string(eighths - 1));
        return Path(name);
    };
    const std::string twoBars87 = makeLoop("two-bars-87.wav", 87.0, 16);
    const std::string oneBar96 = makeLoop("one-bar-96.wav", 96.0, 8);
    const long frames87 = std::stol(RunCommand("soxi -s " + twoBars87));
    struct Case
    {
        std::string fFile;
        std::string fEdits;
        double fBPM;  // the tempo the export must run at
        bool fChosen; // given on purpose, not the loop's own
    };
    const std::vector<Case> cases = {
        {twoBars87, "--bars 1 --bars 2", 87.0, false},
        {twoBars87, "--bars 4 --bars 2", 87.0, false},
        {oneBar96, "--bars 1 --time-signature 3 4", 72.0, false},
        {oneBar96, "--bars 2 --undo --bars 2", 192.0, false},
        {twoBars87, "--bars 2 --loop 0 " + std::to_string(frames87 / 2), 174.0, false},
        {twoBars87, "--bars 1 --tempo 120 --bars 2", 120.0, true},
        // Sixteen bars are 696 BPM, shown as 450: typing 450 ends the choice.
        {twoBars87, "--bars 16 --tempo 100 --tempo 450 --bars 2", 87.0, false},
    };
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    int n = 0;
    for (const Case& c : cases) {
        const std::string edits = " " + c.fEdits + " --sensitivity 77";
        SCOPED_TRACE(edits);
        const std::string info = LoopCtlRun("info " + c.fFile + edits);
        ASSERT_EQ(NumberAfter(info, "status"), 0) << info;
        const double own = NumberAfter(info, "original tempo:") / 1000.0;
        EXPECT_NEAR(own, c.fChosen ? 87.0 : c.fBPM, 0.05) << info;
        EXPECT_NEAR(NumberAfter(info, "preview tempo:") / 1000.0, c.fChosen ? c.fBPM : own, 0.0005) << info;

        const std::string name = out + "/take" + std::to_string(++n);
        std::string run = LoopCtlRun("export " + c.fFile + " " + name + ".mid" + edits);
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string csv = RunCommand("midicsv " + name + ".mid");
        const double bpm = 60e6 / NumberAfter(csv, "Tempo,");
        EXPECT_NEAR(bpm, c.fChosen ? c.fBPM : own, 0.01) << csv;

        if (c.fChosen)
            continue;
        run = LoopCtlRun("export " + c.fFile + " " + name + ".wav --one-file" + edits);
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string loop = info.substr(info.find("loop:"));
        const long loopFrames = std::stol(loop.substr(loop.find(' ', 6))) - std::stol(loop.substr(5));
        const long eighth = long(44100 * 30.0 / (c.fFile == oneBar96 ? 96.0 : 87.0));
        const long length = std::stol(RunCommand("soxi -s '" + name + " 001.wav'"));
        EXPECT_GE(length, loopFrames);
        EXPECT_LE(length, loopFrames + eighth + 64);
    }
}

// What is exported is what was heard: a tempo set to the value it already has (the field's Return),
// or back to the loop's own (the knob's reset), leaves the tempo following the loop; a 6/8 loop's
// MIDI file lasts as long as the loop; a loop whose first hit lies a few hundred frames in begins
// there once the opening's question is answered Yes.
TEST_F(LoopCtl, ExportsTheLoopAsItWasHeard)
{
    // Hits of a decaying tone every `spacing` seconds, the first `lead` frames in, cut to `frames`.
    auto makeLoop = [&](const std::string& name, double spacing, int hits, long lead, long frames) {
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.05 sine 200 fade 0 0.05 0.04 pad 0 " +
                   std::to_string(spacing - 0.05));
        RunCommand("sox " + Path("hit.wav") + " " + Path("hits.wav") + " repeat " + std::to_string(hits - 1));
        RunCommand("sox " + Path("hits.wav") + " " + Path(name) + " pad " + std::to_string(lead) + "s 44100s trim 0 " +
                   std::to_string(frames) + "s");
        return Path(name);
    };
    // 330,740 frames as two 4/4 bars: 64.0019 BPM, shown as 64.002.
    const std::string odd = makeLoop("odd.wav", 60.0 / 64.0019 / 2, 16, 0, 330740);
    // Two bars at 87 BPM.
    const std::string eightySeven = makeLoop("87.wav", 30.0 / 87.0, 16, 0, long(44100 * 16 * 30.0 / 87.0));
    // Two 6/8 bars with a quarter of 100 BPM: twelve eighths in 3.6 s.
    const std::string compound = makeLoop("six-eight.wav", 0.3, 12, 0, 158760);
    // Eight hits half a second apart, the first 346 frames in.
    const std::string late = makeLoop("late.wav", 0.5, 8, 346, 176400 + 346);

    const std::string ownOf87 = RunCommand(std::string(LOOPCTL_PATH) + " info " + eightySeven + " --bars 2");
    char ownText[32];
    std::snprintf(ownText, sizeof ownText, "%.3f", NumberAfter(ownOf87, "original tempo:") / 1000.0);
    // The one-bar start opens the loop at one bar and that bar's tempo.
    const std::string oneBar = LoopCtlRun("info " + odd + " --one-bar-start");
    EXPECT_NE(oneBar.find("length: 1 bars 0 beats"), std::string::npos) << oneBar;
    EXPECT_EQ(NumberAfter(oneBar, "preview tempo:"), 32001) << oneBar;
    struct Case
    {
        std::string fFile;
        std::string fEdits;
        double fOwnBPM;   // the loop's own tempo after the edits, which the export runs at
        int fDenominator; // of the signature, whose beats the tempo counts
        int fQuarters;    // the loop's length, where the MIDI file's track ends
        long fLeft = -1;  // where the loop begins (the first hit, give or take a block), -1: unchecked
    };
    // The late loop's eight hits from the first: four seconds.
    const double lateBPM = 60.0 * 8 / (176400.0 / 44100);
    const std::vector<Case> cases = {
        {odd, "--bars 2 --tempo 64.002 --bars 1", 32.001, 4, 4},
        // The one-bar start is the program's guess, not a chosen tempo: Bars 2 plays at 64.002.
        {odd, "--one-bar-start --bars 2", 64.002, 4, 8},
        {eightySeven, "--bars 2 --tempo 120 --tempo " + std::string(ownText) + " --bars 1", 87.0 / 2, 4, 4},
        {compound, "--time-signature 6 8 --bars 2", 200.0, 8, 6},
        {late, "--left-to-first-slice --bars 2", lateBPM, 4, 8, 346},
        // The one-bar start's bar is a guess: the first hit is offered as without a length.
        {late, "--one-bar-start --left-to-first-slice", lateBPM / 2, 4, 4, 346},
        {late, "--one-bar-start --left-to-first-slice --bars 2", lateBPM, 4, 8, 346},
        {late, "--one-bar-start --time-signature 5 4 --left-to-first-slice", lateBPM * 5 / 8, 4, 5, 346},
        {late, "--one-bar-start --time-signature 6 8 --left-to-first-slice --bars 2", lateBPM * 12 / 8, 8, 6, 346},
        {late, "--one-bar-start --time-signature 7 8 --left-to-first-slice --bars 2", lateBPM * 14 / 8, 8, 7, 346},
        {late, "--one-bar-start --left-to-first-slice --bars 2 --undo", lateBPM / 2, 4, 4, 346},
        {late, "--one-bar-start --left-to-first-slice --crop --bars 2", lateBPM, 4, 8, 0},
    };
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    int n = 0;
    for (const Case& c : cases) {
        const std::string edits = " " + c.fEdits + " --sensitivity 40";
        SCOPED_TRACE(edits);
        const std::string info = LoopCtlRun("info " + c.fFile + edits);
        ASSERT_EQ(NumberAfter(info, "status"), 0) << info;
        const double own = NumberAfter(info, "original tempo:");
        EXPECT_NEAR(own / 1000.0, c.fOwnBPM, 0.05) << info;
        EXPECT_EQ(NumberAfter(info, "preview tempo:"), own) << info;

        // The MIDI file runs at that tempo, in quarter notes, and ends with the loop.
        const std::string name = out + "/take" + std::to_string(++n);
        std::string run = LoopCtlRun("export " + c.fFile + " " + name + ".mid" + edits);
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string csv = RunCommand("midicsv " + name + ".mid");
        const double microseconds = NumberAfter(csv, "Tempo,");
        EXPECT_NEAR(60e6 / microseconds, own / 1000.0 * 4 / c.fDenominator, 0.001) << csv;
        const double division = NumberAfter(csv, "Header, 1, 2,");
        const size_t end = csv.find(" End_track", csv.find("\n2, "));
        ASSERT_NE(end, std::string::npos) << csv;
        const size_t line = csv.rfind('\n', end) + 1;
        EXPECT_EQ(std::stol(csv.substr(csv.find(',', line) + 1)), long(c.fQuarters * division)) << csv;

        // The whole loop as one sample lasts the loop, plus at most the last hit ringing out.
        run = LoopCtlRun("export " + c.fFile + " " + name + ".wav --one-file" + edits);
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string loop = info.substr(info.find("loop:"));
        const long left = std::stol(loop.substr(5));
        const long loopFrames = std::stol(loop.substr(loop.find(' ', 6))) - left;
        const long length = std::stol(RunCommand("soxi -s '" + name + " 001.wav'"));
        EXPECT_GE(length, loopFrames);
        EXPECT_LE(length, loopFrames + 44100 / 2 + 64);

        if (c.fLeft < 0)
            continue;
        // The loop begins at the first hit, so the first slice is the first hit's: as long as the
        // next one, not a sliver before the hit.
        EXPECT_NEAR(left, c.fLeft, 64) << "the left locator is not at the first hit";
        run = LoopCtlRun("export " + c.fFile + " " + name + "-slices.wav --per-slice" + edits);
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const long first = std::stol(RunCommand("soxi -s '" + name + "-slices 001.wav'"));
        EXPECT_EQ(first, std::stol(RunCommand("soxi -s '" + name + "-slices 002.wav'")));
        EXPECT_GE(first, 22050);
        // Key 36 is the first hit's, and no note is the silence before it.
        EXPECT_NE(csv.find("2, 0, Note_on_c, 0, 36, 127"), std::string::npos) << csv;
        EXPECT_EQ(CountNoteOns(csv), 8u) << csv;
    }
    // The lead-in stays where it is without the step, or when the loop has a length.
    const std::string plain = LoopCtlRun("info " + late + " --sensitivity 40");
    EXPECT_EQ(NumberAfter(plain, "loop:"), 0) << plain;
    for (const std::string edits : {"--bars 2", "--one-bar-start --bars 2"}) {
        const std::string withLength =
            LoopCtlRun("info " + late + " " + edits + " --left-to-first-slice --sensitivity 40");
        EXPECT_EQ(NumberAfter(withLength, "loop:"), 0) << withLength;
    }
}

// A private mount namespace for one shell command (as root, or as the root of a user namespace):
// what it mounts goes when it ends. Empty when neither can be had here.
std::string PrivateMounts()
{
    for (const char* unshare : {"unshare -m", "unshare -rm"})
        if (RunCommand(std::string(unshare) + " sh -c 'mount -t tmpfs tmpfs /mnt && echo yes' 2>/dev/null") == "yes\n")
            return unshare;
    return {};
}

// An export that cannot write says why, in the alert and in loopctl's words, and exits 1; a
// cancelled question is a cancel: status 3, no failure, no further file.
TEST_F(LoopCtl, ExportFailuresSayWhy)
{
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 7");
    const std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    const std::string exportIt = std::string(LOOPCTL_PATH) + " export " + in + " " + disk;

    // A folder the user may not write to (as root: run as nobody, whom the folder refuses).
    std::filesystem::permissions(disk, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    std::string run = RunCommand(asUser + exportIt + "/D.wav --per-slice --sensitivity 60 2>&1; echo status $?");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(run.find("alert 2134 'D 001.wav': Couldn\u2019t export slice \u201cD 001.wav\u201d! You don\u2019t have "
                       "permission to write to this folder or file. No file was written or replaced."),
              std::string::npos)
        << run;
    run = RunCommand(asUser + exportIt + "/D.mid --sensitivity 60 2>&1; echo status $?");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(
        run.find("alert 2114 'D.mid': Couldn\u2019t export file \u201cD.mid\u201d! You don\u2019t have permission"),
        std::string::npos)
        << run;
    std::filesystem::permissions(disk, std::filesystem::perms::all);

    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here for a read-only or a full disk";
    struct Case
    {
        std::string fOptions, fOut, fExpected;
    };
    for (const Case& c :
         {Case{"ro", "/R.wav --per-slice",
               "alert 2135 'R 001.wav': Couldn\u2019t export slice \u201cR 001.wav\u201d! "
               "The disk you try to save to is read-only. No file was written or replaced."},
          Case{"ro", "/R.sf2",
               "alert 2115 'R.sf2': Couldn\u2019t export file \u201cR.sf2\u201d! The disk you try to save "
               "to is read-only."},
          Case{"size=48k", "/F.wav --per-slice",
               "The disk you try to save to is full. No more slices will be exported."}}) {
        run = RunCommand(mounts + " sh -c 'mount -t tmpfs -o " + c.fOptions + " tmpfs " + disk + " && " + exportIt +
                         c.fOut + " --midi --sensitivity 60' 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
        EXPECT_NE(run.find(c.fExpected), std::string::npos) << run;
        EXPECT_EQ(run.find("unknown"), std::string::npos) << run;
    }

    // Cancel in the replace question: nothing more is written, the companion MIDI file neither.
    RunCommand(exportIt + "/C.wav --per-slice --sensitivity 60");
    std::filesystem::remove(disk + "/C 002.wav");
    run = RunCommand(exportIt + "/C.wav --per-slice --midi --sensitivity 60 2>&1; echo status $?");
    EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
    EXPECT_NE(run.find("alert 2200 'C 001.wav'"), std::string::npos) << run;
    EXPECT_EQ(run.find("Couldn"), std::string::npos) << run;
    EXPECT_FALSE(std::filesystem::exists(disk + "/C 002.wav"));
    EXPECT_FALSE(std::filesystem::exists(disk + "/C.mid"));
}

// The calls an export makes, as strace records them: how many of each name, and the flushes and
// renames in their order.
std::map<std::string, int> CountCalls(const std::string& command, const std::string& record,
                                      std::string* flushesAndRenames = nullptr)
{
    RunCommand("strace -f -qq -o " + record + " -e trace=fsync,fdatasync,syncfs,getdents64,rename,renameat2 " +
               command + " >/dev/null 2>&1");
    std::map<std::string, int> calls;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        for (const char* name : {"fsync", "fdatasync", "syncfs", "getdents64", "rename", "renameat2"})
            if (line.find(std::string(" ") + name + "(") != std::string::npos ||
                line.rfind(std::string(name) + "(", 0) == 0) {
                ++calls[name];
                if (flushesAndRenames && name != std::string("getdents64"))
                    *flushesAndRenames += name == std::string("rename")      ? 'r'
                                          : name == std::string("renameat2") ? 'n'
                                                                             : 'f';
            }
    return calls;
}

// A per-slice export lists its folder once and flushes the disk twice however many slices it
// writes: all files, new names and those that replace older ones, reach the disk together before
// any takes its name, and once more after the names.
TEST_F(LoopCtl, PerSliceExportFlushesBeforeAndAfterTheNames)
{
    if (RunCommand("strace -qq -o /dev/null true 2>&1; echo $?") != "0\n")
        GTEST_SKIP() << "strace cannot trace here";
    const std::string hit = Path("hit.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + hit + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + hit + " " + Path("eight.wav") + " repeat 7");
    RunCommand("sox " + hit + " " + Path("sixteen.wav") + " repeat 15");
    std::map<std::string, int> last, lastReplacing;
    for (const std::string name : {"eight", "sixteen"}) {
        const std::string out = Path(name + "-out");
        std::filesystem::create_directories(out);
        const std::string command = std::string(LOOPCTL_PATH) + " export " + Path(name + ".wav") + " " + out +
                                    "/D.wav --per-slice --sensitivity 60";
        std::string freshOrder;
        const std::map<std::string, int> fresh = CountCalls(command, Path("calls"), &freshOrder);
        const size_t files = size_t(std::distance(std::filesystem::directory_iterator(out), {}));
        ASSERT_GE(files, name == "eight" ? 8u : 16u) << name;
        EXPECT_EQ(fresh.count("fsync") + fresh.count("fdatasync"), 0u) << name;
        EXPECT_EQ(freshOrder, "f" + std::string(files, 'n') + "f") << name;
        if (!last.empty()) {
            EXPECT_EQ(fresh.at("getdents64"), last.at("getdents64")); // twice the files, the same listing
        }
        last = fresh;
        // Replace All: each old file gives way only to bytes already on the disk, and the flushes
        // do not grow with the files.
        std::string order;
        const std::map<std::string, int> replacing = CountCalls(command + " --yes", Path("calls"), &order);
        EXPECT_EQ(replacing.count("fsync") + replacing.count("fdatasync"), 0u) << name;
        EXPECT_EQ(replacing.count("rename") ? replacing.at("rename") : 0, int(files)) << name;
        EXPECT_EQ(order, "f" + std::string(files, 'r') + "f") << name;
        if (!lastReplacing.empty()) {
            EXPECT_EQ(replacing.at("syncfs"), lastReplacing.at("syncfs"));
        }
        lastReplacing = replacing;
    }
}

// Bad input ends with a status, never a crash; every failure is said in words, naming the file
// it concerns, never as a failure number.
TEST_F(LoopCtl, BadInputIsAnErrorNotACrash)
{
    {
        // 5000 bytes of seeded noise.
        std::ofstream noise(Path("noise.bin"), std::ios::binary);
        uint32_t seed = 1;
        for (int i = 0; i < 5000; ++i)
            noise.put(char((seed = seed * 1664525u + 1013904223u) >> 24));
    }
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + Path("short.wav") + " synth 1 sine 300");
    RunCommand("head -c 30 " + Path("short.wav") + " > " + Path("cut.wav"));
    RunCommand("sox -R -n -r 8000 -c 1 -b 16 " + Path("slow.wav") + " synth 1 sine 300");
    RunCommand("echo a file > " + Path("afile"));
    const std::string notFound = "File system object not found The operation could not be completed because the "
                                 "file system object was not found.";
    const std::string tooLong = "The name is too long: with the folders it is in, it is longer than the system allows.";
    const std::string pathTooLong = "Name Too Long The operation could not be completed because the file’s name, "
                                    "or its path with the folders it is in, is longer than the system allows.";
    const std::string longName(300, 'n'), longPath = Path(std::string(250, 'd') + "/" + std::string(4000, 'p'));
    // Links that lead nowhere: into a folder that is not there, or to themselves.
    std::filesystem::create_symlink("missing/x.mid", Path("nowhere.mid"));
    std::filesystem::create_symlink("missing/x.wav", Path("gone 001.wav"));
    std::filesystem::create_symlink("itself.sf2", Path("itself.sf2"));
    const std::string nowhere = "The file is a link that leads nowhere: the folder it leads into is not there, or its "
                                "links go round in a loop.";
    // A folder with room for a short name, but not for the save's temporary beside it.
    std::string near = Path("near");
    while (near.size() + 211 < 4080)
        near += "/" + std::string(199, 'd');
    near += "/" + std::string(4080 - near.size() - 1, 'e');
    std::filesystem::create_directories(near);
    struct Case
    {
        std::string fArguments;
        int fStatus;
        std::string fSaid{}; // the line on the standard error stream
    };
    for (const Case& c : {
             Case{"info " + Path("noise.bin"), 1, Path("noise.bin") + ": Unsupported Format"},
             Case{"info " + Path("missing.wav"), 1, Path("missing.wav") + ": " + notFound},
             Case{"slices " + Path("cut.wav"), 1, Path("cut.wav") + ": Bad Format"},
             Case{"info " + Path("slow.wav"), 1, Path("slow.wav") + ": Tavorin does not support sample rates"},
             Case{"slices " + Path("short.wav") + " --sensitivity 100", 2},
             Case{"export", 2},
             Case{"export " + Path("short.wav") + " " + Path("x.txt"), 2},
             Case{"export " + Path("short.wav") + " " + Path("x.wav") + " --rate 12345", 2},
             Case{"export " + Path("short.wav") + " " + Path("x.sf2") + " --depth 24 --rate 8000", 2},
             // The destination's folder is missing, or is a file: the destination is named, under the
             // title of the command's failures to write it.
             Case{"export " + Path("short.wav") + " " + Path("no/such/folder/x.wav"), 1,
                  Path("no/such/folder/x.wav") + ": Couldn\u2019t export file \u201cx.wav\u201d! " + notFound},
             Case{"export " + Path("short.wav") + " " + Path("afile/x.wav") + " --per-slice", 1,
                  Path("afile/x.wav") + ": Couldn\u2019t export file \u201cx.wav\u201d! " + notFound},
             Case{"koba-encode " + Path("short.wav") + " " + Path("no/o.koba"), 1,
                  Path("no/o.koba") + ": Couldn\u2019t encode to \u201co.koba\u201d! " + notFound},
             Case{"koba-decode " + Path("short.wav") + " " + Path("afile/o.wav") + " 44100 10 1 16", 1,
                  Path("afile/o.wav") + ": Couldn\u2019t decode to \u201co.wav\u201d! " + notFound},
             // An empty OUT is no file: the usage.
             Case{"export " + Path("short.wav") + " ''", 2},
             Case{"koba-encode " + Path("short.wav") + " ''", 2},
             Case{"koba-decode " + Path("short.wav") + " '' 44100 10 1 16", 2},
             Case{"process " + Path("short.wav"), 2},
             Case{"process " + Path("short.wav") + " --format 500 16", 2},
             Case{"process " + Path("short.wav") + " --mono mix", 1,
                  Path("short.wav") + ": --mono: convert to mono needs a stereo sample"},
             Case{"koba-encode " + Path("missing.wav") + " " + Path("o.koba"), 1,
                  Path("missing.wav") + ": " + notFound},
             Case{"koba-encode " + Path("slow.wav") + " " + Path("o.koba"), 1,
                  Path("slow.wav") + ": Tavorin does not support sample rates"},
             Case{"koba-decode " + Path("missing.koba") + " " + Path("o.wav") + " 44100 10 1 16", 1,
                  Path("missing.koba") + ": " + notFound},
             // Paths longer than the system takes: nothing can be read there, and what would be
             // written is named with the reason.
             Case{"koba-encode " + longPath + ".wav " + Path("o.koba"), 1, longPath + ".wav: " + pathTooLong},
             Case{"koba-decode " + longPath + ".koba " + Path("o.wav") + " 44100 10 1 16", 1,
                  longPath + ".koba: " + pathTooLong},
             Case{"koba-encode " + Path("short.wav") + " " + longPath + ".koba", 1,
                  longPath + ".koba: Couldn\u2019t encode to \u201c" + std::string(4000, 'p') + ".koba\u201d! " +
                      tooLong},
             Case{"export " + Path("short.wav") + " " + longPath + "/x.mid", 1,
                  longPath + "/x.mid: Couldn\u2019t export file \u201cx.mid\u201d! " + tooLong},
             Case{"export " + Path("short.wav") + " " + Path(longName + ".mid"), 1,
                  "alert 2119 '" + longName + ".mid': Couldn\u2019t export file \u201c" + longName + ".mid\u201d! " +
                      tooLong},
             Case{"export " + Path("short.wav") + " " + near + "/D.mid", 1,
                  "alert 2119 'D.mid': Couldn\u2019t export file \u201cD.mid\u201d! " + tooLong},
             Case{"export " + Path("short.wav") + " " + near + "/D.wav --per-slice", 1,
                  "alert 2139 'D 001.wav': Couldn\u2019t export slice \u201cD 001.wav\u201d! " + tooLong},
             // The characters a new file's name may not hold, the backslash among them.
             Case{"export " + Path("short.wav") + " '" + Path("a:b.mid") + "'", 1,
                  "alert 2116 'a:b.mid': Couldn\u2019t export file \u201ca:b.mid\u201d! The name is not allowed for a "
                  "new file: it holds a control character or one of \\ / : * ? \" < > |, ends in a dot"},
             Case{"export " + Path("short.wav") + " " + Path("nowhere.mid"), 1,
                  "alert 2152 'nowhere.mid': Couldn\u2019t export file \u201cnowhere.mid\u201d! " + nowhere},
             Case{"export " + Path("short.wav") + " " + Path("itself.sf2"), 1,
                  "alert 2152 'itself.sf2': Couldn\u2019t export file \u201citself.sf2\u201d! " + nowhere},
             // A link where the export makes a name is a file in the way, whatever it leads to.
             Case{"export " + Path("short.wav") + " '" + Path("gone.wav") + "' --one-file", 3,
                  "alert 2203 'gone 001.wav'"},
         }) {
        const std::string out = LoopCtlRun(c.fArguments);
        SCOPED_TRACE(c.fArguments + "\n" + out);
        EXPECT_EQ(NumberAfter(out, "status"), c.fStatus);
        EXPECT_EQ(out.find("failure kind"), std::string::npos);
        EXPECT_EQ(out.rfind("usage: loopctl info|slices FILE", 0) == 0, c.fStatus == 2);
        if (!c.fSaid.empty()) {
            EXPECT_NE(out.find("loopctl: " + c.fSaid), std::string::npos);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(near));
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// A Unix socket bound at `path`, left on the disk (bound from its folder: a socket's path is short).
bool MakeSocket(const std::string& path)
{
    const std::filesystem::path where(path);
    return RunCommand("cd '" + where.parent_path().string() +
                      "' && python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' '" +
                      where.filename().string() + "' && echo bound") == "bound\n";
}

// A file that cannot be opened is named with the words of the alert the program shows for it.
TEST_F(LoopCtl, AFileThatCannotBeOpenedSaysWhatHappened)
{
    std::filesystem::create_directories(fFolder / "folder.wav");
    RunCommand(": > " + Path("empty.wav"));
    RunCommand("echo just some text > " + Path("text.wav"));
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + Path("whole.wav") + " synth 1 sine 300");
    RunCommand("head -c 30 " + Path("whole.wav") + " > " + Path("cut.wav"));
    RunCommand("cp " + Path("whole.wav") + " " + Path("locked.wav") + " && chmod 000 " + Path("locked.wav"));
    std::filesystem::create_symlink(Path("loop2.wav"), Path("loop1.wav"));
    std::filesystem::create_symlink(Path("loop1.wav"), Path("loop2.wav"));
    ASSERT_EQ(::mkfifo(Path("pipe.wav").c_str(), 0644), 0);
    ASSERT_TRUE(MakeSocket(Path("socket.wav")));
    std::filesystem::create_symlink("/dev/null", Path("null.wav"));
    // An older loop file whose 80-bit COMM rate is not a number: 7FFF C000... over the ten bytes
    // 16 past "COMM".
    RunCommand("cp " + std::string(LOOP_FILE_CORPUS) + "/loop.vek " + Path("nan.vek") + " && chmod u+w " +
               Path("nan.vek"));
    const std::string at = RunCommand("grep -obUa COMM " + Path("nan.vek") + " | head -1 | cut -d: -f1");
    RunCommand("printf '\\177\\377\\300\\0\\0\\0\\0\\0\\0\\0' | dd of=" + Path("nan.vek") + " bs=1 seek=$((" +
               at.substr(0, at.find('\n')) + " + 16)) conv=notrunc status=none");
    ASSERT_EQ(NumberAfter(LoopCtlRun("info " + std::string(LOOP_FILE_CORPUS) + "/loop.vek"), "status"), 0);

    // A file in a folder that may not be searched is there, but cannot be reached.
    std::filesystem::create_directories(fFolder / "shut");
    RunCommand("cp " + Path("whole.wav") + " " + Path("shut/in.wav") + " && chmod 000 " + Path("shut"));

    // A file whose whole path is longer than the system takes, named from its folder.
    std::string deep = Path("deep");
    while (deep.size() + 201 < 4050)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string far = std::string(246, 'f') + ".wav";
    ASSERT_GT(deep.size() + 1 + far.size(), 4095u);
    RunCommand("cd " + deep + " && sox -R -n -r 44100 -c 1 -b 16 " + far + " synth 1 sine 300");
    ASSERT_TRUE(RunCommand("cd " + deep + " && ls").find(far) != std::string::npos);

    // Root reads every file: the locked ones are opened as another user.
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case
    {
        std::string fFile;
        const char* fWords;
        std::string fAs{};
    };
    const Case cases[] = {
        {Path("missing.wav"), "File system object not found The operation could not be completed"},
        {Path("folder.wav"), "Not a File The operation could not be completed because this is a folder, not a sound "
                             "file."},
        {Path("pipe.wav"),
         "Not a File The operation could not be completed because this is a named pipe, a socket or a device, "
         "not a file."},
        {Path("null.wav"),
         "Not a File The operation could not be completed because this is a named pipe, a socket or a device"},
        {Path("socket.wav"),
         "Not a File The operation could not be completed because this is a named pipe, a socket or a device"},
        // The longest name the system takes is a name; one byte more is too long.
        {Path(std::string(251, 'n') + ".wav"), "File system object not found The operation could not be completed"},
        {Path(std::string(252, 'n') + ".wav"), "Name Too Long The operation could not be completed because the "
                                               "file’s name, or its path with the folders it is in, is longer"},
        {Path("empty.wav"), "Unsupported Format"},
        {Path("text.wav"), "Unsupported Format"},
        {Path("cut.wav"), "Bad Format The operation could not be completed because of the file has a bad format."},
        {Path("loop1.wav"), "Unable to resolve Alias The operation could not be completed because the alias "
                            "couldn’t be resolved."},
        {"/" + std::string(5000, 'n') + ".wav", "Name Too Long The operation could not be completed because the "
                                                "file’s name, or its path with the folders it is in, is longer"},
        {far,
         "Name Too Long The operation could not be completed because the file’s name, or its path with the "
         "folders it is in, is longer than the system allows.",
         "cd " + deep + " && "},
        {Path("nan.vek"), "Tavorin does not support sample rates lower than 11.025 kHz"},
        {Path("locked.wav"), "Access Denied The operation could not be completed because access was denied.", asUser},
        {Path("shut/in.wav"), "Access Denied The operation could not be completed because access was denied.", asUser},
    };
    for (const Case& c : cases) {
        const std::string run = RunCommand(c.fAs + LOOPCTL_PATH + " info " + c.fFile + " 2>&1; echo status $?");
        SCOPED_TRACE(run);
        EXPECT_EQ(NumberAfter(run, "status"), 1);
        EXPECT_NE(run.find("loopctl: " + c.fFile + ": " + c.fWords), std::string::npos);
        EXPECT_EQ(run.find("failure kind"), std::string::npos);
    }
    std::filesystem::permissions(fFolder / "shut", std::filesystem::perms::owner_all);
}

// A disk whose reads fail while the reader's ranges run on several workers at once: every command
// that reads the loop says the reader's words and ends with status 1, whichever read fails first and
// however many workers fail together, never a crash (loopctl starts as the program does, with the
// storage that keeps each thread's failures apart). A preloaded library fails every read of 4096
// bytes or more after the first N, N anywhere among the reads of a ten-minute stereo file.
TEST_F(LoopCtl, ReadsFailingOnTheRangeWorkersSayTheReadProblem)
{
    const std::string file = Path("long.wav"), report = Path("failed-on");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + file + " synth 600 sine 440 gain -6");
    ASSERT_EQ(std::filesystem::file_size(file), 44u + 600u * 44100u * 4u);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer's run time comes after the preloaded library.
    const std::string preloaded = "ASAN_OPTIONS='" + std::string(sanitizer ? sanitizer : "") +
                                  ":verify_asan_link_order=0' LD_PRELOAD=" + FAILING_READS_PATH + " ";
    const std::string words =
        "loopctl: " + file + ": Read Problem The operation could not be completed because of a read problem.\n";
    int together = 0; // runs in which reads failed on more than one thread
    uint32_t seed = 85;
    for (const std::string& command :
         {"info " + file, "koba-encode " + file + " " + Path("o.koba"), "export " + file + " " + Path("o.wav")}) {
        for (int run = 0; run < 10; ++run) {
            seed = seed * 1664525u + 1013904223u;
            const std::string after = std::to_string(40 + (seed >> 8) % 720); // of about 800 reads
            std::filesystem::remove(report);
            const std::string said =
                RunCommand("FAILING_READS_AFTER=" + after + " FAILING_READS_REPORT=" + report + " " + preloaded +
                           LOOPCTL_PATH + " " + command + " 2>&1; echo status $?");
            ASSERT_EQ(said, words + "status 1\n") << command << ", reads failing after " << after;
            together += NumberAfter(RunCommand("echo threads $(sort -u " + report + " | wc -l)"), "threads") > 1;
        }
    }
    EXPECT_GT(together, 0) << "the reads never failed on two workers";
    EXPECT_FALSE(std::filesystem::exists(Path("o.koba")));
    EXPECT_FALSE(std::filesystem::exists(Path("o.wav")));
}

// Names in the failure lines as the program shows them: no control character reaches the terminal
// (ESC [31m would turn it red), a byte that is no text comes out as U+FFFD; a file of such a name
// that opens prints nothing of it.
TEST_F(LoopCtl, FailureLinesShowNamesAsTheProgramDoes)
{
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 '" + Path("red\x1b[31m.wav") + "' synth 1 sine 300");
    struct Case
    {
        std::string fArguments;
        std::string fLine; // empty for none
    };
    const Case cases[] = {
        {"info '" + Path("a\x1b[31m.wav") + "'",
         "loopctl: " + Path("a\\x1B[31m.wav") + ": File system object not found"},
        {"info '" + Path("caf\xE9\t.wav") + "'", "loopctl: " + Path("caf\xEF\xBF\xBD\\t.wav") + ": File system object"},
        {"export '" + Path("red\x1b[31m.wav") + "' '" + Path("no\x1b/x.wav") + "'",
         "loopctl: " + Path("no\\x1B/x.wav") + ": "},
        {"info '" + Path("red\x1b[31m.wav") + "'", ""},
    };
    for (const Case& c : cases) {
        const std::string run = LoopCtlRun(c.fArguments);
        SCOPED_TRACE(run);
        EXPECT_EQ(NumberAfter(run, "status"), c.fLine.empty() ? 0 : 1);
        if (!c.fLine.empty()) {
            EXPECT_NE(run.find(c.fLine), std::string::npos);
        }
        EXPECT_EQ(std::count_if(run.begin(), run.end(), [](char b) { return b != '\n' && uint8_t(b) < 0x20; }), 0);
    }
}

// An older loop file cut short in its sound data says it is damaged, naming it, and opens as the
// sound that is left; a whole one says nothing.
TEST_F(LoopCtl, AnOlderLoopFileCutShortSaysSoAndOpensItsSound)
{
    for (const std::string name : {"loop.vek", "loop.tvr"}) {
        const std::string whole = std::string(LOOP_FILE_CORPUS) + "/" + name;
        const std::string cut = Path("cut " + name);
        RunCommand("head -c -100 " + whole + " > '" + cut + "'");
        const std::string run = LoopCtlRun("info '" + cut + "'");
        SCOPED_TRACE(run);
        EXPECT_EQ(NumberAfter(run, "status"), 0);
        EXPECT_NE(run.find("loopctl: alert 2016 'cut " + name + "': The loop file \u201Ccut " + name +
                           "\u201D is damaged! Its sound data is cut short"),
                  std::string::npos);
        EXPECT_NE(run.find("kind: AIFF"), std::string::npos);
        const std::string wholeRun = LoopCtlRun("info " + whole);
        EXPECT_EQ(wholeRun.find("alert"), std::string::npos) << wholeRun;
        EXPECT_EQ(wholeRun.find("kind: AIFF"), std::string::npos) << wholeRun;
    }
}

// A slice of the oldest loop files whose state code is none of the three known (3 to 127) opens
// as a normal slice, as one stored as normal does: the file is not refused.
TEST_F(LoopCtl, AnOldestLoopFileSliceOfUnknownStateOpensAsNormal)
{
    std::ifstream in(std::string(LOOP_FILE_CORPUS) + "/loop.tvr", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The record follows the APPL chunk's header and its 'Tavo' signature; the second slice
    // entry is stored muted and selected (0x81).
    const size_t record = whole.find("APPL") + 12;
    const size_t secondSlice = record + 160 + 8;
    ASSERT_LT(secondSlice, whole.size());
    ASSERT_EQ(uint8_t(whole[secondSlice]), 0x81);
    auto withState = [&](const std::string& name, uint8_t state) {
        std::string bytes = whole;
        bytes[secondSlice] = char(0x80 | state);
        std::ofstream(Path(name), std::ios::binary) << bytes;
        const std::string quoted = "'" + Path(name) + "'";
        return LoopCtlRun("info " + quoted) + LoopCtlRun("slices " + quoted);
    };
    const std::string normal = withState("normal.tvr", 0);
    const std::string muted = withState("muted.tvr", 1);
    EXPECT_NE(normal, muted) << "the muted slice is heard once normal";
    for (uint8_t state : {3, 4, 127}) {
        SCOPED_TRACE(int(state));
        const std::string run = withState("state " + std::to_string(state) + ".tvr", state);
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
        EXPECT_NE(run.find("slices: 3"), std::string::npos) << run;
        EXPECT_EQ(run, normal);
    }
}

// Names made from bytes that are no UTF-8 keep them apart: each as the Latin-1 character it most
// likely is, so a second export beside the first asks about none of its files.
TEST_F(LoopCtl, ExportNamesFromBytesThatAreNoTextStayApart)
{
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 3");
    for (const std::string name : {"caf\xE9", "caf\xE8", "x\x80", "x\x81"}) {
        const std::string run =
            LoopCtlRun("export " + in + " '" + Path(name + ".wav") + "' --per-slice --midi --sensitivity 60");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    }
    for (const std::string name : {"caf\xC3\xA9", "caf\xC3\xA8", "x\xE2\x82\xAC", "x%81"}) {
        EXPECT_TRUE(std::filesystem::exists(Path(name + " 001.wav"))) << name;
        EXPECT_TRUE(std::filesystem::exists(Path(name + ".mid"))) << name;
    }
}

// An Akai program named with bytes that are no UTF-8 (each kept as "%81", or as the character it
// most likely is), or with characters the program's 8-bit names lack (Japanese, a drum emoji):
// every zone names one of the samples written beside it, each a different one.
TEST_F(LoopCtl, AkaiZonesNameTheirSampleFiles)
{
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.17");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 11");
    for (const std::string& name : std::vector<std::string>{
             "Kit" + std::string(9, '\x81'), "Caf\xE9 " + std::string(9, '\x81'), "x\x80" + std::string(9, '\x8D'),
             "\xC3\x85ngstr\xC3\xB6m \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA5\x81 kit abcdefghijklmnop"}) {
        SCOPED_TRACE(name);
        const std::string folder = Path("program");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string run = LoopCtlRun("export " + in + " '" + folder + "/" + name + ".akp' --sensitivity 60");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        std::vector<std::string> samples;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".wav")
                samples.push_back(entry.path().filename().string());
        std::sort(samples.begin(), samples.end());
        const std::vector<std::string> zones = NSTestSupport::ProgramSampleFiles(folder + "/" + name + ".akp");
        EXPECT_GE(zones.size(), 12u);
        EXPECT_EQ(zones, samples);
    }
}

// An Akai export is written whole or not at all: a name the rules refuse leaves the earlier program
// and its nine samples byte for byte and adds no file, no temporary either.
TEST_F(LoopCtl, AnAkaiExportThatFailsLeavesTheEarlierSet)
{
    const std::string in = Path("hits.wav"), folder = Path("a");
    ASSERT_NO_FATAL_FAILURE(MakeEarlierAkaiSet(in, folder));
    ASSERT_TRUE(std::filesystem::exists(folder + "/Drums 009.wav"));
    ASSERT_FALSE(std::filesystem::exists(folder + "/Drums 010.wav"));
    const std::string listing = " && ls -A && sha256sum -- *";
    const std::string earlier = RunCommand("cd " + folder + listing);

    const std::string run = LoopCtlRun("export " + in + " '" + folder + "/kit:1.akp' --sensitivity 60 --yes");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(run.find("alert 2116 'kit:1.akp': Couldn\u2019t export file \u201ckit:1.akp\u201d! The name is not "
                       "allowed for a new file"),
              std::string::npos)
        << run;
    EXPECT_EQ(RunCommand("cd " + folder + listing), earlier);
}

// So does a disk that fills at the fourth sample, and the alert says nothing was written. The full
// disk is a tmpfs in a private mount namespace; without one the test says it is skipped, and why.
TEST_F(LoopCtl, AnAkaiExportThatFillsTheDiskLeavesTheEarlierSet)
{
    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here (neither unshare -m nor unshare -rm may mount a tmpfs), so "
                        "no disk to fill";
    const std::string in = Path("hits.wav"), folder = Path("a");
    ASSERT_NO_FATAL_FAILURE(MakeEarlierAkaiSet(in, folder));
    const std::string listing = " && ls -A && sha256sum -- *";
    const std::string earlier = RunCommand("cd " + folder + listing);

    // Room for the earlier set and three and a half new samples, in the pages tmpfs counts.
    const std::string scratch = Path("scratch");
    std::filesystem::create_directories(scratch);
    std::string run = LoopCtlRun("export " + in + " " + scratch + "/Drums.akp --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    auto pages = [](const std::string& file) { return (std::filesystem::file_size(file) + 4095) / 4096 * 4096; };
    uintmax_t room = pages(scratch + "/Drums 001.wav") + pages(scratch + "/Drums 002.wav") +
                     pages(scratch + "/Drums 003.wav") + pages(scratch + "/Drums 004.wav") / 2;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        room += pages(entry.path().string());
    const std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    run = RunCommand(mounts + " sh -c 'mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs " + disk +
                     " && cp -a " + folder + "/. " + disk + " && " + LOOPCTL_PATH + " export " + in + " " + disk +
                     "/Drums.akp --sensitivity 60 --yes; echo status $?; cd " + disk + listing + "' 2>&1");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(run.find("alert 2121 'Drums 004.wav': Couldn\u2019t export slice \u201cDrums 004.wav\u201d! The disk you "
                       "try to save to is full. No file was written or replaced."),
              std::string::npos)
        << run;
    EXPECT_EQ(run.substr(run.find('\n', run.find("status")) + 1), earlier);
}

// The companion MIDI file takes its name after the sound files are in place: a name another
// program took for it meanwhile (the system answers the new name with EEXIST) says that the rest of
// the export was written and this MIDI file was not, and leaves no temporary.
TEST_F(LoopCtl, ACompanionMIDINameTakenMeanwhileSaysTheRestWasWritten)
{
    const std::string in = Path("hits.wav"), folder = Path("out");
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.17");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 5");
    std::filesystem::create_directories(folder);
    const std::string run = RunCommand(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -o /dev/null -P '" + folder +
        "/Drums.mid' -e trace=renameat2 -e inject=renameat2:error=EEXIST:when=1 " + LOOPCTL_PATH + " export " + in +
        " " + folder + "/Drums.wav --per-slice --midi --sensitivity 60 --yes 2>&1; echo status $?");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(run.find("alert 2155 'Drums.mid': Couldn\u2019t export file \u201cDrums.mid\u201d! Another program made "
                       "a file by this name while the export was being written. The rest of the export was written; "
                       "this MIDI file was not."),
              std::string::npos)
        << run;
    EXPECT_EQ(
        RunCommand("cd '" + folder + "' && ls -A"),
        "Drums 001.wav\nDrums 002.wav\nDrums 003.wav\nDrums 004.wav\nDrums 005.wav\nDrums 006.wav\nDrums 007.wav\n");
}

// The files of a folder with their digests, as "sha256sum" lists them.
std::string FolderDigests(const std::string& folder)
{
    return RunCommand("cd '" + folder + "' && ls -A && sha256sum -- * 2>&1");
}

// Loops for the Akai tests: twelve hits of a 200 Hz tone, and nine of a 300 Hz one.
void MakeAkaiLoops(const std::function<std::string(const std::string&)>& path)
{
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.17");
    RunCommand("sox " + path("hit.wav") + " " + path("hits.wav") + " repeat 11");
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + path("hit.wav") + " synth 0.08 sine 300 fade 0 0.08 0.07 pad 0 0.17");
    RunCommand("sox " + path("hit.wav") + " " + path("nine.wav") + " repeat 8");
}

// The sample files in a folder, sorted.
std::vector<std::string> SampleFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".wav")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two Akai kits whose names the program's 8-bit, 31-character sample names fit alike (Japanese,
// Greek or Cyrillic names of one length, names sharing their first 27 characters) exported into one
// folder: the second asks nothing and leaves the first one's files byte for byte, and each program's
// zones name files beside it, none of the other's.
TEST_F(LoopCtl, AkaiKitsInOneFolderNeverShareASample)
{
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string in = Path("hits.wav");
    const std::string folder = Path("kits");
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
             {"\u30c9\u30e9\u30e0", "\u30ad\u30c3\u30af"},
             {"\u03a4\u03cd\u03bc\u03c0\u03b1\u03bd\u03b1", "\u039a\u03cd\u03bc\u03b2\u03b1\u03bb\u03b1"},
             {"\u0411\u043e\u0447\u043a\u0430", "\u041c\u0430\u043b\u044b\u0439"},
             {"Saturday night session kit take 1", "Saturday night session kit take 2"}}) {
        SCOPED_TRACE(first + " and " + second);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string run = LoopCtlRun("export " + in + " '" + folder + "/" + first + ".akp' --sensitivity 60");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string firstSet = RunCommand("cd '" + folder + "' && sha256sum -- *");
        const std::vector<std::string> firstZones = NSTestSupport::ProgramSampleFiles(folder + "/" + first + ".akp");
        ASSERT_GE(firstZones.size(), 12u);
        EXPECT_EQ(firstZones, SampleFiles(folder));
        // Without --yes a question would be answered Cancel: status 3.
        run = LoopCtlRun("export " + in + " '" + folder + "/" + second + ".akp' --sensitivity 60");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        const std::string both = RunCommand("cd '" + folder + "' && sha256sum -- *");
        std::istringstream lines(firstSet);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(both.find(line), std::string::npos) << line;
        std::vector<std::string> zones = NSTestSupport::ProgramSampleFiles(folder + "/" + second + ".akp");
        EXPECT_EQ(zones.size(), firstZones.size());
        zones.insert(zones.end(), firstZones.begin(), firstZones.end());
        std::sort(zones.begin(), zones.end());
        EXPECT_EQ(std::adjacent_find(zones.begin(), zones.end()), zones.end());
        EXPECT_EQ(zones, SampleFiles(folder));
    }
}

// An Akai program saved through a link (a/into.akp -> ../b/kit.akp) is written where the link
// leads and its samples beside it, named after that file, so its zones name files beside it; a/
// keeps only the link. Through a link into another file system the program and its samples stay
// one set: a disk there that fills among the samples keeps its earlier set byte for byte.
TEST_F(LoopCtl, AnAkaiProgramSavedThroughALinkHasItsSamplesBesideIt)
{
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string in = Path("hits.wav"), a = Path("a"), b = Path("b");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    std::filesystem::create_symlink("../b/kit.akp", a + "/into.akp");
    std::string run = LoopCtlRun("export " + in + " " + a + "/into.akp --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_EQ(RunCommand("ls -A " + a), "into.akp\n");
    EXPECT_EQ(RunCommand("head -c 12 " + b + "/kit.akp | tail -c 4"), "APRG");
    const std::vector<std::string> zones = NSTestSupport::ProgramSampleFiles(b + "/kit.akp");
    ASSERT_GE(zones.size(), 12u);
    EXPECT_EQ(zones.front(), "kit 001.wav");
    EXPECT_EQ(zones, SampleFiles(b));

    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here (unshare -m and -rm refused): the link into another file "
                        "system is not tried";
    // The earlier set: a program of nine samples; room for it and three and a half new samples.
    const std::string earlier = Path("earlier");
    std::filesystem::create_directories(earlier);
    run = LoopCtlRun("export " + Path("nine.wav") + " " + earlier + "/kit.akp --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    ASSERT_GE(SampleFiles(earlier).size(), 9u);
    auto pages = [](const std::string& file) { return (std::filesystem::file_size(file) + 4095) / 4096 * 4096; };
    uintmax_t room = pages(b + "/kit 001.wav") * 3 + pages(b + "/kit 004.wav") / 2;
    for (const auto& entry : std::filesystem::directory_iterator(earlier))
        room += pages(entry.path().string());
    const std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    std::filesystem::create_symlink(disk + "/kit.akp", a + "/other.akp");
    run = RunCommand(mounts + " sh -c 'mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs " + disk +
                     " && cp -a " + earlier + "/. " + disk + " && " + LOOPCTL_PATH + " export " + in + " " + a +
                     "/other.akp --sensitivity 60 --yes; echo status $?; cd " + disk +
                     " && ls -A && sha256sum -- *' 2>&1");
    EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
    EXPECT_NE(run.find("alert 2121 'kit 0"), std::string::npos) << run; // a full disk, at a sample named after kit.akp
    EXPECT_EQ(run.substr(run.find('\n', run.find("status")) + 1), FolderDigests(earlier));
}

// Links planted where an Akai export writes files it names itself (a sample's name leading to a
// file outside, one leading to nothing yet outside, the companion MIDI file's, one into another
// file system) are files in the way: the question names the first, Cancel leaves everything, and
// Replace All replaces the links themselves. Nothing outside the folder changes, and the zones
// name the files written in it.
TEST_F(LoopCtl, LinksPlantedWhereAnAkaiExportWritesLeaveEverythingOutsideUntouched)
{
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string in = Path("hits.wav"), a = Path("a"), b = Path("b");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    RunCommand("echo outside > " + b + "/outside.wav");
    const std::vector<std::pair<std::string, std::string>> links = {
        {"Drums 002.wav", "../b/outside.wav"}, {"Drums 003.wav", "../b/planted.txt"}, {"Drums.mid", "../b/song.mid"}};
    for (const auto& [name, target] : links)
        std::filesystem::create_symlink(target, a + "/" + name);
    const std::string outside = FolderDigests(b);
    const std::string exportIt = "export " + in + " " + a + "/Drums.akp --midi --sensitivity 60";

    std::string run = LoopCtlRun(exportIt);
    EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
    EXPECT_NE(run.find("alert 2200 'Drums 002.wav'"), std::string::npos) << run;
    EXPECT_EQ(RunCommand("ls -A " + a), "Drums 002.wav\nDrums 003.wav\nDrums.mid\n");
    EXPECT_EQ(FolderDigests(b), outside);

    run = LoopCtlRun(exportIt + " --yes");
    EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_EQ(FolderDigests(b), outside);
    for (const auto& [name, target] : links) {
        EXPECT_FALSE(std::filesystem::is_symlink(a + "/" + name)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(a + "/" + name)) << name;
    }
    EXPECT_EQ(NSTestSupport::ProgramSampleFiles(a + "/Drums.akp"), SampleFiles(a));
    EXPECT_NE(RunCommand("midicsv '" + a + "/Drums.mid' 2>&1").find("Note_on_c"), std::string::npos);

    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here (unshare -m and -rm refused): the link into another file "
                        "system is not tried";
    const std::string disk = Path("disk");
    std::filesystem::create_directories(disk);
    std::filesystem::remove(a + "/Drums 004.wav");
    std::filesystem::create_symlink(disk + "/kept.wav", a + "/Drums 004.wav");
    run = RunCommand(mounts + " sh -c 'mount -t tmpfs tmpfs " + disk + " && echo kept > " + disk + "/kept.wav && " +
                     LOOPCTL_PATH + " " + exportIt + " --yes; echo status $?; cd " + disk +
                     " && ls -A && cat kept.wav' 2>&1");
    EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_EQ(run.substr(run.find('\n', run.find("status")) + 1), "kept.wav\nkept\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(a + "/Drums 004.wav"));
}

// In a folder shared by users (mode 1777), a link another user planted where a sample goes is
// never followed, though the kernel lets that user's links be: Cancel leaves it, and Replace All is
// refused as not allowed before anything is written (the link is the other user's), leaving the
// file it leads to as it was.
TEST_F(LoopCtl, LinksAnotherUserPlantedInASharedFolderAreNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    // The file the link leads to lies where the exporting user could write it.
    const std::string shared = Path("shared"), secret = Path("open/secret.wav");
    std::filesystem::create_directories(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    std::filesystem::create_directories(Path("open"));
    std::filesystem::permissions(Path("open"), std::filesystem::perms(0777));
    RunCommand("echo secret > " + secret + " && chmod 666 " + secret);
    std::filesystem::create_symlink(secret, shared + "/Drums 002.wav");
    const std::string exportIt = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(LOOPCTL_PATH) +
                                 " export " + Path("hits.wav") + " '" + shared + "/Drums.akp' --sensitivity 60";
    // Refused before the question, with or without the answer.
    for (const char* yes : {"", " --yes"}) {
        const std::string run = RunCommand(exportIt + yes + " 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
        EXPECT_EQ(run.find("alert 2200"), std::string::npos) << run;
        EXPECT_NE(run.find("alert 2124 'Drums 002.wav': Couldn\u2019t export slice \u201cDrums 002.wav\u201d! You "
                           "don\u2019t have permission to write to this folder or file. No file was written or "
                           "replaced."),
                  std::string::npos)
            << run;
    }
    EXPECT_EQ(RunCommand("cat " + secret), "secret\n");
    EXPECT_EQ(RunCommand("ls -A " + shared), "Drums 002.wav\n");
    EXPECT_EQ(std::filesystem::read_symlink(shared + "/Drums 002.wav"), secret);
}

// Another user's entries where an export writes, as that user sees them: in a folder shared by
// users (mode 1777) a file of someone else's, writable by all; in an ordinary folder a file this
// user may not write. Every file of the export (a slice, a sample, the companion MIDI file, the
// chosen file) is refused before anything is asked or written, and the older files stay byte for
// byte.
TEST_F(LoopCtl, EntriesThisUserMayNotReplaceAreRefusedBeforeAnythingIsAskedOrWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "exporting as another user, over files of root's, needs root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const std::string permission = "You don\u2019t have permission to write to this folder or file.";
    struct Case
    {
        const char* fFolderMode; // the folder, root's
        std::string fOut;        // in that folder, with its options: made by nobody, then exported over
        std::string fRootFile;   // then handed to root, mode 0666 in a shared folder, else 0644
        std::string fSaid;
    };
    const Case cases[] = {
        {"1777", "Drums.wav --per-slice", "Drums 003.wav",
         "alert 2134 'Drums 003.wav': Couldn\u2019t export slice \u201cDrums 003.wav\u201d! " + permission},
        {"0777", "Drums.wav --per-slice", "Drums 005.wav",
         "alert 2134 'Drums 005.wav': Couldn\u2019t export slice \u201cDrums 005.wav\u201d! " + permission},
        {"1777", "Kit.akp", "Kit 004.wav",
         "alert 2124 'Kit 004.wav': Couldn\u2019t export slice \u201cKit 004.wav\u201d! " + permission},
        {"0777", "Kit.akp", "Kit 009.wav",
         "alert 2124 'Kit 009.wav': Couldn\u2019t export slice \u201cKit 009.wav\u201d! " + permission},
        {"1777", "Kit.akp --midi", "Kit.mid",
         "alert 2114 'Kit.mid': Couldn\u2019t export file \u201cKit.mid\u201d! " + permission},
        {"1777", "Kit.akp", "Kit.akp",
         "alert 2114 'Kit.akp': Couldn\u2019t export file \u201cKit.akp\u201d! " + permission},
        {"1777", "Loop.wav --one-file", "Loop 001.wav",
         "alert 2114 'Loop 001.wav': Couldn\u2019t export file \u201cLoop 001.wav\u201d! " + permission},
        {"1777", "Notes.mid", "Notes.mid",
         "alert 2114 'Notes.mid': Couldn\u2019t export file \u201cNotes.mid\u201d! " + permission},
        {"0777", "Bank.sf2", "Bank.sf2",
         "alert 2114 'Bank.sf2': Couldn\u2019t export file \u201cBank.sf2\u201d! " + permission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fFolderMode) + " " + c.fOut);
        const std::string folder = Path("share");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(std::stoi(c.fFolderMode, nullptr, 8)));
        const std::string exportAs = asNobody + LOOPCTL_PATH + " export " + Path("hits.wav") + " " + folder + "/";
        std::string run = RunCommand(exportAs + c.fOut + " --sensitivity 60 2>&1; echo status $?");
        ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
        RunCommand("cd " + folder + " && chown root:root '" + c.fRootFile + "' && chmod " +
                   (c.fFolderMode[0] == '1' ? "0666" : "0644") + " '" + c.fRootFile + "'");
        const std::string before = RunCommand("cd " + folder + " && ls -Al --time-style=+ && sha256sum -- *");
        // Over the set, with and without the answer Replace All.
        for (const char* yes : {"", " --yes"}) {
            run = RunCommand(asNobody + LOOPCTL_PATH + " export " + Path("nine.wav") + " " + folder + "/" + c.fOut +
                             " --sensitivity 60" + yes + " 2>&1; echo status $?");
            EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
            EXPECT_NE(run.find(c.fSaid), std::string::npos) << run;
            EXPECT_EQ(run.find("alert 22"), std::string::npos) << run; // no question
            EXPECT_EQ(RunCommand("cd " + folder + " && ls -Al --time-style=+ && sha256sum -- *"), before);
        }
    }
}

// Exports IN as another user (`asUser`, the command's prefix) to each name in FOLDER: each is
// refused with the permission words, and nothing in FOLDER or HOME changes.
void ExpectRefusedWithPermissionWords(const std::string& asUser, const std::string& in, const std::string& folder,
                                      const std::string& home, std::initializer_list<const char*> names)
{
    const std::string listing = "ls -Al --time-style=+ " + folder + " " + home + " && sha256sum " + home + "/*";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string before = RunCommand(listing);
        const std::string run = RunCommand(asUser + LOOPCTL_PATH + " export " + in + " " + folder + "/" + name +
                                           " --sensitivity 60 --yes 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
        EXPECT_NE(run.find("alert 2114 '" + std::string(name) + "': Couldn\u2019t export file \u201c" + name +
                           "\u201d! You don\u2019t have permission to write to this folder or file."),
                  std::string::npos)
            << run;
        EXPECT_EQ(RunCommand(listing), before);
    }
}

// The name the user chose, a link another user planted in a folder shared by users: the program
// does not follow it, as the kernel would not, and refuses the export with the permission words,
// writing nothing anywhere; the user's own link there, or a link in an ordinary folder, is
// followed as before (so is a link of the folder's owner, as the kernel's rule has it).
TEST_F(LoopCtl, AChosenNameLinkedByAnotherUserInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string share = Path("share"), home = Path("home"), plain = Path("plain");
    for (const std::string& folder : {share, home, plain})
        std::filesystem::create_directories(folder);
    std::filesystem::permissions(share, std::filesystem::perms(01777));
    for (const std::string& folder : {home, plain})
        std::filesystem::permissions(folder, std::filesystem::perms(0777));
    RunCommand("echo victim > " + home + "/victim.akp && chown 65534:65534 " + home + "/victim.akp");
    // Planted by a third user (daemon, 1), neither the exporting user (nobody) nor the folder's owner.
    std::filesystem::create_symlink(home + "/victim.akp", share + "/kit.akp");
    std::filesystem::create_symlink(home + "/new.akp", share + "/new.akp");
    std::filesystem::create_symlink(home + "/victim.akp", share + "/kit.mid");
    RunCommand("cd " + share + " && chown -h 1:1 kit.akp new.akp kit.mid");
    std::filesystem::create_symlink(home + "/own.akp", share + "/own.akp");
    RunCommand("chown -h 65534:65534 '" + share + "/own.akp'");
    // The folder's owner's (root's, as the test makes it).
    std::filesystem::create_symlink(home + "/owner.akp", share + "/owner.akp");
    std::filesystem::create_symlink(home + "/plain.akp", plain + "/plain.akp");
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ExpectRefusedWithPermissionWords(asNobody, Path("hits.wav"), share, home, {"kit.akp", "new.akp", "kit.mid"});
    EXPECT_EQ(RunCommand("cat " + home + "/victim.akp"), "victim\n");
    for (const std::string& followed : {share + "/own.akp", share + "/owner.akp", plain + "/plain.akp"}) {
        const std::string run = RunCommand(asNobody + LOOPCTL_PATH + " export " + Path("hits.wav") + " " + followed +
                                           " --sensitivity 60 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    }
    for (const char* made : {"own.akp", "own 001.wav", "owner.akp", "owner 001.wav", "plain.akp", "plain 001.wav"})
        EXPECT_TRUE(std::filesystem::is_regular_file(home + "/" + made)) << made;
}

// A file where the export writes is asked about in every type, as the window asks about it: the
// chosen MIDI file, SoundFont bank or Akai program (2206, naming the folder the file is in as the
// system finds it, an own link on the way followed; 2207 where the chosen name is a link, naming
// the file it leads to) and the one file of the loop as WAV or AIFF (2203), once. Without --yes the
// question is said and answered Cancel: status 3, and the file and its folder stay byte for byte.
// With --yes the file is replaced.
TEST_F(LoopCtl, AFileWhereTheExportWritesIsAskedAboutInEveryType)
{
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string out = Path("out"), elsewhere = Path("elsewhere");
    for (const std::string& folder : {out, elsewhere})
        std::filesystem::create_directories(folder);
    // Where the files land, as the system names it.
    const std::string outThere = std::filesystem::canonical(out).string();
    const std::string elsewhereThere = std::filesystem::canonical(elsewhere).string();
    std::filesystem::create_symlink(elsewhere, Path("via"));
    std::filesystem::create_symlink(elsewhere + "/real.sf2", out + "/Linked.sf2");
    const auto inFolder = [](const std::string& name, const std::string& folder) {
        return "\u201c" + name + "\u201d already exists. A file of this name is already in \u201c" + folder +
               "\u201d. Replacing it overwrites what it holds. Do you want to replace it?";
    };
    const auto aFile = [](const std::string& name) {
        return "The file already exists! There is already a file by the name \u201c" + name + "\u201d.";
    };
    struct Case
    {
        std::string fOut;  // with its options
        std::string fFile; // the file there, replaced with --yes
        std::string fSaid;
        const char* fMagic; // the replacement's first bytes
    };
    const Case cases[] = {
        {out + "/Kit.mid", out + "/Kit.mid",
         "alert 2206 'Kit.mid' '" + outThere + "': " + inFolder("Kit.mid", outThere), "MThd"},
        {out + "/Kit.sf2", out + "/Kit.sf2",
         "alert 2206 'Kit.sf2' '" + outThere + "': " + inFolder("Kit.sf2", outThere), "RIFF"},
        {out + "/Kit.akp", out + "/Kit.akp",
         "alert 2206 'Kit.akp' '" + outThere + "': " + inFolder("Kit.akp", outThere), "RIFF"},
        {out + "/Loop.wav --one-file", out + "/Loop 001.wav", "alert 2203 'Loop 001.wav': " + aFile("Loop 001.wav"),
         "RIFF"},
        {out + "/Loop.aiff --one-file", out + "/Loop 001.aif", "alert 2203 'Loop 001.aif': " + aFile("Loop 001.aif"),
         "FORM"},
        {Path("via") + "/Via.mid", elsewhere + "/Via.mid",
         "alert 2206 'Via.mid' '" + elsewhereThere + "': " + inFolder("Via.mid", elsewhereThere), "MThd"},
        {out + "/Linked.sf2", elsewhere + "/real.sf2",
         "alert 2207 'Linked.sf2' '" + elsewhereThere +
             "/real.sf2': \u201cLinked.sf2\u201d already exists. It is a "
             "link to \u201c" +
             elsewhereThere +
             "/real.sf2\u201d, where the export is written. Replacing it overwrites what that file holds; the link "
             "stays as it is. Do you want to replace it?",
         "RIFF"},
    };
    const std::string listing = "cd " + out + " && ls -Al --time-style=+ && sha256sum -- * ../elsewhere/* 2>&1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOut);
        RunCommand("printf 'old\\n' > '" + c.fFile + "'");
        const std::string before = RunCommand(listing);
        std::string run = LoopCtlRun("export " + Path("hits.wav") + " " + c.fOut + " --sensitivity 60");
        EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
        EXPECT_NE(run.find(c.fSaid), std::string::npos) << run;
        EXPECT_EQ(run.find("alert 22"), run.rfind("alert 22")) << run; // one question
        EXPECT_EQ(RunCommand(listing), before);
        run = LoopCtlRun("export " + Path("hits.wav") + " " + c.fOut + " --sensitivity 60 --yes");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
        EXPECT_EQ(run.find("alert 22"), run.rfind("alert 22")) << run;
        EXPECT_EQ(RunCommand("head -c 4 '" + c.fFile + "'"), c.fMagic);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/Linked.sf2"));
    EXPECT_GE(CountNoteOns(RunCommand("midicsv " + elsewhere + "/Via.mid")), 12u); // each hit a note
}

// A question an edit asks is answered as the export's are: Add Slices at Sixteenths that would make
// more than 1000 slices asks first; Cancel adds none and ends the command with status 3, --yes
// (its OK) adds them.
TEST_F(LoopCtl, AnEditsQuestionIsAnsweredCancelOrWithYesGoesOn)
{
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string edits = "process " + Path("hits.wav") + " --bars 70 --add-sixteenths";
    std::string run = LoopCtlRun(edits);
    EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
    EXPECT_NE(run.find("alert 2613: This will add more than 1000 slices!"), std::string::npos) << run;
    EXPECT_EQ(run.find("slices:"), std::string::npos) << run;
    run = LoopCtlRun(edits + " --yes");
    EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_GT(NumberAfter(run, "slices:"), 1000) << run;
}

// Another user's link used as a folder above the chosen name, in a folder shared by users (mode
// 1777, root's), leading to a folder of the exporting user's: neither the KOBA commands nor the
// export follow it, whatever the system's protected-link setting, nor a link of the user's own
// elsewhere that leads through it, at the chosen name or as a folder. Each is refused with the
// permission words before anything is asked, and nothing is written where it leads. The user's own
// link there and the folder owner's are followed.
TEST_F(LoopCtl, AnotherUsersLinkAboveTheChosenNameInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string share = Path("share"), mine = Path("mine"), plain = Path("plain");
    for (const std::string& folder : {share, mine, plain})
        std::filesystem::create_directories(folder);
    RunCommand("chmod 1777 " + share + " && chown 65534:65534 " + mine + " " + plain);
    // Planted by a third user (daemon, 1), neither the exporting user (nobody) nor the folder's owner.
    std::filesystem::create_symlink(mine, share + "/sub");
    std::filesystem::create_symlink(share + "/sub", plain + "/via");
    std::filesystem::create_symlink(share + "/sub/beyond.mid", plain + "/beyond.mid");
    std::filesystem::create_symlink(mine, share + "/own");
    std::filesystem::create_symlink(mine, share + "/owner's");
    RunCommand("chown -h 1:1 " + share + "/sub && chown -h 65534:65534 " + plain + "/via " + plain + "/beyond.mid " +
               share + "/own");
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(LOOPCTL_PATH);
    const std::string permission = "You don\u2019t have permission to write to this folder or file.";
    struct Case
    {
        std::string fCommand; // after loopctl
        std::string fSaid;
    };
    const std::string exportIt = " export " + Path("hits.wav") + " ";
    const Case cases[] = {
        {" koba-encode " + Path("hits.wav") + " " + share + "/sub/o.koba",
         "Couldn\u2019t encode to \u201co.koba\u201d! " + permission},
        {" koba-encode " + Path("hits.wav") + " " + plain + "/via/o.koba",
         "Couldn\u2019t encode to \u201co.koba\u201d! " + permission},
        {exportIt + share + "/sub/Kit.akp",
         "alert 2114 'Kit.akp': Couldn\u2019t export file \u201cKit.akp\u201d! " + permission},
        {exportIt + share + "/sub/Notes.mid",
         "alert 2114 'Notes.mid': Couldn\u2019t export file \u201cNotes.mid\u201d! " + permission},
        {exportIt + plain + "/via/Bank.sf2",
         "alert 2114 'Bank.sf2': Couldn\u2019t export file \u201cBank.sf2\u201d! " + permission},
        {exportIt + plain + "/beyond.mid",
         "alert 2114 'beyond.mid': Couldn\u2019t export file \u201cbeyond.mid\u201d! " + permission},
        {exportIt + share + "/sub/Drums.wav --per-slice",
         "alert 2134 'Drums 001.wav': Couldn\u2019t export slice \u201cDrums 001.wav\u201d! " + permission +
             " No file was written or replaced."},
    };
    for (const Case& c : cases) {
        for (const char* yes : {"", " --yes"}) {
            SCOPED_TRACE(c.fCommand + yes);
            const bool exporting = c.fCommand.rfind(exportIt, 0) == 0;
            const std::string run =
                RunCommand(asNobody + c.fCommand + (exporting ? std::string(" --sensitivity 60") + yes : "") +
                           " 2>&1; echo status $?");
            EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
            EXPECT_NE(run.find(c.fSaid), std::string::npos) << run;
            EXPECT_EQ(run.find("alert 22"), std::string::npos) << run; // no question
            EXPECT_EQ(RunCommand("ls -A " + mine), "");
        }
    }
    for (const char* folder : {"own", "owner's"}) {
        SCOPED_TRACE(folder);
        const std::string run = RunCommand(asNobody + " koba-encode " + Path("hits.wav") + " \"" + share + "/" +
                                           folder + "/o.koba\" 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
        EXPECT_EQ(RunCommand("ls -A " + mine), "o.koba\n");
        std::filesystem::remove(mine + "/o.koba");
    }
}

// A WAV or AIFF file cut short in its sound data, as a recording that stopped leaves it: the whole
// frames that are there, as sndfile-info counts them, with the samples sox reads.
TEST_F(LoopCtl, ASoundFileCutShortOpensWithTheFramesThatAreThere)
{
    for (const std::string type : {"wav", "aiff"}) {
        SCOPED_TRACE(type);
        const std::string whole = Path("whole." + type), cut = Path("cut." + type);
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + whole + " synth 1 sine 300 gain -3");
        RunCommand("head -c 100001 " + whole + " > " + cut);
        const std::string info = LoopCtlRun("info " + cut);
        ASSERT_EQ(NumberAfter(info, "status"), 0) << info;
        // sndfile-info lists the header's count first and the frames it reads last.
        const std::string sndfile = RunCommand("sndfile-info " + cut);
        const size_t counted = sndfile.rfind("Frames      :");
        ASSERT_NE(counted, std::string::npos) << sndfile;
        EXPECT_EQ(NumberAfter(info, "frames:"), NumberAfter(sndfile.substr(counted), "Frames      :"));
        EXPECT_LT(NumberAfter(info, "frames:"), 25000);
        EXPECT_GT(NumberAfter(info, "frames:"), 24900);
        const std::string bySox = Path("read-by-sox-" + type + ".wav");
        RunCommand("sox " + cut + " " + bySox + " 2>/dev/null");
        const std::string soxInfo = LoopCtlRun("info " + bySox);
        EXPECT_EQ(NumberAfter(soxInfo, "frames:"), NumberAfter(info, "frames:"));
        const auto digest = [](const std::string& out) { return out.substr(out.find("digest:")); };
        EXPECT_EQ(digest(info), digest(soxInfo));
    }
}

// AIFC files open as AIFF files do, whatever their name: uncompressed ("NONE", as sox writes it)
// and 16-bit little-endian ("sowt"), whole or cut short, with the frames sndfile-info counts and
// the samples sox reads; a compressed one is refused as a format Tavorin does not read.
TEST_F(LoopCtl, AIFCFilesOpenAsAIFF)
{
    const std::string wav = Path("tone.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + wav + " synth 1 sine 300 gain -3");
    struct Case
    {
        const char* fName;
        std::string fMake;
    };
    for (const Case& c : {Case{"none.aifc", "sox " + wav + " -t aifc "}, Case{"none.aif", "sox " + wav + " -t aifc "},
                          Case{"sowt.aifc", "sndfile-convert -endian=little -pcm16 " + wav + " "},
                          Case{"sowt.aif", "sndfile-convert -endian=little -pcm16 " + wav + " "}}) {
        const std::string whole = Path(c.fName), cut = Path(std::string("cut-") + c.fName);
        RunCommand(c.fMake + whole);
        RunCommand("head -c 100001 " + whole + " > " + cut);
        ASSERT_NE(RunCommand("head -c 12 " + whole).find("AIFC"), std::string::npos) << c.fName;
        for (const std::string& file : {whole, cut}) {
            SCOPED_TRACE(file);
            const std::string info = LoopCtlRun("info " + file);
            ASSERT_EQ(NumberAfter(info, "status"), 0) << info;
            // sndfile-info lists the header's count first and the frames it reads last.
            const std::string sndfile = RunCommand("sndfile-info " + file);
            const size_t counted = sndfile.rfind("Frames      :");
            ASSERT_NE(counted, std::string::npos) << sndfile;
            EXPECT_EQ(NumberAfter(info, "frames:"), NumberAfter(sndfile.substr(counted), "Frames      :"));
            if (file == whole)
                EXPECT_EQ(NumberAfter(info, "frames:"), 44100);
            else
                EXPECT_GT(NumberAfter(info, "frames:"), 24900);
            const std::string bySox = file + ".wav";
            RunCommand("sox " + file + " " + bySox + " 2>/dev/null");
            const std::string soxInfo = LoopCtlRun("info " + bySox);
            EXPECT_EQ(soxInfo.substr(soxInfo.find("digest:")), info.substr(info.find("digest:")));
        }
    }
    const std::string ulaw = Path("ulaw.aifc");
    RunCommand("sndfile-convert -ulaw " + wav + " " + ulaw);
    const std::string refused = LoopCtlRun("info " + ulaw);
    EXPECT_EQ(NumberAfter(refused, "status"), 1) << refused;
    EXPECT_NE(refused.find(ulaw + ": Unsupported Format The operation could not be completed because the file format "
                                  "is not supported."),
              std::string::npos)
        << refused;
}

// Zero bytes after the last chunk, counted in the RIFF or FORM size, are padding: the file opens
// with the frames sndfile-info counts and the samples sox reads.
TEST_F(LoopCtl, ZeroPaddingAfterTheLastChunkIsNoChunk)
{
    for (const std::string type : {"wav", "aiff"}) {
        SCOPED_TRACE(type);
        const bool bigEndian = type == "aiff";
        const std::string plain = Path("plain." + type), padded = Path("padded." + type);
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + plain + " synth 0.5 sine 300 gain -3");
        std::ifstream in(plain, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= uint32_t(uint8_t(bytes[4 + size_t(i)])) << (bigEndian ? 24 - 8 * i : 8 * i);
        size += 16;
        for (int i = 0; i < 4; ++i)
            bytes[4 + size_t(i)] = char(size >> (bigEndian ? 24 - 8 * i : 8 * i));
        bytes += std::string(16, '\0');
        {
            std::ofstream out(padded, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        const std::string info = LoopCtlRun("info " + padded);
        ASSERT_EQ(NumberAfter(info, "status"), 0) << info;
        const std::string sndfile = RunCommand("sndfile-info " + padded);
        const size_t counted = sndfile.rfind("Frames      :");
        ASSERT_NE(counted, std::string::npos) << sndfile;
        EXPECT_EQ(NumberAfter(info, "frames:"), NumberAfter(sndfile.substr(counted), "Frames      :"));
        EXPECT_EQ(NumberAfter(info, "frames:"), 22050);
        const std::string bySox = Path("padded-by-sox.wav");
        RunCommand("sox " + padded + " " + bySox);
        const std::string soxInfo = LoopCtlRun("info " + bySox);
        EXPECT_EQ(soxInfo.substr(soxInfo.find("digest:")), info.substr(info.find("digest:")));
    }
}

// A chunk the reader skips before the sound data takes a WAV or AIFF file past 2 GiB (a sparse
// file: nothing of it is written): the file opens with the same frames as without it.
TEST_F(LoopCtl, SoundFilesOverTwoGiBOpen)
{
    constexpr uint32_t kSkipped = 2200000000u;
    for (const std::string type : {"wav", "aiff"}) {
        SCOPED_TRACE(type);
        const bool bigEndian = type == "aiff";
        const std::string small = Path("small." + type), big = Path("big." + type);
        RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + small + " synth 0.5 sine 300 gain -3");
        std::ifstream in(small, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const size_t sound = bytes.find(bigEndian ? "SSND" : "data");
        ASSERT_NE(sound, std::string::npos);
        const auto put32 = [&](std::string& to, size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                to[at + size_t(i)] = char(value >> (bigEndian ? 24 - 8 * i : 8 * i));
        };
        std::string head = bytes.substr(0, sound) + "JUNK" + std::string(4, '\0');
        put32(head, head.size() - 4, kSkipped);
        uint32_t form = 0;
        for (int i = 0; i < 4; ++i)
            form |= uint32_t(uint8_t(bytes[4 + size_t(i)])) << (bigEndian ? 24 - 8 * i : 8 * i);
        put32(head, 4, form + 8 + kSkipped);
        {
            std::ofstream out(big, std::ios::binary | std::ios::trunc);
            out << head;
        }
        std::filesystem::resize_file(big, head.size() + kSkipped);
        {
            std::ofstream out(big, std::ios::binary | std::ios::app);
            out << bytes.substr(sound);
        }
        struct stat held
        {};
        ASSERT_EQ(::stat(big.c_str(), &held), 0);
        if (int64_t(held.st_blocks) * 512 > (int64_t(1) << 26)) {
            std::filesystem::remove(big);
            GTEST_SKIP() << "the file system here holds no sparse files";
        }
        const std::string smallInfo = LoopCtlRun("info " + small);
        const std::string bigInfo = LoopCtlRun("info " + big);
        std::filesystem::remove(big);
        ASSERT_EQ(NumberAfter(bigInfo, "status"), 0) << bigInfo;
        EXPECT_EQ(NumberAfter(bigInfo, "frames:"), 22050);
        EXPECT_EQ(bigInfo.substr(bigInfo.find("digest:")), smallInfo.substr(smallInfo.find("digest:")));
    }
}

// A sound file through a bare KOBA stream and back: the WAV written holds the same frames as sox
// reads from the original, for 16 and 24 bits (noise, and 24-bit frames that reach full scale at
// both ends, -8388608 and 8388607), and a format chunk whose every field (bytes per second among
// them, which no reader here reads) is as sndfile-info expects; a stream cut short, or frames it
// cannot hold, are errors and leave no output.
TEST_F(LoopCtl, KOBAStreamGivesBackTheSameFrames)
{
    // Channels, rate, block align, bits, bytes per second.
    const auto chunk = [](int channels, int rate, int blockAlign, int bits, int bytesPerSecond) {
        return "fmt  : 16\n  Format        : 0x1 => WAVE_FORMAT_PCM\n  Channels      : " + std::to_string(channels) +
               "\n  Sample Rate   : " + std::to_string(rate) + "\n  Block Align   : " + std::to_string(blockAlign) +
               "\n  Bit Width     : " + std::to_string(bits) + "\n  Bytes/sec     : " + std::to_string(bytesPerSecond) +
               "\n";
    };
    // Two seconds of 24-bit seeded noise in which every 97th value is a full-scale one, the lowest
    // and the highest in turn (sox's own signals never reach -8388608).
    const std::string fullScale = Path("full-scale.raw");
    {
        std::ofstream raw(fullScale, std::ios::binary);
        uint32_t seed = 7;
        for (int k = 0; k < 2 * 2 * 48000; ++k) {
            seed = seed * 1664525u + 1013904223u;
            const int32_t value =
                k % 97 == 0 ? (k / 97 % 2 == 0 ? -0x800000 : 0x7FFFFF) : int32_t(seed >> 8) - 0x800000;
            const uint32_t bits = uint32_t(value);
            raw.put(char(bits)).put(char(bits >> 8)).put(char(bits >> 16));
        }
    }
    struct Case
    {
        std::string fFormat;
        std::string fMade; // sox's input and effects before the output file
        std::string fChunk;
    };
    const Case cases[] = {
        {"-r 44100 -c 2 -b 16", "-n", chunk(2, 44100, 4, 16, 176400)},
        {"-r 22050 -c 1 -b 16", "-n", chunk(1, 22050, 2, 16, 44100)},
        {"-r 48000 -c 1 -b 24", "-n", chunk(1, 48000, 3, 24, 144000)},
        {"-r 96000 -c 2 -b 24", "-n", chunk(2, 96000, 6, 24, 576000)},
        {"-r 48000 -c 2 -b 24", "-t raw -e signed-integer -r 48000 -c 2 -b 24 " + fullScale,
         chunk(2, 48000, 6, 24, 288000)},
        {"-r 48000 -c 1 -b 24", "-t raw -e signed-integer -r 48000 -c 1 -b 24 " + fullScale,
         chunk(1, 48000, 3, 24, 144000)},
    };
    for (const auto& [options, made, formatChunk] : cases) {
        SCOPED_TRACE(options + " " + made);
        const std::string in = Path("in.wav"), stream = Path("in.koba"), out = Path("out.wav");
        std::filesystem::remove(out);
        RunCommand("sox -R " + made + " " + options + " " + in + (made == "-n" ? " synth 2 pinknoise gain -3" : ""));
        if (made != "-n") { // the very values written
            ASSERT_EQ(RunCommand("sox " + in + " -t raw - | md5sum"), RunCommand("md5sum < " + fullScale));
        }
        const std::string encoded = LoopCtlRun("koba-encode " + in + " " + stream);
        ASSERT_EQ(NumberAfter(encoded, "status"), 0) << encoded;
        const std::string parameters = encoded.substr(0, encoded.find('\n'));
        const std::string decoded = LoopCtlRun("koba-decode " + stream + " " + out + " " + parameters);
        ASSERT_EQ(NumberAfter(decoded, "status"), 0) << decoded;
        const auto format = [](const std::string& file) {
            return RunCommand("soxi -r " + file + "; soxi -c " + file + "; soxi -b " + file);
        };
        EXPECT_EQ(format(out), format(in));
        EXPECT_EQ(RunCommand("sox " + out + " -t raw - | md5sum"), RunCommand("sox " + in + " -t raw - | md5sum"));
        EXPECT_EQ(NSTestSupport::SndfileFormatChunk(out), formatChunk);

        // Three quarters of the stream: enough bytes for the frame count, not for the frames.
        RunCommand("head -c $(( $(stat -c %s " + stream + ") * 3 / 4 )) " + stream + " > " + Path("cut.koba"));
        std::filesystem::remove(out);
        const std::string cut = LoopCtlRun("koba-decode " + Path("cut.koba") + " " + out + " " + parameters);
        EXPECT_EQ(NumberAfter(cut, "status"), 1) << cut;
        EXPECT_NE(cut.find("loopctl: " + Path("cut.koba") + ": Bad Format"), std::string::npos) << cut;
        const std::string huge = LoopCtlRun("koba-decode " + stream + " " + out + " 44100 2000000000 2 16");
        EXPECT_EQ(NumberAfter(huge, "status"), 1) << huge;
        EXPECT_NE(huge.find("loopctl: " + stream + ": Bad Format"), std::string::npos) << huge;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(
        NumberAfter(LoopCtlRun("koba-decode " + Path("in.koba") + " " + Path("o.wav") + " 44100 10 3 16"), "status"),
        2);
}

// A KOBA stream or its WAV file that cannot be written says why in the file library's words under
// the command's own title, naming the file: a folder the user may not write to, a read-only disk, a
// full disk, a folder in the file's place. Nothing is left behind.
TEST_F(LoopCtl, KOBAWriteFailuresSayWhy)
{
    const std::string in = Path("noise.wav"), stream = Path("noise.koba"), disk = Path("disk");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + in + " synth 1 whitenoise");
    const std::string encoded = LoopCtlRun("koba-encode " + in + " " + stream);
    ASSERT_EQ(NumberAfter(encoded, "status"), 0) << encoded;
    const std::string parameters = encoded.substr(0, encoded.find('\n'));
    const std::string encode = std::string(LOOPCTL_PATH) + " koba-encode " + in + " " + disk + "/o.koba";
    const std::string decode =
        std::string(LOOPCTL_PATH) + " koba-decode " + stream + " " + disk + "/o.wav " + parameters;
    std::filesystem::create_directories(disk);
    std::filesystem::permissions(disk, std::filesystem::perms::all);
    const auto said = [&](const std::string& command, const std::string& file, const std::string& words) {
        const std::string run = RunCommand(command + " 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
        EXPECT_NE(run.find("loopctl: " + disk + "/" + file + ": " + words), std::string::npos) << run;
        return run;
    };

    // A folder in the file's place.
    std::filesystem::create_directories(disk + "/o.koba");
    std::filesystem::create_directories(disk + "/o.wav");
    said(encode, "o.koba", "Couldn\u2019t encode to \u201co.koba\u201d! There is a folder by this name");
    said(decode, "o.wav", "Couldn\u2019t decode to \u201co.wav\u201d! There is a folder by this name");
    std::filesystem::remove(disk + "/o.koba");
    std::filesystem::remove(disk + "/o.wav");

    // A folder the user may not write to (as root: run as nobody, whom the folder refuses).
    std::filesystem::permissions(disk, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string denied = "! You don\u2019t have permission to write to this folder or file.";
    said(asUser + encode, "o.koba", "Couldn\u2019t encode to \u201co.koba\u201d" + denied);
    said(asUser + decode, "o.wav", "Couldn\u2019t decode to \u201co.wav\u201d" + denied);
    std::filesystem::permissions(disk, std::filesystem::perms::all);
    EXPECT_TRUE(std::filesystem::is_empty(disk));

    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here for a read-only or a full disk";
    struct Case
    {
        const char* fOptions;
        std::string fWords; // after the command's title
    };
    for (const Case& c : {Case{"ro", "The disk you try to save to is read-only."},
                          Case{"size=16k", "The disk you try to save to is full."}}) {
        for (const auto& [command, file, verb] : {std::tuple{encode, std::string("o.koba"), "encode"},
                                                  std::tuple{decode, std::string("o.wav"), "decode"}}) {
            const std::string words =
                std::string("Couldn\u2019t ") + verb + " to \u201c" + file + "\u201d! " + c.fWords;
            const std::string run =
                said(mounts + " sh -c 'mount -t tmpfs -o " + c.fOptions + " tmpfs " + disk + " && " + command +
                         "; status=$?; echo left: $(ls -A " + disk + " | wc -l); exit $status'",
                     file, words);
            EXPECT_EQ(NumberAfter(run, "left:"), 0) << run;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(disk));
}

// A stereo tone at half scale over a DC offset, edited as the program's commands edit it: what
// info reports agrees with sox on the file and on sox's own conversion, and undoing every step
// gives back the very same frames.
TEST_F(LoopCtl, ProcessingEditsTheLoopAndUndoRestoresIt)
{
    const std::string file = Path("tone.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + file + " synth 2 sine 440 vol 0.4 dcshift 0.1");
    RunCommand("sox -R " + file + " -r 48000 " + Path("tone48.wav"));
    const std::string stats = RunCommand("sox " + file + " -n stats 2>&1");
    const std::string original = LoopCtlRun("info " + file);
    ASSERT_EQ(NumberAfter(original, "status"), 0) << original;
    EXPECT_NEAR(20 * std::log10(NumberAfter(original, "peak:")), NumberAfter(stats, "Pk lev dB"), 0.01);
    EXPECT_NEAR(NumberAfter(original, "mean:"), NumberAfter(stats, "DC offset"), 1e-4);

    const auto loop = [](const std::string& out) {
        long left = -1, right = -1;
        const size_t at = out.find("loop:");
        if (at != std::string::npos)
            std::sscanf(out.c_str() + at, "loop: %ld %ld", &left, &right);
        return std::pair{left, right};
    };
    struct Case
    {
        const char* fEdits;
        std::function<void(const std::string&)> fCheck;
        int fSteps{1};
    };
    for (const Case& c : {
             Case{"--loop 1000 5000 --crop",
                  [&](const std::string& out) {
                      EXPECT_EQ(NumberAfter(out, "frames:"), 4000);
                      EXPECT_EQ(loop(out), (std::pair{0L, 4000L}));
                  },
                  2},
             Case{"--format 48000 16",
                  [&](const std::string& out) {
                      EXPECT_EQ(NumberAfter(out, "rate:"), 48000);
                      EXPECT_EQ(NumberAfter(out, "frames:"), std::stod(RunCommand("soxi -s " + Path("tone48.wav"))));
                      EXPECT_EQ(loop(out), (std::pair{0L, 96000L}));
                  }},
             Case{"--format 22050 24",
                  [&](const std::string& out) {
                      EXPECT_EQ(NumberAfter(out, "sample bits:"), 24);
                      EXPECT_EQ(NumberAfter(out, "frames:"), 44100);
                  }},
             Case{"--mono right", [&](const std::string& out) { EXPECT_EQ(NumberAfter(out, "channels:"), 1); }},
             Case{"--normalize whole", [&](const std::string& out) { EXPECT_GT(NumberAfter(out, "peak:"), 0.999); }},
             Case{"--remove-dc",
                  [&](const std::string& out) { EXPECT_LT(std::abs(NumberAfter(out, "mean:")), 0.005); }},
         }) {
        SCOPED_TRACE(c.fEdits);
        const std::string edited = LoopCtlRun("process " + file + " " + c.fEdits);
        ASSERT_EQ(NumberAfter(edited, "status"), 0) << edited;
        EXPECT_NE(edited.find("undo: yes"), std::string::npos);
        c.fCheck(edited);
        // Each step undone, the document is the opened file again.
        std::string undo;
        for (int step = 0; step < c.fSteps; ++step)
            undo += " --undo";
        const std::string undone = LoopCtlRun("process " + file + " " + c.fEdits + undo);
        EXPECT_NE(undone.find("undo: no"), std::string::npos) << undone;
        const std::string tail = original.substr(original.find("digest:"));
        EXPECT_NE(undone.find(tail), std::string::npos) << undone;
        EXPECT_EQ(NumberAfter(undone, "frames:"), 88200);
        EXPECT_EQ(NumberAfter(undone, "rate:"), 44100);
        EXPECT_EQ(loop(undone), (std::pair{0L, 88200L}));
    }
}

// --undo takes back one step, as Edit > Undo does; each edit is a step of its own, also two of the
// same kind in a row.
TEST_F(LoopCtl, UndoTakesBackTheLastStep)
{
    const std::string file = Path("undo.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + file + " synth 2 sine 440 vol 0.4");
    const std::string original = LoopCtlRun("info " + file);
    ASSERT_EQ(NumberAfter(original, "status"), 0) << original;
    const std::string digest = original.substr(original.find("digest:"));
    const long opened = long(NumberAfter(original, "sensitivity:"));
    ASSERT_NE(opened, 40);
    struct Case
    {
        const char* fEdits;
        long fFrames;
        long fLeft;
        long fSensitivity;
        bool fCanUndo;
    } const cases[] = {
        {"--loop 1000 5000 --crop --undo", 88200, 1000, opened, true},
        {"--loop 1000 5000 --crop --undo --undo", 88200, 0, opened, false},
        {"--sensitivity 40 --sensitivity 60 --undo", 88200, 0, 40, true},
        {"--sensitivity 40 --undo --undo", 88200, 0, opened, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fEdits);
        const std::string out = LoopCtlRun("process " + file + " " + c.fEdits);
        ASSERT_EQ(NumberAfter(out, "status"), 0) << out;
        EXPECT_EQ(NumberAfter(out, "frames:"), c.fFrames);
        EXPECT_EQ(NumberAfter(out, "loop:"), c.fLeft);
        EXPECT_EQ(NumberAfter(out, "sensitivity:"), c.fSensitivity);
        EXPECT_NE(out.find(c.fCanUndo ? "undo: yes" : "undo: no"), std::string::npos) << out;
        EXPECT_NE(out.find(digest), std::string::npos) << out;
    }
}

// One bar with slices at every sixteenth: 16 in 4/4, 12 in 6/8, evenly over the loop.
TEST_F(LoopCtl, SixteenthsFollowTheTimeSignature)
{
    const std::string file = Path("bar.wav");
    RunCommand("sox -R -n -r 44100 -c 1 -b 16 " + file + " synth 2 pinknoise gain -12");
    for (const auto& [signature, count] : {std::pair{"", 16}, std::pair{"--time-signature 6 8", 12}}) {
        SCOPED_TRACE(signature);
        const std::string out = LoopCtlRun("slices " + file + " " + signature + " --bars 1 --add-sixteenths");
        ASSERT_EQ(NumberAfter(out, "status"), 0) << out;
        std::istringstream lines(out);
        std::vector<long> slices;
        for (std::string line; std::getline(lines, line) && line.rfind("status", 0) != 0;)
            slices.push_back(std::stol(line));
        ASSERT_EQ(slices.size(), size_t(count)) << out;
        for (size_t k = 0; k < slices.size(); ++k)
            EXPECT_NEAR(double(slices[k]), double(k) * 88200.0 / count, 1.0) << k;
    }
}

// An export whose file's name is taken by what it cannot replace says what is there, before
// anything is asked or written: a named pipe, a device or a link to one, a file no one may write.
// The loop as one file asks about that one file, in words for one file.
TEST_F(LoopCtl, ExportTargetsSayWhatIsInTheWay)
{
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 3");
    const std::string out = Path("out");
    std::filesystem::create_directories(out);
    ASSERT_EQ(::mkfifo((out + "/pipe").c_str(), 0644), 0);
    const std::string pipe = "There is a named pipe, a socket or a device by this name where the file should be.";
    const std::string readOnly = "You don\u2019t have permission to write to this folder or file.";
    struct Case
    {
        std::string fOut;   // in the folder out
        std::string fTaken; // the name taken
        std::string fWhat;  // by a "pipe", a "socket", a "link" to a pipe, a link to /dev/null ("null"), a
                            // "read-only" file (a link of a name the export makes is replaced itself, asked about)
        std::string fSaid;
    };
    const Case cases[] = {
        {"P.mid", "P.mid", "pipe", "alert 2154 'P.mid': Couldn\u2019t export file \u201cP.mid\u201d! " + pipe},
        {"N.sf2", "N.sf2", "null", "alert 2154 'N.sf2': Couldn\u2019t export file \u201cN.sf2\u201d! " + pipe},
        {"L.akp", "L.akp", "link", "alert 2154 'L.akp': Couldn\u2019t export file \u201cL.akp\u201d! " + pipe},
        {"S.wav --per-slice", "S 002.wav", "pipe",
         "alert 2174 'S 002.wav': Couldn\u2019t export slice \u201cS 002.wav\u201d! " + pipe +
             " No file was written or replaced."},
        {"K.akp", "K 003.wav", "pipe",
         "alert 2164 'K 003.wav': Couldn\u2019t export slice \u201cK 003.wav\u201d! " + pipe +
             " No file was written or replaced."},
        {"O.wav --one-file", "O 001.wav", "pipe",
         "alert 2154 'O 001.wav': Couldn\u2019t export file \u201cO 001.wav\u201d! " + pipe},
        {"Q.mid", "Q.mid", "socket", "alert 2154 'Q.mid': Couldn\u2019t export file \u201cQ.mid\u201d! " + pipe},
        {"T.wav --per-slice", "T 003.wav", "socket",
         "alert 2174 'T 003.wav': Couldn\u2019t export slice \u201cT 003.wav\u201d! " + pipe +
             " No file was written or replaced."},
        {"U.akp", "U 001.wav", "socket",
         "alert 2164 'U 001.wav': Couldn\u2019t export slice \u201cU 001.wav\u201d! " + pipe +
             " No file was written or replaced."},
        {"R.mid", "R.mid", "read-only", "alert 2114 'R.mid': Couldn\u2019t export file \u201cR.mid\u201d! " + readOnly},
        {"W.wav --per-slice", "W 002.wav", "read-only",
         "alert 2134 'W 002.wav': Couldn\u2019t export slice \u201cW 002.wav\u201d! " + readOnly},
        {"A.akp --midi", "A.mid", "read-only",
         "alert 2114 'A.mid': Couldn\u2019t export file \u201cA.mid\u201d! " + readOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOut);
        const std::string taken = out + "/" + c.fTaken;
        if (c.fWhat == "read-only")
            RunCommand("echo old > '" + taken + "' && chmod 444 '" + taken + "'");
        else if (c.fWhat == "socket")
            ASSERT_TRUE(MakeSocket(taken));
        else if (c.fWhat == "pipe")
            ASSERT_EQ(::mkfifo(taken.c_str(), 0644), 0);
        else
            std::filesystem::create_symlink(c.fWhat == "null" ? "/dev/null" : "pipe", taken);
        // Nothing is read from a pipe here: the listing with sizes and modes.
        const std::string before = RunCommand("cd " + out + " && ls -Al --time-style=+");
        const std::string run = LoopCtlRun("export " + in + " " + out + "/" + c.fOut + " --sensitivity 60 --yes");
        EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
        EXPECT_NE(run.find(c.fSaid), std::string::npos) << run;
        EXPECT_EQ(RunCommand("cd " + out + " && ls -Al --time-style=+"), before);
        std::filesystem::remove(taken);
    }

    // Over an earlier file, the loop as one file asks Replace or Cancel for that file alone.
    RunCommand("echo old > " + out + "/Loop\\ 001.wav");
    std::string run = LoopCtlRun("export " + in + " " + out + "/Loop.wav --one-file --sensitivity 60");
    EXPECT_EQ(NumberAfter(run, "status"), 3) << run;
    EXPECT_NE(run.find("alert 2203 'Loop 001.wav': The file already exists! There is already a file by the name "
                       "\u201cLoop 001.wav\u201d.\n"),
              std::string::npos)
        << run;
    EXPECT_EQ(std::filesystem::file_size(out + "/Loop 001.wav"), 4u);
    run = LoopCtlRun("export " + in + " " + out + "/Loop.wav --one-file --sensitivity 60 --yes");
    EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
    EXPECT_NE(run.find("alert 2203 'Loop 001.wav'"), std::string::npos) << run;
    EXPECT_GT(std::filesystem::file_size(out + "/Loop 001.wav"), 4u);
}

// loopctl run under strace, which sends it `signal` as a thread of it enters its `when`th call of
// `call` (only calls on the file at `path`, when given, are counted): what it said, then "status"
// and how it ended (128 + N by signal N, as strace passes it on).
std::string LoopCtlSignalledAt(const std::string& arguments, const std::string& call, int when,
                               const std::string& signal, const std::string& path = {})
{
    // The leak check at exit cannot run under a tracer; a run that ends by its signal has no exit.
    return RunCommand("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -o /dev/null " +
                      (path.empty() ? "" : "-P '" + path + "' ") + "-e trace=" + call + " -e inject=" + call +
                      ":signal=" + signal + ":when=" + std::to_string(when) + " " + LOOPCTL_PATH + " " + arguments +
                      " 2>&1; echo status $?");
}

// An end signal mid-export stops it as Stop does until the set begins to take its names: in the
// opening, with only the program's file begun, after the first samples, half of them, all but the
// last, and with the whole set on the disk before its names; the earlier Akai set is left byte for
// byte, no temporary either. Once the names are being taken the set is finished, and loopctl says
// so. loopctl ends by the signal every time. The moments are system calls: the input's lock, then
// each save temporary's two locks as it is made (the program's file first, then the samples), the
// flush of the disk before the names, the new names, the replacements.
TEST_F(LoopCtl, AnEndSignalMidExportLeavesTheEarlierAkaiSetOrAWholeNewOne)
{
    const std::string earlierLoop = Path("nine.wav"), in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 300 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + earlierLoop + " repeat 7");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.17");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 31");
    const std::string earlierSet = Path("earlier"), newSet = Path("new"), folder = Path("a");
    for (const std::string& made : {earlierSet, newSet})
        std::filesystem::create_directories(made);
    std::string run = LoopCtlRun("export " + earlierLoop + " " + earlierSet + "/Drums.akp --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    run = LoopCtlRun("export " + in + " " + newSet + "/Drums.akp --sensitivity 60");
    ASSERT_EQ(NumberAfter(run, "status"), 0) << run;
    const int samples = int(SampleFiles(newSet).size());
    ASSERT_GE(samples, 30);
    const int earlierSamples = int(SampleFiles(earlierSet).size());
    const std::string earlier = FolderDigests(earlierSet), whole = FolderDigests(newSet);

    struct Moment
    {
        const char* fName;
        const char* fCall;
        int fWhen;
        const char* fSignal;
        int fNumber;
        bool fWhole; // the new set, else the earlier one
    };
    const auto sampleLock = [](int sample) { return 2 + 2 * sample + 1; }; // the program's file is sample 0
    const Moment moments[] = {
        {"the opening", "flock", 1, "SIGINT", SIGINT, false},
        {"the program's file alone", "flock", sampleLock(0), "SIGHUP", SIGHUP, false},
        {"the first samples", "flock", sampleLock(3), "SIGTERM", SIGTERM, false},
        {"half the samples", "flock", sampleLock(samples / 2), "SIGTERM", SIGTERM, false},
        {"all samples but the last", "flock", sampleLock(samples - 1), "SIGINT", SIGINT, false},
        {"the set on the disk, before its names", "syncfs", 1, "SIGTERM", SIGTERM, false},
        {"the first new name", "renameat2", 1, "SIGTERM", SIGTERM, true},
        {"the last new name", "renameat2", samples - earlierSamples, "SIGHUP", SIGHUP, true},
        {"the first replacement", "rename", 1, "SIGINT", SIGINT, true},
        {"the last replacement", "rename", earlierSamples + 1, "SIGTERM", SIGTERM, true},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.fName);
        std::filesystem::remove_all(folder);
        std::filesystem::copy(earlierSet, folder);
        run = LoopCtlSignalledAt("export " + in + " " + folder + "/Drums.akp --sensitivity 60 --yes", m.fCall, m.fWhen,
                                 m.fSignal);
        EXPECT_EQ(NumberAfter(run, "status"), 128 + m.fNumber) << run;
        EXPECT_EQ(run.find("Couldn"), std::string::npos) << run;
        EXPECT_EQ(run.find("loopctl: " + folder + "/Drums.akp: the export was complete when the signal came\n") !=
                      std::string::npos,
                  m.fWhole)
            << run;
        EXPECT_EQ(FolderDigests(folder), m.fWhole ? whole : earlier);
    }
}

// SIGINT and SIGTERM at many moments of a long opening, its edits and an export of the loop as one
// file: loopctl ends by the signal every time, whatever its threads were doing. A moment that comes
// after loopctl ended ends the series.
TEST_F(LoopCtl, AnEndSignalAtAnyMomentEndsLoopCtlByThatSignal)
{
    const std::string in = Path("long.wav"), out = Path("out");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.1 sine 60 fade 0 0.1 0.09 pad 0 0.4");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 599");
    std::filesystem::create_directories(out);
    const std::vector<std::string> arguments = {LOOPCTL_PATH, "export",      in,      out + "/o.wav",
                                                "--one-file", "--bars",      "75",    "--sensitivity",
                                                "55",         "--normalize", "whole", "--yes"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int signalled = 0;
    for (int delay : {0, 5, 20, 50, 100, 200, 350, 500, 800, 1200, 1800, 2600, 4000, 6000, 9000}) {
        const int number = signalled % 2 == 0 ? SIGINT : SIGTERM;
        SCOPED_TRACE("signal " + std::to_string(number) + " after " + std::to_string(delay) + " ms");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, LOOPCTL_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        for (int i = 0; i < 5000 && !CatchesSignal(pid, number); ++i)
            ::usleep(1000);
        ::usleep(useconds_t(delay) * 1000);
        int status = 0;
        const bool ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            ASSERT_EQ(::kill(pid, number), 0);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        if (ended || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break; // the export was done before the signal
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
        ++signalled;
    }
    EXPECT_GE(signalled, 4);
}

// An end signal in koba-encode or koba-decode leaves OUT as it was: no cut file takes its place, and
// no temporary stays beside it.
TEST_F(LoopCtl, AnEndSignalInTheKOBACommandsLeavesOutAsItWas)
{
    const std::string in = Path("in.wav"), stream = Path("in.koba"), out = Path("out.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + in + " synth 20 sine 300");
    const std::string format = LoopCtlRun("koba-encode " + in + " " + stream);
    ASSERT_EQ(NumberAfter(format, "status"), 0) << format;
    const std::string decode = "koba-decode " + stream + " " + out + " " + format.substr(0, format.find('\n'));
    struct Case
    {
        std::string fArguments;
        int fWrite; // the write of OUT's bytes the signal comes at
    };
    const Case cases[] = {{decode, 1}, {decode, 5}, {"koba-encode " + in + " " + out, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fArguments + " at write " + std::to_string(c.fWrite));
        RunCommand("echo old > " + out);
        const std::string listing = RunCommand("ls -A " + fFolder.string());
        const std::string run = LoopCtlSignalledAt(c.fArguments, "pwrite64", c.fWrite, "SIGTERM");
        EXPECT_EQ(NumberAfter(run, "status"), 128 + SIGTERM) << run;
        EXPECT_EQ(RunCommand("head -c 16 " + out), "old\n");
        EXPECT_EQ(RunCommand("ls -A " + fFolder.string()), listing);
    }
}

// Exports over what a read-only disk holds say that the disk is read-only, before anything is
// asked: a file there, a link to one, earlier slices, a link where a slice goes, a file no one may
// write there, and a file mounted read-only on its own in a folder that takes writes.
TEST_F(LoopCtl, ExportsOverWhatAReadOnlyDiskHoldsSayTheDiskIsReadOnly)
{
    const std::string mounts = PrivateMounts();
    if (mounts.empty())
        GTEST_SKIP() << "no private mount namespace here (neither unshare -m nor unshare -rm may mount a tmpfs), so "
                        "no read-only disk can be had";
    const std::string in = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + in + " repeat 3");
    const std::string disk = Path("ro"), open = Path("rw");
    for (const std::string& folder : {disk, open})
        std::filesystem::create_directories(folder);
    const auto exportTo = [&](const std::string& out) {
        return std::string(LOOPCTL_PATH) + " export " + in + " " + out + " --sensitivity 60";
    };
    struct Case
    {
        std::string fOut;
        std::string fSaid;
    };
    const std::string readOnly = "The disk you try to save to is read-only.";
    const Case cases[] = {
        {disk + "/R.mid", "alert 2115 'R.mid': Couldn\u2019t export file \u201cR.mid\u201d! " + readOnly},
        {disk + "/L.mid", "alert 2115 'L.mid': Couldn\u2019t export file \u201cL.mid\u201d! " + readOnly},
        {disk + "/K.akp", "alert 2115 'K.akp': Couldn\u2019t export file \u201cK.akp\u201d! " + readOnly},
        {disk + "/B.sf2", "alert 2115 'B.sf2': Couldn\u2019t export file \u201cB.sf2\u201d! " + readOnly},
        {disk + "/W.wav --per-slice", "alert 2135 'W 001.wav': Couldn\u2019t export slice \u201cW 001.wav\u201d! " +
                                          readOnly + " No file was written or replaced."},
        {disk + "/V.wav --per-slice", "alert 2135 'V 001.wav': Couldn\u2019t export slice \u201cV 001.wav\u201d! " +
                                          readOnly + " No file was written or replaced."},
        {open + "/G.mid", "alert 2115 'G.mid': Couldn\u2019t export file \u201cG.mid\u201d! " + readOnly},
    };
    // Made on the disk while it takes writes, then the disk (and G.mid alone) remounted read-only;
    // each export without an answer, so a question would cancel it (status 3).
    std::string script = "mount -t tmpfs tmpfs " + disk + " && mount -t tmpfs tmpfs " + open;
    for (const std::string& out :
         {disk + "/R.mid", disk + "/K.akp", disk + "/B.sf2", disk + "/W.wav --per-slice", open + "/G.mid"})
        script += " && " + exportTo(out) + " >/dev/null 2>&1";
    script += " && ln -s R.mid " + disk + "/L.mid && ln -s R.mid '" + disk + "/V 001.wav' && chmod 444 " + disk +
              "/B.sf2 && mount -o remount,ro " + disk + " && mount --bind " + open + "/G.mid " + open +
              "/G.mid && mount -o remount,bind,ro " + open + "/G.mid && echo ready";
    for (const Case& c : cases)
        script += "; echo '== " + c.fOut + "'; " + exportTo(c.fOut) + " 2>&1; echo status \\$?";
    const std::string run = RunCommand(mounts + " sh -c \"" + script + "\" 2>&1");
    ASSERT_NE(run.find("ready\n"), std::string::npos) << run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOut);
        const size_t from = run.find("== " + c.fOut + "\n");
        ASSERT_NE(from, std::string::npos) << run;
        const std::string said = run.substr(from, run.find("status", from) + 9 - from);
        EXPECT_EQ(NumberAfter(said, "status"), 1) << said;
        EXPECT_NE(said.find(c.fSaid), std::string::npos) << said;
        EXPECT_EQ(said.find("alert 22"), std::string::npos) << said; // no question
    }
}

// In a group's folder with the sticky bit (mode 1775), whose members may not replace each other's
// entries, another member's link at the chosen name is refused for a MIDI file, a SoundFont bank and
// an Akai program, and what it leads to stays as it was; the folder owner's link and the user's own
// are followed.
TEST_F(LoopCtl, InAGroupsStickyFolderOnlyTheUsersAndTheOwnersLinksAreFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other members are made as root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string group = Path("group"), home = Path("home");
    for (const std::string& folder : {group, home})
        std::filesystem::create_directories(folder);
    // root's, shared with the group nogroup (65534), whose members are nobody and daemon (1) here.
    RunCommand("chown 0:65534 " + group + " && chmod 1775 " + group + " && chmod 0777 " + home);
    for (const char* type : {"mid", "sf2", "akp"}) {
        const std::string victim = home + "/victim." + type;
        RunCommand("echo victim > " + victim + " && chmod 666 " + victim);
        std::filesystem::create_symlink(victim, group + "/member." + type);
        RunCommand("chown -h 1:65534 " + group + "/member." + type);
    }
    std::filesystem::create_symlink(home + "/owner.akp", group + "/owner.akp");
    std::filesystem::create_symlink(home + "/owner.sf2", group + "/owner.sf2");
    std::filesystem::create_symlink(home + "/own.mid", group + "/own.mid");
    RunCommand("chown -h 65534:65534 " + group + "/own.mid");
    const std::string asMember = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ExpectRefusedWithPermissionWords(asMember, Path("hits.wav"), group, home,
                                     {"member.mid", "member.sf2", "member.akp"});
    for (const char* type : {"mid", "sf2", "akp"})
        EXPECT_EQ(RunCommand("cat " + home + "/victim." + type), "victim\n") << type;
    for (const char* name : {"owner.akp", "owner.sf2", "own.mid"}) {
        SCOPED_TRACE(name);
        const std::string run = RunCommand(asMember + LOOPCTL_PATH + " export " + Path("hits.wav") + " " + group + "/" +
                                           name + " --sensitivity 60 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
        EXPECT_TRUE(std::filesystem::is_symlink(group + "/" + name));
    }
    EXPECT_EQ(RunCommand("head -c 4 " + home + "/own.mid"), "MThd");
    EXPECT_EQ(RunCommand("head -c 4 " + home + "/owner.sf2"), "RIFF");
    EXPECT_EQ(RunCommand("tail -c +9 " + home + "/owner.akp | head -c 4"), "APRG");
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/owner 001.wav"));
}

// Whom a sticky folder lets replace an entry: its owner replaces another user's entries there (a
// slice, an Akai sample, the chosen MIDI file, each root's and writable by all); and a name the
// export makes that is the user's own link, in an ordinary folder, is replaced itself, though the
// user may not write the file it leads to, which stays as it was.
TEST_F(LoopCtl, AStickyFoldersOwnerReplacesOthersEntriesAndAUsersOwnLinkIsReplacedItself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "entries of other users are made as root";
    MakeAkaiLoops([&](const std::string& name) { return Path(name); });
    const std::string mine = Path("mine"), plain = Path("plain"), secret = Path("secret");
    for (const std::string& folder : {mine, plain})
        std::filesystem::create_directories(folder);
    RunCommand("chown 65534:65534 " + mine + " && chmod 1777 " + mine + " && chmod 0777 " + plain);
    RunCommand("echo secret > " + secret + " && chmod 644 " + secret);
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    struct Case
    {
        std::string fFolder, fOut, fInTheWay; // in the folder; with its options
        bool fLink;                           // nobody's link to root's secret, else a file of root's (0666)
    };
    const Case cases[] = {
        {mine, "Drums.wav --per-slice", "Drums 002.wav", false},
        {mine, "Kit.akp", "Kit 003.wav", false},
        {mine, "Notes.mid", "Notes.mid", false},
        {plain, "Link.wav --per-slice", "Link 002.wav", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOut);
        const std::string taken = c.fFolder + "/" + c.fInTheWay;
        if (c.fLink) {
            std::filesystem::create_symlink(secret, taken);
            RunCommand("chown -h 65534:65534 '" + taken + "'");
        } else {
            RunCommand("echo old > '" + taken + "' && chmod 666 '" + taken + "'");
        }
        const std::string run = RunCommand(asNobody + LOOPCTL_PATH + " export " + Path("hits.wav") + " " + c.fFolder +
                                           "/" + c.fOut + " --sensitivity 60 --yes 2>&1; echo status $?");
        EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
        EXPECT_FALSE(std::filesystem::is_symlink(taken));
        EXPECT_GT(std::filesystem::file_size(taken), 4u);
        struct stat info;
        ASSERT_EQ(::stat(taken.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
    }
    EXPECT_EQ(RunCommand("cat " + secret), "secret\n");
}

} // namespace
