#pragma once
// The progress of one item of a multi-item export as its share of the whole job, so that the
// progress bar moves across the export instead of starting over with every item.
#include <cstdint>
#include <string>

#include "framework/ProgramServices.h"

namespace NSTavorin {

class CItemProgress final : public NSTrasko::IProgressReporter
{
public:
    // Item `item` of `count` (at least 1) reports into `whole`, which must outlive this. Where the
    // last item's commit ends the whole job, that commit is the job's point of no return.
    CItemProgress(NSTrasko::IProgressReporter& whole, uint32_t item, uint32_t count, bool lastEndsJob = false);

    void SetProgressText(const std::u16string& text) override { fWhole.SetProgressText(text); }
    // Thousandths of the item, passed on as thousandths of the whole.
    void SetProgress(uint32_t thousandths) override;
    // The item's end is its share's end; the whole job ends elsewhere.
    void SetProgressComplete() override { SetProgress(1000); }
    bool IsStopped() override { return fWhole.IsStopped(); }
    void Stop() override { fWhole.Stop(); }
    // An item's commit before others only looks at the stop: the job takes it on.
    bool BeginCommit() override;

private:
    NSTrasko::IProgressReporter& fWhole;
    uint32_t fItem;
    uint32_t fCount;
    bool fLastEndsJob;
};

} // namespace NSTavorin
