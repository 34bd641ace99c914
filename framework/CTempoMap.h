#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTempoMap {

// Positions: 15360 units to the beat. Tempo: thousandths of a beat per
// minute. Time: sample frames at the map's rate, counted from position 0.
struct TTempoEntry
{
    int32_t position;
    int32_t tempo;
    bool operator==(const TTempoEntry&) const = default;
};
using TTempoTable = std::vector<TTempoEntry>;

struct TTempoPoint
{
    int32_t position;
    int32_t tempo;
    double time;
};

constexpr int32_t kTempoMapFirstPosition = -2147483647;
constexpr int32_t kTempoMapLastPosition = 2147483647;

// Maps a musical position to a time in frames and back. Between two entries
// the tempo ramps linearly with position.
class CTempoMap
{
public:
    // Constant tempo; a tempo of 0 or less or a rate of 0 is refused (XFormatViolation).
    CTempoMap(int32_t tempo, uint32_t sampleRate);
    // From a table that starts at position 0, sorted by position, with tempos
    // above 0; anything else, an empty table among it, is refused (XFormatViolation).
    CTempoMap(const TTempoTable& table, uint32_t sampleRate);
    CTempoMap(const CTempoMap& other);
    CTempoMap(const CTempoMap& other, uint32_t sampleRate);
    CTempoMap& operator=(CTempoMap other);
    ~CTempoMap();
    void Swap(CTempoMap& other);

    bool IsInline() const { return fInline; }
    bool IsConstantTempo() const;
    uint32_t GetSampleRate() const { return fSampleRate; }
    // Null for a constant map built from a tempo.
    const TTempoTable* GetSegmentTable() const { return fSegmentTable.get(); }
    size_t GetPointCount() const { return fInline ? 3 : fHeapPoints.size(); }
    const TTempoPoint& GetPoint(size_t index) const { return Points()[index]; }

    double GetTimeAtPosition(double position) const;
    double GetTimeAtPosition(int32_t position) const { return GetTimeAtPosition(double(position)); }
    int64_t GetSampleAtPosition(double position) const;
    int64_t GetSampleAtPosition(int32_t position) const { return GetSampleAtPosition(double(position)); }
    double GetPositionAtTime(double time) const;
    double GetPositionAtTime(int64_t frames) const { return GetPositionAtTime(double(frames)); }
    int32_t GetTempoAtPosition(int32_t position) const;
    double GetTempoBPMAtPosition(double position) const;

    void SetSampleRate(uint32_t sampleRate);

    bool operator==(const CTempoMap& other) const;
    bool operator<(const CTempoMap& other) const;

    size_t FindSegmentForPosition(double position) const;
    size_t FindSegmentForTime(double time) const;
    // The time at a position in a segment found before (FindSegmentForPosition).
    double GetTimeInSegment(size_t segment, double position) const;

private:
    double SegmentTime(size_t segment, double offset) const;
    double SegmentOffset(size_t segment, double time) const;
    void ComputeTimes();
    const TTempoPoint* Points() const { return fInline ? fInlinePoints : fHeapPoints.data(); }

    bool fInline{false};
    uint32_t fSampleRate{0};
    std::unique_ptr<TTempoTable> fSegmentTable;
    std::vector<TTempoPoint> fHeapPoints;
    // A constant map keeps its three points here and allocates nothing.
    TTempoPoint fInlinePoints[3]{};
};

// Time of an offset into a segment from (p0, t0) towards (p1, t1), and the inverse.
double RampTime(int32_t p0, int32_t t0, int32_t p1, int32_t t1, double offset, uint32_t sampleRate);
double RampOffset(int32_t p0, int32_t t0, int32_t p1, int32_t t1, double time, uint32_t sampleRate);

// Whether the tempo curve of map a from startA and that of map b from startB
// coincide over length position units; agreeing receives how far they do,
// capped at 2147483647 minus the later start (which means: to the end).
bool CompareTempoCurves(const CTempoMap& a, int32_t startA, const CTempoMap& b, int32_t startB, int32_t length,
                        int32_t& agreeing);

// Position-to-time conversion that keeps the last segment for nearby queries.
class CTempoMapTimeCursor
{
public:
    explicit CTempoMapTimeCursor(const CTempoMap& map) : fMap(&map) {}
    double GetTimeAtPosition(double position);

private:
    const CTempoMap* fMap;
    double fStart{1.0};
    double fEnd{0.0};
    size_t fSegment{0};
};

} // namespace NSTempoMap
