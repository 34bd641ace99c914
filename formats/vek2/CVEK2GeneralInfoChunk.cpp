/*
 * Reads the loop's 22 bytes of global settings in file order, then checks them in one condition.
 */
#include "formats/vek2/CVEK2GeneralInfoChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2GeneralInfoChunk::CVEK2GeneralInfoChunk() = default;

CVEK2GeneralInfoChunk::CVEK2GeneralInfoChunk(NSTrasko::CMedia& media)
{
    fSliceCount = media.ReadUInt32BE();
    fBars = media.ReadUInt16BE();
    fBeats = media.ReadUInt8();
    fNumerator = media.ReadUInt8();
    fDenominator = media.ReadUInt8();
    fSensitivity = media.ReadUInt8();
    fGateSensitivity = media.ReadUInt16BE();
    fGain = media.ReadUInt16BE();
    fPitch = static_cast<int16_t>(media.ReadUInt16BE());
    fTempo = media.ReadUInt32BE();
    fExportFlag = media.ReadUInt8() != 0;
    fSilenceSelected = media.ReadUInt8() != 0;

    const int16_t gain = static_cast<int16_t>(fGain);
    // Bars or beats may be zero, but not both, since the loop would have no length. Tempo spans 20
    // to 450 beats per minute, pitch two octaves either way, and gain reaches 7.943, about 18 dB.
    // The slice count is not checked here.
    const bool valid = fBars <= 999 && fBeats <= 7 && (fBars != 0 || fBeats != 0) && fNumerator <= 15 &&
                       fDenominator <= 15 && fSensitivity <= 99 && fGateSensitivity <= 999 && fTempo >= 20000 &&
                       fTempo <= 450000 && gain >= 0 && gain <= 7943 && fPitch >= -2400 && fPitch <= 2400;
    if (!valid)
        NSVEK2Errors::ThrowFormatViolation("invalid data in general info chunk");
}

void CVEK2GeneralInfoChunk::Write(NSTrasko::CMedia&) const {}
