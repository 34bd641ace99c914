#pragma once

#include "base/CExceptionBodyEntry.h"
#include "base/CExceptionBodyRef.h"

#include <exception>
#include <vector>

namespace NSCorvel {

// Assembles the entry of a failure before ThrowException stores it and throws.
class CExceptionBodyBuilder
{
public:
    explicit CExceptionBodyBuilder(const CSourceLocation& location);

    // Shares the exception's body (the entry becomes an annotation), or classifies it into the entry.
    CExceptionBodyBuilder& AttachException(const std::exception& exception);
    CExceptionBodyBuilder& SetField(const CField& field);
    CExceptionBodyBuilder& SetFields(const std::vector<CField>& fields);
    CExceptionBodyBuilder& SetTargetObjectType(const CShortName& objectType);
    // Replaces the entry under construction (used by the result-code throw paths).
    CExceptionBodyBuilder& SetEntry(const CExceptionBodyEntry& entry);

    const CExceptionBodyRef& GetBody() const { return fBody; }
    const CExceptionBodyEntry& GetEntry() const { return fEntry; }

private:
    CExceptionBodyRef fBody;
    CExceptionBodyEntry fEntry;
};

} // namespace NSCorvel
