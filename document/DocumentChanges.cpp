/*
 * Applies and reverts edits of a loop document in two ways. The parameter, effect and view changes
 * snapshot the document when constructed and later write the old or the new record back whole. The
 * sequence and sample changes trade places with the document instead, keeping what comes out for
 * the next call. They therefore rely on Redo and Undo alternating, with Redo first, and on the
 * document outliving them, since they hold a bare pointer to it.
 */
#include "document/DocumentChanges.h"

#include "document/CTavorinDocument.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/WorkStop.h"

#include <utility>

namespace NSTavorin {

CSavedWaveSample::CSavedWaveSample(const CABCWaveSample& sample) : fSample(CABCWaveSample::CreateCopy(sample)) {}

CSavedWaveSample::~CSavedWaveSample() = default;

std::unique_ptr<CABCWaveSample> CSavedWaveSample::CreateSampleCopy() const
{
    return std::unique_ptr<CABCWaveSample>(CABCWaveSample::CreateCopy(*fSample));
}

CDocumentParametersChange::CDocumentParametersChange(CTavorinDocument& document, const TDocumentParameters& parameters)
    : fDocument(&document), fOld(document), fNew(parameters)
{}

void CDocumentParametersChange::Redo()
{
    fDocument->ApplyParameters(fNew);
    if (!fApplied) {
        // Keep what the document really took (the sequencer's ranges, a first loop length's
        // tempo), so that every later Redo restores exactly that state.
        fNew = TDocumentParameters(*fDocument);
        fApplied = true;
    }
}

// The old record needs no read-back as the new one does: it was read from the document itself.
void CDocumentParametersChange::Undo() { fDocument->ApplyParameters(fOld); }

CDocumentEffectParametersChange::CDocumentEffectParametersChange(CTavorinDocument& document,
                                                                 const TDocumentEffectParameters& parameters)
    : fDocument(&document), fOld(document), fNew(parameters)
{}

void CDocumentEffectParametersChange::Redo()
{
    fDocument->ApplyEffectParameters(fNew);
    // The record read back after the first Redo replaces the requested one, so later Redos apply
    // what the document reported.
    if (!fApplied) {
        fNew = TDocumentEffectParameters(*fDocument);
        fApplied = true;
    }
}

void CDocumentEffectParametersChange::Undo() { fDocument->ApplyEffectParameters(fOld); }

CDocumentViewAndEditAttributesChange::CDocumentViewAndEditAttributesChange(CTavorinDocument& document,
                                                                           const TViewAndEditAttributes& attributes)
    : fDocument(&document), fOld(document), fNew(attributes)
{}

void CDocumentViewAndEditAttributesChange::Redo() { fDocument->ApplyViewAndEditAttributes(fNew); }

void CDocumentViewAndEditAttributesChange::Undo() { fDocument->ApplyViewAndEditAttributes(fOld); }

CSliceSequenceChange::CSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& sequence)
    : fDocument(&document), fSequence(std::move(sequence))
{
    // The holder must not be empty, as the sequence is used at once. Redo and Undo only swap and
    // never repeat this step.
    fSequence->UpdateSliceLengths();
}

CSliceSequenceChange::~CSliceSequenceChange() = default;

// Redo and Undo are the same swap: with A in the document and B held here, Redo leaves A here, and
// Undo puts A back and leaves B.
void CSliceSequenceChange::Redo() { fDocument->SwapSliceSequence(fSequence); }

void CSliceSequenceChange::Undo() { fDocument->SwapSliceSequence(fSequence); }

CWaveSampleChange::CWaveSampleChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                                     NSEngine::CWorkStop* stop)
    : fDocument(&document), fPending(std::move(sample)), fStop(stop)
{
    // A preview cut short by the stop is no preview: the change is not made.
    fPending->CreatePreview(stop);
    // The sample has already left the caller's holder, so a stop thrown here destroys it with the
    // unfinished change.
    if (stop)
        stop->EndIfStopped();
}

CWaveSampleChange::~CWaveSampleChange() = default;

void CWaveSampleChange::Redo()
{
    if (!fPending) {
        Exchange();
        return;
    }
    // Copied before the swap: if copying throws, the document is unchanged and the pending sample
    // is still here.
    auto saved = std::make_unique<CSavedWaveSample>(*fDocument->GetWaveSample());
    fDocument->SwapWaveSample(fPending, std::exchange(fStop, nullptr));
    // Whatever the swap left in the holder is dropped. An empty fPending also marks the first Redo
    // as done, which sends later calls to Exchange.
    fPending.reset();
    fSaved = std::move(saved);
}

void CWaveSampleChange::Exchange()
{
    // Both copies are made before the document is touched, so a failed allocation leaves the
    // document and fSaved as they were.
    std::unique_ptr<CABCWaveSample> fresh = fSaved->CreateSampleCopy();
    auto saved = std::make_unique<CSavedWaveSample>(*fDocument->GetWaveSample());
    fDocument->SwapWaveSample(fresh);
    fSaved = std::move(saved);
}

CWaveSampleAndSliceSequenceChange::CWaveSampleAndSliceSequenceChange(CTavorinDocument& document,
                                                                     std::unique_ptr<CABCWaveSample>& sample,
                                                                     std::unique_ptr<CSliceSequence>& sequence,
                                                                     NSEngine::CWorkStop* stop)
    : fDocument(&document), fPending(std::move(sample)), fSequence(std::move(sequence)), fStop(stop)
{
    // A preview cut short by the stop is no preview: the change is not made.
    fPending->CreatePreview(stop);
    if (stop)
        stop->EndIfStopped();
    fSequence->UpdateSliceLengths();
}

CWaveSampleAndSliceSequenceChange::~CWaveSampleAndSliceSequenceChange() = default;

void CWaveSampleAndSliceSequenceChange::Redo()
{
    if (!fPending) {
        Exchange();
        return;
    }
    auto saved = std::make_unique<CSavedWaveSample>(*fDocument->GetWaveSample());
    fDocument->SwapWaveSampleAndSliceSequence(fPending, fSequence, std::exchange(fStop, nullptr));
    fPending.reset();
    fSaved = std::move(saved);
}

void CWaveSampleAndSliceSequenceChange::Exchange()
{
    std::unique_ptr<CABCWaveSample> fresh = fSaved->CreateSampleCopy();
    auto saved = std::make_unique<CSavedWaveSample>(*fDocument->GetWaveSample());
    // Only the sample needs a copy: the swap leaves the outgoing sequence in fSequence, ready for
    // the next Exchange.
    fDocument->SwapWaveSampleAndSliceSequence(fresh, fSequence);
    fSaved = std::move(saved);
}

} // namespace NSTavorin
