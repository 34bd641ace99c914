/*
 * Hands the application's object-type table to the process start-up.
 */
#include "app/program/TavorinStartUp.h"

#include "app/program/ObjectTypes.h"

namespace NSTavorin {

CTavorinStartUp::CTavorinStartUp() : CProcessStartUp(GetObjectTypeTable()) {}

} // namespace NSTavorin
