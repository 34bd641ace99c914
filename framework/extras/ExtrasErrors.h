#pragma once

// Failures of the framework extras, all thrown through the base library's one
// throw path with an empty source location.

#include <cstdint>
#include <string>

namespace NSTrasko::NSExtrasErrors {

[[noreturn]] void ThrowInvalidArgument();
// XFormatViolation with no object type.
[[noreturn]] void ThrowFormatViolation();
// std::domain_error with target object type "command": the document may be inconsistent.
[[noreturn]] void ThrowCommandDomainError();
[[noreturn]] void ThrowBadAlloc();
// XFormatViolation with object type "xml_format", the line and one field named
// after the error kind holding the text.
[[noreturn]] void ThrowXMLError(const char* kind, const std::string& text, uint32_t line);

} // namespace NSTrasko::NSExtrasErrors
