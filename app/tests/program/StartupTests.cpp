// The start-up the program shares with loopctl, and the program's start when its surroundings are
// broken: the built program without its audio card library, and the application's start-up over the headless window library with a preferences
// file that cannot be read, a stored driver that does not open and stored settings the driver
// does not offer.
#include "app/program/CTavorin.h"
#include "app/program/ObjectTypes.h"
#include "app/program/TavorinStartUp.h"
#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesFile.h"
#include "app/shell/ResourceIDs.h"

#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

#include "bindings/ljudra/CClient.h"
#include "bindings/ljudra/CDriverSettings.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "base/TextConversion.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/tests/FakeProgramServices.h"
#include "gui/tests/GlueTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"

#include "base/tests/TestCommands.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

using namespace NSTavorin;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TBytes = std::vector<uint8_t>;

const std::u16string kBrokenCard = u"Broken Card";

std::string Home() { return NSTestSupport::EnvironmentFolder("HOME"); }

std::string PreferencesPath()
{
    return NSTestSupport::EnvironmentFolder("XDG_CONFIG_HOME") +
           "/Brannvik Software/Tavorin/Tavorin Preferences File.prf";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const TBytes& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using NSTestSupport::RunCommand;

// A preferences file: no hint, and the driver with the settings when a driver is given.
TBytes PreferencesFile(const NSLjudra2::IDriverSpec* driver = nullptr,
                       const NSLjudraUtils::CDriverSettings& settings = NSLjudraUtils::CDriverSettings())
{
    CPreferences preferences;
    preferences.SetHintCountdown3(0);
    TAudioChunkWriter audio;
    if (driver)
        audio = [&](NSTrasko::CMedia& media) {
            WriteDriverSpecBlob(NSLjudraUtils::WriteDriverSpec(*driver), media);
            settings.Write(media);
        };
    NSTrasko::COwnedMemoryMedia media;
    WritePreferences(media, preferences, audio);
    return TBytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// This process's environment with the variables named changed (an empty value removes one).
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::none_of(changes.begin(), changes.end(), [&](const auto& change) { return change.first == name; }))
            out.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            out.push_back(name + "=" + value);
    return out;
}

// The built program, run with the audio card library replaced by an empty file in a mount
// namespace of its own; its output (stdout and stderr) goes to the log.
class CProgramWithoutAudioLibrary
{
public:
    CProgramWithoutAudioLibrary(const std::string& log, std::vector<std::string> environment)
    {
        const std::string empty = Home() + "/empty.so";
        std::ofstream(empty).close();
        const std::string script = "mount --bind \"$0\" \"$1\" && exec \"$2\"";
        std::vector<std::string> arguments = {"unshare",      "-rm", "sh", "-c", script, empty, TAVORIN_AUDIO_LIBRARY,
                                              TAVORIN_PROGRAM};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // The end signals as a desktop leaves them, whatever the test runner did with them.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t standard;
        sigemptyset(&standard);
        sigaddset(&standard, SIGTERM);
        sigaddset(&standard, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &standard);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        fStarted = posix_spawnp(&fPid, "unshare", &actions, &attributes, argv.data(), envp.data()) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CProgramWithoutAudioLibrary()
    {
        if (fStarted && fStatus < 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    // unshare and the shell run the program in their own place: the signal reaches it.
    void Signal(int number)
    {
        if (fStarted && Status() < 0)
            kill(fPid, number);
    }
    // The exit status; -1 while it runs.
    int Status()
    {
        int status = 0;
        if (fStarted && fStatus < 0 && waitpid(fPid, &status, WNOHANG) == fPid)
            fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return fStatus;
    }

private:
    pid_t fPid{0};
    bool fStarted{false};
    int fStatus{-1};
};

// Whether the library can be hidden here: a private mount namespace without privileges.
bool CanHideLibraries() { return std::system("unshare -rm true > /dev/null 2>&1") == 0; }

// A preferences file that names a working driver, as the last run left it.
std::string SeedPreferencesFile()
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    EXPECT_TRUE(OpenFirstWorkingDriver());
    WriteFile(PreferencesPath(), PreferencesFile(manager.GetClient().GetDriverSpec().get()));
    CAudioCardManager::DestroyInstance();
    CWavePlayer::DestroyInstance();
    return ReadFile(PreferencesPath());
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The program and loopctl start through the one start-up (what it installs besides the object types
// is held by the base library's tests): both entries hold it for their run, so neither can run its
// workers with a storage that does not keep their failures apart.
TEST(ProgramStart, TheProgramAndLoopctlStartThroughOneStartUp)
{
    NSCorvel::IExceptionBodyStorage* const before = NSCorvel::GetExceptionBodyStorage();
    const NSCorvel::TObjectTypeTable typesBefore = NSCorvel::GetApplicationObjectTypes();
    {
        const CTavorinStartUp startUp;
        EXPECT_EQ(NSCorvel::GetApplicationObjectTypes().fNames, GetObjectTypeTable().fNames);
        EXPECT_EQ(NSCorvel::GetApplicationObjectTypes().fCount, kApplicationObjectTypeCount);
        EXPECT_EQ(NSCorvel::GetExceptionBodyStorage(), &startUp.GetStorage());
    }
    EXPECT_EQ(NSCorvel::GetApplicationObjectTypes().fNames, typesBefore.fNames);
    EXPECT_EQ(NSCorvel::GetExceptionBodyStorage(), before);
    // An entry links the start-up only when it holds it.
    for (const char* entry : {TAVORIN_PROGRAM, TAVORIN_LOOPCTL}) {
        const std::string symbols = NSTestSupport::RunCommand("nm -C --defined-only '" + std::string(entry) + "'");
        ASSERT_NE(symbols.find(" main\n"), std::string::npos) << entry << " has no symbols to look into";
        EXPECT_NE(symbols.find(" NSTavorin::CTavorinStartUp::CTavorinStartUp()\n"), std::string::npos) << entry;
    }
}

// Without its audio card library the program says so once and ends with status 1, before any
// window and without writing its preferences: headless (the message on the error output only),
// then in a real X server, where the one box is closed with Return and nothing else shows.
TEST(ProgramStart, WithoutTheAudioLibraryOneMessageAndStatusOne)
{
    if (!CanHideLibraries())
        GTEST_SKIP() << "no private mount namespace here (unshare -rm), so the library cannot be hidden";
    const std::string stored = SeedPreferencesFile();
    const auto written = fs::last_write_time(PreferencesPath());

    // What the program leaves at exit is not looked at here.
    const std::pair<std::string, std::string> noLeakCheck{"ASAN_OPTIONS", "detect_leaks=0"};
    const std::string log = Home() + "/no-audio-library.log";
    {
        CProgramWithoutAudioLibrary program(
            log,
            EnvironmentWith({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SKARV_BACKEND", "headless"}, noLeakCheck}));
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (program.Status() < 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(program.Status(), 1) << ReadFile(log);
    }
    const std::string output = ReadFile(log);
    EXPECT_EQ(Count(output, "Failed to open AudioCard support library"), 1u) << output;
    EXPECT_EQ(Count(output, "Application can not run"), 1u) << output;
    EXPECT_EQ(Count(output, "Tavorin cannot run"), 0u) << output;
    EXPECT_EQ(ReadFile(PreferencesPath()), stored);
    EXPECT_EQ(fs::last_write_time(PreferencesPath()), written);

    if (!NSXDisplayTest::HaveProgram("xdotool") || !NSXDisplayTest::HaveProgram("import"))
        GTEST_SKIP() << "xdotool and ImageMagick are needed for the run in a real X server";
    ASSERT_TRUE(NSXDisplayTest::StartPrivateXServer());
    const std::string screenLog = Home() + "/no-audio-library-screen.log";
    const NSXDisplayTest::TScreenShot before = NSXDisplayTest::TakeScreenShot(Home() + "/no-audio-library-0.png");
    CProgramWithoutAudioLibrary program(screenLog, EnvironmentWith({{"SKARV_BACKEND", ""}, noLeakCheck}));
    // Each window that shows is looked at once drawn and answered with Return; only the box shows.
    std::vector<std::string> shown;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (program.Status() < 0 && std::chrono::steady_clock::now() < end) {
        const std::string ids = RunCommand("xdotool search --onlyvisible --name . 2>/dev/null");
        if (!ids.empty()) {
            const std::string id = ids.substr(0, ids.find('\n'));
            const std::string name = RunCommand("xdotool getwindowname " + id + " 2>/dev/null");
            if (shown.empty() || shown.back() != name) {
                shown.push_back(name);
                const std::string shot = Home() + "/no-audio-library-" + std::to_string(shown.size()) + ".png";
                NSXDisplayTest::TPlace place;
                while (NSXDisplayTest::WindowPlace(std::strtoull(id.c_str(), nullptr, 10), place) &&
                       !NSXDisplayTest::ShowsItsDrawing(NSXDisplayTest::TakeScreenShot(shot), before, place) &&
                       std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(100ms);
            }
            std::system(("xdotool mousemove --window " + id + " 20 20 key Return > /dev/null 2>&1").c_str());
        }
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(program.Status(), 1) << ReadFile(screenLog);
    EXPECT_EQ(shown, std::vector<std::string>{"Application\n"}) << ReadFile(screenLog);
    EXPECT_EQ(ReadFile(PreferencesPath()), stored);

    // The system's request to end the program, while the box is up, answers it as OK does.
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        CProgramWithoutAudioLibrary signalled(screenLog, EnvironmentWith({{"SKARV_BACKEND", ""}, noLeakCheck}));
        const auto boxShown = [&] {
            for (const auto stop = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < stop;
                 std::this_thread::sleep_for(100ms))
                if (!RunCommand("xdotool search --onlyvisible --name '^Application$' 2>/dev/null").empty())
                    return true;
            return false;
        };
        ASSERT_TRUE(boxShown()) << ReadFile(screenLog);
        signalled.Signal(number);
        const auto stop = std::chrono::steady_clock::now() + 60s;
        while (signalled.Status() < 0 && std::chrono::steady_clock::now() < stop)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(signalled.Status(), 1) << ReadFile(screenLog);
        EXPECT_EQ(ReadFile(PreferencesPath()), stored);
    }
}

// Without its audio card library, with SDL's video named to a driver that shows nothing (as a
// script or a test run might) and a display the desktop names: the stop box would wait for an
// answer nobody can give, so it only says it on stderr and the program ends with status 1 at once.
// A box that waits is ended by the bound, and the test fails.
TEST(ProgramStart, OnAVideoDriverThatShowsNothingTheFailureIsSaidOnStandardErrorAndTheProgramEnds)
{
    if (!CanHideLibraries())
        GTEST_SKIP() << "no private mount namespace here (unshare -rm), so the library cannot be hidden";
    // A display that is there when this test can start one (SDL's box could be drawn on it), else
    // one that is named only.
    const std::string display = NSXDisplayTest::StartPrivateXServer() ? std::getenv("DISPLAY") : ":9731";
    const std::pair<std::string, std::string> noLeakCheck{"ASAN_OPTIONS", "detect_leaks=0"};
    for (const char* driver : {"dummy", "offscreen", "evdev"}) {
        SCOPED_TRACE(driver);
        const std::string log = Home() + "/shows-nothing-" + driver + ".log";
        CProgramWithoutAudioLibrary program(log, EnvironmentWith({{"SKARV_BACKEND", ""},
                                                                  {"SDL_VIDEODRIVER", driver},
                                                                  {"DISPLAY", display},
                                                                  {"WAYLAND_DISPLAY", ""},
                                                                  noLeakCheck}));
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (program.Status() < 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        ASSERT_EQ(program.Status(), 1) << "a box waited for an answer\n" << ReadFile(log);
        const std::string output = ReadFile(log);
        EXPECT_EQ(Count(output, "Application: Failed to open AudioCard support library\nApplication can not run\n"), 1u)
            << output;
        EXPECT_EQ(Count(output, "Tavorin cannot run"), 0u) << output;
    }
}

// Takes the rights that let root read any file away from this thread, so that a file without
// read permission cannot be read by it either; gives them back at the end.
class CWithoutReadOverride
{
public:
    CWithoutReadOverride()
    {
        fHeader.version = _LINUX_CAPABILITY_VERSION_3;
        fHeader.pid = 0;
        if (syscall(SYS_capget, &fHeader, fSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {fSaved[0], fSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        fChanged = syscall(SYS_capset, &fHeader, reduced) == 0;
    }
    ~CWithoutReadOverride()
    {
        if (fChanged)
            syscall(SYS_capset, &fHeader, fSaved);
    }
    CWithoutReadOverride(const CWithoutReadOverride&) = delete;
    CWithoutReadOverride& operator=(const CWithoutReadOverride&) = delete;

private:
    __user_cap_header_struct fHeader{};
    __user_cap_data_struct fSaved[2]{};
    bool fChanged{false};
};

// The application's start-up over the headless window library. Alerts of the preferences file
// are recorded by the program services; any alert of the window library would be in its call log.
class Startup : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        fs::remove(PreferencesPath());
        fApplication = new (Skarv_New(sizeof(CTavorin))) CTavorin();
    }
    void TearDown() override
    {
        delete fApplication;
        std::error_code ignored;
        fs::permissions(PreferencesPath(), fs::perms::owner_read | fs::perms::owner_write, ignored);
        fs::remove(PreferencesPath(), ignored);
        CGlueTest::TearDown();
    }
    // Starts the application; true when start-up went through.
    bool Start()
    {
        fControl->ClearCallLog();
        return fApplication->Startup() == NSSkarv::kSkarvSuccess;
    }
    static NSLjudraUtils::TDriverSpecPtr FindDriver(const std::u16string& family, const std::u16string& device = {})
    {
        for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
            if (NSLjudraUtils::GetSpecFamily(*spec) == family &&
                (device.empty() || NSLjudraUtils::GetSpecDeviceName(*spec) == device))
                return spec;
        return nullptr;
    }
    // A new application object for another start.
    void Restart()
    {
        delete fApplication;
        fApplication = new (Skarv_New(sizeof(CTavorin))) CTavorin();
        fServices.ClearShownAlerts();
    }
    static NSLjudraUtils::CClient& Client() { return CAudioCardManager::GetInstance().GetClient(); }

    NSTestSupport::CFakeProgramServices fServices;
    CTavorin* fApplication{nullptr};
};

// A file that is there but may not be read could not be opened: alert 1103, and the first
// working driver as without a file.
TEST_F(Startup, AnUnreadableFileIsReportedAndADriverIsChosen)
{
    WriteFile(PreferencesPath(), PreferencesFile());
    fs::permissions(PreferencesPath(), fs::perms::none);
    {
        const CWithoutReadOverride withoutOverride;
        if (std::ifstream(PreferencesPath()).is_open())
            GTEST_SKIP() << "this thread still reads a file without read permission";
        EXPECT_TRUE(PreferencesFileExists()) << "the file is there, and only reading it opens it";
        ASSERT_TRUE(Start());
    }
    EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{kPreferencesNotOpenedAlert});
    EXPECT_TRUE(CAudioCardManager::GetInstance().IsDriverRunning());
    EXPECT_EQ(CallLog().find("ShowAlert"), std::string::npos) << CallLog();
}

// A preferences folder that may not be searched hides a file that is there: alert 1103 as for a
// file that cannot be read, and the first working driver, not the silence of a first start.
TEST_F(Startup, APreferencesFolderThatMayNotBeSearchedIsReportedAndADriverIsChosen)
{
    WriteFile(PreferencesPath(), PreferencesFile());
    const fs::path folder = fs::path(PreferencesPath()).parent_path();
    fs::permissions(folder, fs::perms::none);
    bool searchable = false;
    bool started = false;
    {
        const CWithoutReadOverride withoutOverride;
        struct stat info
        {};
        searchable = ::stat(PreferencesPath().c_str(), &info) == 0;
        if (!searchable)
            started = Start();
    }
    fs::permissions(folder, fs::perms::owner_all);
    if (searchable)
        GTEST_SKIP() << "this thread still searches a folder without search permission";
    ASSERT_TRUE(started);
    EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{kPreferencesNotOpenedAlert});
    EXPECT_TRUE(CAudioCardManager::GetInstance().IsDriverRunning());
    EXPECT_EQ(CallLog().find("ShowAlert"), std::string::npos) << CallLog();
}

// A preferences folder that cannot be made (a file has its name) fails the read, with the alert
// for a file that is not found, not the start.
TEST_F(Startup, APreferencesFolderThatCannotBeMadeIsReportedAndADriverIsChosen)
{
    const fs::path folder = fs::path(PreferencesPath()).parent_path();
    fs::remove_all(folder);
    WriteFile(folder.string(), {1, 2, 3});
    const bool started = Start();
    fs::remove(folder);
    ASSERT_TRUE(started);
    EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{kPreferencesCorruptAlert});
    EXPECT_TRUE(CAudioCardManager::GetInstance().IsDriverRunning());
    EXPECT_EQ(CallLog().find("ShowAlert"), std::string::npos) << CallLog();
}

// The stored driver is listed but does not open (its driver object cannot be made): alert 1110
// names it, and the drivers are tried in turn until one runs.
TEST_F(Startup, AStoredDriverThatDoesNotOpenIsNamedAndAnotherOneRuns)
{
    const auto broken = FindDriver(u"ASIO", kBrokenCard);
    ASSERT_NE(broken, nullptr) << "the driver list names " << NSTextPackage::UnicodeToUTF8(kBrokenCard, false);
    ASSERT_NE(FindDriver(u"MME"), nullptr);
    WriteFile(PreferencesPath(), PreferencesFile(broken.get()));
    ASSERT_TRUE(Start());
    ASSERT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{kAudioDeviceNotOpenedAlert});
    EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{kBrokenCard});
    EXPECT_TRUE(CAudioCardManager::GetInstance().IsDriverRunning());
    EXPECT_FALSE(NSLjudraUtils::IsSameDriverSpec(Client().GetDriverSpec().get(), broken.get()));
    EXPECT_TRUE(fServices.GetMarkupAlerts().empty());
    EXPECT_EQ(CallLog().find("ShowAlert"), std::string::npos) << CallLog();
}

// Stored settings are fitted to what the stored driver offers before it runs with them; a rate no
// driver runs at is a damaged chunk, and another driver is chosen after the restore message.
TEST_F(Startup, StoredSettingsAreFittedToTheDriverOrRefused)
{
    const auto mme = FindDriver(u"MME");
    ASSERT_NE(mme, nullptr);
    WriteFile(PreferencesPath(),
              PreferencesFile(mme.get(), NSLjudraUtils::CDriverSettings(47000, 5000, 7, {true}, {true}, {})));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    ASSERT_TRUE(NSLjudraUtils::IsSameDriverSpec(Client().GetDriverSpec().get(), mme.get()));
    ASSERT_TRUE(Client().IsDriverWorking());
    std::vector<uint32_t> rates, sizes;
    Client().GetSampleRates(rates);
    Client().GetBufferSizes(sizes);
    NSLjudraUtils::CDriverSettings running;
    Client().GetSettings(running);
    EXPECT_EQ(running.GetSampleRate(), NSLjudraUtils::NearestSampleRate(rates, 47000));
    EXPECT_NE(std::find(rates.begin(), rates.end(), running.GetSampleRate()), rates.end());
    EXPECT_EQ(running.GetBufferSize(), NSLjudraUtils::NearestBufferSize(sizes, 5000));
    Restart();
    WriteFile(PreferencesPath(),
              PreferencesFile(mme.get(), NSLjudraUtils::CDriverSettings(1, 1024, 0, {true}, {true}, {})));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    EXPECT_EQ(fServices.GetMarkupAlerts(),
              std::vector<std::u16string>{u"[STOP]Your driver settings could not be restored.[OK]"});
    EXPECT_TRUE(CAudioCardManager::GetInstance().IsDriverRunning());
    NSLjudraUtils::CDriverSettings chosen;
    Client().GetSettings(chosen);
    EXPECT_GE(chosen.GetSampleRate(), 8000u);
}

// The audio card library lists one more ASIO driver, one whose driver object cannot be made; it
// reads the list when it opens, so the list is there before any test runs.
class CBrokenDriverList : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string path = NSTestSupport::EnvironmentFolder("XDG_CONFIG_HOME") + "/tavorin/asio-drivers";
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << NSTextPackage::UnicodeToUTF8(kBrokenCard, false) << " = tavorin.no-such-driver\n";
    }
};

const auto* const gBrokenDriverList = ::testing::AddGlobalTestEnvironment(new CBrokenDriverList);

} // namespace
