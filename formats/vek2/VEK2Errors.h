#pragma once
// Failures of the VEK2 chunk readers: base-library exceptions whose body names the target
// object type "vek_file".

namespace NSVEK2Errors {

[[noreturn]] void ThrowFormatViolation(const char* message);
[[noreturn]] void ThrowVersionTooNew(const char* message);
[[noreturn]] void ThrowUnsupportedFormat(const char* message);
[[noreturn]] void ThrowAbort(const char* message);

} // namespace NSVEK2Errors
