#pragma once

namespace NSTrasko {

// A float coordinate pair; the y axis grows downwards. CPoint and CGlobalPoint name its two spaces.
struct CPointBase
{
    constexpr CPointBase() = default;
    constexpr CPointBase(float aX, float aY) : x(aX), y(aY) {}
    bool operator==(const CPointBase&) const = default;

    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetX(float value) { x = value; }
    void SetY(float value) { y = value; }
    void Set(float aX, float aY)
    {
        x = aX;
        y = aY;
    }
    void Clear() { Set(0.0f, 0.0f); }
    void Offset(float dx, float dy)
    {
        x += dx;
        y += dy;
    }

    float x{0.0f};
    float y{0.0f};
};

} // namespace NSTrasko
