// The audio card binding against the real libljudra.so: opening it once, the default spec and
// its stored form, and the client with its held-back notices.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "bindings/ljudra/CClient.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "bindings/ljudra/LjudraLibrary.h"
#include "bindings/codes/LjudraFailureCodes.h"
#include "framework/services/ProgramLibraries.h"
#include "framework/tests/FakeProgramServices.h"
#include "platform/sessionlock/tests/FakeLoginManager.h"

using namespace NSLjudraUtils;
using namespace NSLjudra2;

namespace {

// The message shows once per process, so the failing opens run in a process of their own (a
// fresh one however often and in whatever order the tests run); it reports on its error output.
// A library that is not there asks the login manager for no lock: no thread runs beside the box.
TEST(LjudraLibrary, AFailedOpenShowsOneMessageAndThrowsEveryTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NSTestSupport::CFakeProgramServices services;
            int thrown = 0;
            size_t asked = 0;
            {
                // Ended before the exit, which runs no destructor: its bus holds the error output.
                NSSessionLockTest::CFakeLoginManager login;
                NSSessionLockTest::CFakeLoginManager::CSystemBus bus(login.GetAddress());
                ReleaseLjudra();
                SetLjudraLibraryFileName("libnonexistent.so");
                for (int attempt = 0; attempt < 2; ++attempt) {
                    try {
                        GetLjudra();
                    } catch (const NSCorvel::XAbort& caught) {
                        thrown += std::string(caught.what()) == "Failed to open AudioCard support library";
                    }
                    thrown -= IsLjudraOpen() ? 10 : 0;
                }
                asked = login.IsRunning() ? login.GetCalls().size() : 0;
            }
            std::string shown;
            for (const std::string& message : services.GetErrorMessages())
                shown += "[" + message + "]";
            std::fprintf(stderr, "thrown %d, locks asked %zu, shown %s\n", thrown, asked, shown.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "thrown 2, locks asked 0, shown \\[Application\\|Failed to open AudioCard support library\r\nApplication can "
        "not run\\]\n");
    SetLjudraLibraryFileName("");
    ILjudra* first = GetLjudra();
    EXPECT_EQ(GetLjudra(), first);
    EXPECT_EQ(first->Ping(), kLjudraSuccess);
}

// While the library is open the program holds the login manager's lock against sleep and shut-down,
// with the note the desktop shows; closing the library releases it. Without a bus it opens all the
// same.
TEST(LjudraLibrary, HoldsTheLoginManagersLockWhileOpen)
{
    using NSSessionLockTest::CFakeLoginManager;
    ReleaseLjudra();
    {
        CFakeLoginManager login;
        if (!login.IsRunning())
            GTEST_SKIP() << "no dbus-daemon";
        CFakeLoginManager::CSystemBus bus(login.GetAddress());
        ASSERT_NE(GetLjudra(), nullptr);
        GetLjudra();
        const auto calls = login.GetCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "sleep:shutdown");
        EXPECT_EQ(calls[0].who, "Tavorin");
        EXPECT_EQ(calls[0].why, "Your computer can not hibernate or stand-by while Tavorin is running.\n"
                                "Please close Tavorin if you want to use these power management tools.");
        EXPECT_EQ(calls[0].mode, "block");
        EXPECT_TRUE(login.IsHeld(0));
        ReleaseLjudra();
        EXPECT_FALSE(login.IsHeld(0, true));
    }
    CFakeLoginManager::CSystemBus noBus("unix:path=/nonexistent/system_bus_socket");
    ILjudra* library = GetLjudra();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->Ping(), kLjudraSuccess);
    ReleaseLjudra();
}

TEST(LjudraLibrary, TheDefaultSpecIsTheNullDriverAndSurvivesItsStoredForm)
{
    const TDriverSpecPtr spec = GetDefaultDriverSpec();
    EXPECT_EQ(GetDriverSpecDisplayName(*spec), u"Off No Sound");
    EXPECT_TRUE(IsDefaultDriverSpec(spec.get()));
    EXPECT_TRUE(IsSameDriverSpec(spec.get(), CloneDriverSpec(*spec).get()));
    EXPECT_EQ(GetAllDriverSpecs().size(), GetSelectableDriverSpecs().size() + 1);
    for (const auto& selectable : GetSelectableDriverSpecs())
        EXPECT_FALSE(IsDefaultDriverSpec(selectable.get()));

    const std::vector<uint8_t> stored = WriteDriverSpec(*spec);
    ASSERT_GE(stored.size(), 4u);
    EXPECT_EQ(stored[0], 0x73);
    const TDriverSpecPtr read = ReadDriverSpec(stored);
    ASSERT_TRUE(read);
    EXPECT_TRUE(IsSameDriverSpec(read.get(), spec.get()));
    std::vector<uint8_t> damaged = stored;
    damaged[0] = 0;
    EXPECT_FALSE(ReadDriverSpec(damaged));
    EXPECT_FALSE(ReadDriverSpec({}));
    std::vector<uint8_t> cut(stored.begin(), stored.begin() + 9);
    EXPECT_FALSE(ReadDriverSpec(cut));
    EXPECT_EQ(FindDriverSpecByNames(u"Off", u"No Sound") != nullptr, true);
    EXPECT_FALSE(FindDriverSpecByNames(u"Off", u"no sound"));
}

TEST(NearestValue, TheEarlierEntryWinsATie)
{
    struct Case
    {
        std::vector<uint32_t> list;
        uint32_t wanted;
        uint32_t expected;
    };
    const Case cases[] = {
        {{44100, 47900}, 46000, 44100},
        {{47900, 44100}, 46000, 47900},
        {{44100, 48000}, 46000, 44100},
        {{44100, 48000}, 46100, 48000},
        {{44100, 48000}, 46050, 44100},
        {{256}, 99999, 256},
        {{}, 777, 777},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestSampleRate(c.list, c.wanted), c.expected);
        EXPECT_EQ(NearestBufferSize(c.list, c.wanted), c.expected);
    }
}

// Counts what reaches the program's renderer.
class CCountingRenderer : public IRenderer
{
public:
    void Render(IClient*, uint32_t frames, float**, uint32_t, const CTimeInfo*, float** outputs, uint32_t count,
                const CTimeInfo*) override
    {
        for (uint32_t c = 0; c < count; ++c)
            if (outputs[c] != nullptr)
                for (uint32_t i = 0; i < frames; ++i)
                    outputs[c][i] = 0.0f;
        fFrames += frames;
    }
    void OnDriverFailed(IClient*) override { fLog.push_back("failed"); }
    void OnDriverFormatChanged(IClient*, const NSLjudra2::CDriverSettings* settings) override
    {
        fLog.push_back("format " + std::to_string(settings->fSampleRate));
    }
    void OnDriverListChanged(IClient*) override { fLog.push_back("list"); }

    std::atomic<uint64_t> fFrames{0};
    std::vector<std::string> fLog;
};

TEST(LjudraClient, AFormatChangeSeenWhileDeferringArrivesAtTheNextIdle)
{
    CCountingRenderer host;
    CClient client(&host);
    EXPECT_FALSE(client.IsDriverWorking()); // nothing written it yet
    EXPECT_TRUE(client.SetDriverSpec(*GetDefaultDriverSpec()));
    EXPECT_TRUE(client.IsDriverWorking());
    EXPECT_TRUE(IsDefaultDriverSpec(client.GetDriverSpec().get()));

    client.IdleDeferringCallbacks(); // the switch's format change is held back
    EXPECT_TRUE(host.fLog.empty());
    client.Idle();
    EXPECT_EQ(host.fLog, (std::vector<std::string>{"format 44100"}));

    // A driver operation discards what waits.
    client.SetDriverSpec(*GetDefaultDriverSpec());
    client.IdleDeferringCallbacks();
    client.SetDriverSpec(*GetDefaultDriverSpec());
    host.fLog.clear();
    client.Idle();
    EXPECT_EQ(host.fLog, (std::vector<std::string>{"format 44100"})); // only the second switch's

    NSLjudraUtils::CDriverSettings settings;
    client.GetSettings(settings);
    EXPECT_EQ(settings.GetSampleRate(), client.GetSampleRate());
    COpenSoundDriverInfo info;
    client.GetDriverInfo(info);
    EXPECT_FALSE(info.fSampleRates.empty());

    // Fitting: the rate and size become offered ones and the clock index a valid one.
    NSLjudra2::CDriverSettings record = settings.Record();
    record.fSampleRate = 1;
    record.fBufferSize = 0xFFFFFFF;
    record.fClockSource = 40;
    client.FitSettingsToDriver(record);
    EXPECT_EQ(record.fSampleRate, NearestSampleRate(info.fSampleRates, 1));
    EXPECT_EQ(record.fBufferSize, NearestBufferSize(info.fBufferSizes, 0xFFFFFFF));
    EXPECT_EQ(record.fClockSource, info.fClockSources.empty() ? 0xFFFFFFFF : info.fClockSources.size() - 1);
}

// The library behind a client whose next Idle is scripted (built beside this test program).
class ScriptedLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseLjudra();
        SetLjudraLibraryFileName("libscripted_ljudra.so");
        // The very file the binding opens, wherever the build tree lies.
        const std::filesystem::path path = NSProgramLibraries::FindProgramLibrary("libscripted_ljudra.so");
        ASSERT_FALSE(path.empty());
        void* scripted = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(scripted, nullptr);
        fNextIdle = reinterpret_cast<void (*)(uint32_t, int)>(dlsym(scripted, "ScriptedLjudra_NextIdle"));
        ASSERT_NE(fNextIdle, nullptr);
    }
    void TearDown() override
    {
        ReleaseLjudra();
        SetLjudraLibraryFileName("");
    }
    void (*fNextIdle)(uint32_t code, int notices){nullptr};
};

TEST_F(ScriptedLibrary, AHeldBackFailureIsThrownAndTheDriverFailureArrivesBeforeTheFormatChange)
{
    CCountingRenderer host;
    {
        CClient client(&host);
        EXPECT_TRUE(client.SetDriverSpec(*GetDefaultDriverSpec()));
        client.Idle();
        host.fLog.clear();

        // The library reports the format change first and answers a failure; both wait.
        fNextIdle(kLjudraRuntimeError, 1);
        client.IdleDeferringCallbacks();
        EXPECT_TRUE(host.fLog.empty());
        EXPECT_ANY_THROW(client.Idle());
        EXPECT_TRUE(host.fLog.empty());
        client.Idle();
        EXPECT_EQ(host.fLog, (std::vector<std::string>{"failed", "format 48000"}));
        // Delivered once.
        client.Idle();
        EXPECT_EQ(host.fLog.size(), 2u);
    }
}

TEST(LjudraClient, ADriverTheLibraryDoesNotKnowIsRefusedWithoutAThrow)
{
    CCountingRenderer host;
    CClient client(&host);
    // A stored spec of a device that is not there.
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(0x9911FF73);
    for (const std::u16string text : {u"Trasko MME 77: Gone", u"MME", u"Gone", u"1.0", u""}) {
        put(static_cast<uint32_t>(2 * text.size() + 2));
        for (char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }
    for (uint32_t v : {1, 0, 0, 0, 0})
        put(v);
    const TDriverSpecPtr unknown = ReadDriverSpec(bytes);
    ASSERT_TRUE(unknown);
    bool opened = true;
    EXPECT_NO_THROW(opened = client.SetDriverSpec(*unknown));
    EXPECT_FALSE(opened);
}

} // namespace
