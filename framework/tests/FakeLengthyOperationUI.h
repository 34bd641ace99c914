#pragma once
// A user interface for lengthy operations in tests: records the windows it opens, what they were
// shown, its pumps, beeps and busy cursor.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/LengthyOperation.h"

namespace NSTestSupport {

// What it shows is each record as given, its stop disabled once past the point of no return,
// which shows the last record again.
class CFakeOperationWindow final : public NSTrasko::CABCLengthyOperationWindow
{
public:
    bool IsModal() const override { return true; }
    void SetProgress(const NSTrasko::CABCProgressInfo& info) override
    {
        fShown.push_back(dynamic_cast<const NSTrasko::CSimpleProgressInfo&>(info));
        fShown.back().fStopEnabled = fShown.back().fStopEnabled && !IsPastPointOfNoReturn();
        if (fOnShown)
            fOnShown(fShown.back());
    }
    void PassPointOfNoReturn() override
    {
        CABCLengthyOperationWindow::PassPointOfNoReturn();
        if (!fShown.empty())
            SetProgress(NSTrasko::CSimpleProgressInfo(fShown.back()));
    }
    void Close() override
    {
        fClosed = true;
        if (fOnClose)
            fOnClose();
    }

    std::vector<NSTrasko::CSimpleProgressInfo> fShown;
    bool fClosed{false};
    // Run at each record shown and at the close, while set.
    std::function<void(const NSTrasko::CSimpleProgressInfo&)> fOnShown;
    std::function<void()> fOnClose;
};

// Installed while it lives.
class CFakeOperationUI final : public NSTrasko::ILengthyOperationUI
{
public:
    CFakeOperationUI() : fPrevious(NSTrasko::InstallLengthyOperationUI(this)) {}
    ~CFakeOperationUI() override { NSTrasko::InstallLengthyOperationUI(fPrevious); }
    CFakeOperationUI(const CFakeOperationUI&) = delete;
    CFakeOperationUI& operator=(const CFakeOperationUI&) = delete;

    void BeginBusyCursor() override { ++fBusyDepth; }
    void EndBusyCursor() override { --fBusyDepth; }
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title,
                                                             const NSTrasko::CABCProgressInfo& first) override
    {
        fTitle = title;
        fWindows.push_back(std::make_unique<CFakeOperationWindow>());
        fWindows.back()->fOnShown = fOnShown;
        fWindows.back()->fOnClose = fOnClose;
        fWindows.back()->SetProgress(first);
        fOpened.fetch_add(1);
        return fWindows.back().get();
    }
    void PumpEvents() override
    {
        ++fPumps;
        if (fOnPump)
            fOnPump();
    }
    void Beep() override { ++fBeeps; }
    bool IsEndRequested() override { return fEndRequested; }

    CFakeOperationWindow* Window() { return fWindows.empty() ? nullptr : fWindows.back().get(); }

    bool fEndRequested{false};
    int fBusyDepth{0};
    int fPumps{0};
    int fBeeps{0};
    // Windows opened so far; other threads may read it.
    std::atomic<int> fOpened{0};
    std::u16string fTitle;
    std::vector<std::unique_ptr<CFakeOperationWindow>> fWindows;
    // Given to each window opened from then on, and run at each pump, while set.
    std::function<void(const NSTrasko::CSimpleProgressInfo&)> fOnShown;
    std::function<void()> fOnClose;
    std::function<void()> fOnPump;

private:
    NSTrasko::ILengthyOperationUI* fPrevious;
};

// An operation served as the program's is: its last record again.
class CServedOperation final : public NSTrasko::CSimpleLengthyOperation
{
public:
    using CSimpleLengthyOperation::CSimpleLengthyOperation;
    void Serve() override { SetProgress(NSTrasko::CSimpleProgressInfo{}); }
};

} // namespace NSTestSupport
