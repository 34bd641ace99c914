// Areas of the drawing layer: clip areas, dirty areas and the clip the window library hands a
// drawing view. Empty, everything and one-rectangle areas are plain values; an area of several
// rectangles is a native region, shared between regions and copied on write.
#pragma once

#include "framework/CRectBase.h"

#include "platform/gdi/Gdi.h"

#include <cstdint>

namespace NSTrasko {

// The extent of an everything region.
inline constexpr CRectBase kEverythingRect{-32767.0f, -32767.0f, 32767.0f, 32767.0f};
// The bounds of an empty region.
inline constexpr CRectBase kNothingRect{0.0f, 0.0f, 0.0f, 0.0f};
// Every rectangle given to a region, or turned into a native region, is first clipped to this.
inline constexpr CRectBase kRegionLimitRect{-32768.0f, -32768.0f, 32767.0f, 32767.0f};

enum ERegionKind : uint32_t {
    kEmptyRegion = 0,
    kEverythingRegion = 1,
    kRectRegion = 2,
    kComplexRegion = 3,
    kReleasedRegion = 4,
};

// A native region shared by reference count; the last Release frees it.
class CRegionData
{
public:
    // Takes the handle; a borrowed one is never deleted.
    CRegionData(gdi::HRGN handle, bool borrowed);
    explicit CRegionData(const CRectBase& rect);
    // A copy with its own native region.
    CRegionData(const CRegionData& other);
    CRegionData& operator=(const CRegionData&) = delete;

    CRegionData* Clone() const { return new CRegionData(*this); }
    void AddRef() { ++fRefCount; }
    void Release();
    bool IsShared() const { return fRefCount > 1; }
    int32_t GetRefCount() const { return fRefCount; }

    gdi::HRGN GetHandle() const { return fHandle; }
    // The bounding box; (0, 0, -1, -1) for a region with nothing in it.
    const CRectBase& GetBounds() const;
    bool IsEmpty() const;
    bool operator==(const CRegionData& other) const;
    bool EqualsRect(const CRectBase& rect) const;
    bool Contains(float x, float y) const;
    bool IntersectsRect(const CRectBase& rect) const;
    bool Intersects(gdi::HRGN other) const;

    void Union(gdi::HRGN other);
    void Intersect(gdi::HRGN other);
    void Subtract(gdi::HRGN other);
    void UnionRect(const CRectBase& rect);
    void IntersectRect(const CRectBase& rect);
    void SubtractRect(const CRectBase& rect);
    void Offset(float dx, float dy);

private:
    ~CRegionData();
    void Combine(gdi::HRGN other, int mode);

    gdi::HRGN fHandle{nullptr};
    int32_t fRefCount{0};
    bool fBorrowed{false};
    mutable bool fBoundsValid{false};
    mutable CRectBase fBounds;
};

class CRegion
{
public:
    CRegion() = default;
    explicit CRegion(const CRectBase& rect);
    explicit CRegion(CRegionData* data);
    // Over a native region someone else owns; such a region is only read.
    explicit CRegion(gdi::HRGN borrowed);
    CRegion(const CRegion& other);
    CRegion& operator=(const CRegion& other);
    ~CRegion() { Release(); }

    ERegionKind GetKind() const { return fKind; }
    bool IsEmpty() const;
    CRectBase GetBounds() const;
    // Owned by the region; valid until the region changes or dies.
    gdi::HRGN GetNativeRegion();
    bool Intersects(const CRectBase& rect) const;
    bool Intersects(const CRegion& other) const;
    bool operator==(const CRegion& other) const;

    void Intersect(const CRectBase& rect);
    void Intersect(const CRegion& other);
    void Union(const CRectBase& rect);
    void Union(const CRegion& other);
    void Subtract(const CRectBase& rect);
    void Subtract(const CRegion& other);
    void Offset(float dx, float dy);

    CRegionData* GetData();
    void Release();

private:
    void DropContents();
    void SetEmpty();
    void SetEverything();
    void SetRect(const CRectBase& rect);
    void SetFromRect(const CRectBase& rect);
    void SetData(CRegionData* data);
    void MakeUnique();
    void MakeComplex();

    ERegionKind fKind{kEmptyRegion};
    CRegionData* fData{nullptr};
    CRectBase fRect;
    CRegionData* fNativeCache{nullptr};
};

// The rectangle clipped to kRegionLimitRect; kNothingRect when nothing is left.
CRectBase ClipToRegionLimit(const CRectBase& rect);

} // namespace NSTrasko
