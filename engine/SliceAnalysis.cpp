// Transient analysis: one integer pass over the sample that places a slice before every
// sudden rise of high-frequency energy and rates it by how far it rose above what came before.
// A long sample is cut into pieces worked on at once: every piece but the first starts from a
// guessed detector state, and the pass that arrives from the piece before takes over the
// guessed results from the first moment both detectors agree in everything. The slices are
// the same as one pass over the whole sample gives.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/C16BitWaveSample.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"
#include "engine/RangesAtOnce.h"
#include "framework/ProgramServices.h"

namespace {

// Frames read, and progress reported, at a time.
constexpr int32_t kBlockFrames = 0x100000;
// The shortest piece worth a thread of its own.
constexpr int32_t kPieceFrames = 0x200000;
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
constexpr NSTrasko::TResourceID kFindingSlicesText{NSTrasko::kStringListKind, 129, 20};
constexpr NSTrasko::TResourceID kAnalyzeInterruptedAlert{NSTrasko::kAlertListKind, 129, 2012};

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
                } else if (rise <= s.hold) {
                    s.hold = ((s.hold * kHoldDecay) >> 15) + 1;
                    if (s.hold < s.floor)
                        s.floor = s.hold;
                } else if ((rise >> 2) <= s.floor) {
                    s.hold = rise;
                } else {
                    const int32_t frame = blockStart + k;
                    events.push_back({frame, PendingLevel(s), FindPrecedingZeroCrossing(fSample, frame)});
                    s.detection = frame;
                    s.ref = s.floor;
                    s.peak = rise;
                    s.peakIndex = 0;
                    s.counter = 0;
                    s.tracking = true;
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

// What a piece found from its guessed start.
struct CGuessedPiece
{
    int32_t first{0};
    int32_t last{0};
    CDetector end;
    std::vector<CEvent> events;
    std::vector<CClose> closes;
    std::atomic<int32_t> framesRun{0};
    bool done{false};               // the whole piece was run
    std::atomic<bool> ended{false}; // its run is over, whole or not
};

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

void CSliceSequence::Analyze()
{
    const int32_t n = fWaveSample ? std::max(fWaveSample->GetFrameCount(), 0) : 0;
    AnalyzeInPieces(NSEngine::CountRangesAtOnce(n, kPieceFrames));
}

void CSliceSequence::AnalyzeInPieces(int32_t pieces)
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
    std::vector<CGuessedPiece> guessed(static_cast<size_t>(pieces - 1));
    for (int32_t piece = 1; piece < pieces; ++piece) {
        CGuessedPiece& g = guessed[static_cast<size_t>(piece - 1)];
        g.first = pieceStart(piece);
        g.last = pieceStart(piece + 1);
        g.end.prev = stereo ? (sample.GetInt16(g.first - 1, 1) + sample.GetInt16(g.first - 1, 2)) / 2
                            : sample.GetInt16(g.first - 1, 1);
    }

    CScan scan(sample);
    CDetector det;
    std::vector<CEvent> events;
    CSlice pending(0, 0);
    int32_t startCount = 0;
    auto finishPending = [&](int16_t level) {
        pending.SetLevel(level);
        InsertSlice(pending);
        if (pending.GetPosition() == 0)
            ++startCount;
    };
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
    const int32_t firstEnd = pieceStart(1);
    auto reportProgress = [&](int32_t reached) {
        int64_t total = reached;
        for (const CGuessedPiece& g : guessed)
            total += g.framesRun.load();
        operation->SetProgress(static_cast<uint32_t>(NSEngine::MulDiv(static_cast<int32_t>(total), 1000, n)));
    };

    // The first piece here, with progress and the stop button, the others at the same time on
    // other threads; a stop ends them all. A stop while the others run is taken at the first
    // piece not yet finished, as if the pieces were taken over one after the other.
    std::atomic<bool> stopping{false};
    int32_t stoppedAt = -1;
    NSEngine::DoRangesAtOnce(
        pieces,
        [&](int32_t piece) {
            if (piece == 0) {
                for (int32_t blockStart = 0; blockStart < firstEnd; blockStart += kBlockFrames) {
                    reportProgress(blockStart);
                    if (operation->IsStopped() && blockStart != 0) {
                        stoppedAt = blockStart;
                        stopping = true;
                        return;
                    }
                    scan.Run(det, blockStart, std::min(firstEnd - blockStart, kBlockFrames) + blockStart, events,
                             nullptr, nullptr);
                }
                return;
            }
            CGuessedPiece& g = guessed[static_cast<size_t>(piece - 1)];
            g.done =
                CScan(sample).Run(g.end, g.first, g.last, g.events, &g.closes, nullptr, &stopping, &g.framesRun) == -1;
            g.ended = true;
        },
        [&] {
            if (stoppedAt >= 0 || stopping)
                return;
            reportProgress(firstEnd);
            if (operation->IsStopped()) {
                for (const CGuessedPiece& g : guessed) {
                    if (!g.ended) {
                        stoppedAt = g.first;
                        break;
                    }
                }
                stopping = true;
            }
        });
    if (stoppedAt >= 0) {
        // The pieces finished before the stop are taken over first.
        for (CGuessedPiece& g : guessed) {
            if (g.first >= stoppedAt)
                break;
            const int64_t met = scan.Run(det, g.first, g.last, events, nullptr, g.done ? &g.closes : nullptr);
            if (met >= 0) {
                const int32_t at = g.closes[static_cast<size_t>(met)].frame;
                for (const CEvent& event : g.events)
                    if (event.frame > at)
                        events.push_back(event);
                det = g.end;
            }
        }
        stopAt(stoppedAt);
        return;
    }

    // Carried on from the true state until it meets the guessed one.
    for (CGuessedPiece& g : guessed) {
        const int64_t met = scan.Run(det, g.first, g.last, events, nullptr, g.done ? &g.closes : nullptr);
        if (met >= 0) {
            const int32_t at = g.closes[static_cast<size_t>(met)].frame;
            for (const CEvent& event : g.events)
                if (event.frame > at)
                    events.push_back(event);
            det = g.end;
        }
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
