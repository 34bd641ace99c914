#include "framework/FrameworkErrors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>
#include <string>

namespace NSTrasko::NSFrameworkErrors {

namespace {

[[noreturn]] void ThrowThroughBody(const std::exception& exception, const char* objectType = nullptr)
{
    NSCorvel::CExceptionBodyBuilder builder { NSCorvel::CSourceLocation() };
    builder.AttachException(exception);
    if (objectType != nullptr)
        builder.SetTargetObjectType(NSCorvel::CShortName(objectType));
    NSCorvel::ThrowException(builder);
}

} // namespace

void ThrowFormatViolation()
{
    ThrowThroughBody(NSCorvel::XFormatViolation(std::string()));
}

void ThrowUnsupportedFormat()
{
    ThrowThroughBody(NSCorvel::XUnsupportedFormat(std::string()));
}

void ThrowRead()
{
    ThrowThroughBody(NSCorvel::XRead(std::string()));
}

void ThrowWrite()
{
    ThrowThroughBody(NSCorvel::XWrite(std::string()));
}

void ThrowIllegalCallSequence()
{
    ThrowThroughBody(NSCorvel::XIllegalCallSequence(std::string()));
}

void ThrowPlainException()
{
    ThrowThroughBody(std::exception());
}

void ThrowRuntimeError(const char* message, const char* objectType)
{
    ThrowThroughBody(std::runtime_error(message), objectType);
}

void ThrowLogicError(const char* message)
{
    ThrowThroughBody(std::logic_error(message));
}

} // namespace NSTrasko::NSFrameworkErrors
