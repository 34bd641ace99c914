#pragma once

// A small unit-test framework the program carries: test functions over a
// fixture wrapped in test cases, named suites that register themselves at
// start-up in one registry sorted by name, and a trace channel whose lines go
// into the log of the test that is running. The program registers suites but
// has no front end that runs them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NSTestPackage {

enum ETestResult : uint32_t {
    kTestPassed = 48,
    kTestFailed = 49,
    kTestSkipped = 50,
};

// The answer of OnTestFinished that stops a suite run.
constexpr uint32_t kStopTestRun = 38;

using TTestLog = std::vector<std::string>;

// Neither interface has a virtual destructor: test cases are deleted as their
// own type by the shared pointer that was made from them.
class ITestCase
{
public:
    virtual bool Run() = 0;
    virtual const std::string& GetName() const = 0;
    virtual const TTestLog& GetLog() const = 0;
    virtual bool NeedsConfirmation() const = 0;

protected:
    ~ITestCase() = default;
};

class ITraceListener
{
public:
    virtual void OnTrace(const std::string& text) = 0;

protected:
    ~ITraceListener() = default;
};

class CTestSuite;

class ITestRunListener
{
public:
    virtual bool ConfirmTest(const std::string& name) = 0;
    virtual void OnSuiteStarted(CTestSuite& suite) = 0;
    virtual uint32_t OnTestFinished(CTestSuite& suite, uint32_t index, ETestResult result) = 0;
    virtual void OnSuiteFinished(CTestSuite& suite, ETestResult result) = 0;

protected:
    ~ITestRunListener() = default;
};

class IDebugger
{
public:
    virtual void AssertionFailed(const char* file, uint32_t line, const char* text) = 0;
    virtual void Trace(const char* text) = 0;
    virtual void Indent() = 0;
    virtual void Outdent() = 0;

protected:
    ~IDebugger() = default;
};

class ITestFailureHandler
{
public:
    virtual void OnTestFailure(const std::string& message) = 0;

protected:
    ~ITestFailureHandler() = default;
};

// Broadcasts failed verifications and trace lines, with the indentation prefix.
class CMyDebugger : public IDebugger
{
public:
    // Broadcasts "file(line): TEST_VERIFY failure (text)"; then calls the failure
    // handler, or throws XUnitTestFailure with that message when there is none.
    void AssertionFailed(const char* file, uint32_t line, const char* text) override;
    void Trace(const char* text) override;
    void Indent() override;
    // Throws std::out_of_range when there is no indentation to remove.
    void Outdent() override;
};

CMyDebugger& GetMyDebugger();

// Guards a runner's log against trace lines from other threads.
class CTestMutex
{
public:
    // Waits at most 10 s; anything but getting the mutex throws.
    void Lock();
    void Unlock();

private:
    std::timed_mutex fMutex;
};

void AddTraceListener(ITraceListener* listener);
// Removes the first occurrence; nothing when absent.
void RemoveTraceListener(ITraceListener* listener);
void BroadcastTrace(const std::string& text);
// printf-style into 1024 bytes (longer output is cut), traced through GetMyDebugger.
void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetTestDebugger(IDebugger* debugger);
IDebugger* GetTestDebugger();
// Both do nothing without an installed test debugger.
void ReportAssertFailure(const char* file, uint32_t line);
void TestTrace(const char* text);

void SetTestFailureHandler(ITestFailureHandler* handler);

// One test: a free function over a fixture made fresh, from the test's name,
// for every run. While it runs, the runner collects the trace channel's lines.
template <class T>
class CTestRunner final : public ITestCase, public ITraceListener
{
public:
    using TTestFunction = void (*)(T*);

    CTestRunner(const std::string& name, TTestFunction function, bool needsConfirmation)
        : fFunction(function), fName(name), fNeedsConfirmation(needsConfirmation),
          fMutex(std::make_unique<CTestMutex>())
    {}
    CTestRunner(const CTestRunner&) = delete;
    CTestRunner& operator=(const CTestRunner&) = delete;
    ~CTestRunner() = default;

    bool Run() override
    {
        fLog.clear();
        bool result = false;
        try {
            AddTraceListener(this);
            {
                const auto fixture = std::make_unique<T>(std::string(fName));
                fFunction(fixture.get());
            }
            result = true;
            RemoveTraceListener(this);
        } catch (...) {
            RemoveTraceListener(this);
            AppendLine("Test '" + fName + "' FAILED");
        }
        return result;
    }

    const std::string& GetName() const override { return fName; }
    const TTestLog& GetLog() const override { return fLog; }
    bool NeedsConfirmation() const override { return fNeedsConfirmation; }

    void OnTrace(const std::string& text) override
    {
        fMutex->Lock();
        try {
            fLog.push_back(text);
        } catch (...) {
            // The line is lost; the test goes on.
        }
        fMutex->Unlock();
    }

private:
    void AppendLine(const std::string& line)
    {
        fMutex->Lock();
        fLog.push_back(line);
        fMutex->Unlock();
    }

    TTestFunction fFunction;
    std::string fName;
    TTestLog fLog;
    bool fNeedsConfirmation;
    std::unique_ptr<CTestMutex> fMutex;
};

class CTestSuite
{
public:
    explicit CTestSuite(const std::string& name) : fName(name) {}
    CTestSuite(const CTestSuite&) = delete;
    CTestSuite& operator=(const CTestSuite&) = delete;

    template <class T>
    void AddTest(const std::string& name, void (*function)(T*), bool needsConfirmation)
    {
        fTests.push_back(std::shared_ptr<ITestCase>(new CTestRunner<T>(name, function, needsConfirmation)));
    }

    // Runs every test in order and reports each to the listener; false when the
    // listener stopped the run.
    bool Run(ITestRunListener& listener);

    const std::string& GetName() const { return fName; }
    const std::vector<std::shared_ptr<ITestCase>>& GetTests() const { return fTests; }
    uint32_t GetPassedCount() const { return fPassed; }
    uint32_t GetFailedCount() const { return fFailed; }
    uint32_t GetSkippedCount() const { return fSkipped; }
    // The joined logs of the tests of the last run.
    const TTestLog& GetLog() const { return fLog; }

private:
    std::string fName;
    std::vector<std::shared_ptr<ITestCase>> fTests;
    uint32_t fPassed{0};
    uint32_t fFailed{0};
    uint32_t fSkipped{0};
    TTestLog fLog;
};

// Suites in ascending byte-wise order of their names; not owned.
std::vector<CTestSuite*>& GetTestRegistry();
void RegisterTestSuite(CTestSuite* suite);

} // namespace NSTestPackage
