// The AIFF library's result codes on the program's side: 991 is success.
#pragma once

#include "base/FailureCodes.h"

#include <cstdint>
#include <exception>

namespace NSPelvoUtils {

// The same rows as the WAV library's table.
extern const NSCorvel::CFailureCodeTableRow (&kPelvoFailureCodeTable)[12];

// Returns for 991; any other code throws the exception the table pairs with it.
void ThrowIfPelvoFailure(uint32_t code);
// The code of a caught standard exception; callers answer 1002 for anything else.
uint32_t PelvoResultFromException(const std::exception& caught);

} // namespace NSPelvoUtils
