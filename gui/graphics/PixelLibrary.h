// The pixel library object: opened on first use, released at shut-down.
#pragma once

#include "platform/brokka/Brokka.h"

#include <cstdint>

namespace NSTrasko {

// The root interface; the first call opens the library (XOpen "Failed to open Pixel support
// library" when it cannot be opened).
NSBrokka::IBrokka& GetBrokka();
void ReleaseBrokka();
// Puts a library object into the global (tests that stand in front of the library); answers the
// previous one, which the caller releases.
NSBrokka::IBrokka* SetBrokka(NSBrokka::IBrokka* brokka);

// Throws the pixel library's failure for any code other than success.
void ThrowIfBrokkaFailure(uint32_t code);

} // namespace NSTrasko
