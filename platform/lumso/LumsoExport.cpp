/*
 * Exports the library's single C-linkage entry point, which forwards its arguments unchanged to
 * NewLumso.
 */
#include "platform/lumso/LumsoImpl.h"

extern "C" __attribute__((visibility("default"))) NSLumso::ILumso* Lumso_Create(const char* interfaceName,
                                                                                uint32_t* code)
{
    return NSLumso::NewLumso(interfaceName, code);
}
