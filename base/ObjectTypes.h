/*
 * Declares a table of 32 names, a test that takes a name as text, and 32 functions that each
 * return a short name by value.
 */
#pragma once

#include "base/CShortName.h"

#include <cstddef>

namespace NSCorvel {

// The base table of object-type names; the position is the group-1 index of packed failure codes.
constexpr size_t kBaseObjectTypeCount = 32;
// Inserting or moving an entry changes the index of others, and with it the meaning of codes
// already packed. A definition with fewer initialisers than the bound still compiles and leaves
// null pointers at the end.
extern const char* const kBaseObjectTypes[kBaseObjectTypeCount];

bool IsBaseObjectType(const char* name);

// The order of these declarations has no effect on table positions.
CShortName ObjectTypeRange();
CShortName ObjectTypeLength();
CShortName ObjectTypeMemory();
CShortName ObjectTypeFormat();
CShortName ObjectTypeBuffer();
CShortName ObjectTypeDll();
CShortName ObjectTypeDisk();
CShortName ObjectTypeVolume();
CShortName ObjectTypeDrive();
CShortName ObjectTypeFile();
CShortName ObjectTypeDriver();
CShortName ObjectTypeNetwork();
CShortName ObjectTypeSocket();
CShortName ObjectTypePort();
CShortName ObjectTypeMessage();
CShortName ObjectTypeHandle();
CShortName ObjectTypeSymbol();
CShortName ObjectTypeInterface();
CShortName ObjectTypeApi();
CShortName ObjectTypeThread();
CShortName ObjectTypeProperty();
CShortName ObjectTypeAuthentication();
CShortName ObjectTypeUser();
CShortName ObjectTypePassword();
CShortName ObjectTypeReference();
CShortName ObjectTypeServer();
CShortName ObjectTypeItem();
CShortName ObjectTypeMagic();
CShortName ObjectTypePath();
CShortName ObjectTypeUnicode();
CShortName ObjectTypeFileHandle();
CShortName ObjectTypeDirectory();

} // namespace NSCorvel
