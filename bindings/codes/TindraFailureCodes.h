// The widget library's result codes on the program's side: 12000 is success.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <cstdint>

namespace NSTindraSupport {

const NSCorvel::CFailureCodeTableRow* GetTindraFailureCodeTable();
NSCorvel::TTunnelRange GetTindraTunnelRange();

// Throws the exception the code stands for; callers test for 12000 first.
[[noreturn]] void ThrowTindraResult(uint32_t code,
                                    const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());
// The code of the exception in flight, 12007 for one outside the standard family.
uint32_t TindraResultFromCurrentException(const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());

} // namespace NSTindraSupport
