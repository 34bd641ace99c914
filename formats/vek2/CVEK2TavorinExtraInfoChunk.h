#pragma once
// 'TVRX' (optional): the document's edit tool, the three effect flags and its window.
#include "framework/CABCFormat.h"
#include "framework/CVersionNumber.h"

#include <cstdint>

class CVEK2TavorinExtraInfoChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2TavorinExtraInfoChunk();
    explicit CVEK2TavorinExtraInfoChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    const NSTrasko::CVersionNumber& GetVersion() const { return fVersion; }
    // 0 arrow, 1 mute, 2 lock, 3 pen; other values are kept as they are.
    uint32_t GetEditTool() const { return fEditTool; }
    bool GetEnvelopeFlag() const { return fEnvelopeFlag; }
    bool GetEqualizerFlag() const { return fEqualizerFlag; }
    bool GetTransientShaperFlag() const { return fTransientShaperFlag; }
    uint32_t GetWindowWidth() const { return fWindowWidth; }
    uint32_t GetWindowHeight() const { return fWindowHeight; }
    bool IsZoomed() const { return fZoomed; }

private:
    NSTrasko::CVersionNumber fVersion;
    uint32_t fEditTool{0};
    bool fEnvelopeFlag{false};
    bool fEqualizerFlag{false};
    bool fTransientShaperFlag{false};
    uint32_t fWindowWidth{0};
    uint32_t fWindowHeight{0};
    bool fZoomed{false};
};
