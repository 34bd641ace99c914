/*
 * Connects the Tindra library's result codes with the program's exceptions in both directions.
 * Codes() bundles the table, the tunnel range and a general runtime error code, and both the
 * throwing and the catching function hand that same bundle to the shared NSBindingCodes routines,
 * so the two directions work from one table.
 */
#include "bindings/codes/TindraFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "libs/tindra/Tindra.h"

#include <vector>

namespace NSTindraSupport {

using namespace NSCorvel;
using namespace NSTindra;

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    return {GetTindraFailureCodeTable(), NSBindingCodes::kTunnelRange, kTindraRuntimeError};
}

} // namespace

const CFailureCodeTableRow* GetTindraFailureCodeTable()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. Callers get no length, so the kFailureCodeTableEnd row must stay last.
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, kTindraOutOfMemory},
        {kFailureCode_LogicError_InvalidArgument, kTindraInvalidArgument},
        {kFailureCode_LogicError_IllegalCallSequence, kTindraIllegalCallSequence},
        {kFailureCode_LogicError_InvariantCorrupt, kTindraInvariantCorrupt},
        {kFailureCode_LogicError, kTindraLogicError},
        {kFailureCode_RuntimeError_FormatViolation, kTindraFormatViolation},
        {kFailureCode_RuntimeError_UnsupportedFormat, "interface", kTindraUnsupportedInterface},
        {kFailureCode_RuntimeError_UnsupportedFormat, kTindraUnsupportedFormat},
        {kFailureCode_RuntimeError, kTindraRuntimeError},
        {kFailureCodeTableEnd, kTindraSuccess},
    };
    return kTable.data();
}

TTunnelRange GetTindraTunnelRange() { return NSBindingCodes::kTunnelRange; }

void ThrowTindraResult(uint32_t code, const CSourceLocation& location)
{
    NSBindingCodes::ThrowResult(code, Codes(), location);
}

uint32_t TindraResultFromCurrentException(const CSourceLocation& location)
{
    return NSBindingCodes::ResultFromCurrentException(Codes(), location);
}

} // namespace NSTindraSupport
