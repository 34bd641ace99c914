/*
 * Decodes the loop settings in file order, turning the stored unit byte into ERulerUnit, and
 * checks the result only after every field has been read. Write stores nothing.
 */
#include "formats/vek2/CVEK2TavorinInfoChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2TavorinInfoChunk::CVEK2TavorinInfoChunk() = default;

CVEK2TavorinInfoChunk::CVEK2TavorinInfoChunk(NSTrasko::CMedia& media)
{
    fVersion = NSTrasko::CVersionNumber(media);
    fPreviewEnabled = media.ReadUInt8() != 0;
    // Codes 1 and 12 both become beats, so the original byte cannot be told from fRulerUnit
    // afterwards.
    switch (media.ReadUInt8()) {
    case 0:
        fRulerUnit = kRulerUnit_OldTime;
        break;
    case 1:
        fRulerUnit = kRulerUnit_Beats;
        break;
    case 10:
        fRulerUnit = kRulerUnit_Time;
        break;
    case 11:
        fRulerUnit = kRulerUnit_Samples;
        break;
    case 12:
        fRulerUnit = kRulerUnit_Beats;
        break;
    default:
        NSVEK2Errors::ThrowFormatViolation("invalid grid/unit byte tavorin info chunk");
    }
    fExportedSize = media.ReadUInt32BE();
    fActiveSliceCount = media.ReadUInt32BE();

    // A version of 0.0.0 is accepted as well as 2.0 and up; 1.5, for instance, is refused.
    const bool nullVersion = fVersion.GetMajor() == 0 && fVersion.GetMinor() == 0 && fVersion.GetRevision() == 0;
    const bool validVersion = nullVersion || fVersion.IsAtLeast(NSTrasko::kVersionNumber2_0);
    const bool validUnit = fRulerUnit >= kRulerUnit_Time && fRulerUnit <= kRulerUnit_OldTime;
    // Slice counts must fit a signed 32-bit integer.
    if (!validVersion || !validUnit || fActiveSliceCount >= 0x80000000u)
        NSVEK2Errors::ThrowFormatViolation("invalid data in tavorin info chunk");
}

void CVEK2TavorinInfoChunk::Write(NSTrasko::CMedia&) const {}
