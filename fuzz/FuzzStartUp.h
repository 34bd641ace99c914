// What a fuzz target starts with: the program's start-up, made once and kept until the process
// ends (never taken down: the fuzzer may end the process from any of its threads).
#pragma once

#include "base/ProcessStartUp.h"

namespace NSFuzz {

inline void StartUpOnce()
{
    static const NSCorvel::CProcessStartUp* const startUp = new NSCorvel::CProcessStartUp();
    static_cast<void>(startUp);
}

} // namespace NSFuzz
