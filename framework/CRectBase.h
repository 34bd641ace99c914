#pragma once
// A float rectangle: left and top edges belong to it, right and bottom do not. Nothing keeps it
// ordered; only Normalize swaps reversed edges. CRect and CGlobalRect name its two spaces.
#include "framework/CPointBase.h"

#include <cstdint>

namespace NSTrasko {

// Two bytes, most significant first.
inline uint16_t GetBigEndian16(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }
inline void PutBigEndian16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value >> 8);
    bytes[1] = uint8_t(value);
}

struct CRectBase
{
    // Below this width or height a rectangle is empty.
    static constexpr float kEmptyBelow = 1e-5f;

    constexpr CRectBase() = default;
    constexpr CRectBase(float aLeft, float aTop, float aRight, float aBottom)
        : left(aLeft), top(aTop), right(aRight), bottom(aBottom)
    {}
    constexpr CRectBase(const CPointBase& topLeft, const CPointBase& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y)
    {}
    bool operator==(const CRectBase&) const = default;

    void Clear() { *this = CRectBase(); }

    float GetWidth() const { return right - left; }
    float GetHeight() const { return bottom - top; }
    void SetWidth(float width) { right = left + width; }
    void SetHeight(float height) { bottom = top + height; }
    void SetSize(float width, float height);
    void SetSize(const CPointBase& size) { SetSize(size.x, size.y); }
    CPointBase GetSize() const { return {GetWidth(), GetHeight()}; }

    void MoveTo(float x, float y);
    void MoveTo(const CPointBase& point) { MoveTo(point.x, point.y); }
    void Offset(float dx, float dy);
    void Offset(const CPointBase& delta) { Offset(delta.x, delta.y); }
    void MoveRight(float d) { Offset(d, 0.0f); }
    void MoveLeft(float d) { Offset(-d, 0.0f); }
    void MoveDown(float d) { Offset(0.0f, d); }
    void MoveUp(float d) { Offset(0.0f, -d); }
    void MoveRightByWidth() { MoveRight(GetWidth()); }
    void MoveLeftByWidth() { MoveLeft(GetWidth()); }
    void MoveDownByHeight() { MoveDown(GetHeight()); }
    void MoveUpByHeight() { MoveUp(GetHeight()); }

    void Outset(float d);
    void Inset(float d) { Outset(-d); }
    void OutsetHorizontally(float d);
    void OutsetVertically(float d);
    void InsetVertically(float d) { OutsetVertically(-d); }
    void Normalize();

    void EnsureMinimumSize(float width, float height);
    void EnsureMinimumSize(const CPointBase& size) { EnsureMinimumSize(size.x, size.y); }
    void EnsureMaximumSize(float width, float height);
    void EnsureMaximumSize(const CPointBase& size) { EnsureMaximumSize(size.x, size.y); }
    void ConstrainSize(float minWidth, float minHeight, float maxWidth, float maxHeight);
    void ConstrainSize(const CPointBase& minimum, const CPointBase& maximum);

    void CentreIn(const CRectBase& other);
    void CentreHorizontallyIn(const CRectBase& other);
    void CentreVerticallyIn(const CRectBase& other);
    void CentreOn(const CPointBase& point);
    // Moves by the least amount into the other; a larger rectangle ends on its right and bottom.
    void MoveInside(const CRectBase& other);
    // The same, but a larger rectangle ends on the other's left and top.
    void MoveInsideKeepingTopLeft(const CRectBase& other);
    // A rectangle wholly beyond an edge of the other moves to overlap it by one unit.
    void BringToOverlap(const CRectBase& other);

    CPointBase GetTopLeft() const { return {left, top}; }
    CPointBase GetTopRight() const { return {right, top}; }
    CPointBase GetBottomLeft() const { return {left, bottom}; }
    CPointBase GetBottomRight() const { return {right, bottom}; }
    // Floored, so (-5, -5, 0, 0) has its centre at (-3, -3).
    CPointBase GetCentre() const;

    bool IsEmpty() const { return GetWidth() < kEmptyBelow || GetHeight() < kEmptyBelow; }
    bool IsTallerThanWide() const { return GetHeight() > GetWidth(); }
    bool Contains(float x, float y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool Contains(const CPointBase& point) const { return Contains(point.x, point.y); }
    bool IsInside(const CRectBase& other) const;
    // Rectangles that only touch at an edge do not intersect; an empty one intersects nothing.
    bool Intersects(const CRectBase& other) const;
    // Clips to the other in place; all edges become 0 and the answer is false when nothing is left.
    bool Intersect(const CRectBase& other);
    // Widens to cover the other, empty or not.
    void Union(const CRectBase& other);

    // Byte forms: signed big-endian edges, truncated toward zero (the 16-bit form keeps only the
    // low 16 bits of each edge).
    void Store16(uint8_t* bytes) const;
    void Load16(const uint8_t* bytes);
    void Store32(uint8_t* bytes) const;
    void Load32(const uint8_t* bytes);
    // 16-bit edges in the order top, left, bottom, right.
    void LoadTopLeftFirst16(const uint8_t* bytes);

    float left{0.0f};
    float top{0.0f};
    float right{0.0f};
    float bottom{0.0f};
};

} // namespace NSTrasko
