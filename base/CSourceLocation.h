#pragma once

#include <cstdint>

namespace NSCorvel {

// Where one step of a failure happened. Fixed-size record: the texts are cut to their widths.
class CSourceLocation
{
public:
    CSourceLocation() noexcept { Clear(); }
    CSourceLocation(const char* text1, const char* text2, const char* text3, uint32_t number) noexcept;

    void Clear() noexcept;
    void Swap(CSourceLocation& other) noexcept;

    bool operator==(const CSourceLocation& other) const noexcept;
    bool operator!=(const CSourceLocation& other) const noexcept { return !(*this == other); }

    char fText1[65];
    char fText2[513];
    char fText3[129];
    uint32_t fNumber;
};

static_assert(sizeof(CSourceLocation) == 712, "source location record has a fixed size");

} // namespace NSCorvel
