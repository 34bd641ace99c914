#pragma once
// The application's object-type names: group 2 of packed failure codes names a failure's target
// object by its index in this table.
#include "base/FailureCodes.h"

namespace NSTavorin {

constexpr size_t kApplicationObjectTypeCount = 12;

// Built on the first call; the count is always 12.
NSCorvel::TObjectTypeTable GetObjectTypeTable();

} // namespace NSTavorin
