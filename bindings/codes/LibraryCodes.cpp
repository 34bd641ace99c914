/*
 * Converts between exceptions and result codes for the library bindings, which supply their own
 * table, range and fallback with each call. On the way out a failed conversion yields the
 * fallback; on the way in ThrowResult always leaves by throwing.
 */
#include "bindings/codes/LibraryCodes.h"

namespace NSBindingCodes {

uint32_t ResultFromException(const std::exception& caught, const TLibraryCodes& codes,
                             const NSCorvel::CSourceLocation& location)
{
    try {
        return NSCorvel::FailureCodeFromException(&caught, codes.fRange, codes.fRows, location);
    } catch (...) {
        // Reading the body failed (out of memory, a damaged body): the conversion never throws.
        return codes.fFallback;
    }
}

uint32_t ResultFromCurrentException(const TLibraryCodes& codes, const NSCorvel::CSourceLocation& location)
{
    try {
        // Recovers the exception's type by rethrowing it; with none in flight this would end in
        // std::terminate.
        throw;
    } catch (const std::exception& caught) {
        return ResultFromException(caught, codes, location);
    } catch (...) {
        return codes.fFallback;
    }
}

void ThrowResult(uint32_t code, const TLibraryCodes& codes, const NSCorvel::CSourceLocation& location)
{
    NSCorvel::ThrowFailureCode(code, codes.fRange, codes.fRows, location);
}

} // namespace NSBindingCodes
