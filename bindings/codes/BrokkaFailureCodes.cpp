/*
 * Binds the pixel-canvas library's result codes to the program's exceptions through one table,
 * used in both directions by the shared converters. CScopedCanvasState builds on it: a failed save
 * throws, and a successful one is undone when the guard dies.
 */
#include "bindings/codes/BrokkaFailureCodes.h"

#include "bindings/codes/LibraryCodes.h"

#include "platform/brokka/Brokka.h"

namespace NSTrasko {

using namespace NSCorvel;
using namespace NSBrokka;

// The table is passed on as a bare pointer without a length, so the end row must stay last.
const CFailureCodeTableRow kBrokkaFailureCodeTable[] = {
    {kFailureCode_BadAlloc, kBrokkaBadAlloc},
    {kFailureCode_LogicError_InvalidArgument, kBrokkaInvalidArgument},
    {kFailureCode_LogicError_InvariantCorrupt, kBrokkaInvariantCorrupt},
    {kFailureCode_LogicError_IllegalCallSequence, kBrokkaIllegalCallSequence},
    {kFailureCode_LogicError, kBrokkaLogicError},
    {kFailureCode_RuntimeError_UnsupportedFormat, kBrokkaUnsupportedFormat},
    {kFailureCode_RuntimeError, kBrokkaRuntimeError},
    {kFailureCodeTableEnd, kBrokkaOK},
};

namespace {

NSBindingCodes::TLibraryCodes Codes()
{
    return {kBrokkaFailureCodeTable, NSBindingCodes::kTunnelRange, kBrokkaRuntimeError};
}

} // namespace

TTunnelRange GetBrokkaTunnelRange() { return NSBindingCodes::kTunnelRange; }

void ThrowBrokkaFailure(uint32_t code, const CSourceLocation& location)
{
    NSBindingCodes::ThrowResult(code, Codes(), location);
}

// Call this only from a catch handler, since the shared converter rethrows the current exception
// to learn its type.
uint32_t BrokkaResultFromException(const CSourceLocation& location)
{
    return NSBindingCodes::ResultFromCurrentException(Codes(), location);
}

CScopedCanvasState::CScopedCanvasState(ICanvas& canvas) : fCanvas(canvas)
{
    const uint32_t code = fCanvas.SaveState();
    // A throw here leaves the guard unconstructed, so its destructor never runs and no restore
    // follows a save that failed.
    if (code != kBrokkaOK)
        ThrowBrokkaFailure(code);
}

CScopedCanvasState::~CScopedCanvasState()
{
    // Restoring cannot be reported from a destructor; the canvas keeps whatever state it has.
    fCanvas.RestoreState();
}

} // namespace NSTrasko
