/*
 * Reads one on/off byte and three big-endian 16-bit settings, then refuses attack or decay above
 * 1023 and stretch above 100, so 1023 itself still passes. Write stores nothing.
 */
#include "formats/vek2/CVEK2TransientShaperDeviceChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2TransientShaperDeviceChunk::CVEK2TransientShaperDeviceChunk() = default;

CVEK2TransientShaperDeviceChunk::CVEK2TransientShaperDeviceChunk(NSTrasko::CMedia& media)
{
    fOn = media.ReadUInt8() != 0;
    fAttack = media.ReadUInt16BE();
    fDecay = media.ReadUInt16BE();
    fStretch = media.ReadUInt16BE();
    if (fAttack > 1023 || fDecay > 1023 || fStretch > 100)
        NSVEK2Errors::ThrowFormatViolation("invalid data in transient shaper chunk");
}

void CVEK2TransientShaperDeviceChunk::Write(NSTrasko::CMedia&) const {}
