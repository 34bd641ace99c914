/*
 * Checks musical time arithmetic against numbers worked out by hand: time signatures, note value
 * splits, tempo, MIDI clock tracking and SMPTE time. Most checks are single calls on fixed input.
 * The clock tracker keeps state, so its tests depend on call order: position and reference are set
 * first, then clocks arrive with rising times, and the results are read after a given clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formats/midi/CMIDIClockTracker.h"
#include "formats/midi/CTimeSignature.h"
#include "formats/midi/MusicalTime.h"
#include "formats/midi/SMPTETime.h"

namespace {

// Flattens signatures to plain pairs, so that expected splits can be written as short lists and
// compared whole, order included.
std::vector<std::pair<int, int>> Values(const std::vector<CTimeSignature>& signatures)
{
    std::vector<std::pair<int, int>> values;
    for (const CTimeSignature& s : signatures)
        values.emplace_back(s.GetNumerator(), int(s.GetDenominator()));
    return values;
}

TEST(TimeSignature, ReduceAndLengths)
{
    struct Case
    {
        int numerator, denominator, reducedNumerator, reducedDenominator;
    };
    // The expected values fit halving both numbers while the numerator is even and the denominator
    // is above 2. 12/8 goes through 6/4 to 3/2, while 4/4 and 8/8 stop at 2/2 and do not become
    // 1/1.
    for (const Case& c : std::vector<Case>{{6, 8, 3, 4},
                                           {4, 4, 2, 2},
                                           {2, 4, 1, 2},
                                           {12, 8, 3, 2},
                                           {3, 4, 3, 4},
                                           {8, 8, 2, 2},
                                           {1, 4, 1, 4},
                                           {16, 16, 2, 2}}) {
        const CTimeSignature reduced =
            CTimeSignature::Reduce(CTimeSignature(static_cast<uint8_t>(c.numerator), uint32_t(c.denominator)));
        EXPECT_EQ(reduced.GetNumerator(), c.reducedNumerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(reduced.GetDenominator(), uint32_t(c.reducedDenominator)) << c.numerator << "/" << c.denominator;
    }
    const CTimeSignature sixEight(6, 8);
    // With 960 ticks to a quarter note an eighth is 480, and six of them make the bar of 2880.
    EXPECT_EQ(sixEight.GetBeatLength(960), 480);
    EXPECT_EQ(sixEight.GetBarLength(960), 2880);

    CTimeSignature signature;
    EXPECT_EQ(signature, CTimeSignature(4, 4));
    // 12 is not a power of two. The setter then falls back to power 0, a denominator of 1, and
    // does not keep the 4 it had.
    signature.SetDenominator(12);
    EXPECT_EQ(signature.GetDenominatorPower(), 0);
    EXPECT_EQ(signature.GetDenominator(), 1u);
    EXPECT_FALSE(CTimeSignature::IsValidDenominator(12));
    EXPECT_TRUE(CTimeSignature::IsValidNumerator(16));
    EXPECT_FALSE(CTimeSignature::IsValidNumerator(17));
}

TEST(MusicalTime, SplitIntoNoteValuesEnds)
{
    using V = std::vector<std::pair<int, int>>;
    // The second argument is the length of a quarter note. A piece holds at most sixteen
    // sixteenths, written in reduced form: 20 units of 4 to the quarter are 20 sixteenths, so 2/2
    // takes 16 and 1/4 the other 4.
    EXPECT_EQ(Values(SplitIntoNoteValues(16, 4)), (V{{2, 2}}));
    EXPECT_EQ(Values(SplitIntoNoteValues(20, 4)), (V{{2, 2}, {1, 4}}));
    // 3120 ticks are 13 sixteenths of 240, which fit into one piece.
    EXPECT_EQ(Values(SplitIntoNoteValues(960 * 3 + 240, 960)), (V{{13, 16}}));
    EXPECT_EQ(Values(SplitIntoNoteValues(960 * 9, 960)), (V{{2, 2}, {2, 2}, {1, 4}}));
    // Remainders shorter than a sixteenth note, and quarter notes too short to hold four
    // sixteenths, end the split.
    EXPECT_EQ(Values(SplitIntoNoteValues(960 + 100, 960)), (V{{1, 4}}));
    // 100 is less than one sixteenth of 240 ticks, so there is nothing to return.
    EXPECT_EQ(Values(SplitIntoNoteValues(100, 960)), V{});
    EXPECT_EQ(Values(SplitIntoNoteValues(1000, 3)), V{});
    EXPECT_EQ(Values(SplitIntoNoteValues(0, 960)), V{});
}

TEST(MusicalTime, TempoAndMicroseconds)
{
    // Tempo is in thousandths of a beat per minute, so a quarter note lasts 60,000,000,000 / tempo
    // microseconds. Zero gives 0 instead of a division by zero.
    EXPECT_EQ(TempoToMicroseconds(0), 0u);
    EXPECT_EQ(TempoToMicroseconds(120000), 500000u);
    EXPECT_EQ(TempoToMicroseconds(140000), 428571u);
    EXPECT_EQ(TempoToMicroseconds(1), UINT32_MAX); // beyond 32 bits: held at the largest value
    EXPECT_EQ(FormatTempoText(120500), u"120.500");
}

TEST(MIDIClockTracker, MeasuresTempoFromTheFifthClock)
{
    CMIDIClockTracker tracker;
    // Until four intervals have been seen, the measured tempo stays at the initial 140000.
    for (uint64_t k = 1; k <= 4; ++k) {
        tracker.Clock(k * 20000);
        EXPECT_EQ(tracker.GetMeasuredTempo(), 140000) << k;
    }
    tracker.Clock(5 * 20000);
    // 24 clocks of 20000 microseconds make a quarter note of 480000, which is 125 beats per
    // minute.
    EXPECT_EQ(tracker.GetMeasuredTempo(), 125000);
    EXPECT_EQ(tracker.GetTempo(), 125000); // not following: the output is the measured tempo

    CMIDIClockTracker fast;
    for (uint64_t k = 1; k <= 8; ++k)
        fast.Clock(k * 1000);
    // Clocks 1000 microseconds apart would mean 2500 beats per minute; the measurement is held at
    // 500.
    EXPECT_EQ(fast.GetMeasuredTempo(), 500000);

    CMIDIClockTracker positioned;
    // The low seven bits come first. Position 16 counts sixteenth notes of 48 units, hence 768; a
    // quarter is 192 units and one clock moves 8.
    positioned.SetSongPosition(0x10, 0x00);
    EXPECT_EQ(positioned.GetPosition(), 768);
}

TEST(MIDIClockTracker, FollowingPullsThePositionIntoPhase)
{
    CMIDIClockTracker tracker;
    tracker.Restart();
    EXPECT_FALSE(tracker.IsFollowing());
    tracker.SetReference(0, 0);
    // One unit off the reference: within the tolerance the output moves by the gentle gain.
    tracker.SetPosition(1);
    for (uint64_t k = 1; k <= 5; ++k)
        tracker.Clock(k * 20000);
    EXPECT_TRUE(tracker.IsFollowing());
    EXPECT_EQ(tracker.GetPosition(), 1 + 5 * 8);
    // The correction uses the position before the fifth clock adds its own 8 units: 33 off the
    // reference, so 1600 x 33 = 52800 is added to the measured 125000.
    EXPECT_EQ(tracker.GetTempo(), 125000 + 1600 * (1 + 4 * 8));

    // More than four quarter notes out: the position jumps by whole steps of 768 towards it.
    CMIDIClockTracker behind;
    behind.Start();
    behind.SetReference(0, 2000);
    behind.Clock(20000);
    // Two steps reach 1536, leaving 464 to the reference, less than another whole step. The clock
    // then adds its usual 8.
    EXPECT_EQ(behind.GetPosition(), 768 * 2 + 8);
    EXPECT_EQ(behind.GetTempo(), 20000); // measured 140000 + 2000 x (1536 - 2000), held at 20 BPM

    behind.Stop();
    EXPECT_FALSE(behind.IsFollowing());
    // A clock that arrives after Stop must not move the position.
    behind.Clock(40000);
    EXPECT_EQ(behind.GetPosition(), 768 * 2 + 8);
}

TEST(SMPTE, BitsAndClockTimes)
{
    // 1:02:03 is 3723 seconds, at 25 frames 93075; plus 4 frames is 93079, times 80 bits plus 5 is
    // 7446325.
    EXPECT_EQ(SMPTEToBits(kSMPTERate_25, 1, 2, 3, 4, 5), 7446325u);
    EXPECT_EQ(BitsToSMPTE(kSMPTERate_25, 7446325), (TSMPTETime{1, 2, 3, 4, 5}));
    for (uint32_t rate = 0; rate < 6; ++rate) {
        const uint32_t bits = ClockTimeToBits(rate, 1, 2, 3, 4, 5);
        EXPECT_EQ(BitsToClockTime(rate, bits), (TClockTime{1, 2, 3, 4, 5})) << rate;
        // Frame 20 exists at each of the six rates, and 79 is the last bit of a frame, so a carry
        // mistake would show here.
        EXPECT_EQ(BitsToSMPTE(rate, SMPTEToBits(rate, 23, 59, 58, 20, 79)), (TSMPTETime{23, 59, 58, 20, 79})) << rate;
    }
    EXPECT_TRUE(IsDropFrameRate(kSMPTERate_2997Drop));
    EXPECT_TRUE(IsDropFrameRate(kSMPTERate_30Drop));
    EXPECT_FALSE(IsDropFrameRate(kSMPTERate_2997));
    EXPECT_FALSE(IsValidSMPTERate(6));
    // About 2397.6 bits per second, 80 x 29.97, kept as 16.16 fixed point.
    EXPECT_EQ(GetSMPTERateTable(kSMPTERate_2997)->fBitsPerSecondX65536, 157129110u);
    // An unknown rate gives 0 bits.
    EXPECT_EQ(SMPTEToBits(6, 1, 1, 1, 1, 1), 0u);

    // Converting keeps the duration: 48 frames at 24 are two seconds, which are 50 frames at 25.
    EXPECT_EQ(ConvertFrameCount(48, kSMPTERate_24, kSMPTERate_25), 50);
    EXPECT_EQ(ConvertFrameCount(25, kSMPTERate_25, kSMPTERate_30), 30);
    EXPECT_EQ(FramesToBase30(10, 9), 0);
}

} // namespace
