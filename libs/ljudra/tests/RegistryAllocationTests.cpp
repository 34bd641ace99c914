// The registry when memory runs out: every allocation that registering a driver makes is failed
// in turn, for a driver of the test's own, for each driver family and for the registry's own null
// driver. The driver is deleted at most once (a second deletion is a double free that the address
// sanitizer stops), none is left behind (the leak sanitizer), the failure passes on or the family
// lists fewer devices, and the registry keeps what it had.
#include "TestSupport.h"

#include "libs/ljudra/AsioSoundDriver.h"
#include "libs/ljudra/DXSoundDriver.h"
#include "libs/ljudra/MMESoundDriver.h"
#include "platform/winaudio/AudioDevice.h"
#include "platform/winaudio/DirectSound.h"

#include <cstdlib>
#include <fstream>
#include <new>
#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The allocation on this thread that fails, counted from 0; -1 lets every one through.
thread_local int tFailingAllocation = -1;

// Not inlined: seeing malloc behind operator new, an optimising compiler warns of reads that
// the standard library's code never makes.
[[gnu::noinline]] void* Allocate(size_t size)
{
    if (tFailingAllocation >= 0 && tFailingAllocation-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Runs the attempt with the first allocation on this thread failing, then the second, and so on,
// until a run makes all of its allocations; after each run `check` is told whether it threw.
template <class TAttempt, class TCheck>
void FailEachAllocationInTurn(const TAttempt& attempt, const TCheck& check)
{
    for (int failing = 0; failing < 5000; ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        tFailingAllocation = failing;
        bool threw = false;
        try {
            attempt();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const bool reached = tFailingAllocation < 0;
        tFailingAllocation = -1;
        check(threw);
        if (!reached)
            return;
    }
    ADD_FAILURE() << "the attempt never got through";
}

// Blocks that nothing points to any more.
bool Leaked()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

int gMadeDrivers = 0;
int gDeletedDrivers = 0;

class CCountedDriver : public NSLjudraTest::CTestRegisteredDriver
{
public:
    CCountedDriver() : CTestRegisteredDriver(u"A driver whose deletions are counted", u"Counted") { ++gMadeDrivers; }
    ~CCountedDriver() override { ++gDeletedDrivers; }
};

} // namespace

void* ReplacedAllocate(size_t size) { return Allocate(size); }

#include "base/tests/ReplacedOperatorNew.h"

using DriverRegistryOutOfMemory = NSLjudraTest::CLjudraFixture;

TEST_F(DriverRegistryOutOfMemory, AFailedRegistrationDeletesTheDriverOnce)
{
    FailEachAllocationInTurn(
        [&] {
            gMadeDrivers = gDeletedDrivers = 0;
            EXPECT_TRUE(Registry().RegisterDriver(std::make_unique<CCountedDriver>()));
        },
        [&](bool threw) {
            if (!threw) {
                EXPECT_EQ(gMadeDrivers, 1);
                EXPECT_EQ(gDeletedDrivers, 0);
                EXPECT_EQ(Registry().GetDrivers().size(), 2u);
                return;
            }
            EXPECT_EQ(gDeletedDrivers, gMadeDrivers) << "a driver made is deleted once";
            EXPECT_EQ(Registry().GetDrivers().size(), 1u);
            EXPECT_FALSE(Registry().TakeListChanged());
        });
    EXPECT_FALSE(Leaked());
}

// ---------------------------------------------------------------- the families

namespace {

size_t CountFamily(NSTrasko::CInternalSoundDriverRegistry& registry, const std::u16string& family)
{
    size_t count = 0;
    for (const auto& driver : registry.GetDrivers())
        count += driver->GetInfo().fFamily == family ? 1 : 0;
    return count;
}

// One output device for the MME and DirectSound families, and one ASIO driver in a list of the
// test's own.
class FamilyRegistrationOutOfMemory : public NSLjudraTest::CLjudraFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CLjudraFixture::SetUp());
        NSWinAudio::SetAudioDevices(std::make_shared<NSWinAudio::CCaptureSink>(u"Capture", false));
        const char* tmp = std::getenv("TMPDIR");
        fConfigHome = std::string(tmp != nullptr ? tmp : "/tmp") + "/registry-memory-config";
        ::mkdir(fConfigHome.c_str(), 0700);
        ::mkdir((fConfigHome + "/tavorin").c_str(), 0700);
        std::ofstream(fConfigHome + "/tavorin/asio-drivers", std::ios::binary) << "ASIO Tavorin Output = builtin\n";
        setenv("XDG_CONFIG_HOME", fConfigHome.c_str(), 1);
    }
    void TearDown() override
    {
        NSWinAudio::SetAudioDevices(nullptr);
        NSWinAudio::SetDirectSoundLibrary(NSWinAudio::GetBuiltinDirectSoundLibrary());
        std::remove((fConfigHome + "/tavorin/asio-drivers").c_str());
        CLjudraFixture::TearDown();
    }

    std::string fConfigHome;
};

} // namespace

TEST_F(FamilyRegistrationOutOfMemory, EachFamilyDeletesEveryDriverOnceWhateverAllocationFails)
{
    struct TFamily
    {
        const char16_t* family;
        void (*registerFamily)();
        void (*unregisterFamily)();
    } const families[] = {
        {u"MME", NSTrasko::RegisterMMEDrivers, NSTrasko::UnregisterMMEDrivers},
        {u"DX", NSTrasko::RegisterDirectSoundDrivers, NSTrasko::UnregisterDirectSoundDrivers},
        {u"ASIO", [] { NSTrasko::RegisterASIODrivers(false); }, NSTrasko::UnregisterASIODrivers},
    };
    for (const TFamily& f : families) {
        const std::u16string family = f.family;
        SCOPED_TRACE(std::string(family.begin(), family.end()));
        f.registerFamily();
        const size_t listed = CountFamily(Registry(), family);
        f.unregisterFamily();
        ASSERT_GT(listed, 0u) << "the family lists no device to register";
        size_t last = 0;
        FailEachAllocationInTurn([&] { f.registerFamily(); },
                                 [&](bool threw) {
                                     // A family that could not be made is not registered; one that
                                     // was lists what it could.
                                     last = CountFamily(Registry(), family);
                                     EXPECT_LE(last, listed);
                                     if (threw)
                                         EXPECT_EQ(last, 0u);
                                     else
                                         f.unregisterFamily();
                                     EXPECT_EQ(Registry().GetDrivers().size(), 1u) << "the family left drivers";
                                 });
        EXPECT_EQ(last, listed) << "the last run, with no failure, lists every device";
        EXPECT_FALSE(Leaked()) << "a driver or its entry was left behind";
    }
}

// The first user makes the registry, which registers its null driver: a failure anywhere in that
// leaves no registry and no driver, and the next user starts afresh.
TEST(NullDriverRegistrationOutOfMemory, AFailedRegistryLeavesNothingBehind)
{
    NSLjudra2::InstallExceptionStorage();
    bool failed = false;
    FailEachAllocationInTurn(
        [] {
            NSTrasko::CSoundDriverRegistryUser user;
            const auto drivers = user.Registry().GetDrivers();
            if (drivers.size() != 1 || drivers[0]->GetInfo().fFamily != u"Off")
                ADD_FAILURE() << "the registry holds " << drivers.size() << " drivers, not the null driver";
        },
        [&](bool threw) { failed = failed || threw; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(Leaked()) << "the null driver or the registry was left behind";
    NSLjudra2::UninstallExceptionStorage();
}
