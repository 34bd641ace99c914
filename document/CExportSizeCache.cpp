/*
 * Caches an export's item and sample counts, building a temporary CExporter only when marked
 * dirty. MarkDirty restarts the delay, Update recomputes at once, and the shown getters keep their
 * old values until the delay has passed. DSP tables for the clamped source rate are held between
 * updates and exchanged when that rate changes.
 */
#include "document/CExportSizeCache.h"

#include <algorithm>

#include "base/Clock.h"
#include "engine/CDSPTables.h"
#include "engine/CExporter.h"
#include "engine/CTavorinSequencer.h"
#include "engine/EngineSupport.h"

namespace NSTavorin {

CExportSizeCache::CExportSizeCache(CTavorinSequencer& sequencer, const bool* exportFlag, TClock clock)
    : fSequencer(&sequencer), fExportFlag(exportFlag), fClock(std::move(clock))
{
    // Backdated so the first shown query refreshes at once: at time 1000 the stamp is 970, and 970
    // + 30 is reached.
    fStamp = Now() - kShowDelay;
    const uint32_t rate = NSEngine::ClampSampleRate(fSequencer->GetSourceSampleRate());
    CDSPTablesCache::Instance().Acquire(rate);
    fTablesRate = rate;
}

CExportSizeCache::~CExportSizeCache()
{
    if (fTablesRate == 0)
        return;
    try {
        CDSPTablesCache::Instance().Release(fTablesRate);
    } catch (...) {}
}

int64_t CExportSizeCache::Now() const { return fClock ? fClock() : static_cast<int64_t>(NSCorvel::GetMilliseconds()); }

void CExportSizeCache::MarkDirty()
{
    fDirty = true;
    fStamp = Now();
}

void CExportSizeCache::Update()
{
    if (!fDirty)
        return;
    const uint32_t rate = NSEngine::ClampSampleRate(fSequencer->GetSourceSampleRate());
    if (rate != fTablesRate) {
        if (fTablesRate != 0)
            CDSPTablesCache::Instance().Release(fTablesRate);
        // Zero while nothing is held: if Acquire throws, the destructor releases nothing and the
        // still dirty cache tries again.
        fTablesRate = 0;
        CDSPTablesCache::Instance().Acquire(rate);
        fTablesRate = rate;
    }
    const CExporter exporter(*fSequencer, *fExportFlag, false);
    ++fRecomputeCount;
    fItemCount = static_cast<uint32_t>(std::max(exporter.GetItemCount(), 0));
    // A stereo length of 1000 gives 2000 values; totals beyond 32 bits stick at the maximum
    // instead of wrapping.
    const uint64_t values = exporter.GetTotalLength() * (exporter.IsStereo() ? 2u : 1u);
    fSampleCount = static_cast<uint32_t>(std::min<uint64_t>(values, UINT32_MAX));
    // Ends the delay, so both shown counts can follow this result immediately.
    fStamp = Now() - kShowDelay;
    fDirty = false;
}

uint32_t CExportSizeCache::GetItemCount()
{
    Update();
    return fItemCount;
}

uint32_t CExportSizeCache::GetSampleCount()
{
    Update();
    return fSampleCount;
}

uint32_t CExportSizeCache::GetShownItemCount()
{
    if (Now() >= fStamp + kShowDelay)
        fShownItemCount = GetItemCount();
    return fShownItemCount;
}

uint32_t CExportSizeCache::GetShownSampleCount()
{
    if (Now() >= fStamp + kShowDelay)
        fShownSampleCount = GetSampleCount();
    return fShownSampleCount;
}

} // namespace NSTavorin
