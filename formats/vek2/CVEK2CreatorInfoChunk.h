/*
 * Holds the texts as UTF-16 strings, filled by the reading constructor and handed out by
 * reference, so a returned text lives no longer than its chunk.
 */
#pragma once
// 'CREI': five texts about the loop's maker, kept for display only.
#include "framework/CABCFormat.h"

#include <string>

class CVEK2CreatorInfoChunk : public NSTrasko::CABCFormat
{
public:
    // Counted in UTF-16 units, not bytes; a text of exactly 255 passes.
    static constexpr size_t kMaxTextLength = 255;

    CVEK2CreatorInfoChunk();
    explicit CVEK2CreatorInfoChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    const std::u16string& GetCreator() const { return fCreator; }
    const std::u16string& GetCopyright() const { return fCopyright; }
    const std::u16string& GetURL() const { return fURL; }
    const std::u16string& GetEmail() const { return fEmail; }
    const std::u16string& GetComment() const { return fComment; }

private:
    std::u16string fCreator;
    std::u16string fCopyright;
    std::u16string fURL;
    std::u16string fEmail;
    std::u16string fComment;
};
