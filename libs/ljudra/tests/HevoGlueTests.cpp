// The hardware-control glue and handler against the fake hardware library in this program's
// own folder. The test moves library files in and out of that folder to choose what is found.
#include "AsioTestSupport.h"

#include "Ljudra.h"
#include "libs/ljudra/HevoGlue.h"
#include "libs/ljudra/HevoLibHandler.h"
#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace NSLjudraTest;
using namespace NSHevoGlue;

namespace {

namespace fs = std::filesystem;

// A function of the library that is loaded under `name` in the glue's folder; null when that
// file is not loaded.
class CLoaded
{
public:
    explicit CLoaded(const char* name)
        : fHandle(::dlopen((GetOwnModuleFolder() + "/" + name).c_str(), RTLD_NOW | RTLD_NOLOAD))
    {}
    ~CLoaded()
    {
        if (fHandle != nullptr) {
            ::dlclose(fHandle);
        }
    }
    bool IsLoaded() const { return fHandle != nullptr; }
    template <class T>
    T Get(const char* symbol) const
    {
        return reinterpret_cast<T>(::dlsym(fHandle, symbol));
    }

private:
    void* fHandle;
};

fs::path Folder() { return fs::path(GetOwnModuleFolder()); }

class HevoGlue : public CLjudraFixture
{
protected:
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(Folder() / "HevoLib.so", ignored);
        fs::remove(Folder() / "HevoLibDebugging.so", ignored);
        if (fs::exists(Folder() / "HevoLibTesting.so.away")) {
            fs::rename(Folder() / "HevoLibTesting.so.away", Folder() / "HevoLibTesting.so");
        }
        unsetenv("FAKE_HEVO_CREATE_STATUS");
        CLjudraFixture::TearDown();
    }
};

class CRecordingListener : public NSLjudra2::IButtonListener
{
public:
    void OnHardwareButton(uint32_t button) override { fButtons.push_back(button); }
    std::vector<uint32_t> fButtons;
};

class CThrowingHandler : public IButtonHandler
{
public:
    void OnButton(uint64_t, uint32_t) override { NSLjudra2::ThrowIllegalCallSequence(); }
};

} // namespace

TEST_F(HevoGlue, LoadsOnlyFromTheOwnFolderInOrderOfPreference)
{
    {
        CGluePtr glue = CreateGlue(nullptr, nullptr);
        EXPECT_TRUE(CLoaded("HevoLibTesting.so").IsLoaded());
    }
    EXPECT_FALSE(CLoaded("HevoLibTesting.so").IsLoaded()); // unloaded with the last glue

    // A preferred name wins: here a library without Hevo_SetDirectMonitoring.
    fs::copy_file(Folder() / "FakeHevoPartial.so", Folder() / "HevoLib.so");
    {
        CGluePtr glue = CreateGlue(nullptr, nullptr);
        EXPECT_TRUE(CLoaded("HevoLib.so").IsLoaded());
        CDevicePtr device = OpenSharedDevice(glue, "DEV-A");
        try {
            SetDirectMonitoring(device, false);
            ADD_FAILURE() << "no failure";
        } catch (const NSCorvel::XNotFound& caught) {
            EXPECT_STREQ(caught.what(), "Hevo_SetDirectMonitoring");
            EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "symbol"));
        }
        EXPECT_TRUE(HasControlPanel(device)); // the other entry points keep working
        EXPECT_EQ(GetDeviceChannelGainSafePaddedChannel(device, 3), 13u);
    }
    fs::remove(Folder() / "HevoLib.so");

    // With no candidate beside the library nothing is loaded: not from a search path either.
    fs::rename(Folder() / "HevoLibTesting.so", Folder() / "HevoLibTesting.so.away");
    setenv("LD_LIBRARY_PATH", Folder().c_str(), 1);
    try {
        CreateGlue(nullptr, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const NSCorvel::XNotFound& caught) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "dll"));
    }
    unsetenv("LD_LIBRARY_PATH");
    // Only the last name beside the library.
    fs::copy_file(Folder() / "HevoLibTesting.so.away", Folder() / "HevoLibDebugging.so");
    {
        CGluePtr glue = CreateGlue(nullptr, nullptr);
        EXPECT_TRUE(CLoaded("HevoLibDebugging.so").IsLoaded());
    }
}

namespace {

// Folders of their own beside the test for the library beside the audio card library and for
// the common folder.
class HevoPlaces : public CLjudraFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CLjudraFixture::SetUp());
        ClearPlaces();
    }
    static void ClearPlaces()
    {
        fs::remove_all(Own());
        fs::remove_all(Common());
        fs::create_directories(Own());
        fs::create_directories(Common());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(Own(), ignored);
        fs::remove_all(Common(), ignored);
        CLjudraFixture::TearDown();
    }
    static fs::path Own() { return Folder() / "place-own"; }
    static fs::path Common() { return Folder() / "place-common"; }
    // A copy of the fake under its real name, and the name the loader looks for as a link to it.
    static void Install(const fs::path& folder, const std::string& name, const std::string& version,
                        const char* fake = "HevoLibTesting.so")
    {
        if (version.empty()) {
            fs::copy_file(Folder() / fake, folder / name);
            return;
        }
        fs::copy_file(Folder() / fake, folder / (name + "." + version));
        fs::create_symlink(name + "." + version, folder / name);
    }
    // The file the module was loaded from, closed again.
    static std::string LoadedFrom(void* module)
    {
        Dl_info info{};
        const bool found = module != nullptr && ::dladdr(::dlsym(module, "Hevo_GetVersion"), &info) != 0;
        const std::string path = found && info.dli_fname != nullptr ? info.dli_fname : "";
        if (module != nullptr) {
            ::dlclose(module);
        }
        return path;
    }
};

} // namespace

TEST_F(HevoPlaces, ANewerCopyInTheCommonFolderIsTheOneLoaded)
{
    struct TCase
    {
        const char* name;
        std::string own;           // the version of HevoLib.so beside the library ("" none in its name)
        std::string commonName;    // what the common folder holds ("" nothing)
        std::string commonVersion; // its version
        bool common;               // the common copy is loaded
    } cases[] = {
        {"higher third part", "1.2.3", "HevoLib.so", "1.2.4", true},
        {"higher major part", "1.2.3", "HevoLib.so", "2.0.0", true},
        {"the same", "1.2.3", "HevoLib.so", "1.2.3", false},
        {"lower", "1.2.3", "HevoLib.so", "1.1.999", false},
        {"a fourth part does not count", "1.2.3", "HevoLib.so", "1.2.3.9", false},
        {"the common copy carries no version", "1.2.3", "HevoLib.so", "", false},
        {"this copy carries no version", "", "HevoLib.so", "9.0.0", false},
        {"any of the names in the common folder", "1.2.3", "HevoLibDebugging.so", "1.3.0", true},
        {"nothing in the common folder", "1.2.3", "", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPlaces();
        Install(Own(), "HevoLib.so", c.own);
        if (!std::string(c.commonName).empty()) {
            Install(Common(), c.commonName, c.commonVersion);
        }
        const std::string loaded = LoadedFrom(LoadHevoLibrary(Own().string(), Common().string()));
        const fs::path expected = c.common ? Common() / c.commonName : Own() / "HevoLib.so";
        EXPECT_EQ(loaded, expected.string());
    }
    // Without a copy beside the library the common folder is not searched either.
    ClearPlaces();
    Install(Common(), "HevoLib.so", "3.0.0");
    try {
        LoadHevoLibrary(Own().string(), Common().string());
        ADD_FAILURE() << "no failure";
    } catch (const NSCorvel::XNotFound& caught) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "dll"));
    }
}

TEST_F(HevoPlaces, VersionsComeFromTheRealFileName)
{
    const std::pair<const char*, uint32_t> readable[] = {
        {"HevoLib.so.2.10.7", 2010007}, {"HevoLib.so.4", 4000000}, {"HevoLib.so.1.2.3.4", 1002003}};
    for (const auto& [name, combined] : readable) {
        SCOPED_TRACE(name);
        std::ofstream(Own() / name) << "x";
        const THevoFileVersion version = GetFileVersion((Own() / name).string());
        EXPECT_EQ((version.major * 1000 + version.minor) * 1000 + version.third, combined);
    }
    fs::create_symlink("HevoLib.so.2.10.7", Own() / "HevoLib.so");
    EXPECT_EQ(GetFileVersion((Own() / "HevoLib.so").string()).minor, 10u);
    for (const char* name : {"HevoLib.so", "HevoLib.so.", "HevoLib.so.1..2", "HevoLib.so.1.x", "HevoLib.so.70000",
                             "HevoLib.so.1.2.3.4.5"}) {
        SCOPED_TRACE(name);
        fs::remove(Own() / "HevoLib.so");
        std::ofstream(Own() / name) << "x";
        EXPECT_THROW(GetFileVersion((Own() / name).string()), std::runtime_error);
    }
    try {
        GetFileVersion((Own() / "absent.so.1.0.0").string());
        ADD_FAILURE() << "no failure";
    } catch (const NSCorvel::XNotFound& caught) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "file"));
    }
}

TEST_F(HevoPlaces, AFailedLoadSaysWhy)
{
    auto failure = [](std::string& objectType) -> std::string {
        try {
            ::dlclose(LoadHevoLibrary(Own().string(), Common().string()));
        } catch (const std::exception& caught) {
            const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(&caught);
            objectType = NSCorvel::IsTargetObjectType(body, "dll") ? "dll" : "";
            if (dynamic_cast<const NSCorvel::XRead*>(&caught))
                return "read";
            if (dynamic_cast<const NSCorvel::XNotFound*>(&caught))
                return "not found";
            if (dynamic_cast<const NSCorvel::XOutOfSpace*>(&caught))
                return "no space";
            if (dynamic_cast<const NSCorvel::XOpen*>(&caught))
                return "open";
            return "other";
        }
        return "loaded";
    };
    std::string type;
    // Not a library at all, and one cut short.
    std::ofstream(Own() / "HevoLib.so") << "not a library";
    EXPECT_EQ(failure(type), "read");
    EXPECT_EQ(type, "dll");
    fs::remove(Own() / "HevoLib.so");
    std::ofstream(Own() / "HevoLib.so") << "\x7f"
                                           "ELF";
    EXPECT_EQ(failure(type), "read");
    fs::remove(Own() / "HevoLib.so");

    // A library it needs is not there.
    Install(Own(), "HevoLib.so", "", "FakeHevoNeedsMissing.so");
    EXPECT_EQ(failure(type), "not found");
    EXPECT_EQ(type, "dll");
    fs::remove(Own() / "HevoLib.so");

    // Not readable by this user (root reads everything, so only where the user is not root).
    Install(Own(), "HevoLib.so", "");
    if (::geteuid() != 0) {
        fs::permissions(Own() / "HevoLib.so", fs::perms::none);
        EXPECT_EQ(failure(type), "open");
        EXPECT_EQ(type, "dll");
        fs::permissions(Own() / "HevoLib.so", fs::perms::owner_all);
    }

    EXPECT_EQ(failure(type), "loaded");
}

TEST_F(HevoPlaces, TheSystemsReasonsForAFailedLoadMapAsTheyMean)
{
    const struct
    {
        int error;
        const char* kind;
        bool dll;
    } cases[] = {
        {EMFILE, "no space", false},  {ENFILE, "no space", false}, {ENOMEM, "no space", false},
        {EIO, "read", true},          {ENOEXEC, "read", true},     {ENOENT, "not found", true},
        {ENOTDIR, "not found", true}, {EACCES, "open", true},      {0, "open", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            ThrowHevoLoadFailure(c.error);
        } catch (const std::exception& caught) {
            const std::string kind = dynamic_cast<const NSCorvel::XOutOfSpace*>(&caught) ? "no space"
                                     : dynamic_cast<const NSCorvel::XRead*>(&caught)     ? "read"
                                     : dynamic_cast<const NSCorvel::XNotFound*>(&caught) ? "not found"
                                     : dynamic_cast<const NSCorvel::XOpen*>(&caught)     ? "open"
                                                                                         : "other";
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "dll"), c.dll);
            EXPECT_STREQ(caught.what(), "");
        }
    }
    // The loader's message names the reason in the system's words at its end.
    const std::string missing = std::string("libx.so: cannot open shared object file: ") + std::strerror(ENOENT);
    EXPECT_EQ(LoadFailureReason(missing.c_str()), ENOENT);
    const std::string memory =
        std::string("/a/HevoLib.so: failed to map segment from shared object: ") + std::strerror(ENOMEM);
    EXPECT_EQ(LoadFailureReason(memory.c_str()), ENOMEM);
    EXPECT_EQ(LoadFailureReason("/a/HevoLib.so: undefined symbol: f"), 0);
    EXPECT_EQ(LoadFailureReason(nullptr), 0);
}

TEST_F(HevoGlue, OneGlueAtATimeAndDevicesKeepItAlive)
{
    CGluePtr glue = CreateGlue(nullptr, nullptr);
    try {
        CreateGlue(nullptr, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const NSCorvel::XIllegalCallSequence& caught) {
        EXPECT_STREQ(caught.what(), "Only one instance of CGlueImpl is allowed at any time!");
    }
    CDevicePtr device = OpenSharedDevice(glue, "DEV-B");
    EXPECT_EQ(GetDeviceId(device), "DEV-B");
    EXPECT_EQ(GetDeviceHandle(device), 102u);
    EXPECT_THROW(OpenSharedDevice(glue, "DEV-Z"), std::invalid_argument);
    glue.reset();
    EXPECT_THROW(CreateGlue(nullptr, nullptr), NSCorvel::XIllegalCallSequence);
    EXPECT_TRUE(CLoaded("HevoLibTesting.so").IsLoaded());
    device.reset();
    EXPECT_FALSE(CLoaded("HevoLibTesting.so").IsLoaded());
    EXPECT_NO_THROW(CreateGlue(nullptr, nullptr));

    // The version query loads the library for its own duration.
    uint32_t version = 0;
    GetHevoVersion(reinterpret_cast<uintptr_t>(&version), 0);
    EXPECT_EQ(version, 0x010203u);
    EXPECT_FALSE(CLoaded("HevoLibTesting.so").IsLoaded());
}

TEST_F(HevoGlue, DeviceOperationsAndStatuses)
{
    CGluePtr glue = CreateGlue(nullptr, nullptr);
    CLoaded fake("HevoLibTesting.so");
    ASSERT_TRUE(fake.IsLoaded());
    CDevicePtr device = OpenSharedDevice(glue, "DEV-A");

    std::vector<std::string> devices{"stale"};
    GetCurrentDevices(glue, devices);
    EXPECT_EQ(devices, (std::vector<std::string>{"DEV-A", "DEV-B"}));
    // A second answer larger than the room given is cut to the room.
    fake.Get<void (*)(uint32_t, uint32_t)>("FakeHevo_SetDevices")(2, 5);
    GetCurrentDevices(glue, devices);
    EXPECT_EQ(devices.size(), 2u);
    // No devices: an empty list, and no second call.
    fake.Get<void (*)(uint32_t, uint32_t)>("FakeHevo_SetDevices")(0, 0);
    const int calls = fake.Get<int (*)()>("FakeHevo_GetCurrentDevicesCalls")();
    GetCurrentDevices(glue, devices);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(fake.Get<int (*)()>("FakeHevo_GetCurrentDevicesCalls")(), calls + 1);
    fake.Get<void (*)(uint32_t, uint32_t)>("FakeHevo_SetDevices")(2, 0);

    EXPECT_FLOAT_EQ(GetDeviceChannelGainSafePaddingDB(device, 2), -12.0f);
    SetDeviceChannelGainSafeRoutingEnable(device, 4, true);
    EXPECT_EQ(fake.Get<uint32_t (*)()>("FakeHevo_LastValue")(), 41u);
    SetDeviceGainSafeIndicator(device, 2);
    EXPECT_EQ(fake.Get<uint32_t (*)()>("FakeHevo_LastValue")(), 2u);
    SetDirectMonitoring(device, false);
    EXPECT_EQ(fake.Get<uint32_t (*)()>("FakeHevo_LastValue")(), 500u);
    EXPECT_EQ(GetPreferredSampleRate(device), 48000u);
    EXPECT_EQ(GetPreferredBufferSize(device), 256u);
    fake.Get<void (*)(uint8_t)>("FakeHevo_SetPanelByte")(2);
    EXPECT_FALSE(HasControlPanel(device));

    struct Case
    {
        uint32_t fStatus;
        std::function<bool(const std::exception&)> fIs;
    };
    const Case cases[] = {
        {1, [](const std::exception& e) { return dynamic_cast<const NSCorvel::XAlreadyExists*>(&e) != nullptr; }},
        {2,
         [](const std::exception& e) {
             return dynamic_cast<const std::invalid_argument*>(&e) != nullptr &&
                    NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&e), "handle");
         }},
        {3, [](const std::exception& e) { return dynamic_cast<const NSCorvel::XOpen*>(&e) != nullptr; }},
        {4, [](const std::exception& e) { return dynamic_cast<const std::invalid_argument*>(&e) != nullptr; }},
        {5, [](const std::exception& e) { return dynamic_cast<const NSCorvel::XVersionTooOld*>(&e) != nullptr; }},
        {6, [](const std::exception& e) { return dynamic_cast<const NSCorvel::XIllegalCallSequence*>(&e) != nullptr; }},
        {7, [](const std::exception& e) { return dynamic_cast<const std::out_of_range*>(&e) != nullptr; }},
        {8, [](const std::exception& e) { return dynamic_cast<const std::bad_alloc*>(&e) != nullptr; }},
        {77,
         [](const std::exception& e) {
             return dynamic_cast<const std::runtime_error*>(&e) == nullptr &&
                    dynamic_cast<const std::logic_error*>(&e) == nullptr;
         }},
    };
    for (const Case& c : cases) {
        fake.Get<void (*)(const char*, uint32_t)>("FakeHevo_SetStatus")("Hevo_GetDeviceChannelCount", c.fStatus);
        try {
            GetDeviceChannelCount(device);
            ADD_FAILURE() << c.fStatus << " did not throw";
        } catch (const std::exception& caught) {
            EXPECT_TRUE(c.fIs(caught)) << c.fStatus;
        }
    }
    EXPECT_EQ(TestCommand(0, 1, 2, 3, 4), 0u);
    EXPECT_THROW(TestCommand(6, 0, 0, 0, 0), NSCorvel::XIllegalCallSequence);
}

TEST_F(HevoGlue, HandlerPassesButtonsOfItsDeviceAndCountsConnections)
{
    NSLjudra2::CHevoLibHandler handler;
    CLoaded fake("HevoLibTesting.so");
    ASSERT_TRUE(fake.IsLoaded());
    auto fireButton = fake.Get<uint32_t (*)(uint64_t, uint32_t)>("FakeHevo_FireButton");
    auto fireConnection = fake.Get<uint32_t (*)()>("FakeHevo_FireConnection");

    CRecordingListener listener;
    EXPECT_EQ(fireButton(101, 1), 0u); // no listener, no device: ignored
    handler.SetButtonListener(&listener);
    std::shared_ptr<NSTrasko::IHardwareDevice> device = handler.OpenDevice("DEV-A");
    handler.SetDevice(device.get());
    EXPECT_TRUE(device->HasControlPanel());
    fireButton(101, 1);
    fireButton(101, 2);
    fireButton(101, 3); // not a button the host knows
    fireButton(102, 1); // another device
    EXPECT_EQ(listener.fButtons, (std::vector<uint32_t>{1, 2}));
    handler.SetDevice(nullptr);
    fireButton(101, 1);
    EXPECT_EQ(listener.fButtons.size(), 2u);

    EXPECT_FALSE(handler.ConsumeConnectionChange());
    EXPECT_EQ(fireConnection(), 0u);
    EXPECT_EQ(fireConnection(), 0u);
    EXPECT_TRUE(handler.ConsumeConnectionChange());
    EXPECT_TRUE(handler.ConsumeConnectionChange());
    EXPECT_FALSE(handler.ConsumeConnectionChange());
}

TEST_F(HevoGlue, HandlerExceptionsBecomeStatuses)
{
    CThrowingHandler thrower;
    CGluePtr glue = CreateGlue(nullptr, &thrower);
    CLoaded fake("HevoLibTesting.so");
    EXPECT_EQ(fake.Get<uint32_t (*)(uint64_t, uint32_t)>("FakeHevo_FireButton")(101, 1), 6u);
    EXPECT_EQ(fake.Get<uint32_t (*)()>("FakeHevo_FireConnection")(), 0xFFFFu); // none registered
}

TEST_F(HevoGlue, InputChannelsMapOntoEnabledPairs)
{
    const NSTrasko::CPairMask pairs{true, false, true};
    const uint32_t want[] = {0, 1, 4, 5};
    for (uint32_t channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(NSLjudra2::MapInputChannel(pairs, channel), want[channel]);
    }
    EXPECT_THROW(NSLjudra2::MapInputChannel(pairs, 4), std::invalid_argument);
    EXPECT_THROW(NSLjudra2::MapInputChannel({}, 0), std::invalid_argument);
}

TEST_F(HevoGlue, FactoryAsksForHardwareControl)
{
    NSLjudra2::UninstallExceptionStorage(); // the factory installs its own
    using namespace NSLjudra2;
    uint32_t code = 0;
    CCreateParams params{nullptr, 2};
    {
        std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", &params, &code));
        EXPECT_EQ(code, kLjudraSuccess);
        ASSERT_NE(library, nullptr);
        EXPECT_TRUE(CLoaded("HevoLibTesting.so").IsLoaded());
    }
    EXPECT_FALSE(CLoaded("HevoLibTesting.so").IsLoaded());

    // The hardware library in use elsewhere: the library opens without hardware control.
    setenv("FAKE_HEVO_CREATE_STATUS", "1", 1);
    {
        std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", &params, &code));
        EXPECT_EQ(code, kLjudraSuccess);
        EXPECT_NE(library, nullptr);
        EXPECT_FALSE(CLoaded("HevoLibTesting.so").IsLoaded());
    }
    unsetenv("FAKE_HEVO_CREATE_STATUS");

    // Without the hardware library, creation fails with the not-found code.
    fs::rename(Folder() / "HevoLibTesting.so", Folder() / "HevoLibTesting.so.away");
    std::unique_ptr<ILjudra> none(Ljudra_Create("ILjudra2", &params, &code));
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(code, kLjudraSuccess);
    params.fFlags = 3;
    std::unique_ptr<ILjudra> invalid(Ljudra_Create("ILjudra2", &params, &code));
    EXPECT_EQ(code, kLjudraInvalidArgument);
    NSLjudra2::InstallExceptionStorage();
}

namespace {

class CNoticeRenderer : public NSLjudra2::IRenderer
{
public:
    void Render(NSLjudra2::IClient*, uint32_t, float**, uint32_t, const NSLjudra2::CTimeInfo*, float**, uint32_t,
                const NSLjudra2::CTimeInfo*) override
    {}
    void OnDriverFailed(NSLjudra2::IClient*) override { fFailed = true; }
    void OnDriverFormatChanged(NSLjudra2::IClient*, const NSLjudra2::CDriverSettings*) override {}
    void OnDriverListChanged(NSLjudra2::IClient*) override {}
    bool fFailed{false};
};

class HevoClient : public CAsioFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CAsioFixture::SetUp());
        NSLjudra2::UninstallExceptionStorage(); // the factory installs its own
        Sim().fConfig.fHasIdentity = true;
        Sim().fConfig.fIdentifier = u"DEV-A";
    }
    void TearDown() override
    {
        NSLjudra2::InstallExceptionStorage();
        CAsioFixture::TearDown();
    }
};

} // namespace

// Hardware control through the factory, a client on an ASIO driver whose hardware device the
// fake library knows, and the client's hardware slots.
TEST_F(HevoClient, ClientSlotsActOnTheOpenDriversDevice)
{
    using namespace NSLjudra2;
    static int window = 0;
    CCreateParams params{&window, 2};
    uint32_t code = 0;
    std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", &params, &code));
    ASSERT_EQ(code, kLjudraSuccess);
    std::unique_ptr<IVector<const IDriverSpec*>> specs(library->GetDriverSpecs(&code));
    const IDriverSpec* asio = nullptr;
    for (uint32_t i = 0; i < specs->GetCount(); ++i) {
        CDriverSpecRecord record;
        specs->GetData()[i]->GetRecord(&record);
        if (std::u16string(record.fFamily) == u"ASIO" && std::u16string(record.fDevice) == u"Sim") {
            asio = specs->GetData()[i];
        }
    }
    ASSERT_NE(asio, nullptr);
    CNoticeRenderer renderer;
    CRecordingListener listener;
    uint32_t working = 0;
    std::unique_ptr<IClient> client(library->OpenClient(&renderer, &listener, asio, &working, &code));
    ASSERT_EQ(code, kLjudraSuccess);
    EXPECT_EQ(working, 1u);
    uint8_t has = 0;
    EXPECT_EQ(client->HasHardwareControls(&has), kLjudraSuccess);
    EXPECT_EQ(has, 1);
    uint32_t padded = 0;
    EXPECT_EQ(client->GetGainSafePaddedChannel(1, &padded), kLjudraSuccess);
    EXPECT_EQ(padded, 11u);
    EXPECT_EQ(client->GetGainSafePaddedChannel(2, &padded), kLjudraInvalidArgument);
    float db = 0.0f;
    EXPECT_EQ(client->GetGainSafePaddingDB(1, &db), kLjudraSuccess);
    EXPECT_FLOAT_EQ(db, -6.0f);
    CLoaded fake("HevoLibTesting.so");
    auto last = fake.Get<uint32_t (*)()>("FakeHevo_LastValue");
    // The three indicator modes and their neighbours; a refused mode leaves the device as it was.
    const struct
    {
        uint32_t fMode;
        uint32_t fCode;
        uint32_t fDeviceMode;
    } modes[] = {
        {779, kLjudraSuccess, 2},
        {780, kLjudraInvalidArgument, 2},
        {777, kLjudraSuccess, 0},
        {776, kLjudraInvalidArgument, 0},
        {778, kLjudraSuccess, 1},
        {0, kLjudraInvalidArgument, 1},
        {0xFFFFFFFFu, kLjudraInvalidArgument, 1},
    };
    for (const auto& m : modes) {
        EXPECT_EQ(client->SetGainSafeIndicator(m.fMode), m.fCode) << m.fMode;
        EXPECT_EQ(last(), m.fDeviceMode) << m.fMode;
    }
    EXPECT_EQ(client->SetChannelActiveIndicator(0, 1), kLjudraSuccess);
    EXPECT_EQ(last(), 1u);
    EXPECT_EQ(client->DisableDirectMonitoring(), kLjudraSuccess);
    EXPECT_EQ(last(), 500u);

    // Buttons of the client's device reach the host.
    fake.Get<uint32_t (*)(uint64_t, uint32_t)>("FakeHevo_FireButton")(101, 2);
    EXPECT_EQ(listener.fButtons, (std::vector<uint32_t>{2}));

    // With hardware control one client lives at a time; the first one keeps its buttons.
    CNoticeRenderer other;
    CRecordingListener otherListener;
    uint32_t otherWorking = 7;
    std::unique_ptr<IClient> second(library->OpenClient(&other, &otherListener, asio, &otherWorking, &code));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(code, kLjudraIllegalCallSequence);
    EXPECT_EQ(otherWorking, 7u);
    CDriverSettings settings{};
    ASSERT_EQ(client->GetSettings(&settings), kLjudraSuccess);
    second.reset(library->OpenClientWithSettings(&other, &otherListener, asio, &settings, &otherWorking, &code));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(code, kLjudraIllegalCallSequence);
    fake.Get<uint32_t (*)(uint64_t, uint32_t)>("FakeHevo_FireButton")(101, 1);
    EXPECT_EQ(listener.fButtons, (std::vector<uint32_t>{2, 1}));
    EXPECT_TRUE(otherListener.fButtons.empty());

    // The device is unplugged: the next Idle notices and the client falls back to silence.
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_FALSE(renderer.fFailed);
    fake.Get<void (*)(uint32_t, uint32_t)>("FakeHevo_SetDevices")(0, 0);
    fake.Get<uint32_t (*)()>("FakeHevo_FireConnection")();
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_TRUE(renderer.fFailed);
    client.reset();

    // Once the first client is gone another may open.
    second.reset(library->OpenClient(&other, &otherListener, asio, &otherWorking, &code));
    EXPECT_EQ(code, kLjudraSuccess);
    EXPECT_NE(second, nullptr);
    second.reset();
}
