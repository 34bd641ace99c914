#pragma once

// Failures across library boundaries: exceptions to numeric result codes and back.
// Packed code: kind in bits 24-30, object-type group in 16-23, index in 8-15, marker 186 in 0-7.

#include "base/CExceptionBodyBuilder.h"
#include "base/CExceptionBodyRef.h"
#include "base/CShortName.h"
#include "base/CSourceLocation.h"
#include "base/EFailureCode.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace NSCorvel {

constexpr uint32_t kPackedFailureCodeMarker = 186;
constexpr uint32_t kObjectTypeGroupNone = 0;
constexpr uint32_t kObjectTypeGroupBase = 1;
constexpr uint32_t kObjectTypeGroupApplication = 2;
// A valid table has its end row among its first 200 rows.
constexpr size_t kMaxFailureCodeTableRows = 200;

struct TFailureCodeParts
{
    uint32_t fKind{0};
    uint32_t fGroup{0};
    uint32_t fIndex{0};
    uint32_t fMarker{0};
};

struct TFailureDescription
{
    EFailureCode fKind{kFailureCode_UndefinedException};
    CShortName fObjectType;
};

// Codes fBase .. fEnd - 1 carry packed codes as fBase + packed code.
struct TFailureCodeRange
{
    uint32_t fBase{0};
    uint32_t fEnd{0};
};
using TTunnelRange = TFailureCodeRange;

// One row of a library's failure-code table; a row of kind 44 ends the table.
struct CFailureCodeTableRow
{
    CFailureCodeTableRow(uint32_t kind, const char* objectType, const uint32_t& resultCode);
    CFailureCodeTableRow(uint32_t kind, const uint32_t& resultCode);

    uint32_t fKind;
    char fObjectType[65];
    uint32_t fResultCode;
};
static_assert(sizeof(CFailureCodeTableRow) == 4 + 65 + 3 + 4, "table row record layout");

struct TObjectTypeTable
{
    const CShortName* fNames{nullptr};
    size_t fCount{0};
};

void SetApplicationObjectTypes(const CShortName* names, size_t count);
TObjectTypeTable GetApplicationObjectTypes();

TFailureCodeParts SplitFailureCode(uint32_t code);
uint32_t JoinFailureCode(const TFailureCodeParts& parts);
bool IsPackedFailureCode(uint32_t code);
uint32_t PackFailureCode(const TFailureDescription& description, const TObjectTypeTable& application);
// Throws a domain error for a kind outside 5..43, a group other than 0..2 or an index beyond its table.
TFailureDescription DecodeFailureCode(uint32_t packed, const TObjectTypeTable& application);

TFailureDescription LookUpFailureCodeTable(uint32_t resultCode, const CFailureCodeTableRow* rows);
bool FindResultCode(const TFailureDescription& description, const CFailureCodeTableRow* rows, uint32_t* resultCode);
uint32_t ResultCodeFromDescription(const TFailureDescription& description, const TFailureCodeRange& range,
                                   const CFailureCodeTableRow* rows, const TObjectTypeTable& application);
TFailureDescription DescriptionFromResultCode(uint32_t code, const TFailureCodeRange& range,
                                              const CFailureCodeTableRow* rows, const TObjectTypeTable& application);

// For the std::exception clause of a boundary catch-all.
uint32_t FailureCodeFromException(const std::exception* caught, const TFailureCodeRange& range,
                                  const CFailureCodeTableRow* rows, const CSourceLocation& location);
[[noreturn]] void ThrowFailureCode(uint32_t code, const TFailureCodeRange& range, const CFailureCodeTableRow* rows,
                                   const CSourceLocation& location);
// Codes the table does not hold travel as a tunnelled error carrying "error_code" = code - base.
[[noreturn]] void ThrowTunneledFailureCode(uint32_t code, const TFailureCodeRange& range,
                                           const CFailureCodeTableRow* rows, const CSourceLocation& location);

// Throws the exception through a new body that names its target object type, when one is given.
[[noreturn]] void ThrowWithObjectType(const std::exception& exception, const char* targetObjectType = nullptr);
// The one throw path: stores the builder's entry and throws the class of the body's kind.
[[noreturn]] void ThrowException(CExceptionBodyBuilder& builder);
// Attaches the exception to the builder, then throws as above.
[[noreturn]] void ThrowException(CExceptionBodyBuilder& builder, const std::exception& exception);
CExceptionBodyRef CommitExceptionBody(CExceptionBodyBuilder& builder);
[[noreturn]] void ThrowBody(const CExceptionBodyRef& body);

bool IsValidFailureCodeTable(const CFailureCodeTableRow* rows);

} // namespace NSCorvel
