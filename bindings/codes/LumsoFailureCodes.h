// The PNG library's result codes on the program's side: 730 is success.
#pragma once

#include "base/FailureCodes.h"

#include <cstdint>
#include <exception>

namespace NSLumsoUtils {

extern const NSCorvel::CFailureCodeTableRow kLumsoFailureCodeTable[];

// Returns for 730; any other code throws the exception the table pairs with it.
void ThrowIfLumsoFailure(uint32_t code);
// The code of a caught standard exception; callers answer 740 for anything else.
uint32_t LumsoResultFromException(const std::exception& caught);

} // namespace NSLumsoUtils
