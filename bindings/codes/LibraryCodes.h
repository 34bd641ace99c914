// What every library's failure-code table needs at the boundary: the table, the range of
// tunnelled codes and the code that stands for an exception outside the standard family.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <cstdint>
#include <exception>

namespace NSBindingCodes {

struct TLibraryCodes
{
    const NSCorvel::CFailureCodeTableRow* fRows;
    NSCorvel::TTunnelRange fRange;
    uint32_t fFallback; // the code of the table's runtime-error row
};

// Every library tunnels packed codes from 100000 up.
constexpr NSCorvel::TTunnelRange kTunnelRange{100000, 0xFFFFFFFF};

// The code of a caught standard exception: a table row, a tunnelled packed code, or the fallback.
uint32_t ResultFromException(const std::exception& caught, const TLibraryCodes& codes,
                             const NSCorvel::CSourceLocation& location);
// The same for the exception in flight; call it from inside a catch-everything handler.
uint32_t ResultFromCurrentException(const TLibraryCodes& codes, const NSCorvel::CSourceLocation& location);
// Throws the exception the code stands for; a code no row carries and that holds no packed
// code becomes a plain exception.
[[noreturn]] void ThrowResult(uint32_t code, const TLibraryCodes& codes, const NSCorvel::CSourceLocation& location);

} // namespace NSBindingCodes
