// A test binary started outside CTest: this binary started again without CTest's mark, its probe
// reporting the environment it runs in.
#include "base/tests/TestLaunch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kReportTo = "TAVORIN_LAUNCH_PROBE_REPORT";
constexpr const char* kThenFail = "TAVORIN_LAUNCH_PROBE_FAIL";
constexpr const char* kThenWait = "TAVORIN_LAUNCH_PROBE_WAIT";
constexpr const char* kReported[] = {"HOME",
                                     "XDG_CONFIG_HOME",
                                     "XDG_DATA_HOME",
                                     "XDG_CACHE_HOME",
                                     "TMPDIR",
                                     "SDL_AUDIODRIVER",
                                     "DBUS_SYSTEM_BUS_ADDRESS",
                                     "DBUS_SESSION_BUS_ADDRESS",
                                     "TAVORIN_TEST_HOME",
                                     "TAVORIN_LAUNCH_ENTRY"};

std::map<std::string, std::string> ReadReport(const fs::path& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This binary's probe, started as from a bare shell (only the search path and the sanitizers'
// options of this environment, and a home that is not there) with the variables given; its error
// output goes to a file.
class CProbeRun
{
public:
    CProbeRun(const fs::path& report, const fs::path& errors, const std::vector<std::string>& extra)
    {
        fs::remove(report); // a report is this run's only
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name == "PATH" || name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS" || name == "TSAN_OPTIONS")
                environment.push_back(text);
        }
        environment.push_back("HOME=/nonexistent-home");
        environment.push_back(std::string(kReportTo) + "=" + report.string());
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=TestLaunch.Probe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The end signals as a shell leaves them, whatever the test runner did with them.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t standard;
        sigemptyset(&standard);
        sigaddset(&standard, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &standard);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        fStarted = posix_spawn(&fPid, self.c_str(), &actions, &attributes, argv, envp.data()) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CProbeRun()
    {
        if (fStarted && !fEnded) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    CProbeRun(const CProbeRun&) = delete;
    CProbeRun& operator=(const CProbeRun&) = delete;

    bool Started() const { return fStarted; }
    void Signal(int number) { kill(fPid, number); }
    // The wait status; bounded, so that a run that never ends fails the test instead of hanging it.
    int Wait()
    {
        int status = -1;
        for (const auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms))
            if (waitpid(fPid, &status, WNOHANG) == fPid) {
                fEnded = true;
                return status;
            }
        return -1;
    }

private:
    pid_t fPid{0};
    bool fStarted{false};
    bool fEnded{false};
};

// Whether the process has ended (a zombie that nobody reaps has ended too); waits a bounded time.
bool Ended(pid_t pid)
{
    for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t state = stat.rfind(") ");
        if (stat.empty() || (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0))
            return true;
    }
    return false;
}

} // namespace

// Run by the tests below, in a binary started as they start it: reports its environment, then
// fails or waits to be ended when asked.
TEST(TestLaunch, Probe)
{
    const char* report = std::getenv(kReportTo);
    if (report == nullptr)
        GTEST_SKIP() << "the probe of the tests below, run by them";
    {
        std::ofstream out(report);
        for (const char* name : kReported) {
            const char* value = std::getenv(name);
            out << name << "=" << (value != nullptr ? value : "(unset)") << "\n";
        }
        out << "pid=" << getpid() << "\n";
        const char* tmp = std::getenv("TMPDIR");
        out << "tmp-is-folder=" << (tmp != nullptr && fs::is_directory(tmp) ? "yes" : "no") << "\n";
    }
    EXPECT_EQ(std::getenv(kThenFail), nullptr) << "the probe fails as asked";
    if (std::getenv(kThenWait) != nullptr)
        for (;;)
            pause();
}

// Started without CTest's mark, a binary runs in a fresh home beside CTest's homes, with the
// folders, audio driver, buses and entry variables CTest would give it; two runs get two homes,
// and a run that passed leaves nothing behind.
TEST(TestLaunch, AStartOutsideCTestRunsInFoldersOfItsOwn)
{
    const fs::path here = std::getenv("TMPDIR");
    std::vector<std::string> homes;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const fs::path report = here / ("report-" + std::to_string(run));
        CProbeRun probe(report, here / "errors", {});
        ASSERT_TRUE(probe.Started());
        const int status = probe.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(here / "errors");
        std::map<std::string, std::string> values = ReadReport(report);
        const std::string home = values["HOME"];
        EXPECT_EQ(fs::path(home).parent_path(), fs::path(NSTestLaunch::kTestHomes));
        EXPECT_EQ(fs::path(home).filename().string().rfind(std::string(NSTestLaunch::kTestName) + ".direct-", 0), 0u)
            << home;
        EXPECT_EQ(values["XDG_CONFIG_HOME"], home + "/.config");
        EXPECT_EQ(values["XDG_DATA_HOME"], home + "/.local/share");
        EXPECT_EQ(values["XDG_CACHE_HOME"], home + "/.cache");
        EXPECT_EQ(values["TMPDIR"], home + "/tmp");
        EXPECT_EQ(values["tmp-is-folder"], "yes");
        EXPECT_EQ(values["SDL_AUDIODRIVER"], "dummy");
        EXPECT_EQ(values["DBUS_SYSTEM_BUS_ADDRESS"], "unix:path=" + home + "/no-system-bus");
        EXPECT_EQ(values["DBUS_SESSION_BUS_ADDRESS"], "unix:path=" + home + "/no-session-bus");
        EXPECT_EQ(values["TAVORIN_LAUNCH_ENTRY"], "from its entry");
        EXPECT_EQ(values["TAVORIN_TEST_HOME"], home);
        EXPECT_FALSE(fs::exists(home)) << "a run that passed leaves its home behind";
        homes.push_back(home);
    }
    EXPECT_NE(homes[0], homes[1]);
}

// A run that failed keeps its home and says where; an end signal sent to the binary ends the run
// inside it, and the binary ends by that signal.
TEST(TestLaunch, AFailedRunKeepsItsFilesAndASignalEndsTheRun)
{
    const fs::path here = std::getenv("TMPDIR");
    {
        CProbeRun probe(here / "report-failed", here / "errors-failed", {std::string(kThenFail) + "=1"});
        ASSERT_TRUE(probe.Started());
        const int status = probe.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string home = ReadReport(here / "report-failed")["HOME"];
        ASSERT_FALSE(home.empty());
        EXPECT_TRUE(fs::is_directory(home + "/tmp"));
        EXPECT_NE(ReadFile(here / "errors-failed").find("its files are kept in " + home), std::string::npos)
            << ReadFile(here / "errors-failed");
        fs::remove_all(home);
    }

    const fs::path report = here / "report-waiting";
    CProbeRun probe(report, here / "errors-waiting", {std::string(kThenWait) + "=1"});
    ASSERT_TRUE(probe.Started());
    for (const auto end = std::chrono::steady_clock::now() + 120s;
         ReadReport(report).count("tmp-is-folder") == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(20ms);
    const std::string home = ReadReport(report)["HOME"];
    ASSERT_FALSE(home.empty()) << "the probe did not start";
    const pid_t inside = pid_t(std::stol(ReadReport(report)["pid"]));
    probe.Signal(SIGTERM);
    const int status = probe.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const bool ended = Ended(inside);
    EXPECT_TRUE(ended) << "the run inside outlived the binary";
    if (!ended)
        kill(inside, SIGKILL);
    fs::remove_all(home);
}
