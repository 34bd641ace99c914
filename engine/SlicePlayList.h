#pragma once
#include <cstdint>
#include <vector>

class CABCWaveSample;
class CSliceSequence;

// One region of the wave sample that the sequencer plays as one voice.
struct TPlayListEntry
{
    int32_t fStart{0};
    int32_t fEnd{0};
    int32_t fStretchStart{0};
    int32_t fStretchEnd{0};
    float fStretchLevelRatio{0.0f};

    void SetStartAndEnd(int32_t start, int32_t end)
    {
        fStart = start;
        fEnd = end;
    }
    void SetStart(int32_t start) { fStart = start; }
    void SetEnd(int32_t end) { fEnd = end; }
    // The whole region, without a stretch loop.
    void ClearStretchLoop()
    {
        fStretchStart = fStart;
        fStretchEnd = fEnd;
        fStretchLevelRatio = 1.0f;
    }
};

using TPlayList = std::vector<TPlayListEntry>;

// The regions of the sample cut at every active slice and at the loop start and end, in start
// order. The caller owns the new list. The sequence may be null (no slices).
TPlayList* BuildSlicePlayList(const CABCWaveSample& sample, const CSliceSequence* sequence, bool silenceSelected,
                              bool previewActive);

// Places the entry's stretch loop on loud frames of channel 1 near its end.
void ComputeStretchLoop(TPlayListEntry& entry, const CABCWaveSample& sample);
