#pragma once
#include <cstdint>
#include <vector>

#include "engine/CSlice.h"

class CABCWaveSample;
namespace NSEngine {
class CWorkStop;
}

// The position-ordered slice points over one wave sample, with the sensitivity that decides
// which slices are in effect and the gate that shortens them where their sound has died away.
class CSliceSequence
{
public:
    using iterator = std::vector<CSlice>::iterator;
    using const_iterator = std::vector<CSlice>::const_iterator;

    explicit CSliceSequence(CABCWaveSample* sample);
    CSliceSequence(const CSliceSequence&) = default;
    CSliceSequence& operator=(const CSliceSequence&) = default;
    virtual ~CSliceSequence() = default;

    void SetWaveSample(CABCWaveSample* sample) { fWaveSample = sample; }
    CABCWaveSample* GetWaveSample() const { return fWaveSample; }

    int32_t GetSensitivity() const { return fSensitivity; }
    int32_t GetGateSensitivity() const { return fGateSensitivity; }
    int16_t GetThreshold() const { return fThreshold; }
    void SetSensitivity(int32_t sensitivity);
    void SetGateSensitivity(int32_t gateSensitivity);

    bool IsSliceVisible(const CSlice& slice) const { return slice.IsLocked() || slice.GetLevel() > fThreshold; }
    bool IsSliceActive(const CSlice& slice) const
    {
        return slice.IsLocked() || (slice.IsNormal() && slice.GetLevel() > fThreshold);
    }

    int32_t GetSliceCount() const { return static_cast<int32_t>(fSlices.size()); }
    int32_t GetVisibleSliceCount() const;
    int32_t GetVisibleSelectedSliceCount() const;
    iterator Begin() { return fSlices.begin(); }
    iterator End() { return fSlices.end(); }
    const_iterator Begin() const { return fSlices.begin(); }
    const_iterator End() const { return fSlices.end(); }

    void InsertSlice(const CSlice& slice);
    void AddSlice(const CSlice& slice);
    void RemoveSlice(const CSlice& slice);
    bool FindSliceAt(int32_t frame, iterator& found);
    bool FindSliceAt(int32_t frame, const_iterator& found) const;
    bool HasSliceAt(int32_t frame) const;
    bool FindNearestSlice(int32_t frame, CSlice& found) const;
    bool FindNearestActiveSlice(int32_t frame, CSlice& found) const;
    int32_t SnapToActiveSlice(int32_t frame, int32_t endFrame) const;
    bool GetNearStartSlicePosition(int32_t& frame) const;
    void UpdateSliceLengths();

    // Transient analysis (one pass over the wave sample). A long sample is worked on in
    // pieces at once, sixteen side by side in the vector lanes of a thread; AnalyzeInPieces
    // names the number of pieces, which never changes the slices found. Analysis that is part of
    // other work (a document being opened) ends early, without slices or alert, once that work's
    // stop says so.
    void Analyze(NSEngine::CWorkStop* partOf = nullptr);
    void AnalyzeInPieces(int32_t pieces, NSEngine::CWorkStop* partOf = nullptr);
    void Reanalyze();
    void AddNewSlicesFromAnalysis();
    void EnsureStartSlice(int32_t startCount);

private:
    uint32_t GateSliceLength(int32_t start, uint32_t length, float gateLevel) const;
    float MeasurePeak(int32_t start, int32_t length) const;
    int32_t FrameCount() const;

    std::vector<CSlice> fSlices;
    int32_t fSensitivity{0};
    int32_t fGateSensitivity{0};
    int16_t fThreshold{32767};
    CABCWaveSample* fWaveSample{nullptr};
};

// Where a slice goes for a transient detected at a frame: the latest zero crossing (or
// near-zero frame) at most 500 frames before it.
int32_t FindPrecedingZeroCrossing(const CABCWaveSample& sample, int32_t frame);
