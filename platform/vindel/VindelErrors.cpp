/*
 * Maps exceptions to the library's result codes and a host stream's codes to exceptions.
 * ThrowIfHostFailure wraps a host code in XHostCode, and ResultFromException takes it out again at
 * the boundary; other exceptions are looked up in the failure table.
 */
#include "platform/vindel/VindelErrors.h"

#include "platform/vindel/Vindel.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>

namespace NSVindelInternal {

using namespace NSCorvel;
using namespace NSVindel;

namespace {

const CFailureCodeTableRow kFailureCodeTable[] = {
    {kFailureCode_BadAlloc, kVindelOutOfMemory},
    {kFailureCode_LogicError_InvalidArgument, kVindelInvalidArgument},
    {kFailureCode_LogicError_InvariantCorrupt, kVindelInvariantCorrupt},
    {kFailureCode_LogicError_IllegalCallSequence, kVindelIllegalCallSequence},
    {kFailureCode_LogicError, kVindelProgrammingError},
    {kFailureCode_RuntimeError_ReadFailure, kVindelReadError},
    {kFailureCode_RuntimeError_WriteFailure, kVindelWriteError},
    {kFailureCode_RuntimeError_FormatViolation, kVindelBadFormat},
    {kFailureCode_RuntimeError_OutOfSpace, "disk", kVindelDiskFull},
    {kFailureCode_RuntimeError_UnsupportedFormat, kVindelUnsupportedFormat},
    {kFailureCode_RuntimeError, kVindelUnknownError},
    {kFailureCodeTableEnd, kVindelNoError},
};

constexpr TFailureCodeRange kTunnelRange{kVindelFirstApplicationCode, 0xFFFFFFFF};

} // namespace

uint32_t ResultFromException(const std::exception& caught)
{
    // Host codes have no row in the table, so they are recognised first by type.
    if (const auto* host = dynamic_cast<const XHostCode*>(&caught))
        return host->GetCode();
    // CallGuarded is noexcept and calls this from its handler, so an exception escaping from the
    // lookup would end the program.
    try {
        return FailureCodeFromException(&caught, kTunnelRange, kFailureCodeTable, CSourceLocation());
    } catch (...) {
        return kVindelUnknownError;
    }
}

void ThrowIfHostFailure(uint32_t code)
{
    if (code == kVindelNoError)
        return;
    // Accepts 992 to 1002 and codes from 100000 up; a stream that answers 0 or 5000, say, is
    // reported as 996.
    if ((code > kVindelNoError && code <= kVindelUnknownError) || code >= kVindelFirstApplicationCode)
        throw XHostCode(code);
    throw XHostCode(kVindelProgrammingError);
}

void ThrowBadFormat() { ThrowWithObjectType(XFormatViolation("")); }

void ThrowUnsupportedFormat() { ThrowWithObjectType(XUnsupportedFormat("")); }

void ThrowInvalidArgument() { ThrowWithObjectType(std::invalid_argument("")); }

void ThrowIllegalCallSequence() { ThrowWithObjectType(XIllegalCallSequence("")); }

} // namespace NSVindelInternal
