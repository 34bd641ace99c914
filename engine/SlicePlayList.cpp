/*
 * Cuts a wave sample into regions at its active slices and loop points, then sets the stretch
 * fields of each region. Usable slices are gathered first, their regions are appended through a
 * helper that drops empty pieces, and the stretch pass runs once the list is complete. With
 * preview active, regions can end early or be left out, so the list may have gaps.
 */
#include "engine/SlicePlayList.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"

namespace {

class CListBuilder
{
public:
    explicit CListBuilder(TPlayList& list) : fList(list) {}
    // Empty pieces (possible with locators from a file in odd places) add nothing.
    void Add(int32_t start, int32_t end)
    {
        if (end <= start)
            return;
        TPlayListEntry entry;
        entry.SetStartAndEnd(start, end);
        fList.push_back(entry);
    }

private:
    TPlayList& fList;
};

float Level(const CABCWaveSample& sample, int32_t frame) { return std::fabs(sample.GetFloat(frame, 1)); }

} // namespace

TPlayList* BuildSlicePlayList(const CABCWaveSample& sample, const CSliceSequence* sequence, bool silenceSelected,
                              bool previewActive)
{
    auto list = std::make_unique<TPlayList>();
    CListBuilder builder(*list);
    const int32_t n = std::max(sample.GetFrameCount(), 0);
    // Clamping while still unsigned keeps a huge loop point from turning negative in the cast.
    const int32_t ls = static_cast<int32_t>(std::min<uint32_t>(sample.GetLoopStart(), static_cast<uint32_t>(n)));
    const int32_t le = static_cast<int32_t>(std::min<uint32_t>(sample.GetLoopEnd(), static_cast<uint32_t>(n)));

    // Each region ends at the following entry's position, so the sequence must iterate in
    // ascending position. Of two slices at one position, the first yields nothing.
    std::vector<const CSlice*> active;
    if (sequence)
        for (auto it = sequence->Begin(); it != sequence->End(); ++it)
            if (sequence->IsSliceActive(*it) && it->GetPosition() >= 0 && it->GetPosition() < n)
                active.push_back(&*it);

    for (size_t i = 0; i < active.size(); ++i) {
        const CSlice& slice = *active[i];
        const int32_t p = slice.GetPosition();
        const int32_t next = i + 1 < active.size() ? active[i + 1]->GetPosition() : n;
        int32_t regionStart = p;
        // The 64-bit sum cannot overflow when a long slice starts late.
        const int32_t regionEnd =
            previewActive ? static_cast<int32_t>(std::min<int64_t>(int64_t{p} + slice.GetLength(), next)) : next;

        // Frames before the first slice are kept too: with loop 100 to 300 and a slice at 500,
        // this adds 0-100, 100-300 and 300-500.
        if (i == 0 && p > 0) {
            int32_t cursor = 0;
            if (0 < ls && ls < p) {
                builder.Add(0, ls);
                cursor = ls;
            }
            if (le < p) {
                builder.Add(cursor, le);
                cursor = std::max(cursor, le);
            }
            builder.Add(cursor, p);
        }

        bool skipped = slice.IsSelected() && silenceSelected && previewActive;
        if (p < ls && ls < next) {
            if (!skipped)
                builder.Add(regionStart, std::min(regionEnd, ls));
            regionStart = ls;
            // A preview region may end before the loop start: 100-150 with the loop start at 200
            // is already added whole, so nothing may follow.
            if (regionStart >= regionEnd)
                skipped = true;
        }
        if (p < le && le < next) {
            if (!skipped)
                builder.Add(regionStart, std::min(regionEnd, le));
            if (le >= regionEnd)
                continue;
            // Taking the maximum stops a loop end that lies before the loop start from moving the
            // region back over added frames.
            regionStart = std::max(regionStart, le);
        }
        if (!skipped)
            builder.Add(regionStart, regionEnd);
    }

    if (active.empty()) {
        int32_t cursor = 0;
        if (ls > 0) {
            builder.Add(0, ls);
            cursor = ls;
        }
        if (le < n) {
            builder.Add(cursor, le);
            cursor = std::max(cursor, le);
        }
        builder.Add(cursor, n);
    }

    for (TPlayListEntry& entry : *list) {
        if (previewActive)
            ComputeStretchLoop(entry, sample);
        else
            entry.ClearStretchLoop();
    }
    return list.release();
}

void ComputeStretchLoop(TPlayListEntry& entry, const CABCWaveSample& sample)
{
    // The rate may come from a file: keep it in the range the engine plays.
    const int32_t rate = static_cast<int32_t>(NSEngine::ClampSourceRate(sample.GetSampleRate()));
    const int32_t a = NSEngine::MulDiv(400, rate, 44100);
    const int32_t b = a;
    const int32_t c = NSEngine::MulDiv(20000, rate, 44100);
    entry.ClearStretchLoop();
    // Below three search windows, 1200 frames at 44100, the entry keeps its whole region and ratio
    // 1.
    if (int64_t{entry.fEnd} - entry.fStart < int64_t{a} + 2 * b)
        return;

    int32_t stretchEnd = entry.fEnd - a;
    float best = Level(sample, stretchEnd);
    // With an end of 10000 at rate 44100, this scans 9600 down to 9201; ties keep the later frame.
    for (int32_t f = entry.fEnd - a - 1; f > entry.fEnd - a - b; --f) {
        const float level = Level(sample, f);
        if (level > best) {
            best = level;
            stretchEnd = f;
        }
    }
    // The loop spans about half the distance back to the entry start, capped at c.
    const int32_t h = std::min((stretchEnd - entry.fStart) / 2, c);
    const int32_t from = stretchEnd - h;
    int32_t stretchStart = from;
    float startLevel = Level(sample, from);
    for (int32_t f = from - 1; f > from - b && f >= entry.fStart; --f) {
        const float level = Level(sample, f);
        if (level > startLevel) {
            startLevel = level;
            stretchStart = f;
        }
    }
    entry.fStretchStart = stretchStart;
    entry.fStretchEnd = stretchEnd;
    // A silent start frame would divide by zero, so the ratio stays 1.
    entry.fStretchLevelRatio = startLevel > 0.0f ? best / startLevel : 1.0f;
}
