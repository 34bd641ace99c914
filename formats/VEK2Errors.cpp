/*
 * Raises the VEK2 failures as exceptions. Each public function picks the exception type and hands
 * on the caller's message; the shared helper attaches that exception to a body builder, marks the
 * target object as a vek_file and throws, so none of them returns.
 */
#include "formats/VEK2Errors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CShortName.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSVEK2Errors {

namespace {

[[noreturn]] void Throw(const std::exception& exception)
{
    NSCorvel::CExceptionBodyBuilder builder { NSCorvel::CSourceLocation() };
    builder.AttachException(exception);
    builder.SetTargetObjectType(NSCorvel::CShortName("vek_file"));
    NSCorvel::ThrowException(builder);
}

} // namespace

void ThrowFormatViolation(const char* message)
{
    Throw(NSCorvel::XFormatViolation(message));
}

void ThrowVersionTooNew(const char* message)
{
    Throw(NSCorvel::XVersionTooNew(message));
}

void ThrowAbort(const char* message)
{
    Throw(NSCorvel::XAbort(message));
}

} // namespace NSVEK2Errors
