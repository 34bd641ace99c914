/*
 * Exports one entry point with C linkage that passes its arguments straight to NewBrokka.
 */
#include "platform/brokka/BrokkaImpl.h"

extern "C" __attribute__((visibility("default"))) NSBrokka::IBrokka* Brokka_Create(const char* interfaceName,
                                                                                   uint32_t* code)
{
    return NSBrokka::NewBrokka(interfaceName, code);
}
