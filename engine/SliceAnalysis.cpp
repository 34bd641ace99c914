// Transient analysis: one integer pass over the sample that places a slice before every
// sudden rise of high-frequency energy and rates it by how far it rose above what came before.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/C16BitWaveSample.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"
#include "framework/ProgramServices.h"

namespace {

// Frames read, and progress reported, at a time.
constexpr int32_t kBlockFrames = 0x100000;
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

// State of the detector between frames (all values fit in 16 bits).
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
    if (!fWaveSample)
        return;
    NSTrasko::IProgramServices& services = NSTrasko::GetProgramServices();
    const std::unique_ptr<NSTrasko::IProgressReporter> operation = services.BeginLengthyOperation(u"Analyze", true);
    operation->SetProgressText(services.LoadResourceText(kFindingSlicesText));

    CABCWaveSample& sample = *fWaveSample;
    const int32_t n = std::max(sample.GetFrameCount(), 0);
    const bool stereo = sample.IsStereo();
    // A 16-bit sample is read where it lies; others through buffers sized to the work (a short
    // sample needs short buffers, and each block fills what it reads).
    const auto* direct = dynamic_cast<const C16BitWaveSample*>(&sample);
    const int32_t bufferFrames = direct ? 0 : std::min(n, kBlockFrames);
    std::unique_ptr<int16_t[]> buffer1(new int16_t[static_cast<size_t>(bufferFrames)]);
    std::unique_ptr<int16_t[]> buffer2(new int16_t[stereo ? static_cast<size_t>(bufferFrames) : 0]);

    CDetector det;
    CSlice pending(0, 0);
    int32_t startCount = 0;

    auto finishPending = [&] {
        const int32_t peak = det.peak != 0 ? det.peak : 1;
        const int32_t ref = det.ref != 0 ? det.ref : 1;
        pending.SetLevel(static_cast<int16_t>(NSEngine::Clamp(peak * 1024 / ref, 1, 32767)));
        InsertSlice(pending);
        if (pending.GetPosition() == 0)
            ++startCount;
    };

    for (int32_t blockStart = 0; blockStart < n; blockStart += kBlockFrames) {
        operation->SetProgress(static_cast<uint32_t>(NSEngine::MulDiv(blockStart, 1000, n)));
        if (operation->IsStopped() && blockStart != 0) {
            EnsureStartSlice(startCount);
            services.ShowAlert(kAnalyzeInterruptedAlert, false);
            return;
        }
        const int32_t count = std::min(n - blockStart, kBlockFrames);
        const int16_t* c1 = buffer1.get();
        const int16_t* c2 = buffer2.get();
        if (direct) {
            c1 = direct->GetChannelData(1) + blockStart;
            c2 = direct->GetChannelData(2) + blockStart;
        } else {
            sample.ReadInt16Run(blockStart, count, buffer1.get(), 1);
            if (stereo)
                sample.ReadInt16Run(blockStart, count, buffer2.get(), 2);
        }

        // Locals keep the detector in registers through the hot loop.
        CDetector d = det;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t s = stereo ? (int32_t{c1[k]} + c2[k]) / 2 : c1[k];
            // The rise is formed in 32 bits and saturated rather than wrapped in 16.
            const int32_t rise = std::min(std::abs(2 * s - d.prev), 32767);
            d.prev = s;
            if (d.tracking) {
                if (rise > d.peak) {
                    d.peak = rise;
                    d.peakIndex = d.counter;
                }
                if (++d.counter == d.windowEnd) {
                    if (d.peakIndex > d.windowEnd - d.windowStep) {
                        d.windowEnd += d.windowStep;
                        d.windowStep >>= 1;
                    } else {
                        d.tracking = false;
                        d.hold = d.peak;
                        d.floor = d.peak;
                        d.windowEnd = kTrackingWindow;
                        d.windowStep = kTrackingStep;
                    }
                }
            } else if (rise <= d.hold) {
                d.hold = ((d.hold * kHoldDecay) >> 15) + 1;
                if (d.hold < d.floor)
                    d.floor = d.hold;
            } else if ((rise >> 2) <= d.floor) {
                d.hold = rise;
            } else {
                const int32_t z = FindPrecedingZeroCrossing(sample, blockStart + k);
                det = d;
                finishPending();
                pending.SetPosition(z);
                d.ref = d.floor;
                d.peak = rise;
                d.peakIndex = 0;
                d.counter = 0;
                d.tracking = true;
            }
        }
        det = d;
    }
    finishPending();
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
