/*
 * Translates between C++ exceptions and the library's integer result codes, in both directions.
 * ResultFromException turns a caught exception into a code, and ThrowIfFailure turns a code back
 * into an exception. Both pass the same table and the same tunnel range to the conversion
 * functions, so a changed row or range affects both directions at once. The table is the only
 * state, and it does not change once built.
 */
#include "libs/arkel/ArkelResultCodes.h"

#include "libs/arkel/Arkel.h"

#include "base/EFailureCode.h"

#include <vector>

namespace NSArkelInternals {

using namespace NSCorvel;
using namespace NSArkel;

const CFailureCodeTableRow* GetFailureCodeTable()
{
    // A function-local static: built once, safely, whichever thread converts first. The program's
    // side of the library converts with this table too. Order matters: a row with an object type
    // comes before the plain row of its kind.
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, kArkelOutOfMemory},
        {kFailureCode_LogicError_InvalidArgument, kArkelBadArgument},
        {kFailureCode_LogicError_InvariantCorrupt, kArkelInvalidObject},
        {kFailureCode_LogicError_IllegalCallSequence, kArkelOutOfOrder},
        {kFailureCode_LogicError, kArkelLogicError},
        {kFailureCode_RuntimeError_OutOfSpace, "disk", kArkelOutOfSpace},
        {kFailureCode_RuntimeError_OutOfSpace, kArkelOutOfSpace},
        {kFailureCode_RuntimeError_Create, "name", kArkelInvalidName},
        {kFailureCode_RuntimeError_Create, "link", kArkelLinkLeadsNowhere},
        {kFailureCode_RuntimeError_Create, "file", kArkelNameTaken},
        {kFailureCode_RuntimeError_Create, "temporary", kArkelNoTemporaryName},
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
    // The caller gets a bare pointer without a count, so the kFailureCodeTableEnd row has to stay
    // last. The pointer stays usable after the return because the vector is static.
    return kTable.data();
}

// Starts at kArkelTunnelBase and reaches up to the highest 32-bit value. Codes are compared
// unsigned here, hence the casts from and to int in the two conversions.
TFailureCodeRange GetTunnelRange() { return {static_cast<uint32_t>(kArkelTunnelBase), 0xFFFFFFFFu}; }

int ResultFromException(const std::exception& exception)
{
    try {
        return static_cast<int>(
            FailureCodeFromException(&exception, GetTunnelRange(), GetFailureCodeTable(), CSourceLocation()));
    } catch (...) {
        // The conversion itself may throw, for example when memory runs out. Nothing may leave
        // this function as an exception, so such a case ends as the general failure code.
        return kArkelFailure;
    }
}

void ThrowIfFailure(int code)
{
    // Success has to be sorted out first, because the call below is made for failures only.
    if (code == kArkelSuccess)
        return;
    ThrowFailureCode(static_cast<uint32_t>(code), GetTunnelRange(), GetFailureCodeTable(), CSourceLocation());
}

} // namespace NSArkelInternals
