/*
 * Keeps slice points sorted by position with one slice per frame, and works out how long each one
 * plays. Lookups are binary searches, so whatever changes a position through an iterator must keep
 * the order. A slice's length depends on the next active slice, so the sensitivity setters and
 * AddSlice recompute all lengths, while InsertSlice leaves that to its caller. With the gate on,
 * lengths also depend on the peaks in the wave sample's preview.
 */
#include "engine/CSliceSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/CABCWaveSample.h"
#include "engine/EngineSupport.h"

namespace {

// Orders the sorted slice list against a frame position for the binary searches.
bool BeforePosition(const CSlice& slice, int32_t position) { return slice.GetPosition() < position; }

} // namespace

CSliceSequence::CSliceSequence(CABCWaveSample* sample) : fWaveSample(sample) {}

int32_t CSliceSequence::FrameCount() const { return fWaveSample ? fWaveSample->GetFrameCount() : 0; }

void CSliceSequence::SetSensitivity(int32_t sensitivity)
{
    fSensitivity = sensitivity;
    // A higher sensitivity gives a lower threshold: 0 gives 32767, which no 16-bit level exceeds,
    // so just locked slices remain, and 99 gives 0. The clamp keeps values outside that range
    // within 16 bits.
    fThreshold =
        static_cast<int16_t>(NSEngine::Clamp(32767 - NSEngine::MulDivCeil(sensitivity, 32767, 99), -32768, 32767));
    UpdateSliceLengths();
}

void CSliceSequence::SetGateSensitivity(int32_t gateSensitivity)
{
    fGateSensitivity = gateSensitivity;
    UpdateSliceLengths();
}

int32_t CSliceSequence::GetVisibleSliceCount() const
{
    return static_cast<int32_t>(
        std::count_if(fSlices.begin(), fSlices.end(), [this](const CSlice& s) { return IsSliceVisible(s); }));
}

int32_t CSliceSequence::GetVisibleSelectedSliceCount() const
{
    return static_cast<int32_t>(std::count_if(fSlices.begin(), fSlices.end(),
                                              [this](const CSlice& s) { return s.IsSelected() && IsSliceVisible(s); }));
}

// Positions outside the sample are dropped, which without a wave sample means every position.
// Lengths are not updated here, so a caller can insert many slices and run UpdateSliceLengths
// once.
void CSliceSequence::InsertSlice(const CSlice& slice)
{
    const int32_t position = slice.GetPosition();
    if (position < 0 || position >= FrameCount())
        return;
    // Slices that arrive in rising order are appended without a search.
    if (fSlices.empty() || fSlices.back().GetPosition() < position) {
        fSlices.push_back(slice);
        return;
    }
    auto it = std::lower_bound(fSlices.begin(), fSlices.end(), position, BeforePosition);
    // A second slice on the same frame is merged into the first, which keeps its selection and
    // length. The higher level wins, a lock always carries over, and a normal slice unmutes a
    // muted one but does not unlock a locked one.
    if (it != fSlices.end() && it->GetPosition() == position) {
        it->SetLevel(std::max(it->GetLevel(), slice.GetLevel()));
        if (slice.IsLocked())
            it->SetState(CSlice::kLocked);
        else if (slice.IsNormal() && it->IsMuted())
            it->SetState(CSlice::kNormal);
        return;
    }
    fSlices.insert(it, slice);
}

void CSliceSequence::AddSlice(const CSlice& slice)
{
    InsertSlice(slice);
    UpdateSliceLengths();
}

void CSliceSequence::RemoveSlice(const CSlice& slice)
{
    auto it = std::lower_bound(fSlices.begin(), fSlices.end(), slice.GetPosition(), BeforePosition);
    if (it != fSlices.end())
        fSlices.erase(it);
}

bool CSliceSequence::FindSliceAt(int32_t frame, iterator& found)
{
    auto it = std::lower_bound(fSlices.begin(), fSlices.end(), frame, BeforePosition);
    if (it == fSlices.end() || it->GetPosition() != frame)
        return false;
    found = it;
    return true;
}

bool CSliceSequence::FindSliceAt(int32_t frame, const_iterator& found) const
{
    auto it = std::lower_bound(fSlices.begin(), fSlices.end(), frame, BeforePosition);
    if (it == fSlices.end() || it->GetPosition() != frame)
        return false;
    found = it;
    return true;
}

bool CSliceSequence::HasSliceAt(int32_t frame) const
{
    const_iterator it;
    return FindSliceAt(frame, it);
}

bool CSliceSequence::FindNearestSlice(int32_t frame, CSlice& found) const
{
    // The list is sorted: only the neighbours of the frame can be nearest (the earlier on a tie).
    if (fSlices.empty())
        return false;
    auto it = std::lower_bound(fSlices.begin(), fSlices.end(), frame, BeforePosition);
    if (it == fSlices.end()) {
        found = fSlices.back();
    } else if (it == fSlices.begin()) {
        found = *it;
    } else {
        // The differences are taken in 64 bits so that a far-off frame cannot overflow them. With
        // slices at 100 and 200, frame 150 gives 50 and 50 and picks 100.
        const int64_t before = int64_t{frame} - (it - 1)->GetPosition();
        const int64_t after = int64_t{it->GetPosition()} - frame;
        found = after < before ? *it : *(it - 1);
    }
    return true;
}

// Looks at every slice, because the neighbours in the list may be inactive. The strict comparison
// keeps the earlier slice on a tie.
bool CSliceSequence::FindNearestActiveSlice(int32_t frame, CSlice& found) const
{
    bool any = false;
    int64_t best = 0;
    for (const CSlice& s : fSlices) {
        if (!IsSliceActive(s))
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(s.GetPosition()) - frame);
        if (!any || distance < best) {
            any = true;
            best = distance;
            found = s;
        }
    }
    return any;
}

// The sample's start and endFrame act as extra snap points. With the first active slice at 1000,
// frame 499 snaps to 0 and frame 500 to 1000; with the last at 9000 and endFrame 10000, frame 9500
// snaps to 9000 and 9501 to 10000. Without an active slice the frame comes back unchanged.
int32_t CSliceSequence::SnapToActiveSlice(int32_t frame, int32_t endFrame) const
{
    const CSlice* first = nullptr;
    const CSlice* last = nullptr;
    for (const CSlice& s : fSlices) {
        if (!IsSliceActive(s))
            continue;
        if (!first)
            first = &s;
        last = &s;
    }
    if (first && frame < first->GetPosition() / 2)
        return 0;
    if (last && frame > last->GetPosition() + (endFrame - last->GetPosition()) / 2)
        return endFrame;
    CSlice nearest;
    return FindNearestActiveSlice(frame, nearest) ? nearest.GetPosition() : frame;
}

// Looks at the first slice whatever its state or level. On failure frame is set to 0, not left as
// it was.
bool CSliceSequence::GetNearStartSlicePosition(int32_t& frame) const
{
    frame = 0;
    if (fSlices.empty())
        return false;
    const int32_t position = fSlices.front().GetPosition();
    if (position < 1 || position > 3999)
        return false;
    frame = position;
    return true;
}

void CSliceSequence::UpdateSliceLengths()
{
    // The gate level rises exponentially from 0.002 at setting 0 to 1 at setting 999.
    const float gateLevel = std::pow(0.002f, 1.0f - static_cast<float>(fGateSensitivity) / 999.0f);
    const bool gated = fGateSensitivity > 0;
    // Without a preview MeasurePeak returns 0 for every range, and the gate would cut slices as if
    // they were silent.
    if (gated && fWaveSample && !fWaveSample->HasPreview())
        fWaveSample->CreatePreview();
    auto length = [&](int32_t start, int64_t frames) {
        const uint32_t n = static_cast<uint32_t>(std::max<int64_t>(frames, 0));
        return gated ? GateSliceLength(start, n, gateLevel) : n;
    };
    // An active slice runs to the next active one, or to the sample's end. Ungated, active slices
    // at 0 and 1000 with an inactive one at 500 in a sample of 3000 frames get the lengths 1000,
    // 2000 and 1.
    CSlice* current = nullptr;
    for (CSlice& s : fSlices) {
        if (!IsSliceActive(s)) {
            s.SetLength(1);
            continue;
        }
        if (current)
            current->SetLength(
                length(current->GetPosition(), static_cast<int64_t>(s.GetPosition()) - current->GetPosition()));
        current = &s;
    }
    if (current)
        current->SetLength(length(current->GetPosition(), static_cast<int64_t>(FrameCount()) - current->GetPosition()));
}

// Follows the sound with a reference that jumps up to a louder peak and otherwise loses a tenth
// per chunk, and ends the slice once it falls below gateLevel. For a silent slice and a gate level
// of 0.5 it passes 0.531 after six chunks and 0.478 after seven, so the result is 1024 + 6 * 128 =
// 1792 frames, if the slice is that long.
uint32_t CSliceSequence::GateSliceLength(int32_t start, uint32_t length, float gateLevel) const
{
    float reference = 1.0f;
    uint32_t result = 0;
    uint32_t chunk = 1024;
    while (result < length) {
        const uint32_t size = std::min(chunk, length - result);
        const float peak = MeasurePeak(static_cast<int32_t>(start + result), static_cast<int32_t>(size));
        result += size;
        chunk = 128;
        if (peak > reference) {
            reference = peak;
        } else {
            reference *= 0.9f;
            if (gateLevel > reference)
                return result;
        }
    }
    return length;
}

float CSliceSequence::MeasurePeak(int32_t start, int32_t length) const
{
    const CWaveSamplePreview* preview = fWaveSample ? fWaveSample->GetPreview() : nullptr;
    if (!preview)
        return 0.0f;
    // A preview block covers 64 frames and holds a low and a high peak per channel. Both ends
    // round down: start 100 and length 128 read blocks 1 and 2, and a range that crosses no block
    // boundary gives 0.
    const int32_t first = start / 64;
    const int32_t end = std::min<int64_t>((static_cast<int64_t>(start) + length) / 64, preview->GetBlockCount());
    int32_t peak = 0;
    const int16_t* left = preview->GetPeaks(1);
    if (!fWaveSample->IsStereo()) {
        for (int32_t b = first; b < end; ++b)
            peak = std::max({peak, std::abs(int32_t{left[2 * b]}), std::abs(int32_t{left[2 * b + 1]})});
    } else {
        const int16_t* right = preview->GetPeaks(2);
        // Picks the value with the larger magnitude but keeps its sign, so channels in opposite
        // phase cancel: 20000 and -20000 sum to 0, while 20000 twice saturates to a peak of 1.0.
        auto extreme = [](int16_t lo, int16_t hi) {
            return std::abs(int32_t{lo}) >= std::abs(int32_t{hi}) ? int32_t{lo} : int32_t{hi};
        };
        for (int32_t b = first; b < end; ++b) {
            // The two channels' extremes are summed in 32 bits and saturated at full scale.
            const int32_t sum = extreme(left[2 * b], left[2 * b + 1]) + extreme(right[2 * b], right[2 * b + 1]);
            peak = std::max(peak, std::min(std::abs(sum), 32768));
        }
    }
    return static_cast<float>(peak) * 3.0517578125e-05f;
}
