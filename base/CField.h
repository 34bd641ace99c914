/*
 * Pairs a short-name key with a tagged value, and declares factories for the keys and ready-made
 * fields that exception body entries use. Keys are CShortName records, so a key longer than 64
 * bytes is cut before it is stored or compared.
 */
#pragma once

#include "base/CShortName.h"
#include "base/CValue.h"

#include <cstdint>

namespace NSCorvel {

// One key/value field of an exception body entry.
class CField
{
public:
    // The members' own defaults give an empty key and a nil value.
    CField() = default;
    CField(const CShortName& key, const CValue& value) : fKey(key), fValue(value) {}

    // The value is compared only when the keys are equal.
    bool operator==(const CField& other) const noexcept { return fKey == other.fKey && fValue == other.fValue; }
    bool operator!=(const CField& other) const noexcept { return !(*this == other); }

    CShortName fKey;
    CValue fValue;
};

CShortName FieldKeyTargetObjectType();
CShortName FieldKeyTargetObjectId();
CShortName FieldKeyErrorCode();
CShortName FieldKeyErrorString();
CShortName FieldKeyVersionNumber();
CShortName FieldKeyVersionString();
CShortName FieldKeySecondaryObjectType();
CShortName FieldKeySecondaryObjectId();

CField TargetObjectTypeField(const CShortName& objectType);
CField TargetObjectIdField(const CValue& id);
CField ErrorCodeField(int32_t code);
CField ErrorStringField(const char* text);
CField ErrorStringField(const char16_t* text);
CField VersionNumberField(uint32_t version);
CField VersionStringField(const char* text);
CField SecondaryObjectTypeField(const CShortName& objectType);
CField SecondaryObjectIdField(const CValue& id);

} // namespace NSCorvel
