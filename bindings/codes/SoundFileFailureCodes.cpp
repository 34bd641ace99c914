// The AIFF and WAV libraries answer with the same codes, so one table serves both.
#include "bindings/codes/PelvoFailureCodes.h"
#include "bindings/codes/VindelFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "libs/pelvo/Pelvo.h"

namespace {

using namespace NSCorvel;
using namespace NSPelvo;

// Eleven failure rows and the end row make up the 12 that the array type fixes. Another row means
// changing that size here and in both public references, which bind only to an array of exactly
// 12.
const CFailureCodeTableRow kSoundFileRows[12] = {
    {kFailureCode_BadAlloc, kPelvoOutOfMemory},
    {kFailureCode_LogicError_InvalidArgument, kPelvoInvalidArgument},
    {kFailureCode_LogicError_InvariantCorrupt, kPelvoInvariantCorrupt},
    {kFailureCode_LogicError_IllegalCallSequence, kPelvoIllegalCallSequence},
    {kFailureCode_LogicError, kPelvoProgrammingError},
    {kFailureCode_RuntimeError_ReadFailure, kPelvoReadError},
    {kFailureCode_RuntimeError_WriteFailure, kPelvoWriteError},
    {kFailureCode_RuntimeError_FormatViolation, kPelvoBadFormat},
    {kFailureCode_RuntimeError_OutOfSpace, "disk", kPelvoDiskFull},
    {kFailureCode_RuntimeError_UnsupportedFormat, kPelvoUnsupportedFormat},
    {kFailureCode_RuntimeError, kPelvoUnknownError},
    {kFailureCodeTableEnd, kPelvoNoError},
};

// Shared by both libraries, so a change to the fallback alters what each of them answers.
const NSBindingCodes::TLibraryCodes kSoundFileCodes{kSoundFileRows, NSBindingCodes::kTunnelRange, kPelvoUnknownError};

void ThrowIfFailure(uint32_t code)
{
    // 991 returns quietly; any other value goes to ThrowResult, which always throws.
    if (code != kPelvoNoError)
        NSBindingCodes::ThrowResult(code, kSoundFileCodes, CSourceLocation());
}

} // namespace

namespace NSPelvoUtils {

// A reference to the rows, not a copy: it gives the file-local array a name that other code can
// link to.
const CFailureCodeTableRow (&kPelvoFailureCodeTable)[12] = kSoundFileRows;

void ThrowIfPelvoFailure(uint32_t code) { ThrowIfFailure(code); }

uint32_t PelvoResultFromException(const std::exception& caught)
{
    // Should the conversion itself throw, the shared converter answers kPelvoUnknownError instead,
    // so nothing escapes to the library.
    return NSBindingCodes::ResultFromException(caught, kSoundFileCodes, CSourceLocation());
}

} // namespace NSPelvoUtils

namespace NSVindelUtils {

// Names the same array as the AIFF reference, so the two tables cannot drift apart.
const CFailureCodeTableRow (&kVindelFailureCodeTable)[12] = kSoundFileRows;

// Compares with the AIFF library's success constant, which holds only while both libraries keep
// the same numbers.
void ThrowIfVindelFailure(uint32_t code) { ThrowIfFailure(code); }

uint32_t VindelResultFromException(const std::exception& caught)
{
    return NSBindingCodes::ResultFromException(caught, kSoundFileCodes, CSourceLocation());
}

} // namespace NSVindelUtils
