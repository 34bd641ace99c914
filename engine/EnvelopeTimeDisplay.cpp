// The sampler's knob times for display, read from the DSP tables of the audio card's rate.
#include <cmath>
#include <memory>

#include "engine/CAudioCardManager.h"
#include "engine/CDSPTables.h"
#include "engine/CTavorinSampler.h"

namespace {

// The manager holds the tables of its current rate; without a manager the start rate's tables
// are made for the call.
template <class Read>
float WithCardTables(Read read)
{
    const NSTavorin::CAudioCardManager* manager = NSTavorin::CAudioCardManager::GetExistingInstance();
    const uint32_t rate =
        manager != nullptr ? manager->GetSampleRate() : NSTavorin::CAudioCardManager::kStartSampleRate;
    const CDSPTables* tables = CDSPTablesCache::Instance().GetTables(rate);
    std::unique_ptr<CDSPTables> own;
    if (tables == nullptr || tables->GetSampleRate() != rate) {
        own = std::make_unique<CDSPTables>(rate);
        tables = own.get();
    }
    return read(*tables, rate);
}

} // namespace

float CTavorinSampler::GetEnvelopeTimeMs(int16_t index)
{
    if (index < 1)
        return 0.0f;
    return WithCardTables([index](const CDSPTables& tables, uint32_t) { return tables.GetTimeMs(index); });
}

float CTavorinSampler::GetEnvelopeDecayTimeMs(int16_t index)
{
    return WithCardTables([index](const CDSPTables& tables, uint32_t rate) {
        const float blockMs = 1000.0f / (static_cast<float>(rate) * 0.015625f);
        return (std::log(6.25e-5f) * blockMs) / std::log(tables.GetDecayFactorTable()[index]);
    });
}
