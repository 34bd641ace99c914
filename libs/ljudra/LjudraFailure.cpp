/*
 * Translates between exceptions and the numeric result codes of the library's interface, in both
 * directions, through one table. The throw helpers attach the object type that the table and the
 * two Is... tests look at, so an audio driver failure can be told from other failures of the same
 * class. The exception-body storage is a single global: it has to be installed before a call scope
 * can be entered and may be removed only after the scopes on it have ended.
 */
#include "libs/ljudra/LjudraFailure.h"

#include "Ljudra.h"
#include "base/CExceptionBodyRef.h"
#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/CallScopes.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/IExceptionBodyStorage.h"

#include <new>
#include <vector>

namespace NSLjudra2 {

namespace {

using namespace NSCorvel;

constexpr char kAudioDriver[] = "audio_driver";
constexpr TFailureCodeRange kTunnelledCodeRange{kLjudraTunnelBase, 0xFFFFFFFF};

const CFailureCodeTableRow* GetLjudraFailureCodeTable()
{
    // Built on first use and not changed afterwards, so the pointer handed out stays good. Callers
    // get no length, hence the end row.
    static const std::vector<CFailureCodeTableRow> table = {
        {kFailureCode_BadAlloc, kLjudraBadAlloc},
        {kFailureCode_LogicError_InvalidArgument, kLjudraInvalidArgument},
        {kFailureCode_LogicError_InvariantCorrupt, kLjudraInvariantCorrupt},
        {kFailureCode_LogicError_IllegalCallSequence, kLjudraIllegalCallSequence},
        {kFailureCode_LogicError, kLjudraLogicError},
        {kFailureCode_RuntimeError_Open, kAudioDriver, kLjudraOpenFailed},
        {kFailureCode_RuntimeError_NotFound, kAudioDriver, kLjudraNotFound},
        {kFailureCode_RuntimeError_ReadFailure, kLjudraReadFailure},
        {kFailureCode_RuntimeError_WriteFailure, kLjudraWriteFailure},
        {kFailureCode_RuntimeError_FormatViolation, kLjudraFormatViolation},
        {kFailureCode_RuntimeError_OutOfSpace, "disk", kLjudraOutOfSpace},
        {kFailureCode_RuntimeError, kLjudraRuntimeError},
        {kFailureCode_RuntimeError, kAudioDriver, kLjudraRuntimeError},
        {kFailureCode_RuntimeError_NotReady, kAudioDriver, kLjudraNotReady},
        {kFailureCodeTableEnd, kLjudraSuccess},
    };
    return table.data();
}

// The library's own storage, installed while a library object exists.
CThreadSafeExceptionBodyStorage* gStorage = nullptr;

} // namespace

// Rethrows the current exception to sort it by type; with none in flight, the bare throw would end
// the process. bad_alloc comes before std::exception because it derives from it.
uint32_t LjudraResultFromException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kLjudraBadAlloc;
    } catch (const std::exception& caught) {
        // The translation can throw too, and an exception leaving this noexcept function would
        // terminate the program.
        try {
            return FailureCodeFromException(&caught, kTunnelledCodeRange, GetLjudraFailureCodeTable(),
                                            CSourceLocation());
        } catch (...) {
            return kLjudraRuntimeError;
        }
    } catch (...) {
        return kLjudraRuntimeError;
    }
}

void ThrowLjudraFailure(uint32_t code)
{
    // Codes the table does not hold (the host's own) travel unchanged as tunnelled errors.
    ThrowTunneledFailureCode(code, kTunnelledCodeRange, GetLjudraFailureCodeTable(), CSourceLocation());
}

void ThrowAudioDriverOpenFailure() { ThrowWithObjectType(XOpen(""), kAudioDriver); }

void ThrowAudioDriverNotReady() { ThrowWithObjectType(XNotReady(""), kAudioDriver); }

void ThrowAudioDriverRuntimeError() { ThrowWithObjectType(std::runtime_error(""), kAudioDriver); }

void ThrowAudioDriverNotReadyFrom(const std::exception& caught)
{
    // Replaces a null what() by an empty text before building the new exception.
    ThrowWithObjectType(XNotReady(caught.what() != nullptr ? caught.what() : ""), kAudioDriver);
}

void ThrowInvalidArgument() { ThrowWithObjectType(std::invalid_argument(""), nullptr); }

void ThrowIllegalCallSequence() { ThrowWithObjectType(XIllegalCallSequence(""), nullptr); }

void ThrowNotFoundFailure(const char* message) { ThrowWithObjectType(XNotFound(message), nullptr); }

void ThrowFormatViolation() { ThrowWithObjectType(XFormatViolation(""), nullptr); }

void ThrowDllNotFound() { ThrowWithObjectType(XNotFound(""), "dll"); }

bool IsAudioDriverNotReady(const std::exception& caught)
{
    return dynamic_cast<const XNotReady*>(&caught) != nullptr &&
           IsTargetObjectType(GetBodyOfException(&caught), kAudioDriver);
}

bool IsAudioDriverRuntimeError(const std::exception& caught)
{
    // Matches classes derived from std::runtime_error as well; the object type narrows it to the
    // audio driver.
    return dynamic_cast<const std::runtime_error*>(&caught) != nullptr &&
           IsTargetObjectType(GetBodyOfException(&caught), kAudioDriver);
}

// Repeated calls do nothing and are not counted, so a single uninstall removes the storage.
void InstallExceptionStorage()
{
    if (gStorage == nullptr) {
        gStorage = new CThreadSafeExceptionBodyStorage();
        SetExceptionBodyStorage(gStorage);
    }
}

void UninstallExceptionStorage() noexcept
{
    if (gStorage != nullptr) {
        // Detached before it is deleted, so that the base library is not left with a dangling
        // pointer.
        SetExceptionBodyStorage(nullptr);
        delete gStorage;
        gStorage = nullptr;
    }
}

bool IsExceptionStorageInstalled() noexcept { return gStorage != nullptr; }

CLjudraCallScope::CLjudraCallScope() noexcept
{
    if (GetExceptionBodyStorage() != nullptr) {
        // A failed entry is swallowed; fEntered stays false and the destructor then leaves
        // nothing.
        try {
            EnterCallScope();
            fEntered = true;
        } catch (...) {}
    }
}

CLjudraCallScope::~CLjudraCallScope()
{
    if (fEntered) {
        LeaveCallScope();
    }
}

} // namespace NSLjudra2
