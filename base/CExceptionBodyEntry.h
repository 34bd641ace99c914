#pragma once

#include "base/CField.h"
#include "base/CSourceLocation.h"
#include "base/EFailureCode.h"

#include <string>
#include <vector>

namespace NSCorvel {

// One step of a failure. Kind 5 marks an annotation that only adds fields to the entry before it.
class CExceptionBodyEntry
{
public:
    CExceptionBodyEntry() = default;
    CExceptionBodyEntry(const CSourceLocation& location, EFailureCode kind, std::string text,
                        std::vector<CField> fields = {})
        : fLocation(location), fFailureCode(kind), fText(std::move(text)), fFields(std::move(fields))
    {}

    bool operator==(const CExceptionBodyEntry& other) const
    {
        return fLocation == other.fLocation && fFailureCode == other.fFailureCode && fText == other.fText &&
               fFields == other.fFields;
    }
    bool operator!=(const CExceptionBodyEntry& other) const { return !(*this == other); }

    CSourceLocation fLocation;
    EFailureCode fFailureCode{kFailureCode_UndefinedException};
    std::string fText;
    std::vector<CField> fFields;
};

} // namespace NSCorvel
