#include "framework/FrameworkErrors.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>
#include <string>

namespace NSTrasko::NSFrameworkErrors {

void ThrowFormatViolation() { NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(std::string())); }

void ThrowUnsupportedFormat() { NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat(std::string())); }

void ThrowRead() { NSCorvel::ThrowWithObjectType(NSCorvel::XRead(std::string())); }

void ThrowWrite() { NSCorvel::ThrowWithObjectType(NSCorvel::XWrite(std::string())); }

void ThrowIllegalCallSequence() { NSCorvel::ThrowWithObjectType(NSCorvel::XIllegalCallSequence(std::string())); }

void ThrowPlainException() { NSCorvel::ThrowWithObjectType(std::exception()); }

void ThrowRuntimeError(const char* message, const char* objectType)
{
    NSCorvel::ThrowWithObjectType(std::runtime_error(message), objectType);
}

void ThrowLogicError(const char* message) { NSCorvel::ThrowWithObjectType(std::logic_error(message)); }

} // namespace NSTrasko::NSFrameworkErrors
