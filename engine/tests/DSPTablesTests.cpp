/*
 * Pins the contents of the lookup tables built for a sample rate, then the sharing of such tables
 * by rate. The first two tests read raw table pointers, so they also fix the layouts: 256 phases
 * for each kernel tap in turn, and 1200 pitch entries to the octave. The last test takes one cache
 * through acquiring, looking up and releasing until it is empty again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/CDSPTables.h"

namespace {

TEST(DSPTables, KernelPhasesSumToOne)
{
    CDSPTables tables(44100);
    const float* k = tables.GetInterpolationTable();
    for (int p = 0; p < 256; ++p) {
        double sum = 0.0;
        for (int j = 0; j < 6; ++j)
            sum += k[p + 256 * j];
        EXPECT_NEAR(sum, 1.0, 1e-6) << "phase " << p;
    }
    // Phase 0 lies exactly on a source frame, so tap 3 alone must pass that frame through.
    const float phase0[6] = {0, 0, 0, 1, 0, 0};
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(k[256 * j], phase0[j], 1e-6) << "tap " << j;
    EXPECT_EQ(k[CDSPTables::kKernelSize - 1], 0.0f);
    // Half a frame between taps 2 and 3 weighs both equally.
    EXPECT_NEAR(k[128 + 256 * 2], k[128 + 256 * 3], 1e-3);
}

TEST(DSPTables, PitchTableAnchors)
{
    CDSPTables tables(11025);
    const int32_t* p = tables.GetPitchTable();
    EXPECT_EQ(CDSPTables::kPitchTableCentre, 12900);
    // A step of 16384 leaves the pitch unchanged. Entry 0 lies 12900 cents below it: 16384 /
    // 2^10.75 is 9.51, so the table must round to 10 and not truncate to 9.
    struct Case
    {
        int32_t index;
        int32_t step;
    } cases[] = {{12900, 16384}, {11700, 8192}, {14100, 32768}, {15300, 65536}, {0, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(p[c.index], c.step) << c.index;
    EXPECT_EQ(p[19199], static_cast<int32_t>(std::lround(16384.0 * std::pow(2.0, 6299.0 / 1200.0))));
    CDSPTables other(96000);
    EXPECT_EQ(other.GetPitchTable()[14100], 32768) << "the same whatever rate built it";
}

TEST(DSPTables, TimeRampAndDecayTables)
{
    CDSPTables tables(44100);
    EXPECT_NEAR(tables.GetTimeMs(0), 0.1f, 1e-6);
    EXPECT_NEAR(tables.GetTimeMs(520), 501.96f, 0.01);
    EXPECT_NEAR(tables.GetTimeMs(1023), 54607.87f, 0.1);
    EXPECT_NEAR(tables.GetDecayFactorTable()[0], 1.83e-9, 0.05e-9);
    const float blockMs = 1000.0f / 44100.0f * 64.0f;
    EXPECT_NEAR(tables.GetRampStepTable()[520], blockMs / 501.96f, 1e-5);
    // At 1000000 Hz a block of 64 frames lasts only 0.064 ms, which brings entry 1022 nearest to
    // 1, yet it must still decay.
    for (uint32_t rate : {11025u, 44100u, 1000000u}) {
        CDSPTables t(rate);
        EXPECT_EQ(t.GetDecayFactorTable()[1023], 1.0f) << rate;
        EXPECT_LT(t.GetDecayFactorTable()[1022], 1.0f) << rate;
    }
}

TEST(DSPTables, CacheCountsReferencesPerRate)
{
    CDSPTablesCache cache;
    EXPECT_EQ(cache.GetTables(44100), nullptr);
    cache.Acquire(44100);
    cache.Acquire(44100);
    cache.Release(44100);
    ASSERT_NE(cache.GetTables(44100), nullptr);
    EXPECT_EQ(cache.GetTables(44100)->GetRefCount(), 1);
    cache.Acquire(48000);
    EXPECT_EQ(cache.GetTables(96000)->GetSampleRate(), 48000u) << "an unknown rate gives the newest entry";
    cache.Release(22050); // not cached: ignored
    cache.Release(44100);
    // The second release dropped the 44100 entry, so this lookup falls back to the 48000 one.
    EXPECT_EQ(cache.GetTables(44100)->GetSampleRate(), 48000u);
    cache.Release(48000);
    EXPECT_EQ(cache.GetTables(44100), nullptr);
}

} // namespace
