// Transient analysis: one integer pass over the sample that places a slice before every
// sudden rise of high-frequency energy and rates it by how far it rose above what came before.
// A long sample is cut into pieces worked on at once, side by side in the lanes of a vector:
// every piece but the first starts from a guessed detector state, and the pass that arrives
// from the piece before takes over the guessed results from the first moment both detectors
// agree in everything. The slices are the same as one pass over the whole sample gives.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && __has_include(<immintrin.h>)
#include <immintrin.h>
#endif

#include "engine/C16BitWaveSample.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"
#include "engine/LargeBuffer.h"
#include "engine/RangesAtOnce.h"
#include "engine/WorkStop.h"
#include "framework/ProgramServices.h"

namespace {

// Frames read, and progress reported, at a time.
constexpr int32_t kBlockFrames = 0x100000;
// The shortest piece worth running apart from the one before it, side by side with others in
// the lanes of a thread, and on a thread of its own.
constexpr int32_t kLanePieceFrames = 0x100000;
constexpr int32_t kThreadPieceFrames = 0x200000;
// The hold decays by 32552/32768 (about 0.9934) per frame, plus 1.
constexpr int32_t kHoldDecay = 32552;
// The hold and the floor start here, and the floor never drops below it.
constexpr int32_t kStartFloor = 100;
// The tracking window after a detection, and its first extension (which halves each time).
constexpr int32_t kTrackingWindow = 300;
constexpr int32_t kTrackingStep = 200;
// A slice goes to a zero crossing at most this many frames before the detection ...
constexpr int32_t kZeroCrossingLookBack = 500;
// ... or to the first frame whose magnitude is below this.
constexpr int32_t kNearZero = 1023;
const NSTrasko::TResourceID kFindingSlicesText = NSTrasko::StringResourceID(129, 20);
const NSTrasko::TResourceID kAnalyzeInterruptedAlert = NSTrasko::AlertResourceID(129, 2012);

int32_t DetectorValue(const CABCWaveSample& sample, int32_t frame)
{
    const int32_t left = sample.GetInt16(frame, 1);
    if (!sample.IsStereo())
        return left;
    return (left + sample.GetInt16(frame, 2)) / 2;
}

bool OppositeSigns(int32_t a, int32_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// State of the detector between frames (all values fit in 16 bits), and the frame of the
// detection whose slice is pending (-1 before the first).
struct CDetector
{
    int32_t prev{0};
    int32_t hold{kStartFloor};
    int32_t floor{kStartFloor};
    bool tracking{false};
    int32_t peak{0};
    int32_t ref{0};
    int32_t counter{0};
    int32_t peakIndex{0};
    int32_t windowEnd{kTrackingWindow};
    int32_t windowStep{kTrackingStep};
    int32_t detection{-1};

    bool operator==(const CDetector&) const = default;
};

int16_t PendingLevel(const CDetector& d)
{
    const int32_t peak = d.peak != 0 ? d.peak : 1;
    const int32_t ref = d.ref != 0 ? d.ref : 1;
    return static_cast<int16_t>(NSEngine::Clamp(peak * 1024 / ref, 1, 32767));
}

enum class EStep {
    kQuiet,
    kDetected, // the caller records the detection, then starts tracking
    kClosed    // a tracking window closed
};

// One frame's rise through the detector (without a detection's own changes: StartTracking).
inline EStep StepDetector(CDetector& s, int32_t rise)
{
    if (s.tracking) {
        if (rise > s.peak) {
            s.peak = rise;
            s.peakIndex = s.counter;
        }
        if (++s.counter == s.windowEnd) {
            if (s.peakIndex > s.windowEnd - s.windowStep) {
                s.windowEnd += s.windowStep;
                s.windowStep >>= 1;
            } else {
                s.tracking = false;
                s.hold = s.peak;
                s.floor = s.peak;
                s.windowEnd = kTrackingWindow;
                s.windowStep = kTrackingStep;
                return EStep::kClosed;
            }
        }
    } else if (rise <= s.hold) {
        s.hold = ((s.hold * kHoldDecay) >> 15) + 1;
        if (s.hold < s.floor)
            s.floor = s.hold;
    } else if ((rise >> 2) <= s.floor) {
        s.hold = rise;
    } else {
        return EStep::kDetected;
    }
    return EStep::kQuiet;
}

inline void StartTracking(CDetector& s, int32_t frame, int32_t rise)
{
    s.detection = frame;
    s.ref = s.floor;
    s.peak = rise;
    s.peakIndex = 0;
    s.counter = 0;
    s.tracking = true;
}

// A detection: the level the pending slice ends with, and where the next one goes.
struct CEvent
{
    int32_t frame;
    int16_t finishedLevel;
    int32_t position;
};

// The detector's state where a tracking window closed.
struct CClose
{
    int32_t frame;
    CDetector state;
};

// One pass over the frames of a piece, in blocks read from the sample.
class CScan
{
public:
    explicit CScan(const CABCWaveSample& sample)
        : fSample(sample), fDirect(dynamic_cast<const C16BitWaveSample*>(&sample)), fStereo(sample.IsStereo())
    {}

    // Runs frames [first, last). Closes of tracking windows are recorded when `closes` is
    // given. When `guess` is given, stops at the first close where the state equals the
    // guess's at the same frame, and answers that close's index in `guess`; else answers -1,
    // or -2 when `cancel` was set before the end. `done` counts the frames run.
    int64_t Run(CDetector& d, int32_t first, int32_t last, std::vector<CEvent>& events, std::vector<CClose>* closes,
                const std::vector<CClose>* guess, const std::atomic<bool>* cancel = nullptr,
                std::atomic<int32_t>* done = nullptr)
    {
        size_t nextGuess = 0;
        for (int32_t blockStart = first; blockStart < last;) {
            if (cancel && *cancel)
                return -2;
            if (done)
                *done = blockStart - first;
            const int32_t count = std::min(last - blockStart, kBlockFrames - (blockStart - first) % kBlockFrames);
            const int16_t* c1;
            const int16_t* c2;
            if (fDirect) {
                c1 = fDirect->GetChannelData(1) + blockStart;
                c2 = fDirect->GetChannelData(2) + blockStart;
            } else {
                const size_t size = static_cast<size_t>(std::min(last - first, kBlockFrames));
                if (fBuffer1.size() < size) {
                    fBuffer1.resize(size);
                    fBuffer2.resize(fStereo ? size : 0);
                }
                fSample.ReadInt16Run(blockStart, count, fBuffer1.data(), 1);
                if (fStereo)
                    fSample.ReadInt16Run(blockStart, count, fBuffer2.data(), 2);
                c1 = fBuffer1.data();
                c2 = fBuffer2.data();
            }
            // Locals keep the detector in registers through the hot loop.
            CDetector s = d;
            for (int32_t k = 0; k < count; ++k) {
                const int32_t v = fStereo ? (int32_t{c1[k]} + c2[k]) / 2 : c1[k];
                // The rise is formed in 32 bits and saturated rather than wrapped in 16.
                const int32_t rise = std::min(std::abs(2 * v - s.prev), 32767);
                s.prev = v;
                const EStep step = StepDetector(s, rise);
                if (step == EStep::kDetected) {
                    const int32_t frame = blockStart + k;
                    events.push_back({frame, PendingLevel(s), FindPrecedingZeroCrossing(fSample, frame)});
                    StartTracking(s, frame, rise);
                } else if (step == EStep::kClosed) {
                    const int32_t frame = blockStart + k;
                    if (closes)
                        closes->push_back({frame, s});
                    if (guess) {
                        while (nextGuess < guess->size() && (*guess)[nextGuess].frame < frame)
                            ++nextGuess;
                        if (nextGuess < guess->size() && (*guess)[nextGuess].frame == frame &&
                            (*guess)[nextGuess].state == s) {
                            d = s;
                            return static_cast<int64_t>(nextGuess);
                        }
                    }
                }
            }
            d = s;
            blockStart += count;
        }
        return -1;
    }

private:
    const CABCWaveSample& fSample;
    const C16BitWaveSample* fDirect;
    bool fStereo;
    std::vector<int16_t> fBuffer1;
    std::vector<int16_t> fBuffer2;
};

// A piece of the sample and what its run found: the first from the true start, the others
// from a guessed one.
struct CPieceRun
{
    int32_t first{0};
    int32_t last{0};
    CDetector state; // at the start, then at the end of the run
    std::vector<CEvent> events;
    std::vector<CClose> closes; // recorded for guessed pieces only
    std::atomic<int32_t> framesRun{0};
    bool done{false};               // the whole piece was run
    std::atomic<bool> ended{false}; // its run is over, whole or not
};

// Pieces run side by side, one in each 16-bit lane of a vector: the detector of every lane steps
// through its own frames at once, and a step where any lane detects or ends a tracking window
// is finished lane by lane by the one-frame detector. All the state but the pending detection's
// frame and reference fits in 16 bits.
constexpr int32_t kLanes = 16;
using TLanes = int16_t[kLanes];
// Frames worked on between two looks at the stop button, and a lane's frames buffered at once.
constexpr int32_t kLaneRunFrames = 16384;

struct alignas(32) CLanes
{
    TLanes hold;
    TLanes floor;
    TLanes tracking; // all bits set when tracking
    TLanes peak;
    TLanes peakIndex;
    TLanes counter;
    TLanes windowEnd;
    TLanes windowStep;
};

CDetector GetLane(const CLanes& l, int32_t lane)
{
    CDetector d;
    d.hold = l.hold[lane];
    d.floor = l.floor[lane];
    d.tracking = l.tracking[lane] != 0;
    d.peak = l.peak[lane];
    d.peakIndex = l.peakIndex[lane];
    d.counter = l.counter[lane];
    d.windowEnd = l.windowEnd[lane];
    d.windowStep = l.windowStep[lane];
    return d;
}

void SetLane(CLanes& l, int32_t lane, const CDetector& d)
{
    l.hold[lane] = static_cast<int16_t>(d.hold);
    l.floor[lane] = static_cast<int16_t>(d.floor);
    l.tracking[lane] = d.tracking ? -1 : 0;
    l.peak[lane] = static_cast<int16_t>(d.peak);
    l.peakIndex[lane] = static_cast<int16_t>(d.peakIndex);
    l.counter[lane] = static_cast<int16_t>(d.counter);
    l.windowEnd[lane] = static_cast<int16_t>(d.windowEnd);
    l.windowStep[lane] = static_cast<int16_t>(d.windowStep);
}

// The rises of `frames` frames of up to kLanes lanes, step by step: rises[kLanes * k + lane]
// (zero in lanes without frames). `c2` is null for a mono sample. `prev` holds each lane's
// value before its first frame and is left at its last.
void InterleaveRisesPlain(const int16_t* const* c1, const int16_t* const* c2, int32_t lanes, int32_t frames,
                          int32_t* prev, int16_t* rises, int32_t from = 0)
{
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        int32_t before = lane < lanes ? prev[lane] : 0;
        for (int32_t k = from; k < frames; ++k) {
            int32_t rise = 0;
            if (lane < lanes) {
                const int32_t v = c2 ? (int32_t{c1[lane][k]} + c2[lane][k]) / 2 : c1[lane][k];
                rise = std::min(std::abs(2 * v - before), 32767);
                before = v;
            }
            rises[static_cast<size_t>(kLanes) * k + lane] = static_cast<int16_t>(rise);
        }
        if (lane < lanes)
            prev[lane] = before;
    }
}

#if defined(__x86_64__) && __has_include(<immintrin.h>)
#define TAVORIN_ANALYSIS_AVX2 1

// RunLaneSteps with the lanes in one vector register per field.
[[gnu::target("avx2")]] int32_t RunLaneStepsAVX2(CLanes& lanes, const int16_t* rises, int32_t from, int32_t to)
{
    __m256i hold, floor, tracking, peak, peakIndex, counter, windowEnd;
    std::memcpy(&hold, &lanes.hold, sizeof hold);
    std::memcpy(&floor, &lanes.floor, sizeof floor);
    std::memcpy(&tracking, &lanes.tracking, sizeof tracking);
    std::memcpy(&peak, &lanes.peak, sizeof peak);
    std::memcpy(&peakIndex, &lanes.peakIndex, sizeof peakIndex);
    std::memcpy(&counter, &lanes.counter, sizeof counter);
    std::memcpy(&windowEnd, &lanes.windowEnd, sizeof windowEnd);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i ones = _mm256_set1_epi16(-1);
    // hold * 32552 >> 15 is the high half of hold * 65104 (hold is below 32768).
    const __m256i decay = _mm256_set1_epi16(static_cast<int16_t>(2 * kHoldDecay));
    int32_t k = from;
    for (; k < to; ++k) {
        const __m256i rise = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rises + kLanes * k));
        const __m256i above = _mm256_cmpgt_epi16(rise, hold);
        const __m256i closing =
            _mm256_and_si256(tracking, _mm256_cmpeq_epi16(_mm256_add_epi16(counter, one), windowEnd));
        const __m256i detecting = _mm256_andnot_si256(
            tracking, _mm256_and_si256(above, _mm256_cmpgt_epi16(_mm256_srai_epi16(rise, 2), floor)));
        const __m256i events = _mm256_or_si256(closing, detecting);
        if (!_mm256_testz_si256(events, events))
            break;
        const __m256i higher = _mm256_and_si256(tracking, _mm256_cmpgt_epi16(rise, peak));
        peak = _mm256_blendv_epi8(peak, rise, higher);
        peakIndex = _mm256_blendv_epi8(peakIndex, counter, higher);
        counter = _mm256_sub_epi16(counter, tracking);
        const __m256i decayed = _mm256_add_epi16(_mm256_mulhi_epu16(hold, decay), one);
        const __m256i within = _mm256_andnot_si256(_mm256_or_si256(tracking, above), ones);
        const __m256i raised = _mm256_andnot_si256(tracking, above);
        floor = _mm256_blendv_epi8(floor, decayed, _mm256_and_si256(within, _mm256_cmpgt_epi16(floor, decayed)));
        hold = _mm256_blendv_epi8(_mm256_blendv_epi8(hold, rise, raised), decayed, within);
    }
    std::memcpy(&lanes.hold, &hold, sizeof hold);
    std::memcpy(&lanes.floor, &floor, sizeof floor);
    std::memcpy(&lanes.peak, &peak, sizeof peak);
    std::memcpy(&lanes.peakIndex, &peakIndex, sizeof peakIndex);
    std::memcpy(&lanes.counter, &counter, sizeof counter);
    return k;
}

// Each lane's rises worked out sixteen frames at a time in 32 bits, into `scratch` (kLanes *
// kLaneRunFrames values), then sixteen steps of all lanes at a time made by a transposition.
[[gnu::target("avx2")]] void InterleaveRisesAVX2(const int16_t* const* c1, const int16_t* const* c2, int32_t lanes,
                                                 int32_t frames, int32_t* prev, int16_t* rises, int16_t* scratch)
{
    static_assert(kLanes == 16, "the transposition below is for 16 lanes");
    const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    const __m256i most = _mm256_set1_epi32(32767);
    __m256i last[kLanes];
    for (int32_t lane = 0; lane < kLanes; ++lane)
        last[lane] = _mm256_set1_epi32(lane < lanes ? prev[lane] : 0);
    const int32_t whole = frames / kLanes * kLanes;
    for (int32_t lane = 0; lane < lanes; ++lane) {
        __m256i* row = reinterpret_cast<__m256i*>(scratch + static_cast<size_t>(kLaneRunFrames) * lane);
        for (int32_t k = 0; k < whole; k += kLanes) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c1[lane] + k));
            __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(a));
            __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(a, 1));
            if (c2) {
                // The mean of both channels, rounded toward zero.
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c2[lane] + k));
                low = _mm256_add_epi32(low, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(b)));
                high = _mm256_add_epi32(high, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(b, 1)));
                low = _mm256_srai_epi32(_mm256_add_epi32(low, _mm256_srli_epi32(low, 31)), 1);
                high = _mm256_srai_epi32(_mm256_add_epi32(high, _mm256_srli_epi32(high, 31)), 1);
            }
            // The value before each frame: the values moved up one, the last one before in front.
            const __m256i beforeLow = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(low, rotate),
                                                         _mm256_permutevar8x32_epi32(last[lane], rotate), 0x01);
            const __m256i beforeHigh = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(high, rotate),
                                                          _mm256_permutevar8x32_epi32(low, rotate), 0x01);
            const __m256i riseLow =
                _mm256_min_epi32(_mm256_abs_epi32(_mm256_sub_epi32(_mm256_add_epi32(low, low), beforeLow)), most);
            const __m256i riseHigh =
                _mm256_min_epi32(_mm256_abs_epi32(_mm256_sub_epi32(_mm256_add_epi32(high, high), beforeHigh)), most);
            _mm256_storeu_si256(row + k / kLanes,
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(riseLow, riseHigh), 0xD8));
            last[lane] = high;
        }
    }
    for (int32_t k = 0; k < whole; k += kLanes) {
        __m256i rows[kLanes];
        for (int32_t lane = 0; lane < kLanes; ++lane)
            rows[lane] = lane < lanes ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                            scratch + static_cast<size_t>(kLaneRunFrames) * lane + k))
                                      : _mm256_setzero_si256();
        // An 8 x 8 transposition in each 128-bit half of rows 0-7 and of rows 8-15, then the
        // halves put together.
        __m256i columns[2][8];
        for (int32_t group = 0; group < 2; ++group) {
            const __m256i* r = rows + 8 * group;
            __m256i t[8], u[8];
            for (int32_t i = 0; i < 4; ++i) {
                t[2 * i] = _mm256_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
                t[2 * i + 1] = _mm256_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
            }
            u[0] = _mm256_unpacklo_epi32(t[0], t[2]);
            u[1] = _mm256_unpackhi_epi32(t[0], t[2]);
            u[2] = _mm256_unpacklo_epi32(t[1], t[3]);
            u[3] = _mm256_unpackhi_epi32(t[1], t[3]);
            u[4] = _mm256_unpacklo_epi32(t[4], t[6]);
            u[5] = _mm256_unpackhi_epi32(t[4], t[6]);
            u[6] = _mm256_unpacklo_epi32(t[5], t[7]);
            u[7] = _mm256_unpackhi_epi32(t[5], t[7]);
            for (int32_t i = 0; i < 4; ++i) {
                columns[group][2 * i] = _mm256_unpacklo_epi64(u[i], u[i + 4]);
                columns[group][2 * i + 1] = _mm256_unpackhi_epi64(u[i], u[i + 4]);
            }
        }
        __m256i* out = reinterpret_cast<__m256i*>(rises + static_cast<size_t>(kLanes) * k);
        for (int32_t j = 0; j < 8; ++j) {
            _mm256_storeu_si256(out + j, _mm256_permute2x128_si256(columns[0][j], columns[1][j], 0x20));
            _mm256_storeu_si256(out + j + 8, _mm256_permute2x128_si256(columns[0][j], columns[1][j], 0x31));
        }
    }
    for (int32_t lane = 0; lane < lanes; ++lane)
        prev[lane] = _mm256_extract_epi32(last[lane], 7);
    InterleaveRisesPlain(c1, c2, lanes, frames, prev, rises, whole);
}

#endif

bool HasAVX2()
{
#ifdef TAVORIN_ANALYSIS_AVX2
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return has;
#else
    return false;
#endif
}

// Whether a sample's pieces run sixteen side by side in one thread: a 16-bit sample read in
// place, with the vector instructions. The pieces of other samples run one a thread.
bool InLanes(const CABCWaveSample* sample)
{
    return HasAVX2() && dynamic_cast<const C16BitWaveSample*>(sample) != nullptr;
}

// Steps the lanes through rises [from, to) (kLanes values a step) up to the first step where
// a lane detects or reaches the end of a tracking window's length, and answers that step (or
// `to`). Without the vector instructions every step is left to the one-frame detector.
int32_t RunLaneSteps(CLanes& lanes, const int16_t* rises, int32_t from, int32_t to)
{
#ifdef TAVORIN_ANALYSIS_AVX2
    if (HasAVX2())
        return RunLaneStepsAVX2(lanes, rises, from, to);
#endif
    (void)lanes, (void)rises, (void)to;
    return from;
}

void InterleaveRises(const int16_t* const* c1, const int16_t* const* c2, int32_t lanes, int32_t frames, int32_t* prev,
                     int16_t* rises, int16_t* scratch)
{
#ifdef TAVORIN_ANALYSIS_AVX2
    if (HasAVX2())
        return InterleaveRisesAVX2(c1, c2, lanes, frames, prev, rises, scratch);
#else
    (void)scratch;
#endif
    InterleaveRisesPlain(c1, c2, lanes, frames, prev, rises);
}

// Runs up to kLanes pieces of equal length (give or take a frame) side by side; the frames
// beyond the shortest are run one by one. `beforeRun(frames)` is called with the frames each
// lane has run, every kLaneRunFrames, and stops the run by answering false. Answers whether
// every piece was run whole.
template <typename TBeforeRun>
bool RunPiecesInLanes(const CABCWaveSample& sample, CPieceRun* const* runs, int32_t count, TBeforeRun&& beforeRun)
{
    const auto* direct = dynamic_cast<const C16BitWaveSample*>(&sample);
    const bool stereo = sample.IsStereo();
    int32_t steps = INT32_MAX;
    for (int32_t lane = 0; lane < count; ++lane)
        steps = std::min(steps, runs[lane]->last - runs[lane]->first);
    // Lanes without a piece see no rise: they never have an event.
    CLanes l;
    SetLane(l, 0, CDetector());
    for (int32_t lane = 0; lane < kLanes; ++lane)
        SetLane(l, lane, lane < count ? runs[lane]->state : GetLane(l, 0));
    // The rises and their first form in one mapping, faulted in at once (it comes zeroed).
    constexpr size_t kRunValues = static_cast<size_t>(kLanes) * kLaneRunFrames;
    const NSEngine::TLargeArray<int16_t> buffers = NSEngine::AllocateLargeArray<int16_t>(2 * kRunValues);
    int16_t* const rises = buffers.get();
    int16_t* const scratch = buffers.get() + kRunValues;
    // A sample of 24-bit values is read lane by lane into buffers.
    std::vector<int16_t> left(direct ? 0 : static_cast<size_t>(kLanes) * kLaneRunFrames);
    std::vector<int16_t> right(direct || !stereo ? 0 : left.size());
    int32_t prev[kLanes] = {};
    for (int32_t lane = 0; lane < count; ++lane)
        prev[lane] = runs[lane]->state.prev;
    for (int32_t step = 0; step < steps; step += kLaneRunFrames) {
        if (!beforeRun(step))
            return false;
        const int32_t n = std::min(kLaneRunFrames, steps - step);
        const int16_t* c1[kLanes] = {};
        const int16_t* c2[kLanes] = {};
        for (int32_t lane = 0; lane < count; ++lane) {
            const int32_t first = runs[lane]->first + step;
            if (direct) {
                c1[lane] = direct->GetChannelData(1) + first;
                c2[lane] = direct->GetChannelData(2) + first;
            } else {
                int16_t* l1 = left.data() + static_cast<size_t>(kLaneRunFrames) * lane;
                sample.ReadInt16Run(first, n, l1, 1);
                c1[lane] = l1;
                if (stereo) {
                    int16_t* l2 = right.data() + static_cast<size_t>(kLaneRunFrames) * lane;
                    sample.ReadInt16Run(first, n, l2, 2);
                    c2[lane] = l2;
                }
            }
        }
        InterleaveRises(c1, stereo ? c2 : nullptr, count, n, prev, rises, scratch);
        // A step where a lane has an event is taken frame by frame in every lane.
        for (int32_t k = RunLaneSteps(l, rises, 0, n); k < n; k = RunLaneSteps(l, rises, k + 1, n)) {
            for (int32_t lane = 0; lane < count; ++lane) {
                CPieceRun& run = *runs[lane];
                const int32_t rise = rises[static_cast<size_t>(kLanes) * k + lane];
                CDetector s = GetLane(l, lane);
                s.ref = run.state.ref;
                s.detection = run.state.detection;
                const int32_t frame = run.first + step + k;
                s.prev = DetectorValue(sample, frame);
                const EStep result = StepDetector(s, rise);
                if (result == EStep::kDetected) {
                    run.events.push_back({frame, PendingLevel(s), FindPrecedingZeroCrossing(sample, frame)});
                    StartTracking(s, frame, rise);
                } else if (result == EStep::kClosed && run.first != 0) {
                    run.closes.push_back({frame, s});
                }
                SetLane(l, lane, s);
                run.state.ref = s.ref;
                run.state.detection = s.detection;
            }
        }
        for (int32_t lane = 0; lane < count; ++lane)
            runs[lane]->framesRun = step + n;
    }
    for (int32_t lane = 0; lane < count; ++lane) {
        CPieceRun& run = *runs[lane];
        CDetector s = GetLane(l, lane);
        s.prev = prev[lane];
        s.ref = run.state.ref;
        s.detection = run.state.detection;
        CScan(sample).Run(s, run.first + steps, run.last, run.events, run.first != 0 ? &run.closes : nullptr, nullptr);
        run.state = s;
        run.framesRun = run.last - run.first;
        run.done = true;
    }
    return true;
}

} // namespace

int32_t FindPrecedingZeroCrossing(const CABCWaveSample& sample, int32_t frame)
{
    const int32_t lower = std::max(frame - kZeroCrossingLookBack, 0);
    int32_t p = frame;
    int32_t value = p > lower ? DetectorValue(sample, p) : 0;
    while (p > lower) {
        const int32_t before = DetectorValue(sample, p - 1);
        if (OppositeSigns(before, value) || std::abs(value) < kNearZero)
            return p;
        value = before;
        --p;
    }
    return lower;
}

void CSliceSequence::Analyze(NSEngine::CWorkStop* partOf)
{
    const int32_t n = fWaveSample ? std::max(fWaveSample->GetFrameCount(), 0) : 0;
    if (!InLanes(fWaveSample)) {
        AnalyzeInPieces(NSEngine::CountRangesAtOnce(n, kThreadPieceFrames), partOf);
        return;
    }
    // Pieces side by side in the lanes of a thread, and as many threads as there are groups of
    // lanes to fill; a sample shorter than two pieces is run in one pass.
    const int32_t pieces = n / kLanePieceFrames;
    AnalyzeInPieces(
        pieces < 2 ? 1 : std::min(pieces, kLanes * NSEngine::CountRangesAtOnce(n, int64_t{kLanes} * kLanePieceFrames)),
        partOf);
}

void CSliceSequence::AnalyzeInPieces(int32_t pieces, NSEngine::CWorkStop* partOf)
{
    if (!fWaveSample)
        return;
    NSTrasko::IProgramServices& services = NSTrasko::GetProgramServices();
    const std::unique_ptr<NSTrasko::IProgressReporter> operation = services.BeginLengthyOperation(u"Analyze", true);
    operation->SetProgressText(services.LoadResourceText(kFindingSlicesText));

    const CABCWaveSample& sample = *fWaveSample;
    const int32_t n = std::max(sample.GetFrameCount(), 0);
    pieces = std::clamp(pieces, 1, std::max(n, 1));
    const bool stereo = sample.IsStereo();
    auto pieceStart = [&](int32_t piece) { return static_cast<int32_t>(int64_t{n} * piece / pieces); };

    // Every piece but the first from the state a detector has after silence (with the frame
    // before the piece as the last value seen).
    std::vector<CPieceRun> runs(static_cast<size_t>(pieces));
    for (int32_t piece = 0; piece < pieces; ++piece) {
        CPieceRun& run = runs[static_cast<size_t>(piece)];
        run.first = pieceStart(piece);
        run.last = pieceStart(piece + 1);
        if (piece != 0)
            run.state.prev = stereo ? (sample.GetInt16(run.first - 1, 1) + sample.GetInt16(run.first - 1, 2)) / 2
                                    : sample.GetInt16(run.first - 1, 1);
    }

    CSlice pending(0, 0);
    int32_t startCount = 0;
    auto finishPending = [&](int16_t level) {
        pending.SetLevel(level);
        InsertSlice(pending);
        if (pending.GetPosition() == 0)
            ++startCount;
    };
    std::vector<CEvent>& events = runs[0].events;
    // A stop keeps the slices finished before the frame reached.
    auto stopAt = [&](int32_t reached) {
        for (const CEvent& event : events) {
            if (event.frame >= reached)
                break;
            finishPending(event.finishedLevel);
            pending.SetPosition(event.position);
        }
        EnsureStartSlice(startCount);
        services.ShowAlert(kAnalyzeInterruptedAlert, false);
    };
    auto reportProgress = [&] {
        int64_t total = 0;
        for (const CPieceRun& run : runs)
            total += run.framesRun.load();
        operation->SetProgress(static_cast<uint32_t>(NSEngine::MulDiv(static_cast<int32_t>(total), 1000, n)));
    };
    // The stop button is looked at where the first piece reaches a block; the work this analysis
    // is part of, more often (it ends the analysis where it is, and keeps nothing).
    std::atomic<bool> stopping{false};
    int32_t stoppedAt = -1;
    auto stopHere = [&](int32_t reached) {
        if (stopping)
            return true;
        if (partOf && partOf->Check()) {
            stopping = true;
            return true;
        }
        if (reached % kBlockFrames != 0)
            return false;
        reportProgress();
        if (operation->IsStopped() && reached != 0) {
            stoppedAt = reached;
            stopping = true;
        }
        return stopping.load();
    };
    const auto abandoned = [&] { return partOf && partOf->IsStopped(); };

    if (pieces == 1) {
        CScan scan(sample);
        for (int32_t blockStart = 0; blockStart < n; blockStart += kBlockFrames) {
            if (stopHere(blockStart)) {
                if (!abandoned())
                    stopAt(stoppedAt);
                return;
            }
            scan.Run(runs[0].state, blockStart, std::min(n - blockStart, kBlockFrames) + blockStart, events, nullptr,
                     nullptr);
            runs[0].framesRun = std::min(n, blockStart + kBlockFrames);
        }
    } else {
        // The pieces run in groups side by side, the first group here with progress and the stop
        // button, the others at the same time on other threads; a stop ends them all. A stop
        // while the others run is taken at the first piece not yet finished, as if the pieces
        // were taken over one after the other.
        const int32_t lanes = InLanes(fWaveSample) ? kLanes : 1;
        const int32_t groups = (pieces + lanes - 1) / lanes;
        NSEngine::DoRangesAtOnce(
            groups,
            [&](int32_t group) {
                CPieceRun* members[kLanes];
                const int32_t count = std::min(lanes, pieces - group * lanes);
                for (int32_t lane = 0; lane < count; ++lane)
                    members[lane] = &runs[static_cast<size_t>(group * lanes + lane)];
                // The other groups see a stop of the work this is part of as soon as it is found,
                // also before the first group has looked (its thread may start last).
                RunPiecesInLanes(sample, members, count, [&](int32_t reached) {
                    return group == 0 ? !stopHere(reached) : !stopping && !abandoned();
                });
                for (int32_t lane = 0; lane < count; ++lane)
                    members[lane]->ended = true;
            },
            [&] {
                if (stopping)
                    return;
                if (partOf && partOf->Check()) {
                    stopping = true;
                    return;
                }
                reportProgress();
                if (operation->IsStopped()) {
                    for (const CPieceRun& run : runs) {
                        if (!run.ended) {
                            stoppedAt = run.first;
                            break;
                        }
                    }
                    stopping = true;
                }
            });
    }

    if (abandoned())
        return;
    // Each guessed piece carried on from the true state until it meets the guessed one. This runs
    // on this thread alone (through every piece where they never meet, as in silence): both stops
    // are looked at between its blocks, the stop button as where the first piece reaches a block.
    const auto stopCarryingOn = [&](int32_t reached) {
        if (partOf && partOf->Check())
            return true;
        reportProgress();
        if (stoppedAt < 0 && operation->IsStopped()) {
            stoppedAt = reached;
            return true;
        }
        return false;
    };
    CScan scan(sample);
    CDetector det = runs[0].state;
    bool carried = true;
    for (size_t piece = 1; piece < runs.size() && carried; ++piece) {
        CPieceRun& g = runs[piece];
        if (stoppedAt >= 0 && g.first >= stoppedAt)
            break;
        int64_t met = -1;
        for (int32_t from = g.first; from < g.last && met < 0;) {
            if (stopCarryingOn(from)) {
                carried = false;
                break;
            }
            const int32_t to = static_cast<int32_t>(std::min<int64_t>(g.last, int64_t{from} + kBlockFrames));
            met = scan.Run(det, from, to, events, nullptr, g.done ? &g.closes : nullptr);
            from = to;
        }
        if (met >= 0) {
            const int32_t at = g.closes[static_cast<size_t>(met)].frame;
            for (const CEvent& event : g.events)
                if (event.frame > at)
                    events.push_back(event);
            det = g.state;
        }
    }
    if (abandoned())
        return;
    if (stoppedAt >= 0) {
        stopAt(stoppedAt);
        return;
    }

    for (const CEvent& event : events) {
        finishPending(event.finishedLevel);
        pending.SetPosition(event.position);
    }
    finishPending(PendingLevel(det));
    EnsureStartSlice(startCount);
    operation->SetProgressComplete();
}

void CSliceSequence::Reanalyze()
{
    Analyze();
    UpdateSliceLengths();
}

void CSliceSequence::AddNewSlicesFromAnalysis()
{
    CSliceSequence fresh(fWaveSample);
    fresh.Reanalyze();
    for (const CSlice& found : fresh.fSlices) {
        CSlice slice = found;
        CSlice nearest;
        if (FindNearestSlice(slice.GetPosition(), nearest) &&
            std::llabs(static_cast<int64_t>(nearest.GetPosition()) - slice.GetPosition()) <= 64)
            slice.SetPosition(nearest.GetPosition());
        InsertSlice(slice);
    }
    UpdateSliceLengths();
}

void CSliceSequence::EnsureStartSlice(int32_t startCount)
{
    if (startCount == 1 && !fSlices.empty())
        fSlices.erase(fSlices.begin());
    if (fSlices.empty())
        InsertSlice(CSlice(0, 16384));
}
