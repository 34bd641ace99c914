// The library's result codes: exceptions become codes at the boundary, and codes from the
// caller's byte readers and writers become exceptions again.
#pragma once

#include "base/FailureCodes.h"

#include <exception>

namespace NSArkelInternals {

const NSCorvel::CFailureCodeTableRow* GetFailureCodeTable();
NSCorvel::TFailureCodeRange GetTunnelRange();

// The code of an exception of the standard family; call it in the std::exception clause.
int ResultFromException(const std::exception& exception);
// Returns for 5000; otherwise throws the exception that the code stands for.
void ThrowIfFailure(int code);

} // namespace NSArkelInternals
