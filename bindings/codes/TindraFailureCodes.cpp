#include "bindings/codes/TindraFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include <vector>

namespace NSTindraSupport {

using namespace NSCorvel;

namespace {

// The widget library answers in the GUI library's numbers.
enum : uint32_t {
    kTindraSuccess = 12000,
    kTindraOutOfMemory = 12001,
    kTindraInvalidArgument = 12002,
    kTindraIllegalCallSequence = 12003,
    kTindraLogicError = 12004,
    kTindraFormatViolation = 12005,
    kTindraUnsupportedFormat = 12006,
    kTindraRuntimeError = 12007,
    kTindraInvariantCorrupt = 12008,
    kTindraUnsupportedInterface = 12009,
};

NSBindingCodes::TLibraryCodes Codes()
{
    return {GetTindraFailureCodeTable(), NSBindingCodes::kTunnelRange, kTindraRuntimeError};
}

} // namespace

const CFailureCodeTableRow* GetTindraFailureCodeTable()
{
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
