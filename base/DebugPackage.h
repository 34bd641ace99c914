#pragma once

// Debug packages: named units that turn trace calls into timestamped lines of their own log.
// Lines traced on the log owner thread are written at once; others wait in a fixed ring until
// the owner thread's next trace, thrown exception or failed assertion.

#include "base/CAtomicInt32.h"
#include "base/CLogFile.h"
#include "base/CMutex.h"
#include "base/CallScopes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

namespace NSCorvel {

struct TSystemTime
{
    uint16_t fYear, fMonth, fDayOfWeek, fDay, fHour, fMinute, fSecond, fMilliseconds;
};

struct TTraceRecord
{
    TSystemTime fTime; // UTC
    uint32_t fThreadNumber;
    uint32_t fNestingLevel;
    char fText[512];
};
static_assert(sizeof(TTraceRecord) == 536, "trace records are fixed-size slots");

class CDebugPackageSupportRuntime;

// Records from threads that may not write; slots are claimed by compare-and-exchange, no lock.
class CTraceRing
{
public:
    static constexpr uint32_t kCapacity = 150;
    enum : int32_t { kSlotFree = 23, kSlotFilling = 24, kSlotFilled = 25 };

    CTraceRing();
    // A full ring drops the record.
    bool Append(const TTraceRecord& record);
    template <typename F>
    void WriteOut(F write);

private:
    std::atomic<int32_t> fCount{0};
    std::vector<std::atomic<int32_t>> fStates;
    std::vector<TTraceRecord> fRecords;
};

class CCorvelAdapter : public IDebugger
{
public:
    explicit CCorvelAdapter(CDebugPackageSupportRuntime* package);
    ~CCorvelAdapter() override;

    void Trace(const CSourceLocation& location, const char* text) override;
    void OnExceptionThrown(const CSourceLocation& location) override;
    void OnAssertionFailed(const CSourceLocation& location, const char* text) override;
    void Indent() override;
    void Outdent() override;

    CMutexOwner& GetMutex() { return fMutex; }

private:
    CMutexOwner fMutex;
    CDebugPackageSupportRuntime* fPackage;
};

class CDebugPackageSupportRuntime
{
public:
    CDebugPackageSupportRuntime(const std::string& name, const std::string& applicationName);
    ~CDebugPackageSupportRuntime();
    CDebugPackageSupportRuntime(const CDebugPackageSupportRuntime&) = delete;
    CDebugPackageSupportRuntime& operator=(const CDebugPackageSupportRuntime&) = delete;

    CCorvelAdapter& GetAdapter() { return *fAdapter; }
    CLogFile& GetLog() { return *fLog; }
    CTraceRing& GetRing() { return fRing; }
    uint32_t GetNestingLevel() const;
    void SetNestingLevel(uint32_t level);
    // Writes the waiting records; the caller holds the adapter's mutex.
    void WriteWaitingRecords();
    void WriteRecord(const TTraceRecord& record);
    bool InstallsAsDebugger() const { return fInstallAsDebugger; }

private:
    bool fInstallAsDebugger{false};
    pthread_key_t fNestingSlot{};
    CTraceRing fRing;
    std::unique_ptr<CLogFile> fLog;
    std::unique_ptr<CCorvelAdapter> fAdapter;
};

void InitDebugPackageSupport();
void ShutdownDebugPackageSupport();
void RegisterDebugPackage(const char* name, const char* applicationName);
void TraceToPackage(const char* name, const CSourceLocation& location, const char* text);
// On the log owner thread: writes the waiting records of every package whose adapter is free.
void FlushAllPackages();
// Documents/Brannvik Logs/<application> Logs/ (UTF-8, ending with '/'), the documents folder
// when those cannot be made, or empty when there is no documents folder.
std::string GetLogFolder(const char* applicationName);
// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs, else $HOME/Documents.
std::string GetDocumentsFolder();
// The registered package of that name, or null.
std::shared_ptr<CDebugPackageSupportRuntime> FindDebugPackage(const char* name);
// The line a record becomes before the log adds its prefix.
std::string FormatTraceLine(const TTraceRecord& record);

} // namespace NSCorvel
