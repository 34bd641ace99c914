// The program links none of its shared libraries: it opens each from the "lib" folder beside its
// own folder when it needs it. A copy of the program with one library left out must start, say
// which library failed and end with status 1, never stop in the system loader (status 127).
#include "base/tests/TestCommands.h"
#include "platform/skarv/tests/XDisplayKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kLibraries[] = {"libarkel.so", "libbrokka.so", "libljudra.so", "liblumso.so",
                                  "libpelvo.so", "libskarv.so",  "libtindra.so", "libvindel.so"};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using NSTestSupport::RunCommand;

// A hard link where the file system allows one (the build's libraries are large), else a copy.
void Place(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to);
}

// The built program and its libraries in a folder of their own, without the one named.
fs::path CopyProgramWithout(const std::string& missing)
{
    const fs::path root = fs::path(NSTestSupport::EnvironmentFolder("HOME")) / ("without-" + missing);
    fs::remove_all(root);
    fs::create_directories(root / "app");
    fs::create_directories(root / "lib");
    Place(TAVORIN_PROGRAM, root / "app" / "tavorin");
    for (const char* library : kLibraries)
        if (library != missing)
            Place(fs::path(TAVORIN_LIBRARY_FOLDER) / library, root / "lib" / library);
    return root / "app" / "tavorin";
}

// Starts the program with its output in output.log beside it: headless and without a display
// (boxes then go to the standard error stream), or on the display this process has.
pid_t StartProgram(const fs::path& program, const std::vector<std::string>& arguments, bool onDisplay)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (onDisplay ? text.rfind("ASAN_OPTIONS=", 0) != 0
                      : text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                            text.rfind("SKARV_BACKEND=", 0) != 0)
            variables.push_back(text);
    }
    if (!onDisplay)
        variables.push_back("SKARV_BACKEND=headless");
    else // the system's D-Bus library, which the session lock loads, keeps a block to its end
        variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string name = program.string();
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv{name.data()};
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const fs::path log = program.parent_path() / "output.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The end signals as a desktop leaves them, whatever the test runner did with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t standard;
    sigemptyset(&standard);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&standard, number);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The exit status, or -1 (the program killed) when it still runs after the bound.
int WaitForProgram(pid_t pid, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Runs the program headless and without a display, so boxes go to the standard error stream;
// answers the exit status and the output, or -1 when it still runs after the bound.
int RunProgram(const fs::path& program, std::string& output)
{
    const pid_t pid = StartProgram(program, {}, false);
    if (pid < 0)
        return -2;
    const int status = WaitForProgram(pid, 120s);
    output = ReadFile(program.parent_path() / "output.log");
    return status;
}

TEST(ProgramLibraries, TheProgramNeedsNoneOfItsLibrariesWhenItLoads)
{
    std::string command = "readelf -d '";
    command += TAVORIN_PROGRAM;
    command += "' 2>&1";
    const std::string dynamic = RunCommand(command);
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    for (const char* library : kLibraries) {
        std::string entry = "[";
        entry += library;
        entry += ']';
        EXPECT_EQ(dynamic.find(entry), std::string::npos) << library << "\n" << dynamic;
    }
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;

    // The build's library folder is for tests and tools only: the program must not know it.
    const std::string image = ReadFile(TAVORIN_PROGRAM);
    EXPECT_EQ(image.find(std::string(TAVORIN_LIBRARY_FOLDER) + '\0'), std::string::npos);
}

TEST(ProgramLibraries, WithoutALibraryTheProgramSaysWhichAndEndsWithStatusOne)
{
    // The libraries bound at start-up: the missing file is named, and the binders of the window and
    // widget libraries show their box.
    const std::pair<const char*, const char*> cases[] = {
        {"libskarv.so", "Failed to open GUI support library"},
        // The window library draws through the pixel library: without it the window library does not open.
        {"libbrokka.so", "Failed to open GUI support library"},
        {"libtindra.so", "Failed to open Widget support library"},
        {"libarkel.so", nullptr},
    };
    for (const auto& [library, box] : cases) {
        SCOPED_TRACE(library);
        std::string output;
        const int status = RunProgram(CopyProgramWithout(library), output);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find(library), std::string::npos) << output;
        if (box) {
            EXPECT_NE(output.find(box), std::string::npos) << output;
        }
        EXPECT_NE(output.find("Tavorin cannot run because of an unexpected error."), std::string::npos) << output;
        EXPECT_EQ(output.find("error while loading shared libraries"), std::string::npos) << output;
    }
}

// Without the window library in a real X server, the binder's box comes up ("Application") while
// the program runs no other thread: it is the program's own window with the alerts' stop sign, also
// where the desktop has a box of its own (a zenity on the PATH, which notes each start), and a
// Return held since before it came, let go once it shows, leaves it up. Then the entry's box
// would come: one SIGTERM while the first is up ends the program with status 1, both texts said on
// the standard error stream.
TEST(ProgramLibraries, WithoutTheWindowLibraryItsOwnBoxTakesNoHeldReturnAndOneSignalEndsEveryBox)
{
    for (const char* tool : {"xdotool", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    unsetenv("SKARV_BACKEND");
    const fs::path program = CopyProgramWithout("libskarv.so");
    const fs::path desktop = program.parent_path().parent_path() / "desktop";
    fs::create_directories(desktop);
    const fs::path zenityLog = desktop / "zenity.log";
    {
        std::ofstream zenity(desktop / "zenity");
        zenity << "#!/bin/sh\necho \"$@\" >> '" << zenityLog.string() << "'\nexit 0\n";
    }
    fs::permissions(desktop / "zenity", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (desktop.string() + ":" + path).c_str(), 1);
    const NSXDisplayTest::TScreenShot before =
        NSXDisplayTest::TakeScreenShot((program.parent_path() / "before.png").string());
    ASSERT_EQ(RunCommand("xdotool keydown Return 2>&1; echo $?"), "0\n");
    const pid_t pid = StartProgram(program, {}, true);
    setenv("PATH", path.c_str(), 1);
    // The box, found by its title (SDL may make its window again when it first draws it), once it
    // shows its drawing; a search that failed meanwhile is tried again.
    std::string window;
    NSXDisplayTest::TPlace place;
    const auto boxShows = [&](const std::function<bool(const NSXDisplayTest::TScreenShot&)>& what) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (pid > 0 && std::chrono::steady_clock::now() < end) {
            window = RunCommand("xdotool search --onlyvisible --name '^Application$' 2>/dev/null | head -n 1");
            while (!window.empty() && window.back() == '\n')
                window.pop_back();
            if (NSXDisplayTest::WindowPlace(std::strtoull(window.c_str(), nullptr, 10), place)) {
                const NSXDisplayTest::TScreenShot screen =
                    NSXDisplayTest::TakeScreenShot((program.parent_path() / "screen.png").string());
                if (NSXDisplayTest::ShowsItsDrawing(screen, before, place) && what(screen))
                    return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    bool stayed = false;
    NSXDisplayTest::TScreenShot shot;
    if (boxShows([](const NSXDisplayTest::TScreenShot&) { return true; })) {
        // The box has the keyboard while Return is still held and repeats (the server repeats a key
        // held past its delay, 660 ms), then Return goes up.
        RunCommand("timeout 20 xdotool windowfocus --sync " + window + " 2>/dev/null");
        std::this_thread::sleep_for(1500ms);
        RunCommand("xdotool keyup Return 2>/dev/null");
        // Then the button pressed with the mouse: once the box draws it pressed, it took every key
        // event before the press and is still up. Let go away from the button, it stays.
        const int32_t buttonX = place.x + place.width / 2, buttonY = place.y + place.height - 16 - 13;
        RunCommand("xdotool mousemove --sync " + std::to_string(buttonX) + " " + std::to_string(buttonY) +
                   " mousedown 1 2>/dev/null");
        constexpr uint32_t kButtonPressed = 0xCCE4F7;
        stayed = boxShows([&](const NSXDisplayTest::TScreenShot& screen) {
            if (screen.CountColour(buttonX - 40, buttonY - 10, 80, 20, kButtonPressed) < 400)
                return false;
            shot = screen;
            return true;
        });
        RunCommand("xdotool mousemove --sync 0 0 mouseup 1 2>/dev/null");
        const std::string picture = (program.parent_path() / "box.png").string();
        std::rename((program.parent_path() / "screen.png").c_str(), picture.c_str());
        shot = NSXDisplayTest::TScreenShot{shot.Region(place.x, place.y, place.width, place.height).pixels,
                                           uint32_t(place.width), uint32_t(place.height)};
    }
    RunCommand("xdotool keyup Return 2>/dev/null");
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    const int status = WaitForProgram(pid, 60s);
    const std::string output = ReadFile(program.parent_path() / "output.log");
    EXPECT_FALSE(fs::exists(zenityLog)) << ReadFile(zenityLog);
    ASSERT_TRUE(stayed) << "no box, or the held Return answered it: " << output;
    // The alerts' stop sign at the box's top left, on its face.
    ASSERT_GE(shot.width, 48u);
    ASSERT_GE(shot.height, 48u);
    EXPECT_EQ(NSXDisplayTest::PixelsUnlikeAlertSign(shot, 16, 16, gdi::EAlertSign::kStop, shot.At(1, 1)), 0);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("Failed to open GUI support library"), std::string::npos) << output;
    EXPECT_NE(output.find("Tavorin cannot run because of an unexpected error."), std::string::npos) << output;
}

TEST(ProgramLibraries, ALibraryOpenedWhenFirstUsedIsNotNeededToStart)
{
    // The headless run ends by itself once started; the PNG, AIFF and WAV libraries are not used by then.
    for (const char* library : {"liblumso.so", "libpelvo.so", "libvindel.so"}) {
        SCOPED_TRACE(library);
        std::string output;
        const int status = RunProgram(CopyProgramWithout(library), output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find(library), std::string::npos) << output;
    }
}

// A library opened when first used is named in the alert of the opening that needed it: in a real
// window, the alert's title is the binder's words and its message the missing file (the
// screenshots are kept in the copy's folder); the program goes on and ends as usual.
TEST(ProgramLibraries, WithoutALibraryOpenedWhenFirstUsedTheOpeningNamesIt)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SKARV_BACKEND");
    const fs::path home = NSTestSupport::EnvironmentFolder("HOME");
    const std::string wav = (home / "beat.wav").string(), aiff = (home / "beat.aiff").string();
    // Hits of seeded noise, loud from the first frame on: no question about where the loop begins
    // comes first.
    ASSERT_EQ(RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + wav +
                         " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 1 2>/dev/null && sox " + wav + " " + aiff +
                         " 2>/dev/null; echo $?"),
              "0\n");
    struct Case
    {
        const char* fLibrary;
        const char* fWords;
        std::string fFile;
    };
    const Case cases[] = {
        {"libvindel.so", "Failed to open WAVE support library", wav},
        {"libpelvo.so", "Failed to open AIFF support library", aiff},
        {"liblumso.so", "Failed to open PNG support library", wav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLibrary);
        const fs::path program = CopyProgramWithout(c.fLibrary);
        const pid_t pid = StartProgram(program, {c.fFile}, true);
        ASSERT_GT(pid, 0);
        const std::string search = std::string("xdotool search --onlyvisible --name '^") + c.fWords + "$' 2>/dev/null";
        bool shown = false;
        for (int tries = 0; tries < 600 && !shown; ++tries) {
            shown = !RunCommand(search).empty();
            if (!shown)
                std::this_thread::sleep_for(100ms);
        }
        if (shown)
            NSXDisplayTest::TakeScreenShot((program.parent_path() / "alert.png").string());
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitForProgram(pid, 60s), 0);
        const std::string output = ReadFile(program.parent_path() / "output.log");
        EXPECT_TRUE(shown) << output;
        EXPECT_NE(output.find(std::string(c.fLibrary) + ": not found in "), std::string::npos) << output;
    }
}

} // namespace
