#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/CTavorinSequencer.h"

class CABCWaveSample;

// One sample the exporter produces: its start and end in ticks (15360 to the quarter note) from
// the loop start, and its length in output frames.
struct TExportItemInfo
{
    uint32_t fStart{0};
    uint32_t fEnd{0};
    uint32_t fLength{0};
};

// Renders the sliced loop offline into new wave samples, the whole loop as one sample or one
// sample per slice inside the loop, on its own copy of the document's sequencer.
class CExporter
{
public:
    static constexpr int32_t kTicksPerQuarter = 15360;

    CExporter(const CTavorinSequencer& sequencer, bool perSlice, bool cropToLoop);
    CExporter(const CExporter& other) = default;
    CExporter& operator=(const CExporter&) = delete;
    virtual ~CExporter() = default;

    void SetSampleRate(uint32_t rate) { fSequencer.SetOutputSampleRate(rate); }
    uint32_t GetSampleRate() const { return fSequencer.GetOutputSampleRate(); }
    void GetTimeSignature(uint32_t& numerator, uint32_t& denominator) const
    {
        fSequencer.GetTimeSignature(numerator, denominator);
    }
    uint32_t GetTempo() const { return fSequencer.GetTempo(); }
    bool IsStereo() const;
    bool IsExportAsOneSample() const { return !fPerSlice; }
    int32_t GetItemCount() const { return fPerSlice ? static_cast<int32_t>(fEntries.size()) : 1; }
    TExportItemInfo GetItemInfo(int32_t item) const;
    uint64_t GetTotalLength() const;
    // Called now and then while an item renders, with the frames rendered and the item's length;
    // it may throw to end the render.
    using TRenderProgress = std::function<void(int32_t rendered, int32_t length)>;
    // The caller owns the new sample. Without a progress, the render serves its thread's lengthy
    // operation as it goes.
    CABCWaveSample* RenderItem(int32_t item, const TRenderProgress& progress = {});
    int32_t GetLoopLengthTicks() const;
    int32_t FramesToTicks(int32_t sourceFrames) const;
    uint32_t SourceToOutputFrames(int32_t sourceFrames) const { return fSequencer.SourceToOutputFrames(sourceFrames); }
    // Where each entry starts in the whole-loop sample: on a block, at least one block apart.
    std::vector<int32_t> OutputPositions() const;

private:
    int32_t LoopStart() const;
    int32_t LoopEnd() const;
    uint32_t TotalBeats() const;
    void RenderFrames(CABCWaveSample& target, int32_t first, int32_t count, const TRenderProgress& progress);

    CTavorinSequencer fSequencer;
    std::vector<int32_t> fEntries;
    bool fPerSlice{false};
    bool fCropToLoop{false};
};
