// The lock through a private bus with a stand-in login manager, without either, and through a bus
// that never answers or a login manager that answers late.
#include "platform/sessionlock/InhibitorLock.h"

#include "platform/sessionlock/tests/FakeLoginManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <thread>

using NSSessionLock::CInhibitorLock;
using NSSessionLockTest::CFakeLoginManager;
using NSSessionLockTest::CSilentBus;

using CSystemBus = CFakeLoginManager::CSystemBus;

namespace {

// Bounds that only keep a broken lock from hanging the test; nothing here waits for them to pass.
constexpr auto kHangGuard = std::chrono::seconds(60);
constexpr int kHangGuardMs = 60000;

// The lock, made on a thread of the test's own so that a constructor that never returns fails the
// test instead of hanging it; null then.
std::unique_ptr<CInhibitorLock> TakeLock(const std::string& what)
{
    auto made = std::make_shared<std::promise<CInhibitorLock*>>();
    std::future<CInhibitorLock*> result = made->get_future();
    std::thread([made, what] { made->set_value(new CInhibitorLock(what, "Tavorin", "Busy.", "block")); }).detach();
    if (result.wait_for(kHangGuard) != std::future_status::ready)
        return nullptr;
    return std::unique_ptr<CInhibitorLock>(result.get());
}

template <class TCondition>
bool WaitFor(TCondition condition)
{
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(InhibitorLock, IsTakenWithItsArgumentsAndReleasedWithTheObject)
{
    CFakeLoginManager login;
    if (!login.IsRunning())
        GTEST_SKIP() << "no dbus-daemon";
    CSystemBus bus(login.GetAddress());
    {
        CInhibitorLock lock("sleep:shutdown", "Tavorin", "Busy.\nPlease wait.", "block");
        EXPECT_TRUE(lock.IsHeld());
        const auto calls = login.GetCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "sleep:shutdown");
        EXPECT_EQ(calls[0].who, "Tavorin");
        EXPECT_EQ(calls[0].why, "Busy.\nPlease wait.");
        EXPECT_EQ(calls[0].mode, "block");
        EXPECT_TRUE(login.IsHeld(0));
        {
            CInhibitorLock second("sleep", "Tavorin", "Two.", "delay");
            EXPECT_TRUE(second.IsHeld());
        }
        EXPECT_FALSE(login.IsHeld(1, true));
        EXPECT_TRUE(login.IsHeld(0));
    }
    EXPECT_FALSE(login.IsHeld(0, true));
}

TEST(InhibitorLock, WithoutABusOrALoginManagerNothingIsHeld)
{
    CFakeLoginManager busAlone(false);
    struct Case
    {
        const char* what;
        std::string address;
    };
    const Case cases[] = {
        {"no socket", "unix:path=/nonexistent/system_bus_socket"},
        {"no address one can use", "nonsense"},
        {"a bus without a login manager", busAlone.IsRunning() ? busAlone.GetAddress() : std::string()},
    };
    for (const Case& c : cases) {
        if (c.address.empty())
            continue;
        CSystemBus bus(c.address);
        CInhibitorLock lock("sleep:shutdown", "Tavorin", "Busy.", "block");
        EXPECT_FALSE(lock.IsHeld()) << c.what;
    }
}

// A bus that takes the connection and never answers (not while authenticating, not at all) holds
// the caller only for the lock's bound (3 s), and the lock object goes without waiting for the
// bus. The hold is weighed against what this machine takes now for the bound's own wait and for a
// lock without a bus, so that a loaded machine passes and a longer hold fails.
TEST(InhibitorLock, ABusThatNeverAnswersHoldsTheCallerOnlyForTheBound)
{
    constexpr auto kBound = std::chrono::seconds(3);
    using TClock = std::chrono::steady_clock;
    TClock::duration baseline{};
    {
        CSystemBus bus("unix:path=/nonexistent/system_bus_socket");
        const auto start = TClock::now();
        ASSERT_NE(TakeLock("sleep"), nullptr);
        std::this_thread::sleep_for(kBound);
        baseline = TClock::now() - start;
    }
    CSilentBus silent;
    ASSERT_TRUE(silent.IsListening());
    CSystemBus bus(silent.GetAddress());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto start = TClock::now();
        std::unique_ptr<CInhibitorLock> lock = TakeLock("sleep:shutdown");
        const auto held = TClock::now() - start;
        ASSERT_NE(lock, nullptr) << "the constructor did not return";
        EXPECT_LT(held, 2 * baseline) << "held " << std::chrono::duration<double>(held).count() << " s against "
                                      << std::chrono::duration<double>(baseline).count() << " s";
        EXPECT_TRUE(silent.WaitForConnections(size_t(attempt), kHangGuardMs)) << "the bus was never asked";
        EXPECT_FALSE(lock->IsHeld());
    }
}

// A bus that answers every line of the authentication with junk: the lock's thread leaves it at
// the end of its exchange (the connection closed, no lock, as without a bus) and then uses no CPU.
TEST(InhibitorLock, ABusThatAnswersJunkIsLeftAtTheDeadline)
{
    CSilentBus junk(true);
    ASSERT_TRUE(junk.IsListening());
    CSystemBus bus(junk.GetAddress());
    const auto limit = std::chrono::milliseconds(1500);
    std::unique_ptr<CInhibitorLock> lock(new CInhibitorLock("sleep", "Tavorin", "Busy.", "block", limit));
    EXPECT_TRUE(junk.WaitForConnections(1, kHangGuardMs)) << "the bus was never asked";
    ASSERT_TRUE(WaitFor([&] { return junk.CountClosed() == 1; })) << "the thread never left the bus";
    EXPECT_GT(junk.CountAnswered(), 1u) << "the junk was never exchanged";
    EXPECT_FALSE(lock->IsHeld());
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpu() - before, std::chrono::milliseconds(100)) << "the process works on after the deadline";
}

// A login manager that answers after the bound: the lock is held from then on and released with
// the object; an object that went before the answer came releases the lock as it comes.
TEST(InhibitorLock, ALockThatComesLateIsHeldThenAndNeverLeftBehind)
{
    CFakeLoginManager login;
    if (!login.IsRunning())
        GTEST_SKIP() << "no dbus-daemon";
    CSystemBus bus(login.GetAddress());

    login.HoldAnswers(true);
    std::unique_ptr<CInhibitorLock> lock = TakeLock("sleep");
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->IsHeld()) << "no answer yet";
    login.HoldAnswers(false);
    ASSERT_TRUE(WaitFor([&] { return lock->IsHeld(); })) << "the late answer was not taken";
    ASSERT_EQ(login.GetCalls().size(), 1u);
    EXPECT_TRUE(login.IsHeld(0));
    lock.reset();
    EXPECT_FALSE(login.IsHeld(0, true));

    login.HoldAnswers(true);
    lock = TakeLock("shutdown");
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->IsHeld());
    lock.reset();
    login.HoldAnswers(false);
    ASSERT_TRUE(WaitFor([&] { return login.GetCalls().size() == 2; }));
    EXPECT_EQ(login.GetCalls()[1].what, "shutdown");
    EXPECT_FALSE(login.IsHeld(1, true)) << "the lock of an object that is gone stays held";
}
