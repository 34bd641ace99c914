#pragma once
// The progress window of lengthy operations: a modal dialog with the operation's title, a text
// line, a progress bar and a stop button, opened application-modal so that the call returns at
// once and the work services it through the event dispatch of its progress updates. The user's
// stop (the button or Escape) is only remembered; the work asks for it. While the record shown has
// its stop disabled, and once the work has passed its point of no return, the button shows
// disabled and neither it nor Escape stops.
#include "framework/LengthyOperation.h"
#include "framework/TResourceID.h"
#include "gui/glue/WindowKinds.h"
#include "libs/tindra/RangeViews.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/Tindra.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NSTrasko {

// The progress window's dialog template: its size, and the places and texts of the stop button
// (item 1), the text line (item 2) and the progress bar (item 3).
extern const TResourceID kProgressDialogResourceID;

// A lengthy operation's window that is a modal dialog: Escape and a request to close it for the
// application's quit ask to stop; the user's close request is ignored (it closes through Close
// only).
class CABCModalLengthyOperationWindow : public CABCLengthyOperationWindow, public NSSkarvGlue::CABCModalDialog
{
public:
    CABCModalLengthyOperationWindow(NSSkarv::IModalDialog* dialog, const std::u16string& title,
                                    NSSkarv::TIntPoint size);

    bool IsModal() const override { return true; }
    void Close() override;
    bool HandleKey(const NSSkarv::TKeyEvent* event) override;
    void OnCloseRequest(uint32_t reason) override;

protected:
    // Whether the user's stop (the button, Escape) is taken now: not while the work cannot stop.
    virtual bool TakesStop() const { return !IsPastPointOfNoReturn(); }
};

struct CSimpleLengthyOperationWindowData
{
    std::u16string fTitle;
    const CABCProgressInfo* fFirst{nullptr}; // shown at once when set
    NSTindra::ITindra* fTindra{nullptr};
};

class CSimpleLengthyOperationWindow final : public CABCModalLengthyOperationWindow,
                                            public NSTindra::IPushButtonViewHandler
{
public:
    enum : uint32_t { kStopItem = 1, kTitleItem = 2, kBarItem = 3 };

    CSimpleLengthyOperationWindow(NSSkarv::IModalDialog* dialog, const CSimpleLengthyOperationWindowData& data);
    ~CSimpleLengthyOperationWindow() override;

    // The record must be a CSimpleProgressInfo ("bad cast" otherwise).
    void SetProgress(const CABCProgressInfo& info) override;
    // The stop button shows disabled from here on.
    void PassPointOfNoReturn() override;
    const CSimpleProgressInfo& GetLastProgress() const { return fLastProgress; }
    std::u16string GetShownText() const;
    NSTindra::IPushButtonView* GetStopButton() const { return fStopButton.get(); }
    NSTindra::IProgressView* GetProgressBar() const { return fProgressBarView.get(); }

    // ---- The stop button's handler
    uint32_t OnFocusGained(NSTindra::IPushButtonView* view) override;
    uint32_t HandleMouseDown(NSTindra::IPushButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    uint32_t OnPressed(NSTindra::IPushButtonView* view) override;

protected:
    bool TakesStop() const override
    {
        return fLastProgress.fStopEnabled && CABCModalLengthyOperationWindow::TakesStop();
    }

private:
    // The stop button's title and enabled state for the last record.
    void ShowStop();

    std::shared_ptr<NSTindra::IPushButtonView> fStopButton;
    std::shared_ptr<NSTindra::IStaticTextView> fTitleView;
    std::shared_ptr<NSTindra::IProgressView> fProgressBarView;
    CSimpleProgressInfo fLastProgress;
};

// What lengthy operations need of the user interface, over the window library and the widget
// library: the busy cursor, the progress window, the event dispatch and the beep.
class CLengthyOperationUI final : public ILengthyOperationUI
{
public:
    explicit CLengthyOperationUI(NSTindra::ITindra* tindra) : fTindra(tindra) {}

    void BeginBusyCursor() override;
    void EndBusyCursor() override;
    CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title, const CABCProgressInfo& first) override;
    void PumpEvents() override;
    void Beep() override;
    // A signal asked the program to end (NSEndSignals).
    bool IsEndRequested() override;

private:
    NSTindra::ITindra* fTindra;
    uint32_t fBusyDepth{0};
};

} // namespace NSTrasko
