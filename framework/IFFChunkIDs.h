#pragma once

#include "framework/FourCharCode.h"

#include <cstdint>

namespace NSTrasko {

constexpr uint32_t kIFFFormID = MakeFourCharCode("FORM");
constexpr uint32_t kIFFCatID = MakeFourCharCode("CAT ");
constexpr uint32_t kIFFListID = MakeFourCharCode("LIST");
constexpr uint32_t kRIFFID = MakeFourCharCode("RIFF");

// Byte order of sizes in the second-generation readers and writers.
enum EIFFByteOrder : uint32_t {
    kIFFByteOrder_BigEndian = 0,
    kIFFByteOrder_LittleEndian = 1,
};

// The byte order itself; anything else is an illegal call sequence.
uint32_t CheckedIFFByteOrder(uint32_t byteOrder);

// Four printable ASCII characters, the first not a space.
constexpr bool IsValidChunkID(uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t c = (id >> shift) & 0xFF;
        if (c < 32 || c > 126)
            return false;
    }
    return (id >> 24) != 32;
}

} // namespace NSTrasko
