/*
 * Binds the PNG library's result codes to the program's exceptions. One constant holds the table,
 * range and fallback for both directions, and no source location is taken from callers.
 */
#include "bindings/codes/LumsoFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "platform/lumso/Lumso.h"

namespace NSLumsoUtils {

using namespace NSCorvel;
using namespace NSLumso;

const CFailureCodeTableRow kLumsoFailureCodeTable[] = {
    {kFailureCode_BadAlloc, kLumsoBadAlloc},
    {kFailureCode_RuntimeError_FormatViolation, kLumsoFormatViolation},
    {kFailureCode_RuntimeError_UnsupportedFormat, kLumsoUnsupportedFormat},
    {kFailureCode_RuntimeError_ReadFailure, kLumsoReadFailure},
    {kFailureCode_RuntimeError_WriteFailure, kLumsoWriteFailure},
    {kFailureCode_LogicError_InvalidArgument, kLumsoInvalidArgument},
    {kFailureCode_LogicError_InvariantCorrupt, kLumsoInvariantCorrupt},
    {kFailureCode_LogicError_IllegalCallSequence, kLumsoIllegalCallSequence},
    {kFailureCode_LogicError, kLumsoLogicError},
    {kFailureCode_RuntimeError, kLumsoRuntimeError},
    {kFailureCodeTableEnd, kLumsoOK},
};

namespace {

// Refers to the table above rather than copying it, so edited rows reach both conversions.
const NSBindingCodes::TLibraryCodes kCodes{kLumsoFailureCodeTable, NSBindingCodes::kTunnelRange, kLumsoRuntimeError};

} // namespace

void ThrowIfLumsoFailure(uint32_t code)
{
    // Success has to be filtered out first, as ThrowResult does not return.
    if (code != kLumsoOK)
        NSBindingCodes::ThrowResult(code, kCodes, CSourceLocation());
}

uint32_t LumsoResultFromException(const std::exception& caught)
{
    // Works on the exception passed in, not the one in flight, so callers need their own handler
    // for types outside std::exception.
    return NSBindingCodes::ResultFromException(caught, kCodes, CSourceLocation());
}

} // namespace NSLumsoUtils
