/*
 * Reads a switch byte and eight signed 16-bit settings through one table that pairs each field
 * with its limits.
 */
#include "formats/vek2/CVEK2EqualizerDeviceChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2EqualizerDeviceChunk::CVEK2EqualizerDeviceChunk() = default;

CVEK2EqualizerDeviceChunk::CVEK2EqualizerDeviceChunk(NSTrasko::CMedia& media)
{
    fOn = media.ReadUInt8() != 0;
    struct TField
    {
        int16_t* value;
        int16_t low, high;
    };
    // Row order is file order, so moving a row changes which field receives which value. The
    // limits are inclusive. A default-built chunk, with its zeros, would not pass them.
    const TField fields[] = {
        {&fLowCut, 15, 12000}, {&fLowFrequency, 20, 3000},     {&fLowGain, -18000, 18000},
        {&fLowQ, 500, 10000},  {&fHighFrequency, 1500, 16000}, {&fHighGain, -18000, 18000},
        {&fHighQ, 500, 10000}, {&fHighCut, 100, 20000},
    };
    for (const TField& field : fields)
        *field.value = static_cast<int16_t>(media.ReadUInt16BE());
    for (const TField& field : fields) {
        if (*field.value < field.low || *field.value > field.high)
            NSVEK2Errors::ThrowFormatViolation("invalid data in equalizer chunk");
    }
}

void CVEK2EqualizerDeviceChunk::Write(NSTrasko::CMedia&) const {}
