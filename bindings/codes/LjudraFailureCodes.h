// The audio card library's result codes on the program's side: 991 is success.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <cstdint>

namespace NSLjudraUtils {

// The object type of driver failures in exception bodies.
inline constexpr char kAudioDriverTargetType[] = "audio_driver";

const NSCorvel::CFailureCodeTableRow* GetLjudraFailureCodeTable();
NSCorvel::TTunnelRange GetLjudraTunnelRange();

// Throws the exception the code stands for; callers test for 991 first.
[[noreturn]] void ThrowLjudraFailure(uint32_t code,
                                     const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());
// The code of the exception in flight, 1004 for one outside the standard family.
uint32_t LjudraResultFromException(const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());

} // namespace NSLjudraUtils
