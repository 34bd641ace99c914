/*
 * Builds one exception object for each kind of failure and passes it to the base library to throw,
 * so that callers name the failure and not the exception type.
 */
#include "framework/extras/ExtrasErrors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <new>
#include <stdexcept>

namespace NSTrasko::NSExtrasErrors {

void ThrowInvalidArgument() { NSCorvel::ThrowWithObjectType(std::invalid_argument("")); }

void ThrowFormatViolation() { NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(std::string())); }

void ThrowCommandDomainError() { NSCorvel::ThrowWithObjectType(std::domain_error(""), "command"); }

void ThrowBadAlloc() { NSCorvel::ThrowWithObjectType(std::bad_alloc()); }

void ThrowXMLError(const char* kind, const std::string& text, uint32_t line)
{
    // The builder has to hold the exception, the object type and both fields before
    // ThrowException, since control does not come back from there.
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(NSCorvel::XFormatViolation(std::string()));
    builder.SetTargetObjectType(NSCorvel::CShortName("xml_format"));
    builder.SetField(NSCorvel::CField("line_number", NSCorvel::CValue(int64_t(line))));
    builder.SetField(NSCorvel::CField(kind, NSCorvel::CValue(text)));
    NSCorvel::ThrowException(builder);
}

} // namespace NSTrasko::NSExtrasErrors
