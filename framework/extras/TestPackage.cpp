/*
 * Carries trace lines and failures from running tests to their listeners, and runs suites. A trace
 * line or failed verification goes through CMyDebugger to BroadcastTrace, which hands it to each
 * listener on the list; a running CTestRunner is on it and puts the line in its log, which
 * CTestSuite::Run then joins to the suite's. The listener list has a mutex of its own, while the
 * prefix and the debugger and handler pointers are plain globals without one.
 */
#include "framework/extras/TestPackage.h"

#include "framework/extras/IFFSelfTest.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>

namespace NSTestPackage {

namespace {

// The framework's own suites register from static initialisers in this
// archive. Taking the address of one here keeps its object, and so its
// registration, in every program that uses the registry.
[[gnu::used]] CTestSuite& (*const kBuiltInSuites[])() = {&NSTrasko::GetIFFSelfTestSuite};

std::string gTracePrefix;
// Serves ReportAssertFailure and TestTrace; TraceF goes to GetMyDebugger whether or not this is
// set.
IDebugger* gTestDebugger = nullptr;
ITestFailureHandler* gFailureHandler = nullptr;

// Trace lines may arrive from any thread while a test runs.
std::mutex& ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<ITraceListener*>& Listeners()
{
    static std::vector<ITraceListener*> listeners;
    return listeners;
}

} // namespace

void CMyDebugger::AssertionFailed(const char* file, uint32_t line, const char* text)
{
    char number[16];
    std::snprintf(number, sizeof number, "%u", line);
    const std::string message = std::string(file) + "(" + number + "): TEST_VERIFY failure (" + text + ")";
    BroadcastTrace(message);
    if (gFailureHandler != nullptr) {
        gFailureHandler->OnTestFailure(message);
        return;
    }
    // The exception ends the test function and is caught in CTestRunner::Run, which logs the
    // failure and returns false.
    NSCorvel::ThrowWithObjectType(NSCorvel::XUnitTestFailure(message));
}

void CMyDebugger::Trace(const char* text) { BroadcastTrace(gTracePrefix + text); }

// Each level puts three characters in front, and Outdent cuts off just as many, so the two lengths
// have to change together.
void CMyDebugger::Indent() { gTracePrefix = "!  " + gTracePrefix; }

void CMyDebugger::Outdent() { gTracePrefix = gTracePrefix.substr(3); }

CMyDebugger& GetMyDebugger()
{
    static CMyDebugger debugger;
    return debugger;
}

void CTestMutex::Lock()
{
    if (!fMutex.try_lock_for(std::chrono::milliseconds(10000)))
        NSCorvel::ThrowWithObjectType(std::exception());
}

void CTestMutex::Unlock() { fMutex.unlock(); }

void AddTraceListener(ITraceListener* listener)
{
    const std::lock_guard lock(ListenerMutex());
    Listeners().push_back(listener);
}

void RemoveTraceListener(ITraceListener* listener)
{
    const std::lock_guard lock(ListenerMutex());
    auto& listeners = Listeners();
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

void BroadcastTrace(const std::string& text)
{
    // The calls are made on a copy after the lock is released, so a listener may add or remove
    // listeners from OnTrace without locking the mutex twice.
    std::vector<ITraceListener*> listeners;
    {
        const std::lock_guard lock(ListenerMutex());
        listeners = Listeners();
    }
    for (ITraceListener* listener : listeners)
        listener->OnTrace(text);
}

void TraceF(const char* format, ...)
{
    char buffer[1024 + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    GetMyDebugger().Trace(buffer);
}

void SetTestDebugger(IDebugger* debugger) { gTestDebugger = debugger; }

IDebugger* GetTestDebugger() { return gTestDebugger; }

void ReportAssertFailure(const char* file, uint32_t line)
{
    if (gTestDebugger != nullptr)
        gTestDebugger->AssertionFailed(file, line, "ASSERT_FAILURE");
}

void TestTrace(const char* text)
{
    if (gTestDebugger != nullptr)
        gTestDebugger->Trace(text);
}

void SetTestFailureHandler(ITestFailureHandler* handler) { gFailureHandler = handler; }

bool CTestSuite::Run(ITestRunListener& listener)
{
    fPassed = 0;
    fFailed = 0;
    fSkipped = 0;
    fLog.clear();
    bool completed = true;
    ETestResult overall = kTestPassed;

    listener.OnSuiteStarted(*this);
    for (size_t index = 0; index < fTests.size(); ++index) {
        // Holding a reference keeps the test alive through the callbacks, even if one of them adds
        // to the list.
        const std::shared_ptr<ITestCase> test = fTests[index];
        ETestResult result = kTestPassed;
        if (test->NeedsConfirmation() && !listener.ConfirmTest(test->GetName())) {
            ++fSkipped;
            result = overall = kTestSkipped;
        } else if (test->Run()) {
            ++fPassed;
        } else {
            ++fFailed;
            result = overall = kTestFailed;
        }
        const TTestLog& log = test->GetLog();
        fLog.insert(fLog.end(), log.begin(), log.end());
        if (listener.OnTestFinished(*this, uint32_t(index), result) == kStopTestRun) {
            // Tests not reached count as skipped, along with those not confirmed: of 5 tests, 2
            // passed and 1 failed at the stop leave 2.
            fSkipped = uint32_t(fTests.size()) - fPassed - fFailed;
            completed = false;
            overall = kTestFailed;
            break;
        }
    }
    listener.OnSuiteFinished(*this, overall);
    return completed;
}

std::vector<CTestSuite*>& GetTestRegistry()
{
    // Made on the first call, since suites register from static initialisers, which may run before
    // those of this file.
    static std::vector<CTestSuite*> registry;
    return registry;
}

void RegisterTestSuite(CTestSuite* suite)
{
    auto& registry = GetTestRegistry();
    registry.push_back(suite);
    // Sorting after each addition keeps the registry ordered between registrations; suites of
    // equal name are both kept, in no set order.
    std::sort(registry.begin(), registry.end(),
              [](const CTestSuite* a, const CTestSuite* b) { return a->GetName() < b->GetName(); });
}

} // namespace NSTestPackage
