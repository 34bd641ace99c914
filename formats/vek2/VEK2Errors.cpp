/*
 * Each function wraps its message in its own exception type, so handlers can tell the failures
 * apart by type, and throws it through ThrowWithObjectType with the same "vek_file" object type.
 */
#include "formats/vek2/VEK2Errors.h"

#include "base/CShortName.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSVEK2Errors {

void ThrowFormatViolation(const char* message)
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(message), "vek_file");
}

void ThrowVersionTooNew(const char* message)
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XVersionTooNew(message), "vek_file");
}

void ThrowUnsupportedFormat(const char* message)
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat(message), "vek_file");
}

void ThrowAbort(const char* message) { NSCorvel::ThrowWithObjectType(NSCorvel::XAbort(message), "vek_file"); }

} // namespace NSVEK2Errors
