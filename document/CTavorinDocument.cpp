/*
 * Keeps one open loop together: the wave sample, the slices cut from it, the sequencer that plays
 * them, the undo queue and the drawing overview. Both constructors build an overview, set up
 * defaults through SetUpAfterLoad, and then take the slices either from an analysis or from a loop
 * file. Later edits arrive through the Apply and Swap methods, which change the state and set
 * flags in fPending; NotifyListeners then hands those flags to the listeners and clears them. The
 * sequencer holds plain pointers to the sample and the slice sequence, so whoever replaces either
 * must pass the new pointer on before the old object goes away.
 */
#include "document/CTavorinDocument.h"

#include <algorithm>
#include <utility>

#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "document/CExportSizeCache.h"
#include "document/CSoundFileReader.h"
#include "document/DocumentHost.h"
#include "document/IDocumentListener.h"
#include "document/LoopFileAccess.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"
#include "engine/RangesAtOnce.h"
#include "engine/WorkStop.h"

namespace NSTavorin {
namespace {

// Keeps a tempo calculated from the loop length inside the sequencer's range. A very short or very
// long stretch taken as one bar can give a figure outside it.
uint32_t ClampTempo(uint32_t tempo)
{
    return NSEngine::Clamp(tempo, CTavorinSequencer::kMinTempo, CTavorinSequencer::kMaxTempo);
}

// The name as the file library makes it valid. Names too long for its name buffer are cut
// first, never inside a surrogate pair.
std::u16string MakeValidName(const std::u16string& name)
{
    // The buffer starts as all zeros and at most kNameBufferUnits - 1 units are copied into it, so
    // a terminator is present whatever the length of the name.
    std::u16string buffer(NSArkel::kNameBufferUnits, u'\0');
    size_t length = std::min(name.size(), NSArkel::kNameBufferUnits - 1);
    // Applies when the name was really cut. A last kept unit from 0xD800 to 0xDBFF is the first
    // half of a pair whose second half fell off, so it is dropped too.
    if (length < name.size() && length > 0 && name[length - 1] >= 0xD800 && name[length - 1] < 0xDC00)
        --length;
    std::copy_n(name.data(), length, buffer.data());
    NSArkelSupport::ThrowIfArkelFailure(NSArkelSupport::GetArkel()->MakeValidFileName(buffer.data()));
    // The library edits the name in place and may change its length, so the length is counted anew
    // up to the terminator.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

} // namespace

// ---- Construction

namespace {

// The opening this document is part of was stopped: the document is not made.
void EndIfStopped(NSEngine::CWorkStop* partOf)
{
    // A null pointer means that the document is not made as part of work that can be stopped.
    if (partOf)
        partOf->EndIfStopped();
}

} // namespace

// Makes a document from plain audio, finding the slices by analysis. The sample is moved out of
// the caller's holder before the body runs, and a failure does not hand it back.
CTavorinDocument::CTavorinDocument(TSampleHolder& sample, const std::u16string& name, bool isBlank,
                                   NSEngine::CWorkStop* partOf)
    : fIsBlank(isBlank), fWaveSample(std::move(sample)), fSequencer(fWaveSample.get())
{
    try {
        CBusyCursor busy;
        // The slices are found on this thread (which services the analysis's progress window)
        // while the overview and the preview are made on others.
        CSliceSequence found(fWaveSample.get());
        TOverview overview;
        // The two parts write to different things: part 0 fills the local slice sequence, part 1
        // the overview and the sample's preview. Keep it so when adding work here, as they run at
        // the same time.
        NSEngine::DoRangesAtOnce(
            2,
            [&](int32_t part) {
                if (part == 0) {
                    found.Analyze(partOf);
                    return;
                }
                // Part 1 keeps to objects that outlive the call: the overview is a local of the
                // constructor, and the preview is stored in the sample.
                overview = MakeOverview(*fWaveSample, partOf);
                if (!fWaveSample->HasPreview())
                    fWaveSample->CreatePreview(partOf);
            },
            [&] {
                if (partOf)
                    partOf->Check();
            });
        // MakeOverview does not throw when stopped but returns an empty or partly filled overview.
        // This check throws before such a result can be used.
        EndIfStopped(partOf);
        // This makes the document's own slice sequence and gives its address to the sequencer. The
        // analysed slices are then assigned into that object instead of replacing it, so the
        // sequencer's pointer stays good.
        ConstructFromSample(name, std::move(overview));
        *fSliceSequence = found;
        // The slice lengths are brought up to date before the play list is rebuilt from the
        // slices. The play list made here takes in the bar count and preview state that
        // SetUpAfterLoad has set.
        fSliceSequence->UpdateSliceLengths();
        fSequencer.RebuildPlayList();
        fSequencer.ResetEffects();
        EndIfStopped(partOf);
        // Registering comes last, when the sequencer is complete, because AudioCardChanged changes
        // its rate and resets its effects.
        GetDocumentHost().AddAudioCardListener(*this);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the listener must
        // be taken off the host's list here.
        CleanUpFailedConstruction();
        throw;
    }
}

// Makes a document from a loop file whose audio was read already. No analysis runs: slices,
// sequencer settings and window state come from the file.
CTavorinDocument::CTavorinDocument(TSampleHolder& sample, const std::u16string& name, NSTrasko::CMedia& loopFileMedia,
                                   NSEngine::CWorkStop* partOf)
    : fWaveSample(std::move(sample)), fSequencer(fWaveSample.get())
{
    try {
        CBusyCursor busy;
        TOverview overview = MakeOverview(*fWaveSample, partOf);
        if (!fWaveSample->HasPreview())
            fWaveSample->CreatePreview(partOf);
        EndIfStopped(partOf);
        ConstructFromSample(name, std::move(overview));
        // Reading the file comes after ConstructFromSample on purpose. That call sets the default
        // length, tempo and an empty slice sequence, which would otherwise overwrite what the file
        // stores.
        TLoopFileDocumentSettings settings;
        ReadLoopFileIntoDocument(loopFileMedia, *fSliceSequence, fSequencer, settings);
        fExportSlicesSeparately = settings.fExportSlicesSeparately;
        fViewAndEditAttributes.SetRulerUnits(settings.fRulerUnits);
        fViewAndEditAttributes.SetEditTool(settings.fEditTool);
        fWindowWidth = settings.fWindowWidth;
        fWindowHeight = settings.fWindowHeight;
        fWindowZoomed = settings.fWindowZoomed;
        // A tempo the file stores for a loop with a length is the user's choice and stays.
        fPreviewTempoChosen = settings.fStoresPreviewTempo && (fSequencer.GetBars() != 0 || fSequencer.GetBeats() != 0);
        fLoopLengthGuessed = false; // the file's own length
        fSequencer.RebuildPlayList();
        fSequencer.ResetEffects();
        EndIfStopped(partOf);
        GetDocumentHost().AddAudioCardListener(*this);
    } catch (...) {
        CleanUpFailedConstruction();
        throw;
    }
}

// The part both constructors share. The undo index of this moment is noted as the saved one, so a
// later step, or undoing back to here, can be told apart by comparing indexes.
void CTavorinDocument::ConstructFromSample(const std::u16string& name, TOverview overview)
{
    fSavedUndoIndex = static_cast<int64_t>(fUndoQueue.GetCurrentIndex());
    fOverview = std::move(overview);
    fName = MakeValidName(name);
    SetUpAfterLoad();
}

// Also runs when construction failed before the document was registered. Exceptions are swallowed,
// since one leaving from here would replace the one the constructor is about to throw again.
void CTavorinDocument::CleanUpFailedConstruction()
{
    try {
        GetDocumentHost().RemoveAudioCardListener(*this);
    } catch (...) {}
}

// Brings the sequencer to its defaults around a new, empty slice sequence. The callers fill in the
// slices afterwards and must rebuild the play list themselves.
void CTavorinDocument::SetUpAfterLoad()
{
    if (!fWaveSample->HasPreview())
        fWaveSample->CreatePreview();
    fSequencer.SetOutputSampleRate(GetDocumentHost().GetOutputSampleRate());
    auto sequence = std::make_unique<CSliceSequence>(fWaveSample.get());
    fSliceSequence = std::move(sequence);
    fSequencer.SetSliceSequence(fSliceSequence.get());
    // One bar is the program's first guess at the length, not a tempo the user chose: the preview
    // tempo follows the loop as its length is corrected.
    if (GetDocumentHost().IsDefaultBarsToOne()) {
        // The length is set before CalcLoopTempo is asked, since the tempo of a loop follows from
        // its length in bars and beats.
        fSequencer.SetBars(1);
        fSequencer.SetTempo(ClampTempo(fSequencer.CalcLoopTempo()));
        fSequencer.SetPreviewEnabled(true);
        fPreviewTempoChosen = false;
        fLoopLengthGuessed = true;
    } else {
        // Without a length the loop has no tempo of its own, and FollowLoopTempo leaves the
        // preview tempo alone until bars or beats are given.
        fSequencer.SetBars(0);
        fLoopLengthGuessed = false;
    }
    // The cache is given the address of fExportSlicesSeparately, not its value at this moment.
    // MarkExportSizeDirty uses the cache without a null check, so nothing that calls it may run
    // before this line.
    fExportSizeCache = std::make_unique<CExportSizeCache>(fSequencer, &fExportSlicesSeparately);
}

// Playback is stopped first, while the sequencer that the host plays still exists. Each step has
// its own try block: a failure in one must neither skip the next nor leave the destructor.
CTavorinDocument::~CTavorinDocument()
{
    try {
        if (fPlayMode != kStopped)
            GetDocumentHost().StopPlayer();
    } catch (...) {}
    try {
        GetDocumentHost().RemoveAudioCardListener(*this);
    } catch (...) {}
    try {
        if (fHasFile)
            GetDocumentHost().AddRecentDocument(*GetFile());
    } catch (...) {}
}

// ---- Drawing copies

namespace {

// The overview of a long sample is made in ranges at once of at least this many frames.
constexpr int64_t kShortestOverviewRange = int64_t{1} << 20;

// The extremes of one block of stored integers (a plain loop, which vectorises).
template <typename TValue>
std::pair<int32_t, int32_t> Extremes(const TValue* values, int32_t count)
{
    // Needs at least one value, as the first one is read before the loop. ChannelExtremes keeps to
    // this, because its offset stays below the number of frames in the run.
    TValue lo = values[0], hi = values[0];
    for (int32_t i = 1; i < count; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    return {lo, hi};
}

// The extremes of every block of one channel in frames [begin, end), read in long runs.
template <typename TValue, typename TRead>
void ChannelExtremes(int32_t begin, int32_t end, int32_t channel, int32_t channels, float scale, TRead read,
                     CTavorinDocument::TOverview& overview, NSEngine::CWorkStop* stop)
{
    constexpr int32_t kBlock = CTavorinDocument::kOverviewBlockFrames;
    // A run is 16 whole blocks, so a block is not split between two reads, and the buffer is small
    // enough to live on the stack.
    constexpr int32_t kRunFrames = 16 * kBlock;
    TValue run[kRunFrames];
    for (int32_t first = begin; first < end; first += kRunFrames) {
        // The stop is looked at once per run. The blocks not reached keep their starting values,
        // so the overview must be thrown away after a stop.
        if (NSEngine::CheckWork(stop))
            return;
        const int32_t count = std::min(kRunFrames, end - first);
        read(first, count, run);
        for (int32_t offset = 0; offset < count; offset += kBlock) {
            const auto [lo, hi] = Extremes(run + offset, std::min(kBlock, count - offset));
            // The channels of a block lie side by side and channel numbers start at 1. In a stereo
            // sample, channel 2 of block 3 goes to 3 * 2 + 2 - 1 = 7.
            CTavorinDocument::TMinMax& pair =
                overview[static_cast<size_t>((first + offset) / kBlock) * channels + channel - 1];
            pair.fMin = std::min(pair.fMin, static_cast<float>(lo) * scale);
            pair.fMax = std::max(pair.fMax, static_cast<float>(hi) * scale);
        }
    }
}

} // namespace

// Makes one pair of extremes per block and channel, for drawing without going through all frames.
// After a stop the result is empty or incomplete, and the caller has to ask the stop before using
// it, as the constructors and SwapWaveSampleAndSliceSequence do.
CTavorinDocument::TOverview CTavorinDocument::MakeOverview(const CABCWaveSample& sample, NSEngine::CWorkStop* stop)
{
    // Nothing is made (nor its memory taken) for work that was stopped already.
    if (stop && stop->Check())
        return {};
    // A negative frame count is taken as zero, which gives an empty overview.
    const int32_t frames = std::max(sample.GetFrameCount(), 0);
    const int32_t channels = sample.IsStereo() ? 2 : 1;
    // Rounds up so that a last, shorter block gets its own entry: three full blocks and one frame
    // make four blocks.
    const int32_t blocks = (frames + kOverviewBlockFrames - 1) / kOverviewBlockFrames;
    // The pairs start the wrong way round, with the minimum at the top of the scale and the
    // maximum at the bottom, so the first extremes merged in replace both.
    TOverview overview(static_cast<size_t>(blocks) * channels, TMinMax{1.0f, -1.0f});
    // The extremes are found on the stored integers and scaled once per block: the same values as
    // the scaled samples give, since the scale keeps their order. A long sample is cut into
    // ranges of whole runs worked on at once.
    const int32_t ranges = NSEngine::CountRangesAtOnce(frames, kShortestOverviewRange);
    NSEngine::DoRangesAtOnce(
        ranges,
        [&](int32_t range) {
            // The same length as a run in ChannelExtremes. With range borders on whole runs, two
            // ranges do not write to the same block, and the shared overview needs no lock.
            constexpr int64_t kGrain = 16 * kOverviewBlockFrames;
            const auto begin = static_cast<int32_t>(NSEngine::RangeStart(frames, ranges, range, kGrain));
            const auto end = static_cast<int32_t>(NSEngine::RangeStart(frames, ranges, range + 1, kGrain));
            for (int32_t channel = 1; channel <= channels; ++channel) {
                // The scales map full range to -1 up to just below 1: in 16 bits -32768 gives -1.0
                // and 32767 about 0.99997. Any other bit depth is read as 24-bit values and
                // divided by 8388608.
                if (sample.GetBitDepth() == 16)
                    ChannelExtremes<int16_t>(
                        begin, end, channel, channels, 1.0f / 32768.0f,
                        [&](int32_t first, int32_t count, int16_t* to) {
                            sample.ReadInt16Run(first, count, to, channel);
                        },
                        overview, stop);
                else
                    ChannelExtremes<int32_t>(
                        begin, end, channel, channels, 1.0f / 8388608.0f,
                        [&](int32_t first, int32_t count, int32_t* to) {
                            sample.ReadInt24Run(first, count, to, channel);
                        },
                        overview, stop);
            }
        },
        [&] {
            if (stop)
                stop->Check();
        });
    return overview;
}

// Makes the copy at once, whether or not an earlier one is still marked valid. It is needed after
// a sample swap, when the copy holds the previous audio.
void CTavorinDocument::RefreshDisplaySamples()
{
    fDisplaySamples = CSampleFrames(*fWaveSample);
    fDisplaySamplesValid = true;
}

// Makes the copy on first use, so a document whose samples are not asked for does not pay for it.
// The reference stays the same object, but its contents change with the next
// RefreshDisplaySamples.
const CSampleFrames& CTavorinDocument::GetDisplaySamples() const
{
    if (!fDisplaySamplesValid) {
        fDisplaySamples = CSampleFrames(*fWaveSample);
        fDisplaySamplesValid = true;
    }
    return fDisplaySamples;
}

// ---- Listeners

void CTavorinDocument::AddListener(IDocumentListener* listener) { fListeners.push_back(listener); }

// Takes away one entry. A listener added twice is told twice and has to be removed twice; one that
// is not in the list is ignored.
void CTavorinDocument::RemoveListener(IDocumentListener* listener)
{
    auto it = std::find(fListeners.begin(), fListeners.end(), listener);
    if (it != fListeners.end())
        fListeners.erase(it);
}

// Sends everything gathered in fPending since the last call. Changes of the title and of the
// modified state are found by comparing with cached values, so the methods that cause them need
// not flag them.
void CTavorinDocument::NotifyListeners()
{
    bool titleChanged = fPending.fTitle;
    const bool modified = IsModified();
    if (modified != fModifiedCache) {
        fModifiedCache = modified;
        titleChanged = true;
    }
    std::u16string title = GetTitle();
    if (NSTextPackage::CompareText(title, fTitleCache) != NSTextPackage::kCompare_Equal) {
        fTitleCache.swap(title);
        titleChanged = true;
    }
    // The flags are copied and cleared before any listener is called. If a listener changes the
    // document, its new flags go into a clean fPending and are not mixed up with this round or
    // wiped at the end of it.
    const TPendingChanges pending = fPending;
    fPending = TPendingChanges{false, false, false, false, false, false, false};

    // A listener may add or remove listeners while it is told: one removed is not told any more,
    // one added hears of the next change.
    const std::vector<IDocumentListener*> listeners = fListeners;
    for (IDocumentListener* listener : listeners) {
        // Looks the listener up before each single call, not once per listener, because its own
        // previous callback may have removed it and the pointer may no longer be valid.
        auto call = [&](void (IDocumentListener::*slot)()) {
            if (std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
                return;
            // A listener that throws must not keep the others from being told.
            try {
                (listener->*slot)();
            } catch (...) {}
        };
        if (pending.fParameters)
            call(&IDocumentListener::ParametersChanged);
        if (pending.fSlices)
            call(&IDocumentListener::SlicesChanged);
        if (pending.fWaveSample)
            call(&IDocumentListener::WaveSampleChanged);
        if (pending.fViewAndEditAttributes)
            call(&IDocumentListener::ViewAndEditAttributesChanged);
        if (pending.fUndoHistory)
            call(&IDocumentListener::UndoHistoryChanged);
        if (titleChanged)
            call(&IDocumentListener::TitleChanged);
        if (pending.fPlayPosition)
            call(&IDocumentListener::PlayPositionChanged);
    }
}

// Tells the play position alone and leaves fPending untouched, so playback does not send out flags
// of a change that is still being put together.
void CTavorinDocument::NotifyPlayPositionChanged()
{
    const std::vector<IDocumentListener*> listeners = fListeners;
    for (IDocumentListener* listener : listeners) {
        if (std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
            continue;
        try {
            listener->PlayPositionChanged();
        } catch (...) {}
    }
}

// ---- Undo

void CTavorinDocument::CommitUndoStep(NSUndoPackage::CChangeList& changes, const std::u16string& name,
                                      const std::u16string& mergeKey)
{
    // A step that discards the redo part where the saved state lay makes that state unreachable.
    if (!changes.GetChanges().empty() && fSavedUndoIndex > static_cast<int64_t>(fUndoQueue.GetCurrentIndex()))
        fSavedUndoIndex = -1;
    // The saved index is compared before this call because submitting moves the current index.
    // With the state saved at 5 and undone to 3, two new steps could reach 5 again and pass for
    // the saved state; the -1 set above prevents that. An empty merge key is replaced by the
    // step's name.
    fUndoQueue.Submit(changes, name, mergeKey.empty() ? name : mergeKey);
    fPending.fUndoHistory = true;
    NotifyListeners();
}

// Empties the list without submitting it, so no undo step arises and the saved index stays as it
// is. The listeners still hear of the flags already set.
void CTavorinDocument::AcceptChanges(NSUndoPackage::CChangeList& changes)
{
    changes.Clear();
    NotifyListeners();
}

// The listeners are told after the move is complete, with the undo history flag added to whatever
// flags the move itself has set.
void CTavorinDocument::Undo()
{
    if (!CanUndo())
        return;
    fUndoQueue.MoveTo(fUndoQueue.GetCurrentIndex() - 1);
    fPending.fUndoHistory = true;
    NotifyListeners();
}

void CTavorinDocument::Redo()
{
    if (!CanRedo())
        return;
    fUndoQueue.MoveTo(fUndoQueue.GetCurrentIndex() + 1);
    fPending.fUndoHistory = true;
    NotifyListeners();
}

// The list of names starts at the queue's first index, which need not be 0. With first index 10
// and current index 13, the step to undo is names[2].
std::u16string CTavorinDocument::GetUndoStepName() const
{
    if (!CanUndo())
        return {};
    const std::vector<std::u16string> names = fUndoQueue.GetStepNames();
    return names[static_cast<size_t>(fUndoQueue.GetCurrentIndex() - 1 - fUndoQueue.GetFirstIndex())];
}

// The step to redo starts at the current index, one place after the one to undo: with first index
// 10 and current index 13 it is names[3].
std::u16string CTavorinDocument::GetRedoStepName() const
{
    if (!CanRedo())
        return {};
    const std::vector<std::u16string> names = fUndoQueue.GetStepNames();
    return names[static_cast<size_t>(fUndoQueue.GetCurrentIndex() - fUndoQueue.GetFirstIndex())];
}

// ---- Change targets

void CTavorinDocument::ApplyParameters(const TDocumentParameters& p)
{
    // The old state has to be taken before the first setter runs, as the decisions below about
    // rebuilding and notifying compare against it.
    const TDocumentParameters old(*this);
    const bool wasPreviewActive = IsPreviewActive();

    fExportSlicesSeparately = p.fExportSlicesSeparately;
    fSequencer.SetSilenceSelected(p.fSilenceSelected);
    fSequencer.SetTimeSignature(p.fNumerator, p.fDenominator);
    fSequencer.SetBars(p.fBars);
    fSequencer.SetBeats(p.fBeats);
    fSequencer.SetPitch(p.fPitch);
    fSequencer.SetTempo(p.fPreviewTempo);
    fSequencer.SetPreviewEnabled(p.fPreviewOn);
    // Keep start < end after each of the two calls.
    if (p.fLeftLocator < GetRightLocator()) {
        // Example: from 100-200 to 20-50 the new start lies below the old end, so the start goes
        // first and the loop passes through 20-200.
        fSequencer.SetLoopStart(p.fLeftLocator);
        fSequencer.SetLoopEnd(p.fRightLocator);
    } else {
        // Example: from 100-200 to 300-400, setting the start first would put it past the end.
        // With the end first the loop passes through 100-400.
        fSequencer.SetLoopEnd(p.fRightLocator);
        fSequencer.SetLoopStart(p.fLeftLocator);
    }
    fSequencer.SetEnvelopeEnabled(p.fEnvelopeOn);
    fSequencer.SetEnvelopeAttack(static_cast<int16_t>(p.fEnvelopeAttack));
    fSequencer.SetEnvelopeDecay(static_cast<int16_t>(p.fEnvelopeDecay));
    fSequencer.SetEnvelopeStretch(static_cast<int16_t>(p.fEnvelopeStretch));

    const bool leftMoved = old.fLeftLocator != p.fLeftLocator;
    const bool locatorMoved = leftMoved || old.fRightLocator != p.fRightLocator;
    const bool lengthGiven = old.fBars == 0 && old.fBeats == 0 && (p.fBars != 0 || p.fBeats != 0);
    // The play list is built for preview or not, so it follows every change of that state too.
    if (old.fSilenceSelected != p.fSilenceSelected || old.fPreviewOn != p.fPreviewOn || locatorMoved || lengthGiven ||
        wasPreviewActive != IsPreviewActive())
        fSequencer.RebuildPlayList();

    // A length that differs from the previous one was given on purpose, so it no longer counts as
    // the program's guess.
    if (old.fBars != p.fBars || old.fBeats != p.fBeats)
        fLoopLengthGuessed = false;
    // Must be set before FollowLoopTempo, which leaves a chosen tempo alone. When no tempo was
    // chosen and the loop has a length, that call replaces the tempo set above with the loop's
    // own; its result is not needed, since the parameters are flagged in any case.
    fPreviewTempoChosen = p.fPreviewTempoChosen;
    FollowLoopTempo();

    fPending.fParameters = true;
    if (old.fSilenceSelected != p.fSilenceSelected || locatorMoved)
        fPending.fSlices = true;
    if (old.fNumerator != p.fNumerator || old.fDenominator != p.fDenominator || old.fBars != p.fBars ||
        old.fBeats != p.fBeats || locatorMoved)
        fPending.fViewAndEditAttributes = true;
    // A new loop start shifts the slice grid the play position sits on, so the position is snapped
    // again. Without slice points there is nothing to snap to.
    if (leftMoved && HasSlicePoints()) {
        fPending.fPlayPosition = true;
        fSequencer.SnapPlayPosition();
    }
    MarkExportSizeDirty();
}

// Unlike ApplyParameters, this neither rebuilds the play list nor marks the export size dirty. The
// values are narrowed to 16 bits on the way to the sequencer, so they must fit that range.
void CTavorinDocument::ApplyEffectParameters(const TDocumentEffectParameters& p)
{
    fSequencer.SetGain(static_cast<int16_t>(p.fProcessingGain));
    fSequencer.SetTransientShaperEnabled(p.fTransientShaperOn);
    fSequencer.SetTransientShaperThreshold(static_cast<int16_t>(p.fTransientShaperThreshold));
    fSequencer.SetTransientShaperRatio(static_cast<int16_t>(p.fTransientShaperRatio));
    fSequencer.SetTransientShaperAttack(static_cast<int16_t>(p.fTransientShaperAttack));
    fSequencer.SetTransientShaperRelease(static_cast<int16_t>(p.fTransientShaperRelease));
    fSequencer.SetEqualizerEnabled(p.fEqualizerOn);
    fSequencer.SetEqualizerLowCut(static_cast<int16_t>(p.fEqualizerLowCut));
    fSequencer.SetEqualizerLowFreq(static_cast<int16_t>(p.fEqualizerLowFreq));
    fSequencer.SetEqualizerLowQ(static_cast<int16_t>(p.fEqualizerLowQ));
    fSequencer.SetEqualizerLowGain(static_cast<int16_t>(p.fEqualizerLowGain));
    fSequencer.SetEqualizerHighFreq(static_cast<int16_t>(p.fEqualizerHighFreq));
    fSequencer.SetEqualizerHighQ(static_cast<int16_t>(p.fEqualizerHighQ));
    fSequencer.SetEqualizerHighGain(static_cast<int16_t>(p.fEqualizerHighGain));
    fSequencer.SetEqualizerHighCut(static_cast<int16_t>(p.fEqualizerHighCut));
    fPending.fParameters = true;
}

// Sets the flag and tells nobody yet; the listeners hear of it with the next NotifyListeners.
void CTavorinDocument::ApplyViewAndEditAttributes(const TViewAndEditAttributes& attributes)
{
    fViewAndEditAttributes = attributes;
    fPending.fViewAndEditAttributes = true;
}

// Exchanges the slices and leaves the previous ones in the caller's holder, so the same call can
// put them back. The holder must not be empty.
void CTavorinDocument::SwapSliceSequence(TSliceHolder& sequence)
{
    // The incoming sequence may have been made for another sample, so it is pointed at the present
    // one before use.
    sequence->SetWaveSample(fWaveSample.get());
    const bool sensitivityChanged = sequence->GetSensitivity() != fSliceSequence->GetSensitivity() ||
                                    sequence->GetGateSensitivity() != fSliceSequence->GetGateSensitivity();
    fSliceSequence.swap(sequence);
    // Until this call the sequencer still points at the old sequence, which now belongs to the
    // caller.
    fSequencer.SetSliceSequence(fSliceSequence.get());
    fPending.fSlices = true;
    if (sensitivityChanged)
        fPending.fParameters = true;
    MarkExportSizeDirty();
}

void CTavorinDocument::SwapWaveSample(TSampleHolder& sample, NSEngine::CWorkStop* stop)
{
    // An empty holder means that the present slices stay and are just moved over to the new
    // sample.
    TSliceHolder none;
    SwapWaveSampleAndSliceSequence(sample, none, stop);
}

// Exchanges the sample and, if one is given, the slice sequence, leaving the previous objects in
// the holders. Either everything is exchanged or, when the sequencer refuses, the previous pair is
// put back and the exception goes on to the caller.
void CTavorinDocument::SwapWaveSampleAndSliceSequence(TSampleHolder& sample, TSliceHolder& sequence,
                                                      NSEngine::CWorkStop* stop)
{
    // The overview is the long part of the work and is made before anything changes, so a stop
    // during it leaves the document as it was.
    TOverview overview = MakeOverview(*sample, stop);
    // Commit is the last point at which a stop counts. When it returns false the overview may be
    // incomplete, and the exchange is given up.
    if (stop && !stop->Commit())
        NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
    const bool sensitivityChanged =
        sequence && (sequence->GetSensitivity() != fSliceSequence->GetSensitivity() ||
                     sequence->GetGateSensitivity() != fSliceSequence->GetGateSensitivity());
    {
        // The audio must not run while the sequencer's pointers and the objects behind them are
        // out of step. The block ends the suspension before the drawing copies are remade.
        CAudioSuspension suspension;
        fWaveSample.swap(sample);
        if (sequence)
            fSliceSequence.swap(sequence);
        // Needed for a kept sequence as well as a new one, because the former would still point at
        // the sample that has just left the document.
        fSliceSequence->SetWaveSample(fWaveSample.get());
        try {
            fSequencer.SetWaveSampleAndSliceSequence(fWaveSample.get(), fSliceSequence.get());
        } catch (...) {
            // Put the previous sample and sequence back before the audio runs again.
            fWaveSample.swap(sample);
            if (sequence)
                fSliceSequence.swap(sequence);
            fSliceSequence->SetWaveSample(fWaveSample.get());
            fSequencer.SetWaveSampleAndSliceSequence(fWaveSample.get(), fSliceSequence.get());
            throw;
        }
    }
    // Waits until the exchange has succeeded, so after a failure the overview still belongs to the
    // sample that was put back.
    fOverview.swap(overview);
    RefreshDisplaySamples();
    // The locators and the rate came with the sample.
    if (FollowLoopTempo())
        fPending.fParameters = true;
    fPending.fWaveSample = true;
    // The holder now contains the previous sequence, so this test still tells whether slices were
    // exchanged.
    if (sequence) {
        fPending.fSlices = true;
        if (sensitivityChanged)
            fPending.fParameters = true;
    }
    MarkExportSizeDirty();
}

// Until a tempo is chosen, the preview tempo is the loop's own whenever the loop has a length, also
// with preview off: that is what the user hears, and an export renders at the preview tempo. True
// when the tempo changed.
bool CTavorinDocument::FollowLoopTempo()
{
    if (fPreviewTempoChosen || (fSequencer.GetBars() == 0 && fSequencer.GetBeats() == 0))
        return false;
    // The tempo is clamped before it is compared. A loop whose own tempo lies beyond the range
    // would otherwise count as changed on every call.
    const uint32_t tempo = ClampTempo(GetOriginalTempo());
    if (tempo == fSequencer.GetTempo())
        return false;
    fSequencer.SetTempo(tempo);
    return true;
}

// ---- File association

void CTavorinDocument::SetFile(const NSArkel::IFileSpec& file)
{
    // The calls that can fail come first and fill local variables. The members are then changed by
    // swaps and plain assignments, so a failure leaves the previous file association whole.
    std::shared_ptr<NSArkel::IDirSpec> directory = NSArkelSupport::GetParentDirectory(&file);
    std::u16string name = NSArkelSupport::GetSpecName(&file);
    // The type is judged from the file itself by opening it, and the .vk2 type alone counts here;
    // the two older loop file types do not.
    const bool isLoopFile = NSArkelSupport::FileTypesMatch(CSoundFileReader(file).GetFileType(), kVK2FileType);
    fName.swap(name);
    fIsLoopFile = isLoopFile;
    fHasFile = true;
    fDirectory.swap(directory);
}

void CTavorinDocument::MarkSaved(const NSArkel::IFileSpec& file)
{
    SetFile(file);
    // Merging ends before the index is noted. A later change merged into the last step would leave
    // the index as it is, and the document would pass for saved.
    StopUndoMerging();
    fSavedUndoIndex = static_cast<int64_t>(fUndoQueue.GetCurrentIndex());
    // Forces the title message even if the text is the same, as after saving under the same name
    // in another folder.
    fPending.fTitle = true;
    NotifyListeners();
}

// Marks the present undo position as saved without touching the file name, the folder or the loop
// file state.
void CTavorinDocument::MarkSavedPosition()
{
    StopUndoMerging();
    fSavedUndoIndex = static_cast<int64_t>(fUndoQueue.GetCurrentIndex());
    NotifyListeners();
}

// Undoing or redoing back to the saved index makes the document unmodified again as far as its
// steps go. A saved index of -1 stands for a state that can no longer be reached, so no current
// index matches it.
bool CTavorinDocument::IsModified() const
{
    if (fIsBlank)
        return false;
    return NeedsSaveAs() || fSavedUndoIndex != static_cast<int64_t>(fUndoQueue.GetCurrentIndex());
}

std::u16string CTavorinDocument::GetTitle() const
{
    std::u16string base, extension;
    NSArkelSupport::SplitFileNameExtension(fName, base, extension);
    // The name holds the file's bytes; the title shows each, and is text any name can hold.
    return NSTextPackage::PathToDisplayText(base);
}

// Null until SetFile has given the document a folder. The file object is made from the folder and
// the name on each call, not stored.
std::shared_ptr<NSArkel::IFileSpec> CTavorinDocument::GetFile() const
{
    if (!fDirectory)
        return nullptr;
    return NSArkelSupport::GetChildFile(fDirectory.get(), fName);
}

// ---- Transport

void CTavorinDocument::StartPlayer(EPlayMode mode)
{
    // The callers set the sequencer to what it should play before they come here. The mode is
    // stored before the host is asked to play, so a callback made during that call already finds
    // it.
    fPlayMode = mode;
    GetDocumentHost().PlaySequencer(fSequencer, *this);
    NotifyPlayPositionChanged();
}

void CTavorinDocument::PlayLoop()
{
    fSequencer.PlayLoop();
    StartPlayer(kPlayingLoop);
}

void CTavorinDocument::PlayCurrentSlice()
{
    fSequencer.PlaySliceAt(fSequencer.GetPlayPosition());
    StartPlayer(kPlayingCurrentSlice);
}

void CTavorinDocument::PlaySliceAt(uint32_t frame)
{
    // The sequencer takes signed frames. A frame of 3000000000 becomes 2147483647 here instead of
    // a negative number.
    fSequencer.PlaySliceAt(static_cast<int32_t>(std::min<uint32_t>(frame, INT32_MAX)));
    StartPlayer(kPlayingSliceAt);
}

void CTavorinDocument::PlayPreviousSlice()
{
    fSequencer.PlayPreviousSlice();
    StartPlayer(kPlayingPreviousSlice);
}

void CTavorinDocument::PlayCurrentSliceAndMoveToNext()
{
    fSequencer.PlayCurrentSliceAndMoveToNext();
    StartPlayer(kPlayingSliceAndMovingOn);
}

void CTavorinDocument::StopPlaying()
{
    // The play mode is not changed here; it goes back to kStopped in PlaybackStopped.
    fSequencer.StopTransport();
    GetDocumentHost().StopPlayer();
}

// Without slice points the move is left out, but the listeners are told all the same, so a view
// that has run ahead can return to the real position.
template <typename TFunction>
void CTavorinDocument::MoveAndNotify(TFunction move)
{
    if (HasSlicePoints())
        move();
    NotifyPlayPositionChanged();
}

void CTavorinDocument::MoveToNextSlice()
{
    MoveAndNotify([this] { fSequencer.MoveToNextSlice(); });
}

void CTavorinDocument::MoveToPreviousSlice()
{
    MoveAndNotify([this] { fSequencer.MoveToPreviousSlice(); });
}

void CTavorinDocument::MoveToLoopStart()
{
    MoveAndNotify([this] { fSequencer.MoveToLoopStart(); });
}

void CTavorinDocument::MoveToLoopEnd()
{
    MoveAndNotify([this] { fSequencer.MoveToLoopEnd(); });
}

void CTavorinDocument::SetPlayPosition(uint32_t frame)
{
    MoveAndNotify(
        [this, frame] { fSequencer.SetPlayPosition(static_cast<int32_t>(std::min<uint32_t>(frame, INT32_MAX))); });
}

uint32_t CTavorinDocument::GetPlayPosition()
{
    // A negative position from the sequencer becomes 0, since the cast alone would turn it into a
    // huge frame number.
    return static_cast<uint32_t>(std::max(fSequencer.GetPlayPosition(), 0));
}

uint32_t CTavorinDocument::GetSliceStartAt(uint32_t frame) const
{
    // Without slices a frame stands for itself, so callers get a usable position in both cases.
    if (!HasSlicePoints())
        return frame;
    return static_cast<uint32_t>(
        std::max(fSequencer.GetSliceStartAt(static_cast<int32_t>(std::min<uint32_t>(frame, INT32_MAX))), 0));
}

void CTavorinDocument::AudioCardChanged()
{
    const uint32_t rate = GetDocumentHost().GetOutputSampleRate();
    // A change of card that keeps the rate leaves the effects running undisturbed. Otherwise the
    // rate goes in before the effects are reset, in the same order as during construction.
    if (rate == fSequencer.GetOutputSampleRate())
        return;
    fSequencer.SetOutputSampleRate(rate);
    fSequencer.ResetEffects();
}

// Called back through the interface given to PlaySequencer. The mode changes before the listeners
// are told, so they see the stopped state.
void CTavorinDocument::PlaybackStopped()
{
    fPlayMode = kStopped;
    NotifyPlayPositionChanged();
}

void CTavorinDocument::PlaybackStarted() { NotifyPlayPositionChanged(); }

// ---- Accessors

void CTavorinDocument::GetTimeSignature(uint32_t* numerator, uint32_t* denominator) const
{
    // Either pointer may be null, as GetFramesPerBeat shows, so both values are fetched into
    // locals first.
    uint32_t n = 0, d = 0;
    fSequencer.GetTimeSignature(n, d);
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
}

// Two bars of four beats over 176400 frames are 8 beats, which gives 22050 frames per beat. A loop
// without a length gives 0, which callers must not divide by. The locators are unsigned, so they
// are subtracted as doubles.
double CTavorinDocument::GetFramesPerBeat() const
{
    uint32_t numerator = 0;
    GetTimeSignature(&numerator, nullptr);
    const double beats = static_cast<double>(GetLoopLengthBars()) * numerator + GetLoopLengthBeats();
    const double frames = static_cast<double>(GetRightLocator()) - static_cast<double>(GetLeftLocator());
    return beats > 0.0 ? frames / beats : 0.0;
}

// The locators live in the sample, not in the document, so exchanging the sample changes them too.
uint32_t CTavorinDocument::GetLeftLocator() const { return fWaveSample->GetLoopStart(); }

uint32_t CTavorinDocument::GetRightLocator() const { return fWaveSample->GetLoopEnd(); }

int32_t CTavorinDocument::GetSensitivity() const { return fSliceSequence->GetSensitivity(); }

int32_t CTavorinDocument::GetGateSensitivity() const { return fSliceSequence->GetGateSensitivity(); }

bool CTavorinDocument::HasSelectedSlices() const { return fSliceSequence->GetVisibleSelectedSliceCount() > 0; }

bool CTavorinDocument::HasVisibleSlices() const { return fSliceSequence->GetVisibleSliceCount() > 0; }

void CTavorinDocument::SetWindowSize(uint32_t width, uint32_t height)
{
    fWindowWidth = width;
    fWindowHeight = height;
}

uint32_t CTavorinDocument::GetExportItemCount() { return fExportSizeCache->GetItemCount(); }

uint32_t CTavorinDocument::GetExportSampleCount() { return fExportSizeCache->GetSampleCount(); }

uint32_t CTavorinDocument::GetShownExportItemCount() { return fExportSizeCache->GetShownItemCount(); }

uint32_t CTavorinDocument::GetShownExportSampleCount() { return fExportSizeCache->GetShownSampleCount(); }

void CTavorinDocument::MarkExportSizeDirty() { fExportSizeCache->MarkDirty(); }

std::unique_ptr<CExporter> CTavorinDocument::CreateExporter() const
{
    return std::make_unique<CExporter>(fSequencer, fExportSlicesSeparately, GetDocumentHost().IsCropToLoop());
}

float CTavorinDocument::TakeOutputPeakLeft() { return fSequencer.GetOutputMeter().TakePeakLeft(); }

float CTavorinDocument::TakeOutputPeakRight() { return fSequencer.GetOutputMeter().TakePeakRight(); }

bool CTavorinDocument::TakeOutputClip() { return fSequencer.GetOutputMeter().TakeClip(); }

// ---- Records

TDocumentParameters::TDocumentParameters(const CTavorinDocument& d)
    : fExportSlicesSeparately(d.IsExportAsOneSample()), fSilenceSelected(d.IsSilenceSelected()),
      fPreviewOn(d.IsPreviewOn()), fBars(d.GetLoopLengthBars()), fBeats(d.GetLoopLengthBeats()),
      fPitch(static_cast<int16_t>(d.GetPitch())), fPreviewTempo(d.GetPreviewTempo()), fLeftLocator(d.GetLeftLocator()),
      fRightLocator(d.GetRightLocator()), fEnvelopeOn(d.IsEnvelopeOn()), fEnvelopeAttack(d.GetEnvelopeAttack()),
      fEnvelopeDecay(d.GetEnvelopeDecay()), fEnvelopeStretch(d.GetEnvelopeStretch()),
      fPreviewTempoChosen(d.IsPreviewTempoChosen())
{
    // The time signature comes as two values through pointers and so cannot join the initialiser
    // list. ApplyParameters uses this record both as the new state and as its snapshot of the old
    // one, so a field added to it must be filled here and applied there.
    d.GetTimeSignature(&fNumerator, &fDenominator);
}

// Reads the same settings that ApplyEffectParameters writes, so a record taken before an edit can
// be applied later to bring the effects back.
TDocumentEffectParameters::TDocumentEffectParameters(const CTavorinDocument& d)
    : fProcessingGain(d.GetProcessingGain()), fTransientShaperOn(d.IsTransientShaperOn()),
      fTransientShaperThreshold(d.GetTransientShaperThreshold()), fTransientShaperRatio(d.GetTransientShaperRatio()),
      fTransientShaperAttack(d.GetTransientShaperAttack()), fTransientShaperRelease(d.GetTransientShaperRelease()),
      fEqualizerOn(d.IsEqualizerOn()), fEqualizerLowCut(d.GetEqualizerLowCut()),
      fEqualizerLowFreq(d.GetEqualizerLowFreq()), fEqualizerLowQ(d.GetEqualizerLowQ()),
      fEqualizerLowGain(d.GetEqualizerLowGain()), fEqualizerHighFreq(d.GetEqualizerHighFreq()),
      fEqualizerHighQ(d.GetEqualizerHighQ()), fEqualizerHighGain(d.GetEqualizerHighGain()),
      fEqualizerHighCut(d.GetEqualizerHighCut())
{}

TViewAndEditAttributes::TViewAndEditAttributes(const CTavorinDocument& d)
    : fRulerUnits(d.GetRulerUnits()), fEditTool(d.GetEditTool())
{}

} // namespace NSTavorin
