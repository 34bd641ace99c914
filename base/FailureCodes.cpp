/*
 * Translates failures between exceptions and 32-bit result codes. Going out,
 * FailureCodeFromException reduces a caught exception to a kind and an object type, which become a
 * code from the library's table or, failing that, a packed code offset by the range base. Coming
 * in, ThrowFailureCode reverses this, while ThrowTunneledFailureCode carries a code missing from
 * the table as a plain number. Throws go through CommitExceptionBody and then ThrowBody, which
 * picks the class from the body's latest entry. Both sides of a boundary need the same range and
 * the same order of object-type names, because packed codes hold only table indexes.
 */
#include "base/FailureCodes.h"

#include "base/Exceptions.h"
#include "base/ObjectTypes.h"

#include <cstring>
#include <stdexcept>

namespace NSCorvel {

namespace {

// Holds only a pointer and a count, so the array given to SetApplicationObjectTypes has to outlive
// every conversion that uses it.
TObjectTypeTable gApplicationObjectTypes;

[[noreturn]] void ThrowDomainError(const char* message) { ThrowWithObjectType(std::domain_error(message)); }

[[noreturn]] void ThrowWithEntry(const CSourceLocation& location, EFailureCode kind, std::vector<CField> fields)
{
    // The default location is only a placeholder, as the entry set next brings the caller's
    // location.
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.SetEntry(CExceptionBodyEntry(location, kind, std::string(), std::move(fields)));
    ThrowException(builder);
}

} // namespace

// The result code is read through the reference once, here; a later change to the referenced
// variable does not reach the row.
CFailureCodeTableRow::CFailureCodeTableRow(uint32_t kind, const char* objectType, const uint32_t& resultCode)
    : fKind(kind), fObjectType{}, fResultCode(resultCode)
{
    // The array starts zeroed and at most 64 of its 65 bytes are written, so the name stays
    // terminated; a longer name is cut. A null type leaves the name empty, which FindResultCode
    // takes as a match for any object type.
    if (objectType != nullptr)
        std::strncpy(fObjectType, objectType, sizeof fObjectType - 1);
}

CFailureCodeTableRow::CFailureCodeTableRow(uint32_t kind, const uint32_t& resultCode)
    : fKind(kind), fObjectType{}, fResultCode(resultCode)
{}

void SetApplicationObjectTypes(const CShortName* names, size_t count)
{
    gApplicationObjectTypes.fNames = names;
    // A null array forces the count to zero, so loops over the table do not run.
    gApplicationObjectTypes.fCount = names != nullptr ? count : 0;
}

TObjectTypeTable GetApplicationObjectTypes() { return gApplicationObjectTypes; }

TFailureCodeParts SplitFailureCode(uint32_t code)
{
    // Bit 31 is masked away: 0x050102BA gives kind 5, group 1, index 2 and marker 186.
    return {(code >> 24) & 0x7F, (code >> 16) & 0xFF, (code >> 8) & 0xFF, code & 0xFF};
}

uint32_t JoinFailureCode(const TFailureCodeParts& parts)
{
    // The parts are not masked, so one above 255 would carry into its neighbour. Kind 5, group 1,
    // index 2 and marker 186 give 0x050102BA.
    return ((parts.fKind * 256 + parts.fGroup) * 256 + parts.fIndex) * 256 + parts.fMarker;
}

bool IsPackedFailureCode(uint32_t code)
{
    // Bit 31 is tested here because SplitFailureCode drops it silently. Kind, group and index are
    // left to DecodeFailureCode.
    return (code & 0x80000000u) == 0 && (code & 0xFF) == kPackedFailureCodeMarker;
}

uint32_t PackFailureCode(const TFailureDescription& description, const TObjectTypeTable& application)
{
    // Group 0 stays in place if no table knows the object type: the type is then lost, but the
    // kind still travels.
    TFailureCodeParts parts{static_cast<uint32_t>(description.fKind), 0, 0, kPackedFailureCodeMarker};
    if (description.fObjectType.HasName()) {
        bool found = false;
        // The base table is searched first, so a name present in both tables is packed with the
        // base group.
        for (size_t i = 0; i < kBaseObjectTypeCount && !found; ++i) {
            if (std::strcmp(kBaseObjectTypes[i], description.fObjectType.GetName()) == 0) {
                parts.fGroup = kObjectTypeGroupBase;
                parts.fIndex = static_cast<uint32_t>(i);
                found = true;
            }
        }
        // The index has eight bits: names past 255 cannot travel and are dropped.
        for (size_t i = 0; i < application.fCount && i < 256 && !found; ++i) {
            if (application.fNames[i] == description.fObjectType) {
                parts.fGroup = kObjectTypeGroupApplication;
                parts.fIndex = static_cast<uint32_t>(i);
                found = true;
            }
        }
    }
    return JoinFailureCode(parts);
}

TFailureDescription DecodeFailureCode(uint32_t packed, const TObjectTypeTable& application)
{
    // The marker is not checked here; DescriptionFromResultCode tests it with IsPackedFailureCode
    // beforehand.
    TFailureCodeParts parts = SplitFailureCode(packed);
    if (parts.fKind < kFailureCode_UndefinedException || parts.fKind > kFailureCode_UnitTestFailure)
        ThrowDomainError("Illegal Corvel failure_code!");
    TFailureDescription description;
    description.fKind = static_cast<EFailureCode>(parts.fKind);
    switch (parts.fGroup) {
    case kObjectTypeGroupNone:
        break;
    case kObjectTypeGroupBase:
        // The index comes from a peer: it is checked against the table like the group.
        if (parts.fIndex >= kBaseObjectTypeCount)
            ThrowDomainError("Unknown group for target object type!");
        description.fObjectType = kBaseObjectTypes[parts.fIndex];
        break;
    case kObjectTypeGroupApplication:
        if (application.fNames == nullptr || parts.fIndex >= application.fCount)
            ThrowDomainError("Unknown group for target object type!");
        description.fObjectType = application.fNames[parts.fIndex];
        break;
    default:
        ThrowDomainError("Unknown group for target object type!");
    }
    return description;
}

// The first row with the code wins. A null table or an unknown code gives the default description
// of kind 5, which callers read as "not found", so a row of kind 5 has the same effect as no row.
TFailureDescription LookUpFailureCodeTable(uint32_t resultCode, const CFailureCodeTableRow* rows)
{
    if (rows != nullptr) {
        for (const CFailureCodeTableRow* row = rows; row->fKind != kFailureCodeTableEnd; ++row) {
            if (row->fResultCode == resultCode) {
                TFailureDescription description;
                description.fKind = static_cast<EFailureCode>(row->fKind);
                description.fObjectType = row->fObjectType;
                return description;
            }
        }
    }
    return {};
}

bool FindResultCode(const TFailureDescription& description, const CFailureCodeTableRow* rows, uint32_t* resultCode)
{
    if (rows == nullptr)
        return false;
    for (const CFailureCodeTableRow* row = rows; row->fKind != kFailureCodeTableEnd; ++row) {
        if (row->fKind != static_cast<uint32_t>(description.fKind))
            continue;
        // A row without an object type matches every type of its kind and the first match wins, so
        // rows naming a type must stand before the general row of that kind.
        if (row->fObjectType[0] == 0 || std::strcmp(row->fObjectType, description.fObjectType.GetName()) == 0) {
            *resultCode = row->fResultCode;
            return true;
        }
    }
    return false;
}

uint32_t ResultCodeFromDescription(const TFailureDescription& description, const TFailureCodeRange& range,
                                   const CFailureCodeTableRow* rows, const TObjectTypeTable& application)
{
    uint32_t code = 0;
    if (FindResultCode(description, rows, &code))
        return code;
    // With base 0x1000, kind 5 without a type packs to 0x050000BA and becomes 0x050010BA.
    return PackFailureCode(description, application) + range.fBase;
}

TFailureDescription DescriptionFromResultCode(uint32_t code, const TFailureCodeRange& range,
                                              const CFailureCodeTableRow* rows, const TObjectTypeTable& application)
{
    if (rows != nullptr) {
        TFailureDescription description = LookUpFailureCodeTable(code, rows);
        if (description.fKind != kFailureCode_UndefinedException)
            return description;
    }
    // The range test comes first so that the unsigned subtraction cannot wrap below zero. A code
    // that looks packed but has a bad kind, group or index leaves through DecodeFailureCode's
    // domain error.
    if (range.fBase <= code && code < range.fEnd && IsPackedFailureCode(code - range.fBase)) {
        TFailureDescription description = DecodeFailureCode(code - range.fBase, application);
        if (description.fKind != kFailureCode_UndefinedException)
            return description;
    }
    ThrowWithObjectType(std::exception());
}

uint32_t FailureCodeFromException(const std::exception* caught, const TFailureCodeRange& range,
                                  const CFailureCodeTableRow* rows, const CSourceLocation& location)
{
    CExceptionBodyRef body(caught, location);
    CExceptionBodyEntry latest = GetLatestEntry(body);
    // A tunnelled code bypasses the table and returns to its original number: with base 1000, code
    // 1234 was stored as 234 and comes back as 1234. Without an integer field the result is the
    // base itself.
    if (latest.fFailureCode == kFailureCode_TunneledError) {
        int64_t tunnelled = 0;
        for (const CField& field : latest.fFields)
            if (field.fKey == FieldKeyErrorCode() && field.fValue.IsInteger())
                tunnelled = field.fValue.GetInteger();
        // Offsets above 0x7FFFFFFF were stored as negative 32-bit values. Adding in 64 bits and
        // cutting to 32 restores them: -1 with base 0 gives 0xFFFFFFFF.
        return static_cast<uint32_t>(static_cast<uint64_t>(tunnelled) + range.fBase);
    }
    TFailureDescription description;
    description.fKind = latest.fFailureCode;
    for (const CField& field : latest.fFields)
        if (field.fKey == FieldKeyTargetObjectType() && field.fValue.IsShortName())
            description.fObjectType = field.fValue.GetShortName();
    return ResultCodeFromDescription(description, range, rows, GetApplicationObjectTypes());
}

void ThrowFailureCode(uint32_t code, const TFailureCodeRange& range, const CFailureCodeTableRow* rows,
                      const CSourceLocation& location)
{
    // This may throw itself for a code it cannot translate; that exception does not carry the
    // location passed here.
    TFailureDescription description = DescriptionFromResultCode(code, range, rows, GetApplicationObjectTypes());
    std::vector<CField> fields;
    if (description.fObjectType.HasName())
        fields.push_back(TargetObjectTypeField(description.fObjectType));
    ThrowWithEntry(location, description.fKind, std::move(fields));
}

void ThrowTunneledFailureCode(uint32_t code, const TFailureCodeRange& range, const CFailureCodeTableRow* rows,
                              const CSourceLocation& location)
{
    TFailureDescription description;
    if (rows != nullptr)
        description = LookUpFailureCodeTable(code, rows);
    std::vector<CField> fields;
    // Unlike ThrowFailureCode, this path does not decode a packed code; it forwards the number as
    // an offset for FailureCodeFromException to restore.
    if (description.fKind == kFailureCode_UndefinedException) {
        if (!(range.fBase <= code && code < range.fEnd))
            ThrowWithObjectType(std::exception());
        description.fKind = kFailureCode_TunneledError;
        fields.push_back(ErrorCodeField(static_cast<int32_t>(code - range.fBase)));
    } else if (description.fObjectType.HasName()) {
        fields.push_back(TargetObjectTypeField(description.fObjectType));
    }
    ThrowWithEntry(location, description.fKind, std::move(fields));
}

CExceptionBodyRef CommitExceptionBody(CExceptionBodyBuilder& builder)
{
    // A builder that already holds a body gets its entry added there; otherwise a new body starts
    // at the entry's own location.
    if (builder.GetBody().HasBody())
        return builder.GetBody().AddEntry(builder.GetEntry());
    CExceptionBodyRef body(builder.GetEntry().fLocation);
    body.AddEntry(builder.GetEntry());
    return body;
}

void ThrowBody(const CExceptionBodyRef& body)
{
    // The text pointer passed on belongs to this local entry, so it is valid only during the call;
    // the exception classes that take a message keep their own copy.
    CExceptionBodyEntry latest = GetLatestEntry(body);
    ThrowExceptionOfKind(latest.fFailureCode, body, latest.fText.c_str());
}

void ThrowException(CExceptionBodyBuilder& builder)
{
    CExceptionBodyRef body = CommitExceptionBody(builder);
    ThrowBody(body);
}

void ThrowWithObjectType(const std::exception& exception, const char* targetObjectType)
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.AttachException(exception);
    if (targetObjectType != nullptr)
        builder.SetTargetObjectType(CShortName(targetObjectType));
    ThrowException(builder);
}

void ThrowException(CExceptionBodyBuilder& builder, const std::exception& exception)
{
    builder.AttachException(exception);
    ThrowException(builder);
}

bool IsValidFailureCodeTable(const CFailureCodeTableRow* rows)
{
    // The table walks above have no row limit and rely on the end row, so a table should pass this
    // check before use. An end row at index 199 passes, one at index 200 does not. An array
    // without an end row needs at least 200 readable rows.
    if (rows == nullptr)
        return false;
    for (size_t i = 0; i < kMaxFailureCodeTableRows; ++i)
        if (rows[i].fKind == kFailureCodeTableEnd)
            return true;
    return false;
}

} // namespace NSCorvel
