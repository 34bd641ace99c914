/*
 * Loads the optional window-and-tool record field by field in file order, so the order of the
 * reads is the layout itself; Write stores nothing.
 */
#include "formats/vek2/CVEK2TavorinExtraInfoChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

CVEK2TavorinExtraInfoChunk::CVEK2TavorinExtraInfoChunk() = default;

CVEK2TavorinExtraInfoChunk::CVEK2TavorinExtraInfoChunk(NSTrasko::CMedia& media)
{
    fVersion = NSTrasko::CVersionNumber(media);
    // Any major number but 1, 0 included, stops here before the remaining fields are read.
    if (fVersion.GetMajor() != 1)
        NSVEK2Errors::ThrowVersionTooNew("old extra info chunk");
    fEditTool = media.ReadUInt32BE();
    fEnvelopeFlag = media.ReadUInt8() != 0;
    fEqualizerFlag = media.ReadUInt8() != 0;
    fTransientShaperFlag = media.ReadUInt8() != 0;
    fWindowWidth = media.ReadUInt32BE();
    fWindowHeight = media.ReadUInt32BE();
    fZoomed = media.ReadUInt8() != 0;
}

void CVEK2TavorinExtraInfoChunk::Write(NSTrasko::CMedia&) const {}
