/*
 * Computes the sampler's lookup tables and keeps one counted set per sample rate. The first
 * CDSPTables built also fills the static kernel and pitch table, which later sets reuse; the three
 * time tables depend on the rate and belong to each set. Callers pair Acquire with Release in the
 * cache and fetch pointers in between, since the last Release deletes the set.
 */
#include "engine/CDSPTables.h"

#include <cmath>

const int32_t CDSPTables::kPitchTableCentre = 1200 * 5 + 6900;

namespace {

constexpr double kSinglePi = 3.1415927410125732;

bool gSharedBuilt = false;
float gKernel[CDSPTables::kKernelSize];
int32_t gPitchTable[CDSPTables::kPitchTableSize];

void BuildKernel()
{
    double k[CDSPTables::kKernelSize - 1] = {};
    k[768] = 1.0;
    const double angleStep = static_cast<float>(2.0 * kSinglePi / 1536.0);
    // This step is pi/256, so the sinc crosses zero every 256 entries, one tap apart. The window
    // falls from 1 at the centre, entry 768, to about 0.08 at the edges.
    const double xStep = 0.012271846644580364;
    double angle = kSinglePi;
    double x = 0.0;
    for (int i = 1; i < 768; ++i) {
        angle += angleStep;
        x += xStep;
        const double window = 0.54 - 0.46 * std::cos(angle);
        k[768 + i] = k[768 - i] = window * std::sin(x) / x;
    }
    k[0] = 0.0;
    // Spread each phase's error evenly over its six taps so every phase sums to 1.
    for (int p = 0; p < 256; ++p) {
        double sum = 0.0;
        for (int j = 0; j < 6; ++j)
            sum += k[p + 256 * j];
        // A phase summing to 1 keeps a constant signal at its level at every fractional position.
        const double correction = (1.0 - sum) / 6.0;
        for (int j = 0; j < 6; ++j)
            k[p + 256 * j] += correction;
    }
    for (int i = 0; i < CDSPTables::kKernelSize - 1; ++i)
        gKernel[i] = static_cast<float>(k[i]);
    gKernel[CDSPTables::kKernelSize - 1] = 0.0f;
}

double PowerBySquaring(double base, int32_t exponent)
{
    // Multiplies in the squares picked by the exponent's bits: 13 is 1 + 4 + 8. An exponent of 0
    // gives 1.
    double result = 1.0;
    while (exponent > 0) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

void BuildPitchTable()
{
    const double r = std::pow(2.0, 1.0 / static_cast<double>(1200.0f));
    // Scaled so that the centre, index 12900, holds 16384; 1200 entries higher the step doubles to
    // 32768.
    const double s = 16384.0 / PowerBySquaring(r, CDSPTables::kPitchTableCentre);
    for (int32_t i = 0; i < CDSPTables::kPitchTableSize; ++i)
        gPitchTable[i] = static_cast<int32_t>(PowerBySquaring(r, i) * s + 0.5);
}

} // namespace

CDSPTables::CDSPTables(uint32_t rate)
    : fSampleRate(rate), fRampStep(new float[kTimeTableSize]), fTimeMs(new float[kTimeTableSize]),
      fDecayFactor(new float[kTimeTableSize])
{
    if (!gSharedBuilt) {
        BuildKernel();
        BuildPitchTable();
        gSharedBuilt = true;
    }
    // Length of a 64-frame block: about 1.45 ms at 44100.
    const float blockMs = 1000.0f / (static_cast<float>(rate) * 0.015625f);
    for (int32_t i = 0; i < kTimeTableSize; ++i) {
        const float exponent = static_cast<float>(i) * 0.0009765625f;
        // Runs from 0.1 ms at index 0 to about 54.6 s at 1023; index 512 gives about 466 ms.
        fTimeMs[i] = static_cast<float>(4.0 * std::pow(1.1, 100.0 * exponent) - 3.9);
        fRampStep[i] = 1.0f / (fTimeMs[i] / blockMs);
        // Multiplying by this once per block brings a level down to a quarter after the entry's
        // time.
        fDecayFactor[i] = std::pow(0.25f, fRampStep[i]);
    }
    // The top index holds its level instead of decaying.
    fDecayFactor[kTimeTableSize - 1] = 1.0f;
}

CDSPTables::~CDSPTables() = default;

const int32_t* CDSPTables::GetPitchTable() const { return gPitchTable; }

const float* CDSPTables::GetInterpolationTable() const { return gKernel; }

CDSPTablesCache& CDSPTablesCache::Instance()
{
    static CDSPTablesCache cache;
    return cache;
}

CDSPTablesCache::~CDSPTablesCache()
{
    for (auto it = fTables.rbegin(); it != fTables.rend(); ++it)
        delete *it;
}

void CDSPTablesCache::Acquire(uint32_t rate)
{
    for (CDSPTables* tables : fTables) {
        if (tables->GetSampleRate() == rate) {
            tables->AddRef();
            return;
        }
    }
    // The unique_ptr keeps ownership until the vector has its entry, so a throwing push_back leaks
    // nothing.
    auto tables = std::make_unique<CDSPTables>(rate);
    fTables.push_back(tables.get());
    tables.release()->AddRef();
}

CDSPTables* CDSPTablesCache::GetTables(uint32_t rate) const
{
    if (fTables.empty())
        return nullptr;
    for (CDSPTables* tables : fTables)
        if (tables->GetSampleRate() == rate)
            return tables;
    return fTables.back();
}

void CDSPTablesCache::Release(uint32_t rate)
{
    for (auto it = fTables.begin(); it != fTables.end();) {
        // The count drops only for the matching rate; erase already returns the next entry, hence
        // no increment in that branch.
        if ((*it)->GetSampleRate() == rate && (*it)->Release()) {
            delete *it;
            it = fTables.erase(it);
        } else {
            ++it;
        }
    }
}
