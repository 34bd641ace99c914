/*
 * Converts between musical positions and sample frames along a tempo curve made of straight ramps.
 * The constructors check their input and lay down points, each with a position, a tempo and the
 * time accumulated up to it. A conversion finds the segment and adds the ramp's closed-form time
 * or offset to the segment's first point. Points 0 and 1 bracket the negative positions, where the
 * first tempo holds. Point times are in frames, so a map built from a table accumulates them again
 * when its sample rate changes.
 */
#include "framework/CTempoMap.h"

#include "framework/FrameworkErrors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace NSTempoMap {

using NSTrasko::NSFrameworkErrors::ThrowFormatViolation;

namespace {

double ConstantTime(int32_t tempo, double span, uint32_t sampleRate)
{
    // The 256 is 15360 units per beat divided by 60 seconds, and the 1000 matches the tempo's
    // thousandths. One beat of 15360 units at tempo 120000 and rate 48000 gives 24000 frames, half
    // a second.
    return double(sampleRate) * 1000.0 * span / (double(tempo) * 256.0);
}

double ConstantOffset(int32_t tempo, double time, uint32_t sampleRate)
{
    return time * 256.0 * double(tempo) / (double(sampleRate) * 1000.0);
}

double LimitPosition(double position)
{
    // std::clamp would hand NaN through, as each of its comparisons with NaN is false.
    if (std::isnan(position))
        return 0.0;
    return std::clamp(position, double(kTempoMapFirstPosition), double(kTempoMapLastPosition));
}

} // namespace

double RampTime(int32_t p0, int32_t t0, int32_t p1, int32_t t1, double offset, uint32_t sampleRate)
{
    // Two points at one position are a tempo jump, which takes no time; dividing by the zero
    // distance is avoided too.
    if (p0 == p1)
        return 0.0;
    const double deltaP = double(p1) - double(p0);
    const double deltaT = double(int64_t(t1) - int64_t(t0));
    // Equal tempos need the constant formula, since the ramp formula divides by the tempo
    // difference.
    if (deltaT == 0.0)
        return ConstantTime(t0, offset, sampleRate);
    const double base = double(t0) * deltaP;
    // Time is the integral of 1 / tempo, which is a logarithm when tempo is linear in position.
    // From 60000 to 120000 over 15360 units at rate 48000 the quotient is 2, giving ln 2 * 48000,
    // about 33271 frames: between the 24000 of the faster tempo and the 48000 of the slower.
    return std::log((deltaT * offset + base) / base) * deltaP * 1000.0 * (double(sampleRate) / 256.0) / deltaT;
}

double RampOffset(int32_t p0, int32_t t0, int32_t p1, int32_t t1, double time, uint32_t sampleRate)
{
    if (p0 == p1)
        return 0.0;
    const double deltaP = double(p1) - double(p0);
    const double deltaT = double(int64_t(t1) - int64_t(t0));
    if (deltaT == 0.0)
        return ConstantOffset(t0, time, sampleRate);
    const double base = double(t0) * deltaP;
    // RampTime solved for the offset: the exponential undoes the logarithm, so 33271 frames of the
    // ramp from 60000 to 120000 lead back to about 15360 units.
    return (std::exp(deltaT * 256.0 / (deltaP * 1000.0) * time / double(sampleRate)) * base - base) / deltaT;
}

CTempoMap::CTempoMap(int32_t tempo, uint32_t sampleRate) : fInline(true), fSampleRate(sampleRate)
{
    if (tempo <= 0 || sampleRate == 0)
        ThrowFormatViolation();
    // Points 0 and 1 both carry time 0. Times before position 0 are worked out from point 1's
    // tempo, not from point 0's time.
    fInlinePoints[0] = {kTempoMapFirstPosition, tempo, 0.0};
    fInlinePoints[1] = {0, tempo, 0.0};
    fInlinePoints[2] = {kTempoMapLastPosition, tempo, ConstantTime(tempo, double(kTempoMapLastPosition), sampleRate)};
}

CTempoMap::CTempoMap(const TTempoTable& table, uint32_t sampleRate) : fSampleRate(sampleRate)
{
    // Stored tables come from files: every tempo must be positive and the
    // positions sorted, or the conversions below would divide by zero or
    // take the logarithm of a negative number. The table starts at position 0,
    // where the time is 0: a later start would make time run backwards.
    if (table.empty() || sampleRate == 0 || table.front().position != 0)
        ThrowFormatViolation();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].tempo <= 0 || table[i].position < 0)
            ThrowFormatViolation();
        if (i > 0 && table[i].position < table[i - 1].position)
            ThrowFormatViolation();
    }
    auto segments = std::make_unique<TTempoTable>();
    const TTempoEntry first = table.front();
    fHeapPoints.push_back({kTempoMapFirstPosition, first.tempo, 0.0});
    fHeapPoints.push_back({0, first.tempo, 0.0});
    segments->push_back(first);
    double time = 0.0;
    size_t i = 1;
    while (i < table.size()) {
        // Looks ahead from the last kept entry k and skips each entry c that lies exactly on the
        // line from k to its successor n. Dropping these leaves the curve unchanged and lets maps
        // be compared by their tables.
        size_t current = i;
        while (current + 1 < table.size()) {
            const TTempoEntry& k = segments->back();
            const TTempoEntry& c = table[current];
            const TTempoEntry& n = table[current + 1];
            // Entries sharing a position form a jump, and both sides of it must survive.
            if (c.position == k.position || c.position == n.position)
                break;
            // Linear interpolation multiplied out to avoid a division. For (0, 60000), (100,
            // 90000), (200, 120000) both sides are 18000000, so the middle entry is dropped.
            const double left = double(n.tempo - k.tempo) * double(c.position - k.position) +
                                double(k.tempo) * double(n.position - k.position);
            const double right = double(c.tempo) * double(n.position - k.position);
            if (left != right)
                break;
            ++current;
        }
        const TTempoEntry& k = segments->back();
        const TTempoEntry& c = table[current];
        time += RampTime(k.position, k.tempo, c.position, c.tempo, double(c.position) - double(k.position), sampleRate);
        fHeapPoints.push_back({c.position, c.tempo, time});
        segments->push_back(c);
        i = current + 1;
    }
    const TTempoEntry last = segments->back();
    // The last tempo holds to the end of the range; this closing point gives the search a final
    // segment. An entry already at the last position closes the curve itself.
    if (last.position != kTempoMapLastPosition) {
        fHeapPoints.push_back(
            {kTempoMapLastPosition, last.tempo,
             time + ConstantTime(last.tempo, double(kTempoMapLastPosition) - double(last.position), sampleRate)});
    }
    fSegmentTable = std::move(segments);
}

CTempoMap::CTempoMap(const CTempoMap& other)
    : fInline(other.fInline), fSampleRate(other.fSampleRate),
      fSegmentTable(other.fSegmentTable ? std::make_unique<TTempoTable>(*other.fSegmentTable) : nullptr),
      fHeapPoints(other.fHeapPoints)
{
    std::copy(std::begin(other.fInlinePoints), std::end(other.fInlinePoints), fInlinePoints);
}

CTempoMap::CTempoMap(const CTempoMap& other, uint32_t sampleRate) : CTempoMap(other) { SetSampleRate(sampleRate); }

CTempoMap& CTempoMap::operator=(CTempoMap other)
{
    // The parameter is already a copy, so a failed allocation leaves this map unchanged and
    // self-assignment works.
    Swap(other);
    return *this;
}

CTempoMap::~CTempoMap() = default;

void CTempoMap::Swap(CTempoMap& other)
{
    std::swap(fInline, other.fInline);
    std::swap(fSampleRate, other.fSampleRate);
    std::swap(fSegmentTable, other.fSegmentTable);
    std::swap(fHeapPoints, other.fHeapPoints);
    std::swap(fInlinePoints, other.fInlinePoints);
}

// Three points alone do not prove a constant tempo: a table with entries at 0 and at the last
// position also has three, but may ramp between them.
bool CTempoMap::IsConstantTempo() const { return GetPointCount() == 3 && GetPoint(1).tempo == GetPoint(2).tempo; }

size_t CTempoMap::FindSegmentForPosition(double position) const
{
    // Written as a negation so that NaN also lands in segment 0.
    if (!(position >= 0.0))
        return 0;
    if (fInline)
        return 1;
    // Breakpoints are whole numbers, so flooring cannot change the segment; the minimum keeps the
    // cast within 32 bits.
    const int32_t k = int32_t(std::floor(std::min(position, double(kTempoMapLastPosition))));
    const TTempoPoint* points = Points();
    const size_t count = GetPointCount();
    const size_t atMost =
        size_t(std::upper_bound(points, points + count, k,
                                [](int32_t value, const TTempoPoint& p) { return value < p.position; }) -
               points);
    // The segment starts at the last point not beyond the position, so at a jump the later entry
    // applies. With points at the first position, 0, 100 and the last, position 50 gives 2 - 1 =
    // segment 1. At the last position no point follows, and the final pair is used.
    return atMost == count ? count - 2 : atMost - 1;
}

size_t CTempoMap::FindSegmentForTime(double time) const
{
    if (!(time >= 0.0))
        return 0;
    if (fInline)
        return 1;
    const TTempoPoint* points = Points();
    const size_t count = GetPointCount();
    const size_t atMost = size_t(std::upper_bound(points, points + count, time,
                                                  [](double value, const TTempoPoint& p) { return value < p.time; }) -
                                 points);
    // Points 0 and 1 share time 0, so a time of 0 or more belongs to segment 1 or later. Times
    // past the end extend the final segment, and GetPositionAtTime limits the result.
    return atMost == count ? count - 2 : std::max<size_t>(atMost, 2) - 1;
}

double CTempoMap::SegmentTime(size_t segment, double offset) const
{
    const TTempoPoint& a = GetPoint(segment);
    const TTempoPoint& b = GetPoint(segment + 1);
    return a.time + RampTime(a.position, a.tempo, b.position, b.tempo, offset, fSampleRate);
}

double CTempoMap::SegmentOffset(size_t segment, double time) const
{
    const TTempoPoint& a = GetPoint(segment);
    const TTempoPoint& b = GetPoint(segment + 1);
    return double(a.position) + RampOffset(a.position, a.tempo, b.position, b.tempo, time - a.time, fSampleRate);
}

double CTempoMap::GetTimeInSegment(size_t segment, double position) const
{
    // Positions before 0 yield negative times: -15360 at tempo 120000 and rate 48000 gives -24000.
    if (segment == 0)
        return ConstantTime(GetPoint(1).tempo, position, fSampleRate);
    return SegmentTime(segment, position - double(GetPoint(segment).position));
}

double CTempoMap::GetTimeAtPosition(double position) const
{
    return GetTimeInSegment(FindSegmentForPosition(position), position);
}

int64_t CTempoMap::GetSampleAtPosition(double position) const
{
    // Rounds up to the first frame not before the position: 100.2 becomes 101.
    const double time = std::ceil(GetTimeAtPosition(position));
    // The limits stay within 64 bits so the cast is defined; the negated test sends NaN to the
    // minimum.
    if (!(time > -9.0e18))
        return INT64_MIN;
    if (time > 9.0e18)
        return INT64_MAX;
    return int64_t(time);
}

double CTempoMap::GetPositionAtTime(double time) const
{
    const size_t segment = FindSegmentForTime(time);
    if (segment == 0)
        return LimitPosition(ConstantOffset(GetPoint(1).tempo, time, fSampleRate));
    return LimitPosition(SegmentOffset(segment, time));
}

int32_t CTempoMap::GetTempoAtPosition(int32_t position) const
{
    if (fInline || position < 0)
        return GetPoint(1).tempo;
    const size_t segment = FindSegmentForPosition(double(position));
    const TTempoPoint& a = GetPoint(segment);
    const TTempoPoint& b = GetPoint(segment + 1);
    if (a.tempo == b.tempo)
        return a.tempo;
    // Happens only when the table ends with a jump at the last position, since the search
    // otherwise picks a segment whose end lies beyond the position.
    if (a.position == b.position)
        return b.tempo;
    // Adding 0.5 before the floor rounds to nearest, halves up: a ramp from 60000 to 60003 over 2
    // units is 60001.5 halfway and gives 60002.
    const double v = std::floor(double(int64_t(b.tempo) - a.tempo) / (double(b.position) - double(a.position)) *
                                    (double(position) - double(a.position)) +
                                double(a.tempo) + 0.5);
    // The clamp keeps floating-point error from pushing the result outside the two end tempos.
    const double low = double(std::min(a.tempo, b.tempo));
    const double high = double(std::max(a.tempo, b.tempo));
    return int32_t(std::clamp(v, low, high));
}

double CTempoMap::GetTempoBPMAtPosition(double position) const
{
    if (fInline)
        return GetPoint(1).tempo / 1000.0;
    // A map that is not inline was built from a table, so the pointer is set.
    const TTempoTable& table = *fSegmentTable;
    if (position < 0.0)
        return table.front().tempo / 1000.0;
    if (position >= double(table.back().position))
        return table.back().tempo / 1000.0;
    const size_t segment = FindSegmentForPosition(position);
    const TTempoPoint& a = GetPoint(segment);
    const TTempoPoint& b = GetPoint(segment + 1);
    if (a.position == b.position)
        return b.tempo / 1000.0;
    const double fraction = (position - double(a.position)) / (double(b.position) - double(a.position));
    return (double(a.tempo) + (double(b.tempo) - double(a.tempo)) * fraction) / 1000.0;
}

void CTempoMap::ComputeTimes()
{
    if (fInline)
        return;
    // Starts at point 1, where time is 0 by definition, and needs the points in order because each
    // time builds on the one before.
    double time = 0.0;
    fHeapPoints[1].time = 0.0;
    for (size_t i = 2; i < fHeapPoints.size(); ++i) {
        const TTempoPoint& a = fHeapPoints[i - 1];
        const TTempoPoint& b = fHeapPoints[i];
        time +=
            RampTime(a.position, a.tempo, b.position, b.tempo, double(b.position) - double(a.position), fSampleRate);
        fHeapPoints[i].time = time;
    }
}

void CTempoMap::SetSampleRate(uint32_t sampleRate)
{
    if (sampleRate == 0)
        ThrowFormatViolation();
    fSampleRate = sampleRate;
    ComputeTimes();
}

bool CTempoMap::operator==(const CTempoMap& other) const
{
    if (fSampleRate != other.fSampleRate)
        return false;
    // Constancy is compared before the tables because an inline map has none; this also makes it
    // equal to a map from a one-entry table of the same tempo.
    const bool constant = IsConstantTempo();
    if (constant != other.IsConstantTempo())
        return false;
    if (constant)
        return GetPoint(1).tempo == other.GetPoint(1).tempo;
    return *fSegmentTable == *other.fSegmentTable;
}

bool CTempoMap::operator<(const CTempoMap& other) const
{
    if (fSampleRate != other.fSampleRate)
        return fSampleRate < other.fSampleRate;
    const bool constant = IsConstantTempo();
    const bool otherConstant = other.IsConstantTempo();
    // Constant maps sort before varying ones. Past this point both are of one kind, so the tables
    // are read only when both exist.
    if (constant != otherConstant)
        return constant;
    if (constant)
        return GetPoint(1).tempo < other.GetPoint(1).tempo;
    const TTempoTable& a = *fSegmentTable;
    const TTempoTable& b = *other.fSegmentTable;
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].position != b[i].position)
            return a[i].position < b[i].position;
        if (a[i].tempo != b[i].tempo)
            return a[i].tempo < b[i].tempo;
    }
    return false;
}

namespace {

// The unrounded tempo of the curve at a position that is no breakpoint.
double CurveTempo(const CTempoMap& map, double position)
{
    if (position < 0.0 || map.IsInline())
        return map.GetPoint(1).tempo;
    const size_t segment = map.FindSegmentForPosition(position);
    const TTempoPoint& a = map.GetPoint(segment);
    const TTempoPoint& b = map.GetPoint(segment + 1);
    if (a.position == b.position || position >= double(b.position))
        return b.tempo;
    const double fraction = (position - double(a.position)) / (double(b.position) - double(a.position));
    return double(a.tempo) + (double(b.tempo) - double(a.tempo)) * fraction;
}

// The tolerance is relative: around tempo 120000 differences up to 0.00012 count as equal, which
// absorbs interpolation error.
bool SameTempo(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

} // namespace

bool CompareTempoCurves(const CTempoMap& a, int32_t startA, const CTempoMap& b, int32_t startB, int32_t length,
                        int32_t& agreeing)
{
    // Computed in 64 bits, as a negative start would overflow a 32-bit subtraction.
    const int64_t cap = int64_t(kTempoMapLastPosition) - std::max<int64_t>(startA, startB);
    const int64_t wanted = std::min<int64_t>(std::max<int64_t>(length, 0), std::max<int64_t>(cap, 0));
    // Both curves are linear between breakpoints, so they coincide on an
    // interval when they agree at two points inside it.
    std::vector<int64_t> breaks = {0, wanted};
    for (const auto& [map, start] : {std::pair(&a, startA), std::pair(&b, startB)}) {
        for (size_t i = 0; i < map->GetPointCount(); ++i) {
            // Breakpoints of both maps move to a common origin at their starts: position 500 with
            // start 200 becomes 300.
            const int64_t x = int64_t(map->GetPoint(i).position) - start;
            if (x > 0 && x < wanted)
                breaks.push_back(x);
        }
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double from = double(breaks[i]);
        const double width = double(breaks[i + 1] - breaks[i]);
        // Testing at the thirds keeps clear of the interval's ends, where a tempo may jump.
        // Between breaks 0 and 300 the curves are compared at 100 and 200.
        for (double third : {1.0 / 3.0, 2.0 / 3.0}) {
            const double x = from + width * third;
            if (!SameTempo(CurveTempo(a, double(startA) + x), CurveTempo(b, double(startB) + x))) {
                // Earlier intervals have all passed, so agreement reaches exactly to the start of
                // this one.
                agreeing = int32_t(breaks[i]);
                return false;
            }
        }
    }
    agreeing = int32_t(wanted);
    // Reaching the end of the range counts as full agreement: a start of 2147483547 with length
    // 1000 is cut to 100, which equals the cap.
    return wanted == std::max<int64_t>(length, 0) || wanted == cap;
}

double CTempoMapTimeCursor::GetTimeAtPosition(double position)
{
    // The initial range from 1 to 0 contains nothing, so the first query does a lookup. The map is
    // held by pointer and must outlive the cursor; the cached bounds are not refreshed if another
    // map is assigned to it.
    if (!(position >= fStart && position < fEnd)) {
        fSegment = fMap->FindSegmentForPosition(position);
        if (fSegment == 0) {
            fStart = kTempoMapFirstPosition;
            fEnd = 0.0;
        } else {
            fStart = fMap->GetPoint(fSegment).position;
            fEnd = fMap->GetPoint(fSegment + 1).position;
        }
    }
    return fMap->GetTimeInSegment(fSegment, position);
}

} // namespace NSTempoMap
