/*
 * Reads all the header fields first and then checks them, so the media stands past the name before
 * any of these checks can throw.
 */
#include "formats/vek2/CVEK2HeadChunk.h"

#include "formats/vek2/VEK2ChunkIDs.h"
#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"
#include "framework/StoredText.h"

#include <algorithm>

CVEK2HeadChunk::CVEK2HeadChunk() = default;

CVEK2HeadChunk::CVEK2HeadChunk(NSTrasko::CMedia& media)
{
    const uint32_t magic = media.ReadUInt32BE();
    fFormatVersion = NSTrasko::CVersionNumber(media);
    media.Read(int64_t(fIdentifier.size()), fIdentifier.data());
    fName = NSTrasko::ReadText(media);

    if (magic != kVEK2HeadMagic)
        NSVEK2Errors::ThrowFormatViolation("bad magic number in header chunk");
    if (std::any_of(fIdentifier.begin(), fIdentifier.end(), [](uint8_t byte) { return byte != 0; }))
        NSVEK2Errors::ThrowFormatViolation("non-zero uuid in header");
    // Versions from 1.0 through any 3.x pass, and 4.0 is refused. This comes after the magic
    // number and identifier checks, so their format errors take precedence over the version error.
    if (!fFormatVersion.IsAtLeast(NSTrasko::kVersionNumber1_0) || fFormatVersion.GetMajor() > 3)
        NSVEK2Errors::ThrowVersionTooNew("old head chunk");
}

void CVEK2HeadChunk::Write(NSTrasko::CMedia&) const {}
