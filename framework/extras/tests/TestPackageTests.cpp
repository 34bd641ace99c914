/*
 * Runs suites of small fixture functions and checks what each run returns, counts, logs and
 * reports to its listener, then checks tracing, failure handling, the registry and the bytes of
 * the chunk self-test tree. A suite calls the recording listener at each stage, and the listener's
 * answers decide whether a test is confirmed and whether the run goes on. Trace listeners, the
 * failure handler, the installed debugger and the registry are state shared by the whole process,
 * so each test that adds a local object there takes it out again before the object dies.
 */
#include "framework/extras/IFFSelfTest.h"
#include "framework/extras/TestPackage.h"

#include "framework/COwnedMemoryMedia.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace NSTestPackage;

namespace {

// Records everything a suite run reports; may decline tests and stop the run.
class CRecordingListener : public ITestRunListener
{
public:
    bool ConfirmTest(const std::string& name) override
    {
        // Callbacks append to one list in the order they arrive, so a test can check their
        // sequence as well as their content.
        fEvents.push_back("confirm " + name);
        return fConfirm;
    }
    void OnSuiteStarted(CTestSuite& suite) override { fEvents.push_back("started " + suite.GetName()); }
    uint32_t OnTestFinished(CTestSuite&, uint32_t index, ETestResult result) override
    {
        fEvents.push_back("finished " + std::to_string(index) + " " + std::to_string(uint32_t(result)));
        // Indexes count from 0, so fStopAfter 0 ends the run once the first test has finished.
        return index == fStopAfter ? kStopTestRun : 0;
    }
    void OnSuiteFinished(CTestSuite&, ETestResult result) override
    {
        fEvents.push_back("suite " + std::to_string(uint32_t(result)));
        fOverall = result;
    }

    std::vector<std::string> fEvents;
    bool fConfirm{true};
    // No suite here has a test with this index, so by default a run is never stopped.
    uint32_t fStopAfter{0xFFFFFFFF};
    ETestResult fOverall{ETestResult(0)};
};

struct CFixture
{
    // Receives the name of its test, which is how Pass can trace "running first" for the test
    // called "first". The counter rises here and falls in the destructor, so it returns to 0 only
    // if every fixture made this way was destroyed.
    explicit CFixture(const std::string& name) : fName(name) { ++sAlive; }
    ~CFixture() { --sAlive; }
    std::string fName;
    static inline int sAlive = 0;
};

void Pass(CFixture* fixture) { TraceF("running %s", fixture->fName.c_str()); }

// Fails by an ordinary exception, which the suite has to catch and turn into a failed result for
// the following tests to run.
void Fail(CFixture*) { throw std::runtime_error("boom"); }

// Fails through the debugger, so its log holds the verification message as well as the line naming
// the failed test.
void Verify(CFixture*) { GetMyDebugger().AssertionFailed("a", 7, "x"); }

struct Outcome
{
    bool fReturned;
    uint32_t fPassed, fFailed, fSkipped;
    ETestResult fOverall;
};

Outcome Counts(CTestSuite& suite, CRecordingListener& listener)
{
    // The run comes first because it fills the counters and the listener's fOverall that the next
    // line collects.
    const bool returned = suite.Run(listener);
    return {returned, suite.GetPassedCount(), suite.GetFailedCount(), suite.GetSkippedCount(), listener.fOverall};
}

TEST(TestPackage, SuiteRunsCountAndReportTheOverallResult)
{
    struct Case
    {
        const char* fLabel;
        std::vector<std::pair<void (*)(CFixture*), bool>> fTests; // function, needs confirmation
        bool fConfirm;
        uint32_t fStopAfter;
        Outcome fExpected;
    };
    // The expected overall result follows the last test that did not pass: a failure and then a
    // declined test gives skipped, the same two in reverse order give failed, and a later pass
    // does not hide an earlier failure. Stopping after index 0 of four tests makes Run return
    // false, counts the three that were not reached as skipped and gives failed overall, although
    // no test failed. An empty suite passes.
    const Case cases[] = {
        {"empty", {}, true, 0xFFFFFFFF, {true, 0, 0, 0, kTestPassed}},
        {"pass fail pass",
         {{Pass, false}, {Fail, false}, {Pass, false}},
         true,
         0xFFFFFFFF,
         {true, 2, 1, 0, kTestFailed}},
        {"fail then declined", {{Fail, false}, {Pass, true}}, false, 0xFFFFFFFF, {true, 0, 1, 1, kTestSkipped}},
        {"declined then fail", {{Pass, true}, {Fail, false}}, false, 0xFFFFFFFF, {true, 0, 1, 1, kTestFailed}},
        {"stop after first",
         {{Pass, false}, {Pass, false}, {Pass, false}, {Pass, false}},
         true,
         0,
         {false, 1, 0, 3, kTestFailed}},
    };
    for (const Case& c : cases) {
        CTestSuite suite("s");
        for (size_t i = 0; i < c.fTests.size(); ++i) {
            std::string name = "t";
            name += std::to_string(i);
            suite.AddTest<CFixture>(name, c.fTests[i].first, c.fTests[i].second);
        }
        CRecordingListener listener;
        listener.fConfirm = c.fConfirm;
        listener.fStopAfter = c.fStopAfter;
        const Outcome outcome = Counts(suite, listener);
        EXPECT_EQ(outcome.fReturned, c.fExpected.fReturned) << c.fLabel;
        EXPECT_EQ(outcome.fPassed, c.fExpected.fPassed) << c.fLabel;
        EXPECT_EQ(outcome.fFailed, c.fExpected.fFailed) << c.fLabel;
        EXPECT_EQ(outcome.fSkipped, c.fExpected.fSkipped) << c.fLabel;
        EXPECT_EQ(outcome.fOverall, c.fExpected.fOverall) << c.fLabel;
        // Even an empty suite reports its start and its end, so front and back below have two
        // separate events to look at.
        ASSERT_GE(listener.fEvents.size(), 2u);
        EXPECT_EQ(listener.fEvents.front(), "started s") << c.fLabel;
        EXPECT_EQ(listener.fEvents.back(), "suite " + std::to_string(uint32_t(c.fExpected.fOverall))) << c.fLabel;
    }
    // Holds after failing, declined and stopped tests too: a fixture is destroyed even when its
    // test function throws.
    EXPECT_EQ(CFixture::sAlive, 0);
}

TEST(TestPackage, LogsCollectTracesAndFailures)
{
    CTestSuite suite("s");
    suite.AddTest<CFixture>("first", Pass, false);
    suite.AddTest<CFixture>("second", Fail, false);
    suite.AddTest<CFixture>("third", Verify, false);
    suite.AddTest<CFixture>("fourth", Pass, true);
    CRecordingListener listener;
    listener.fConfirm = false;
    suite.Run(listener);
    // The suite log joins the lines of its tests in running order. A trace or verification message
    // precedes the line saying that its test failed, and the declined "fourth" adds nothing.
    const TTestLog expected = {"running first", "Test 'second' FAILED", "a(7): TEST_VERIFY failure (x)",
                               "Test 'third' FAILED"};
    EXPECT_EQ(suite.GetLog(), expected);
    // The results print as 48 for passed, 49 for failed and 50 for skipped. Confirmation is asked
    // only for "fourth", and a declined test still reports that it finished.
    const std::vector<std::string> events = {"started s",      "finished 0 48", "finished 1 49", "finished 2 49",
                                             "confirm fourth", "finished 3 50", "suite 50"};
    EXPECT_EQ(listener.fEvents, events);
    // A second run starts from clean counters and logs; the declined test keeps its old log.
    listener.fEvents.clear();
    listener.fConfirm = true;
    suite.Run(listener);
    // With "fourth" now confirmed, "first" and "fourth" pass while "second" and "third" fail
    // again. The five log lines are the four from before and "running fourth"; without clearing
    // there would be nine.
    EXPECT_EQ(suite.GetPassedCount(), 2u);
    EXPECT_EQ(suite.GetFailedCount(), 2u);
    EXPECT_EQ(suite.GetLog().size(), 5u);
}

class CLineCollector : public ITraceListener
{
public:
    void OnTrace(const std::string& text) override { fLines.push_back(text); }
    std::vector<std::string> fLines;
};

TEST(TestPackage, FailedVerificationBroadcastsAndThrowsWithoutHandler)
{
    CLineCollector collector;
    AddTraceListener(&collector);
    // With no handler set, the message goes to the trace listeners and is then thrown. The same
    // text must appear in both places.
    try {
        GetMyDebugger().AssertionFailed("a", 7, "x");
        ADD_FAILURE() << "no exception";
    } catch (const NSCorvel::XUnitTestFailure& e) {
        EXPECT_STREQ(e.what(), "a(7): TEST_VERIFY failure (x)");
        EXPECT_EQ(NSCorvel::GetLatestFailureCode(NSCorvel::GetBodyOfException(&e)),
                  NSCorvel::kFailureCode_UnitTestFailure);
    }
    EXPECT_EQ(collector.fLines, std::vector<std::string>{"a(7): TEST_VERIFY failure (x)"});

    struct CHandler : ITestFailureHandler
    {
        void OnTestFailure(const std::string& message) override { fMessage = message; }
        std::string fMessage;
    } handler;
    // An installed handler receives the message in place of the exception, so AssertionFailed
    // returns to its caller. It is reset right after the call because the handler is a local
    // object.
    SetTestFailureHandler(&handler);
    EXPECT_NO_THROW(GetMyDebugger().AssertionFailed("f.cpp", 12, "y"));
    SetTestFailureHandler(nullptr);
    EXPECT_EQ(handler.fMessage, "f.cpp(12): TEST_VERIFY failure (y)");
    RemoveTraceListener(&collector);
    RemoveTraceListener(&collector); // absent: nothing happens
}

TEST(TestPackage, IndentationPrefixesTraceLines)
{
    CLineCollector collector;
    AddTraceListener(&collector);
    GetMyDebugger().Indent();
    GetMyDebugger().Indent();
    GetMyDebugger().Trace("t");
    GetMyDebugger().Outdent();
    GetMyDebugger().Trace("u");
    GetMyDebugger().Outdent();
    // The two Outdent calls above have brought the level back to 0, and going below that throws.
    EXPECT_THROW(GetMyDebugger().Outdent(), std::out_of_range);
    // Formatted text is cut at 1024 characters: of the 2000 given, the first 1024 arrive, without
    // a prefix since the level is 0 again.
    TraceF("%s", std::string(2000, 'z').c_str());
    RemoveTraceListener(&collector);
    ASSERT_EQ(collector.fLines.size(), 3u);
    EXPECT_EQ(collector.fLines[0], "!  !  t");
    EXPECT_EQ(collector.fLines[1], "!  u");
    EXPECT_EQ(collector.fLines[2], std::string(1024, 'z'));
}

TEST(TestPackage, DebuggerHooksDoNothingUntilInstalled)
{
    CLineCollector collector;
    AddTraceListener(&collector);
    EXPECT_NO_THROW(ReportAssertFailure("f", 1));
    TestTrace("lost");
    EXPECT_TRUE(collector.fLines.empty());
    // From here the free functions forward to the debugger. It has to be removed again below, or
    // later tests would no longer start with hooks that do nothing.
    SetTestDebugger(&GetMyDebugger());
    TestTrace("kept");
    EXPECT_THROW(ReportAssertFailure("f", 2), NSCorvel::XUnitTestFailure);
    SetTestDebugger(nullptr);
    RemoveTraceListener(&collector);
    EXPECT_EQ(collector.fLines, (std::vector<std::string>{"kept", "f(2): TEST_VERIFY failure (ASSERT_FAILURE)"}));
}

TEST(TestPackage, TraceLinesFromOtherThreadsReachTheRunningTest)
{
    CTestSuite suite("threads");
    suite.AddTest<CFixture>(
        "t",
        [](CFixture*) {
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([] {
                    for (int k = 0; k < 100; ++k)
                        TraceF("line");
                });
            // Joining inside the test function keeps the test running until each thread has traced
            // its last line; destroying a thread that is still joinable would also end the
            // program.
            for (auto& thread : threads)
                thread.join();
        },
        false);
    CRecordingListener listener;
    EXPECT_TRUE(suite.Run(listener));
    // Four threads with 100 lines each give 400, so no line was lost or logged twice.
    EXPECT_EQ(suite.GetLog().size(), 400u);
}

TEST(TestPackage, RegistryIsSortedByName)
{
    // Suites registered statically may be present already, so the test compares sizes with this
    // count and not with 0.
    const size_t before = GetTestRegistry().size();
    CTestSuite b("b"), a("a"), c("c");
    RegisterTestSuite(&b);
    RegisterTestSuite(&a);
    RegisterTestSuite(&c);
    std::vector<std::string> names;
    for (const CTestSuite* suite : GetTestRegistry())
        names.push_back(suite->GetName());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    auto& registry = GetTestRegistry();
    // The registry holds plain pointers to these local suites, which would dangle after the test
    // if they stayed in it.
    for (CTestSuite* added : {&a, &b, &c})
        registry.erase(std::find(registry.begin(), registry.end(), added));
    EXPECT_EQ(registry.size(), before);
}

TEST(IFFSelfTest, WritesTheNinetySixByteTree)
{
    NSTrasko::COwnedMemoryMedia media(10);
    NSTrasko::WriteIFFSelfTestTree(media);
    ASSERT_EQ(media.GetSize(), 96);
    // Sizes are big-endian and leave out the 8 bytes of tag and size, so 88 in the FORM header
    // makes 96 in total. A chunk of odd length is followed by a zero byte that its own size omits
    // but its parent's includes. The first LIST holds 4 bytes of type, then 8+2, 8+3+1 and 8+4
    // bytes of chunks, which gives 38.
    const uint8_t expected[] = {
        'F', 'O', 'R', 'M', 0, 0,  0,   88,  'T', 'u', 't', 'a', 'L', 'I', 'S', 'T', 0, 0, 0,   38,  'L', 's', 't', '1',
        'C', 'n', 'k', '1', 0, 0,  0,   2,   1,   2,   'C', 'n', 'k', '2', 0,   0,   0, 3, 3,   4,   5,   0,   'C', 'n',
        'k', '3', 0,   0,   0, 4,  6,   7,   8,   9,   'L', 'I', 'S', 'T', 0,   0,   0, 4, 'L', 's', 't', '2', 'L', 'I',
        'S', 'T', 0,   0,   0, 18, 'L', 's', 't', '3', 'C', 'n', 'k', '4', 0,   0,   0, 5, 10,  11,  12,  13,  14,  0,
    };
    static_assert(sizeof expected == 96);
    EXPECT_TRUE(std::equal(expected, expected + 96, media.GetBuffer()));
}

} // namespace
