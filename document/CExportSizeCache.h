#pragma once
// How many samples an export of the loop would write and how many sample values they hold,
// without building an exporter on every redraw. The item and sample counts are recomputed only
// after a change; the "shown" pair, for displays that follow drags, refreshes at most once per
// 30 ms after the last change.
#include <cstdint>
#include <functional>

class CTavorinSequencer;

namespace NSTavorin {

class CExportSizeCache
{
public:
    using TClock = std::function<int64_t()>;
    static constexpr int64_t kShowDelay = 30; // ms after the last change before shown values follow

    // Reads the export flag (set: every slice is a sample of its own) at each recomputation.
    // An empty clock is the base library's millisecond clock.
    CExportSizeCache(CTavorinSequencer& sequencer, const bool* exportFlag, TClock clock = {});
    CExportSizeCache(const CExportSizeCache&) = delete;
    CExportSizeCache& operator=(const CExportSizeCache&) = delete;
    ~CExportSizeCache();

    void MarkDirty();
    void Update();
    uint32_t GetItemCount();
    uint32_t GetSampleCount();
    uint32_t GetShownItemCount();
    uint32_t GetShownSampleCount();

    // How often Update built an exporter (for tests and benchmarks).
    uint32_t GetRecomputeCount() const { return fRecomputeCount; }

private:
    int64_t Now() const;

    CTavorinSequencer* fSequencer;
    const bool* fExportFlag;
    TClock fClock;
    bool fDirty{true};
    int64_t fStamp{0};
    uint32_t fItemCount{0};
    uint32_t fSampleCount{0};
    uint32_t fShownItemCount{0};
    uint32_t fShownSampleCount{0};
    uint32_t fTablesRate{0}; // rate of the DSP tables held, 0 for none
    uint32_t fRecomputeCount{0};
};

} // namespace NSTavorin
