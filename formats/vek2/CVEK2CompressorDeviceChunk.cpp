/*
 * Reads one on/off byte and four big-endian 16-bit settings, then checks them together. Either all
 * are in range or the constructor throws, so a chunk that was read never holds an invalid setting.
 */
#include "formats/vek2/CVEK2CompressorDeviceChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2CompressorDeviceChunk::CVEK2CompressorDeviceChunk() = default;

CVEK2CompressorDeviceChunk::CVEK2CompressorDeviceChunk(NSTrasko::CMedia& media)
{
    fOn = media.ReadUInt8() != 0;
    fThreshold = static_cast<int16_t>(media.ReadUInt16BE());
    fRatio = static_cast<int16_t>(media.ReadUInt16BE());
    fAttack = static_cast<int16_t>(media.ReadUInt16BE());
    fRelease = static_cast<int16_t>(media.ReadUInt16BE());
    // The signed casts make a stored 0xFFFF into -1, which the lower limits refuse.
    const bool valid = fThreshold >= 0 && fThreshold <= 127 && fRatio >= 0 && fRatio <= 127 && fAttack >= 0 &&
                       fAttack <= 1023 && fRelease >= 0 && fRelease <= 1023;
    if (!valid)
        NSVEK2Errors::ThrowFormatViolation("invalid data in compressor chunk");
}

void CVEK2CompressorDeviceChunk::Write(NSTrasko::CMedia&) const {}
