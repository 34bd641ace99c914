/*
 * Keeps the details of an exception outside the exception object, in an installed storage that
 * hands out reference-counted handles. CExceptionBodyRef holds one reference to a handle, and
 * copies of it share the same body and see entries added through one another. The builder prepares
 * one entry, plus the body of an attached exception if it has one. Queries read the raw entries,
 * fold field-only entries into the failure before them and mostly look at the latest result. A
 * storage must be installed before a body can be created.
 */
#include "base/CExceptionBodyBuilder.h"
#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/IExceptionBodyStorage.h"

#include <algorithm>
#include <new>

namespace NSCorvel {

// ---- Installation

namespace {

// Not owned: replacing it deletes nothing, and handles held by live references then refer to the
// new storage.
IExceptionBodyStorage* gStorage = nullptr;

struct TBodyRecord
{
    uint32_t fHandle;
    uint64_t fRefCount;
    CSourceLocation fLocation;
    std::vector<CExceptionBodyEntry> fEntries;
};

// Lock-free and single-threaded by contract: every call comes from one thread at a time.
class CBuiltInBasicExceptionBodyStorage final : public IExceptionBodyStorage
{
public:
    uint32_t StoreBody(const CSourceLocation& location) override
    {
        uint32_t handle = fNextHandle;
        // The count starts at 1 for the caller, who must release it. The number advances after the
        // record is stored, so a failed insertion uses up no handle. The first handle is 3, the
        // next 4.
        fBodies.push_back(TBodyRecord{handle, 1, location, {}});
        ++fNextHandle;
        return handle;
    }

    CSourceLocation GetSourceLocation(uint32_t handle) override
    {
        TBodyRecord* record = Find(handle);
        return record != nullptr ? record->fLocation : CSourceLocation();
    }

    void AddRef(uint32_t handle) override
    {
        if (TBodyRecord* record = Find(handle))
            ++record->fRefCount;
    }

    // Dropping the last reference erases the record. Other handles stay valid because records are
    // found by number, not by position; an unknown handle is ignored.
    void Release(uint32_t handle) override
    {
        auto it = std::find_if(fBodies.begin(), fBodies.end(),
                               [handle](const TBodyRecord& r) { return r.fHandle == handle; });
        if (it == fBodies.end())
            return;
        if (--it->fRefCount == 0)
            fBodies.erase(it);
    }

    uint64_t GetRefCount(uint32_t handle) override
    {
        TBodyRecord* record = Find(handle);
        return record != nullptr ? record->fRefCount : 0;
    }

    void AddEntry(uint32_t handle, const CExceptionBodyEntry& entry) override
    {
        if (TBodyRecord* record = Find(handle))
            record->fEntries.push_back(entry);
    }

    uint64_t GetEntryCount(uint32_t handle) override
    {
        TBodyRecord* record = Find(handle);
        return record != nullptr ? record->fEntries.size() : 0;
    }

    CExceptionBodyEntry GetEntry(uint32_t handle, uint64_t index) override
    {
        TBodyRecord* record = Find(handle);
        // An unknown handle and an index past the end both give a default entry instead of
        // failing.
        if (record == nullptr || index >= record->fEntries.size())
            return {};
        return record->fEntries[index];
    }

    // This storage just counts the nesting; leaving a scope releases no bodies.
    void EnterCallScope() override { ++fCallDepth; }
    void LeaveCallScope() override { --fCallDepth; }
    uint64_t GetCallDepth() override { return fCallDepth; }

    std::vector<uint32_t> GetHandles() override
    {
        std::vector<uint32_t> handles;
        for (const TBodyRecord& record : fBodies)
            handles.push_back(record.fHandle);
        return handles;
    }

private:
    // The pointer is good only until fBodies next changes, since adding or erasing a record can
    // move the others.
    TBodyRecord* Find(uint32_t handle)
    {
        for (TBodyRecord& record : fBodies)
            if (record.fHandle == handle)
                return &record;
        return nullptr;
    }

    std::vector<TBodyRecord> fBodies;
    uint32_t fNextHandle{3};
    uint64_t fCallDepth{0};
};

} // namespace

void SetExceptionBodyStorage(IExceptionBodyStorage* storage) { gStorage = storage; }

IExceptionBodyStorage* GetExceptionBodyStorage() { return gStorage; }

IExceptionBodyStorage& RequireExceptionBodyStorage()
{
    if (gStorage == nullptr)
        throw std::exception();
    return *gStorage;
}

IExceptionBodyStorage* CreateBuiltInBasicExceptionBodyStorage()
{
    // Gives null when the allocation fails. Nothing here deletes the object, so ownership passes
    // to the caller, who also has to install it.
    return new (std::nothrow) CBuiltInBasicExceptionBodyStorage();
}

// ---- CExceptionBodyRef

CExceptionBodyRef::CExceptionBodyRef(uint32_t handle)
{
    if (handle == kNoBody)
        return;
    // Takes a reference of its own; the one held by whoever supplied the handle is unaffected.
    RequireExceptionBodyStorage().AddRef(handle);
    fHandle = handle;
}

CExceptionBodyRef::CExceptionBodyRef(const CSourceLocation& location)
{
    // No AddRef here: StoreBody has already counted this reference, and a second one would keep
    // the body from ever being erased.
    fHandle = RequireExceptionBodyStorage().StoreBody(location);
}

CExceptionBodyRef::CExceptionBodyRef(const std::exception* exception, const CSourceLocation& location)
{
    // An exception that already has a body keeps it, and the location argument is then unused.
    // Swapping hands the reference over without changing the count.
    CExceptionBodyRef existing = GetBodyOfException(exception);
    if (existing.HasBody()) {
        Swap(existing);
        return;
    }
    auto [kind, text] = ClassifyException(exception);
    // Built in a local, so if adding the entry throws, the local's destructor releases the new
    // body. A std::out_of_range ends up with one entry of kind 13 and its what() text; a null
    // exception gives kind 5 and empty text.
    CExceptionBodyRef created(location);
    created.AddEntry(CExceptionBodyEntry(location, kind, text != nullptr ? text : ""));
    Swap(created);
}

CExceptionBodyRef::CExceptionBodyRef(const std::exception* exception) : CExceptionBodyRef(exception, CSourceLocation())
{}

CExceptionBodyRef::CExceptionBodyRef(const CExceptionBodyRef& other) noexcept
{
    if (!other.HasBody())
        return;
    // Copying must not throw, since exception objects carry these references while being thrown.
    // On failure the copy is left without a body.
    try {
        RequireExceptionBodyStorage().AddRef(other.fHandle);
        fHandle = other.fHandle;
    } catch (...) {}
}

CExceptionBodyRef& CExceptionBodyRef::operator=(const CExceptionBodyRef& other) noexcept
{
    // The new reference is taken before the old one is dropped, so self-assignment of a sole
    // reference goes from 1 to 2 and back to 1 without erasing the body.
    CExceptionBodyRef copy(other);
    Swap(copy);
    return *this;
}

CExceptionBodyRef& CExceptionBodyRef::operator=(CExceptionBodyRef&& other) noexcept
{
    CExceptionBodyRef moved(std::move(other));
    Swap(moved);
    return *this;
}

CExceptionBodyRef::~CExceptionBodyRef()
{
    if (!HasBody())
        return;
    // A destructor may run during unwinding, so a storage that is already uninstalled must not
    // cause a throw here.
    try {
        RequireExceptionBodyStorage().Release(fHandle);
        fHandle = kNoBody;
    } catch (...) {}
}

void CExceptionBodyRef::Swap(CExceptionBodyRef& other) noexcept { std::swap(fHandle, other.fHandle); }

// Const because the handle stays the same; the entry goes into the shared body. Returning a
// reference to that body allows calls to be chained.
CExceptionBodyRef CExceptionBodyRef::AddEntry(const CExceptionBodyEntry& entry) const
{
    RequireExceptionBodyStorage().AddEntry(fHandle, entry);
    return *this;
}

CExceptionBodyRef GetBodyOfException(const std::exception* exception)
{
    // Casting a null pointer gives null, so a null exception and one without the mixin both yield
    // an empty reference.
    auto mixin = dynamic_cast<const NSCorvelDetails::CExceptionBodyRefMixin*>(exception);
    return mixin != nullptr ? mixin->GetBodyRef() : CExceptionBodyRef();
}

CSourceLocation GetSourceLocation(const CExceptionBodyRef& body)
{
    if (!body.HasBody())
        return {};
    return RequireExceptionBodyStorage().GetSourceLocation(body.GetHandle());
}

// ---- Queries

std::vector<CExceptionBodyEntry> GetAllEntries(const CExceptionBodyRef& body)
{
    std::vector<CExceptionBodyEntry> entries;
    if (!body.HasBody())
        return entries;
    IExceptionBodyStorage& storage = RequireExceptionBodyStorage();
    uint64_t count = storage.GetEntryCount(body.GetHandle());
    entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        entries.push_back(storage.GetEntry(body.GetHandle(), i));
    return entries;
}

namespace {

CExceptionBodyEntry Deduplicated(const CExceptionBodyEntry& accumulator)
{
    CExceptionBodyEntry out(accumulator.fLocation, accumulator.fFailureCode, accumulator.fText);
    for (const CField& field : accumulator.fFields) {
        auto& fields = out.fFields;
        // A later value replaces an earlier one and moves to the end: A=1, B=2, A=3 becomes B=2,
        // A=3.
        fields.erase(
            std::remove_if(fields.begin(), fields.end(), [&](const CField& f) { return f.fKey == field.fKey; }),
            fields.end());
        fields.push_back(field);
    }
    return out;
}

} // namespace

// Folds field-only entries into the entry before them. Kinds 25 with A=1, 5 with B=2 and 13
// without fields give two results: 25 with A=1 and B=2, then 13. The location and text of a folded
// entry are dropped.
std::vector<CExceptionBodyEntry> CollapseEntries(const CExceptionBodyRef& body)
{
    std::vector<CExceptionBodyEntry> all = GetAllEntries(body);
    std::vector<CExceptionBodyEntry> out;
    if (all.empty())
        return out;
    CExceptionBodyEntry accumulator = all[0];
    for (size_t i = 1; i < all.size(); ++i) {
        const CExceptionBodyEntry& entry = all[i];
        if (entry.fFailureCode == kFailureCode_UndefinedException) {
            accumulator.fFields.insert(accumulator.fFields.end(), entry.fFields.begin(), entry.fFields.end());
        } else {
            out.push_back(Deduplicated(accumulator));
            accumulator = entry;
        }
    }
    // A body made up of nothing but field-only entries collapses to an empty list. One at the
    // front is still emitted if a real kind follows it.
    if (accumulator.fFailureCode != kFailureCode_UndefinedException)
        out.push_back(Deduplicated(accumulator));
    return out;
}

CExceptionBodyEntry GetLatestEntry(const CExceptionBodyRef& body)
{
    std::vector<CExceptionBodyEntry> collapsed = CollapseEntries(body);
    if (collapsed.empty())
        return {};
    return collapsed.back();
}

EFailureCode GetLatestFailureCode(const CExceptionBodyRef& body) { return GetLatestEntry(body).fFailureCode; }

CValue GetFieldValue(const CExceptionBodyRef& body, const CShortName& key)
{
    // Fields of earlier failures are not searched. Collapsing has left one value per key, so the
    // first match is the last one set.
    CExceptionBodyEntry latest = GetLatestEntry(body);
    for (const CField& field : latest.fFields)
        if (field.fKey == key)
            return field.fValue;
    return {};
}

bool HasFieldValue(const CExceptionBodyRef& body, const CShortName& key, const CValue& value)
{
    return GetFieldValue(body, key) == value;
}

bool IsTargetObjectType(const CExceptionBodyRef& body, const CShortName& objectType)
{
    return HasFieldValue(body, FieldKeyTargetObjectType(), CValue(objectType));
}

std::u16string GetFieldText(const CExceptionBodyRef& body, const CShortName& key)
{
    return ValueToText(GetFieldValue(body, key));
}

bool operator==(const CExceptionBodyRef& a, const CExceptionBodyRef& b)
{
    // The same handle means the same body, which spares the comparison. Otherwise raw entries are
    // compared, so bodies that merely collapse alike can still differ.
    if (a.GetHandle() == b.GetHandle())
        return true;
    if (GetSourceLocation(a) != GetSourceLocation(b))
        return false;
    return GetAllEntries(a) == GetAllEntries(b);
}

// ---- CExceptionBodyBuilder

CExceptionBodyBuilder::CExceptionBodyBuilder(const CSourceLocation& location)
    : fEntry(location, kFailureCode_UndefinedException, std::string())
{}

CExceptionBodyBuilder& CExceptionBodyBuilder::AttachException(const std::exception& exception)
{
    // With an existing body the pending entry keeps kind 5, so its fields later fold into that
    // body's last failure.
    fBody = GetBodyOfException(&exception);
    if (!fBody.HasBody()) {
        auto [kind, text] = ClassifyException(&exception);
        // Replaces the whole entry apart from its location. Attach the exception before setting
        // fields, or fields set earlier are lost here.
        fEntry = CExceptionBodyEntry(fEntry.fLocation, kind, text != nullptr ? text : "");
    }
    return *this;
}

CExceptionBodyBuilder& CExceptionBodyBuilder::SetField(const CField& field)
{
    // Repeated keys are kept as they come; collapsing later lets the last one win.
    fEntry.fFields.push_back(field);
    return *this;
}

CExceptionBodyBuilder& CExceptionBodyBuilder::SetFields(const std::vector<CField>& fields)
{
    fEntry.fFields.insert(fEntry.fFields.end(), fields.begin(), fields.end());
    return *this;
}

CExceptionBodyBuilder& CExceptionBodyBuilder::SetTargetObjectType(const CShortName& objectType)
{
    return SetField(TargetObjectTypeField(objectType));
}

CExceptionBodyBuilder& CExceptionBodyBuilder::SetEntry(const CExceptionBodyEntry& entry)
{
    // Overwrites location, kind, text and fields collected so far.
    fEntry = entry;
    return *this;
}

} // namespace NSCorvel
