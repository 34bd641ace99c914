// The program as a user meets it, in a private X server: started on a WAV file with seeded
// preferences, driven with real keys and clicks (xdotool), played through SDL's disk audio
// driver, exported through the File menu and the two export dialogs, and quit from the menu.
// What it wrote is checked by sox; without a display it must refuse to start.
#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesFile.h"

#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

#include "bindings/ljudra/DriverSpecHelpers.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/progress/ProgressWindow.h"
#include "libs/arkel/Arkel.h"
#include "libs/tindra/Tindra.h"
#include "platform/sessionlock/tests/FakeLoginManager.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"
#include "platform/surface/PixelSurface.h"

#include "base/tests/TestCommands.h"
#include "base/tests/UnnamedFiles.h"
#include "formats/tests/AKPZoneNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using NSXDisplayTest::CXInput;

constexpr int32_t kLoopFrames = 176400; // 4 s of 44100 Hz stereo

std::string Home() { return NSTestSupport::EnvironmentFolder("HOME"); }

using NSTestSupport::RunCommand;

// The program, started with its own stdout and stderr in a file; the signals named blocked are
// held until the program takes them.
class CProgram
{
public:
    explicit CProgram(const std::vector<std::string>& arguments, const std::string& output,
                      const std::vector<int>& blocked = {})
    {
        std::vector<char*> argv{const_cast<char*>(TAVORIN_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The end signals as a desktop leaves them, whatever the test runner did with them.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t standard;
        sigemptyset(&standard);
        sigaddset(&standard, SIGTERM);
        sigaddset(&standard, SIGINT);
        sigaddset(&standard, SIGHUP);
        posix_spawnattr_setsigdefault(&attributes, &standard);
        sigset_t held;
        sigemptyset(&held);
        for (const int number : blocked)
            sigaddset(&held, number);
        posix_spawnattr_setsigmask(&attributes, &held);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        fStarted = posix_spawn(&fPid, TAVORIN_PROGRAM, &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CProgram()
    {
        if (fStarted && !fEnded) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    // The exit status, or -1 when it still runs after the bound.
    int Wait(std::chrono::milliseconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (fStarted && !fEnded) {
            int status = 0;
            if (waitpid(fPid, &status, WNOHANG) == fPid) {
                fEnded = true;
                fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(50ms);
        }
        return fStatus;
    }
    bool IsRunning() { return fStarted && Wait(0ms) == -1; }
    pid_t GetPid() const { return fPid; }
    void Signal(int number)
    {
        if (fStarted && !fEnded)
            kill(fPid, number);
    }
    // Held (SIGSTOP): runs for the moment, then is held again. On a busy machine the moment is
    // drawn out until the program has spent half of it on a processor (up to twenty times as
    // long, for a program that waits), so that a moment moves it on about as far on any machine.
    void RunFor(std::chrono::milliseconds moment)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds before = ProcessorTime();
        Signal(SIGCONT);
        std::this_thread::sleep_for(moment);
        while (ProcessorTime() - before < moment / 2 && std::chrono::steady_clock::now() - start < moment * 20)
            std::this_thread::sleep_for(std::max<std::chrono::milliseconds>(moment / 4, 1ms));
        Signal(SIGSTOP);
    }
    // The time all the program's threads have spent on a processor.
    std::chrono::nanoseconds ProcessorTime() const
    {
        std::chrono::nanoseconds total{0};
        std::error_code error;
        for (fs::directory_iterator it("/proc/" + std::to_string(fPid) + "/task", error), end; !error && it != end;
             it.increment(error)) {
            std::ifstream in(it->path() / "schedstat");
            int64_t nanoseconds = 0;
            if (in >> nanoseconds)
                total += std::chrono::nanoseconds(nanoseconds);
        }
        return total;
    }

private:
    pid_t fPid{0};
    bool fStarted{false};
    bool fEnded{false};
    int fStatus{-1};
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> ReadRaw(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

NSXDisplayTest::TScreenShot Screenshot(const std::string& name)
{
    const std::string path = Home() + "/" + name + ".png";
    NSXDisplayTest::TScreenShot screen = NSXDisplayTest::TakeScreenShot(path);
    if (const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOTS"))
        std::system(("cp " + path + " " + keep + "/ 2>/dev/null").c_str());
    return screen;
}

// Pixels of the waveform's colour.
size_t CountWaveformPixels(const NSXDisplayTest::TScreenShot& screen)
{
    size_t count = 0;
    for (uint32_t pixel : screen.pixels)
        if ((pixel & 0xFFFFFF) == 0x587092)
            ++count;
    return count;
}

bool HasWindow(const std::string& name)
{
    return !RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null").empty();
}

// The program's visible top-level windows.
size_t CountWindows()
{
    const std::string out = RunCommand("xdotool search --onlyvisible --name . 2>/dev/null");
    return size_t(std::count(out.begin(), out.end(), '\n'));
}

// Where the document window's content begins on the screen.
bool FindWindow(const std::string& name, int32_t& x, int32_t& y)
{
    const std::string id = RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1");
    if (id.empty())
        return false;
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + id.substr(0, id.find('\n')));
    const size_t at = geometry.find("Position:");
    return at != std::string::npos && std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y) == 2;
}

template <class TCondition>
bool WaitFor(TCondition condition, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The window whose name begins with the text, as the X server holds it; empty when none shows.
std::string WindowStartingWith(const std::string& prefix)
{
    const std::string ids = RunCommand("xdotool search --onlyvisible --name . 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
        const size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end - at);
        at = end == std::string::npos ? ids.size() : end + 1;
        if (!id.empty() && RunCommand("xdotool getwindowname " + id + " 2>/dev/null").rfind(prefix, 0) == 0)
            return id;
    }
    return {};
}

// Focuses the window and sends it the input (xdotool's words), then waits until it is sent.
void SendTo(CXInput& input, const std::string& window, const std::string& what)
{
    input.Run("windowfocus --sync " + window + " " + what);
    input.Wait();
}

std::string WindowName(const std::string& id) { return RunCommand("xdotool getwindowname " + id + " 2>/dev/null"); }

// The program's window without a title (an alert that has none); empty when none shows.
std::string UntitledWindow()
{
    const std::string ids = RunCommand("xdotool search --onlyvisible --classname '^tavorin$' 2>/dev/null");
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);)
        if (!id.empty() && WindowName(id) == "\n")
            return id;
    return {};
}

using NSXDisplayTest::TPlace;

// False when the window is not up.
bool WindowPlace(const std::string& id, TPlace& place)
{
    const uint64_t window = std::strtoull(id.c_str(), nullptr, 10);
    return window != 0 && NSXDisplayTest::WindowPlace(window, place);
}

// The window that has the keyboard.
std::string FocusedWindow()
{
    std::string id = RunCommand("xdotool getwindowfocus 2>/dev/null");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}

// A menu of the program (its menu bar's or a popup's): a window of its own without a name.
struct TMenu
{
    std::string id;
    TPlace place;
    NSXDisplayTest::TScreenShot screen; // the screen once the menu showed
};

// Waits until the program shows a menu, has given it the keyboard and drawn it (`before` is the
// screen before it came). Screenshots named `name`.
bool WaitForMenu(const NSXDisplayTest::TScreenShot& before, const std::string& name, TMenu& menu,
                 std::chrono::seconds bound = 60s)
{
    return WaitFor(
        [&] {
            menu.id = FocusedWindow();
            if (menu.id.empty() || WindowName(menu.id) != "\n" || !WindowPlace(menu.id, menu.place))
                return false;
            menu.screen = Screenshot(name);
            return NSXDisplayTest::ShowsItsDrawing(menu.screen, before, menu.place);
        },
        bound);
}

// Waits until no menu of the program is up and the keyboard is back in the window.
bool WaitForMenuGone(const std::string& window, std::chrono::seconds bound = 60s)
{
    return WaitFor([&] { return UntitledWindow().empty() && FocusedWindow() == window; }, bound);
}

// A click at a point of the screen that opens a menu (a title of the menu bar, a popup's button),
// and the wait for the menu.
bool OpenMenuAt(CXInput& input, int32_t x, int32_t y, const std::string& name, TMenu& menu)
{
    const NSXDisplayTest::TScreenShot before = Screenshot(name + "-before");
    input.Run("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    input.Wait();
    return WaitForMenu(before, name, menu);
}

// Waits until a window whose name begins with the text is up and the program has given it the
// keyboard, as it does to every window it opens; its id, empty when none came within the bound.
std::string WaitForKeyboard(const std::string& prefix, std::chrono::seconds bound = 60s)
{
    std::string id;
    return WaitFor(
               [&] {
                   id = FocusedWindow();
                   return !id.empty() && WindowName(id).rfind(prefix, 0) == 0;
               },
               bound)
               ? id
               : std::string();
}

// Waits until the window has the keyboard: the program's modal windows are gone and it takes
// what is typed into the window in its own loop.
bool WaitForKeyboardIn(const std::string& window, std::chrono::seconds bound = 60s)
{
    return WaitFor([&] { return FocusedWindow() == window; }, bound);
}

// Whether the files are there and no file an export writes beside them is still unfinished: each
// is written as a temporary (TMP….arkel-save.…) that takes its name as the writing's last step.
bool InPlace(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        if (!fs::exists(file))
            return false;
        for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
            if (entry.path().filename().string().find(".arkel-save.") != std::string::npos)
                return false;
    }
    return true;
}

// Whether an export has put its files in place (the last one it writes among them) and the
// window it came from has the keyboard again: the program is back in its own loop, where what is
// typed to the window reaches it (while a progress window is up, it would not).
bool ExportEnded(const std::vector<std::string>& files, const std::string& window)
{
    return InPlace(files) && FocusedWindow() == window && !HasWindow("Export");
}

bool WaitForExportEnd(const std::vector<std::string>& files, const std::string& window,
                      std::chrono::seconds bound = 120s)
{
    return WaitFor([&] { return ExportEnded(files, window); }, bound);
}

// The dark (text) pixels of the rectangle of a menu, from its top left: an enabled item's text
// is black, a disabled one's embossed grey.
size_t DarkPixels(const TMenu& menu, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    size_t dark = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            dark += (menu.screen.At(menu.place.x + x, menu.place.y + y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
    return dark;
}

// The seeded preferences: no hint, the locator moved without asking, a bar of length by default,
// ".wav" as the last export, and SDL's output device as the stored driver.
// Where the program writes its preferences file.
std::string PreferencesFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return (config && *config ? std::string(config) : Home() + "/.config") +
           "/Brannvik Software/Tavorin/Tavorin Preferences File.prf";
}

// A rate given (24 bits with it) is what the export settings offer first.
void SeedPreferences(bool moveLeftLocator = true, bool oneBar = true, uint32_t exportRate = 0)
{
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    NSTavorin::CreatePreferences();
    NSTavorin::CPreferences& preferences = *NSTavorin::GetPreferences();
    preferences.SetHintCountdown3(0);
    preferences.SetMoveLeftLocatorToFirstSlice(moveLeftLocator);
    preferences.SetDefaultBarsToOne(oneBar);
    preferences.SetLastExportExtension(u".wav");
    if (exportRate) {
        preferences.SetExportSampleRate(exportRate);
        preferences.SetExportBitDepth(24);
    }
    auto& manager = NSTavorin::CAudioCardManager::GetInstance();
    for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
        if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME") {
            EXPECT_TRUE(manager.SelectDriver(*spec));
            break;
        }
    const bool running = manager.IsDriverRunning();
    if (running)
        NSTavorin::WritePreferencesFile();
    NSTavorin::CAudioCardManager::DestroyInstance();
    NSTavorin::CWavePlayer::DestroyInstance();
    NSTavorin::DeletePreferences();
    ASSERT_TRUE(running) << "no audio driver runs";
}

TEST(ProgramScreen, OpensPlaysExportsAndQuitsDrivenByRealInput)
{
    if (!NSXDisplayTest::HaveProgram("xdotool") || !NSXDisplayTest::HaveProgram("sox") ||
        !NSXDisplayTest::HaveProgram("import"))
        GTEST_SKIP() << "xdotool, sox and ImageMagick are needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    // The save dialog starts in the document's folder: the loop lies where the export goes.
    const std::string exportFolder = Home() + "/exports";
    fs::remove_all(exportFolder);
    fs::create_directories(exportFolder);
    const std::string loop = exportFolder + "/beat.wav";
    // Eight hits of seeded noise, half a second apart, in 4 s of stereo.
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                           " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string captured = Home() + "/played.raw";
    setenv("SDL_DISKAUDIOFILE", captured.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "23", 1);
    CProgram program({loop}, Home() + "/program.log");

    int32_t x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return FindWindow("beat", x, y); }, 60s)) << ReadFile(Home() + "/program.log");
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(Screenshot("opened")) > 2000; }, 60s));
    EXPECT_EQ(CountWindows(), 1u) << "an alert is up";
    const std::string document = WindowStartingWith("beat");
    ASSERT_TRUE(WaitForKeyboardIn(document));

    CXInput input;
    // Space plays the loop until there is a whole loop of it (and a bit) on the disk, Space stops.
    input.Run("key space");
    input.Wait();
    // The disk device writes silence until the loop starts.
    const auto wholeLoopHeard = [&] {
        const std::vector<int16_t> heard = ReadRaw(captured);
        const auto first = std::find_if(heard.begin(), heard.end(), [](int16_t value) { return value != 0; });
        return first != heard.end() && size_t(heard.end() - first) > size_t(2 * (kLoopFrames + 8192));
    };
    EXPECT_TRUE(WaitFor(wholeLoopHeard, 120s));
    input.Run("key space");
    input.Wait();

    // File > Export…, the save dialog's default name (beat.wav in the document's folder), the settings.
    TMenu file;
    ASSERT_TRUE(OpenMenuAt(input, x + 24, y + 10, "file-menu", file));
    input.Run("mousemove " + std::to_string(x + 54) + " " + std::to_string(y + 143) + " click 1");
    input.Wait();
    ASSERT_FALSE(WaitForKeyboard("Export Sound").empty()) << "no save dialog";
    input.Run("key Return");
    input.Wait();
    const std::string settings = WaitForKeyboard("Export Settings");
    ASSERT_FALSE(settings.empty()) << "no settings dialog";
    EXPECT_FALSE(HasWindow("Export Sound"));
    // The depth's popup opened by a click on its current 16 bits, 24 bits chosen in its menu by
    // keys (Down to 24, Return), then Return is OK.
    int32_t dx = 0, dy = 0;
    ASSERT_TRUE(FindWindow("Export Settings", dx, dy));
    TMenu depth;
    ASSERT_TRUE(OpenMenuAt(input, dx + 162, dy + 56, "settings-depths", depth));
    input.Run("key --delay 40 Down Return");
    input.Wait();
    ASSERT_TRUE(WaitForMenuGone(settings)) << "the depth's menu stayed";
    Screenshot("settings");
    input.Run("key Return");
    input.Wait();
    // One item (no active slices at the default sensitivity), named as the per-slice export names it.
    const std::string exported = exportFolder + "/beat 001.wav";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(exported) && FocusedWindow() == document; }, 60s));
    // The same export from the command line, a bar long as the seeded preferences make it.
    const std::string reference = Home() + "/reference/beat.wav";
    fs::remove_all(Home() + "/reference");
    fs::create_directories(Home() + "/reference");
    ASSERT_EQ(
        std::system((std::string(TAVORIN_LOOPCTL) + " export " + loop + " " + reference + " --bars 1 > /dev/null 2>&1")
                        .c_str()),
        0);
    const std::string frames = RunCommand("soxi -s '" + Home() + "/reference/beat 001.wav'");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(RunCommand("soxi -s '" + exported + "'"), frames);
    EXPECT_EQ(RunCommand("soxi -c '" + exported + "'"), "2\n");
    EXPECT_EQ(RunCommand("soxi -r '" + exported + "'"), "44100\n");
    EXPECT_EQ(RunCommand("soxi -b '" + exported + "'"), "24\n");

    // File > Exit: the program ends with 0.
    ASSERT_TRUE(OpenMenuAt(input, x + 24, y + 10, "file-menu-exit", file));
    input.Run("mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 175) + " click 1");
    input.Wait();
    EXPECT_EQ(program.Wait(60000ms), 0) << ReadFile(Home() + "/program.log");

    // What was heard: silence, then the loop as the export holds it, sample for sample.
    const std::vector<int16_t> heard = ReadRaw(captured);
    // Without dither: the 24-bit export rounded to the 16 bits the device played.
    ASSERT_TRUE(std::system(("sox -D '" + exported + "' -t raw -e signed -b 16 " + Home() + "/exported.raw").c_str()) ==
                0);
    const std::vector<int16_t> expected = ReadRaw(Home() + "/exported.raw");
    ASSERT_GE(expected.size(), size_t(2 * kLoopFrames));
    double energy = 0;
    for (int16_t value : heard)
        energy += double(value) * value;
    EXPECT_GT(std::sqrt(energy / std::max<size_t>(heard.size(), 1)), 100.0) << "the captured audio is silent";
    // Where the export's first 4096 frames were heard, to within one step of the 16-bit scale.
    const auto close = [&](size_t at, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (std::abs(int32_t(heard[at + i]) - expected[i]) > 1)
                return false;
        return true;
    };
    size_t start = 0;
    while (start + 2 * 4096 <= heard.size() && !close(start, 2 * 4096))
        start += 2;
    ASSERT_GE(heard.size(), start + size_t(2 * kLoopFrames)) << "less than a whole loop was heard";
    size_t differing = 0;
    // The loop plays the sample's frames as the export begins with them, up to its last frames,
    // which the player blends into the loop's start as it wraps.
    for (size_t i = 0; i < size_t(2 * (kLoopFrames - 64)); ++i)
        if (std::abs(int32_t(heard[start + i]) - expected[i]) > 1)
            ++differing;
    EXPECT_EQ(differing, 0u);
}

// Copy Loop with the program's own key puts the loop on the desktop's clipboard: another program
// (xclip) reads a MIDI file midicsv takes and a WAVE file sox and sndfile-info take, holding
// frames of the opened file as they are.
TEST(ProgramScreen, CopyLoopPutsMIDIAndWAVEOnTheDesktopClipboard)
{
    for (const char* tool : {"xdotool", "xclip", "sox", "midicsv", "sndfile-info", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string loop = Home() + "/copied.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                           " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string log = Home() + "/copy.log";
    CProgram program({loop}, log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return FindWindow("copied", x, y); }, 60s)) << ReadFile(log);
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(Screenshot("copy-opened")) > 2000; }, 60s));
    ASSERT_TRUE(WaitForKeyboardIn(WindowStartingWith("copied")));

    CXInput input;
    input.Run("key ctrl+c");
    input.Wait();
    const auto offered = [] {
        const std::string targets = RunCommand("xclip -selection clipboard -t TARGETS -o 2>/dev/null");
        return targets.find("audio/midi") != std::string::npos && targets.find("audio/x-wav") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(offered, 60s)) << RunCommand("xclip -selection clipboard -t TARGETS -o 2>&1") << ReadFile(log);
    Screenshot("copied");
    EXPECT_TRUE(program.IsRunning());

    const std::string midi = Home() + "/clipboard.mid";
    const std::string wave = Home() + "/clipboard.wav";
    ASSERT_EQ(std::system(("xclip -selection clipboard -t audio/midi -o > " + midi).c_str()), 0);
    ASSERT_EQ(std::system(("xclip -selection clipboard -t audio/x-wav -o > " + wave).c_str()), 0);
    const std::string csv = RunCommand("midicsv " + midi + " 2>&1");
    EXPECT_NE(csv.find("Header, 1, 2, 960"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Title_t, \"copied\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("Note_on_c, 0, 36, "), std::string::npos) << csv;
    EXPECT_NE(csv.find("End_of_file"), std::string::npos) << csv;
    EXPECT_NE(RunCommand("sndfile-info " + wave + " 2>&1").find("Loop Count   : 1"), std::string::npos);
    EXPECT_EQ(RunCommand("soxi -c " + wave), "2\n");
    EXPECT_EQ(RunCommand("soxi -r " + wave), "44100\n");

    // The WAVE data is a run of the opened file's frames, as long as the loop.
    const std::string frames = RunCommand("soxi -s " + wave);
    ASSERT_FALSE(frames.empty());
    const size_t length = std::stoul(frames);
    ASSERT_GT(length, 4096u);
    ASSERT_EQ(std::system(("sox " + wave + " -t raw -e signed -b 16 " + Home() + "/clipboard.raw").c_str()), 0);
    ASSERT_EQ(std::system(("sox " + loop + " -t raw -e signed -b 16 " + Home() + "/copied.raw").c_str()), 0);
    const std::vector<int16_t> copied = ReadRaw(Home() + "/clipboard.raw");
    const std::vector<int16_t> original = ReadRaw(Home() + "/copied.raw");
    ASSERT_EQ(copied.size(), 2 * length);
    const auto at = std::search(original.begin(), original.end(), copied.begin(), copied.begin() + 2 * 4096);
    ASSERT_NE(at, original.end()) << "the copied frames are not in the file";
    ASSERT_EQ((at - original.begin()) % 2, 0);
    ASSERT_LE(size_t(original.end() - at), original.size());
    ASSERT_GE(size_t(original.end() - at), copied.size());
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), at));
}

// The progress window's stop button as the program draws it, active and disabled, and its place in
// the window's content: drawn in this process over the window library's headless backend, which
// paints as the program's windows do.
struct TStopDrawings
{
    NSSkarv::TIntRect fFrame{};
    std::vector<uint32_t> fActive, fDisabled;
};

TStopDrawings DrawStopButtons()
{
    TStopDrawings drawings;
    setenv("SKARV_BACKEND", "headless", 1);
    NSSkarv::ISkarv* skarv = NSSkarvUtils::BindSkarv();
    unsetenv("SKARV_BACKEND"); // not for the program this process starts
    if (!skarv)
        return drawings;
    uint32_t result = 0;
    auto* control = static_cast<NSSkarv::ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    NSSkarvTest::CLog log;
    auto* run = NSSkarvTest::NewOwned<NSSkarvTest::CTestRun>(log);
    NSTindra::ITindra* tindra = control ? Tindra_Create("ITindra", skarv, &result) : nullptr;
    if (tindra) {
        control->AttachRunBehavior(run);
        NSTrasko::CLengthyOperationUI ui(tindra);
        for (const bool enabled : {true, false}) {
            NSTrasko::CSimpleProgressInfo info;
            info.fStopText = u"Cancel";
            info.fStopEnabled = enabled;
            auto* window =
                dynamic_cast<NSTrasko::CSimpleLengthyOperationWindow*>(ui.OpenProgressWindow(u"Remove DC", info));
            if (!window)
                break;
            control->RunPending();
            NSTindra::SPushButtonState stop{};
            window->GetStopButton()->GetState(&stop);
            drawings.fFrame = {stop.frame.left, stop.frame.top, stop.frame.right, stop.frame.bottom};
            PixelSurface surface{};
            std::vector<uint32_t>& pixels = enabled ? drawings.fActive : drawings.fDisabled;
            if (control->GetSurface(window->GetIWindow(), &surface) == NSSkarv::kSkarvSuccess)
                for (int32_t y = stop.frame.top; y < stop.frame.bottom; ++y)
                    for (int32_t x = stop.frame.left; x < stop.frame.right; ++x)
                        pixels.push_back(PixelSurface_Row(surface, y)[x] & 0xFFFFFF);
            window->Close();
            control->RunPending();
        }
    }
    uint32_t cancelled = 0;
    skarv->CloseAllWindows(&cancelled);
    delete tindra;
    NSSkarvUtils::ReleaseSkarv();
    delete run;
    return drawings;
}

// How the screen shows the stop button of the progress window whose content begins at (x, y):
// "active", "disabled" or "neither" drawing.
std::string StopShown(const NSXDisplayTest::TScreenShot& screen, int32_t x, int32_t y, const TStopDrawings& drawings)
{
    std::vector<uint32_t> pixels;
    for (int32_t dy = drawings.fFrame.top; dy < drawings.fFrame.bottom; ++dy)
        for (int32_t dx = drawings.fFrame.left; dx < drawings.fFrame.right; ++dx)
            pixels.push_back(screen.At(x + dx, y + dy) & 0xFFFFFF);
    return pixels == drawings.fActive ? "active" : pixels == drawings.fDisabled ? "disabled" : "neither";
}

// The progress window of a held program's (SIGSTOP) work, brought up with the work barely begun,
// however fast or busy the machine: the program is let go 2 ms at a time until the work has begun,
// held past the window's delay (3 s of the clock, which runs on while the program is held), then
// let go 2 ms at a time until the window shows. Whether it showed, and where.
bool ShowHeldProgressWindow(CProgram& program, const std::function<bool()>& begun, const std::string& title, int32_t& x,
                            int32_t& y, std::chrono::steady_clock::time_point end)
{
    while (!begun() && std::chrono::steady_clock::now() < end)
        program.RunFor(2ms);
    if (!begun())
        return false;
    std::this_thread::sleep_for(3500ms);
    while (!FindWindow(title, x, y) && std::chrono::steady_clock::now() < end)
        program.RunFor(2ms);
    return FindWindow(title, x, y);
}

// The progress window of a held program (SIGSTOP) and its stop, looked at on the screen between the
// moments the program is let go.
class CHeldProgress
{
public:
    CHeldProgress(CProgram& program, const std::string& title, const TStopDrawings& drawings)
        : fProgram(program), fTitle(title), fDrawings(drawings)
    {}
    // The window brought up once the work has begun, then the program let go 2 ms at a time until
    // its stop is drawn: what it shows ("not shown" for no window).
    std::string FirstShown(const std::function<bool()>& begun)
    {
        if (!ShowHeldProgressWindow(fProgram, begun, fTitle, fX, fY, fEnd))
            return "not shown";
        std::string first = Look();
        for (; first == "neither" && std::chrono::steady_clock::now() < fEnd; first = Look())
            fProgram.RunFor(2ms);
        return first;
    }
    // "active", "disabled", "neither" or "gone".
    std::string Look()
    {
        const NSXDisplayTest::TScreenShot screen = Screenshot("progress-stop");
        if (!FindWindow(fTitle, fX, fY))
            return "gone";
        return StopShown(screen, fX, fY, fDrawings);
    }
    // Lets the program go a moment at a time until the stop shows disabled or the window goes: each
    // thing shown in turn, the last as it ended.
    std::vector<std::string> ShownUntilDisabled(std::chrono::milliseconds moment)
    {
        std::vector<std::string> shown;
        for (std::string now = Look(); now != "disabled" && now != "gone" && std::chrono::steady_clock::now() < fEnd;
             now = Look()) {
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
            fProgram.RunFor(moment);
        }
        shown.push_back(Look());
        return shown;
    }
    // A click in the middle of the stop, taken once the program is let go.
    void ClickStop(CXInput& input)
    {
        input.Run("mousemove --sync " + std::to_string(fX + (fDrawings.fFrame.left + fDrawings.fFrame.right) / 2) +
                  " " + std::to_string(fY + (fDrawings.fFrame.top + fDrawings.fFrame.bottom) / 2) + " click 1");
        input.Wait();
    }
    bool InTime() const { return std::chrono::steady_clock::now() < fEnd; }
    int32_t X() const { return fX; }
    int32_t Y() const { return fY; }

private:
    CProgram& fProgram;
    const std::string fTitle;
    const TStopDrawings& fDrawings;
    const std::chrono::steady_clock::time_point fEnd{std::chrono::steady_clock::now() + 600s};
    int32_t fX{0}, fY{0};
};

// Files of every name a user already has open from the command line and from the Open dialog,
// which lists them with their bytes shown and takes a typed path; the export beside a Latin-1
// file gets a name of text, one whose name holds a control character exports every type under
// the proposed name, and a name typed with another type's extension takes that type.
TEST(ProgramScreen, FilesOfAnyNameOpenAndTheFileDialogsTakeWhatIsTyped)
{
    for (const char* tool : {"xdotool", "sox", "midicsv", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string folder = Home() + "/names";
    fs::remove_all(folder);
    fs::create_directories(folder + "/sub");
    const std::string latin = folder + "/latin\xE9.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 '" + latin +
                           "' synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 3 > /dev/null 2>&1")
                              .c_str()),
              0);
    fs::copy_file(latin, folder + "/one\x01.wav");
    fs::copy_file(latin, folder + "/sub/inner.wav");
    const std::string log = Home() + "/names.log";
    CProgram program({latin}, log);
    CXInput input;

    // From the command line: the title shows the byte that is no text.
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("latin")).empty(); }, 60s)) << ReadFile(log);
    EXPECT_EQ(WindowName(document), "latin\xEF\xBF\xBD\n");
    Screenshot("names-latin");

    // Exported beside it under the proposed name: the byte as the Latin-1 character it most
    // likely is.
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    SendTo(input, document, "key ctrl+e");
    std::string dialog = WaitForKeyboard("Export Sound");
    ASSERT_FALSE(dialog.empty()) << ReadFile(log);
    Screenshot("names-export-proposed");
    SendTo(input, dialog, "key Return");
    std::string settings = WaitForKeyboard("Export Settings");
    ASSERT_FALSE(settings.empty()) << ReadFile(log);
    SendTo(input, settings, "key Return");
    ASSERT_TRUE(WaitForExportEnd({folder + "/latin\xC3\xA9 001.wav"}, document)) << ReadFile(log);

    // The Open dialog: a typed path goes to the folder, where every name is listed as its bytes
    // show; a letter goes to the name with the control character, Return opens it.
    SendTo(input, document, "key ctrl+o");
    const std::string open = WaitForKeyboard("Open Sound File");
    ASSERT_FALSE(open.empty()) << ReadFile(log);
    SendTo(input, open, "type --delay 40 '~/names/'");
    SendTo(input, open, "key Return");
    Screenshot("names-open-listed");
    SendTo(input, open, "key --delay 80 Down o Return");
    std::string control;
    ASSERT_TRUE(WaitFor([&] { return !(control = WindowStartingWith("one")).empty(); }, 60s)) << ReadFile(log);
    EXPECT_EQ(WindowName(control), "one\\x01\n");
    ASSERT_TRUE(WaitForKeyboardIn(control)) << ReadFile(log);

    // Exported as MIDI, SoundFont and Akai from the proposed name, the type chosen in the save
    // dialog's list (F4, arrows, Return): the control character is "_" in every file's name.
    struct TExport
    {
        const char* fMove; // from the type of the last export to the one wanted
        const char* fFile;
        bool fSettings;
    };
    for (const TExport& e : {TExport{"Up Up", "one_.mid", false}, TExport{"Down Down Down", "one_.sf2", true},
                             TExport{"Down", "one_.akp", true}}) {
        SCOPED_TRACE(e.fFile);
        SendTo(input, control, "key ctrl+e");
        dialog = WaitForKeyboard("Export Sound");
        ASSERT_FALSE(dialog.empty()) << ReadFile(log);
        SendTo(input, dialog, std::string("key --delay 80 F4 ") + e.fMove + " Return");
        Screenshot(std::string("names-control-") + e.fFile);
        SendTo(input, dialog, "key Return");
        if (e.fSettings) {
            settings = WaitForKeyboard("Export Settings");
            ASSERT_FALSE(settings.empty()) << ReadFile(log);
            SendTo(input, settings, "key Return");
        }
        ASSERT_TRUE(WaitForExportEnd({folder + "/" + e.fFile}, control)) << ReadFile(log);
    }
    EXPECT_NE(RunCommand("midicsv '" + folder + "/one_.mid' 2>&1").find("Header, "), std::string::npos);
    EXPECT_EQ(ReadFile(folder + "/one_.sf2").substr(8, 4), "sfbk");
    EXPECT_EQ(ReadFile(folder + "/one_.akp").substr(8, 4), "APRG");
    EXPECT_EQ(RunCommand("soxi -c '" + folder + "/one_ 001.wav'"), "2\n");
    EXPECT_FALSE(HasWindow("Couldn.t export.*"));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();

    // Ctrl+L takes the field; a typed file's path opens it.
    SendTo(input, control, "key ctrl+o");
    const std::string again = WaitForKeyboard("Open Sound File");
    ASSERT_FALSE(again.empty()) << ReadFile(log);
    SendTo(input, again, "key ctrl+l");
    SendTo(input, again, "type --delay 40 'sub/inner.wav'");
    Screenshot("names-open-typed");
    SendTo(input, again, "key Return");
    std::string inner;
    ASSERT_TRUE(WaitFor([&] { return !(inner = WindowStartingWith("inner")).empty(); }, 60s)) << ReadFile(log);
    ASSERT_TRUE(WaitForKeyboardIn(inner)) << ReadFile(log);

    // The save dialog at the last export's type, "waltz.mid" typed: a MIDI file, no numbered files.
    SendTo(input, inner, "key ctrl+e");
    const std::string save = WaitForKeyboard("Export Sound");
    ASSERT_FALSE(save.empty()) << ReadFile(log);
    SendTo(input, save, "key ctrl+a");
    SendTo(input, save, "type --delay 40 'waltz.mid'");
    Screenshot("names-save-typed");
    SendTo(input, save, "key Return");
    ASSERT_TRUE(WaitForExportEnd({folder + "/sub/waltz.mid"}, inner)) << ReadFile(log);
    EXPECT_NE(RunCommand("midicsv '" + folder + "/sub/waltz.mid' 2>&1").find("Header, "), std::string::npos);
    for (const auto& entry : fs::directory_iterator(folder + "/sub"))
        EXPECT_EQ(entry.path().filename().string().find("waltz.mid "), std::string::npos) << entry.path();
    EXPECT_FALSE(HasWindow("Export Settings"));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// In the document window: a slice at each hit, File > Export as an Akai program, and the one
// program the save dialog lists chosen. Screenshots named from `shots`.
void ChooseTheListsOneAkaiProgram(CXInput& input, const std::string& document, const std::string& shots,
                                  const std::string& log)
{
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    SendTo(input, document, "key 6");
    SendTo(input, document, "key ctrl+e");
    const std::string dialog = WaitForKeyboard("Export Sound");
    ASSERT_FALSE(dialog.empty()) << ReadFile(log);
    // The Akai program type (two below WAV), then the list's one program (below "../").
    SendTo(input, dialog, "key --delay 80 F4 Down Down Return");
    SendTo(input, dialog, "key --delay 80 Down Down");
    Screenshot(shots + "-chosen");
    SendTo(input, dialog, "key Return");
}

// A click on a question's second button from the right (Replace, or Replace All beside it where
// the question asks for a set; Return would answer Cancel).
bool ClickSecondButtonFromTheRight(CXInput& input, const std::string& question)
{
    TPlace asking;
    if (!WindowPlace(question, asking))
        return false;
    input.Run("mousemove --window " + question + " " + std::to_string(asking.width - 152) + " " +
              std::to_string(asking.height - 24) + " click 1");
    input.Wait();
    return true;
}

// The document exported under the proposed name: Ctrl+E and the save dialog's Return. The settings
// dialog that comes then, or nothing when a dialog never came.
std::string OpenExportSettings(CXInput& input, const std::string& document)
{
    SendTo(input, document, "key ctrl+e");
    const std::string dialog = WaitForKeyboard("Export Sound");
    if (dialog.empty())
        return {};
    SendTo(input, dialog, "key Return");
    return WaitForKeyboard("Export Settings");
}

// The same, then Replace (the window named from `replacing` asks) and the export settings' OK.
void ExportOverTheListsOneAkaiProgram(CXInput& input, const std::string& document, const std::string& replacing,
                                      const std::string& shots, const std::string& log)
{
    ASSERT_NO_FATAL_FAILURE(ChooseTheListsOneAkaiProgram(input, document, shots, log));
    const std::string replace = WaitForKeyboard(replacing);
    ASSERT_FALSE(replace.empty()) << ReadFile(log);
    Screenshot(shots + "-replace");
    ASSERT_TRUE(ClickSecondButtonFromTheRight(input, replace));
    const std::string settings = WaitForKeyboard("Export Settings");
    ASSERT_FALSE(settings.empty()) << ReadFile(log);
    SendTo(input, settings, "key Return");
}

// An Akai program whose name holds bytes that are no UTF-8, chosen in the save dialog's list where
// an earlier program of that name lies: every zone of the new program names one of the samples
// written beside it, each a different one.
TEST(ProgramScreen, AnAkaiProgramOfAnyNameNamesTheSamplesWrittenBesideIt)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string folder = Home() + "/akai";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string beat = folder + "/beat.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 '" + beat +
                           "' synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string name = "Kit" + std::string(9, '\x81');
    const std::string programFile = folder + "/" + name + ".akp";
    std::ofstream(programFile) << "an earlier program";
    const std::string log = Home() + "/akai.log";
    CProgram program({beat}, log);
    CXInput input;
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("beat")).empty(); }, 60s)) << ReadFile(log);
    ASSERT_NO_FATAL_FAILURE(ExportOverTheListsOneAkaiProgram(input, document, "\u201CKit", "akai-any-name", log));
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(programFile).substr(8, 4) == "APRG" && ExportEnded({programFile}, document); }, 120s))
        << ReadFile(log);
    Screenshot("akai-any-name-exported");
    EXPECT_FALSE(HasWindow("Couldn.t export.*"));

    std::vector<std::string> samples;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".wav" && entry.path().filename() != "beat.wav")
            samples.push_back(entry.path().filename().string());
    std::sort(samples.begin(), samples.end());
    const std::vector<std::string> zones = NSTestSupport::ProgramSampleFiles(programFile);
    EXPECT_EQ(zones.size(), 8u);
    EXPECT_EQ(zones, samples);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// The name chosen in the Export dialog, a link a third user planted in a folder shared by users
// (mode 1777, the program's user its owner): the export is refused with the permission words in
// its alert as the save dialog closes, before any question or the settings, and nothing is written
// where the link leads nor beside it.
TEST(ProgramScreen, AChosenNameAnotherUserLinkedInASharedFolderIsRefusedWithItsAlert)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string share = Home() + "/share", victim = Home() + "/victim";
    for (const std::string& folder : {share, victim}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::permissions(share, fs::perms(01777));
    const std::string beat = share + "/beat.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 '" + beat +
                           "' synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    std::ofstream(victim + "/kit.akp") << "the victim's program";
    fs::create_symlink(victim + "/kit.akp", share + "/kit.akp");
    ASSERT_EQ(::lchown((share + "/kit.akp").c_str(), 1, 1), 0);
    const std::string log = Home() + "/planted.log";
    CProgram program({beat}, log);
    CXInput input;
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("beat")).empty(); }, 60s)) << ReadFile(log);
    ASSERT_NO_FATAL_FAILURE(ChooseTheListsOneAkaiProgram(input, document, "planted-link", log));
    const std::string alert = WaitForKeyboard("Couldn\u2019t export file");
    ASSERT_FALSE(alert.empty()) << ReadFile(log);
    EXPECT_EQ(WindowName(alert), "Couldn\u2019t export file \u201Ckit.akp\u201D!\n");
    Screenshot("planted-link-refused");
    EXPECT_FALSE(HasWindow("\u201Ckit.*"));
    EXPECT_FALSE(HasWindow("Export Settings"));
    EXPECT_EQ(ReadFile(victim + "/kit.akp"), "the victim's program");
    EXPECT_EQ(std::distance(fs::directory_iterator(victim), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(share), fs::directory_iterator()), 2);
    SendTo(input, alert, "key Return");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// A per-slice export of a long loop over an older, larger set, started with the settings dialog's
// Return and Replace All: the progress window's stop button, and once Escape in it, end the export
// where it is. The slices written up to then are in place, the older files from there on are left,
// and the program goes on. The program is held (SIGSTOP) while its progress delay passes and while
// the press is made, so that the press comes while the export runs, however fast or busy the
// machine.
TEST(ProgramScreen, TheProgressWindowsStopEndsAnExportStartedFromTheSettingsDialog)
{
    for (const char* tool : {"xdotool", "sox", "soxi", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    // 96 kHz and 24 bits: more work for each slice.
    ASSERT_NO_FATAL_FAILURE(SeedPreferences(true, true, 96000));
    const std::string folder = Home() + "/stopping";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // 480 hits of seeded noise, half a second apart: four minutes, a slice at each hit.
    constexpr uint32_t kHits = 480;
    const std::string loop = folder + "/long.wav";
    ASSERT_EQ(
        std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat " +
                     std::to_string(kHits - 1) + " > /dev/null 2>&1")
                        .c_str()),
        0);
    const auto slice = [&](uint32_t n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03u", n);
        return folder + "/long " + number + ".wav";
    };
    const std::string log = Home() + "/stopping.log";
    CProgram program({loop}, log);
    CXInput input;
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("long")).empty(); }, 120s)) << ReadFile(log);
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    SendTo(input, document, "key 6"); // a slice at each hit
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the stop button");
        for (uint32_t n = 1; n <= kHits + 2; ++n)
            std::ofstream(slice(n)) << "older " << n;
        ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
        const std::string settings = OpenExportSettings(input, document);
        ASSERT_FALSE(settings.empty()) << ReadFile(log);
        SendTo(input, settings, "key Return");
        // "Replace All", over the first older slice.
        const std::string replace = WaitForKeyboard("The file already exists");
        ASSERT_FALSE(replace.empty()) << ReadFile(log);
        // The program held from the click on, its window brought up once the export holds its
        // first file open, and let go once more to draw it.
        program.Signal(SIGSTOP);
        ASSERT_TRUE(ClickSecondButtonFromTheRight(input, replace));
        const auto writing = [&] { return !NSTestSupport::SaveTemporaries(folder, program.GetPid()).empty(); };
        int32_t x = 0, y = 0;
        ASSERT_TRUE(ShowHeldProgressWindow(program, writing, "Export", x, y, std::chrono::steady_clock::now() + 120s))
            << (writing() ? "" : "the export never began\n") << ReadFile(log);
        program.RunFor(2ms);
        Screenshot(escape ? "export-escape" : "export-stop");
        const std::string progress = RunCommand("xdotool search --onlyvisible --name '^Export$' | head -1");
        ASSERT_FALSE(progress.empty());
        if (escape)
            SendTo(input, progress.substr(0, progress.find('\n')), "key Escape");
        else // the stop button's middle, as the window's template places it
            input.Run("mousemove " + std::to_string(x + 331) + " " + std::to_string(y + 77) + " click 1");
        input.Wait();
        program.Signal(SIGCONT);
        EXPECT_TRUE(WaitFor([&] { return !HasWindow("Export") && FocusedWindow() == document; }, 60s))
            << "the export ran on";
        Screenshot(escape ? "export-escaped" : "export-stopped");
        EXPECT_FALSE(HasWindow("Couldn.t export.*"));
        EXPECT_TRUE(program.IsRunning()) << ReadFile(log);

        // New slices up to where the stop came, then the older files.
        uint32_t written = 0;
        while (written < kHits && ReadFile(slice(written + 1)).rfind("RIFF", 0) == 0)
            ++written;
        EXPECT_LT(written, kHits / 2) << "the export ran on after the stop";
        if (written > 0) {
            EXPECT_EQ(RunCommand("soxi -t '" + slice(written) + "'"), "wav\n");
            EXPECT_EQ(RunCommand("soxi -r '" + slice(written) + "'"), "96000\n");
        }
        size_t older = 0;
        for (uint32_t n = written + 1; n <= kHits + 2; ++n)
            older += ReadFile(slice(n)) == "older " + std::to_string(n) ? 1 : 0;
        EXPECT_EQ(older, kHits + 2 - written);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, kHits + 3) << "a temporary was left";
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
    fs::remove_all(folder);
}

// Two end signals, one right after the other, while a per-slice export over an older, larger set
// writes its slices: the program ends by a signal, no temporary is left under any name, and each
// file is its older one or a whole new slice.
TEST(ProgramScreen, TwoEndSignalsDuringAnExportLeaveNoTemporaryAndEachSliceOldOrWhole)
{
    for (const char* tool : {"xdotool", "sox", "soxi"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences(true, true, 96000));
    const std::string folder = Home() + "/two-signals";
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr uint32_t kHits = 240;
    const std::string loop = folder + "/long.wav";
    ASSERT_EQ(
        std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat " +
                     std::to_string(kHits - 1) + " > /dev/null 2>&1")
                        .c_str()),
        0);
    const auto slice = [&](uint32_t n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03u", n);
        return folder + "/long " + number + ".wav";
    };
    for (uint32_t n = 1; n <= kHits + 2; ++n)
        std::ofstream(slice(n)) << "older " << n;
    const std::string log = Home() + "/two-signals.log";
    CProgram program({loop}, log);
    CXInput input;
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("long")).empty(); }, 120s)) << ReadFile(log);
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    SendTo(input, document, "key 6"); // a slice at each hit
    const std::string settings = OpenExportSettings(input, document);
    ASSERT_FALSE(settings.empty()) << ReadFile(log);
    SendTo(input, settings, "key Return");
    // "Replace All", over the first older slice.
    const std::string replace = WaitForKeyboard("The file already exists");
    ASSERT_FALSE(replace.empty()) << ReadFile(log);
    ASSERT_TRUE(ClickSecondButtonFromTheRight(input, replace));
    // Some slices written and held, with their temporaries (without a name where the disk has such
    // files, else under one).
    const auto temporaries = [&] { return NSTestSupport::SaveTemporaries(folder, program.GetPid()).size(); };
    ASSERT_TRUE(WaitFor([&] { return temporaries() >= 3 || !program.IsRunning(); }, 120s)) << ReadFile(log);
    // Both come while the program is held, so that the second comes before it took the first, however
    // long this process waits between the two.
    program.Signal(SIGSTOP);
    program.Signal(SIGTERM);
    program.Signal(SIGINT);
    program.Signal(SIGCONT);
    const int status = program.Wait(60000ms);
    EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGINT) << status << "\n" << ReadFile(log);

    size_t files = 0, older = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(entry.path().filename().string().find(".arkel-save"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, kHits + 3) << "a temporary was left";
    for (uint32_t n = 1; n <= kHits + 2; ++n) {
        const std::string bytes = ReadFile(slice(n));
        if (bytes == "older " + std::to_string(n)) {
            ++older;
            continue;
        }
        // A whole WAV file: its RIFF size is the file's, and sox reads every frame its header counts.
        ASSERT_GE(bytes.size(), 8u) << slice(n);
        uint32_t riff = 0;
        std::memcpy(&riff, bytes.data() + 4, 4);
        EXPECT_EQ(bytes.rfind("RIFF", 0), 0u) << slice(n);
        EXPECT_EQ(uint64_t(riff) + 8, bytes.size()) << slice(n);
        EXPECT_EQ(RunCommand("soxi -r '" + slice(n) + "'"), "96000\n") << slice(n);
    }
    EXPECT_GT(older, 0u) << "the export was done before the signals";
    fs::remove_all(folder);
}

// A loop whose first hit lies 346 frames in: the opening asks whether the loop begins there, and
// Yes makes the first slice of the per-slice export the first hit's; with the preference on the
// loop begins there unasked. The one bar of "Set "Bars" to 1 in new documents" changes neither.
TEST(ProgramScreen, ALoopWhoseFirstHitComesLateBeginsThereWhenTheUserSaysSo)
{
    for (const char* tool : {"xdotool", "sox", "soxi", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    const std::string folder = Home() + "/late";
    for (const auto& [preference, oneBar] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(preference ? "the preference on" : "asked") + (oneBar ? ", one bar" : ""));
        const std::string shot = oneBar ? "-one-bar" : "";
        ASSERT_NO_FATAL_FAILURE(SeedPreferences(preference, oneBar));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Eight hits half a second apart, the first 346 frames in.
        const std::string loop = folder + "/late.wav";
        ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                               " synth 0.05 sine 200 fade 0 0.05 0.04 pad 0 0.45 repeat 7 pad 346s 0 > /dev/null 2>&1")
                                  .c_str()),
                  0);
        const std::string log = Home() + "/late.log";
        CProgram program({loop}, log);
        CXInput input;
        if (!preference) {
            // The question, an alert without a title, comes before the document's window: Return
            // answers Yes.
            std::string question;
            ASSERT_TRUE(WaitFor([&] { return !(question = UntitledWindow()).empty(); }, 60s)) << ReadFile(log);
            ASSERT_TRUE(WaitForKeyboardIn(question)) << ReadFile(log);
            Screenshot("late-question" + shot);
            EXPECT_FALSE(HasWindow("late"));
            SendTo(input, question, "key Return");
        }
        std::string document;
        ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("late")).empty(); }, 60s)) << ReadFile(log);
        // A question up would have the keyboard.
        ASSERT_TRUE(WaitForKeyboardIn(document)) << "no question, or no second one " << ReadFile(log);
        EXPECT_TRUE(UntitledWindow().empty()) << "no question, or no second one";
        Screenshot((preference ? "late-unasked" : "late-opened") + shot);

        // Sensitivity 40, then Export: two bars in the no-length dialog (the one bar needs none),
        // the proposed name, the settings.
        SendTo(input, document, "key 4");
        SendTo(input, document, "key ctrl+e");
        if (!oneBar) {
            const std::string length = WaitForKeyboard("Tavorin");
            ASSERT_FALSE(length.empty()) << "no length dialog " << ReadFile(log);
            SendTo(input, length, "type 2");
            SendTo(input, length, "key Return");
        }
        const std::string dialog = WaitForKeyboard("Export Sound");
        ASSERT_FALSE(dialog.empty()) << ReadFile(log);
        SendTo(input, dialog, "key Return");
        const std::string settings = WaitForKeyboard("Export Settings");
        ASSERT_FALSE(settings.empty()) << ReadFile(log);
        SendTo(input, settings, "key Return");
        const std::string first = folder + "/late 001.wav";
        ASSERT_TRUE(WaitForExportEnd({folder + "/late 008.wav"}, document)) << ReadFile(log);
        // The first slice is the first hit's, as long as the next one's, not a sliver before the hit.
        const long frames = std::stol("0" + RunCommand("soxi -s '" + first + "'"));
        EXPECT_NEAR(frames, std::stol("0" + RunCommand("soxi -s '" + folder + "/late 002.wav'")), 64);
        EXPECT_GE(frames, 22050) << "the first slice is a sliver before the hit";
        EXPECT_FALSE(fs::exists(folder + "/late 009.wav"));

        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
    }
}

// The window manager's close box on the only document window: the blank window takes its place,
// with the program's icon and the drop hint, and the program goes on.
TEST(ProgramScreen, ClosingTheLastWindowBringsTheBlankWindowBack)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string loop = Home() + "/closing.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 1 noise > /dev/null 2>&1").c_str()), 0);
    const std::string log = Home() + "/closing.log";
    CProgram program({loop}, log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return FindWindow("closing", x, y); }, 60s)) << ReadFile(log);
    NSXDisplayTest::TScreenShot before;
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(before = Screenshot("closing-opened")) > 2000; }, 60s));
    const std::string id = RunCommand("xdotool search --onlyvisible --name '^closing$' | head -1");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(NSXDisplayTest::RequestWindowClose(std::stoull(id)));
    ASSERT_TRUE(WaitFor([] { return HasWindow("Untitled") && !HasWindow("closing"); }, 60s)) << ReadFile(log);
    int32_t bx = 0, by = 0;
    ASSERT_TRUE(FindWindow("Untitled", bx, by));
    // The program's icon (256 pixels square) stands on the window's face, whose colour the
    // content's bottom-left corner shows, once the window drew itself: until then the screen
    // shows what was there before, the closed window.
    const auto iconShown = [&] {
        const NSXDisplayTest::TScreenShot screen = Screenshot("blank-again");
        if (screen.Region(bx, by, 1000, 500) == before.Region(bx, by, 1000, 500))
            return false;
        const uint32_t face = screen.At(bx + 4, by + 500);
        size_t other = 0;
        for (int32_t dy = 30; dy < 500; ++dy)
            for (int32_t dx = 0; dx < 1000; ++dx)
                if (screen.At(bx + dx, by + dy) != face)
                    ++other;
        return face != 0 && other > 20000;
    };
    EXPECT_TRUE(WaitFor(iconShown, 60s));
    EXPECT_EQ(CountWindows(), 1u);
    EXPECT_TRUE(program.IsRunning());
}

// The second toolbar's Sens fader and what it shows of the document, as the screen shows them, in
// the document window whose content's top left is at (x, y): the fader inside the dotted frame it
// draws round itself once it has the keyboard, its thumb (11 pixels along, at 0 the first), and the
// sensitivity's number with the count of slices beside it, up to the next separator.
struct TSensOnScreen
{
    static constexpr int32_t kFaderLeft = 45, kTop = 70, kFaderWidth = 124, kHeight = 23;
    static constexpr int32_t kThumbAtZero = 47, kThumbWidth = 11;
    static constexpr int32_t kShownLeft = 170, kShownWidth = 102;
    int32_t x{0};
    int32_t y{0};

    NSXDisplayTest::TRegion Fader(const NSXDisplayTest::TScreenShot& shot) const
    {
        return shot.Region(x + kFaderLeft, y + kTop, kFaderWidth, kHeight);
    }
    // The document's sensitivity as the toolbar draws it.
    NSXDisplayTest::TRegion Shown(const NSXDisplayTest::TScreenShot& shot) const
    {
        return shot.Region(x + kShownLeft, y + kTop, kShownWidth, kHeight);
    }
    // The thumb let go, as a shot with the fader at 0 shows it.
    NSXDisplayTest::TRegion ThumbAtZero(const NSXDisplayTest::TScreenShot& shot) const
    {
        return shot.Region(x + kThumbAtZero, y + kTop, kThumbWidth, kHeight);
    }
    // Where the thumb (as ThumbAtZero gave it) stands let go, from the content's left; -1 when it
    // shows nowhere (held, it is drawn pressed).
    int32_t ThumbAt(const NSXDisplayTest::TScreenShot& shot, const NSXDisplayTest::TRegion& thumb) const
    {
        int64_t at = 0, top = 0;
        return shot.Find(thumb, x + kFaderLeft, y + kTop, kFaderWidth, kHeight, at, top) ? int32_t(at - x) : -1;
    }
    // xdotool's words for a drag of the thumb from 0 to about 45 (the channel runs about 110 pixels
    // for 0 to 99), then the pointer away from the fader, so that no tooltip covers it.
    std::string DragFromZero() const
    {
        const int32_t row = y + kTop + kHeight / 2, start = x + kThumbAtZero + kThumbWidth / 2;
        std::string drag = "mousemove --sync " + std::to_string(start) + " " + std::to_string(row) + " mousedown 1";
        for (int32_t step = 1; step <= 6; ++step)
            drag += " mousemove --sync " + std::to_string(start + step * 8) + " " + std::to_string(row);
        return drag + " mouseup 1 mousemove --sync " + std::to_string(x + 600) + " " + std::to_string(y + 400);
    }
};

// The Sens fader dragged with the mouse keeps the keyboard, and the Edit menu and its keys still
// reach the document: Ctrl+Z puts the fader back at 0, Ctrl+Y forward again, and Edit > Undo, shown
// enabled with the step's name, back once more. What the document holds is read from the screen as
// the toolbar draws it: the fader (its thumb found by its picture, which it has only when let go),
// and the sensitivity's number with the count of slices beside it.
TEST(ProgramScreen, AfterASensFaderDragUndoReachesTheDocument)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string loop = Home() + "/faded.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                           " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string log = Home() + "/faded.log";
    CProgram program({loop}, log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return FindWindow("faded", x, y); }, 60s)) << ReadFile(log);
    NSXDisplayTest::TScreenShot screen;
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(screen = Screenshot("fader-opened")) > 2000; }, 60s));
    const std::string window = WindowStartingWith("faded");
    ASSERT_FALSE(window.empty());
    CXInput input;

    using NSXDisplayTest::TRegion;
    const TSensOnScreen sens{x, y};
    const TRegion faderAtZero = sens.Fader(screen), shownAtZero = sens.Shown(screen);
    const TRegion thumb = sens.ThumbAtZero(screen);
    ASSERT_EQ(sens.ThumbAt(screen, thumb), TSensOnScreen::kThumbAtZero) << "no fader thumb at 0 on the screen";
    // The whole state: the fader and what the toolbar shows of the document.
    const auto showsAsAt = [&](const std::string& name, const TRegion& faderThen, const TRegion& shownThen) {
        const NSXDisplayTest::TScreenShot shot = Screenshot(name);
        return sens.Fader(shot) == faderThen && sens.Shown(shot) == shownThen;
    };

    input.Run(sens.DragFromZero());
    input.Wait();
    // The program took the whole drag once the thumb shows let go away from 0, with the document's
    // new sensitivity drawn beside it.
    int32_t moved = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            screen = Screenshot("fader-dragged");
            moved = sens.ThumbAt(screen, thumb);
            return moved > TSensOnScreen::kThumbAtZero + 30 && sens.Shown(screen) != shownAtZero;
        },
        60s))
        << moved;
    const TRegion faderDragged = sens.Fader(screen), shownDragged = sens.Shown(screen);

    // Ctrl+Z and Ctrl+Y, the keyboard still the fader's.
    SendTo(input, window, "key ctrl+z");
    EXPECT_TRUE(WaitFor([&] { return showsAsAt("fader-ctrl-z", faderAtZero, shownAtZero); }, 60s))
        << "Ctrl+Z left the fader";
    SendTo(input, window, "key ctrl+y");
    EXPECT_TRUE(WaitFor([&] { return showsAsAt("fader-ctrl-y", faderDragged, shownDragged); }, 60s))
        << "Ctrl+Y left the fader";

    // Edit > Undo: the menu's first item, named after the step and drawn enabled (black text, not
    // the embossed grey of a disabled item).
    const NSXDisplayTest::TScreenShot beforeMenu = Screenshot("fader-before-menu");
    input.Run("mousemove --sync " + std::to_string(x + 61) + " " + std::to_string(y + 10) + " click 1");
    input.Wait();
    TMenu edit;
    ASSERT_TRUE(WaitForMenu(beforeMenu, "fader-edit-menu", edit)) << "no Edit menu";
    EXPECT_GT(DarkPixels(edit, 4, 2, edit.place.width - 4, 20), 150u) << "Undo is not enabled";
    input.Run("mousemove --sync " + std::to_string(edit.place.x + 60) + " " + std::to_string(edit.place.y + 11) +
              " click 1 mousemove --sync " + std::to_string(x + 600) + " " + std::to_string(y + 400));
    input.Wait();
    EXPECT_TRUE(WaitFor([&] { return showsAsAt("fader-edit-undo", faderAtZero, shownAtZero); }, 60s))
        << "Edit > Undo left the fader";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// The export settings dialog's OK closes it and starts an export that holds the program until its
// progress window shows, 3 s on: the dialog is off the screen before then, the document window
// drawn again where the dialog stood. The program is held (SIGSTOP) a moment after the dialog's
// window went, and the screen where the dialog stood is compared with the same place before the
// export began; held on past the progress window's delay, it then shows that window, whose Escape
// stops the export.
TEST(ProgramScreen, TheSettingsDialogLeavesTheScreenBeforeTheExportItsOKStarts)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    // 96 kHz and 24 bits over four minutes of slices: far more than the progress window's delay.
    ASSERT_NO_FATAL_FAILURE(SeedPreferences(true, true, 96000));
    const std::string folder = Home() + "/settings-gone";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string loop = folder + "/long.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                           " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 479 > /dev/null 2>&1")
                              .c_str()),
              0);
    const std::string log = Home() + "/settings-gone.log";
    CProgram program({loop}, log);
    CXInput input;
    input.Run("mousemove --sync 1270 1010"); // no tooltip comes and goes meanwhile
    input.Wait();
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("long")).empty(); }, 120s)) << ReadFile(log);
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindWindow("long", x, y));
    // A slice at each hit: the document took the key once the toolbar shows the new sensitivity,
    // drawn with the slices in one picture.
    const TSensOnScreen sens{x, y};
    NSXDisplayTest::TScreenShot before;
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(before = Screenshot("settings-opened")) > 2000; }, 120s));
    const NSXDisplayTest::TRegion sensitivityBefore = sens.Shown(before);
    SendTo(input, document, "key 6");
    ASSERT_TRUE(WaitFor([&] { return sens.Shown(before = Screenshot("settings-before")) != sensitivityBefore; }, 60s))
        << "the sensitivity never changed";

    const std::string settings = OpenExportSettings(input, document);
    ASSERT_FALSE(settings.empty()) << ReadFile(log);
    TPlace place;
    ASSERT_TRUE(WindowPlace(settings, place));
    // The share of the dialog's place that shows what was there before the export began.
    const auto sameAsBefore = [&](const NSXDisplayTest::TScreenShot& screen) {
        size_t same = 0;
        for (int32_t dy = 0; dy < place.height; ++dy)
            for (int32_t dx = 0; dx < place.width; ++dx)
                same += screen.At(place.x + dx, place.y + dy) == before.At(place.x + dx, place.y + dy) ? 1 : 0;
        return double(same) / double(std::max(place.width * place.height, 1));
    };
    // Drawn whole once drawn at all: until then the screen shows what lay under the dialog.
    ASSERT_TRUE(WaitFor([&] { return sameAsBefore(Screenshot("settings-up")) < 0.5; }, 60s))
        << "the dialog does not show where it stands";

    // Held once the export has begun (its first file is being written beside the loop, without a
    // name where the disk has such files): by then the dialog must be gone from the screen.
    SendTo(input, settings, "key Return");
    const auto exportBegun = [&] {
        if (!NSTestSupport::UnnamedFileSizes(folder, program.GetPid()).empty())
            return true;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "long.wav")
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(exportBegun, 120s)) << ReadFile(log);
    program.Signal(SIGSTOP);
    const bool progressShown = HasWindow("Export");
    const NSXDisplayTest::TScreenShot after = Screenshot("settings-gone");
    // Held past the progress window's delay (3 s of the clock, which runs on while the program is
    // held), so that it comes however fast the export runs.
    std::this_thread::sleep_for(3500ms);
    program.Signal(SIGCONT);
    ASSERT_FALSE(progressShown) << "the progress window showed before the screen was read";
    EXPECT_GT(sameAsBefore(after), 0.98) << "the dialog stayed on the screen";

    // The progress window comes, and its Escape stops the export.
    const std::string progress = WaitForKeyboard("Export\n");
    ASSERT_FALSE(progress.empty()) << ReadFile(log);
    Screenshot("settings-progress");
    SendTo(input, progress, "key Escape");
    EXPECT_TRUE(WaitFor([] { return !HasWindow("Export"); }, 60s)) << "the export ran on";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
    fs::remove_all(folder);
}

// Process > Remove DC on a long loop (forty minutes; five under the sanitizers, which run ten
// times slower) spends seconds committing its result: Escape or a click on Cancel while the
// progress window shows the full bar (the commit), given while the program is held (SIGSTOP) so
// that it lands before the sample is exchanged, ends the process with the document as it was:
// the Edit menu offers no step to undo. Let run, the process makes its step ("Undo Remove DC").
TEST(ProgramScreen, CancelWhileRemoveDCCommitsLeavesNoStep)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
#if defined(__SANITIZE_ADDRESS__)
    constexpr int32_t kMinutes = 5;
#else
    constexpr int32_t kMinutes = 40;
#endif
    const std::string loop = Home() + "/long-dc.wav";
    ASSERT_EQ(
        std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat " +
                     std::to_string(kMinutes * 120 - 1) + " > /dev/null 2>&1")
                        .c_str()),
        0);
    const std::string log = Home() + "/long-dc.log";
    CProgram program({loop}, log);
    CXInput input;
    input.Run("mousemove --sync 1270 1010"); // no tooltip comes and goes meanwhile
    input.Wait();
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("long-dc")).empty(); }, 300s)) << ReadFile(log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindWindow(WindowName(document).substr(0, WindowName(document).size() - 1), x, y));
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(Screenshot("dc-opened")) > 2000; }, 300s));

    // Pixels of the progress window, from its place: the bar's row (its fill runs 21 to 273 across
    // in segments, the last one drawn only once the bar is full) read alone, and the dark text of
    // the Cancel button (grey when disabled).
    constexpr uint32_t kBarFill = 0x0A246A;
    constexpr uint32_t kDialogFace = 0xD4D0C8;
    const auto barRow = [](int32_t px, int32_t py) {
        std::vector<uint32_t> row;
        std::istringstream lines(RunCommand("import -window root -crop 280x1+" + std::to_string(px) + "+" +
                                            std::to_string(py + 75) + " -depth 8 txt:- 2>/dev/null"));
        for (std::string line; std::getline(lines, line);)
            if (const size_t hash = line.find('#'); hash != std::string::npos && line[0] != '#')
                row.push_back(uint32_t(std::stoul(line.substr(hash + 1, 6), nullptr, 16)));
        return row;
    };
    const auto filledAt = [&](const std::vector<uint32_t>& row, size_t along) {
        return along < row.size() && row[along] == kBarFill;
    };
    const auto cancelTextPixels = [](const NSXDisplayTest::TScreenShot& screen, int32_t px, int32_t py) {
        size_t dark = 0;
        for (int32_t dy = 68; dy < 86; ++dy)
            for (int32_t dx = 305; dx < 357; ++dx)
                dark += (screen.At(px + dx, py + dy) & 0xFFFFFF) < 0x404040 ? 1 : 0;
        return dark;
    };
    // Edit > Undo, the menu's first item: enabled (black text) only when there is a step to undo.
    // The menu is closed again before the answer.
    const auto undoOffered = [&](const std::string& name, bool& offered) {
        TMenu edit;
        ASSERT_TRUE(OpenMenuAt(input, x + 61, y + 10, name, edit)) << "no Edit menu";
        offered = DarkPixels(edit, 4, 2, edit.place.width - 4, 20) > 150;
        input.Run("key Escape");
        input.Wait();
        ASSERT_TRUE(WaitForMenuGone(document)) << "the Edit menu stayed";
    };
    bool offered = true;
    ASSERT_NO_FATAL_FAILURE(undoOffered("dc-edit-menu-before", offered));
    ASSERT_FALSE(offered);
    // The Process menu is open while its title shows selected.
    constexpr uint32_t kSelectedTitle = 0x0A246A;
    const auto processMenuOpen = [&](const std::string& name) {
        const NSXDisplayTest::TScreenShot screen = Screenshot(name);
        size_t selected = 0;
        for (int32_t dy = 2; dy < 18; ++dy)
            for (int32_t dx = 138; dx < 188; ++dx)
                selected += (screen.At(x + dx, y + dy) & 0xFFFFFF) == kSelectedTitle ? 1 : 0;
        return selected > 200;
    };

    enum class EWay { kEscape, kCancelButton, kNone };
    for (const EWay way : {EWay::kEscape, EWay::kCancelButton, EWay::kNone}) {
        const std::string tag = way == EWay::kEscape ? "escape" : way == EWay::kCancelButton ? "button" : "run";
        SCOPED_TRACE(tag);
        // Remove DC is chosen with the keys once the menu shows (on a busy machine the program
        // may take a while to open it). The menu has the keyboard: its key goes where the focus
        // is, as a user's does (focusing the document first would close the menu).
        const NSXDisplayTest::TScreenShot beforeMenu = Screenshot("dc-before-process-menu-" + tag);
        SendTo(input, document, "key alt+p");
        TMenu process;
        ASSERT_TRUE(WaitForMenu(beforeMenu, "dc-process-menu-" + tag, process, 120s))
            << "the Process menu never opened";
        // Held from here on and let go a moment at a time: the window is brought up once the
        // process has begun (the menu is gone), and the moments get shorter as the bar fills,
        // until the window shows its full bar: the result is being committed.
        program.Signal(SIGSTOP);
        input.Run("key d");
        input.Wait();
        const auto end = std::chrono::steady_clock::now() + 300s;
        int32_t px = 0, py = 0;
        if (!ShowHeldProgressWindow(
                program, [] { return UntitledWindow().empty(); }, "Remove DC", px, py, end)) {
            const bool menuOpen = processMenuOpen("dc-never-came-" + tag);
            program.Signal(SIGCONT);
            FAIL() << "the progress window never came" << (menuOpen ? "; the menu is open" : "") << "\n"
                   << RunCommand("xwininfo -root -tree 2>&1 | head -60");
        }
        if (way == EWay::kNone) {
            // Let run, the process ends by itself and leaves its step.
            program.Signal(SIGCONT);
            EXPECT_TRUE(WaitFor([&] { return !HasWindow("Remove DC") && FocusedWindow() == document; }, 300s));
            ASSERT_NO_FATAL_FAILURE(undoOffered("dc-edit-menu-" + tag, offered));
            EXPECT_TRUE(offered) << "the process made no step";
            break;
        }
        std::vector<uint32_t> row = barRow(px, py);
        while (!filledAt(row, 272) && std::chrono::steady_clock::now() < end) {
            const bool drawn = row.size() > 5 && row[5] == kDialogFace;
            program.RunFor(!drawn ? 10ms : filledAt(row, 240) ? 20ms : 100ms);
            row = barRow(px, py);
        }
        ASSERT_TRUE(filledAt(row, 272)) << "the bar never filled";
        const NSXDisplayTest::TScreenShot screen = Screenshot("dc-committing-" + tag);
        ASSERT_GT(cancelTextPixels(screen, px, py), 20u) << "Cancel is not offered";
        const std::string progress = RunCommand("xdotool search --onlyvisible --name '^Remove DC$' | head -1");
        ASSERT_FALSE(progress.empty());
        if (way == EWay::kEscape)
            SendTo(input, progress.substr(0, progress.find('\n')), "key Escape");
        else
            input.Run("mousemove --sync " + std::to_string(px + 331) + " " + std::to_string(py + 77) + " click 1");
        input.Wait();
        program.Signal(SIGCONT);
        EXPECT_TRUE(WaitFor([&] { return !HasWindow("Remove DC") && FocusedWindow() == document; }, 120s))
            << "the process ran on";
        Screenshot("dc-cancelled-" + tag);
        ASSERT_NO_FATAL_FAILURE(undoOffered("dc-edit-menu-" + tag, offered));
        EXPECT_FALSE(offered) << "the cancelled process made its step";
        EXPECT_TRUE(program.IsRunning()) << ReadFile(log);
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// With a Russian layout in force as the program starts, alone or beside US and in use, the keys
// that carry O, Z and E on a Latin keyboard are the program's shortcuts: Ctrl with them opens the
// Open dialog and undoes a drag of the Sens fader (its number and the slice count drawn as before
// it), Alt with E opens the Edit menu below its title. The keys are the Cyrillic letters on them, as
// a Russian user presses them.
TEST(ProgramScreen, AtAStartInARussianLayoutTheShortcutsAreTheKeysOfTheirLatinLetters)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string loop = Home() + "/russian.wav";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop +
                           " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1")
                              .c_str()),
              0);
    struct TStart
    {
        const char* fLayout;
        int fGroup;
        const char* fTag;
    } const starts[] = {{"ru", 0, "ru"}, {"us,ru", 1, "us-ru"}};
    for (const TStart& start : starts) {
        SCOPED_TRACE(start.fLayout);
        const std::string tag = start.fTag;
        NSXDisplayTest::CKeyboardLayout keyboard(start.fLayout, start.fGroup);
        if (!keyboard.InForce())
            GTEST_SKIP() << keyboard.Why();
        const std::string log = Home() + "/russian-" + tag + ".log";
        CProgram program({loop}, log);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(WaitFor([&] { return FindWindow("russian", x, y); }, 60s)) << ReadFile(log);
        ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(Screenshot("russian-opened-" + tag)) > 2000; }, 60s));
        const std::string window = WindowStartingWith("russian");
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitForKeyboardIn(window)) << ReadFile(log);
        CXInput input;

        // Ctrl with the key of O: the Open dialog, which Escape closes.
        SendTo(input, window, "key ctrl+Cyrillic_shcha");
        const std::string open = WaitForKeyboard("Open Sound File");
        EXPECT_FALSE(open.empty()) << "Ctrl+O opened nothing";
        Screenshot("russian-open-dialog-" + tag);
        if (!open.empty())
            SendTo(input, open, "key Escape");
        ASSERT_TRUE(WaitFor([&] { return !HasWindow("Open Sound File") && FocusedWindow() == window; }, 60s));

        // Alt with the key of E: the Edit menu, a window of its own below its title, right of File.
        SendTo(input, window, "key alt+Cyrillic_u");
        std::string menu;
        EXPECT_TRUE(WaitFor([&] { return !(menu = UntitledWindow()).empty(); }, 60s)) << "Alt+E opened no menu";
        if (!menu.empty()) {
            TPlace place;
            EXPECT_TRUE(WindowPlace(menu, place));
            EXPECT_GT(place.x - x, 30) << "not the Edit menu";
            EXPECT_LT(place.x - x, 80) << "not the Edit menu";
            Screenshot("russian-edit-menu-" + tag);
            SendTo(input, menu, "key Escape");
            ASSERT_TRUE(WaitForMenuGone(window));
        }

        // Ctrl with the key of Z after a drag of the Sens fader from 0, the pointer then away from it:
        // the fader's number and the slice count beside it, drawn as a region, show what they showed
        // before the drag. The drag was taken whole once the thumb shows let go away from 0.
        const TSensOnScreen sens{x, y};
        const NSXDisplayTest::TScreenShot opened = Screenshot("russian-before-drag-" + tag);
        const NSXDisplayTest::TRegion before = sens.Shown(opened), thumb = sens.ThumbAtZero(opened);
        ASSERT_EQ(sens.ThumbAt(opened, thumb), TSensOnScreen::kThumbAtZero) << "no fader thumb at 0 on the screen";
        input.Run(sens.DragFromZero());
        input.Wait();
        ASSERT_TRUE(WaitFor(
            [&] {
                const NSXDisplayTest::TScreenShot dragged = Screenshot("russian-dragged-" + tag);
                return sens.ThumbAt(dragged, thumb) > TSensOnScreen::kThumbAtZero + 30 && sens.Shown(dragged) != before;
            },
            60s))
            << "the drag moved nothing";
        SendTo(input, window, "key ctrl+Cyrillic_ya");
        EXPECT_TRUE(WaitFor([&] { return sens.Shown(Screenshot("russian-undone-" + tag)) == before; }, 60s))
            << "Ctrl+Z undid nothing";

        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
    }
}

// Process > Remove DC on a long loop (forty minutes; five under the sanitizers) goes on past its
// point of no return with its progress window's stop drawn disabled. The program is held (SIGSTOP)
// from the menu choice on and let go a moment at a time, as CancelWhileRemoveDCCommitsLeavesNoStep
// holds it. The window comes with its stop as its active drawing (the headless library's, pixel
// for pixel); from the full bar on (the commit) the screen is looked at after every moment, until
// the stop shows as its disabled drawing while the window is still up: the commit still runs. A
// click on it then changes nothing: the process makes its step ("Undo Remove DC").
TEST(ProgramScreen, RemoveDCPastItsPointOfNoReturnShowsItsStopDisabledWhileItCommits)
{
    for (const char* tool : {"xdotool", "sox", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    const TStopDrawings drawings = DrawStopButtons();
    ASSERT_FALSE(drawings.fActive.empty());
    ASSERT_NE(drawings.fActive, drawings.fDisabled);
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
#if defined(__SANITIZE_ADDRESS__)
    constexpr int32_t kMinutes = 5;
#else
    constexpr int32_t kMinutes = 40;
#endif
    const std::string loop = Home() + "/committing-dc.wav";
    ASSERT_EQ(
        std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat " +
                     std::to_string(kMinutes * 120 - 1) + " > /dev/null 2>&1")
                        .c_str()),
        0);
    const std::string log = Home() + "/committing-dc.log";
    CProgram program({loop}, log);
    CXInput input;
    input.Run("mousemove --sync 1270 1010"); // no tooltip, and the stop is not under the pointer
    input.Wait();
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("committing-dc")).empty(); }, 300s))
        << ReadFile(log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindWindow(WindowName(document).substr(0, WindowName(document).size() - 1), x, y));
    ASSERT_TRUE(WaitFor([&] { return CountWaveformPixels(Screenshot("dc-point-opened")) > 2000; }, 300s));

    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    const NSXDisplayTest::TScreenShot beforeMenu = Screenshot("dc-point-before-menu");
    SendTo(input, document, "key alt+p");
    TMenu process;
    ASSERT_TRUE(WaitForMenu(beforeMenu, "dc-point-menu", process, 120s)) << "the Process menu never opened";
    input.Run("key d");
    input.Wait();

    // Held while the window's delay runs, then let go 2 ms at a time until the window comes, drawn
    // with its stop active.
    program.Signal(SIGSTOP);
    CHeldProgress progress(program, "Remove DC", drawings);
    ASSERT_EQ(progress.FirstShown([] { return UntitledWindow().empty(); }), "active") << ReadFile(log);
    // The bar's row read alone (its last segment is drawn only once it is full): the moments get
    // shorter as it fills, down to those of the commit, which can be short in an optimised build.
    constexpr uint32_t kBarFill = 0x0A246A;
    const auto barFilledAt = [&](int32_t along) {
        const NSXDisplayTest::TScreenShot row =
            NSXDisplayTest::TakeScreenShot(Home() + "/dc-point-bar.png", "280x1+" + std::to_string(progress.X()) + "+" +
                                                                             std::to_string(progress.Y() + 75));
        return (row.At(along, 0) & 0xFFFFFF) == kBarFill;
    };
    while (!barFilledAt(272) && progress.InTime())
        program.RunFor(barFilledAt(264) ? 2ms : barFilledAt(240) ? 20ms : 100ms);
    ASSERT_TRUE(barFilledAt(272)) << "the bar never filled";

    // The commit: the screen after every moment, until the stop shows disabled or the window goes.
    const std::vector<std::string> shown = progress.ShownUntilDisabled(2ms);
    ASSERT_EQ(shown.back(), "disabled") << "the stop was never drawn disabled while the commit ran; shown: "
                                        << ::testing::PrintToString(shown);
    progress.ClickStop(input);
    program.Signal(SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return !HasWindow("Remove DC") && FocusedWindow() == document; }, 300s));
    // Edit > Undo offered (its dark text, the menu's first item): the process made its step.
    TMenu edit;
    ASSERT_TRUE(OpenMenuAt(input, x + 61, y + 10, "dc-point-edit-menu", edit)) << "no Edit menu";
    EXPECT_GT(DarkPixels(edit, 4, 2, edit.place.width - 4, 20), 150u) << "the process made no step";
    input.Run("key Escape");
    input.Wait();
    EXPECT_TRUE(WaitForMenuGone(document));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
}

// A per-slice export (a slice at each of 480 hits) goes on past its point of no return, the last
// slice's commit that puts the slices not yet in place there, with its progress window's stop drawn
// disabled. The program is held (SIGSTOP) from the settings dialog's OK on, its window brought up
// once the export has begun, then let go a moment at a time, at a pace that follows the export's.
// The window comes with its stop as its active drawing; once the slices but the last are written
// (in place or as temporaries) and the first group of them is in place, the moments are 2 ms and
// the screen is looked at after each, until the stop shows as its disabled drawing while the
// window is still up: the commit still runs. A click on it then changes nothing: every slice is
// written.
TEST(ProgramScreen, AnExportPastItsPointOfNoReturnShowsItsStopDisabledWhileItCommits)
{
    for (const char* tool : {"xdotool", "sox", "soxi", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    const TStopDrawings drawings = DrawStopButtons();
    ASSERT_FALSE(drawings.fActive.empty());
    ASSERT_NE(drawings.fActive, drawings.fDisabled);
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string folder = Home() + "/committing";
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr uint32_t kHits = 480;
    const std::string loop = folder + "/long.wav";
    ASSERT_EQ(
        std::system(("sox -R -n -r 44100 -c 2 -b 16 " + loop + " synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat " +
                     std::to_string(kHits - 1) + " > /dev/null 2>&1")
                        .c_str()),
        0);
    const auto slice = [&](uint32_t n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03u", n);
        return folder + "/long " + number + ".wav";
    };
    const std::string log = Home() + "/committing.log";
    CProgram program({loop}, log);
    // The slices' temporaries (held open by the program without a name where the disk has such
    // files, else under one in the folder), and the files in place beside the loop.
    const auto temporaries = [&] { return NSTestSupport::SaveTemporaries(folder, program.GetPid()).size(); };
    const auto inPlace = [&] {
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            files += name != "long.wav" && name.find(".arkel-save") == std::string::npos ? 1 : 0;
        }
        return files;
    };
    const auto written = [&] { return temporaries() + inPlace(); };
    CXInput input;
    input.Run("mousemove --sync 1270 1010"); // no tooltip, and the stop is not under the pointer
    input.Wait();
    std::string document;
    ASSERT_TRUE(WaitFor([&] { return !(document = WindowStartingWith("long")).empty(); }, 120s)) << ReadFile(log);
    ASSERT_TRUE(WaitForKeyboardIn(document)) << ReadFile(log);
    SendTo(input, document, "key 6"); // a slice at each hit
    const std::string settings = OpenExportSettings(input, document);
    ASSERT_FALSE(settings.empty()) << ReadFile(log);

    // Held from the OK on, its window brought up once the export has begun, drawn with its stop
    // active.
    program.Signal(SIGSTOP);
    SendTo(input, settings, "key Return");
    CHeldProgress progress(program, "Export", drawings);
    ASSERT_EQ(progress.FirstShown([&] { return written() > 0; }), "active") << ReadFile(log);
    // Where each stage ended: seconds from here, slices written and in place.
    const auto shownAt = std::chrono::steady_clock::now();
    std::string stages;
    const auto stageEnded = [&](const char* stage) {
        stages += std::string(stage) + " at " +
                  std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - shownAt).count()) +
                  " s, " + std::to_string(written()) + " written, " + std::to_string(inPlace()) + " in place; ";
    };
    stageEnded("shown");
    ASSERT_LT(written(), kHits / 2) << "the export had gone far before its window showed: " << stages;
    // Let go until all slices but the last are written and the first group of them is in place
    // (the file library puts a batch's files in place a group at a time, and a busy disk can hold
    // that back until the others are written), each moment long enough for about a quarter of what
    // is left at the pace of the moment before, at most twice that moment and 200 ms (after a
    // moment that did nothing, twice it up to 50 ms): a busy machine leaves the program time to
    // run, and a fast one does not run past the end.
    const size_t firstGroup = std::min<size_t>(NSArkel::kSafeFileBatchGroupFiles, kHits - 1);
    const size_t target = kHits - 1 + firstGroup;
    const auto done = [&] {
        const size_t placed = inPlace();
        return std::min<size_t>(temporaries() + placed, kHits - 1) + std::min(placed, firstGroup);
    };
    std::chrono::milliseconds moment = 10ms;
    for (size_t before = done(); before < target && progress.InTime();) {
        program.RunFor(moment);
        const size_t now = done();
        const auto paced = now > before
                               ? std::chrono::milliseconds(moment.count() * (target - now) / 4 / (now - before))
                               : std::min<std::chrono::milliseconds>(moment * 2, 50ms);
        moment = std::clamp<std::chrono::milliseconds>(std::min(paced, moment * 2), 2ms, 200ms);
        before = now;
    }
    stageEnded("all but the last");
    ASSERT_TRUE(HasWindow("Export")) << "the export ended before its last slice was looked at: " << stages;
    ASSERT_FALSE(fs::exists(slice(kHits))) << "the last slice was in place before it was looked at: " << stages;

    // The last slice and the commit, let go 2 ms at a time with the screen read after every
    // moment, until the stop shows disabled or the window goes.
    const std::vector<std::string> shown = progress.ShownUntilDisabled(2ms);
    stageEnded("looked");
    ASSERT_EQ(shown.back(), "disabled") << "the stop was never drawn disabled while the commit ran; shown: "
                                        << ::testing::PrintToString(shown) << "; " << stages;
    progress.ClickStop(input);
    program.Signal(SIGCONT);
    // Over once the document has the keyboard again (an alert would have it).
    EXPECT_TRUE(WaitFor([&] { return !HasWindow("Export") && FocusedWindow() == document; }, 300s));
    EXPECT_FALSE(HasWindow("Couldn.t export.*"));
    uint32_t whole = 0;
    while (whole < kHits && ReadFile(slice(whole + 1)).rfind("RIFF", 0) == 0)
        ++whole;
    EXPECT_EQ(whole, kHits) << "the click past the point stopped the export";
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_EQ(inPlace(), size_t(kHits));
    EXPECT_EQ(RunCommand("soxi -t '" + slice(kHits) + "'"), "wav\n");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
    fs::remove_all(folder);
}

// SIGTERM, SIGINT and SIGHUP end the program as File > Exit does (status 0, the preferences
// written), also while an alert or the Open dialog is up.
TEST(ProgramScreen, EndSignalsEndTheProgramAsExitDoesWhateverIsOpen)
{
    if (!NSXDisplayTest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string preferences = PreferencesFilePath();
    ASSERT_TRUE(fs::exists(preferences));
    const std::string bad = Home() + "/not-a-loop.wav";
    std::ofstream(bad) << "not a sound file at all, just some text";
    struct TCase
    {
        std::vector<std::string> arguments;
        const char* window; // the modal window that is up when the signal comes
        int signal;
    };
    const TCase cases[] = {
        {{bad}, "Unsupported Format", SIGTERM},
        {{bad}, "Unsupported Format", SIGINT},
        {{}, "Open Sound File", SIGTERM},
        {{}, "Open Sound File", SIGHUP},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.signal));
        const auto written = fs::last_write_time(preferences);
        const std::string log = Home() + "/signal.log";
        CProgram program(c.arguments, log);
        ASSERT_FALSE(WaitForKeyboard(std::string(c.window) + "\n").empty()) << ReadFile(log);
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(30000ms), 0) << ReadFile(log);
        EXPECT_GT(fs::last_write_time(preferences), written) << "the preferences were not written";
    }
}

// A signal from the program's first instant (one that came before it: the program was started
// with it held) ends it as File > Exit does, SIGHUP as the others: the start runs, the launch
// opens nothing, the preferences are written and the status is 0.
TEST(ProgramScreen, AnEndSignalFromTheFirstInstantEndsTheProgramAsExitDoes)
{
    if (!NSXDisplayTest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string preferences = PreferencesFilePath();
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const auto written = fs::last_write_time(preferences);
        const std::string log = Home() + "/first-instant.log";
        CProgram program({}, log, {number});
        program.Signal(number);
        EXPECT_EQ(program.Wait(60000ms), 0) << ReadFile(log);
        EXPECT_GT(fs::last_write_time(preferences), written) << "the preferences were not written";
        EXPECT_FALSE(HasWindow("Open Sound File"));
    }
}

// A system bus that takes the connection and never answers holds the start only for the session
// lock's bound (3 s): the Open dialog comes within twice what a start without a bus and the
// bound's own wait take beside it (the slower of a start just before and one just after, so that
// load coming or going on the machine weighs on both sides alike). A signal that comes while the
// start waits on that bus ends the program as File > Exit does; so does one with the Open dialog
// up while the lock's thread still waits on the bus.
TEST(ProgramScreen, ASystemBusThatNeverAnswersHoldsNeitherTheStartNorTheEnd)
{
    if (!NSXDisplayTest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string preferences = PreferencesFilePath();
    using TClock = std::chrono::steady_clock;
    const std::string log = Home() + "/silent-bus.log";
    // From the start to the Open dialog; a failed start counts as never.
    const auto untilOpenDialog = [](TClock::time_point start) {
        if (!WaitFor([] { return HasWindow("Open Sound File"); }, 120s))
            return TClock::duration::max();
        return TClock::now() - start;
    };
    // A start without a bus (the tests' system bus is a socket that is not there) to the Open
    // dialog and the end, and the bound's own wait as this machine sleeps it now.
    const auto baseline = [&] {
        const auto start = TClock::now();
        CProgram program({}, log);
        const TClock::duration taken = untilOpenDialog(start);
        program.Signal(SIGTERM);
        if (program.Wait(60000ms) != 0 || taken == TClock::duration::max())
            return TClock::duration::max();
        const auto slept = TClock::now();
        std::this_thread::sleep_for(3s);
        return taken + (TClock::now() - slept);
    };
    const auto seconds = [](TClock::duration taken) { return std::chrono::duration<double>(taken).count(); };
    NSSessionLockTest::CSilentBus silent;
    ASSERT_TRUE(silent.IsListening());
    size_t connections = 0;
    for (const bool duringStart : {true, false}) {
        SCOPED_TRACE(duringStart ? "a signal while the start waits" : "a signal with the Open dialog up");
        const TClock::duration before = duringStart ? TClock::duration{} : baseline();
        ASSERT_NE(before, TClock::duration::max()) << "a start without a bus failed: " << ReadFile(log);
        TClock::duration held{};
        {
            const NSSessionLockTest::CFakeLoginManager::CSystemBus bus(silent.GetAddress());
            const auto written = fs::last_write_time(preferences);
            const auto start = TClock::now();
            CProgram program({}, log);
            ASSERT_TRUE(silent.WaitForConnections(++connections, 60000)) << "the bus was never asked";
            if (!duringStart) {
                held = untilOpenDialog(start);
                ASSERT_NE(held, TClock::duration::max()) << ReadFile(log);
            }
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait(60000ms), 0) << ReadFile(log);
            EXPECT_GT(fs::last_write_time(preferences), written) << "the preferences were not written";
        }
        if (duringStart)
            continue;
        const TClock::duration after = baseline();
        ASSERT_NE(after, TClock::duration::max()) << "a start without a bus failed: " << ReadFile(log);
        EXPECT_LT(held, 2 * std::max(before, after))
            << "the start took " << seconds(held) << " s against " << seconds(before) << " s before and "
            << seconds(after) << " s after";
    }
}

// A WAV file whose data chunk holds `bytes` of silence, without writing them: the file is sparse.
void WriteSparseWave(const std::string& path, uint32_t bytes)
{
    const auto le32 = [](uint32_t value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    const auto le16 = [](uint16_t value) { return std::string{char(value), char(value >> 8)}; };
    std::string header = "RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
                         le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(bytes);
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << header;
    }
    fs::resize_file(path, header.size() + bytes);
}

// A signal while a file opens presses the progress window's Stop, then ends the program as File >
// Exit does: a 4 GiB file (sparse, nothing written) takes minutes to read, and the program ends
// without ever showing it in a window. The progress window shows what it does in its body.
TEST(ProgramScreen, AnEndSignalStopsALongOpeningAndEndsTheProgramAsExitDoes)
{
    for (const char* tool : {"xdotool", "import"})
        if (!NSXDisplayTest::HaveProgram(tool))
            GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    ASSERT_NO_FATAL_FAILURE(SeedPreferences());
    const std::string preferences = PreferencesFilePath();
    const std::string big = Home() + "/sparse.wav";
    WriteSparseWave(big, 0xFFFF0000u);
    const auto written = fs::last_write_time(preferences);
    const std::string log = Home() + "/long-opening.log";
    CProgram program({big}, log);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return FindWindow("Reading sound file.*", x, y); }, 60s)) << ReadFile(log);
    // The text item's rows, above the bar and the Stop button, once the window's face is drawn
    // (its right margin): dark pixels of the text on it.
    const auto textShown = [&] {
        const NSXDisplayTest::TScreenShot screen = Screenshot("long-opening");
        if ((screen.At(x + 376, y + 30) & 0xFF) < 0x80)
            return false;
        size_t dark = 0;
        for (int32_t dy = 13; dy < 58; ++dy)
            for (int32_t dx = 18; dx < 368; ++dx)
                dark += (screen.At(x + dx, y + dy) & 0xFF) < 0x60 ? 1 : 0;
        return dark > 40 && dark < 2000;
    };
    EXPECT_TRUE(WaitFor(textShown, 60s)) << "the progress window's body is empty";
    program.Signal(SIGTERM);
    // Until the program ends, the document's window never shows: the read did not run to its end.
    bool opened = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            opened = opened || HasWindow("sparse");
            return !program.IsRunning();
        },
        60s))
        << "the signal waited for the read";
    EXPECT_FALSE(opened);
    EXPECT_EQ(program.Wait(0ms), 0) << ReadFile(log);
    EXPECT_GT(fs::last_write_time(preferences), written) << "the preferences were not written";
    fs::remove(big);
}

// The product version stamped into the built program, as binutils read it from its own section.
std::string StampedProductVersion()
{
    const std::string section = Home() + "/version-section.bin";
    if (std::system(("objcopy -O binary --only-section=.tavorin_version " + std::string(TAVORIN_PROGRAM) + " " +
                     section + " > /dev/null 2>&1")
                        .c_str()) != 0)
        return {};
    // magic, size, four 16-bit version words and the flags come first.
    const std::string bytes = ReadFile(section);
    return bytes.size() < 84 ? std::string() : std::string(bytes.c_str() + 20, strnlen(bytes.c_str() + 20, 64));
}

// Without a display the program says that none was found, with nothing of SDL's before it, and
// ends with 1: none named, or a Wayland name without XDG_RUNTIME_DIR, where it is looked for
// (every attempt to reach it only has the Wayland library complain); an option it does not take
// gets the one-line usage and 2, with or without a display; --help and --version answer without
// one and end with 0.
TEST(ProgramScreen, WithoutADisplayOrWithAnUnknownOptionTheProgramSaysWhyAndEnds)
{
    unsetenv("DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    const std::string log = Home() + "/no-display.log";
    std::string output;
    for (const char* wayland : {static_cast<const char*>(nullptr), "wayland-0"}) {
        SCOPED_TRACE(wayland ? wayland : "no display named");
        if (wayland)
            setenv("WAYLAND_DISPLAY", wayland, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        {
            CProgram program({}, log);
            EXPECT_EQ(program.Wait(60000ms), 1);
        }
        output = ReadFile(log);
        EXPECT_EQ(output.rfind("Tavorin: Tavorin cannot run because no display was found.", 0), 0u) << output;
        EXPECT_EQ(output.find("Failed to open GUI support library"), std::string::npos) << output;
        EXPECT_EQ(output.find("XDG_RUNTIME_DIR is"), std::string::npos) << output;
    }
    unsetenv("WAYLAND_DISPLAY");

    const std::string usage = "usage: tavorin [--help] [--version] [--] [FILE...]";
    const std::string version = StampedProductVersion();
    ASSERT_FALSE(version.empty()) << "objcopy found no version record";
    struct TAnswer
    {
        std::vector<std::string> arguments;
        int status;
        std::string begins; // what the output begins with
    };
    const TAnswer answers[] = {
        {{"--help"}, 0, usage + "\n\nTavorin, a loop slicer."},
        {{"--version"}, 0, "Tavorin " + version + "\n"},
        {{"loop.wav", "--version", "--help"}, 0, usage + "\n\n"},
        {{"--help", "--bogus"}, 2, "tavorin: unknown option '--bogus' (" + usage + ")\n"},
        {{"--", "--help"}, 1, "Tavorin: Tavorin cannot run because no display was found."},
    };
    for (const TAnswer& answer : answers) {
        SCOPED_TRACE(answer.arguments.back());
        {
            CProgram program(answer.arguments, log);
            EXPECT_EQ(program.Wait(60000ms), answer.status);
        }
        output = ReadFile(log);
        EXPECT_EQ(output.substr(0, answer.begins.size()), answer.begins) << output;
        if (answer.arguments.front() == "--version") {
            EXPECT_EQ(output, answer.begins) << "one line";
        }
    }

    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        if (display) {
            ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
        }
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"loop.wav", "-x", "--", "-y.wav"}}) {
            {
                CProgram program(arguments, log);
                EXPECT_EQ(program.Wait(60000ms), 2);
            }
            output = ReadFile(log);
            const std::string option = arguments.size() == 1 ? "--bogus" : "-x";
            EXPECT_EQ(output, "tavorin: unknown option '" + option + "' (" + usage + ")\n");
        }
    }
}

} // namespace
