/*
 * Gives each failure its own exception type, so that callers can tell missing input, corrupt
 * codes, an exhausted buffer and uncodable material apart by what they catch.
 */
#include "formats/koba/KOBAErrors.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>

namespace NSKOBA {

void ThrowBadFormat() { NSCorvel::ThrowWithObjectType(std::domain_error("bad format")); }

void ThrowBadCode() { NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation("bad KOBA code")); }

void ThrowUnderflow() { NSCorvel::ThrowWithObjectType(NSCorvel::XOutOfItems("KOBA decompressor underflow")); }

void ThrowUncodable() { NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat("KOBA parameter out of range")); }

} // namespace NSKOBA
