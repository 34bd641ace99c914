/*
 * Gives the framework one function for each kind of failure, so callers need not build exception
 * objects themselves. The throwers make their exception, pass it to ThrowWithObjectType and do not
 * return; QuotedCode prepares a four-character code for use in a message.
 */
#include "framework/FrameworkErrors.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>
#include <string>

namespace NSTrasko::NSFrameworkErrors {

void ThrowFormatViolation() { NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(std::string())); }

void ThrowFormatViolation(const std::string& what) { NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(what)); }

std::string QuotedCode(uint32_t code)
{
    std::string text = "'";
    // The shift is signed so that the loop can end at -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        // Bytes from 0x80 up fail one of the two tests whether char is signed or not; 0x41420043
        // gives 'AB?C'.
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text + "'";
}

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
