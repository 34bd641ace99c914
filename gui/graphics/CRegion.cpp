/*
 * Keeps areas as plain values as long as it can and falls back on native GDI regions when a shape
 * needs more than one rectangle. CRegion picks the representation by its kind; CRegionData wraps
 * the native handle with a reference count and a lazily read bounding box. Changing operations on
 * a complex area go through MakeComplex, where the kind may still be plain, and then MakeUnique,
 * so that other holders of the same data do not see the change. Float edges turn into whole
 * coordinates only on the way into GDI.
 */
#include "gui/graphics/CRegion.h"

#include "base/FailureCodes.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace NSTrasko {

namespace {

[[noreturn]] void ThrowNativeFailure() { NSCorvel::ThrowWithObjectType(std::exception()); }

// A float edge toward zero, inside the limit rectangle's range.
int32_t TruncatedEdge(float v) { return int32_t(std::trunc(std::clamp(v, -32768.0f, 32767.0f))); }

gdi::TRect NativeRect(const CRectBase& rect)
{
    const CRectBase r = ClipToRegionLimit(rect);
    return {TruncatedEdge(r.left), TruncatedEdge(r.top), TruncatedEdge(r.right), TruncatedEdge(r.bottom)};
}

gdi::HRGN CreateRectRegion(const CRectBase& rect)
{
    const gdi::TRect r = NativeRect(rect);
    gdi::HRGN handle = gdi::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    if (!handle)
        ThrowNativeFailure();
    return handle;
}

gdi::HRGN CopyNativeRegion(gdi::HRGN handle)
{
    // CombineRgn writes into an existing region, so an empty one is made first to receive the
    // copy.
    gdi::HRGN copy = gdi::CreateRectRgn(0, 0, 0, 0);
    if (!copy)
        ThrowNativeFailure();
    if (gdi::CombineRgn(copy, handle, nullptr, gdi::kRgnCopy) == gdi::kRegionError) {
        gdi::DeleteRgn(copy);
        ThrowNativeFailure();
    }
    return copy;
}

// Deletes a temporary native region when the scope ends.
struct CNativeRegionHolder
{
    explicit CNativeRegionHolder(gdi::HRGN handle) : fHandle(handle) {}
    ~CNativeRegionHolder() { gdi::DeleteRgn(fHandle); }
    CNativeRegionHolder(const CNativeRegionHolder&) = delete;
    CNativeRegionHolder& operator=(const CNativeRegionHolder&) = delete;
    gdi::HRGN fHandle;
};

// The bounds clipped to rect, or the zero rectangle.
CRectBase ClippedBounds(const CRectBase& bounds, const CRectBase& rect)
{
    CRectBase r = bounds;
    if (!r.Intersect(rect))
        return kNothingRect;
    return r;
}

} // namespace

CRectBase ClipToRegionLimit(const CRectBase& rect)
{
    // Comparisons with NaN are false, so such an edge could slip through an ordinary intersection;
    // it is caught here.
    if (std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.right) || std::isnan(rect.bottom))
        return kNothingRect;
    CRectBase r = rect;
    if (!r.Intersect(kRegionLimitRect))
        return kNothingRect;
    return r;
}

// ---- CRegionData ----

CRegionData::CRegionData(gdi::HRGN handle, bool borrowed) : fHandle(handle), fBorrowed(borrowed) {}

// The cached bounds are the rectangle as given, fractions included, while the native region has
// truncated edges. For (0.5, 0, 10.5, 10) the cache keeps 0.5 and 10.5 and GDI holds 0 to 10,
// until a change makes GetBounds read the box back from GDI.
CRegionData::CRegionData(const CRectBase& rect) : fHandle(CreateRectRegion(rect)), fBoundsValid(true), fBounds(rect) {}

// The copy starts with no holders and is not borrowed even if the source was, so it deletes its
// own handle.
CRegionData::CRegionData(const CRegionData& other)
    : fHandle(CopyNativeRegion(other.fHandle)), fBoundsValid(other.fBoundsValid), fBounds(other.fBounds)
{}

CRegionData::~CRegionData()
{
    if (!fBorrowed)
        gdi::DeleteRgn(fHandle);
}

void CRegionData::Release()
{
    // New data counts zero holders, and the first AddRef makes it one. The matching Release brings
    // it back to zero and deletes the object, so no member may be touched after this call.
    if (--fRefCount < 1)
        delete this;
}

const CRectBase& CRegionData::GetBounds() const
{
    // The box is read at most once between changes; Combine and Offset clear the flag.
    if (!fBoundsValid) {
        gdi::TRect box;
        const int type = gdi::GetRgnBox(fHandle, &box);
        if (type == gdi::kRegionError)
            ThrowNativeFailure();
        fBounds = type == gdi::kNullRegion
                      ? CRectBase(0.0f, 0.0f, -1.0f, -1.0f)
                      : CRectBase(float(box.left), float(box.top), float(box.right), float(box.bottom));
        fBoundsValid = true;
    }
    return fBounds;
}

bool CRegionData::IsEmpty() const { return gdi::GetRegionType(fHandle) == gdi::kNullRegion; }

bool CRegionData::operator==(const CRegionData& other) const
{
    if (this == &other)
        return true;
    // The bounds are compared first, which spares the native comparison for most unequal regions.
    return GetBounds() == other.GetBounds() && gdi::EqualRgn(fHandle, other.fHandle);
}

bool CRegionData::EqualsRect(const CRectBase& rect) const
{
    if (!(GetBounds() == rect))
        return false;
    // Equal bounds do not settle it: an L-shaped region has the same box as the full rectangle, so
    // the native shapes are compared too.
    CNativeRegionHolder native(CreateRectRegion(rect));
    return gdi::EqualRgn(fHandle, native.fHandle);
}

bool CRegionData::Contains(float x, float y) const
{
    return GetBounds().Contains(x, y) && gdi::PtInRegion(fHandle, int32_t(std::trunc(x)), int32_t(std::trunc(y)));
}

bool CRegionData::IntersectsRect(const CRectBase& rect) const
{
    CRectBase clipped = GetBounds();
    if (!clipped.Intersect(rect))
        return false;
    return gdi::RectInRegion(fHandle, NativeRect(clipped));
}

bool CRegionData::Intersects(gdi::HRGN other) const
{
    // The intersection is made in a temporary copy because CombineRgn overwrites its destination,
    // and this query must leave both regions as they are.
    CNativeRegionHolder copy(CopyNativeRegion(fHandle));
    const int type = gdi::CombineRgn(copy.fHandle, copy.fHandle, other, gdi::kRgnAnd);
    if (type == gdi::kRegionError)
        ThrowNativeFailure();
    return type != gdi::kNullRegion;
}

void CRegionData::Combine(gdi::HRGN other, int mode)
{
    // Cleared before the native call, so that a failure cannot leave old bounds marked as valid.
    fBoundsValid = false;
    if (gdi::CombineRgn(fHandle, fHandle, other, mode) == gdi::kRegionError)
        ThrowNativeFailure();
}

void CRegionData::Union(gdi::HRGN other) { Combine(other, gdi::kRgnOr); }
void CRegionData::Intersect(gdi::HRGN other) { Combine(other, gdi::kRgnAnd); }
void CRegionData::Subtract(gdi::HRGN other) { Combine(other, gdi::kRgnDiff); }

void CRegionData::UnionRect(const CRectBase& rect)
{
    CNativeRegionHolder native(CreateRectRegion(rect));
    Union(native.fHandle);
}

void CRegionData::IntersectRect(const CRectBase& rect)
{
    // A rectangle that misses the bounds becomes the zero rectangle, an empty native region, and
    // the intersection then empties this one.
    CNativeRegionHolder native(CreateRectRegion(ClippedBounds(GetBounds(), rect)));
    Intersect(native.fHandle);
}

void CRegionData::SubtractRect(const CRectBase& rect)
{
    CRectBase clipped = GetBounds();
    // With no overlap there is nothing to cut, and the cached bounds stay valid.
    if (!clipped.Intersect(rect))
        return;
    CNativeRegionHolder native(CreateRectRegion(clipped));
    Subtract(native.fHandle);
}

void CRegionData::Offset(float dx, float dy)
{
    fBoundsValid = false;
    // GDI moves by whole units: an offset of 1.9 moves by 1, and one of -0.9 does not move at all.
    if (gdi::OffsetRgn(fHandle, int32_t(std::trunc(dx)), int32_t(std::trunc(dy))) == gdi::kRegionError)
        ThrowNativeFailure();
}

// ---- CRegion ----

CRegion::CRegion(const CRectBase& rect) { SetFromRect(rect); }

CRegion::CRegion(CRegionData* data) { SetData(data); }

// The wrapper has a single holder, so MakeUnique would not clone it, and a changing call would
// work directly on the owner's handle. That is why such a region must only be read.
CRegion::CRegion(gdi::HRGN borrowed) { SetData(new CRegionData(borrowed, true)); }

// The member initializers have already made this an empty region, so assignment has a valid state
// to replace; a released source leaves it empty.
CRegion::CRegion(const CRegion& other) { *this = other; }

CRegion& CRegion::operator=(const CRegion& other)
{
    if (this == &other)
        return *this;
    switch (other.fKind) {
    case kEmptyRegion:
        SetEmpty();
        break;
    case kEverythingRegion:
        SetEverything();
        break;
    case kRectRegion:
        SetRect(other.fRect);
        break;
    case kComplexRegion:
        // Only a reference is taken here; the native region is copied later, when one of the
        // holders changes it.
        SetData(other.fData);
        break;
    case kReleasedRegion:
        break;
    }
    return *this;
}

void CRegion::Release()
{
    DropContents();
    // The cache is separate from the contents: DropContents leaves it alone so that it can be
    // reused when the kind changes, and it is let go only here.
    if (fNativeCache) {
        fNativeCache->Release();
        fNativeCache = nullptr;
    }
}

void CRegion::DropContents()
{
    if (fKind == kComplexRegion && fData)
        fData->Release();
    fData = nullptr;
    fKind = kReleasedRegion;
}

void CRegion::SetEmpty()
{
    DropContents();
    fKind = kEmptyRegion;
}

void CRegion::SetEverything()
{
    DropContents();
    fKind = kEverythingRegion;
}

void CRegion::SetRect(const CRectBase& rect)
{
    DropContents();
    fKind = kRectRegion;
    fRect = rect;
}

void CRegion::SetFromRect(const CRectBase& rect)
{
    // Only an exact match with kEverythingRect gives the everything kind. A rectangle clipped to
    // the full limit has left and top at -32768 instead of -32767 and so stays an ordinary
    // rectangle.
    const CRectBase clipped = ClipToRegionLimit(rect);
    if (clipped.IsEmpty())
        SetEmpty();
    else if (clipped == kEverythingRect)
        SetEverything();
    else
        SetRect(clipped);
}

void CRegion::SetData(CRegionData* data)
{
    if (fKind == kComplexRegion && fData == data)
        return;
    // Taken first: the region may be the data's last holder.
    data->AddRef();
    DropContents();
    fData = data;
    fKind = kComplexRegion;
}

void CRegion::MakeUnique()
{
    // Has to run before any change to fData. With two holders, SetData gives this region a clone
    // counted once and drops the original's count from two to one.
    if (fKind == kComplexRegion && fData->IsShared())
        SetData(fData->Clone());
}

void CRegion::MakeComplex()
{
    switch (fKind) {
    case kEmptyRegion:
        SetData(new CRegionData(kNothingRect));
        break;
    case kEverythingRegion:
        SetData(new CRegionData(kEverythingRect));
        break;
    case kRectRegion:
        SetData(new CRegionData(fRect));
        break;
    case kComplexRegion:
    case kReleasedRegion:
        break;
    }
}

bool CRegion::IsEmpty() const
{
    // Only complex data has to ask GDI. Empty rectangles are turned into the empty kind by
    // SetFromRect, so the rectangle kind is not examined; a released region also answers false.
    switch (fKind) {
    case kEmptyRegion:
        return true;
    case kComplexRegion:
        return fData->IsEmpty();
    default:
        return false;
    }
}

CRectBase CRegion::GetBounds() const
{
    switch (fKind) {
    case kEverythingRegion:
        return kEverythingRect;
    case kRectRegion:
        return fRect;
    case kComplexRegion:
        return fData->GetBounds();
    default:
        return kNothingRect;
    }
}

gdi::HRGN CRegion::GetNativeRegion()
{
    if (fKind == kComplexRegion)
        return fData->GetHandle();
    if (fKind == kReleasedRegion)
        return nullptr;
    const CRectBase shape = fKind == kEmptyRegion ? kNothingRect : fKind == kEverythingRegion ? kEverythingRect : fRect;
    // Plain kinds keep one native region and reshape it, so a handle obtained earlier shows the
    // new shape after the next call.
    if (!fNativeCache) {
        fNativeCache = new CRegionData(shape);
        fNativeCache->AddRef();
    } else if (fKind == kEverythingRegion) {
        fNativeCache->UnionRect(shape);
    } else {
        // Cut down to the shape, then filled out to it.
        fNativeCache->IntersectRect(shape);
        if (fKind == kRectRegion)
            fNativeCache->UnionRect(shape);
    }
    return fNativeCache->GetHandle();
}

bool CRegion::Intersects(const CRectBase& rect) const
{
    switch (fKind) {
    case kEverythingRegion:
        return true;
    case kRectRegion:
        return fRect.Intersects(rect);
    case kComplexRegion:
        return fData->IntersectsRect(rect);
    default:
        return false;
    }
}

bool CRegion::Intersects(const CRegion& other) const
{
    if (fKind == kReleasedRegion || other.fKind == kReleasedRegion)
        return false;
    if (IsEmpty() || other.IsEmpty())
        return false;
    if (fKind == kEverythingRegion || other.fKind == kEverythingRegion)
        return true;
    if (fKind == kRectRegion && other.fKind == kRectRegion)
        return fRect.Intersects(other.fRect);
    if (fKind == kRectRegion)
        return other.fData->IntersectsRect(fRect);
    if (other.fKind == kRectRegion)
        return fData->IntersectsRect(other.fRect);
    // From here both are complex. Testing against the other's bounding box first avoids the native
    // copy that the exact test needs.
    if (!Intersects(other.fData->GetBounds()))
        return false;
    return fData->Intersects(other.fData->GetHandle());
}

bool CRegion::operator==(const CRegion& other) const
{
    if (this == &other)
        return true;
    if (fKind == kReleasedRegion || other.fKind == kReleasedRegion)
        return false;
    // Each pair of kinds once, with this as the lower kind.
    const CRegion& a = fKind <= other.fKind ? *this : other;
    const CRegion& b = fKind <= other.fKind ? other : *this;
    // One shape can be held as different kinds, for example a complex region that was cut down to
    // one rectangle, so kinds that differ are still compared by shape.
    switch (a.fKind) {
    case kEmptyRegion:
        if (b.fKind == kEmptyRegion)
            return true;
        if (b.fKind == kRectRegion)
            return b.fRect == kNothingRect;
        if (b.fKind == kComplexRegion)
            return b.fData->IsEmpty();
        return false;
    case kEverythingRegion:
        if (b.fKind == kEverythingRegion)
            return true;
        if (b.fKind == kRectRegion)
            return b.fRect == kEverythingRect;
        return b.fData->EqualsRect(kEverythingRect);
    case kRectRegion:
        if (b.fKind == kRectRegion)
            return a.fRect == b.fRect;
        return b.fData->EqualsRect(a.fRect);
    default:
        return *a.fData == *b.fData;
    }
}

void CRegion::Intersect(const CRectBase& rect)
{
    switch (fKind) {
    case kEverythingRegion:
        SetFromRect(rect);
        break;
    case kRectRegion:
        if (!fRect.Intersect(rect))
            SetEmpty();
        break;
    case kComplexRegion:
        MakeUnique();
        // The kind stays complex even if nothing is left; IsEmpty then finds that out from GDI.
        fData->IntersectRect(rect);
        break;
    default:
        break;
    }
}

void CRegion::Intersect(const CRegion& other)
{
    // Everything cut by another region is that region, so its contents are taken over, shared data
    // included.
    if (fKind == kEverythingRegion) {
        *this = other;
        return;
    }
    if (fKind == kEmptyRegion || fKind == kReleasedRegion)
        return;
    switch (other.fKind) {
    case kEmptyRegion:
        SetEmpty();
        break;
    case kRectRegion:
        if (fKind == kRectRegion) {
            if (!fRect.Intersect(other.fRect))
                SetEmpty();
        } else {
            MakeUnique();
            fData->IntersectRect(other.fRect);
        }
        break;
    case kComplexRegion:
        // A rectangle is first turned into native data, then made private if it is shared; the
        // order matters because MakeUnique acts on complex regions only.
        MakeComplex();
        MakeUnique();
        fData->Intersect(other.fData->GetHandle());
        // An empty result goes back to the plain kind, so later calls need no native region.
        if (fData->IsEmpty())
            SetEmpty();
        break;
    default:
        break;
    }
}

void CRegion::Union(const CRectBase& rect)
{
    const CRectBase clipped = ClipToRegionLimit(rect);
    if (clipped.IsEmpty())
        return;
    switch (fKind) {
    case kEmptyRegion:
        SetFromRect(clipped);
        break;
    case kRectRegion:
        // Starting from (0, 0, 10, 10), adding (2, 2, 5, 5) changes nothing, adding (0, 0, 20, 20)
        // replaces the rectangle, and adding (20, 0, 30, 10) needs a native region.
        if (clipped.IsInside(fRect))
            break;
        if (fRect.IsInside(clipped)) {
            fRect = clipped;
            break;
        }
        MakeComplex();
        MakeUnique();
        fData->UnionRect(clipped);
        break;
    case kComplexRegion:
        MakeUnique();
        fData->UnionRect(clipped);
        break;
    default:
        break;
    }
}

void CRegion::Union(const CRegion& other)
{
    if (fKind == kEverythingRegion || fKind == kReleasedRegion)
        return;
    switch (other.fKind) {
    case kEverythingRegion:
        SetEverything();
        break;
    case kRectRegion:
        if (fKind == kEmptyRegion) {
            SetRect(other.fRect);
        } else if (fKind == kRectRegion && fRect.IsInside(other.fRect)) {
            fRect = other.fRect;
        } else if (fKind != kRectRegion || !other.fRect.IsInside(fRect)) {
            // Reached by a complex region, or by two rectangles of which neither contains the
            // other.
            MakeComplex();
            MakeUnique();
            fData->UnionRect(other.fRect);
        }
        break;
    case kComplexRegion:
        MakeComplex();
        MakeUnique();
        fData->Union(other.fData->GetHandle());
        break;
    default:
        break;
    }
}

void CRegion::Subtract(const CRectBase& rect)
{
    switch (fKind) {
    case kRectRegion:
        // Without an overlap the region stays a plain rectangle and no native region is made.
        if (!fRect.Intersects(rect))
            return;
        [[fallthrough]];
    case kEverythingRegion:
    case kComplexRegion:
        MakeComplex();
        MakeUnique();
        fData->SubtractRect(rect);
        break;
    default:
        break;
    }
}

void CRegion::Subtract(const CRegion& other)
{
    if (other.fKind == kRectRegion) {
        Subtract(other.fRect);
        return;
    }
    if (fKind == kReleasedRegion || other.fKind == kReleasedRegion)
        return;
    MakeComplex();
    // The other region is const, so a copy is made complex in its place. The copy also holds a
    // reference: when a region is subtracted from itself, MakeUnique sees shared data and clones
    // it, and the two operands have separate handles.
    CRegion complexOther(other);
    complexOther.MakeComplex();
    MakeUnique();
    fData->Subtract(complexOther.fData->GetHandle());
    if (fData->IsEmpty())
        SetEmpty();
}

void CRegion::Offset(float dx, float dy)
{
    // A rectangle moves by the exact float amounts and complex data by whole units; empty and
    // everything regions have no position to move.
    if (fKind == kRectRegion) {
        fRect.Offset(dx, dy);
    } else if (fKind == kComplexRegion) {
        MakeUnique();
        fData->Offset(dx, dy);
    }
}

CRegionData* CRegion::GetData()
{
    // The pointer comes without a reference of its own, so a caller that keeps it must call
    // AddRef. It is null for a released region.
    MakeComplex();
    return fData;
}

} // namespace NSTrasko
