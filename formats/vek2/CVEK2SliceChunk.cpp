/*
 * Reads one slice record and refuses contradictory or unknown flags. Position and length are taken
 * as stored, without a check against the audio.
 */
#include "formats/vek2/CVEK2SliceChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2SliceChunk::CVEK2SliceChunk() = default;

CVEK2SliceChunk::CVEK2SliceChunk(NSTrasko::CMedia& media)
{
    fPosition = media.ReadUInt32BE();
    fLength = media.ReadUInt32BE();
    fLevel = media.ReadUInt16BE();
    const uint8_t flags = media.ReadUInt8();
    // Any bit outside the three known ones, such as 0x08, is refused.
    if (flags & ~(kFlag_Muted | kFlag_Locked | kFlag_Selected))
        NSVEK2Errors::ThrowFormatViolation("bad flags in slice chunk");
    fMuted = (flags & kFlag_Muted) != 0;
    fLocked = (flags & kFlag_Locked) != 0;
    fSelected = (flags & kFlag_Selected) != 0;
    // Flags 0x03, muted and locked, are refused, while 0x05, muted and selected, pass.
    if (fLevel > 32767 || (fMuted && fLocked))
        NSVEK2Errors::ThrowFormatViolation("invalid data in slice chunk");
}

void CVEK2SliceChunk::Write(NSTrasko::CMedia&) const {}
