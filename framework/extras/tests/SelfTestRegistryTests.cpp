// Uses nothing of the chunk self-test but the registry, so that the test fails
// when the linker drops the suite's static registration.
#include "framework/extras/TestPackage.h"

#include <gtest/gtest.h>

#include <string>

using namespace NSTestPackage;

namespace {

class CRunRecorder : public ITestRunListener
{
public:
    bool ConfirmTest(const std::string&) override { return true; }
    void OnSuiteStarted(CTestSuite&) override {}
    uint32_t OnTestFinished(CTestSuite&, uint32_t, ETestResult) override { return 0; }
    void OnSuiteFinished(CTestSuite&, ETestResult result) override { fOverall = result; }
    ETestResult fOverall{ETestResult(0)};
};

// Found through the registry alone: the static registration survived linking.
TEST(IFFSelfTest, RegisteredSuiteRunsAndPassesWithAnEmptyLog)
{
    CTestSuite* found = nullptr;
    for (CTestSuite* suite : GetTestRegistry()) {
        if (suite->GetName() == "Trasko IFF Code")
            found = suite;
    }
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetTests().size(), 1u);
    EXPECT_EQ(found->GetTests()[0]->GetName(), "Test 1");
    EXPECT_FALSE(found->GetTests()[0]->NeedsConfirmation());
    for (int run = 0; run < 2; ++run) {
        CRunRecorder listener;
        EXPECT_TRUE(found->Run(listener));
        EXPECT_EQ(listener.fOverall, kTestPassed);
        EXPECT_EQ(found->GetPassedCount(), 1u);
        EXPECT_TRUE(found->GetLog().empty());
        EXPECT_TRUE(found->GetTests()[0]->GetLog().empty());
    }
}

} // namespace
