// Render on an audio thread while the user-interface thread changes everything it may change:
// Render must never allocate, never throw and keep producing audio.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CountedAllocations.h"
#include "SyntheticLoop.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"

namespace {

// One thread renders into two fixed buffers while the test's own thread, for two and a half
// seconds, works through settings, play lists and transport commands derived from a step counter.
// The two share the sequencer plus three atomics: a flag that ends the audio loop, and counts of
// renders and of non-zero left samples. Allocation counting is switched on just around the render
// call, and the totals are checked after the join.
TEST(RealTime, RenderNeverAllocatesWhileUserInterfaceChangesEverything)
{
    CSyntheticLoop loop = MakeDrumLoop(2);
    CSliceSequence sequence(loop.sample.get());
    sequence.Reanalyze();
    sequence.SetSensitivity(60);
    CTavorinSequencer sequencer(loop.sample.get());
    sequencer.SetBars(2);
    sequencer.SetPreviewEnabled(true);
    sequencer.SetEqualizerEnabled(true);
    sequencer.SetTransientShaperEnabled(true);
    sequencer.SetSliceSequence(&sequence);
    sequencer.PlayLoop();

    std::atomic<bool> running{true};
    std::atomic<int64_t> renders{0};
    std::atomic<int64_t> sounding{0};
    std::thread audio([&] {
        const int32_t sizes[] = {37, 64, 100, 256, 1000, 1};
        std::vector<float> left(1000), right(1000);
        float* buffers[2] = {left.data(), right.data()};
        int64_t n = 0;
        while (running.load()) {
            // The sizes cycle so that calls rarely end on a 64-frame block and leftovers carry
            // over; the largest, 1000, is also the capacity of both buffers.
            const int32_t frames = sizes[n++ % 6];
            tCounting = true;
            sequencer.Render(buffers, frames);
            tCounting = false;
            for (int32_t i = 0; i < frames; ++i) {
                ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
                if (left[i] != 0.0f)
                    sounding.fetch_add(1, std::memory_order_relaxed);
            }
            renders.fetch_add(1, std::memory_order_relaxed);
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    int step = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++step;
        // The sleep below keeps step under about 8400 in 2.5 seconds, so these products fit an
        // int. Tempo stays within 60000 to 359999: step 1 gives 67919, step 38 wraps to 60922.
        sequencer.SetTempo(60000 + (step * 7919) % 300000);
        sequencer.SetPitch(static_cast<int16_t>((step * 37) % 4800 - 2400));
        sequencer.SetGain(static_cast<int16_t>(500 + step % 1000));
        sequencer.SetEnvelopeAttack(static_cast<int16_t>(step % 1024));
        sequencer.SetEnvelopeDecay(static_cast<int16_t>((step * 3) % 1024));
        sequencer.SetEnvelopeStretch(static_cast<int16_t>(step % 101));
        sequencer.SetTransientShaperRatio(static_cast<int16_t>(step % 128));
        sequencer.SetEqualizerLowGain(static_cast<int16_t>((step * 100) % 36000 - 18000));
        sequencer.SetEqualizerHighCut(static_cast<int16_t>(100 + (step * 13) % 19900));
        sequencer.SetLoopStart(static_cast<uint32_t>((step % 5) * 3000));
        sequencer.SetLoopEnd(static_cast<uint32_t>(loop.sample->GetFrameCount() - (step % 7) * 2000));
        sequencer.SetBars(step % 9 == 0 ? 0 : 2);
        sequencer.SetPreviewEnabled(step % 11 != 0);
        sequencer.TakeTransientShaperMinGain();
        sequencer.GetOutputMeter().TakePeakLeft();
        // Periods 3 and 5 share no factor, so each transport call meets both an emptied and a
        // rebuilt list: step 5 calls PlayLoop after a rebuild, step 15 on an empty list.
        if (step % 3 == 0)
            sequencer.InstallPlayList(new TPlayList);
        else
            sequencer.RebuildPlayList();
        try {
            switch (step % 5) {
            case 0:
                sequencer.PlayLoop();
                break;
            case 1:
                sequencer.PlaySliceAt(step * 101 % loop.sample->GetFrameCount());
                break;
            case 2:
                sequencer.PlayCurrentSliceAndMoveToNext();
                break;
            case 3:
                sequencer.PlayPreviousSlice();
                break;
            default:
                sequencer.StopTransport();
                break;
            }
        } catch (const std::out_of_range&) {
            // An empty play list refuses transport calls.
        }
        sequencer.GetPlayPosition();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Cleared only after the last transport call, since stopping relies on a thread that still
    // renders. The join must precede the checks, which then see the final relaxed counts.
    running = false;
    audio.join();

    EXPECT_EQ(gAllocations.load(), 0);
    // Zero allocations would also hold if nothing had run, so these minimums prove that rendering,
    // sound and changes really took place.
    EXPECT_GT(renders.load(), 1000);
    EXPECT_GT(sounding.load(), 0);
    EXPECT_GT(step, 100);
}

} // namespace
