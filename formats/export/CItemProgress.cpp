/*
 * Scales one item's thousandths into its share of the whole job and forwards the rest to the
 * shared reporter.
 */
#include "formats/export/CItemProgress.h"

#include <algorithm>

namespace NSTavorin {

CItemProgress::CItemProgress(NSTrasko::IProgressReporter& whole, uint32_t item, uint32_t count, bool lastEndsJob)
    : fWhole(whole), fItem(item), fCount(std::max<uint32_t>(count, 1)), fLastEndsJob(lastEndsJob)
{}

bool CItemProgress::BeginCommit()
{
    if (fLastEndsJob && fItem + 1 >= fCount)
        return fWhole.BeginCommit();
    return !fWhole.IsStopped();
}

void CItemProgress::SetProgress(uint32_t thousandths)
{
    // 64 bits keep the product from overflowing; item 2 of 4 at 500 gives 2500 / 4 = 625.
    const uint64_t done = uint64_t(std::min(fItem, fCount)) * 1000 + std::min<uint32_t>(thousandths, 1000);
    fWhole.SetProgress(uint32_t(done / fCount));
}

} // namespace NSTavorin
