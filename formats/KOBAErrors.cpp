/*
 * Raises the KOBA failures, each as its own exception type, through one helper that attaches the
 * exception to a body builder and throws it. None of these functions returns to its caller.
 */
#include "formats/KOBAErrors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>

namespace NSKOBA {

namespace {

[[noreturn]] void Throw(const std::exception& exception)
{
    NSCorvel::CExceptionBodyBuilder builder { NSCorvel::CSourceLocation() };
    builder.AttachException(exception);
    NSCorvel::ThrowException(builder);
}

} // namespace

void ThrowBadFormat()
{
    // A standard library type here, where the other three use NSCorvel types.
    Throw(std::domain_error("bad format"));
}

void ThrowBadCode()
{
    Throw(NSCorvel::XFormatViolation("bad KOBA code"));
}

void ThrowUnderflow()
{
    Throw(NSCorvel::XOutOfItems("KOBA decompressor underflow"));
}

void ThrowUncodable()
{
    Throw(NSCorvel::XUnsupportedFormat("KOBA parameter out of range"));
}

} // namespace NSKOBA
