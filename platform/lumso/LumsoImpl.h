#pragma once

#include "platform/lumso/Lumso.h"

namespace NSLumso {

// The root object, as Lumso_Create makes it.
ILumso* NewLumso(const char* interfaceName, uint32_t* code);

} // namespace NSLumso
