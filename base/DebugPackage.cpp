/*
 * Turns trace calls into records and writes them as lines of a package's own log. A record traced
 * on the log owner thread is written at once after older waiting ones; a record from another
 * thread is parked in the package's ring, which the owner thread later drains. Packages live in
 * one registry behind gRegistry, so InitDebugPackageSupport has to run before registering, finding
 * or tracing does anything. The registry mutex guards the package map, while an adapter's mutex
 * guards draining its ring and writing on the owner thread.
 */
#include "base/DebugPackage.h"

#include "base/CMutexLock.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"
#include "base/UserDirs.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace NSCorvel {

namespace {

// FormatTraceLine caps indentation here, so a very large nesting level costs at most 100 pieces of
// 3 bytes, 300 in all.
constexpr uint32_t kMaxTraceIndentation = 100;
// A full line could need 37 bytes of prefix, 300 of indentation and 511 of text, 848 in total, so
// the deepest and longest lines lose their last 8 bytes.
constexpr size_t kMaxTraceLineBytes = 840;

struct TRegistry
{
    CMutexOwner fMutex;
    std::map<std::string, std::shared_ptr<CDebugPackageSupportRuntime>> fPackages;
};
// Null before InitDebugPackageSupport and after shutdown; the functions below treat null as
// nothing to do.
TRegistry* gRegistry = nullptr;

TSystemTime NowUTC()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
            static_cast<uint16_t>(utc.tm_wday),        static_cast<uint16_t>(utc.tm_mday),
            static_cast<uint16_t>(utc.tm_hour),        static_cast<uint16_t>(utc.tm_min),
            static_cast<uint16_t>(utc.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

// timegm reads the fields as UTC and ignores the weekday. A tm has no milliseconds, so
// FormatTraceLine takes those from the record itself.
std::tm ToLocal(const TSystemTime& time)
{
    std::tm utc{};
    utc.tm_year = time.fYear - 1900;
    utc.tm_mon = time.fMonth - 1;
    utc.tm_mday = time.fDay;
    utc.tm_hour = time.fHour;
    utc.tm_min = time.fMinute;
    utc.tm_sec = time.fSecond;
    std::time_t seconds = timegm(&utc);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

bool IsDirectory(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The second IsDirectory covers another process creating the folder between the first check and
// mkdir. One level is made per call, so parents must come first.
bool MakeDirectory(const std::string& path)
{
    return IsDirectory(path) || ::mkdir(path.c_str(), 0755) == 0 || IsDirectory(path);
}

TTraceRecord MakeRecord(uint32_t thread, uint32_t level, const char* text)
{
    TTraceRecord record{};
    record.fTime = NowUTC();
    record.fThreadNumber = thread;
    record.fNestingLevel = level;
    // At most 511 bytes are copied into the zeroed record, so the last byte stays 0 and the text
    // is terminated even when cut.
    std::strncpy(record.fText, text != nullptr ? text : "", sizeof record.fText - 1);
    return record;
}

} // namespace

// ---- CTraceRing

CTraceRing::CTraceRing() : fStates(kCapacity), fRecords(kCapacity)
{
    // The vector starts its atomics at zero, which is not kSlotFree; without this loop Append
    // would find no slot to claim.
    for (auto& state : fStates)
        state = kSlotFree;
}

// Claims the first free slot by index, so a freed low slot is reused before higher ones and slot
// order need not be time order.
bool CTraceRing::Append(const TTraceRecord& record)
{
    for (uint32_t i = 0; i < kCapacity; ++i) {
        int32_t expected = kSlotFree;
        // The exchange succeeds for one thread alone, which then owns the slot while it copies.
        // WriteOut skips a slot in the filling state, so it can't read a half-written record.
        if (fStates[i].compare_exchange_strong(expected, kSlotFilling)) {
            fRecords[i] = record;
            // Counted before the slot is marked filled: in the other order a drain could free the
            // slot first and take the count below zero.
            ++fCount;
            fStates[i] = kSlotFilled;
            return true;
        }
    }
    return false;
}

template <typename F>
void CTraceRing::WriteOut(F write)
{
    // The count lets the scan stop as soon as nothing waits. Two drains at once could both see a
    // slot as filled, which is why callers hold the adapter's mutex.
    for (uint32_t i = 0; i < kCapacity && fCount.load() > 0; ++i) {
        if (fStates[i].load() != kSlotFilled)
            continue;
        // Frees the slot from a destructor, so a write that throws loses that record but does not
        // leave the slot occupied for good.
        struct TFreeSlot
        {
            CTraceRing& ring;
            uint32_t slot;
            ~TFreeSlot()
            {
                --ring.fCount;
                ring.fStates[slot] = kSlotFree;
            }
        } freeSlot{*this, i};
        write(fRecords[i]);
    }
}

// ---- Lines

std::string FormatTraceLine(const TTraceRecord& record)
{
    std::tm local = ToLocal(record.fTime);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%4d%02d%02d-%02d%02d%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, record.fTime.fMilliseconds);
    std::string indentation;
    uint32_t pieces = record.fNestingLevel < kMaxTraceIndentation ? record.fNestingLevel : kMaxTraceIndentation;
    for (uint32_t i = 0; i < pieces; ++i)
        indentation += "|  ";
    char text[512];
    // Bounded to 511 bytes, so a record whose text lacks a terminator is still copied within both
    // buffers.
    const size_t textLength = strnlen(record.fText, sizeof text - 1);
    std::memcpy(text, record.fText, textLength);
    text[textLength] = 0;
    char line[kMaxTraceLineBytes + 1];
    std::snprintf(line, sizeof line, "%016" PRIX64 " %s %s%s", static_cast<uint64_t>(record.fThreadNumber), stamp,
                  indentation.c_str(), text);
    return line;
}

// ---- CDebugPackageSupportRuntime

CDebugPackageSupportRuntime::CDebugPackageSupportRuntime(const std::string& name, const std::string& applicationName)
{
    // No destructor is given for the key because the slot holds a plain number disguised as a
    // pointer, with nothing to free.
    if (pthread_key_create(&fNestingSlot, nullptr) != 0) {
        CExceptionBodyBuilder builder{CSourceLocation()};
        ThrowException(builder, std::bad_alloc());
    }
    try {
        std::string folder = GetLogFolder(applicationName.c_str());
        CreateLogFile(fLog, name.c_str(), ("[" + name + "]").c_str(), folder.c_str(), false);
        fAdapter = std::make_unique<CCorvelAdapter>(this);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the key has to be
        // given back here.
        pthread_key_delete(fNestingSlot);
        throw;
    }
}

CDebugPackageSupportRuntime::~CDebugPackageSupportRuntime()
{
    // Writes what other threads left in the ring, on whatever thread destroys the package. The
    // inner scope releases the mutex before the adapter that owns it is reset, and the adapter
    // goes before the log it writes to.
    try {
        CMutexLock lock(fAdapter->GetMutex());
        WriteWaitingRecords();
    } catch (...) {}
    fAdapter.reset();
    DestroyLogFile(fLog);
    pthread_key_delete(fNestingSlot);
}

uint32_t CDebugPackageSupportRuntime::GetNestingLevel() const
{
    // A thread that has set no level reads null here, which becomes level 0.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pthread_getspecific(fNestingSlot)));
}

void CDebugPackageSupportRuntime::SetNestingLevel(uint32_t level)
{
    pthread_setspecific(fNestingSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(level)));
}

void CDebugPackageSupportRuntime::WriteRecord(const TTraceRecord& record)
{
    fLog->Write(FormatTraceLine(record).c_str(), true);
}

void CDebugPackageSupportRuntime::WriteWaitingRecords()
{
    fRing.WriteOut([this](const TTraceRecord& record) { WriteRecord(record); });
}

// ---- CCorvelAdapter

CCorvelAdapter::CCorvelAdapter(CDebugPackageSupportRuntime* package) : fPackage(package)
{
    if (fPackage->InstallsAsDebugger())
        SetDebugger(this);
}

CCorvelAdapter::~CCorvelAdapter()
{
    // Clears the process debugger only if it is still this adapter, so one installed later stays
    // in place.
    if (fPackage->InstallsAsDebugger() && GetDebugger() == this)
        SetDebugger(nullptr);
}

void CCorvelAdapter::Trace(const CSourceLocation&, const char* text)
{
    // Read first because the level belongs to the calling thread; a ring record must carry it,
    // since the draining thread has its own.
    uint32_t level = fPackage->GetNestingLevel();
    if (IsLogOwnerThread()) {
        // A try-lock keeps the owner thread from waiting. If the mutex is busy, the record falls
        // through to the ring like one from another thread.
        CMutexTryLock lock(fMutex);
        if (lock.IsLocked()) {
            // Older waiting records go out before this line. The flush tries this adapter's mutex
            // again, so draining this package's own ring relies on that mutex being re-entrant.
            FlushAllPackages();
            fPackage->WriteRecord(MakeRecord(0, level, text));
            return;
        }
    }
    // Ring records carry the system thread id, while lines written directly carry 0. The result is
    // ignored, so a full ring drops the line without notice.
    fPackage->GetRing().Append(MakeRecord(static_cast<uint32_t>(gettid()), level, text));
}

void CCorvelAdapter::OnExceptionThrown(const CSourceLocation&)
{
    if (IsLogOwnerThread())
        FlushAllPackages();
}

void CCorvelAdapter::OnAssertionFailed(const CSourceLocation&, const char*)
{
    if (IsLogOwnerThread())
        FlushAllPackages();
}

void CCorvelAdapter::Indent() { fPackage->SetNestingLevel(fPackage->GetNestingLevel() + 1); }
void CCorvelAdapter::Outdent() { fPackage->SetNestingLevel(fPackage->GetNestingLevel() - 1); }

// ---- Registry

void InitDebugPackageSupport()
{
    if (gRegistry == nullptr)
        gRegistry = new TRegistry();
}

void ShutdownDebugPackageSupport()
{
    TRegistry* registry = gRegistry;
    if (registry == nullptr)
        return;
    {
        // The inner scope unlocks the mutex before the registry that contains it is deleted.
        // Clearing drops the registry's share; a package still held through FindDebugPackage lives
        // on until its holder lets go.
        CMutexLock lock(registry->fMutex);
        registry->fPackages.clear();
    }
    gRegistry = nullptr;
    delete registry;
}

void RegisterDebugPackage(const char* name, const char* applicationName)
{
    if (gRegistry == nullptr || name == nullptr)
        return;
    CMutexLock lock(gRegistry->fMutex);
    // The first registration of a name wins. The new package is built before the map entry is
    // made, so a constructor that throws leaves no null entry for TraceToPackage to dereference.
    if (gRegistry->fPackages.count(name) == 0)
        gRegistry->fPackages[name] =
            std::make_shared<CDebugPackageSupportRuntime>(name, applicationName != nullptr ? applicationName : "");
}

std::shared_ptr<CDebugPackageSupportRuntime> FindDebugPackage(const char* name)
{
    if (gRegistry == nullptr || name == nullptr)
        return nullptr;
    CMutexLock lock(gRegistry->fMutex);
    auto it = gRegistry->fPackages.find(name);
    // The shared pointer keeps the package alive after the lock is released.
    return it != gRegistry->fPackages.end() ? it->second : nullptr;
}

void TraceToPackage(const char* name, const CSourceLocation& location, const char* text)
{
    if (gRegistry == nullptr || name == nullptr)
        return;
    // Held during the trace too, so the package can't be destroyed while its adapter is working.
    CMutexLock lock(gRegistry->fMutex);
    auto it = gRegistry->fPackages.find(name);
    if (it != gRegistry->fPackages.end())
        it->second->GetAdapter().Trace(location, text);
}

void FlushAllPackages()
{
    if (gRegistry == nullptr || !IsLogOwnerThread())
        return;
    // The registry mutex is re-entrant, so this also works under TraceToPackage.
    CMutexLock registryLock(gRegistry->fMutex);
    for (auto& [name, package] : gRegistry->fPackages) {
        // A package whose adapter is busy is skipped, and its records wait for a later flush.
        CMutexTryLock lock(package->GetAdapter().GetMutex());
        if (lock.IsLocked())
            package->WriteWaitingRecords();
    }
}

std::string GetDocumentsFolder()
{
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder.
    std::string configDir =
        config != nullptr && config[0] == '/' ? config : (homeDir.empty() ? "" : homeDir + "/.config");
    const std::string value =
        NSUserDirs::FindUserDir(NSUserDirs::ReadUserDirs(configDir), "XDG_DOCUMENTS_DIR", homeDir);
    // Pointing at the home folder itself means no documents folder is configured.
    if (!value.empty() && value != homeDir && value != homeDir + "/")
        return value;
    return homeDir.empty() ? std::string() : homeDir + "/Documents";
}

std::string GetLogFolder(const char* applicationName)
{
    // Refuses names that are not plain ASCII.
    std::u16string application = NSTextPackage::ASCIIToUnicode(applicationName != nullptr ? applicationName : "", 0);
    std::string documents = GetDocumentsFolder();
    if (documents.empty())
        return {};
    // Strips trailing slashes but keeps a lone "/", so "/data/docs//" becomes "/data/docs" before
    // the subfolders are appended.
    while (documents.size() > 1 && documents.back() == '/')
        documents.pop_back();
    std::string folderOne = documents + "/Brannvik Logs";
    std::string folderTwo = folderOne + "/" + NSTextPackage::UnicodeToUTF8(application, false) + " Logs";
    // Evaluated left to right, so a parent exists before its child is tried, and the first failure
    // stops the rest.
    if (!MakeDirectory(documents) || !MakeDirectory(folderOne) || !MakeDirectory(folderTwo))
        return documents + "/";
    return folderTwo + "/";
}

} // namespace NSCorvel
