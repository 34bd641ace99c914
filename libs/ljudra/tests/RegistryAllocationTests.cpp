// The registry when memory runs out: every allocation that registering a driver makes is failed
// in turn. The driver is deleted at most once (a second deletion is a double free), the failure
// passes on and the registry keeps what it had.
#include "TestSupport.h"

#include <cstdlib>
#include <new>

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

int gDeletedDrivers = 0;

class CCountedDriver : public NSLjudraTest::CTestRegisteredDriver
{
public:
    CCountedDriver() : CTestRegisteredDriver(u"A driver whose deletions are counted", u"Counted") {}
    ~CCountedDriver() override { ++gDeletedDrivers; }
};

} // namespace

void* ReplacedAllocate(size_t size) { return Allocate(size); }

#include "base/tests/ReplacedOperatorNew.h"

using DriverRegistryOutOfMemory = NSLjudraTest::CLjudraFixture;

TEST_F(DriverRegistryOutOfMemory, AFailedRegistrationDeletesTheDriverOnceOrLeavesItToTheCaller)
{
    bool registryDeleted = false;
    for (int failing = 0;; ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
        ASSERT_LT(failing, 1000) << "registering never got through";
        gDeletedDrivers = 0;
        auto* driver = new CCountedDriver();
        bool failed = false;
        tFailingAllocation = failing;
        try {
            EXPECT_TRUE(Registry().RegisterDriver(driver));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        tFailingAllocation = -1;
        if (!failed) {
            EXPECT_EQ(gDeletedDrivers, 0);
            EXPECT_EQ(Registry().GetDrivers().size(), 2u);
            break;
        }
        EXPECT_EQ(Registry().GetDrivers().size(), 1u);
        EXPECT_FALSE(Registry().TakeListChanged());
        ASSERT_LE(gDeletedDrivers, 1);
        if (gDeletedDrivers == 1)
            registryDeleted = true; // the registry had taken it
        else
            delete driver; // failed before the registry took it: still the caller's
    }
    EXPECT_TRUE(registryDeleted) << "no failure came after the registry took the driver";
}
