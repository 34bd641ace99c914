#pragma once

namespace NSTrasko {

// The framework's float coordinate pair.
struct CPointBase
{
    constexpr CPointBase() = default;
    constexpr CPointBase(float aX, float aY) : x(aX), y(aY) {}
    bool operator==(const CPointBase&) const = default;

    float x{0.0f};
    float y{0.0f};
};

} // namespace NSTrasko
