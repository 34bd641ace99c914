#include "framework/extras/ExtrasErrors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <new>
#include <stdexcept>

namespace NSTrasko::NSExtrasErrors {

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

void ThrowInvalidArgument()
{
    ThrowThroughBody(std::invalid_argument(""));
}

void ThrowFormatViolation()
{
    ThrowThroughBody(NSCorvel::XFormatViolation(std::string()));
}

void ThrowCommandDomainError()
{
    ThrowThroughBody(std::domain_error(""), "command");
}

void ThrowBadAlloc()
{
    ThrowThroughBody(std::bad_alloc());
}

void ThrowXMLError(const char* kind, const std::string& text, uint32_t line)
{
    NSCorvel::CExceptionBodyBuilder builder { NSCorvel::CSourceLocation() };
    builder.AttachException(NSCorvel::XFormatViolation(std::string()));
    builder.SetTargetObjectType(NSCorvel::CShortName("xml_format"));
    builder.SetField(NSCorvel::CField("line_number", NSCorvel::CValue(int64_t(line))));
    builder.SetField(NSCorvel::CField(kind, NSCorvel::CValue(text)));
    NSCorvel::ThrowException(builder);
}

} // namespace NSTrasko::NSExtrasErrors
