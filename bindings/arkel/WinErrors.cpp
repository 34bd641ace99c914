/*
 * Turns failed system calls into the program's exceptions in two steps: WinErrorFromErrno maps
 * errno to a platform error number, and WinThrowExceptionForError throws what that number stands
 * for. The numbers are the shared vocabulary, so a changed errno mapping also changes which
 * exception callers see. For example, ENOSPC becomes 112 and then XOutOfSpace with object type
 * "disk".
 */
#include "bindings/arkel/WinErrors.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace NSArkelSupport {

using namespace NSCorvel;

namespace {

enum EWinError : uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidDrive = 15,
    kErrorWriteProtect = 19,
    kErrorNotReady = 21,
    kErrorWriteFault = 29,
    kErrorReadFault = 30,
    kErrorGeneralFailure = 31,
    kErrorSharingViolation = 32,
    kErrorLockViolation = 33,
    kErrorHandleDiskFull = 39,
    kErrorCannotMake = 82,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorRequestAborted = 1235,
    kErrorRetry = 1237,
};

} // namespace

void WinThrowExceptionForError(uint32_t error)
{
    // No group ends in a break: ThrowWithObjectType leaves by throwing, and only success returns
    // normally.
    switch (error) {
    case kErrorSuccess:
        return;
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorInvalidDrive:
    case kErrorNotReady:
    case kErrorRequestAborted:
    case kErrorRetry:
        // Device, abort and retry numbers are reported like a missing file, so a handler cannot
        // tell them apart by exception type.
        ThrowWithObjectType(XNotFound(""), "file");
    case kErrorTooManyOpenFiles:
        ThrowWithObjectType(XOpen(""));
    case kErrorAccessDenied:
    case kErrorWriteProtect:
    case kErrorSharingViolation:
    case kErrorLockViolation:
        ThrowWithObjectType(XLocked(""));
    case kErrorNotEnoughMemory:
        ThrowWithObjectType(std::bad_alloc());
    case kErrorWriteFault:
        ThrowWithObjectType(XWrite(""));
    case kErrorReadFault:
        ThrowWithObjectType(XRead(""));
    case kErrorGeneralFailure:
        ThrowWithObjectType(std::runtime_error(""));
    case kErrorHandleDiskFull:
    case kErrorDiskFull:
        ThrowWithObjectType(XOutOfSpace(""), "disk");
    case kErrorCannotMake:
        ThrowWithObjectType(XCreate(""));
    case kErrorInvalidParameter:
        ThrowWithObjectType(std::invalid_argument(""));
    default:
        // A number without a case still throws, as a plain std::exception, so no unknown error
        // passes for success.
        ThrowWithObjectType(std::exception());
    }
}

uint32_t WinErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return kErrorSuccess;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kErrorPathNotFound;
    case ENODEV:
    case ENXIO:
        return kErrorNotReady;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case EROFS:
        return kErrorWriteProtect;
    case EBUSY:
    case ETXTBSY:
        return kErrorSharingViolation;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    // EIO does not say which way the transfer went; it is answered as a read fault and so ends as
    // XRead.
    case EIO:
        return kErrorReadFault;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case EEXIST:
        return kErrorCannotMake;
    case EINVAL:
        return kErrorInvalidParameter;
    case EINTR:
        return kErrorRequestAborted;
    // Where EWOULDBLOCK equals EAGAIN, as on Linux, it is covered here, and a case of its own
    // would not compile.
    case EAGAIN:
        return kErrorRetry;
    default:
        // An errno value without a case becomes 31, which the thrower turns into
        // std::runtime_error.
        return kErrorGeneralFailure;
    }
}

} // namespace NSArkelSupport
