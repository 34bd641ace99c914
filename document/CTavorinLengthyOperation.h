#pragma once
// The progress object of every long job of the program: progress in thousandths, a progress text
// that changes with the job's phase, and a stop button labelled from the resources. The lower
// layers reach it through the program services' lengthy operation.
#include <cstdint>
#include <string>

#include "framework/LengthyOperation.h"
#include "framework/ProgramServices.h"

class CTavorinLengthyOperation final : public NSTrasko::CSimpleLengthyOperation, public NSTrasko::IProgressReporter
{
public:
    CTavorinLengthyOperation(const std::u16string& title, bool stopEnabled, TClock clock = {});
    ~CTavorinLengthyOperation() override;

    using NSTrasko::CSimpleLengthyOperation::SetProgress;
    void SetProgress(uint32_t thousandths) override;
    void SetProgressText(const std::u16string& text) override;
    // The last update, a beep after a long job, and the window closed.
    void SetProgressComplete() override;
    bool IsStopped() override { return NSTrasko::CSimpleLengthyOperation::IsStopped(); }
    void Stop() override { NSTrasko::CSimpleLengthyOperation::Stop(); }
    // The operation's point of no return.
    bool BeginCommit() override { return PassPointOfNoReturn(); }
    // A step with no progress of its own: the last record again, which may open the window.
    void Serve() override { CSimpleLengthyOperation::SetProgress(fInfo); }

    const NSTrasko::CSimpleProgressInfo& GetProgressInfo() const { return fInfo; }

private:
    NSTrasko::CSimpleProgressInfo fInfo;
};
