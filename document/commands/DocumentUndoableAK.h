#pragma once
// Every user change to a loop document: one free function per edit that compares with the current
// state, builds the whole new state and commits it as one named undo step, and commits nothing
// when nothing changes. Consecutive commits with one merge key form one step (a knob drag, a click
// and drag); the code that starts a gesture stops undo merging when it ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentRecords.h"
#include "engine/CSliceSequence.h"

class CABCWaveSample;

namespace NSEngine {
class CWorkStop;
}

namespace NSTavorin {

class CTavorinDocument;

namespace NSDocumentUndoableAK {

// ---- Commit functions: one change in a fresh list, committed as one step.
void CommitParametersChange(CTavorinDocument& document, const TDocumentParameters& parameters,
                            const std::u16string& name);
void CommitEffectParametersChange(CTavorinDocument& document, const TDocumentEffectParameters& parameters,
                                  const std::u16string& name);
// The change takes the sequence over; an empty key stands for the name.
void CommitSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& sequence,
                               const std::u16string& name, const std::u16string& mergeKey = {});
// A stop given may end a sample's commit with XAbort until the document's exchange, with the
// document as it was and no step.
void CommitWaveSampleChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                            const std::u16string& name, NSEngine::CWorkStop* stop = nullptr);
void CommitWaveSampleAndSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                                            std::unique_ptr<CSliceSequence>& sequence, const std::u16string& name,
                                            NSEngine::CWorkStop* stop = nullptr);

// True when the document has a loop length or the user gave one (one step "Change Loop Length").
bool EnsureLoopLength(CTavorinDocument& document);
void StopUndoMerging(CTavorinDocument& document);

// ---- Slice detection
void SetSensitivity(CTavorinDocument& document, uint32_t sensitivity);
void SetGateSensitivity(CTavorinDocument& document, uint32_t gateSensitivity);

// ---- Document parameters
void ToggleExportAsOneSample(CTavorinDocument& document);
void ToggleSilenceSelected(CTavorinDocument& document);
// Asks for a loop length first when preview goes on without one; refused: XSilentAbort.
void TogglePreviewPlay(CTavorinDocument& document);
void SetTimeSignature(CTavorinDocument& document, uint32_t numerator, uint32_t denominator);
void SetLoopLengthBars(CTavorinDocument& document, uint32_t bars);
void SetLoopLengthBeats(CTavorinDocument& document, uint32_t beats);
void SetLoopLength(CTavorinDocument& document, uint32_t bars, uint32_t beats);
void SetPitch(CTavorinDocument& document, int16_t pitch);
// Back at the loop's own tempo (with a length), the tempo follows the loop again.
void SetPreviewTempo(CTavorinDocument& document, uint32_t tempo);
// Beats per minute as typed (a point or a comma before the decimals), rounded to the nearest
// thousandth and brought into the preview tempo's range; false when the text is no number.
bool PreviewTempoFromText(const std::u16string& text, uint32_t& tempo);
// Ignored unless 0 <= frame < right locator.
void SetLeftLocator(CTavorinDocument& document, int32_t frame);
// Ignored unless left locator < frame <= frame count.
void SetRightLocator(CTavorinDocument& document, int32_t frame);
// Ignored unless 0 <= left < right <= frame count.
void SetLoop(CTavorinDocument& document, int32_t left, int32_t right);
void ToggleEnvelope(CTavorinDocument& document);
void SelectEnvelopePreset(CTavorinDocument& document, int32_t attack, int32_t decay, int32_t stretch);
void SetEnvelopeAttack(CTavorinDocument& document, int32_t attack);
void SetEnvelopeDecay(CTavorinDocument& document, int32_t decay);
void SetEnvelopeStretch(CTavorinDocument& document, int32_t stretch);

// ---- Effect parameters (the toggles act only while preview is active)
void SetProcessingGain(CTavorinDocument& document, int32_t gain);
void ToggleTransientShaper(CTavorinDocument& document);
void SelectTransientShaperPreset(CTavorinDocument& document, int32_t threshold, int32_t ratio, int32_t attack,
                                 int32_t release);
void SetTransientShaperThreshold(CTavorinDocument& document, int32_t value);
void SetTransientShaperRatio(CTavorinDocument& document, int32_t value);
void SetTransientShaperAttack(CTavorinDocument& document, int32_t value);
void SetTransientShaperRelease(CTavorinDocument& document, int32_t value);
void ToggleEqualizer(CTavorinDocument& document);
void SelectEqualizerPreset(CTavorinDocument& document, int32_t lowCut, int32_t lowFreq, int32_t lowQ, int32_t lowGain,
                           int32_t highFreq, int32_t highQ, int32_t highGain, int32_t highCut);
void SetEqualizerLowCut(CTavorinDocument& document, int32_t value);
void SetEqualizerLowFreq(CTavorinDocument& document, int32_t value);
void SetEqualizerLowQ(CTavorinDocument& document, int32_t value);
void SetEqualizerLowGain(CTavorinDocument& document, int32_t value);
void SetEqualizerHighFreq(CTavorinDocument& document, int32_t value);
void SetEqualizerHighQ(CTavorinDocument& document, int32_t value);
void SetEqualizerHighGain(CTavorinDocument& document, int32_t value);
void SetEqualizerHighCut(CTavorinDocument& document, int32_t value);

// ---- Slice edits. A slice argument is a slice of the document's sequence; the command finds its
// counterpart in its copy by position.
void SetLeftLocatorAtSlice(CTavorinDocument& document, int32_t frame);
void SetRightLocatorAtSlice(CTavorinDocument& document, int32_t frame);
void SetLoopAtSlices(CTavorinDocument& document, int32_t frame);
// Selects only this slice, as the first part of a "Move Slice" step.
void SelectSliceToMove(CTavorinDocument& document, const CSlice& slice);
void MoveSlice(CTavorinDocument& document, const CSlice& slice, int32_t frame);
// A locked slice at the frame (the pen tool).
void InsertSlice(CTavorinDocument& document, int32_t frame);
void SelectSlice(CTavorinDocument& document, const CSlice& slice, bool addToSelection);
void DeselectSlice(CTavorinDocument& document, const CSlice& slice);
void SelectAllSlices(CTavorinDocument& document);
void InvertSliceSelection(CTavorinDocument& document);
// Start of a rubber band: with adding, the indices of the visible selected slices; without, the
// selection is cleared as the first part of a "Select Slices" step.
std::vector<uint32_t> BeginRangeSelection(CTavorinDocument& document, bool addToSelection);
// The band covers first <= position < end.
void SelectSlicesInRange(CTavorinDocument& document, int32_t first, int32_t end,
                         const std::vector<uint32_t>& startSelection);
void ToggleSliceMute(CTavorinDocument& document, const CSlice& slice);
void ToggleSliceLock(CTavorinDocument& document, const CSlice& slice);
void SetSelectedSlicesMuted(CTavorinDocument& document, bool muted);
void SetSelectedSlicesLocked(CTavorinDocument& document, bool locked);
void DeleteSelectedSlices(CTavorinDocument& document);
void Reanalyze(CTavorinDocument& document);
void AddSlicesAtSixteenths(CTavorinDocument& document);

// ---- Helpers on a sequence (no step of their own)
bool ChangeSliceSelection(CSliceSequence& sequence, CSliceSequence::iterator slice, bool selected);
bool SetVisibleSlicesSelected(CSliceSequence& sequence, bool selected);
void AddLockedSlice(CSliceSequence& sequence, int32_t frame);
// False when the user declined to add more than 1000 slices.
bool InsertSixteenthSlices(CTavorinDocument& document, CSliceSequence& sequence);

} // namespace NSDocumentUndoableAK
} // namespace NSTavorin
