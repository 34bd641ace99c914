/*
 * Exercises the document as a whole: notification, undo and redo, saved state, locators, the
 * overview, tempo rules, transport, export counts and loading from loop files. Most tests open a
 * made-up loop through the fixture, change it through the undoable commands, and compare what the
 * document, the recording host and the counting listener then show. Snapshots taken before and
 * after a change tell whether undo and redo restore everything. Tests of construction, playing and
 * files make their own document instead, and some lay another host over the fixture's for their
 * duration. Tempos are in thousandths of a BPM, so 120000 is 120 BPM.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "document/CExportSizeCache.h"
#include "document/DocumentChanges.h"
#include "document/LoopFileAccess.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/commands/SampleProcessing.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CDSPTables.h"
#include "engine/CExporter.h"
#include "engine/WaveSampleStorage.h"
#include "engine/WorkStop.h"
#include "base/Exceptions.h"
#include "bindings/arkel/ArkelHandles.h"
#include "formats/tests/LegacyTestWriter.h"
#include "formats/tests/LoopFileTestSupport.h"
#include "formats/tests/TestMaterial.h"
#include "framework/CMemoryMedia.h"

namespace {

using namespace NSDocumentTest;
using namespace NSTavorin;
using Slot = CCountingListener::ESlot;
namespace Undoable = NSTavorin::NSDocumentUndoableAK;

// Adds nothing to the fixture but gives the tests their suite name, which also becomes part of
// each test's folder.
class Document : public CDocumentFixture
{};

TEST_F(Document, TheFirstNotificationTellsEverySlotInOrderAndAThrowingListenerStopsNobody)
{
    auto sample = MakeLoopSample();
    CTavorinDocument document(sample, u"Loop.wav", false);
    // The constructor takes the holder by reference and empties it, so the caller must not use the
    // sample through it afterwards.
    EXPECT_EQ(sample, nullptr);
    CCountingListener throwing, quiet;
    // This listener is added first and throws in each slot. It must still be told all seven, the
    // quiet one after it must miss none, and no exception may come out of NotifyListeners.
    throwing.fThrow = true;
    document.AddListener(&throwing);
    document.AddListener(&quiet);
    document.NotifyListeners();
    const std::vector<Slot> all = {Slot::kParameters,  Slot::kSlices, Slot::kWaveSample,  Slot::kViewAndEdit,
                                   Slot::kUndoHistory, Slot::kTitle,  Slot::kPlayPosition};
    EXPECT_EQ(throwing.fOrder, all);
    EXPECT_EQ(quiet.fOrder, all);
    quiet.Clear();
    document.NotifyListeners(); // nothing pending any more
    EXPECT_EQ(quiet.Total(), 0);
}

TEST_F(Document, AListenerRemovedWhileTheOthersAreToldHearsNothingMore)
{
    CTavorinDocument& document = OpenDrumLoop();
    // Takes the other listener off the list from within a callback, so the document's walk over
    // its listeners has to stand a change of the list under way.
    struct CRemover final : IDocumentListener
    {
        CTavorinDocument* fDocument;
        IDocumentListener* fVictim;
        void ParametersChanged() override { fDocument->RemoveListener(fVictim); }
        void SlicesChanged() override {}
        void WaveSampleChanged() override {}
        void ViewAndEditAttributesChanged() override {}
        void UndoHistoryChanged() override {}
        void TitleChanged() override {}
        void PlayPositionChanged() override {}
    } remover;
    // The fixture has already added its listener. It is taken off and added again behind the
    // remover, since the remover must be told first for the removal to fall in the middle of the
    // round.
    document.RemoveListener(&fListener);
    remover.fDocument = &document;
    remover.fVictim = &fListener;
    document.AddListener(&remover);
    document.AddListener(&fListener);
    Undoable::SetPitch(document, 100);
    EXPECT_EQ(fListener.Total(), 0);
    // The remover is a local while the fixture's document lives on after the test body, so it has
    // to be taken off here or the document would keep a dangling pointer.
    document.RemoveListener(&remover);
    document.RemoveListener(&remover); // absent: nothing
}

TEST_F(Document, CommitsWithOneKeyFormOneStepNamedAfterTheLastUntilMergingStops)
{
    CTavorinDocument& document = OpenDrumLoop();
    const int32_t attack = document.GetEnvelopeAttack();
    // Three commits under one name merge into one step. A single undo therefore goes from 300
    // straight back to the value before the first commit and leaves nothing to undo, while redo
    // gives the last value, 300, and not 100.
    for (int32_t value : {100, 200, 300})
        Undoable::SetEnvelopeAttack(document, value);
    EXPECT_EQ(document.GetUndoStepName(), u"Change Envelope Attack");
    document.Undo();
    EXPECT_EQ(document.GetEnvelopeAttack(), attack);
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    EXPECT_EQ(document.GetEnvelopeAttack(), 300);

    Undoable::SetEnvelopeAttack(document, 400);
    // Ends the merging as the release of a knob would. 500 then becomes a step of its own, and
    // undoing it stops at 400.
    Undoable::StopUndoMerging(document);
    Undoable::SetEnvelopeAttack(document, 500);
    document.Undo();
    EXPECT_EQ(document.GetEnvelopeAttack(), 400);
    EXPECT_EQ(document.GetRedoStepName(), u"Change Envelope Attack");

    // Different names: different keys, different steps.
    const int32_t stretch = document.GetEnvelopeStretch();
    // No StopUndoMerging stands between these two commits: the different names alone must keep
    // them apart, so one undo takes back the stretch and leaves the decay at 10.
    Undoable::SetEnvelopeDecay(document, 10);
    Undoable::SetEnvelopeStretch(document, stretch + 20);
    document.Undo();
    EXPECT_EQ(document.GetEnvelopeDecay(), 10);
    EXPECT_EQ(document.GetEnvelopeStretch(), stretch);
}

// A VEK2 loop file of the loop on disk.
NSArkelSupport::TFileSpecPtr WriteLoopFile(const std::string& name)
{
    const auto original = MakeMaterial(EMaterial::kLoop, 44100, true, 16);
    TVEK2Parts parts(*original);
    // One slice at the first frame is enough for the tests here, which need a file that exists and
    // can be named as the saved one.
    parts.slices = {SliceContent(0, 1, 32767, 0)};
    return FileSpec(WriteTestFile(name, parts.File()));
}

TEST_F(Document, ModifiedStateFollowsTheSavedPosition)
{
    // A sound file always needs Save As, so it always counts as modified.
    CTavorinDocument& document = OpenDrumLoop();
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetTitle(), u"Loop");
    // Just the twelve-byte RIFF header, whose size field of 4 covers the word WAVE. Giving the
    // document a sound file as its file does not make it count as saved.
    document.SetFile(*FileSpec(WriteTestFile("Loop.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'})));
    EXPECT_TRUE(document.HasFile());
    EXPECT_TRUE(document.NeedsSaveAs());
    EXPECT_TRUE(document.IsModified());

    document.MarkSaved(*WriteLoopFile("Saved Loop.vk2"));
    EXPECT_EQ(document.GetTitle(), u"Saved Loop");
    EXPECT_FALSE(document.NeedsSaveAs());
    EXPECT_FALSE(document.IsModified());
    // Counted since the document was opened, so SetFile and MarkSaved together have told the title
    // once by now.
    EXPECT_EQ(fListener.Count(Slot::kTitle), 1);
    Undoable::SetPitch(document, 100);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(fListener.Count(Slot::kTitle), 2); // the modified state is part of the title
    document.Undo();
    EXPECT_FALSE(document.IsModified());

    // A commit after an undo discards the redo part; when the saved state lay there, only a save
    // makes the document unmodified again.
    Undoable::SetPitch(document, 100);
    Undoable::StopUndoMerging(document);
    // The saved position is now one step into the history. The undo leaves that step, and the next
    // commit puts another in its place. A plain count of steps would match again, 1 and 1, so the
    // document has to remember that the saved state is gone; even the undo back to the start must
    // still read as modified.
    document.MarkSavedPosition();
    document.Undo();
    Undoable::SetPitch(document, -100);
    // The new step sits where the saved one was, but holds other values.
    EXPECT_TRUE(document.IsModified());
    document.Undo();
    EXPECT_TRUE(document.IsModified());
    document.MarkSavedPosition();
    EXPECT_FALSE(document.IsModified());

    // Closing the document puts its file on the recently used list.
    fDocument.reset();
    // The document reports its file to the host as it is destroyed. The fixture's host outlives
    // it, so the list can be read afterwards.
    ASSERT_EQ(fHost.fRecentDocuments.size(), 1u);
    EXPECT_EQ(fHost.fRecentDocuments[0], U16((TestFolder() / "Saved Loop.vk2").string()));
}

TEST_F(Document, NamesAreMadeValidFileNamesAndLongOnesAreCut)
{
    EXPECT_EQ(Open(MakeLoopSample(), u"my:loop?.wav").GetName(), u"my_loop_.wav");
    // The 1022 letters put the first half of the pair at the 1023rd unit and the second half past
    // the limit. A plain cut at 1023 units would keep the first half alone, which is not valid
    // UTF-16, so the whole pair has to go.
    std::u16string longName(1022, u'a');
    longName += u"\U0001F600"; // a surrogate pair across the 1023-unit limit
    longName += u".wav";
    const std::u16string name = Open(MakeLoopSample(), longName).GetName();
    EXPECT_LE(name.size(), 1023u);
    EXPECT_EQ(name.find_first_of(u"\xD83D"), std::u16string::npos);
}

TEST_F(Document, TheBlankDocumentIsNeverModified)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 1, false, 16));
    // The last argument marks the document as the blank one. It stays unmodified even after a
    // commit, so it can be closed or replaced without a question about saving.
    CTavorinDocument blank(sample, u"Untitled", true);
    EXPECT_FALSE(blank.IsModified());
    Undoable::SetPitch(blank, 100);
    EXPECT_FALSE(blank.IsModified());
}

TEST_F(Document, LocatorsMovedPastEachOtherKeepTheLoopInOrder)
{
    CTavorinDocument& document = OpenDrumLoop();
    const uint32_t frames = static_cast<uint32_t>(document.GetWaveSample()->GetFrameCount());
    Undoable::SetLoop(document, 1000, 2000);
    // The new left locator, 5000, lies beyond the old right one, 2000. Moving the left one first
    // and checking it against the old right one would fail or leave the loop out of order, so the
    // two have to change together.
    Undoable::SetLoop(document, 5000, 9000); // both beyond the old right locator
    EXPECT_EQ(document.GetLeftLocator(), 5000u);
    EXPECT_EQ(document.GetRightLocator(), 9000u);
    // Without this the next SetLoop would merge with the ones before, and the undo would go back
    // past 5000..9000.
    Undoable::StopUndoMerging(document);
    Undoable::SetLoop(document, 10, 100); // both before the old left locator
    EXPECT_EQ(document.GetLeftLocator(), 10u);
    EXPECT_EQ(document.GetRightLocator(), 100u);
    document.Undo();
    EXPECT_EQ(document.GetLeftLocator(), 5000u);
    EXPECT_EQ(document.GetRightLocator(), 9000u);
    // Out of order or outside the sample: refused.
    for (auto [left, right] : {std::pair{200, 100}, std::pair{-1, 100}, std::pair{0, int32_t(frames) + 1}})
        Undoable::SetLoop(document, left, right);
    EXPECT_EQ(document.GetLeftLocator(), 5000u);
    EXPECT_EQ(document.GetRightLocator(), 9000u);
}

TEST_F(Document, TheOverviewHoldsOneMinMaxPairPerBlockAndChannel)
{
    // 257 frames make one full block of 256 and a block of a single frame. With two channels that
    // gives four pairs, ordered by block and then by channel, so index 2 is the second block's
    // channel 1 and index 3 its channel 2.
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 257, true, 16));
    for (int32_t i = 0; i < 256; ++i)
        sample->SetInt16(i, 0, 1), sample->SetInt16(i, 0, 2);
    // 16-bit values are scaled by 32768: 16384 gives 0.5 and -8192 gives -0.25.
    sample->SetInt16(256, 16384, 1);
    sample->SetInt16(256, -8192, 2);
    CTavorinDocument& document = Open(std::move(sample));
    const auto& overview = document.GetOverview();
    ASSERT_EQ(overview.size(), 4u);
    EXPECT_FLOAT_EQ(overview[0].fMin, 0.0f); // a silent block gives (0, 0)
    EXPECT_FLOAT_EQ(overview[0].fMax, 0.0f);
    EXPECT_FLOAT_EQ(overview[2].fMin, 0.5f); // one frame: min = max
    EXPECT_FLOAT_EQ(overview[2].fMax, 0.5f);
    EXPECT_FLOAT_EQ(overview[3].fMin, -0.25f);
    const CSampleFrames& display = document.GetDisplaySamples();
    ASSERT_EQ(display.GetFrameCount(), 257);
    ASSERT_TRUE(display.IsStereo());
    // The display frames count channels from 0, while the wave sample counts them from 1.
    EXPECT_FLOAT_EQ(display.Get(256, 0), 0.5f);
    EXPECT_FLOAT_EQ(display.Get(256, 1), -0.25f);

    // An empty sample gives no pairs at all, not one pair of zeros. Opening it destroys the first
    // document, so the references above end here.
    std::unique_ptr<CABCWaveSample> empty(CABCWaveSample::Create(44100, 0, false, 16));
    EXPECT_TRUE(Open(std::move(empty)).GetOverview().empty());
}

TEST_F(Document, TheOverviewOfALongSampleMatchesItsBlocksReadOneByOne)
{
    // Long enough to be made in ranges at once.
    constexpr int32_t kFrames = (2 << 20) + 3 * 4096 + 77;
    // Covers two channels of 16 bits and one of 24. The length, 2109517 frames, leaves 77 frames
    // over after the full blocks, so the last block is a short one.
    for (const auto& [stereo, depth] : {std::pair{true, 16u}, std::pair{false, 24u}}) {
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, kFrames, stereo, depth));
        const int32_t channels = stereo ? 2 : 1;
        std::vector<std::vector<int32_t>> values(static_cast<size_t>(channels));
        uint32_t seed = 12345;
        for (int32_t channel = 1; channel <= channels; ++channel) {
            std::vector<int32_t>& v = values[static_cast<size_t>(channel - 1)];
            v.resize(kFrames);
            for (int32_t& x : v) {
                // A fixed seed gives the same frames in each run, and the unsigned arithmetic
                // wraps without trouble. The upper 24 bits, 0..16777215, less 8388608 span the
                // whole signed 24-bit range.
                seed = seed * 1664525u + 1013904223u;
                x = static_cast<int32_t>(seed >> 8) - 8388608;
                // Multiples of 256 have nothing in the low eight bits, so storing them in 16 bits
                // loses nothing and the expected extremes stay exact.
                if (depth == 16)
                    x = x / 256 * 256;
            }
            sample->WriteInt24Run(0, kFrames, v.data(), channel);
        }
        CTavorinDocument& document = Open(std::move(sample));
        const auto& overview = document.GetOverview();
        constexpr int32_t kBlock = CTavorinDocument::kOverviewBlockFrames;
        // Rounded up, so that the short last block gets its pairs too.
        ASSERT_EQ(overview.size(), size_t((kFrames + kBlock - 1) / kBlock) * channels);
        for (int32_t block = 0; block * kBlock < kFrames; ++block) {
            for (int32_t channel = 1; channel <= channels; ++channel) {
                const std::vector<int32_t>& v = values[static_cast<size_t>(channel - 1)];
                const auto [lo, hi] = std::minmax_element(v.begin() + block * kBlock,
                                                          v.begin() + std::min(kFrames, (block + 1) * kBlock));
                const auto& pair = overview[size_t(block) * channels + channel - 1];
                // Exact equality holds: a float represents 24-bit integers exactly, and dividing
                // by a power of two does not round. A block cut wrongly where two ranges meet
                // would therefore show up here.
                ASSERT_EQ(pair.fMin, float(*lo) / 8388608.0f) << block;
                ASSERT_EQ(pair.fMax, float(*hi) / 8388608.0f) << block;
            }
        }
    }
}

TEST_F(Document, AWaveSampleChangeKeepsItsOwnCopiesAndRestoresTheSequenceWithTheSample)
{
    CTavorinDocument& document = OpenDrumLoop();
    const TDocumentState before(document);
    std::unique_ptr<CABCWaveSample> replacement(CABCWaveSample::Create(22050, 5000, false, 24));
    // The largest value is 499900, well inside 24 bits. Each frame differs from the others, so the
    // copy can be checked frame by frame later.
    for (int32_t i = 0; i < 5000; ++i)
        replacement->SetInt24(i, i * 100, 1);
    replacement->SetLoop(2, 0, 5000);
    // Kept just to compare addresses. The commit empties the holder, and the object itself does
    // not outlast the undo below.
    const CABCWaveSample* handedIn = replacement.get();
    // The sequence is built on the sample before the commit, so both refer to the same object when
    // they are handed over together.
    auto sequence = std::make_unique<CSliceSequence>(replacement.get());
    sequence->InsertSlice(CSlice(2500, 100, CSlice::kLocked));
    Undoable::CommitWaveSampleAndSliceSequenceChange(document, replacement, sequence, u"Convert");
    // The first commit puts the very object handed in into the document. The listener hears of the
    // sample and of the slices once each, although both changed.
    EXPECT_EQ(document.GetWaveSample(), handedIn);
    EXPECT_EQ(fListener.Count(Slot::kWaveSample), 1);
    EXPECT_EQ(fListener.Count(Slot::kSlices), 1);
    const TDocumentState after(document);
    // 5000 mono frames in blocks of 256 make 20 pairs, the last from 136 frames, so the overview
    // was made anew for the replacement.
    EXPECT_EQ(document.GetOverview().size(), 20u);

    document.Undo();
    EXPECT_EQ(TDocumentState(document), before);
    document.Redo();
    EXPECT_EQ(TDocumentState(document), after);
    // The handed-in sample went with the undo; what came back is a copy with its frames.
    for (int32_t i = 0; i < 5000; i += 499)
        EXPECT_EQ(document.GetWaveSample()->GetInt24(i, 1), i * 100) << i;
    // After the redo the sample is another object, so the slices and the sequencer must both have
    // been pointed at it; either would otherwise still refer to a destroyed sample.
    EXPECT_EQ(document.GetSliceSequence()->GetWaveSample(), document.GetWaveSample());
    EXPECT_EQ(document.GetSequencer().GetWaveSample(), document.GetWaveSample());
    // Each suspension of audio around the swaps was matched by a resume.
    EXPECT_EQ(fHost.fSuspendDepth, 0);

    std::unique_ptr<CABCWaveSample> second(CABCWaveSample::Create(44100, 100, true, 16));
    second->SetLoop(2, 0, 100);
    // Here the sample changes without a sequence handed in. Undo must still bring back the earlier
    // slices with the earlier sample, which the snapshot compares.
    Undoable::CommitWaveSampleChange(document, second, u"Normalize");
    document.Undo();
    EXPECT_EQ(TDocumentState(document), after);
}

TEST_F(Document, ASliceSequenceChangeAlternatesBetweenTwoObjects)
{
    CTavorinDocument& document = OpenDrumLoop();
    const CSliceSequence* original = document.GetSliceSequence();
    Undoable::SetSensitivity(document, 99);
    const CSliceSequence* changed = document.GetSliceSequence();
    // The commit works on a new object and keeps the old one for the undo. Repeated rounds must go
    // on exchanging these same two objects, so pointers are compared and not just contents.
    EXPECT_NE(changed, original);
    EXPECT_EQ(fListener.Count(Slot::kParameters), 1); // the sensitivity is a parameter too
    for (int round = 0; round < 3; ++round) {
        document.Undo();
        EXPECT_EQ(document.GetSliceSequence(), original);
        document.Redo();
        EXPECT_EQ(document.GetSliceSequence(), changed);
    }
}

TEST_F(Document, UndoOfAParameterStepRestoresEveryFieldAndANegativePitch)
{
    CTavorinDocument& document = OpenDrumLoop();
    Undoable::SetPitch(document, -12);
    EXPECT_EQ(document.GetPitch(), -12);
    // A negative pitch has to come through the parameter snapshot with its sign, since undo
    // restores the document from such a snapshot.
    EXPECT_EQ(TDocumentParameters(document).fPitch, -12);
    const TDocumentParameters before(document);
    // Changes several fields in one commit. One undo must bring every field back, including those
    // whose effect depends on another, such as the decay with the envelope switched off.
    TDocumentParameters changed = before;
    changed.fNumerator = 3;
    changed.fBars = 2;
    changed.fBeats = 1;
    changed.fEnvelopeOn = true;
    changed.fEnvelopeDecay = -5;
    changed.fSilenceSelected = true;
    Undoable::CommitParametersChange(document, changed, u"Several");
    document.Undo();
    EXPECT_EQ(TDocumentParameters(document), before);
}

TEST_F(Document, TheFirstLoopLengthSetsThePreviewTempoOnceAndRedoRestoresIt)
{
    CTavorinDocument& document = OpenDrumLoop();
    TDocumentParameters preview(document);
    preview.fPreviewOn = true;
    // 90 BPM is far from the loop's own 120, so the jump caused by the first length shows clearly.
    preview.fPreviewTempo = 90000;
    Undoable::CommitParametersChange(document, preview, u"Preview");
    Undoable::SetLoopLengthBars(document, 1);
    // One bar of 4/4 at 120 BPM made up in code: the loop's own tempo.
    EXPECT_NEAR(document.GetPreviewTempo(), 120000u, 50u);
    const TDocumentState withLength(document);
    // The length and the tempo it brought are one step: undo takes back both, and redo must
    // restore the tempo as it was set and not just the length.
    document.Undo();
    EXPECT_EQ(document.GetPreviewTempo(), 90000u);
    document.Redo();
    EXPECT_EQ(TDocumentState(document), withLength);
    Undoable::SetPreviewTempo(document, 100000);
    Undoable::SetLoopLengthBars(document, 2);
    EXPECT_EQ(document.GetPreviewTempo(), 100000u);
}

// Until a tempo is chosen, the preview tempo is the loop's own (clamped to 20..450 BPM) after every
// change of length, signature, locators or sample, with preview on or off; undo and redo bring the
// tempo back with the rest. A tempo chosen with the knob or field stays until an undo goes past it.
TEST_F(Document, ThePreviewTempoFollowsTheLoopUntilATempoIsChosen)
{
    // Markers for the table below. Tempos are clamped to at least 20000, so a small number cannot
    // be mistaken for a tempo a step must leave.
    constexpr uint32_t kOwn = 0;    // the loop's own tempo, clamped
    constexpr uint32_t kOpened = 1; // the tempo the document opened with
    using TEdit = std::function<void(CTavorinDocument&)>;
    struct Step
    {
        const char* fWhat;
        TEdit fEdit;
        uint32_t fTempo; // kOwn, kOpened or the tempo the step must leave
        uint32_t fOwn;   // the loop's own tempo it must come to, 0 when not checked
    };
    // Makes an edit for the table. The count is captured by value, as the edit runs long after the
    // call that made it has returned.
    auto bars = [](uint32_t n) { return [n](CTavorinDocument& d) { Undoable::SetLoopLengthBars(d, n); }; };
    auto beats = [](uint32_t n) { return [n](CTavorinDocument& d) { Undoable::SetLoopLength(d, 0, n); }; };
    auto undo = [](CTavorinDocument& d) { d.Undo(); };
    auto redo = [](CTavorinDocument& d) { d.Redo(); };
    // A knob gesture, ended by its release.
    auto knob = [](uint32_t tempo) {
        return [tempo](CTavorinDocument& d) {
            Undoable::SetPreviewTempo(d, tempo);
            // Ends the step as a release does, so that a later tempo becomes an undo step of its
            // own.
            d.StopUndoMerging();
        };
    };
    // The knob's reset: the loop's own tempo, clamped.
    auto setOwn = [](CTavorinDocument& d) {
        Undoable::SetPreviewTempo(d, std::clamp(d.GetOriginalTempo(), 20000u, 450000u));
        d.StopUndoMerging();
    };
    struct Case
    {
        const char* fName;
        int32_t fBars; // of the made-up loop, in 4/4
        double fBPM;   // its tempo
        bool fOneBarStart;
        std::vector<Step> fSteps;
    };
    // The loop's own tempo is its number of beats over its duration. Two bars at 87 BPM hold eight
    // beats: called one bar, the same time holds four, giving 43.5; called four bars, 174. Halving
    // the loop doubles the tempo, and cutting off its first quarter gives 87 / 0.75 = 116. Sixteen
    // bars would give about 696, which is shown as 450.
    const std::vector<Case> cases = {
        {"bars 1 then bars 2", 2, 87.0, false, {{"bars 1", bars(1), kOwn, 43500}, {"bars 2", bars(2), kOwn, 87000}}},
        // A length in beats alone is a length: one 4/4 bar at 96 BPM is two beats at 48.
        {"beats only", 1, 96.0, false, {{"beats 2", beats(2), kOwn, 48000}, {"beats 3", beats(3), kOwn, 72000}}},
        {"bars 4 then bars 2",
         2,
         87.0,
         false,
         {{"bars 4", bars(4), kOwn, 174000}, {"bars 2", bars(2), kOwn, 87000}, {"bars 16", bars(16), 450000, 0}}},
        // One 4/4 bar at 96 BPM is a 3/4 bar at 72.
        {"signature after the length",
         1,
         96.0,
         false,
         {{"bars 1", bars(1), kOwn, 96000},
          {"3/4", [](CTavorinDocument& d) { Undoable::SetTimeSignature(d, 3, 4); }, kOwn, 72000}}},
        {"length undone and given again",
         2,
         96.0,
         false,
         {{"bars 2", bars(2), kOwn, 96000}, {"undo", undo, 130000, 0}, {"bars 2 again", bars(2), kOwn, 96000}}},
        {"right locator moved",
         2,
         87.0,
         false,
         {{"bars 2", bars(2), kOwn, 87000},
          {"half the loop", [](CTavorinDocument& d) { Undoable::SetRightLocator(d, int32_t(d.GetRightLocator() / 2)); },
           kOwn, 174000},
          {"undo", undo, kOwn, 87000},
          {"redo", redo, kOwn, 174000}}},
        {"cropped and converted",
         2,
         87.0,
         false,
         {{"bars 2", bars(2), kOwn, 87000},
          {"left locator at a quarter",
           [](CTavorinDocument& d) { Undoable::SetLeftLocator(d, int32_t(d.GetRightLocator() / 4)); }, kOwn, 116000},
          {"crop", [](CTavorinDocument& d) { Undoable::CropLoop(d); }, kOwn, 116000},
          {"8000 Hz", [](CTavorinDocument& d) { Undoable::ConvertSampleFormat(d, 8000, 16); }, kOwn, 116000},
          {"undo", undo, kOwn, 116000}}},
        {"a chosen tempo stays until undone",
         2,
         87.0,
         false,
         {{"bars 1", bars(1), kOwn, 43500},
          {"preview on", [](CTavorinDocument& d) { Undoable::TogglePreviewPlay(d); }, kOwn, 43500},
          {"knob to 120", knob(120000), 120000, 0},
          {"bars 2", bars(2), 120000, 87000},
          {"preview off", [](CTavorinDocument& d) { Undoable::TogglePreviewPlay(d); }, 120000, 0},
          {"undo preview off", undo, 120000, 0},
          {"undo bars 2", undo, 120000, 43500},
          {"undo the knob", undo, kOwn, 43500},
          {"bars 2 after the undo", bars(2), kOwn, 87000},
          {"the tempo it plays, on the knob",
           [](CTavorinDocument& d) { Undoable::SetPreviewTempo(d, d.GetPreviewTempo()); }, kOwn, 87000},
          {"bars 1 after it", bars(1), kOwn, 43500}}},
        {"the loop's own tempo set again follows the loop",
         2,
         87.0,
         false,
         {{"bars 2", bars(2), kOwn, 87000},
          {"knob to 120", knob(120000), 120000, 0},
          {"reset to the loop's own", setOwn, kOwn, 87000},
          {"bars 1 follows", bars(1), kOwn, 43500},
          {"undo bars 1", undo, kOwn, 87000},
          {"undo the reset", undo, 120000, 0},
          {"redo the reset", redo, kOwn, 87000},
          {"bars 1 follows after the redo", bars(1), kOwn, 43500},
          {"undo bars 1 again", undo, kOwn, 87000},
          {"undo the reset again", undo, 120000, 0},
          {"bars 1 keeps the choice", bars(1), 120000, 43500}}},
        // A chosen tempo that a new length made the loop's own, set again, ends the choice; the
        // tempo in force set on a loop that follows makes no undo step.
        {"the tempo in force that is the loop's own ends a choice",
         2,
         120.0,
         false,
         {{"bars 1", bars(1), kOwn, 60000},
          {"knob to 120", knob(120000), 120000, 60000},
          {"bars 2", bars(2), 120000, 120000},
          {"120 again", knob(120000), kOwn, 120000},
          {"bars 1 follows", bars(1), kOwn, 60000},
          {"the tempo it plays, on the knob", knob(60000), kOwn, 60000},
          {"undo takes back bars 1", undo, kOwn, 120000}}},
        // A loop whose own tempo lies outside 20..450 BPM shows it clamped: that tempo, set with the
        // knob or typed in, ends a choice as the loop's own does.
        {"a loop slower than 20 BPM: 20 ends a choice",
         2,
         87.0,
         false,
         {{"beats 1", beats(1), kOwn, 10875},
          {"knob to 100", knob(100000), 100000, 0},
          {"20, its own clamped", knob(20000), kOwn, 10875},
          {"beats 8 follows", beats(8), kOwn, 87000}}},
        {"a loop faster than 450 BPM: 450 ends a choice",
         2,
         87.0,
         false,
         {{"bars 16", bars(16), kOwn, 696040},
          {"knob to 100", knob(100000), 100000, 0},
          {"450, its own clamped", knob(450000), kOwn, 696040},
          {"bars 2 follows", bars(2), kOwn, 87000}}},
        // One bar is the program's first guess: the tempo follows the loop until one is chosen.
        {"the one-bar start follows the loop",
         2,
         87.0,
         true,
         {{"opened at one bar", [](CTavorinDocument&) {}, kOwn, 43500},
          {"bars 2 follows", bars(2), kOwn, 87000},
          {"3/4 follows", [](CTavorinDocument& d) { Undoable::SetTimeSignature(d, 3, 4); }, kOwn, 0},
          {"knob to 120", knob(120000), 120000, 0},
          {"bars 1 keeps the choice", bars(1), 120000, 0}}},
        {"the one-bar start's tempo set again keeps following",
         2,
         87.0,
         true,
         {{"its own tempo set", setOwn, kOwn, 43500}, {"bars 2 follows", bars(2), kOwn, 87000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // The constructor asks the host for this preference, so it has to be set before the
        // document is opened.
        fHost.fDefaultBarsToOne = c.fOneBarStart;
        CSyntheticLoop made = MakeDrumLoop(c.fBars, 44100, true, c.fBPM, 16);
        made.sample->SetLoop(2, 0, uint32_t(made.sample->GetFrameCount()));
        CTavorinDocument& document = Open(std::move(made.sample));
        const uint32_t opened = document.GetPreviewTempo();
        for (const Step& step : c.fSteps) {
            SCOPED_TRACE(step.fWhat);
            step.fEdit(document);
            // Worked out anew after each step, because the edit may have changed the length, the
            // signature, the locators or the sample.
            const uint32_t own = std::clamp(document.GetOriginalTempo(), 20000u, 450000u);
            EXPECT_EQ(document.GetPreviewTempo(), step.fTempo == kOwn      ? own
                                                  : step.fTempo == kOpened ? opened
                                                                           : step.fTempo);
            if (step.fOwn != 0) {
                // The tolerance of 0.03 BPM allows for loop lengths being whole frames. It checks
                // the unclamped tempo, so 10875 can be expected where the preview tempo shows
                // 20000.
                EXPECT_NEAR(document.GetOriginalTempo(), step.fOwn, 30u);
            }
        }
        // Closes the document before the next case changes the preference and opens its own.
        fDocument.reset();
    }
}

TEST_F(Document, MovesOnAnEmptyPlayListChangeNothingButTellThePlayPosition)
{
    std::unique_ptr<CABCWaveSample> empty(CABCWaveSample::Create(44100, 0, false, 16));
    CTavorinDocument& document = Open(std::move(empty));
    ASSERT_FALSE(document.HasSlicePoints());
    // With no slices each move has nowhere to go, yet each still tells the play position so that
    // views redraw. Four moves and SetPlayPosition make five notifications, and none from any
    // other slot.
    document.MoveToNextSlice();
    document.MoveToPreviousSlice();
    document.MoveToLoopStart();
    document.MoveToLoopEnd();
    document.SetPlayPosition(500);
    // The sample has no frames, so the 500 asked for ends up as 0.
    EXPECT_EQ(document.GetPlayPosition(), 0u);
    EXPECT_EQ(fListener.Count(Slot::kPlayPosition), 5);
    EXPECT_EQ(fListener.Total(), 5);
    // Without slices there is no start to look up, and the position asked for comes back
    // unchanged.
    EXPECT_EQ(document.GetSliceStartAt(700), 700u);
}

TEST_F(Document, TransportSetsThePlayModeUntilThePlayerStops)
{
    CTavorinDocument& document = OpenDrumLoop();
    ASSERT_TRUE(document.HasSlicePoints());
    struct Case
    {
        // A pointer to a member function lets one loop run each way of playing against its mode
        // number.
        void (CTavorinDocument::*fPlay)();
        uint32_t fMode;
    };
    for (const Case& c :
         {Case{&CTavorinDocument::PlayLoop, 1}, Case{&CTavorinDocument::PlayCurrentSlice, 2},
          Case{&CTavorinDocument::PlayPreviousSlice, 3}, Case{&CTavorinDocument::PlayCurrentSliceAndMoveToNext, 4}}) {
        (document.*c.fPlay)();
        EXPECT_EQ(document.GetPlayMode(), c.fMode);
        EXPECT_EQ(fHost.fPlaying, static_cast<IWavePlayerListener*>(&document));
        // Reaches the document by way of the host, which answers StopPlayer by calling
        // PlaybackStopped. That report is what ends the playing state.
        document.StopPlaying();
        EXPECT_FALSE(document.IsPlaying());
    }
    document.PlaySliceAt(3000);
    EXPECT_TRUE(document.IsSlicePlaying());
    EXPECT_EQ(fHost.fPlayCount, 5);
    // Four plays in the loop and one after it are five starts. The last is not stopped, so there
    // are four stops and nine notifications.
    EXPECT_EQ(fListener.Count(Slot::kPlayPosition), 5 + 4); // each start, and each stop the player reports
}

TEST_F(Document, ItFollowsTheAudioCardsRateAndLeavesItsListenersWhenDestroyed)
{
    fHost.fOutputRate = 48000;
    CTavorinDocument& document = OpenDrumLoop();
    EXPECT_EQ(document.GetSequencer().GetOutputSampleRate(), 48000u);
    // Changing the host's rate alone does nothing: the document asks for it again when the audio
    // card reports a change.
    fHost.fOutputRate = 96000;
    document.AudioCardChanged();
    EXPECT_EQ(document.GetSequencer().GetOutputSampleRate(), 96000u);
    ASSERT_EQ(fHost.fAudioListeners.size(), 1u);
    document.PlayLoop();
    // Closed while playing, the document must stop the player once and take itself off the audio
    // card's list; the host would otherwise be left with pointers to a destroyed object.
    fDocument.reset();
    EXPECT_TRUE(fHost.fAudioListeners.empty());
    EXPECT_EQ(fHost.fStopCount, 1);
    EXPECT_EQ(fHost.fBusyDepth, 0);
}

// The program's audio output: the engine's wave player and audio card manager.
TEST_F(Document, ThroughTheEngineTheWavePlayerPlaysTheSequencerUntilStopped)
{
    // Laid over the fixture's recording host until the end of the test. The document below is in
    // an inner scope, so it is gone before the player and the manager are destroyed and before
    // this host is taken away.
    CEnginePlaybackHost host;
    {
        auto sample = MakeLoopSample();
        CTavorinDocument document(sample, u"Loop.wav", false);
        document.AddListener(&fListener);
        NSTavorin::CAudioCardManager& manager = NSTavorin::CAudioCardManager::GetInstance();
        EXPECT_EQ(document.GetSequencer().GetOutputSampleRate(), manager.GetSampleRate());
        manager.NotifyListeners(); // the document follows the card: nothing changes at the same rate
        document.PlayLoop();
        EXPECT_TRUE(NSTavorin::CWavePlayer::GetInstance().IsPlayingSequencer(&document.GetSequencer()));
        EXPECT_TRUE(document.IsLoopPlaying());
        document.StopPlaying();
        EXPECT_FALSE(document.IsPlaying());
        EXPECT_FALSE(NSTavorin::CWavePlayer::GetInstance().IsPlaying());
        // Started so that the document is destroyed in the middle of playing, which the check
        // after the scope relies on.
        document.PlaySliceAt(1000);
        EXPECT_TRUE(document.IsSlicePlaying());
    }
    // A document closed while it plays leaves nothing behind in the player.
    EXPECT_FALSE(NSTavorin::CWavePlayer::GetInstance().IsPlaying());
    // Destroys the two shared instances, so later tests do not meet their state.
    NSTavorin::CAudioCardManager::DestroyInstance();
    NSTavorin::CWavePlayer::DestroyInstance();
}

TEST_F(Document, AFailedConstructionLeavesNoListenerAndNoBusyCursor)
{
    struct CFailingHost final : NSTavorin::IDocumentHost
    {
        CFailingHost() : fPrevious(NSTavorin::InstallDocumentHost(this)) {}
        ~CFailingHost() override { NSTavorin::InstallDocumentHost(fPrevious); }
        // Throws from within the document's constructor, after the busy cursor has begun and
        // before the document is on the audio card's list.
        bool IsDefaultBarsToOne() override { throw std::runtime_error("preferences unreadable"); }
        bool IsCropToLoop() override { return false; }
        bool AskForLoopLength(uint32_t&) override { return false; }
        void AddRecentDocument(const NSArkel::IFileSpec&) override {}
        void BeginBusyCursor() override { ++fBusy; }
        void EndBusyCursor() override { --fBusy; }
        uint32_t GetOutputSampleRate() override { return 44100; }
        void AddAudioCardListener(IAudioCardManagerListener&) override { ++fListeners; }
        void RemoveAudioCardListener(IAudioCardManagerListener&) override { ++fRemoved; }
        void PlaySequencer(CTavorinSequencer&, IWavePlayerListener&) override {}
        void StopPlayer() override {}
        void SuspendAudio() override {}
        void ResumeAudio() override {}
        NSTavorin::IDocumentHost* fPrevious;
        int fBusy{0};
        int fListeners{0};
        int fRemoved{0};
    } host;
    auto sample = MakeLoopSample();
    EXPECT_THROW(CTavorinDocument(sample, u"Loop.wav", false), std::runtime_error);
    EXPECT_EQ(host.fBusy, 0);
    EXPECT_EQ(host.fListeners, 0);
    // The destructor of an object whose constructor threw does not run, so the clean-up comes from
    // parts already built. They take the listener off although it was never added (0 added, 1
    // removed), so a host must accept the removal of a listener it does not have.
    EXPECT_EQ(host.fRemoved, 1);
}

// A 24-bit sample that counts the frames read of it in runs (the analysis, the overview and the
// preview read it so).
class CCountingSample final : public NSEngine::TWaveSampleStorage<int32_t, 24>
{
public:
    CCountingSample(int32_t frames, std::atomic<int64_t>& read) : TWaveSampleStorage(44100, frames, true), fRead(read)
    {}
    void ReadInt16Run(int32_t first, int32_t count, int16_t* destination, int32_t channel) const override
    {
        // Counts the frames asked for in one channel, before the base class reads them. Several
        // threads may read at once, hence the atomic counter.
        fRead += count;
        TWaveSampleStorage::ReadInt16Run(first, count, destination, channel);
    }
    void ReadInt24Run(int32_t first, int32_t count, int32_t* destination, int32_t channel) const override
    {
        fRead += count;
        TWaveSampleStorage::ReadInt24Run(first, count, destination, channel);
    }

private:
    // The counter belongs to the test and must outlive the sample, which the document destroys
    // with itself.
    std::atomic<int64_t>& fRead;
};

// A document made as part of an opening that was stopped reads (almost) nothing of its sample on
// any of its threads and ends with XAbort; one whose opening goes on is made as usual.
TEST_F(Document, MadeAsPartOfAStoppedOpeningItReadsNoMoreAndEnds)
{
    // About four million frames: long enough that work carrying on after a stop would read far
    // more than the limit below.
    constexpr int32_t kFrames = 1 << 22;
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "going on");
        std::atomic<int64_t> read{0};
        NSEngine::CWorkStop stop([&] { return stopped; });
        // Must not throw here, even in the stopped case: the XAbort is expected from the
        // document's constructor.
        stop.Check();
        CTavorinDocument::TSampleHolder sample = std::make_unique<CCountingSample>(kFrames, read);
        if (stopped) {
            EXPECT_THROW(CTavorinDocument(sample, u"Long.wav", false, &stop), NSCorvel::XAbort);
            // Each thread reads at most the run it was reading when the stop came.
            EXPECT_LT(read.load(), kFrames / 8);
            EXPECT_TRUE(fServices.GetShownAlerts().empty()) << "the analysis said it was interrupted";
        } else {
            CTavorinDocument document(sample, u"Long.wav", false, &stop);
            EXPECT_TRUE(document.GetWaveSample()->HasPreview());
            // The analysis, the overview and the preview each read every frame of both channels.
            EXPECT_GE(read.load(), 6 * int64_t{kFrames});
        }
    }
}

TEST_F(Document, DefaultBarsToOneGivesOneBarAtTheLoopsTempoWithPreviewOn)
{
    // Set before the opening, as the constructor reads it. The made-up loop is one bar at 120 BPM,
    // so the guess of one bar gives its true tempo.
    fHost.fDefaultBarsToOne = true;
    CTavorinDocument& document = Open(MakeLoopSample());
    EXPECT_EQ(document.GetLoopLengthBars(), 1u);
    EXPECT_TRUE(document.IsPreviewActive());
    EXPECT_NEAR(document.GetPreviewTempo(), 120000u, 50u);
}

TEST_F(Document, ExportSizeCountsFollowTheExportFlag)
{
    CTavorinDocument& document = OpenDrumLoop(99);
    const uint32_t slices = document.GetExportItemCount();
    EXPECT_GT(slices, 1u);
    auto exporter = document.CreateExporter();
    EXPECT_EQ(static_cast<uint32_t>(exporter->GetItemCount()), slices);
    // The exporter's length is in frames and the document counts samples, two for each stereo
    // frame.
    EXPECT_EQ(document.GetExportSampleCount(), exporter->GetTotalLength() * 2);
    // The flag reads against its name: while it is set each slice is an item, and once cleared the
    // whole loop is a single one.
    Undoable::ToggleExportAsOneSample(document);
    EXPECT_FALSE(document.IsExportAsOneSample());
    EXPECT_EQ(document.GetExportItemCount(), 1u);
}

TEST_F(Document, ViewAndEditAttributeChangesAreAppliedWithoutAnUndoStep)
{
    CTavorinDocument& document = OpenDrumLoop();
    TViewAndEditAttributes attributes(document);
    attributes.SetEditTool(kPenTool);
    NSUndoPackage::CChangeList changes;
    changes.Add(new CDocumentViewAndEditAttributesChange(document, attributes));
    // Accepting applies the change and notifies the listeners without going through the undo
    // history, so a change of tool cannot be undone by the user.
    document.AcceptChanges(changes);
    EXPECT_EQ(document.GetEditTool(), kPenTool);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(fListener.Count(Slot::kViewAndEdit), 1);
}

TEST_F(Document, AChangeListThatIsNeverCommittedRollsBack)
{
    CTavorinDocument& document = OpenDrumLoop();
    const TDocumentState before(document);
    {
        // The list lives in an inner scope and is not accepted, so leaving the scope takes the
        // changes back.
        NSUndoPackage::CChangeList changes;
        TDocumentParameters parameters(document);
        parameters.fBars = 7;
        changes.Add(new CDocumentParametersChange(document, parameters));
        auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
        sequence->SetSensitivity(10);
        changes.Add(new CSliceSequenceChange(document, sequence));
        // Changes act on the document as soon as they are added, so the bars already read 7 here.
        // The rollback therefore has real work to do, for the parameters and for the swapped
        // sequence alike.
        EXPECT_EQ(document.GetLoopLengthBars(), 7u);
    }
    EXPECT_EQ(TDocumentState(document), before);
}

// The export-size cache on its own clock.
class ExportSizeCache : public CDocumentFixture
{
protected:
    // The clock in milliseconds, moved by hand so that the pause can be tested without waiting.
    int64_t fNow{5000};
};

TEST_F(ExportSizeCache, ShownCountsFollowA30MillisecondPauseAndRecomputeOnlyWhenDirty)
{
    CTavorinDocument& document = OpenDrumLoop(99);
    CTavorinSequencer sequencer(document.GetSequencer());
    bool perSlice = true;
    // The cache is given the address of the flag and not its value, so a later change is seen at
    // the next recomputation. It works on a copy of the sequencer, apart from the document's own
    // cache.
    CExportSizeCache cache(sequencer, &perSlice, [this] { return fNow; });
    const uint32_t slices = cache.GetShownItemCount();
    EXPECT_GT(slices, 1u);
    EXPECT_EQ(cache.GetItemCount(), slices);
    EXPECT_EQ(cache.GetRecomputeCount(), 1u);

    perSlice = false;
    // Starts the pause at 5000. At 5010 the old count is still shown and nothing is worked out; at
    // 5030 the full 30 ms have passed and the new count, 1, appears.
    cache.MarkDirty();
    fNow += 10;
    EXPECT_EQ(cache.GetShownItemCount(), slices);
    EXPECT_EQ(cache.GetRecomputeCount(), 1u);
    fNow += 20;
    EXPECT_EQ(cache.GetShownItemCount(), 1u);
    EXPECT_EQ(cache.GetShownSampleCount(), cache.GetSampleCount());
    // The first computation and the one after the pause: calls in between and after it used the
    // stored counts.
    EXPECT_EQ(cache.GetRecomputeCount(), 2u);
}

TEST_F(ExportSizeCache, ARateChangeMovesTheTableReferenceAtTheNextRecomputation)
{
    CTavorinDocument& document = OpenDrumLoop();
    CDSPTablesCache& tables = CDSPTablesCache::Instance();
    ASSERT_NE(tables.GetTables(44100), nullptr);
    // Taken while the document still works at 44100 Hz, to be compared with the count after the
    // change of rate.
    const int32_t before = tables.GetTables(44100)->GetRefCount();
    std::unique_ptr<CABCWaveSample> converted(CABCWaveSample::Create(22050, 5000, true, 16));
    converted->SetLoop(2, 0, 5000);
    Undoable::CommitWaveSampleChange(document, converted, u"Convert Sample Format");
    // Called for its effect, not its result. The commit only marks the counts as out of date;
    // working them out at 22050 Hz is what takes the new tables and lets go of one reference to
    // the old ones.
    document.GetExportItemCount();
    ASSERT_NE(tables.GetTables(22050), nullptr);
    EXPECT_EQ(tables.GetTables(22050)->GetSampleRate(), 22050u);
    EXPECT_EQ(tables.GetTables(44100)->GetRefCount(), before - 1);
}

} // namespace

namespace {

TEST_F(Document, ALoopFileOpensWithTheSlicesTempoBarsAndSettingsItStored)
{
    const auto original = MakeMaterial(EMaterial::kLoop, 44100, true, 16);
    // Each stored value differs from what a fresh document would have, so a setting that was not
    // read from the file shows up below.
    TVEK2Parts parts(*original);
    parts.general.bars = 2;
    parts.general.beats = 1;
    parts.general.tempo = 97000;
    parts.general.exportFlag = 0;
    parts.tavorin = TavorinInfoContent(11, 2);
    parts.extra = CBytes().Version(1, 0).U32(3).U8(1).U8(0).U8(0).U32(800).U32(600).U8(1);
    // The last argument of the second slice, 4, marks it as selected, which is checked at the end.
    parts.slices = {SliceContent(0, 1, 32767, 0), SliceContent(20000, 1, 32767, 4)};
    const auto bytes = parts.File();
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    ASSERT_EQ(NSTavorin::DetectLoopFileKind(media), NSTavorin::kVK2LoopFile);
    // The audio is read first and handed over as the sample. The constructor then reads the slices
    // and settings from the same media, so bytes has to live through both.
    CTavorinDocument::TSampleHolder sample(NSTavorin::ReadLoopFileAudio(media, nullptr));
    CTavorinDocument document(sample, u"Loop.vk2", media);
    EXPECT_EQ(document.GetLoopLengthBars(), 2u);
    EXPECT_EQ(document.GetLoopLengthBeats(), 1u);
    EXPECT_EQ(document.GetPreviewTempo(), 97000u);
    EXPECT_FALSE(document.IsExportAsOneSample());
    EXPECT_EQ(document.GetRulerUnits(), NSTavorin::kRulerSamples);
    EXPECT_EQ(document.GetEditTool(), NSTavorin::kPenTool);
    EXPECT_EQ(document.GetWindowWidth(), 800u);
    EXPECT_TRUE(document.IsWindowZoomed());
    ASSERT_EQ(document.GetSliceSequence()->GetSliceCount(), 2);
    EXPECT_TRUE((document.GetSliceSequence()->Begin() + 1)->IsSelected());
    EXPECT_EQ((document.GetSliceSequence()->Begin() + 1)->GetPosition(), 20000);
}

// One 4/4 bar at 120 BPM whose first hit comes `lead` frames in.
std::unique_ptr<CABCWaveSample> MakeLateLoop(int32_t lead)
{
    CSyntheticLoop made = MakeDrumLoop(1, 44100, false, 120.0, 16);
    const int32_t frames = made.sample->GetFrameCount();
    // Zero-filled, so the frames before the lead stay silent. The loop is copied in behind them,
    // and the locators cover the silence as well as the bar.
    std::vector<float> audio(size_t(frames + lead), 0.0f);
    made.sample->ReadFloatRun(0, frames, audio.data() + lead, 1);
    std::unique_ptr<CABCWaveSample> late(CABCWaveSample::Create(44100, frames + lead, false, 16));
    late->WriteFloatRun(0, frames + lead, audio.data(), 1);
    late->SetLoop(2, 0, uint32_t(frames + lead));
    return late;
}

// The one bar of the one-bar start is the program's guess, not a length: a loop whose first hit
// comes a little in may begin there as a loop without a length may, and then plays at the tempo
// of the bar from that hit. A length given, or stored in a loop file, keeps the lead-in.
TEST_F(Document, TheOneBarStartLeavesALateFirstHitFreeToBeginTheLoop)
{
    // 346 frames are just under 8 ms at 44100 Hz.
    constexpr int32_t kLead = 346;
    using TEdit = std::function<void(CTavorinDocument&)>;
    struct Case
    {
        const char* fWhat;
        bool fOneBarStart;
        TEdit fEdit;
        bool fOffered;
        uint32_t fOwn; // the loop's own tempo from the first hit, 0 when not checked
    };
    const TEdit none = [](CTavorinDocument&) {};
    // The tempo counts the beats of the signature, here eighths: seven in two seconds are 210 a
    // minute and six are 180. The cases with a given length expect no offer, since the user's
    // length covers the lead-in too.
    const std::vector<Case> cases = {
        {"no length", false, none, true, 0},
        {"the one-bar start", true, none, true, 120000},
        // A bar of 88,200 frames from the hit: seven or six eighths in two seconds.
        {"the one-bar start in 7/8", true, [](CTavorinDocument& d) { Undoable::SetTimeSignature(d, 7, 8); }, true,
         210000},
        {"the one-bar start in 6/8", true, [](CTavorinDocument& d) { Undoable::SetTimeSignature(d, 6, 8); }, true,
         180000},
        {"a length given", false, [](CTavorinDocument& d) { Undoable::SetLoopLengthBars(d, 1); }, false, 0},
        {"the one-bar start, then Bars 2", true, [](CTavorinDocument& d) { Undoable::SetLoopLengthBars(d, 2); }, false,
         0},
        {"the one-bar start, then beats", true, [](CTavorinDocument& d) { Undoable::SetLoopLength(d, 1, 2); }, false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        fHost.fDefaultBarsToOne = c.fOneBarStart;
        CTavorinDocument& document = Open(MakeLateLoop(kLead));
        c.fEdit(document);
        // Gives the first slice's position when the loop may begin there, and -1 when nothing is
        // to be offered.
        const int64_t first = NSDocumentAK::GetLeadInSliceStart(document);
        if (!c.fOffered) {
            EXPECT_EQ(first, -1);
            continue;
        }
        ASSERT_GT(first, 0);
        // The hit is found by analysis, so its slice can lie a little off the exact frame.
        EXPECT_NEAR(double(first), kLead, 64);
        // As the opening applies the answer Yes.
        TDocumentParameters parameters(document);
        parameters.fLeftLocator = uint32_t(first);
        NSDocumentAK::CommitParametersWithoutUndo(document, parameters);
        EXPECT_EQ(document.GetLeftLocator(), uint32_t(first));
        // With the left locator on the first hit no lead-in is left, so the question does not come
        // up again.
        EXPECT_EQ(NSDocumentAK::GetLeadInSliceStart(document), -1) << "asked once";
        if (c.fOwn != 0) {
            // Moving the start by n frames out of 88200 shifts the tempo by about n / 88200 of
            // itself, so the tolerance grows with the error of the slice found. With a hit 10
            // frames off, 120000 x 18 / 88200 allows about 24.
            EXPECT_NEAR(document.GetOriginalTempo(), c.fOwn, c.fOwn * double(std::abs(kLead - first) + 8) / 88200.0);
            EXPECT_EQ(document.GetPreviewTempo(), document.GetOriginalTempo());
            // Moving the locator must not count as choosing a tempo: with two bars the preview
            // tempo still follows the loop.
            Undoable::SetLoopLengthBars(document, 2);
            EXPECT_EQ(document.GetPreviewTempo(), document.GetOriginalTempo());
        }
    }

    // A loop file's one bar is its own length.
    fHost.fDefaultBarsToOne = true;
    const auto material = MakeMaterial(EMaterial::kLoop, 44100, false, 16);
    TVEK2Parts parts(*material);
    // The same single bar as the program's guess, and with the preference on. Only its coming from
    // the file makes it a length, so no offer is expected despite the first slice at the lead.
    parts.general.bars = 1;
    parts.slices = {SliceContent(kLead, 1, 32767, 0), SliceContent(20000, 1, 32767, 0)};
    const auto bytes = parts.File();
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    CTavorinDocument::TSampleHolder sample(NSTavorin::ReadLoopFileAudio(media, nullptr));
    CTavorinDocument stored(sample, u"Loop.vk2", media);
    ASSERT_EQ(stored.GetLoopLengthBars(), 1u);
    ASSERT_EQ(stored.GetSliceSequence()->Begin()->GetPosition(), kLead);
    EXPECT_EQ(NSDocumentAK::GetLeadInSliceStart(stored), -1);
}

// A tempo a loop file stores for a loop with a length is the user's choice: a new length leaves it.
// The oldest documents store one only with their preview flag, else the tempo follows the loop.
TEST_F(Document, ALoopFileKeepsTheTempoItStoresAndOtherwiseFollowsTheLoop)
{
    const auto material = MakeMaterial(EMaterial::kLoop, 44100, false, 16);
    TVEK2Parts vek2(*material);
    vek2.general.bars = 2;
    vek2.general.tempo = 97000;
    TTvrRecord tvr;
    // Four records of the oldest kind, each copied from one before it and changed in one field:
    // without the preview flag, with it, then without bars, and last with two beats in place of
    // the bars.
    tvr.tempo = 100000;
    TTvrRecord tvrPreview = tvr;
    tvrPreview.tempoIsPreview = 1;
    TTvrRecord tvrWithoutLength = tvrPreview;
    tvrWithoutLength.bars = 0;
    TTvrRecord tvrInBeats = tvrWithoutLength;
    tvrInBeats.beats = 2;
    TVekRecord vek;
    vek.tempo = 100000;
    vek.slices = {{0, 2000, 0}};
    struct Case
    {
        const char* fName;
        std::vector<uint8_t> fBytes;
        bool fKeeps;
    };
    // Of the oldest kind, a stored tempo is kept when the preview flag is set and there is a
    // length, in bars or in beats alone. With the flag but no length it follows the loop.
    const std::vector<Case> cases = {
        {"VEK2", vek2.File(), true},
        {"older sliced loop", MakeVEKFile(Ramp(4000), vek), true},
        {"oldest document with a preview tempo", MakeTVRFile(Ramp(88200), 0, 88200, tvrPreview), true},
        {"oldest document", MakeTVRFile(Ramp(88200), 0, 88200, tvr), false},
        {"oldest document without a length", MakeTVRFile(Ramp(88200), 0, 88200, tvrWithoutLength), false},
        {"oldest document with a length in beats only", MakeTVRFile(Ramp(88200), 0, 88200, tvrInBeats), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        NSTrasko::CMemoryMedia media(int64_t(c.fBytes.size()), c.fBytes.data());
        CTavorinDocument::TSampleHolder sample(NSTavorin::ReadLoopFileAudio(media, nullptr));
        CTavorinDocument document(sample, u"Loop", media);
        const uint32_t opened = document.GetPreviewTempo();
        // A new length is what tells the two apart: a chosen tempo stays at the opened value,
        // while one that follows moves to the loop's own.
        Undoable::SetLoopLengthBars(document, 3);
        const uint32_t own = std::clamp(document.GetOriginalTempo(), 20000u, 450000u);
        // If the new tempo happened to equal the opened one, keeping and following would look
        // alike and the check below would prove nothing.
        ASSERT_NE(own, opened);
        EXPECT_EQ(document.GetPreviewTempo(), c.fKeeps ? opened : own);
    }
}

} // namespace
