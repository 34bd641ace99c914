#include "bindings/codes/ArkelFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "libs/arkel/Arkel.h"
#include "libs/arkel/ArkelResultCodes.h"

namespace NSArkelSupport {

using namespace NSCorvel;
using namespace NSArkel;

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    return {GetArkelFailureCodeTable(), NSBindingCodes::kTunnelRange, uint32_t(kArkelFailure)};
}

} // namespace

// The library converts with the same rows on its side; one table keeps a code meaning one failure.
const CFailureCodeTableRow* GetArkelFailureCodeTable() { return NSArkelInternals::GetFailureCodeTable(); }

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
