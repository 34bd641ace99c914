// The GUI library's result codes on the program's side: 12000 is success.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <cstdint>

namespace NSSkarvGlue {

const NSCorvel::CFailureCodeTableRow* GetSkarvFailureCodeTable();
NSCorvel::TTunnelRange GetSkarvTunnelRange();

// Throws the exception the code stands for; callers test for 12000 first.
[[noreturn]] void ThrowSkarvResult(uint32_t code,
                                   const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());
// The code of the exception in flight, 12007 for one outside the standard family.
uint32_t SkarvResultFromCurrentException(const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());

} // namespace NSSkarvGlue
