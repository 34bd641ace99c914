// The pixel-canvas library's result codes on the program's side: 991 is success.
#pragma once

#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <cstdint>

namespace NSBrokka {
class ICanvas;
}

namespace NSTrasko {

extern const NSCorvel::CFailureCodeTableRow kBrokkaFailureCodeTable[];
NSCorvel::TTunnelRange GetBrokkaTunnelRange();

// Throws the exception the code stands for; callers test for 991 first.
[[noreturn]] void ThrowBrokkaFailure(uint32_t code,
                                     const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());
// The code of the exception in flight, 1002 for one outside the standard family.
uint32_t BrokkaResultFromException(const NSCorvel::CSourceLocation& location = NSCorvel::CSourceLocation());

// Saves the canvas's drawing state for the life of the guard.
class CScopedCanvasState
{
public:
    explicit CScopedCanvasState(NSBrokka::ICanvas& canvas);
    ~CScopedCanvasState();
    CScopedCanvasState(const CScopedCanvasState&) = delete;
    CScopedCanvasState& operator=(const CScopedCanvasState&) = delete;

private:
    NSBrokka::ICanvas& fCanvas;
};

} // namespace NSTrasko
