#pragma once
// Value records of a loop document's undoable state. A command snapshots the document into a
// record, sets the fields it changes and hands the whole record to a change.
#include <cstdint>

namespace NSTavorin {

class CTavorinDocument;

// Ruler units and edit tools are held by the view ids of their buttons.
enum ERulerUnits : uint32_t { kRulerTime = 286, kRulerSamples = 287, kRulerBeats = 288 };
enum EEditTool : uint32_t { kArrowTool = 685, kMuteTool = 686, kLockTool = 687, kPenTool = 688 };

struct TDocumentParameters
{
    TDocumentParameters() = default;
    explicit TDocumentParameters(const CTavorinDocument& document);
    bool operator==(const TDocumentParameters&) const = default;

    bool fExportSlicesSeparately{true}; // the export flag: every slice is a sample of its own
    bool fSilenceSelected{false};
    bool fPreviewOn{false};
    uint32_t fNumerator{4};
    uint32_t fDenominator{4};
    uint32_t fBars{0};
    uint32_t fBeats{0};        // beats beyond the bars
    int16_t fPitch{0};         // cents
    uint32_t fPreviewTempo{0}; // 1/1000 BPM
    uint32_t fLeftLocator{0};
    uint32_t fRightLocator{0};
    bool fEnvelopeOn{false};
    int32_t fEnvelopeAttack{0}; // each holds a signed 16-bit sequencer value
    int32_t fEnvelopeDecay{0};
    int32_t fEnvelopeStretch{0};
    bool fPreviewTempoChosen{false}; // else the preview tempo follows the loop's own
};

// Every int32 field holds a signed 16-bit sequencer value.
struct TDocumentEffectParameters
{
    TDocumentEffectParameters() = default;
    explicit TDocumentEffectParameters(const CTavorinDocument& document);
    bool operator==(const TDocumentEffectParameters&) const = default;

    int32_t fProcessingGain{0};
    bool fTransientShaperOn{false};
    int32_t fTransientShaperThreshold{0};
    int32_t fTransientShaperRatio{0};
    int32_t fTransientShaperAttack{0};
    int32_t fTransientShaperRelease{0};
    bool fEqualizerOn{false};
    int32_t fEqualizerLowCut{0};
    int32_t fEqualizerLowFreq{0};
    int32_t fEqualizerLowQ{0};
    int32_t fEqualizerLowGain{0};
    int32_t fEqualizerHighFreq{0};
    int32_t fEqualizerHighQ{0};
    int32_t fEqualizerHighGain{0};
    int32_t fEqualizerHighCut{0};
};

class TViewAndEditAttributes
{
public:
    TViewAndEditAttributes() = default;
    explicit TViewAndEditAttributes(const CTavorinDocument& document);
    bool operator==(const TViewAndEditAttributes&) const = default;

    uint32_t GetRulerUnits() const { return fRulerUnits; }
    uint32_t GetEditTool() const { return fEditTool; }
    void SetRulerUnits(uint32_t units) { fRulerUnits = units; }
    void SetEditTool(uint32_t tool) { fEditTool = tool; }

private:
    uint32_t fRulerUnits{kRulerTime};
    uint32_t fEditTool{kArrowTool};
};

} // namespace NSTavorin
