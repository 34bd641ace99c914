#include "bindings/codes/ArkelFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "libs/arkel/Arkel.h"

#include <vector>

namespace NSArkelSupport {

using namespace NSCorvel;
using namespace NSArkel;

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    return {GetArkelFailureCodeTable(), NSBindingCodes::kTunnelRange, uint32_t(kArkelFailure)};
}

} // namespace

const CFailureCodeTableRow* GetArkelFailureCodeTable()
{
    // Order matters: a row with an object type comes before the plain row of its kind.
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, kArkelOutOfMemory},
        {kFailureCode_LogicError_InvalidArgument, kArkelBadArgument},
        {kFailureCode_LogicError_InvariantCorrupt, kArkelInvalidObject},
        {kFailureCode_LogicError_IllegalCallSequence, kArkelOutOfOrder},
        {kFailureCode_LogicError, kArkelLogicError},
        {kFailureCode_RuntimeError_OutOfSpace, "disk", kArkelOutOfSpace},
        {kFailureCode_RuntimeError_OutOfSpace, kArkelOutOfSpace},
        {kFailureCode_RuntimeError_Create, kArkelCannotCreate},
        {kFailureCode_RuntimeError_Locked, "disk", kArkelWriteProtected},
        {kFailureCode_RuntimeError_Locked, kArkelLocked},
        {kFailureCode_RuntimeError_NotReady, kArkelNotReady},
        {kFailureCode_RuntimeError_Permission, kArkelAccessDenied},
        {kFailureCode_RuntimeError_ReadFailure, kArkelReadFailure},
        {kFailureCode_RuntimeError_WriteFailure, kArkelWriteFailure},
        {kFailureCode_RuntimeError_FormatViolation, kArkelFormatViolation},
        {kFailureCode_RuntimeError_UnsupportedFormat, kArkelUnsupportedFormat},
        {kFailureCode_RuntimeError_ResolveFailure, "reference", kArkelNotAnAlias},
        {kFailureCode_RuntimeError_ResolveFailure, kArkelCannotResolve},
        {kFailureCode_RuntimeError_NotFound, kArkelNotFound},
        {kFailureCode_RuntimeError_NotFound, kArkelNotFoundByCaller},
        {kFailureCode_RuntimeError_OutOfItems, "file_handle", kArkelOutOfItems},
        {kFailureCode_RuntimeError_OutOfItems, kArkelOutOfItems},
        {kFailureCode_RuntimeError_RangeError, "file_handle", kArkelOutOfRange},
        {kFailureCode_RuntimeError_RangeError, kArkelOutOfRange},
        {kFailureCode_RuntimeError, kArkelFailure},
        {kFailureCodeTableEnd, kArkelSuccess},
    };
    return kTable.data();
}

TTunnelRange GetArkelTunnelRange() { return NSBindingCodes::kTunnelRange; }

void ThrowIfArkelFailure(int code, const CSourceLocation& location)
{
    if (code == kArkelSuccess)
        return;
    NSBindingCodes::ThrowResult(uint32_t(code), Codes(), location);
}

int ArkelResultFromException(const CSourceLocation& location)
{
    return int(NSBindingCodes::ResultFromCurrentException(Codes(), location));
}

} // namespace NSArkelSupport
