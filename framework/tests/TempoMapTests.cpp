/*
 * Exercises the conversions between musical position, tempo and sample time, for maps with one
 * constant tempo and for maps built from a table of entries. The cases tie the units together:
 * tempo is in thousandths of a beat per minute, a beat spans 15360 position units, and time is
 * counted in samples at the map's rate. Ramped times are compared with a separate numeric integral
 * and then converted back to positions. Later cases cover table reduction, refused input, copies,
 * the time cursor and the comparison of two curves.
 */
#include "framework/CTempoMap.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NSTempoMap;

namespace {

// Independent oracle: frames = integral of R * 1000 / (256 * tempo(p)) dp,
// with the tempo ramping linearly between entries (Simpson's rule).
double IntegratedTime(const TTempoTable& table, double position, uint32_t rate)
{
    auto tempoAt = [&](double p) {
        if (p <= table.front().position)
            return double(table.front().tempo);
        for (size_t i = 1; i < table.size(); ++i) {
            // The strict test lets the later of two entries at one position win. Here p is at or
            // past a and below b, so the divisor below cannot be zero.
            if (p < table[i].position) {
                const TTempoEntry& a = table[i - 1];
                const TTempoEntry& b = table[i];
                return a.tempo + (b.tempo - a.tempo) * (p - a.position) / double(b.position - a.position);
            }
        }
        return double(table.back().tempo);
    };
    // Simpson's rule needs an even number of intervals, because the inner weights alternate 4, 2,
    // 4 between the two ends.
    const int steps = 20000;
    const double h = position / steps;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double weight = (i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2);
        sum += weight * rate * 1000.0 / (256.0 * tempoAt(i * h));
    }
    return sum * h / 3;
}

} // namespace

TEST(TempoMap, ConstantMap)
{
    const CTempoMap map(120000, 44100);
    EXPECT_TRUE(map.IsInline());
    EXPECT_TRUE(map.IsConstantTempo());
    EXPECT_EQ(map.GetSegmentTable(), nullptr);
    // One beat at 120 BPM lasts half a second: 15360 * 44100 * 1000 / (256 * 120000) = 22050
    // samples.
    EXPECT_DOUBLE_EQ(map.GetTimeAtPosition(15360), 22050.0);
    EXPECT_DOUBLE_EQ(map.GetTimeAtPosition(-15360), -22050.0);
    EXPECT_DOUBLE_EQ(map.GetPositionAtTime(22050.0), 15360.0);
    EXPECT_DOUBLE_EQ(map.GetPositionAtTime(int64_t(-22050)), -15360.0);
    // One unit is about 1.44 samples, so a result of 2 shows rounding up rather than to the
    // nearest sample.
    EXPECT_EQ(map.GetSampleAtPosition(1), 2);
    for (int32_t position : {-2147483647, -1, 0, 7, 15360, 2147483647})
        EXPECT_EQ(map.GetTempoAtPosition(position), 120000);
    // Times far out of range saturate at the ends of the position range, which is symmetric: the
    // lower end is -2147483647, not the smallest int32_t.
    EXPECT_DOUBLE_EQ(map.GetPositionAtTime(1e30), 2147483647.0);
    EXPECT_DOUBLE_EQ(map.GetPositionAtTime(-1e30), -2147483647.0);
    EXPECT_DOUBLE_EQ(map.GetTempoBPMAtPosition(5), 120.0);
}

TEST(TempoMap, RampedMap)
{
    const TTempoTable table = {{0, 120000}, {61440, 240000}};
    const CTempoMap map(table, 44100);
    EXPECT_FALSE(map.IsInline());
    EXPECT_FALSE(map.IsConstantTempo());
    const double fourBeats = map.GetTimeAtPosition(61440);
    // The closed form for this ramp is 88200 * ln(2), where 88200 samples is the length of four
    // beats at a steady 120 BPM.
    EXPECT_NEAR(fourBeats, 61135.5813, 0.001);
    EXPECT_NEAR(map.GetPositionAtTime(fourBeats), 61440.0, 1e-6);
    for (double position : {1000.0, 15360.0, 30720.5, 50000.0}) {
        const double time = map.GetTimeAtPosition(position);
        EXPECT_NEAR(time, IntegratedTime(table, position, 44100), 1e-6) << position;
        EXPECT_NEAR(map.GetPositionAtTime(time), position, 1e-6) << position;
    }
    EXPECT_EQ(map.GetTempoAtPosition(30720), 180000);
    EXPECT_EQ(map.GetTempoAtPosition(61440), 240000);
    EXPECT_EQ(map.GetTempoAtPosition(2147483647), 240000);
    EXPECT_EQ(map.GetTempoAtPosition(-5), 120000);
    EXPECT_DOUBLE_EQ(map.GetTempoBPMAtPosition(30720), 180.0);
    // Beyond the last entry the tempo stays constant.
    EXPECT_NEAR(map.GetTimeAtPosition(61440 + 15360) - fourBeats, 44100 * 1000.0 * 15360 / (240000 * 256.0), 1e-6);
    EXPECT_DOUBLE_EQ(map.GetPositionAtTime(1e30), 2147483647.0);
}

TEST(TempoMap, TableReduction)
{
    // The middle entry lies exactly on the line from 100000 to 120000, so it adds nothing and is
    // dropped from the stored table.
    const CTempoMap onLine({{0, 100000}, {15360, 110000}, {30720, 120000}}, 44100);
    EXPECT_EQ(*onLine.GetSegmentTable(), (TTempoTable{{0, 100000}, {30720, 120000}}));

    // Two entries at one position make a jump. All three must survive reduction, and the later
    // tempo applies from 15360 itself.
    const CTempoMap jump({{0, 100000}, {15360, 100000}, {15360, 150000}}, 44100);
    EXPECT_EQ(jump.GetSegmentTable()->size(), 3u);
    EXPECT_EQ(jump.GetTempoAtPosition(15359), 100000);
    EXPECT_EQ(jump.GetTempoAtPosition(15360), 150000);
    EXPECT_NEAR(jump.GetTimeAtPosition(15360), 22050 * 1.2, 1e-9);

    // A table with one entry counts as constant but is not inline, so the two queries are not
    // interchangeable. The map has two points more than its table has entries.
    const CTempoMap single({{0, 90000}}, 44100);
    EXPECT_EQ(single.GetPointCount(), 3u);
    EXPECT_TRUE(single.IsConstantTempo());
    EXPECT_FALSE(single.IsInline());

    // Two equal entries are kept, and IsConstantTempo() is false although the tempo never changes.
    // A false answer therefore does not prove that the tempo varies.
    const CTempoMap twoEqual({{0, 120000}, {15360, 120000}}, 44100);
    EXPECT_EQ(twoEqual.GetSegmentTable()->size(), 2u);
    EXPECT_EQ(twoEqual.GetPointCount(), 4u);
    EXPECT_FALSE(twoEqual.IsConstantTempo());
    EXPECT_DOUBLE_EQ(twoEqual.GetTimeAtPosition(30720), 44100.0);
}

TEST(TempoMap, TempoRounding)
{
    // The exact values are 100333.33 and 100666.67, so interpolated tempos go to the nearest
    // integer instead of being cut off.
    const CTempoMap map({{0, 100000}, {3, 101000}}, 44100);
    EXPECT_EQ(map.GetTempoAtPosition(1), 100333);
    EXPECT_EQ(map.GetTempoAtPosition(2), 100667);
}

TEST(TempoMap, RefusesBadTables)
{
    // In order: no entries, zero tempo, negative tempo, positions that go backwards, a negative
    // start, and a start after 0.
    const TTempoTable bad[] = {
        {},
        {{0, 0}},
        {{0, 120000}, {15360, -5}},
        {{0, 120000}, {15360, 100000}, {100, 100000}},
        {{-100, 120000}},
        {{15360, 120000}, {30720, 60000}}, // not from 0: time would run backwards at 30720
    };
    for (const TTempoTable& table : bad)
        EXPECT_THROW(CTempoMap(table, 44100), NSCorvel::XFormatViolation);
    EXPECT_THROW(CTempoMap(0, 44100), NSCorvel::XFormatViolation);
    EXPECT_THROW(CTempoMap(-120000, 44100), NSCorvel::XFormatViolation);
    EXPECT_THROW(CTempoMap(120000, 0), NSCorvel::XFormatViolation);
}

TEST(TempoMap, RateCopyAndComparison)
{
    const TTempoTable table = {{0, 120000}, {61440, 240000}};
    const CTempoMap map(table, 44100);
    // Copying with another rate keeps the tempo curve and rescales time, so twice the rate gives
    // twice the samples.
    const CTempoMap doubled(map, 88200);
    EXPECT_NEAR(doubled.GetTimeAtPosition(61440), 2 * map.GetTimeAtPosition(61440), 1e-6);
    EXPECT_EQ(doubled.GetSampleRate(), 88200u);

    CTempoMap copy(map);
    EXPECT_TRUE(copy == map);
    EXPECT_FALSE(copy == doubled);
    EXPECT_TRUE(map < doubled);
    const CTempoMap constant(120000, 44100);
    // Equality looks at content, not storage: an inline map equals a map holding a table with the
    // same single tempo.
    EXPECT_TRUE(constant == CTempoMap({{0, 120000}}, 44100));
    EXPECT_TRUE(constant < map);
    // The target held a table before, and the assignment must leave it inline like its source.
    copy = constant;
    EXPECT_TRUE(copy.IsInline());
    EXPECT_DOUBLE_EQ(copy.GetTimeAtPosition(15360), 22050.0);
}

TEST(TempoMap, TimeCursorReusesItsSegmentOnlyInsideIt)
{
    // Ramps, a jump and a flat tail: runs forwards, backwards, across every point and just
    // before each, as a cursor that kept a stale segment would get wrong.
    const CTempoMap map({{0, 120000}, {15360, 180000}, {30720, 180000}, {30720, 90000}, {61440, 100000}}, 44100);
    const CTempoMap constant(100000, 48000);
    for (const CTempoMap* m : {&map, &constant}) {
        // One cursor serves the whole list, so the order of positions matters: each lookup starts
        // from the segment the previous one left behind.
        CTempoMapTimeCursor cursor(*m);
        std::vector<double> positions = {10.0,    20.0,    15359.5, 15360.0, 15361.0,      30719.9, 30720.0,
                                         40000.0, 61439.0, 61440.0, 70000.0, 2147483647.0, 5.0,     -5.0,
                                         -3e9,    0.0,     30720.0, 15360.0, 0.5};
        for (size_t i = 0; i < m->GetPointCount(); ++i)
            positions.push_back(m->GetPoint(i).position);
        for (double position : positions)
            EXPECT_DOUBLE_EQ(cursor.GetTimeAtPosition(position), m->GetTimeAtPosition(position)) << position;
    }
}

TEST(TempoMap, CompareTempoCurves)
{
    const CTempoMap constant(120000, 44100);
    const CTempoMap sameConstant({{0, 120000}}, 44100);
    const CTempoMap ramp({{0, 120000}, {15360, 120000}, {30720, 240000}}, 44100);
    // Has the same climb as ramp, 120000 over 15360 units, but starts it at 1000 instead of 15360.
    const CTempoMap shifted({{0, 120000}, {1000, 120000}, {16360, 240000}}, 44100);
    int32_t agreeing = 0;
    EXPECT_TRUE(CompareTempoCurves(constant, 0, sameConstant, 5000, 2147483647, agreeing));
    // The agreeing length is cut where the second map's position would pass the range: 5000 +
    // 2147483642 would overflow, so it ends at 2147483647 - 5000. The result is still true.
    EXPECT_EQ(agreeing, 2147483647 - 5000);
    // The constant map agrees with the ramp up to where the ramp starts.
    EXPECT_FALSE(CompareTempoCurves(constant, 0, ramp, 0, 100000, agreeing));
    EXPECT_EQ(agreeing, 15360);
    // Covers -500 to 14500 in one map and 100 to 15100 in the other, which ends before the ramp
    // begins at 15360.
    EXPECT_TRUE(CompareTempoCurves(constant, -500, ramp, 100, 15000, agreeing));
    // The same ramp placed 14360 units later in the other map.
    EXPECT_TRUE(CompareTempoCurves(ramp, 0, shifted, -14360, 50000, agreeing));
    EXPECT_EQ(agreeing, 50000);
    EXPECT_FALSE(CompareTempoCurves(ramp, 0, shifted, 0, 50000, agreeing));
    // Without an offset the curves part at 1000, where shifted starts to climb while ramp is still
    // flat.
    EXPECT_EQ(agreeing, 1000);
}
