// loopctl under end signals it cannot wait for: two in a row while it writes a file (the second
// ends it at once) leave no temporary and each file old or whole; one while it waits to write its
// output to a pipe nobody reads ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/FullPipe.h"
#include "base/tests/TestCommands.h"
#include "base/tests/UnnamedFiles.h"
#include "tools/tests/LoopCtlTestKit.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NSLoopCtlTest::CatchesSignal;
using NSLoopCtlTest::StartLoopCtl;
using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;
namespace fs = std::filesystem;
using std::chrono::steady_clock;

// How the process ended ("signal N" or "status N") once it ended within the time; "still running"
// then, after which it is killed and waited for.
std::string Ending(pid_t pid, std::chrono::seconds within)
{
    int status = 0;
    const auto end = steady_clock::now() + within;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "still running";
        }
        ::usleep(1000);
    }
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(WEXITSTATUS(status));
}

// The entries of a folder that are save temporaries under a name ("TMP…" with ".arkel-save").
std::vector<std::string> NamedTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("TMP", 0) == 0 && name.find(".arkel-save") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// The bytes of the save temporaries the process is writing in the folder, named or not; nothing
// when it writes none there.
std::optional<uint64_t> BytesBeingWritten(const std::string& folder, pid_t pid)
{
    const std::vector<uint64_t> sizes = NSTestSupport::FileSizes(NSTestSupport::SaveTemporaries(folder, pid));
    if (sizes.empty())
        return std::nullopt;
    return std::accumulate(sizes.begin(), sizes.end(), uint64_t(0));
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = Bytes(entry.path());
    return files;
}

// Each name of `now` holds what it held `before` or what it holds in `whole`, and it has no other
// names than those: said as the names that do not.
std::string NeitherOldNorWhole(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& whole,
                               const std::map<std::string, std::string>& now)
{
    std::string wrong;
    for (const auto& [name, bytes] : now) {
        const auto old = before.find(name), made = whole.find(name);
        if (!(old != before.end() && old->second == bytes) && !(made != whole.end() && made->second == bytes))
            wrong += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    }
    return wrong;
}

const char* SignalName(int number)
{
    return number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : number == SIGHUP ? "SIGHUP" : "?";
}

class LoopCtlSignals : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return (fRunFolder.Path() / name).string(); }
    NSLoopCtlTest::CRunFolder fRunFolder;
};

// Two end signals, one right after the other, while koba-decode writes a long stream's WAV file
// and while an export writes the loop as one file and as slices with their MIDI file, each over
// earlier files: at moments of the writing, from the first temporary on to most of its bytes.
// loopctl ends by a signal, no temporary is left under any name, and each file is its old one or
// the whole new one, never a cut one.
TEST_F(LoopCtlSignals, TwoEndSignalsWhileAFileIsWrittenLeaveNoTemporaryAndEachFileOldOrWhole)
{
    const std::string noise = Path("noise.wav"), stream = Path("noise.koba"), hits = Path("hits.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + noise + " synth 120 whitenoise gain -6");
    const std::string format = NSLoopCtlTest::LoopCtlRun("koba-encode " + noise + " " + stream);
    ASSERT_EQ(NumberAfter(format, "status"), 0) << format;
    std::vector<std::string> decoding = {"koba-decode", stream, "OUT/back.wav"};
    for (size_t at = 0, next = 0; at < format.find('\n'); at = next + 1) {
        next = std::min(format.find_first_of(" \n", at), format.find('\n'));
        decoding.push_back(format.substr(at, next - at));
    }
    ASSERT_EQ(decoding.size(), 7u) << format;
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.1 sine 60 fade 0 0.1 0.09 pad 0 0.4");
    RunCommand("sox " + Path("hit.wav") + " " + hits + " repeat 119");

    struct Command
    {
        const char* fName;
        std::vector<std::string> fArguments; // OUT/ stands for the run's folder
        std::vector<std::string> fEarlier;   // files there before, each "old\n"
    };
    const Command commands[] = {
        {"koba-decode", decoding, {"back.wav"}},
        {"the loop as one file",
         {"export", hits, "OUT/loop.wav", "--one-file", "--sensitivity", "55", "--yes"},
         {"loop 001.wav"}},
        {"slices and their MIDI file",
         {"export", hits, "OUT/Drums.wav", "--per-slice", "--midi", "--sensitivity", "55", "--yes"},
         {"Drums 001.wav", "Drums 002.wav", "Drums.mid"}},
    };
    const double moments[] = {0.0, 0.3, 0.7}; // of the bytes the command writes
    const std::pair<int, int> signals[] = {{SIGINT, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}};
    int signalled = 0;
    for (const Command& c : commands) {
        auto run = [&](const std::string& folder) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            for (const std::string& name : c.fEarlier)
                std::ofstream(folder + "/" + name) << "old\n";
            std::vector<std::string> arguments = c.fArguments;
            for (std::string& argument : arguments)
                if (argument.rfind("OUT/", 0) == 0)
                    argument = folder + argument.substr(3);
            return StartLoopCtl(arguments);
        };
        // The whole files, and how many bytes their temporaries take.
        const std::string wholeFolder = Path(std::string("whole-") + c.fName);
        const pid_t reference = run(wholeFolder);
        ASSERT_NE(reference, 0);
        ASSERT_EQ(Ending(reference, std::chrono::seconds(300)), "status 0") << c.fName;
        const std::map<std::string, std::string> whole = Contents(wholeFolder);
        uint64_t total = 0;
        for (const auto& [name, bytes] : whole)
            total += bytes.size();
        for (size_t m = 0; m < std::size(moments); ++m) {
            const auto [first, second] = signals[m];
            SCOPED_TRACE(std::string(c.fName) + ", " + SignalName(first) + " and " + SignalName(second) + " at " +
                         std::to_string(int(moments[m] * 100)) + " % of the bytes");
            const std::string folder = Path("out");
            const pid_t pid = run(folder);
            ASSERT_NE(pid, 0);
            const std::map<std::string, std::string> before = Contents(folder);
            const auto end = steady_clock::now() + std::chrono::seconds(300);
            bool listening = false, reached = false;
            int status = 0;
            bool ended = false;
            while (!ended && !reached && steady_clock::now() < end) {
                listening = listening || CatchesSignal(pid, first);
                const std::optional<uint64_t> written = BytesBeingWritten(folder, pid);
                reached = listening && written && double(*written) >= moments[m] * double(total);
                ended = !reached && ::waitpid(pid, &status, WNOHANG) == pid;
                if (!ended && !reached)
                    ::usleep(500);
            }
            std::string ending = ended ? (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                              : "status " + std::to_string(WEXITSTATUS(status)))
                                       : "";
            if (reached) {
                ::kill(pid, first);
                ::kill(pid, second);
                ending = Ending(pid, std::chrono::seconds(120));
                ++signalled;
                EXPECT_TRUE(ending == "signal " + std::to_string(first) || ending == "signal " + std::to_string(second))
                    << ending;
            } else {
                // Done before the moment came: whole.
                EXPECT_EQ(ending, "status 0");
            }
            EXPECT_EQ(NamedTemporaries(folder), std::vector<std::string>());
            EXPECT_EQ(NeitherOldNorWhole(before, whole, Contents(folder)), "");
        }
    }
    EXPECT_GE(signalled, 6) << "too few moments came before the commands were done";
}

// loopctl run under strace, which sends it each signal as a thread of it enters the `when`th call
// of the system call named (its own count for each call): what it said, then "status" and how it
// ended (128 + N by signal N, as strace passes it on).
struct TSignalAt
{
    const char* fCall;
    int fWhen;
    const char* fSignal;
};
std::string LoopCtlSignalledAt(const std::string& arguments, const TSignalAt& first, const TSignalAt& second)
{
    const std::string inject = [](const TSignalAt& at) {
        return std::string("-e inject=") + at.fCall + ":signal=" + at.fSignal + ":when=" + std::to_string(at.fWhen) +
               " ";
    }(first) + [](const TSignalAt& at) {
        return std::string("-e inject=") + at.fCall + ":signal=" + at.fSignal + ":when=" + std::to_string(at.fWhen) +
               " ";
    }(second);
    // The leak check at exit cannot run under a tracer; a run that ends by its signal has no exit.
    return RunCommand("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout -k 10 300 strace -f -qq -o "
                      "/dev/null -e trace=" +
                      std::string(first.fCall) + "," + second.fCall + " " + inject + LOOPCTL_PATH + " " + arguments +
                      " 2>&1; echo status $?");
}

// Two end signals at the moments that could leave a temporary under a name or a set part-named:
// both while koba-encode writes its stream (the first as its temporary is locked), and both in the
// moment the files take their names, where the second comes between a temporary's name and the
// target's (koba-decode over its old file, koba-encode to a new one, a per-slice export and an
// Akai set, each over a smaller earlier set, between the new names and the replacements). The
// signals wait for the names: each file is then the whole new one. loopctl ends by a signal, and
// no temporary is left.
TEST_F(LoopCtlSignals, TwoEndSignalsAsTheNamesAreTakenWaitForThemAndLeaveNoTemporary)
{
    if (RunCommand("strace -qq -o /dev/null true 2>&1; echo $?") != "0\n")
        GTEST_SKIP() << "strace cannot trace here";
    const std::string noise = Path("noise.wav"), stream = Path("noise.koba");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + noise + " synth 5 whitenoise gain -6");
    const std::string format = NSLoopCtlTest::LoopCtlRun("koba-encode " + noise + " " + stream);
    ASSERT_EQ(NumberAfter(format, "status"), 0) << format;
    const std::string parameters = format.substr(0, format.find('\n'));
    // Eight hits over four, and twelve over nine.
    const std::string eight = Path("eight.wav"), four = Path("four.wav"), twelve = Path("twelve.wav"),
                      nine = Path("nine.wav");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + eight + " repeat 7");
    RunCommand("sox " + Path("hit.wav") + " " + four + " repeat 3");
    RunCommand("sox " + Path("hit.wav") + " " + twelve + " repeat 11");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 300 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + nine + " repeat 8");

    struct Case
    {
        const char* fName;
        std::string fEarlier; // a command that makes the earlier files in OUT, or none
        std::string fCommand; // OUT stands for the run's folder
        TSignalAt fFirst, fSecond;
        bool fNew; // the new files, else the old ones
    };
    const std::string earlierDecode = "echo old > OUT/back.wav";
    const Case cases[] = {
        // The input's lock, then the temporary's two as it is made; then its one write.
        {"koba-encode, in the writing",
         "echo old > OUT/o.koba",
         "koba-encode " + noise + " OUT/o.koba",
         {"flock", 3, "SIGTERM"},
         {"pwrite64", 1, "SIGINT"},
         false},
        // The flush, then the temporary's name (a signal there is handled as the call returns).
        {"koba-decode, between the temporary's name and the replacement",
         earlierDecode,
         "koba-decode " + stream + " OUT/back.wav " + parameters,
         {"fsync", 1, "SIGTERM"},
         {"linkat", 1, "SIGINT"},
         true},
        {"koba-encode, between the temporary's name and the new name",
         "",
         "koba-encode " + noise + " OUT/o.koba",
         {"fsync", 1, "SIGHUP"},
         {"linkat", 1, "SIGTERM"},
         true},
        {"slices, between the new names and the replacements",
         std::string(LOOPCTL_PATH) + " export " + four + " OUT/Drums.wav --per-slice --sensitivity 60",
         "export " + eight + " OUT/Drums.wav --per-slice --sensitivity 60 --yes",
         {"renameat2", 1, "SIGTERM"},
         {"rename", 1, "SIGINT"},
         true},
        {"an Akai set, between the new names and the replacements",
         std::string(LOOPCTL_PATH) + " export " + nine + " OUT/Drums.akp --sensitivity 60",
         "export " + twelve + " OUT/Drums.akp --sensitivity 60 --yes",
         {"renameat2", 1, "SIGINT"},
         {"rename", 2, "SIGTERM"},
         true},
    };
    auto inFolder = [](std::string text, const std::string& folder) {
        for (size_t at = 0; (at = text.find("OUT", at)) != std::string::npos; at += folder.size())
            text.replace(at, 3, folder);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const std::string whole = Path("whole"), folder = Path("out");
        for (const std::string& made : {whole, folder}) {
            fs::remove_all(made);
            fs::create_directories(made);
            if (!c.fEarlier.empty())
                RunCommand(inFolder(c.fEarlier, made) + " >/dev/null 2>&1");
        }
        const std::map<std::string, std::string> before = Contents(folder);
        const std::string done = NSLoopCtlTest::LoopCtlRun(inFolder(c.fCommand, whole));
        ASSERT_EQ(NumberAfter(done, "status"), 0) << done;
        const std::string run = LoopCtlSignalledAt(inFolder(c.fCommand, folder), c.fFirst, c.fSecond);
        const int status = int(NumberAfter(run, "status"));
        EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGINT || status == 128 + SIGHUP) << run;
        EXPECT_EQ(NamedTemporaries(folder), std::vector<std::string>());
        EXPECT_TRUE(Contents(folder) == (c.fNew ? Contents(whole) : before))
            << NeitherOldNorWhole(before, Contents(whole), Contents(folder)) << run;
    }
}

// Whether the process's first thread (where loopctl writes its output) waits in a write to the
// descriptor or in a wait for a descriptor, by the kernel's record of the system call it is in.
bool WaitsToWrite(pid_t pid, int fd)
{
    std::ifstream record("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    std::string first;
    if (!(record >> call >> first))
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return (call == SYS_write && std::stol(first, nullptr, 16) == fd) || call == SYS_ppoll;
}

// loopctl writing to a pipe nobody reads (one whose reader stopped: here a full pipe never read),
// on the standard output stream and on the standard error stream, for each kind of command: one
// end signal ends it by that signal, promptly, while it waits to write.
TEST_F(LoopCtlSignals, OneEndSignalEndsLoopCtlWaitingToWriteToAPipeNobodyReads)
{
    const std::string hits = Path("hits.wav"), out = Path("out");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + Path("hit.wav") + " synth 0.08 sine 200 fade 0 0.08 0.07 pad 0 0.42");
    RunCommand("sox " + Path("hit.wav") + " " + hits + " repeat 7");
    fs::create_directories(out);
    std::ofstream(out + "/Drums 001.wav") << "old\n";
    struct Case
    {
        const char* fName;
        std::vector<std::string> fArguments;
        int fStream;
        int fSignal;
    };
    const Case cases[] = {
        {"info", {"info", hits}, 1, SIGTERM},
        {"slices", {"slices", hits, "--sensitivity", "99"}, 1, SIGINT},
        {"koba-encode's format", {"koba-encode", hits, out + "/o.koba"}, 1, SIGHUP},
        {"a file that cannot be opened", {"info", Path("missing.wav")}, 2, SIGTERM},
        {"an export's question", {"export", hits, out + "/Drums.wav", "--per-slice", "--sensitivity", "60"}, 2, SIGINT},
        {"wrong arguments", {"info"}, 2, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fName) + (c.fStream == 1 ? " on stdout" : " on stderr"));
        int pipe[2];
        ASSERT_TRUE(NSTestSupport::FullPipe(pipe)) << std::strerror(errno);
        const pid_t pid = StartLoopCtl(c.fArguments, c.fStream == 1 ? pipe[1] : -1, c.fStream == 2 ? pipe[1] : -1);
        ::close(pipe[1]);
        ASSERT_NE(pid, 0);
        const auto end = steady_clock::now() + std::chrono::seconds(120);
        while (!(CatchesSignal(pid, c.fSignal) && WaitsToWrite(pid, c.fStream)) && steady_clock::now() < end)
            ::usleep(1000);
        const bool waiting = WaitsToWrite(pid, c.fStream);
        EXPECT_TRUE(waiting) << "loopctl never came to write";
        ::kill(pid, c.fSignal);
        EXPECT_EQ(Ending(pid, std::chrono::seconds(30)), "signal " + std::to_string(c.fSignal));
        ::close(pipe[0]);
    }
}

} // namespace
