/*
 * Reads five stored texts in a row and refuses the chunk as soon as one is too long; empty texts
 * pass.
 */
#include "formats/vek2/CVEK2CreatorInfoChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/StoredText.h"

CVEK2CreatorInfoChunk::CVEK2CreatorInfoChunk() = default;

CVEK2CreatorInfoChunk::CVEK2CreatorInfoChunk(NSTrasko::CMedia& media)
{
    // The order of this list is the order in the file.
    for (std::u16string* text : {&fCreator, &fCopyright, &fURL, &fEmail, &fComment}) {
        *text = NSTrasko::ReadText(media);
        if (text->size() > kMaxTextLength)
            NSVEK2Errors::ThrowFormatViolation("invalid data in creator info chunk");
    }
}

void CVEK2CreatorInfoChunk::Write(NSTrasko::CMedia&) const {}
