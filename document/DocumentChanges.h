#pragma once
// The reversible changes of a loop document. A command builds one change per aspect it modifies,
// with the new state in it, and adds it to a change list, which applies it at once. Value changes
// hold the old and the new record; the slice-sequence change holds the sequence that is not in the
// document and exchanges it; the wave-sample changes keep a private copy of the sample that is not
// current, so the document's live sample is never shared with the undo history.
#include <memory>

#include "document/DocumentRecords.h"
#include "framework/UndoQueue.h"

class CABCWaveSample;
class CSliceSequence;

namespace NSEngine {
class CWorkStop;
}

namespace NSTavorin {

class CTavorinDocument;

// A full private copy of a wave sample.
class CSavedWaveSample
{
public:
    explicit CSavedWaveSample(const CABCWaveSample& sample);
    virtual ~CSavedWaveSample();
    CSavedWaveSample(const CSavedWaveSample&) = delete;
    CSavedWaveSample& operator=(const CSavedWaveSample&) = delete;

    // A further fresh copy, owned by the caller.
    std::unique_ptr<CABCWaveSample> CreateSampleCopy() const;
    const CABCWaveSample& GetSample() const { return *fSample; }

private:
    std::unique_ptr<CABCWaveSample> fSample;
};

class CDocumentParametersChange final : public NSUndoPackage::CABCChange
{
public:
    CDocumentParametersChange(CTavorinDocument& document, const TDocumentParameters& parameters);
    void Redo() override;
    void Undo() override;

private:
    CTavorinDocument* fDocument;
    TDocumentParameters fOld;
    TDocumentParameters fNew;
    bool fApplied{false};
};

class CDocumentEffectParametersChange final : public NSUndoPackage::CABCChange
{
public:
    CDocumentEffectParametersChange(CTavorinDocument& document, const TDocumentEffectParameters& parameters);
    void Redo() override;
    void Undo() override;

private:
    CTavorinDocument* fDocument;
    TDocumentEffectParameters fOld;
    TDocumentEffectParameters fNew;
    bool fApplied{false};
};

class CDocumentViewAndEditAttributesChange final : public NSUndoPackage::CABCChange
{
public:
    CDocumentViewAndEditAttributesChange(CTavorinDocument& document, const TViewAndEditAttributes& attributes);
    void Redo() override;
    void Undo() override;

private:
    CTavorinDocument* fDocument;
    TViewAndEditAttributes fOld;
    TViewAndEditAttributes fNew;
};

class CSliceSequenceChange final : public NSUndoPackage::CABCChange
{
public:
    // Takes the sequence out of the holder and works out its slice lengths.
    CSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& sequence);
    ~CSliceSequenceChange() override;
    void Redo() override;
    void Undo() override;

private:
    CTavorinDocument* fDocument;
    std::unique_ptr<CSliceSequence> fSequence; // the sequence not in the document
};

class CWaveSampleChange final : public NSUndoPackage::CABCChange
{
public:
    // Takes the sample out of the holder and builds its peak preview. The stop of the command that
    // makes it (not owned; it must outlive the first Redo) may end the construction and the first
    // Redo with XAbort until the document's exchange, before the document changed.
    CWaveSampleChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                      NSEngine::CWorkStop* stop = nullptr);
    ~CWaveSampleChange() override;
    void Redo() override;
    void Undo() override { Exchange(); }

private:
    void Exchange();

    CTavorinDocument* fDocument;
    std::unique_ptr<CABCWaveSample> fPending; // the new sample until the first Redo
    std::unique_ptr<CSavedWaveSample> fSaved; // the state that is not current, after the first Redo
    NSEngine::CWorkStop* fStop;               // until the first Redo
};

class CWaveSampleAndSliceSequenceChange final : public NSUndoPackage::CABCChange
{
public:
    // The stop as the wave-sample change's.
    CWaveSampleAndSliceSequenceChange(CTavorinDocument& document, std::unique_ptr<CABCWaveSample>& sample,
                                      std::unique_ptr<CSliceSequence>& sequence, NSEngine::CWorkStop* stop = nullptr);
    ~CWaveSampleAndSliceSequenceChange() override;
    void Redo() override;
    void Undo() override { Exchange(); }

private:
    void Exchange();

    CTavorinDocument* fDocument;
    std::unique_ptr<CABCWaveSample> fPending;
    std::unique_ptr<CSavedWaveSample> fSaved;
    std::unique_ptr<CSliceSequence> fSequence;
    NSEngine::CWorkStop* fStop;
};

} // namespace NSTavorin
