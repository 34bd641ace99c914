#pragma once
// How the export's own failures are thrown, and how a failure caught in an export is sorted
// for its alert.
#include <exception>

namespace NSTavorin {

// XAbort "user pressed stop": the user stopped the lengthy operation.
[[noreturn]] void ThrowUserStop();
// XAbort with the message.
[[noreturn]] void ThrowExportAbort(const char* message);

enum class EExportFailure {
    kAbort,           // stop button, Cancel in a question: no alert
    kOutOfSpaceDisk,  // XOutOfSpace naming the object type "disk"
    kOutOfSpaceOther, // XOutOfSpace naming anything else
    kNotReady,
    kLocked,         // XLocked naming anything but the disk
    kWriteProtected, // XLocked naming the object type "disk": a read-only disk
    kPermission,     // XPermission
    kCreate,
    kInvalidName, // XCreate naming the object type "name": a new file's name the name rules refuse
    kBadAlloc,
    kOtherStd, // any other std::exception
    kOther,    // not a std::exception
};

EExportFailure ClassifyExportFailure(const std::exception_ptr& failure);

} // namespace NSTavorin
