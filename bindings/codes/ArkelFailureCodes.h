// The file library's result codes on the program's side: 5000 is success.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

namespace NSArkelSupport {

const NSCorvel::CFailureCodeTableRow* GetArkelFailureCodeTable();
NSCorvel::TTunnelRange GetArkelTunnelRange();

// Returns for 5000; any other code throws the exception the table pairs with it.
void ThrowIfArkelFailure(int code, const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());
// The code of the exception in flight, 5023 for one outside the standard family.
int ArkelResultFromException(const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());

} // namespace NSArkelSupport
