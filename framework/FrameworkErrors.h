#pragma once

// The framework's own failures, all thrown through the base library's one
// throw path with no fields; a format violation says what was wrong where it can.

#include <cstdint>
#include <string>

namespace NSTrasko::NSFrameworkErrors {

[[noreturn]] void ThrowFormatViolation();
[[noreturn]] void ThrowFormatViolation(const std::string& what);
// A four-character code for a message: 'HEAD', other bytes than printable ASCII as '?'.
std::string QuotedCode(uint32_t code);
[[noreturn]] void ThrowUnsupportedFormat();
[[noreturn]] void ThrowRead();
[[noreturn]] void ThrowWrite();
[[noreturn]] void ThrowIllegalCallSequence();
// A plain std::exception, which reaches handlers as kind 7.
[[noreturn]] void ThrowPlainException();
// A std::runtime_error with the message and target object type.
[[noreturn]] void ThrowRuntimeError(const char* message, const char* objectType);
// A std::logic_error with the message.
[[noreturn]] void ThrowLogicError(const char* message);

} // namespace NSTrasko::NSFrameworkErrors
