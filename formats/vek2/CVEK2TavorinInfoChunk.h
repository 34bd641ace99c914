#pragma once
// 'TAVO': the program's own loop settings: preview, ruler unit, exported size and the
// number of active slices.
#include "framework/CABCFormat.h"
#include "framework/CVersionNumber.h"

#include <cstdint>

class CVEK2TavorinInfoChunk : public NSTrasko::CABCFormat
{
public:
    // The ruler unit as the reader keeps it; the file settings turn these back into the
    // codes 10, 11, 12 and 0.
    enum ERulerUnit : uint32_t {
        kRulerUnit_Time = 93,
        kRulerUnit_Samples = 94,
        kRulerUnit_Beats = 95,
        kRulerUnit_OldTime = 96,
    };

    CVEK2TavorinInfoChunk();
    explicit CVEK2TavorinInfoChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    const NSTrasko::CVersionNumber& GetVersion() const { return fVersion; }
    bool IsPreviewEnabled() const { return fPreviewEnabled; }
    ERulerUnit GetRulerUnit() const { return fRulerUnit; }
    int64_t GetExportedSize() const { return fExportedSize; }
    uint32_t GetActiveSliceCount() const { return fActiveSliceCount; }

private:
    NSTrasko::CVersionNumber fVersion;
    bool fPreviewEnabled{false};
    ERulerUnit fRulerUnit{kRulerUnit_Time};
    int64_t fExportedSize{0};
    uint32_t fActiveSliceCount{0};
};
