/*
 * Carries out the edits of loop parameters, effects and detection sensitivity. An edit copies the
 * document's state into a record, changes the fields it is about and commits the whole record as a
 * named undo step, usually after comparing it with the document so that an edit without effect
 * leaves no step. The small templates at the top hold this pattern for both record types, and the
 * commit functions below them wrap the record, slice sequence or sample in a change and give it to
 * CommitUndoStep. Slice sequences are edited as copies, never in place.
 */
#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "document/DocumentChanges.h"
#include "document/DocumentHost.h"
#include "document/commands/CommandTexts.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/EngineSupport.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

std::u16string NSCommandTexts::LoadText(int32_t entry)
{
    return NSTrasko::GetProgramServices().LoadResourceText(NSTrasko::StringResourceID(129, entry));
}

namespace NSDocumentUndoableAK {
namespace {

using namespace NSCommandTexts;

// One undo step for a whole record; the two records have their own kinds of change.
void Commit(CTavorinDocument& document, const TDocumentParameters& parameters, EStepName name)
{
    CommitParametersChange(document, parameters, LoadText(name));
}

// Overloaded on the record type, so the templates below can call Commit without knowing which of
// the two records they hold.
void Commit(CTavorinDocument& document, const TDocumentEffectParameters& parameters, EStepName name)
{
    CommitEffectParametersChange(document, parameters, LoadText(name));
}

// Commits the wanted record unless the document holds it already.
template <typename TParameters>
void CommitIfChanged(CTavorinDocument& document, const TParameters& wanted, EStepName name)
{
    // Builds a second record from the document for the comparison, so a difference in any field
    // the record compares leads to a commit.
    if (wanted != TParameters(document))
        Commit(document, wanted, name);
}

// TValue is deduced from both the field and the value, so the two types must match exactly; this
// is why SetLeftLocator and SetRightLocator cast their int32_t frames to uint32_t before calling.
template <typename TParameters, typename TValue>
void SetParameter(CTavorinDocument& document, TValue TParameters::*field, TValue value, EStepName name)
{
    TParameters wanted(document);
    wanted.*field = value;
    CommitIfChanged(document, wanted, name);
}

// Commits without comparing, since a flipped flag always differs from the one in the document.
template <typename TParameters>
void ToggleParameter(CTavorinDocument& document, bool TParameters::*field, EStepName name)
{
    TParameters parameters(document);
    parameters.*field = !(parameters.*field);
    Commit(document, parameters, name);
}

// The envelope and the effects are heard only in preview playback: switching one while preview is
// off does nothing.
template <typename TParameters>
void ToggleEffect(CTavorinDocument& document, bool TParameters::*field, EStepName name)
{
    if (document.IsPreviewActive())
        ToggleParameter(document, field, name);
}

// Tempos count thousandths of a beat per minute. Typed tempos, set tempos and the loop's own tempo
// are all limited to the same range, which lets SetPreviewTempo compare them directly.
uint32_t ClampTempo(uint32_t tempo)
{
    return NSEngine::Clamp(tempo, CTavorinSequencer::kMinTempo, CTavorinSequencer::kMaxTempo);
}

// Runs the setter on a copy, so the document's own sequence stays as it was until the commit. The
// document must have a sequence, and the caller must already have ruled out an equal value, as
// nothing is compared here.
void CommitSliceSequenceCopy(CTavorinDocument& document, void (CSliceSequence::*setter)(int32_t), int32_t value,
                             EStepName name)
{
    auto copy = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    (copy.get()->*setter)(value);
    CommitSliceSequenceChange(document, copy, LoadText(name));
}

} // namespace

// ---- Commit functions

void CommitParametersChange(CTavorinDocument& document, const TDocumentParameters& parameters,
                            const std::u16string& name)
{
    NSUndoPackage::CChangeList changes;
    changes.Add(new CDocumentParametersChange(document, parameters));
    // The empty key stands for the name, so a knob drag that commits many values under one name
    // becomes one undo step, until StopUndoMerging closes it.
    document.CommitUndoStep(changes, name, {});
}

void CommitEffectParametersChange(CTavorinDocument& document, const TDocumentEffectParameters& parameters,
                                  const std::u16string& name)
{
    NSUndoPackage::CChangeList changes;
    changes.Add(new CDocumentEffectParametersChange(document, parameters));
    document.CommitUndoStep(changes, name, {});
}

void CommitSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& sequence,
                               const std::u16string& name, const std::u16string& mergeKey)
{
    NSUndoPackage::CChangeList changes;
    // The change takes the sequence out of the caller's pointer, so a caller that still needs
    // something from it must read it before the commit.
    changes.Add(new CSliceSequenceChange(document, sequence));
    document.CommitUndoStep(changes, name, mergeKey);
}

void CommitWaveSampleChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                            const std::u16string& name, NSEngine::CWorkStop* stop)
{
    NSUndoPackage::CChangeList changes;
    changes.Add(new CWaveSampleChange(document, sample, stop));
    document.CommitUndoStep(changes, name, {});
}

void CommitWaveSampleAndSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                                            std::unique_ptr<CSliceSequence>& sequence, const std::u16string& name,
                                            NSEngine::CWorkStop* stop)
{
    NSUndoPackage::CChangeList changes;
    // Sample and slices travel in one change, so undoing the step brings back both together and
    // slice positions are not left standing over other audio.
    changes.Add(new CWaveSampleAndSliceSequenceChange(document, sample, sequence, stop));
    document.CommitUndoStep(changes, name, {});
}

// Asks the host for a length when there is none, then commits twice under one name: first the
// length, then the tempo that follows from it. A refusal returns before anything is committed, so
// the document stays as it was.
bool EnsureLoopLength(CTavorinDocument& document)
{
    // Either part is enough: 0 bars and 3 beats already count as a length.
    if (document.GetLoopLengthBars() != 0 || document.GetLoopLengthBeats() != 0)
        return true;
    uint32_t bars = 0;
    if (!GetDocumentHost().AskForLoopLength(bars))
        return false;
    const std::u16string name = LoadText(kChangeLoopLength);
    TDocumentParameters parameters(document);
    // Only the bars come from the answer. The beats are known to be 0 here, so an answer of 2
    // gives a loop of exactly 2 bars.
    parameters.fBars = bars;
    CommitParametersChange(document, parameters, name);
    // Same key as the first commit: the tempo joins the length in one step.
    TDocumentParameters withTempo(document);
    // The loop's own tempo is read only now, with the length in the document, and into a fresh
    // record, so that this commit carries on whatever the first one changed.
    withTempo.fPreviewTempo = ClampTempo(document.GetOriginalTempo());
    CommitParametersChange(document, withTempo, name);
    // Closes the step, so that the user's next change of the loop length gets a step of its own
    // instead of joining this one.
    StopUndoMerging(document);
    return true;
}

void StopUndoMerging(CTavorinDocument& document) { document.StopUndoMerging(); }

// ---- Slice detection

void SetSensitivity(CTavorinDocument& document, uint32_t sensitivity)
{
    // Compared in 64 bits, so a negative value in the document cannot match a large unsigned one:
    // 4294967295 stays different from -1.
    if (static_cast<int64_t>(sensitivity) == document.GetSensitivity())
        return;
    CommitSliceSequenceCopy(document, &CSliceSequence::SetSensitivity, static_cast<int32_t>(sensitivity),
                            kChangeSensitivity);
}

void SetGateSensitivity(CTavorinDocument& document, uint32_t gateSensitivity)
{
    // The gate has its own step name, so moving this control after the sensitivity starts a new
    // step rather than extending the last one.
    if (static_cast<int64_t>(gateSensitivity) == document.GetGateSensitivity())
        return;
    CommitSliceSequenceCopy(document, &CSliceSequence::SetGateSensitivity, static_cast<int32_t>(gateSensitivity),
                            kChangeGateSensitivity);
}

// ---- Document parameters

void ToggleExportAsOneSample(CTavorinDocument& document)
{
    // The flag has the opposite sense to the step's name: turning on export as one sample sets
    // fExportSlicesSeparately to false.
    ToggleParameter(document, &TDocumentParameters::fExportSlicesSeparately, kToggleExportAsOneSample);
}

void ToggleSilenceSelected(CTavorinDocument& document)
{
    ToggleParameter(document, &TDocumentParameters::fSilenceSelected, kToggleSilenceSelected);
}

void TogglePreviewPlay(CTavorinDocument& document)
{
    // Only turning preview on can ask for a length; turning it off goes straight to the toggle. If
    // the user gives a length, two steps result, "Change Loop Length" and then the toggle, and
    // undoing the toggle keeps the length.
    if (!document.IsPreviewOn() && !EnsureLoopLength(document))
        NSCorvel::ThrowWithObjectType(NSCorvel::XSilentAbort("cannot turn on preview without a loop length"));
    ToggleParameter(document, &TDocumentParameters::fPreviewOn, kTogglePreviewPlay);
}

void SetTimeSignature(CTavorinDocument& document, uint32_t numerator, uint32_t denominator)
{
    // Both numbers go into one record, so a change from 3/4 to 6/8 never passes through 6/4 or
    // 3/8.
    TDocumentParameters wanted(document);
    wanted.fNumerator = numerator;
    wanted.fDenominator = denominator;
    CommitIfChanged(document, wanted, kChangeTimeSignature);
}

void SetLoopLengthBars(CTavorinDocument& document, uint32_t bars)
{
    // The beats stay as they are: with 2 bars and 1 beat, setting 4 gives 4 bars and 1 beat.
    // Setting 0 while the beats are 0 leaves the loop without a length.
    SetParameter(document, &TDocumentParameters::fBars, bars, kChangeLoopLength);
}

void SetLoopLengthBeats(CTavorinDocument& document, uint32_t beats)
{
    SetParameter(document, &TDocumentParameters::fBeats, beats, kChangeLoopLength);
}

void SetLoopLength(CTavorinDocument& document, uint32_t bars, uint32_t beats)
{
    // Sets both parts in one commit, so a change from 3 beats to 1 bar does not go through 1 bar
    // and 3 beats.
    TDocumentParameters wanted(document);
    wanted.fBars = bars;
    wanted.fBeats = beats;
    CommitIfChanged(document, wanted, kChangeLoopLength);
}

void SetPitch(CTavorinDocument& document, int16_t pitch)
{
    SetParameter(document, &TDocumentParameters::fPitch, pitch, kChangePitch);
}

// A tempo set here is the user's choice: the loop's length no longer moves it, until an undo goes
// back past it or the tempo is set back to the loop's own, which follows the loop again. Setting
// the tempo the document already plays, as it already plays it, changes nothing.
void SetPreviewTempo(CTavorinDocument& document, uint32_t tempo)
{
    // Limited before the comparisons below, so asking for more than the maximum while already
    // playing at the maximum counts as the same tempo.
    tempo = ClampTempo(tempo);
    const bool hasLength = document.GetLoopLengthBars() != 0 || document.GetLoopLengthBeats() != 0;
    // False only when the loop has a length and the tempo equals its own. With an own tempo of
    // 120000, setting 125000 is a choice, while setting 120000 lets the tempo follow the loop
    // again. Without a length there is no own tempo to return to, so any new tempo is a choice.
    const bool chosen = !(hasLength && tempo == ClampTempo(document.GetOriginalTempo()));
    // The tempo it already plays makes no choice; it may end one.
    if (tempo == document.GetPreviewTempo() && (chosen || !document.IsPreviewTempoChosen()))
        return;
    // Also reached with an unchanged tempo when a choice ends: if 120000 was chosen and the loop's
    // own tempo is now 120000 too, only the flag changes.
    TDocumentParameters wanted(document);
    wanted.fPreviewTempo = tempo;
    wanted.fPreviewTempoChosen = chosen;
    // Needs no comparison: at this point either the tempo or the chosen flag is known to differ.
    Commit(document, wanted, kChangePreviewTempo);
}

bool PreviewTempoFromText(const std::u16string& text, uint32_t& tempo)
{
    // When the text does not parse, the function returns before writing to tempo, so the caller's
    // value is kept.
    int64_t thousandths = 0;
    if (!ParseThousandths(text, thousandths))
        return false;
    // Limited in 64 bits before narrowing. "120.5" arrives as 120500, and a typed 5000000 arrives
    // as 5000000000, which would wrap to 705032704 if cast first but ends at kMaxTempo instead.
    tempo = uint32_t(std::clamp<int64_t>(thousandths, CTavorinSequencer::kMinTempo, CTavorinSequencer::kMaxTempo));
    return true;
}

void SetLeftLocator(CTavorinDocument& document, int32_t frame)
{
    // The sign is tested first, so the casts only see frames from 0 up. Refusing a frame at the
    // right locator keeps at least one frame in the loop.
    if (frame < 0 || static_cast<uint32_t>(frame) == document.GetLeftLocator() ||
        static_cast<uint32_t>(frame) >= document.GetRightLocator())
        return;
    SetParameter(document, &TDocumentParameters::fLeftLocator, static_cast<uint32_t>(frame), kMoveLeftLocator);
}

void SetRightLocator(CTavorinDocument& document, int32_t frame)
{
    // The right locator is an end position, not the last frame: a sample of 88200 frames accepts
    // 88200. The document must have a sample here, as its length is the upper limit.
    const int64_t frames = document.GetWaveSample()->GetFrameCount();
    if (frame <= static_cast<int64_t>(document.GetLeftLocator()) || frame > frames ||
        static_cast<uint32_t>(frame) == document.GetRightLocator())
        return;
    SetParameter(document, &TDocumentParameters::fRightLocator, static_cast<uint32_t>(frame), kMoveRightLocator);
}

void SetLoop(CTavorinDocument& document, int32_t left, int32_t right)
{
    // A loop must lie inside the sample with its start before its end: the sequencer, the export
    // and Crop Loop rely on it.
    if (left < 0 || left >= right || right > document.GetWaveSample()->GetFrameCount())
        return;
    // Both ends move together. Going from 0..1000 to 2000..3000 by moving the left locator first
    // would fail, because SetLeftLocator ignores 2000 while the right locator is at 1000.
    TDocumentParameters wanted(document);
    wanted.fLeftLocator = static_cast<uint32_t>(left);
    wanted.fRightLocator = static_cast<uint32_t>(right);
    CommitIfChanged(document, wanted, kSetLoop);
}

void ToggleEnvelope(CTavorinDocument& document)
{
    // The envelope's switch lives in the document parameters, unlike those of the transient shaper
    // and the equalizer, which are in the effect parameters.
    ToggleEffect(document, &TDocumentParameters::fEnvelopeOn, kToggleEnvelope);
}

void SelectEnvelopePreset(CTavorinDocument& document, int32_t attack, int32_t decay, int32_t stretch)
{
    TDocumentParameters wanted(document);
    // A preset switches the envelope on even while preview is inactive, when ToggleEnvelope would
    // do nothing. Choosing the same preset again commits nothing if the envelope is on, but one
    // step if it is off.
    wanted.fEnvelopeOn = true;
    wanted.fEnvelopeAttack = attack;
    wanted.fEnvelopeDecay = decay;
    wanted.fEnvelopeStretch = stretch;
    CommitIfChanged(document, wanted, kSelectEnvelopePreset);
}

void SetEnvelopeAttack(CTavorinDocument& document, int32_t attack)
{
    // Leaves the on switch alone, so a value set while the envelope is off is kept in the record
    // until it is switched on.
    SetParameter(document, &TDocumentParameters::fEnvelopeAttack, attack, kChangeEnvelopeAttack);
}

void SetEnvelopeDecay(CTavorinDocument& document, int32_t decay)
{
    SetParameter(document, &TDocumentParameters::fEnvelopeDecay, decay, kChangeEnvelopeDecay);
}

void SetEnvelopeStretch(CTavorinDocument& document, int32_t stretch)
{
    SetParameter(document, &TDocumentParameters::fEnvelopeStretch, stretch, kChangeEnvelopeStretch);
}

// ---- Effect parameters

void SetProcessingGain(CTavorinDocument& document, int32_t gain)
{
    SetParameter(document, &TDocumentEffectParameters::fProcessingGain, gain, kChangeProcessingGain);
}

void ToggleTransientShaper(CTavorinDocument& document)
{
    ToggleEffect(document, &TDocumentEffectParameters::fTransientShaperOn, kToggleTransientShaper);
}

void SelectTransientShaperPreset(CTavorinDocument& document, int32_t threshold, int32_t ratio, int32_t attack,
                                 int32_t release)
{
    // Starting from the document's own record keeps what the preset does not name, here the
    // processing gain and the equalizer.
    TDocumentEffectParameters wanted(document);
    wanted.fTransientShaperOn = true;
    wanted.fTransientShaperThreshold = threshold;
    wanted.fTransientShaperRatio = ratio;
    wanted.fTransientShaperAttack = attack;
    wanted.fTransientShaperRelease = release;
    CommitIfChanged(document, wanted, kSelectTransientShaperPreset);
}

void SetTransientShaperThreshold(CTavorinDocument& document, int32_t value)
{
    // Each shaper value has its own step name, so dragging the threshold and then the ratio gives
    // two undo steps.
    SetParameter(document, &TDocumentEffectParameters::fTransientShaperThreshold, value,
                 kChangeTransientShaperThreshold);
}

void SetTransientShaperRatio(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fTransientShaperRatio, value, kChangeTransientShaperRatio);
}

void SetTransientShaperAttack(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fTransientShaperAttack, value, kChangeTransientShaperAttack);
}

void SetTransientShaperRelease(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fTransientShaperRelease, value, kChangeTransientShaperRelease);
}

void ToggleEqualizer(CTavorinDocument& document)
{
    ToggleEffect(document, &TDocumentEffectParameters::fEqualizerOn, kToggleEqualizer);
}

void SelectEqualizerPreset(CTavorinDocument& document, int32_t lowCut, int32_t lowFreq, int32_t lowQ, int32_t lowGain,
                           int32_t highFreq, int32_t highQ, int32_t highGain, int32_t highCut)
{
    // As with the shaper preset, the rest of the record is carried over, and all eight values and
    // the switch arrive in a single step, so one undo takes back the whole preset.
    TDocumentEffectParameters wanted(document);
    wanted.fEqualizerOn = true;
    wanted.fEqualizerLowCut = lowCut;
    wanted.fEqualizerLowFreq = lowFreq;
    wanted.fEqualizerLowQ = lowQ;
    wanted.fEqualizerLowGain = lowGain;
    wanted.fEqualizerHighFreq = highFreq;
    wanted.fEqualizerHighQ = highQ;
    wanted.fEqualizerHighGain = highGain;
    wanted.fEqualizerHighCut = highCut;
    CommitIfChanged(document, wanted, kSelectEqualizerPreset);
}

void SetEqualizerLowCut(CTavorinDocument& document, int32_t value)
{
    // Like the other single equalizer values below, this changes one field and does not switch the
    // equalizer on; an equal value commits nothing.
    SetParameter(document, &TDocumentEffectParameters::fEqualizerLowCut, value, kChangeEqualizerLowCut);
}

void SetEqualizerLowFreq(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerLowFreq, value, kChangeEqualizerLowFreq);
}

void SetEqualizerLowQ(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerLowQ, value, kChangeEqualizerLowQ);
}

void SetEqualizerLowGain(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerLowGain, value, kChangeEqualizerLowGain);
}

void SetEqualizerHighFreq(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerHighFreq, value, kChangeEqualizerHighFreq);
}

void SetEqualizerHighQ(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerHighQ, value, kChangeEqualizerHighQ);
}

void SetEqualizerHighGain(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerHighGain, value, kChangeEqualizerHighGain);
}

void SetEqualizerHighCut(CTavorinDocument& document, int32_t value)
{
    SetParameter(document, &TDocumentEffectParameters::fEqualizerHighCut, value, kChangeEqualizerHighCut);
}

} // namespace NSDocumentUndoableAK
} // namespace NSTavorin
