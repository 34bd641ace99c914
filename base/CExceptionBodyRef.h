#pragma once

#include "base/CExceptionBodyEntry.h"
#include "base/CSourceLocation.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace NSCorvel {

// A counted reference to a body in the installed storage; 0xFFFFFFFF holds none.
class CExceptionBodyRef
{
public:
    static constexpr uint32_t kNoBody = 0xFFFFFFFF;

    CExceptionBodyRef() noexcept = default;
    // Adds a reference to an existing body; a failure propagates.
    explicit CExceptionBodyRef(uint32_t handle);
    // Creates a body at the location and owns its first reference.
    explicit CExceptionBodyRef(const CSourceLocation& location);
    // The exception's body, or a new body of one entry classified from it.
    CExceptionBodyRef(const std::exception* exception, const CSourceLocation& location);
    explicit CExceptionBodyRef(const std::exception* exception);
    explicit CExceptionBodyRef(const std::exception& exception) : CExceptionBodyRef(&exception) {}

    // Copying never throws: when the reference cannot be added the copy holds no body.
    CExceptionBodyRef(const CExceptionBodyRef& other) noexcept;
    CExceptionBodyRef(CExceptionBodyRef&& other) noexcept : fHandle(other.fHandle) { other.fHandle = kNoBody; }
    CExceptionBodyRef& operator=(const CExceptionBodyRef& other) noexcept;
    CExceptionBodyRef& operator=(CExceptionBodyRef&& other) noexcept;
    ~CExceptionBodyRef();

    bool HasBody() const noexcept { return fHandle != kNoBody; }
    uint32_t GetHandle() const noexcept { return fHandle; }
    void Swap(CExceptionBodyRef& other) noexcept;

    CExceptionBodyRef AddEntry(const CExceptionBodyEntry& entry) const;

private:
    uint32_t fHandle{kNoBody};
};

CExceptionBodyRef GetBodyOfException(const std::exception* exception);
CSourceLocation GetSourceLocation(const CExceptionBodyRef& body);

std::vector<CExceptionBodyEntry> GetAllEntries(const CExceptionBodyRef& body);
// Folds annotations (kind 5) into the entries they follow; each key once, latest value.
std::vector<CExceptionBodyEntry> CollapseEntries(const CExceptionBodyRef& body);
// The last collapsed entry; a default entry (kind 5) when there is none.
CExceptionBodyEntry GetLatestEntry(const CExceptionBodyRef& body);
EFailureCode GetLatestFailureCode(const CExceptionBodyRef& body);
CValue GetFieldValue(const CExceptionBodyRef& body, const CShortName& key);
bool HasFieldValue(const CExceptionBodyRef& body, const CShortName& key, const CValue& value);
bool IsTargetObjectType(const CExceptionBodyRef& body, const CShortName& objectType);
std::u16string GetFieldText(const CExceptionBodyRef& body, const CShortName& key);

bool operator==(const CExceptionBodyRef& a, const CExceptionBodyRef& b);
inline bool operator!=(const CExceptionBodyRef& a, const CExceptionBodyRef& b) { return !(a == b); }

} // namespace NSCorvel
