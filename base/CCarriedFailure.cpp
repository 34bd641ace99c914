/*
 * Captures the exception being handled, either as the original exception pointer or as copied
 * parts, and throws it again later. Rethrow takes the kept pointer first. Without one it throws
 * std::bad_alloc, unless a finished copy lets it build a new body.
 */
#include "base/CCarriedFailure.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <new>

namespace NSCorvel {

CCarriedFailure CCarriedFailure::CopyCurrentException() noexcept
{
    CCarriedFailure carried;
    try {
        try {
            throw;
        } catch (const std::exception& caught) {
            const CExceptionBodyRef body = GetBodyOfException(&caught);
            if (!body.HasBody()) {
                carried.fKept = std::current_exception();
                return carried;
            }
            carried.fKind = ClassifyException(&caught).first;
            carried.fText = caught.what();
            carried.fLocation = GetSourceLocation(body);
            carried.fEntries = GetAllEntries(body);
            // Set last, after every step that can throw: the outer catch replaces a half-filled
            // object.
            carried.fCopied = true;
        } catch (...) {
            carried.fKept = std::current_exception();
        }
    } catch (...) {
        // Copying the body found no memory: that is what goes over.
        carried = CCarriedFailure();
        carried.fOutOfMemory = true;
    }
    return carried;
}

CCarriedFailure CCarriedFailure::KeepCurrentException() noexcept
{
    CCarriedFailure carried;
    carried.fKept = std::current_exception();
    return carried;
}

void CCarriedFailure::Rethrow() const
{
    if (fKept)
        std::rethrow_exception(fKept);
    // An object without any failure ends up here too, so check HasFailure before calling.
    if (!fCopied)
        throw std::bad_alloc();
    CExceptionBodyRef body(fLocation);
    for (const CExceptionBodyEntry& entry : fEntries)
        body.AddEntry(entry);
    ThrowExceptionOfKind(fKind, body, fText.c_str());
}

} // namespace NSCorvel
