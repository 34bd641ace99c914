#pragma once
// The model of one open loop: the wave sample, the slice sequence that cuts it, the sequencer that
// plays it, the document's own settings, the undo history, a drawing overview of the audio and a
// cache of the export size. Changes arrive only through change objects that commands commit; the
// document records which aspects changed and tells its listeners in one batch per command.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentRecords.h"
#include "engine/CAudioCardManager.h"
#include "engine/CSampleFrames.h"
#include "engine/CTavorinSequencer.h"
#include "engine/CWavePlayer.h"
#include "engine/LargeBuffer.h"
#include "framework/UndoQueue.h"
#include "libs/arkel/Arkel.h"

class CABCWaveSample;
class CExporter;
class CSliceSequence;

namespace NSEngine {
class CWorkStop;
}

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

class CExportSizeCache;
class IDocumentListener;

class CTavorinDocument : public IAudioCardManagerListener, public IWavePlayerListener
{
public:
    enum EPlayMode : uint32_t {
        kStopped = 0,
        kPlayingLoop = 1,
        kPlayingCurrentSlice = 2,
        kPlayingPreviousSlice = 3,
        kPlayingSliceAndMovingOn = 4,
        kPlayingSliceAt = 5
    };
    static constexpr uint64_t kUndoLimit = 10;
    static constexpr int32_t kOverviewBlockFrames = 256;

    using TSampleHolder = std::unique_ptr<CABCWaveSample>;
    using TSliceHolder = std::unique_ptr<CSliceSequence>;
    struct TMinMax
    {
        float fMin;
        float fMax;
    };
    using TOverview = std::vector<TMinMax, NSEngine::TLargeAllocator<TMinMax>>;

    // A document whose slices come from analysis; also the blank document. Both constructors take
    // the sample out of the holder, which is left empty. Made as part of longer work (an opening),
    // they look at that work's stop all along and end with XAbort once it says so.
    CTavorinDocument(TSampleHolder& sample, const std::u16string& name, bool isBlank,
                     NSEngine::CWorkStop* partOf = nullptr);
    // A document for an opened loop file: slices and settings come from the file's media.
    CTavorinDocument(TSampleHolder& sample, const std::u16string& name, NSTrasko::CMedia& loopFileMedia,
                     NSEngine::CWorkStop* partOf = nullptr);
    CTavorinDocument(const CTavorinDocument&) = delete;
    CTavorinDocument& operator=(const CTavorinDocument&) = delete;
    virtual ~CTavorinDocument();

    // ---- Listeners and notification
    void AddListener(IDocumentListener* listener);
    void RemoveListener(IDocumentListener* listener);
    void NotifyListeners();
    void NotifyPlayPositionChanged();

    // ---- Undo
    // The changes were applied as they were added; an empty merge key stands for the name.
    void CommitUndoStep(NSUndoPackage::CChangeList& changes, const std::u16string& name,
                        const std::u16string& mergeKey);
    // Keeps the changes applied without an undo step.
    void AcceptChanges(NSUndoPackage::CChangeList& changes);
    void Undo();
    void Redo();
    bool CanUndo() const { return fUndoQueue.CanUndo(); }
    bool CanRedo() const { return fUndoQueue.CanRedo(); }
    // The steps Undo can take back, at most the undo limit.
    uint64_t GetUndoStepCount() const { return fUndoQueue.GetCurrentIndex() - fUndoQueue.GetFirstIndex(); }
    std::u16string GetUndoStepName() const;
    std::u16string GetRedoStepName() const;
    void StopUndoMerging() { fUndoQueue.ClearPendingName(); }

    // ---- Change targets, called by the change classes only. They raise the pending flags of
    // what changed; listeners hear of it when the command commits.
    void ApplyParameters(const TDocumentParameters& parameters);
    void ApplyEffectParameters(const TDocumentEffectParameters& parameters);
    void ApplyViewAndEditAttributes(const TViewAndEditAttributes& attributes);
    // Each exchanges the document's object with the holder's. A stop given ends a sample's
    // exchange with XAbort while its overview is made, before anything changed; the exchange itself
    // is the stop's point of no return.
    void SwapSliceSequence(TSliceHolder& sequence);
    void SwapWaveSample(TSampleHolder& sample, NSEngine::CWorkStop* stop = nullptr);
    void SwapWaveSampleAndSliceSequence(TSampleHolder& sample, TSliceHolder& sequence,
                                        NSEngine::CWorkStop* stop = nullptr);

    // ---- File association and title
    // The document's file: its folder and name; the file's contents decide whether it is a loop
    // file of the program's own format, which is saved in place (anything else needs Save As).
    void SetFile(const NSArkel::IFileSpec& file);
    // After a save to the file: the document counts as unmodified at the current step.
    void MarkSaved(const NSArkel::IFileSpec& file);
    void MarkSavedPosition();
    bool HasFile() const { return fHasFile; }
    bool IsLoopFile() const { return fIsLoopFile; }
    bool NeedsSaveAs() const { return !fHasFile || !fIsLoopFile; }
    bool IsModified() const;
    bool IsBlank() const { return fIsBlank; }
    // The file name with its extension, made valid as a file name.
    const std::u16string& GetName() const { return fName; }
    // The name without its extension, as the user is shown it (each byte that is no text as
    // U+FFFD, control characters escaped).
    std::u16string GetTitle() const;
    // Null without a file.
    std::shared_ptr<NSArkel::IDirSpec> GetFileDirectory() const { return fDirectory; }
    std::shared_ptr<NSArkel::IFileSpec> GetFile() const;

    // ---- Transport
    void PlayLoop();
    void PlayCurrentSlice();
    void PlayPreviousSlice();
    void PlayCurrentSliceAndMoveToNext();
    void PlaySliceAt(uint32_t frame);
    void StopPlaying();
    void MoveToNextSlice();
    void MoveToPreviousSlice();
    void MoveToLoopStart();
    void MoveToLoopEnd();
    void SetPlayPosition(uint32_t frame);
    bool IsPlaying() const { return fPlayMode != kStopped; }
    bool IsLoopPlaying() const { return fPlayMode == kPlayingLoop; }
    bool IsSlicePlaying() const { return fPlayMode == kPlayingCurrentSlice || fPlayMode == kPlayingSliceAt; }
    bool IsPlayingPreviousSlice() const { return fPlayMode == kPlayingPreviousSlice; }
    bool IsPlayingSliceAndMovingOn() const { return fPlayMode == kPlayingSliceAndMovingOn; }
    uint32_t GetPlayMode() const { return fPlayMode; }
    uint32_t GetPlayPosition();
    // The start of the play-list entry that holds the frame; the frame itself when nothing plays.
    uint32_t GetSliceStartAt(uint32_t frame) const;
    bool HasSlicePoints() const { return fSequencer.HasSlicesToPlay(); }

    // ---- Audio output callbacks
    void AudioCardChanged() override;
    void PlaybackStopped() override;
    void PlaybackStarted() override;

    // ---- Parameters (16-bit sequencer values sign-extended)
    // The export flag itself: true when every slice is exported as a sample of its own.
    bool IsExportAsOneSample() const { return fExportSlicesSeparately; }
    bool IsSilenceSelected() const { return fSequencer.GetSilenceSelected(); }
    bool IsPreviewOn() const { return fSequencer.GetPreviewEnabled(); }
    void GetTimeSignature(uint32_t* numerator, uint32_t* denominator) const;
    uint32_t GetLoopLengthBars() const { return fSequencer.GetBars(); }
    uint32_t GetLoopLengthBeats() const { return fSequencer.GetBeats(); }
    int32_t GetPitch() const { return fSequencer.GetPitch(); }
    int32_t GetProcessingGain() const { return fSequencer.GetGain(); }
    uint32_t GetPreviewTempo() const { return fSequencer.GetTempo(); }
    bool IsEnvelopeOn() const { return fSequencer.GetEnvelopeEnabled(); }
    int32_t GetEnvelopeAttack() const { return fSequencer.GetEnvelopeAttack(); }
    int32_t GetEnvelopeDecay() const { return fSequencer.GetEnvelopeDecay(); }
    int32_t GetEnvelopeStretch() const { return fSequencer.GetEnvelopeStretch(); }
    bool IsTransientShaperOn() const { return fSequencer.GetTransientShaperEnabled(); }
    int32_t GetTransientShaperThreshold() const { return fSequencer.GetTransientShaperThreshold(); }
    int32_t GetTransientShaperRatio() const { return fSequencer.GetTransientShaperRatio(); }
    int32_t GetTransientShaperAttack() const { return fSequencer.GetTransientShaperAttack(); }
    int32_t GetTransientShaperRelease() const { return fSequencer.GetTransientShaperRelease(); }
    bool IsEqualizerOn() const { return fSequencer.GetEqualizerEnabled(); }
    int32_t GetEqualizerLowCut() const { return fSequencer.GetEqualizerLowCut(); }
    int32_t GetEqualizerLowFreq() const { return fSequencer.GetEqualizerLowFreq(); }
    int32_t GetEqualizerLowQ() const { return fSequencer.GetEqualizerLowQ(); }
    int32_t GetEqualizerLowGain() const { return fSequencer.GetEqualizerLowGain(); }
    int32_t GetEqualizerHighFreq() const { return fSequencer.GetEqualizerHighFreq(); }
    int32_t GetEqualizerHighQ() const { return fSequencer.GetEqualizerHighQ(); }
    int32_t GetEqualizerHighGain() const { return fSequencer.GetEqualizerHighGain(); }
    int32_t GetEqualizerHighCut() const { return fSequencer.GetEqualizerHighCut(); }
    bool IsPreviewActive() const { return fSequencer.IsPreviewActive(); }
    // The loop's own tempo from the locators, the rate and the length (1/1000 BPM).
    uint32_t GetOriginalTempo() const { return fSequencer.CalcLoopTempo(); }
    bool IsPreviewTempoChosen() const { return fPreviewTempoChosen; }
    // The one bar of the one-bar start, while no length was given since: the program's first guess.
    bool IsLoopLengthGuessed() const { return fLoopLengthGuessed; }
    double GetFramesPerBeat() const;
    uint32_t GetLeftLocator() const;
    uint32_t GetRightLocator() const;
    int32_t GetSensitivity() const;
    int32_t GetGateSensitivity() const;

    // ---- Owned objects and drawing copies
    CABCWaveSample* GetWaveSample() const { return fWaveSample.get(); }
    CSliceSequence* GetSliceSequence() const { return fSliceSequence.get(); }
    const CTavorinSequencer& GetSequencer() const { return fSequencer; }
    // The audio in -1..1, read from the sample's own integers. The object stays the same for the
    // document's life and follows each change of the sample at once, so drawing never reads a
    // sample that is gone.
    const CSampleFrames& GetDisplaySamples() const;
    // One (min, max) pair per 256 frames; stereo: the left pair, then the right pair of each block.
    const TOverview& GetOverview() const { return fOverview; }
    bool HasSelectedSlices() const;
    bool HasVisibleSlices() const;

    // ---- View and edit attributes, window geometry (the setters notify nobody)
    uint32_t GetRulerUnits() const { return fViewAndEditAttributes.GetRulerUnits(); }
    uint32_t GetEditTool() const { return fViewAndEditAttributes.GetEditTool(); }
    uint32_t GetWindowWidth() const { return fWindowWidth; }
    uint32_t GetWindowHeight() const { return fWindowHeight; }
    bool IsWindowZoomed() const { return fWindowZoomed; }
    void SetWindowSize(uint32_t width, uint32_t height);
    void SetWindowZoomed(bool zoomed) { fWindowZoomed = zoomed; }

    // ---- Export size and meters
    uint32_t GetExportItemCount();
    uint32_t GetExportSampleCount();
    uint32_t GetShownExportItemCount();
    uint32_t GetShownExportSampleCount();
    void MarkExportSizeDirty();
    CExportSizeCache& GetExportSizeCache() { return *fExportSizeCache; }
    // An exporter over the sequencer with the export flag and the crop-to-loop preference.
    std::unique_ptr<CExporter> CreateExporter() const;
    float TakeOutputPeakLeft();
    float TakeOutputPeakRight();
    bool TakeOutputClip();
    float TakeTransientShaperMinGain() { return fSequencer.TakeTransientShaperMinGain(); }
    float TakeTransientShaperMaxGain() { return fSequencer.TakeTransientShaperMaxGain(); }

private:
    struct TPendingChanges
    {
        bool fParameters{true};
        bool fSlices{true};
        bool fWaveSample{true};
        bool fViewAndEditAttributes{true};
        bool fUndoHistory{true};
        bool fPlayPosition{true};
        bool fTitle{true};
    };

    void ConstructFromSample(const std::u16string& name, TOverview overview);
    void SetUpAfterLoad();
    // The overview; one stopped on the way is cut short.
    static TOverview MakeOverview(const CABCWaveSample& sample, NSEngine::CWorkStop* stop = nullptr);
    void RefreshDisplaySamples();
    void StartPlayer(EPlayMode mode);
    template <typename TFunction>
    void MoveAndNotify(TFunction move);
    void CleanUpFailedConstruction();
    bool FollowLoopTempo();

    bool fModifiedCache{false};
    std::u16string fTitleCache;
    NSUndoPackage::CUndoQueue fUndoQueue{kUndoLimit};
    int64_t fSavedUndoIndex{0}; // -1 once the saved state can no longer be reached
    bool fHasFile{false};
    bool fIsLoopFile{false};
    bool fIsBlank{false};
    std::shared_ptr<NSArkel::IDirSpec> fDirectory;
    std::u16string fName;
    std::vector<IDocumentListener*> fListeners;
    TSampleHolder fWaveSample;
    // Reads the current sample's own integers; replaced with the sample.
    mutable CSampleFrames fDisplaySamples;
    mutable bool fDisplaySamplesValid{false};
    TOverview fOverview;
    TSliceHolder fSliceSequence;
    CTavorinSequencer fSequencer;
    TViewAndEditAttributes fViewAndEditAttributes;
    bool fExportSlicesSeparately{true};
    std::unique_ptr<CExportSizeCache> fExportSizeCache;
    // Set once a preview tempo was chosen (the tempo knob or field, a loop file's stored tempo);
    // until then the preview tempo follows the loop's own, which an export renders at.
    bool fPreviewTempoChosen{false};
    bool fLoopLengthGuessed{false};
    EPlayMode fPlayMode{kStopped};
    TPendingChanges fPending;
    uint32_t fWindowWidth{0};
    uint32_t fWindowHeight{0};
    bool fWindowZoomed{false};
};

} // namespace NSTavorin
