/*
 * Binds the audio card library's result codes to the program's exceptions. Both directions take
 * their rows, tunnel range and fallback from Codes(), so a new row affects throwing and answering
 * alike.
 */
#include "bindings/codes/LjudraFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "libs/ljudra/Ljudra.h"

#include <vector>

namespace NSLjudraUtils {

using namespace NSCorvel;
using namespace NSLjudra2;

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    // The fallback answers what is not a std::exception: a thrown int, for instance, comes back as
    // 1004.
    return {GetLjudraFailureCodeTable(), NSBindingCodes::kTunnelRange, kLjudraRuntimeError};
}

} // namespace

// The static vector is built on the first call and kept until the program ends, so the returned
// pointer stays valid for callers.
const CFailureCodeTableRow* GetLjudraFailureCodeTable()
{
    // 997 has no row. The first 1004 row carries no object type, so 1004 comes back without one.
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, kLjudraBadAlloc},
        {kFailureCode_LogicError_InvalidArgument, kLjudraInvalidArgument},
        {kFailureCode_LogicError_InvariantCorrupt, kLjudraInvariantCorrupt},
        {kFailureCode_LogicError_IllegalCallSequence, kLjudraIllegalCallSequence},
        {kFailureCode_LogicError, kLjudraLogicError},
        {kFailureCode_RuntimeError_Open, kAudioDriverTargetType, kLjudraOpenFailed},
        {kFailureCode_RuntimeError_NotFound, kAudioDriverTargetType, kLjudraNotFound},
        {kFailureCode_RuntimeError_ReadFailure, kLjudraReadFailure},
        {kFailureCode_RuntimeError_WriteFailure, kLjudraWriteFailure},
        {kFailureCode_RuntimeError_FormatViolation, kLjudraFormatViolation},
        {kFailureCode_RuntimeError_OutOfSpace, "disk", kLjudraOutOfSpace},
        {kFailureCode_RuntimeError, kLjudraRuntimeError},
        {kFailureCode_RuntimeError, kAudioDriverTargetType, kLjudraRuntimeError},
        {kFailureCode_RuntimeError_NotReady, kAudioDriverTargetType, kLjudraNotReady},
        {kFailureCodeTableEnd, kLjudraSuccess},
    };
    // Only the address is handed out, not the row count; readers depend on the end row.
    return kTable.data();
}

TTunnelRange GetLjudraTunnelRange() { return NSBindingCodes::kTunnelRange; }

// Success is not tested here, so passing 991 would still throw.
void ThrowLjudraFailure(uint32_t code, const CSourceLocation& location)
{
    NSBindingCodes::ThrowResult(code, Codes(), location);
}

// Must run inside a catch handler, because the exception is found by rethrowing it.
uint32_t LjudraResultFromException(const CSourceLocation& location)
{
    return NSBindingCodes::ResultFromCurrentException(Codes(), location);
}

} // namespace NSLjudraUtils
