// The lock through a private bus with a stand-in login manager, and without either.
#include "platform/sessionlock/InhibitorLock.h"

#include "platform/sessionlock/tests/FakeLoginManager.h"

#include <gtest/gtest.h>

using NSSessionLock::CInhibitorLock;
using NSSessionLockTest::CFakeLoginManager;

using CSystemBus = CFakeLoginManager::CSystemBus;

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
