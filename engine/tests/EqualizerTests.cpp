#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/CEqualizerEffect.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gain in dB of the equalizer for a steady sine, measured after the filters have settled.
double ResponseDb(CEqualizerEffect& eq, double hz, uint32_t rate = 44100)
{
    const int32_t settle = static_cast<int32_t>(rate * 2);
    const int32_t measure = static_cast<int32_t>(rate * 2);
    double in2 = 0.0, out2 = 0.0;
    float l[64], r[64];
    float* buffers[2] = {l, r};
    int32_t n = 0;
    while (n < settle + measure) {
        for (int i = 0; i < 64; ++i)
            l[i] = r[i] = static_cast<float>(0.5 * std::sin(2 * kPi * hz * (n + i) / rate));
        const std::vector<float> input(l, l + 64);
        eq.Process(buffers);
        if (n >= settle) {
            for (int i = 0; i < 64; ++i) {
                in2 += input[i] * input[i];
                out2 += l[i] * l[i];
            }
        }
        n += 64;
    }
    return 10.0 * std::log10(out2 / in2);
}

CEqualizerEffect On(uint32_t rate = 44100)
{
    CEqualizerEffect eq(rate);
    eq.SetEnabled(true);
    eq.SetActive(true);
    return eq;
}

TEST(Equalizer, DefaultResponse)
{
    struct Case
    {
        double hz;
        double db;
        double tolerance;
    } cases[] = {{15, -3.5, 0.1},   {20, -0.6, 0.1},    {100, 0.0, 0.11},  {1000, 0.0, 0.11},
                 {5000, 0.0, 0.11}, {15000, 0.0, 0.11}, {20000, 0.0, 0.11}};
    for (const Case& c : cases) {
        CEqualizerEffect eq = On();
        EXPECT_NEAR(ResponseDb(eq, c.hz), c.db, c.tolerance) << c.hz << " Hz";
    }
}

TEST(Equalizer, BandsAndCutsShapeTheResponse)
{
    CEqualizerEffect boost = On();
    boost.SetLowGain(12000);
    EXPECT_NEAR(ResponseDb(boost, 100), 12.0, 0.6);
    CEqualizerEffect cut = On();
    cut.SetHighGain(-12000);
    EXPECT_LT(ResponseDb(cut, 2500), -9.0);
    CEqualizerEffect highCut = On();
    highCut.SetHighCut(1000);
    EXPECT_LT(ResponseDb(highCut, 8000), -20.0);
    CEqualizerEffect lowCut = On();
    lowCut.SetLowCut(1000);
    EXPECT_LT(ResponseDb(lowCut, 100), -20.0);
    // A cut above 0.45351472 x rate acts as that limit.
    CEqualizerEffect limit = On(22050);
    limit.SetHighCut(20000);
    CEqualizerEffect atLimit = On(22050);
    atLimit.SetHighCut(10000);
    EXPECT_NEAR(ResponseDb(limit, 3000, 22050), ResponseDb(atLimit, 3000, 22050), 1e-6);
}

TEST(Equalizer, TheBandsQSetsTheirWidth)
{
    // +12 dB bands: an octave from the centre the gain is what the band's Q leaves there (as the
    // band's transfer function says, within 0.05 dB but for the cut filters' share at 50 Hz), and
    // a narrower band (a higher Q) leaves less.
    struct Case
    {
        bool fHighBand;
        int16_t fHz;
        int16_t fQ;
        double fMeasuredHz;
        double fDb;
    } const cases[] = {
        {false, 100, 1000, 200, 7.5},  {false, 100, 1000, 50, 7.8},   {false, 100, 3000, 200, 2.3},
        {true, 2500, 1000, 5000, 7.3}, {true, 2500, 1000, 1250, 7.5}, {true, 2500, 3000, 5000, 2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fHighBand ? "high " : "low ") << c.fHz << " Hz, Q " << c.fQ << ", at "
                                        << c.fMeasuredHz << " Hz");
        CEqualizerEffect eq = On();
        if (c.fHighBand) {
            eq.SetHighFreq(c.fHz);
            eq.SetHighQ(c.fQ);
            eq.SetHighGain(12000);
        } else {
            eq.SetLowFreq(c.fHz);
            eq.SetLowQ(c.fQ);
            eq.SetLowGain(12000);
        }
        EXPECT_NEAR(ResponseDb(eq, c.fMeasuredHz), c.fDb, 0.2);
    }
}

// The textbook gain in dB of a peaking band: 1 + (G - 1) times a constant-peak band-pass of
// quality q centred on f0, 1 / (1 + j q (f / f0 - f0 / f)).
double PeakingBandDb(double f0, double q, double db, double hz)
{
    const double g = std::pow(10.0, db / 20.0);
    const std::complex<double> bandPass = 1.0 / std::complex<double>(1.0, q * (hz / f0 - f0 / hz));
    return 20.0 * std::log10(std::abs(1.0 + (g - 1.0) * bandPass));
}

TEST(Equalizer, ACutWidensWithItsDepth)
{
    // A cut deeper than 1 dB widens its band: its quality is Q x 2 / depth. Measured against the
    // same equalizer with a flat band, so the cut filters' share drops out.
    struct Case
    {
        bool fHighBand;
        int16_t fHz;
        int16_t fQ;
        int16_t fGain;
        double fMeasuredHz;
    } const cases[] = {
        {false, 1000, 1000, -12000, 2000}, {false, 1000, 1000, -12000, 500},  {false, 1000, 1000, -6000, 2000},
        {false, 1000, 1000, -18000, 2000}, {false, 1000, 3000, -12000, 2000}, {true, 2500, 1000, -12000, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fHighBand ? "high " : "low ") << c.fHz << " Hz, Q " << c.fQ << ", "
                                        << c.fGain << " mdB, at " << c.fMeasuredHz << " Hz");
        CEqualizerEffect flat = On();
        CEqualizerEffect cut = On();
        for (CEqualizerEffect* eq : {&flat, &cut}) {
            if (c.fHighBand) {
                eq->SetHighFreq(c.fHz);
                eq->SetHighQ(c.fQ);
            } else {
                eq->SetLowFreq(c.fHz);
                eq->SetLowQ(c.fQ);
            }
        }
        if (c.fHighBand)
            cut.SetHighGain(c.fGain);
        else
            cut.SetLowGain(c.fGain);
        const double db = c.fGain / 1000.0;
        const double widened = c.fQ / 1000.0 * 2.0 / -db;
        EXPECT_NEAR(ResponseDb(cut, c.fMeasuredHz) - ResponseDb(flat, c.fMeasuredHz),
                    PeakingBandDb(c.fHz, widened, db, c.fMeasuredHz), 0.1);
    }
}

TEST(Equalizer, TargetsGlideFivePercentPerBlock)
{
    CEqualizerEffect eq = On();
    float l[64] = {}, r[64] = {};
    float* buffers[2] = {l, r};
    eq.Process(buffers); // turning on jumps to the targets
    eq.SetLowFreq(1100);
    for (int n = 1; n <= 14; ++n) {
        eq.Process(buffers);
        EXPECT_NEAR(eq.GetCurrent(CEqualizerEffect::kLowFreq), 1100 - 1000 * std::pow(0.95, n), 0.05) << n;
    }
    EXPECT_EQ(eq.GetLowFreq(), 1100);
}

TEST(Equalizer, OffLeavesBuffersButKeepsGliding)
{
    CEqualizerEffect eq(44100);
    eq.SetEnabled(true); // not active: off
    eq.SetHighGain(6000);
    float l[64], r[64];
    for (int i = 0; i < 64; ++i)
        l[i] = r[i] = static_cast<float>(i) / 64.0f;
    float* buffers[2] = {l, r};
    eq.Process(buffers);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(l[i], static_cast<float>(i) / 64.0f);
    EXPECT_NEAR(eq.GetCurrent(CEqualizerEffect::kHighGain), 300.0f, 1e-3);
    // Activation resets: every parameter jumps to its target.
    eq.SetActive(true);
    eq.Process(buffers);
    EXPECT_NEAR(eq.GetCurrent(CEqualizerEffect::kHighGain), 6000.0f, 1e-3);
    // A copy has the parameters but not the filter state.
    CEqualizerEffect copy(eq);
    EXPECT_EQ(copy.GetHighGain(), 6000);
}

} // namespace
