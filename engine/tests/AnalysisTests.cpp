#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CountedAllocations.h"
#include "SyntheticLoop.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/WorkStop.h"
#include "framework/tests/FakeProgramServices.h"

namespace {

using SamplePtr = std::unique_ptr<CABCWaveSample>;

struct Found
{
    int32_t position;
    int16_t level;
    bool operator==(const Found&) const = default;
};

std::vector<Found> Slices(const CSliceSequence& sequence)
{
    std::vector<Found> found;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        found.push_back({it->GetPosition(), it->GetLevel()});
    return found;
}

std::vector<Found> Analyse(CABCWaveSample& sample)
{
    CSliceSequence sequence(&sample);
    sequence.Reanalyze();
    return Slices(sequence);
}

SamplePtr Mono(int32_t frames) { return SamplePtr(CABCWaveSample::Create(44100, frames, false, 16)); }

TEST(Analysis, SignalTable)
{
    struct Case
    {
        const char* name;
        SamplePtr sample;
        std::vector<Found> expected;
    };
    std::vector<Case> cases;

    cases.push_back({"empty", Mono(0), {}});
    cases.push_back({"silence", Mono(30000), {{0, 16384}}});

    SamplePtr quiet = Mono(30000);
    for (int32_t i = 0; i < 30000; ++i)
        quiet->SetInt16(i, static_cast<int16_t>((i * 37) % 201 - 100), 1);
    cases.push_back({"within -100..100", std::move(quiet), {{0, 16384}}});

    SamplePtr impulse = Mono(30000);
    impulse->SetInt16(10000, 10000, 1);
    cases.push_back({"impulse", std::move(impulse), {{9999, 32767}}});

    SamplePtr constant = Mono(30000);
    for (int32_t i = 0; i < 30000; ++i)
        constant->SetInt16(i, 5000, 1);
    cases.push_back({"constant", std::move(constant), {{0, 32767}}});

    // A step to 16384: the rise saturates instead of wrapping, the slice still lands at 9999.
    SamplePtr step = Mono(30000);
    for (int32_t i = 10000; i < 30000; ++i)
        step->SetInt16(i, 16384, 1);
    cases.push_back({"step", std::move(step), {{9999, 32767}}});

    SamplePtr opposite(CABCWaveSample::Create(44100, 30000, true, 24));
    for (int32_t i = 0; i < 30000; ++i) {
        const int32_t v = (i % 100) * 50000 - 2500000;
        opposite->SetInt24(i, v, 1);
        opposite->SetInt24(i, -v, 2);
    }
    cases.push_back({"opposite stereo", std::move(opposite), {{0, 16384}}});

    for (Case& c : cases)
        EXPECT_EQ(Analyse(*c.sample), c.expected) << c.name;
}

TEST(Analysis, LevelIsPeakOverFloor)
{
    // Silence settles the floor at 100; a second hit after the first's window measures
    // against the floor the decayed hold reached (151 after a loud transient).
    SamplePtr s = Mono(60000);
    s->SetInt16(1000, 500, 1);  // rise 1000 over floor 100 -> 10240
    s->SetInt16(40000, 500, 1); // again, but over floor 151 -> 6781
    const std::vector<Found> found = Analyse(*s);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Found{1000, 10240}));
    EXPECT_EQ(found[1], (Found{40000, 6781}));
}

// A rise that keeps growing holds the tracking window open: 300 frames, then 200, 100, 50, 25,
// 12, 6 and 3 more while the peak was last raised inside the newest part, so the window closes
// 696 frames after the detection. The ramp after silence: s = 202 at the detection (rise 404,
// just above four times the floor of 100), then alternating signs with magnitude 202 + k, whose
// rise 605 + 3k grows every frame. A loud frame (8000) at 696 frames after the detection is
// inside the window, one at 697 starts a slice of its own (at the sign change before it).
SamplePtr Ramp(int32_t detection, int32_t jumpAfter, int32_t frames)
{
    SamplePtr s = Mono(frames);
    s->SetInt16(detection, 202, 1);
    for (int32_t k = 1; k < jumpAfter; ++k)
        s->SetInt16(detection + k, static_cast<int16_t>((k % 2 ? -1 : 1) * (202 + k)), 1);
    s->SetInt16(detection + jumpAfter, 8000, 1);
    return s;
}

TEST(Analysis, TrackingWindowGrowsWhileThePeakRises)
{
    // Inside: the peak becomes 2 * 8000 + 897 = 16897, over a floor of 100: level 32767.
    EXPECT_EQ(Analyse(*Ramp(1000, 696, 20000)), (std::vector<Found>{{1000, 32767}}));
    // Outside: the ramp's peak is 605 + 3 * 696 = 2693, level 2693 * 1024 / 100 = 27576; the
    // loud frame rises 2 * 8000 - 898 = 15102 over the floor 2693: level 5742.
    EXPECT_EQ(Analyse(*Ramp(1000, 697, 20000)), (std::vector<Found>{{1000, 27576}, {1696, 5742}}));

    // After the grown window the next transient's window is 300 frames again: a hit (rise 608
    // after the floor settled at 151), then a rise of 2600 400 frames later is a slice of its own.
    SamplePtr s = Ramp(1000, 696, 20000);
    s->SetInt16(10000, 304, 1);
    s->SetInt16(10400, 1300, 1);
    std::vector<int32_t> positions;
    for (const Found& f : Analyse(*s))
        positions.push_back(f.position);
    EXPECT_EQ(positions, (std::vector<int32_t>{1000, 10000, 10399}));
}

TEST(Analysis, ZeroCrossingLooksBackAtMost500Frames)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int16_t>> changes; // frames that differ from 5000
        int32_t frame;
        int32_t expected;
    } cases[] = {
        {"no crossing", {}, 2000, 1500},
        {"near the start", {}, 300, 0},
        {"sign change", {{1600, -5000}}, 2000, 1601},
        {"just inside", {{1500, -5000}}, 2000, 1501},
        {"near zero", {{1700, 500}}, 2000, 1700},
        {"the latest of both", {{1600, -5000}, {1700, 500}}, 2000, 1700},
        {"at the frame", {{2000, 1022}}, 2000, 2000},
    };
    for (const Case& c : cases) {
        SamplePtr s = Mono(3000);
        for (int32_t i = 0; i < 3000; ++i)
            s->SetInt16(i, 5000, 1);
        for (const auto& [frame, value] : c.changes)
            s->SetInt16(frame, value, 1);
        EXPECT_EQ(FindPrecedingZeroCrossing(*s, c.frame), c.expected) << c.name;
    }
}

TEST(Analysis, BuffersAreSizedToTheSample)
{
    // Two blocks of a million frames are for long samples; a short one needs short buffers.
    for (bool stereo : {false, true}) {
        SamplePtr s(CABCWaveSample::Create(44100, 1000, stereo, 16));
        s->SetInt16(500, 10000, 1);
        gLargestAllocation = 0;
        tCounting = true;
        const std::vector<Found> found = Analyse(*s);
        tCounting = false;
        EXPECT_EQ(found, (std::vector<Found>{{499, 32767}})) << stereo;
        EXPECT_LT(gLargestAllocation.load(), 8192u) << stereo;
    }
}

TEST(Analysis, ProgressAndTexts)
{
    NSTestSupport::CFakeProgramServices services;
    services.AddText(NSTrasko::StringResourceID(129, 20), u"Finding slices\u2026");
    SamplePtr s = Mono(100);
    Analyse(*s);
    const auto& record = services.GetLastRecord();
    EXPECT_EQ(record.fTitle, u"Analyze");
    EXPECT_TRUE(record.fStopEnabled);
    EXPECT_EQ(record.fText, u"Finding slices\u2026");
    EXPECT_TRUE(record.fCompleted);
    EXPECT_TRUE(record.fClosed);
    EXPECT_EQ(record.fProgress.back(), 1000u);
}

TEST(Analysis, SyntheticDrumLoopSlicesAtOnsets)
{
    for (bool stereo : {true, false}) {
        CSyntheticLoop loop = MakeDrumLoop(4, 44100, stereo);
        CSliceSequence sequence(loop.sample.get());
        sequence.Reanalyze();
        sequence.SetSensitivity(60);
        std::vector<int32_t> active;
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            if (sequence.IsSliceActive(*it))
                active.push_back(it->GetPosition());
        ASSERT_EQ(active.size(), loop.onsets.size()) << "stereo " << stereo;
        for (size_t i = 0; i < active.size(); ++i)
            EXPECT_LE(std::abs(active[i] - loop.onsets[i]), 8) << "onset " << loop.onsets[i];
    }
}

TEST(Analysis, ReanalyzeAddsAndMovesNothing)
{
    CSyntheticLoop loop = MakeDrumLoop(2);
    CSliceSequence sequence(loop.sample.get());
    sequence.Reanalyze();
    const std::vector<CSlice> before(sequence.Begin(), sequence.End());
    sequence.AddNewSlicesFromAnalysis();
    const std::vector<CSlice> after(sequence.Begin(), sequence.End());
    EXPECT_EQ(before, after);

    // A slice the user moved by a few frames takes the fresh slice's merge.
    CSliceSequence moved(loop.sample.get());
    moved.Reanalyze();
    CSlice shifted = *(moved.Begin() + 3);
    moved.RemoveSlice(shifted);
    shifted.SetPosition(shifted.GetPosition() + 40);
    shifted.SetState(CSlice::kMuted);
    moved.InsertSlice(shifted);
    moved.AddNewSlicesFromAnalysis();
    EXPECT_EQ(moved.GetSliceCount(), static_cast<int32_t>(before.size()));
    EXPECT_EQ((moved.Begin() + 3)->GetPosition(), shifted.GetPosition());
    EXPECT_TRUE((moved.Begin() + 3)->IsNormal());
}

TEST(Analysis, StopEndsAtBlockBoundaryWithUsableList)
{
    // Hits before and after the first block of 1048576 frames.
    SamplePtr s = Mono(1500000);
    for (int32_t at : {20000, 500000, 1200000})
        s->SetInt16(at, 12000, 1);
    NSTestSupport::CFakeProgramServices services;
    int checks = 0;
    services.SetStopRequester([&] {
        ++checks;
        return true;
    });
    CSliceSequence sequence(s.get());
    sequence.Reanalyze();
    services.SetStopRequester(nullptr);

    EXPECT_EQ(checks, 1) << "asked once, at the first block";
    std::vector<int32_t> positions;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        positions.push_back(it->GetPosition());
    // The transient being followed at the stop (500000) is lost with the pending slice.
    EXPECT_EQ(positions, (std::vector<int32_t>{19999}));
    sequence.SetSensitivity(99);
    EXPECT_EQ(sequence.Begin()->GetLength(), 1500000u - 19999u);
    ASSERT_EQ(services.GetShownAlerts().size(), 1u);
    EXPECT_EQ(services.GetShownAlerts()[0], NSTrasko::AlertResourceID(129, 2012));
    const auto& record = services.GetLastRecord();
    EXPECT_FALSE(record.fCompleted);
    EXPECT_TRUE(record.fClosed);
    EXPECT_EQ(record.fProgress.back(), 699u);

    // Without a stop the whole sample is analysed.
    CSliceSequence full(s.get());
    full.Reanalyze();
    EXPECT_EQ(full.GetSliceCount(), 3);
}

// What AnalyzeInPieces finds, positions and levels.
std::vector<Found> AnalyseInPieces(CABCWaveSample& sample, int32_t pieces)
{
    CSliceSequence sequence(&sample);
    sequence.AnalyzeInPieces(pieces);
    return Slices(sequence);
}

TEST(Analysis, PiecesWorkedOnAtOnceFindTheSameSlices)
{
    struct Case
    {
        const char* name;
        SamplePtr sample;
    };
    std::vector<Case> cases;
    for (uint32_t depth : {16u, 24u})
        for (bool stereo : {true, false})
            cases.push_back({depth == 16 ? (stereo ? "16-bit stereo loop" : "16-bit mono loop")
                                         : (stereo ? "24-bit stereo loop" : "24-bit mono loop"),
                             MakeDrumLoop(6, 44100, stereo, 132.0, depth).sample});
    // Nothing to agree on: no window ever closes, so every piece is run again from the true state.
    cases.push_back({"silence", Mono(200000)});
    // A rising ramp holds windows open across the pieces' starts.
    SamplePtr ramps = Mono(200000);
    for (int32_t start = 1000; start + 900 < 200000; start += 23000) {
        ramps->SetInt16(start, 202, 1);
        for (int32_t k = 1; k < 696; ++k)
            ramps->SetInt16(start + k, static_cast<int16_t>((k % 2 ? -1 : 1) * (202 + k)), 1);
    }
    cases.push_back({"ramps", std::move(ramps)});
    // Lone hits, each measured over the floor the one before left (151), which a piece's guessed
    // start (100) does not know: the same detections, other levels, until the states agree.
    SamplePtr hits = Mono(200000);
    for (int32_t at = 1000; at < 200000; at += 10007)
        hits->SetInt16(at, 500, 1);
    cases.push_back({"lone hits", std::move(hits)});

    for (Case& c : cases) {
        const std::vector<Found> whole = AnalyseInPieces(*c.sample, 1);
        ASSERT_GT(whole.size(), 0u) << c.name;
        for (int32_t pieces : {2, 3, 5, 8, 31, 400}) {
            EXPECT_EQ(AnalyseInPieces(*c.sample, pieces), whole) << c.name << ", " << pieces << " pieces";
        }
    }
    // More pieces than frames: one a frame.
    SamplePtr few = Mono(5);
    few->SetInt16(2, 9000, 1);
    EXPECT_EQ(AnalyseInPieces(*few, 64), AnalyseInPieces(*few, 1));
}

TEST(Analysis, StopInPiecesEndsAtTheFirstPiecesBlockBoundary)
{
    // Two pieces of 1500000 frames: the first is read here, in blocks of 1048576 frames.
    SamplePtr s = Mono(3000000);
    for (int32_t at : {20000, 500000, 1200000, 2500000})
        s->SetInt16(at, 12000, 1);
    NSTestSupport::CFakeProgramServices services;
    services.SetStopRequester([] { return true; });
    CSliceSequence sequence(s.get());
    sequence.AnalyzeInPieces(2);
    services.SetStopRequester(nullptr);
    std::vector<int32_t> positions;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        positions.push_back(it->GetPosition());
    // As in one pass: the transient being followed at the stop (500000) is lost with the pending slice.
    EXPECT_EQ(positions, (std::vector<int32_t>{19999}));
    EXPECT_EQ(services.GetShownAlerts().size(), 1u);
    EXPECT_FALSE(services.GetLastRecord().fCompleted);
}

// Where the pieces never agree (silence after the last hit), the first piece's end state is carried
// on through every other piece on one thread, after the pieces ran: a stop there is taken at its
// next block as well. The analysis's own stop keeps the slices before it, with the alert; a stop of
// the work it is part of (an opening) ends it with neither.
TEST(Analysis, AStopWhileThePiecesAreCarriedOnIsTaken)
{
    SamplePtr s = Mono(6000000);
    for (int32_t at : {20000, 500000})
        s->SetInt16(at, 12000, 1);
    for (const bool partOfOpening : {false, true}) {
        SCOPED_TRACE(partOfOpening ? "the opening's stop" : "the analysis's own stop");
        NSTestSupport::CFakeProgramServices services;
        // Every piece has run once the bar is full.
        const auto piecesRan = [&] { return services.GetLastRecord().fProgress.back() == 1000; };
        if (!partOfOpening)
            services.SetStopRequester(piecesRan);
        NSEngine::CWorkStop opening(piecesRan);
        CSliceSequence sequence(s.get());
        sequence.AnalyzeInPieces(2, partOfOpening ? &opening : nullptr);
        services.SetStopRequester(nullptr);
        EXPECT_FALSE(services.GetLastRecord().fCompleted);
        if (partOfOpening) {
            EXPECT_TRUE(opening.IsStopped());
            EXPECT_TRUE(services.GetShownAlerts().empty());
        } else {
            std::vector<int32_t> positions;
            for (auto it = sequence.Begin(); it != sequence.End(); ++it)
                positions.push_back(it->GetPosition());
            EXPECT_EQ(positions, (std::vector<int32_t>{19999}));
            EXPECT_EQ(services.GetShownAlerts().size(), 1u);
        }
    }
}

} // namespace
