/*
 * Binds the GUI library's result codes to the program's exceptions, with Codes() feeding the same
 * rows, range and fallback to both directions. Throwing expects a failure code, while answering
 * expects to run inside a catch handler.
 */
#include "bindings/codes/SkarvFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "platform/skarv/SkarvTypes.h"

#include <vector>

namespace NSSkarvGlue {

using namespace NSCorvel;

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    return {GetSkarvFailureCodeTable(), NSBindingCodes::kTunnelRange, NSSkarv::kSkarvRuntimeError};
}

} // namespace

const CFailureCodeTableRow* GetSkarvFailureCodeTable()
{
    using namespace NSSkarv;
    // Unsupported format has three rows, told apart by object type: "interface" and "api" have
    // codes of their own, and the row without a type carries the general one. The vector is built
    // once, on first use.
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, kSkarvOutOfMemory},
        {kFailureCode_LogicError_InvalidArgument, kSkarvInvalidArgument},
        {kFailureCode_LogicError_InvariantCorrupt, kSkarvInvariantCorrupt},
        {kFailureCode_LogicError_IllegalCallSequence, kSkarvIllegalCallSequence},
        {kFailureCode_LogicError, kSkarvLogicError},
        {kFailureCode_RuntimeError_FormatViolation, kSkarvFormatViolation},
        {kFailureCode_RuntimeError_UnsupportedFormat, "interface", kSkarvUnsupportedInterface},
        {kFailureCode_RuntimeError_UnsupportedFormat, "api", kSkarvUnsupportedApi},
        {kFailureCode_RuntimeError_UnsupportedFormat, kSkarvUnsupportedFormat},
        {kFailureCode_RuntimeError, kSkarvRuntimeError},
        {kFailureCodeTableEnd, kSkarvSuccess},
    };
    // The pointer stays valid because the static vector is never changed after it is built.
    return kTable.data();
}

TTunnelRange GetSkarvTunnelRange() { return NSBindingCodes::kTunnelRange; }

// Callers must rule out 12000 beforehand, since this never returns.
void ThrowSkarvResult(uint32_t code, const CSourceLocation& location)
{
    NSBindingCodes::ThrowResult(code, Codes(), location);
}

uint32_t SkarvResultFromCurrentException(const CSourceLocation& location)
{
    return NSBindingCodes::ResultFromCurrentException(Codes(), location);
}

} // namespace NSSkarvGlue
