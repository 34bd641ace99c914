/*
 * Moves, sizes, combines and serialises rectangles held as four float edges. Moves come down to
 * Offset, which shifts opposite edges by the same amount, while SetSize and the size limits keep
 * left and top and place right and bottom from them. Centring rounds down with floor, also for
 * negative values. The byte forms go through integer edges, so fractions are lost on storing.
 */
#include "framework/CRectBase.h"

#include "base/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace NSTrasko {

void CRectBase::SetSize(float width, float height)
{
    SetWidth(width);
    SetHeight(height);
}

void CRectBase::MoveTo(float x, float y) { Offset(x - left, y - top); }

void CRectBase::Offset(float dx, float dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void CRectBase::Outset(float d)
{
    OutsetHorizontally(d);
    OutsetVertically(d);
}

void CRectBase::OutsetHorizontally(float d)
{
    left -= d;
    right += d;
}

void CRectBase::OutsetVertically(float d)
{
    top -= d;
    bottom += d;
}

void CRectBase::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void CRectBase::EnsureMinimumSize(float width, float height)
{
    if (width > GetWidth())
        SetWidth(width);
    if (height > GetHeight())
        SetHeight(height);
}

void CRectBase::EnsureMaximumSize(float width, float height)
{
    if (GetWidth() > width)
        SetWidth(width);
    if (GetHeight() > height)
        SetHeight(height);
}

void CRectBase::ConstrainSize(float minWidth, float minHeight, float maxWidth, float maxHeight)
{
    // The maximum is applied last and wins a conflict: a minimum of 50 with a maximum of 30 gives
    // 30.
    EnsureMinimumSize(minWidth, minHeight);
    EnsureMaximumSize(maxWidth, maxHeight);
}

void CRectBase::ConstrainSize(const CPointBase& minimum, const CPointBase& maximum)
{
    ConstrainSize(minimum.x, minimum.y, maximum.x, maximum.y);
}

void CRectBase::CentreIn(const CRectBase& other)
{
    // The final corner is floored, not the margin: a width of 10 in 0 to 15 starts at 2, and a
    // width of 15 in 0 to 10 starts at -3.
    MoveTo(std::floor(other.left + (other.GetWidth() - GetWidth()) * 0.5f),
           std::floor(other.top + (other.GetHeight() - GetHeight()) * 0.5f));
}

void CRectBase::CentreHorizontallyIn(const CRectBase& other)
{
    // Aligning first and then moving by a floored margin keeps any fraction in the other's left
    // edge: with left 0.5 and 3 units to spare the result is 1.5, where CentreIn gives 2.
    MoveTo(other.left, top);
    MoveRight(std::floor((other.GetWidth() - GetWidth()) * 0.5f));
}

void CRectBase::CentreVerticallyIn(const CRectBase& other)
{
    MoveTo(left, other.top);
    MoveDown(std::floor((other.GetHeight() - GetHeight()) * 0.5f));
}

void CRectBase::CentreOn(const CPointBase& point)
{
    MoveTo(std::floor(point.x - GetWidth() * 0.5f), std::floor(point.y - GetHeight() * 0.5f));
}

void CRectBase::MoveInside(const CRectBase& other)
{
    // The right and bottom checks come last and so decide when the rectangle is too large: 0 to 10
    // in 2 to 8 first becomes 2 to 12, then -2 to 8.
    if (other.left > left)
        MoveRight(other.left - left);
    if (other.top > top)
        MoveDown(other.top - top);
    if (right > other.right)
        MoveLeft(right - other.right);
    if (bottom > other.bottom)
        MoveUp(bottom - other.bottom);
}

void CRectBase::MoveInsideKeepingTopLeft(const CRectBase& other)
{
    if (right > other.right)
        MoveLeft(right - other.right);
    if (bottom > other.bottom)
        MoveUp(bottom - other.bottom);
    if (other.left > left)
        MoveRight(other.left - left);
    if (other.top > top)
        MoveDown(other.top - top);
}

void CRectBase::BringToOverlap(const CRectBase& other)
{
    // The right edge is exclusive, so touching is not enough and 1 is added: 0 to 10 against a
    // left edge of 20 moves by 11 to 11 to 21.
    if (other.left >= right)
        MoveRight(other.left - right + 1.0f);
    if (other.top >= bottom)
        MoveDown(other.top - bottom + 1.0f);
    if (left >= other.right)
        MoveLeft(left - other.right + 1.0f);
    if (top >= other.bottom)
        MoveUp(top - other.bottom + 1.0f);
}

CPointBase CRectBase::GetCentre() const
{
    return {std::floor((left + right) * 0.5f), std::floor((top + bottom) * 0.5f)};
}

bool CRectBase::IsInside(const CRectBase& other) const
{
    return other.left <= left && other.top <= top && right <= other.right && bottom <= other.bottom;
}

bool CRectBase::Intersects(const CRectBase& other) const
{
    // The edge test below would accept a rectangle of zero width lying inside the other, such as 5
    // to 5 in 0 to 10.
    if (IsEmpty() || other.IsEmpty())
        return false;
    return !(top >= other.bottom || other.top >= bottom || left >= other.right || other.left >= right);
}

bool CRectBase::Intersect(const CRectBase& other)
{
    top = std::max(top, other.top);
    bottom = std::min(bottom, other.bottom);
    if (top >= bottom) {
        Clear();
        return false;
    }
    left = std::max(left, other.left);
    right = std::min(right, other.right);
    if (left >= right) {
        Clear();
        return false;
    }
    return true;
}

void CRectBase::Union(const CRectBase& other)
{
    // A cleared rectangle still counts as the point (0, 0): its union with (10, 10, 20, 20) is (0,
    // 0, 20, 20).
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

namespace {

// Truncates toward zero; values beyond 32 bits saturate rather than being undefined.
int64_t TruncateEdge(float value)
{
    // Only NaN differs from itself; it becomes 0 because converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    const double truncated = std::trunc(double(value));
    // The limit lies just below 2 to the power 63, so what passes both tests fits the cast.
    if (truncated >= 9.2e18)
        return INT64_MAX;
    if (truncated <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(truncated);
}

int32_t TruncateEdge32(float value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(TruncateEdge(value), INT32_MIN, INT32_MAX));
}

// The cast through int16_t restores the sign: bytes FF FE read as 65534 and become -2.
float LoadSigned16(const uint8_t* bytes) { return static_cast<float>(static_cast<int16_t>(GetBigEndian16(bytes))); }

float LoadSigned32(const uint8_t* bytes)
{
    // A float holds whole numbers exactly only up to 16777216; larger edges may be rounded here.
    return static_cast<float>(static_cast<int32_t>(NSCorvel::ReadBigEndian(4, bytes)));
}

} // namespace

void CRectBase::Store16(uint8_t* bytes) const
{
    for (const float edge : {left, top, right, bottom}) {
        // No clamping here: 40000 is stored as 9C40 and loads again as -25536.
        PutBigEndian16(bytes, static_cast<uint16_t>(TruncateEdge(edge)));
        bytes += 2;
    }
}

void CRectBase::Load16(const uint8_t* bytes)
{
    *this = CRectBase(LoadSigned16(bytes), LoadSigned16(bytes + 2), LoadSigned16(bytes + 4), LoadSigned16(bytes + 6));
}

void CRectBase::Store32(uint8_t* bytes) const
{
    for (const float edge : {left, top, right, bottom})
        bytes = NSCorvel::WriteBigEndian(static_cast<uint32_t>(TruncateEdge32(edge)), 4, bytes);
}

void CRectBase::Load32(const uint8_t* bytes)
{
    *this = CRectBase(LoadSigned32(bytes), LoadSigned32(bytes + 4), LoadSigned32(bytes + 8), LoadSigned32(bytes + 12));
}

void CRectBase::LoadTopLeftFirst16(const uint8_t* bytes)
{
    *this = CRectBase(LoadSigned16(bytes + 2), LoadSigned16(bytes), LoadSigned16(bytes + 6), LoadSigned16(bytes + 4));
}

} // namespace NSTrasko
