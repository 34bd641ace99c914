#pragma once
// A failure caught on one thread and thrown again on another. A body belongs to the thread that
// made it and is copied and released there only, so a failure with a body travels as a copy of
// its class, text, location and entries, made where it was caught, and is thrown again with a new
// body in the store of the thread that throws it; the original is released where it was caught.

#include "base/CExceptionBodyEntry.h"
#include "base/CSourceLocation.h"
#include "base/EFailureCode.h"

#include <exception>
#include <string>
#include <vector>

namespace NSCorvel {

class CCarriedFailure
{
public:
    CCarriedFailure() noexcept = default;

    // The failure being handled (called in a catch block), to be thrown on another thread. A
    // failure without a body travels as it is; a copy that finds no memory carries that instead.
    static CCarriedFailure CopyCurrentException() noexcept;
    // The failure being handled, to be thrown again on this thread: kept as it is.
    static CCarriedFailure KeepCurrentException() noexcept;

    bool HasFailure() const noexcept { return fKept != nullptr || fCopied || fOutOfMemory; }
    // Throws the failure on the calling thread.
    [[noreturn]] void Rethrow() const;

private:
    std::exception_ptr fKept;
    bool fCopied{false};
    bool fOutOfMemory{false};
    EFailureCode fKind{kFailureCode_UndefinedException}; // the class of the exception caught
    std::string fText;
    CSourceLocation fLocation;
    std::vector<CExceptionBodyEntry> fEntries;
};

} // namespace NSCorvel
