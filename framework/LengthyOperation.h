#pragma once
// The progress of long main-thread work. An operation shows a busy cursor at once, opens its
// progress window only once the work has run for a while, passes progress on at most every
// 100 ms, lets the user interface dispatch events while the window is up, and beeps when a job
// that ran longer than 30 s finishes. The cursor, the window, the event dispatch and the beep
// come from the user interface the program installs; without one an operation runs headless
// with the same timing and no window.
#include <cstdint>
#include <functional>
#include <string>

namespace NSTrasko {

class CABCProgressInfo
{
public:
    virtual ~CABCProgressInfo() = default;
};

// The record a simple progress window shows.
class CSimpleProgressInfo : public CABCProgressInfo
{
public:
    uint32_t fProgress{0};    // value of the progress bar, which covers 0..1000
    std::u16string fText;     // the line above the bar
    std::u16string fStopText; // title of the stop button
    bool fStopEnabled{true};
};

// The window side of an operation. The user interface makes it and destroys it after Close.
class CABCLengthyOperationWindow
{
public:
    virtual ~CABCLengthyOperationWindow() = default;
    virtual bool IsModal() const = 0;
    virtual void SetProgress(const CABCProgressInfo& info) = 0;
    virtual void Close() = 0;
    // Set by the stop button or Escape; never cleared.
    virtual bool IsStopRequested() const { return fStopRequested; }
    virtual void RequestStop() { fStopRequested = true; }
    // The work passed its point of no return: from now on the window shows its stop disabled,
    // whatever record comes, and takes no stop. Drawn at the next dispatch of events.
    virtual void PassPointOfNoReturn() { fPastPointOfNoReturn = true; }
    bool IsPastPointOfNoReturn() const { return fPastPointOfNoReturn; }

private:
    bool fStopRequested{false};
    bool fPastPointOfNoReturn{false};
};

// What lengthy operations need of the user interface.
class ILengthyOperationUI
{
public:
    virtual ~ILengthyOperationUI() = default;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // Opens the modal progress window showing the first record; null when there is none.
    virtual CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title,
                                                           const CABCProgressInfo& first) = 0;
    // Dispatches pending events of the user interface; a failure throws.
    virtual void PumpEvents() = 0;
    virtual void Beep() = 0;
    // Whether the system asked the program to end (a signal): every operation counts as stopped
    // from then on, its window up or not yet.
    virtual bool IsEndRequested() { return false; }
};

// Installs the user interface (not owned; null runs headless) and answers the previous one.
ILengthyOperationUI* InstallLengthyOperationUI(ILengthyOperationUI* ui);
ILengthyOperationUI* GetLengthyOperationUI();

// For a long step with no progress of its own (making or copying a large array, a commit): lets
// the calling thread's innermost operation open its window once its delay is over and take
// events, as its last progress would. Any thread may call it; where no operation runs, and within
// its own call back, it does nothing.
void ServeLengthyOperation();

class CLengthyOperation
{
public:
    using TClock = std::function<int64_t()>;
    static constexpr int64_t kWindowDelay = 3000;    // ms of work before the window opens
    static constexpr int64_t kUpdateInterval = 100;  // ms between progress updates passed on
    static constexpr int64_t kPumpInterval = 100;    // ms between event dispatches of PumpEvents
    static constexpr int64_t kBeepThreshold = 30000; // ms of work after which Finish beeps

    // The clock answers milliseconds; an empty one is the program's clock.
    explicit CLengthyOperation(TClock clock = {});
    CLengthyOperation(const CLengthyOperation&) = delete;
    CLengthyOperation& operator=(const CLengthyOperation&) = delete;
    virtual ~CLengthyOperation();

    // Throttled: may open the window and dispatch events.
    virtual void SetProgress(const CABCProgressInfo& info);
    virtual void PumpEvents();
    // Hands the record to an open window without throttling.
    virtual void UpdateWindow(const CABCProgressInfo& info);
    // True once stopped (by the caller, the window or the system), until the point of no return.
    virtual bool IsStopped();
    virtual void Stop();
    // What ServeLengthyOperation asks of the thread's innermost operation; the base only
    // dispatches events of an open window.
    virtual void Serve() { PumpEvents(); }

    // The work's point of no return (a commit that cannot be taken back half way): the events the
    // user gave so far are dispatched, then the stop is looked at a last time. False when the work
    // was stopped: it then ends as at any stop. True otherwise, and from then on the stop is off:
    // IsStopped answers false whatever the window or the system ask, the window is drawn with its
    // stop disabled before this returns, and a window that opens later opens so.
    bool PassPointOfNoReturn();
    bool IsPastPointOfNoReturn() const { return fPastPointOfNoReturn; }

    void SetWindowDelay(int64_t milliseconds) { fWindowDelay = milliseconds; }
    // The normal end: a last update, a beep after a long run, the window closed.
    void Finish(const CABCProgressInfo& info);
    void FinishQuietly(const CABCProgressInfo& info);
    void CloseWindow();
    bool HasWindow() const { return fWindow != nullptr; }

protected:
    // The window for the first record; the base makes none.
    virtual CABCLengthyOperationWindow* CreateWindow(const CABCProgressInfo& info);
    ILengthyOperationUI* GetUI() const { return fUI; }
    // Dispatches the pending events of an open modal window now, whatever the throttle.
    void DispatchEventsNow();

private:
    void OpenWindow(const CABCProgressInfo& info);
    void ReleaseBusyCursor();
    int64_t Now() const;

    TClock fClock;
    ILengthyOperationUI* fUI{nullptr};
    CABCLengthyOperationWindow* fWindow{nullptr};
    int64_t fStartTime{0};
    int64_t fWindowDelay{kWindowDelay};
    int64_t fLastUpdateTime{0};
    int64_t fLastPumpTime{0};
    bool fStopped{false};
    bool fPastPointOfNoReturn{false};
    bool fBusyCursorHeld{false};
    CLengthyOperation* fOuter{nullptr}; // the thread's operation this one runs within
    friend void ServeLengthyOperation();
};

// An operation whose window is the modal progress dialog with a title.
class CSimpleLengthyOperation : public CLengthyOperation
{
public:
    explicit CSimpleLengthyOperation(const std::u16string& title, TClock clock = {});
    const std::u16string& GetTitle() const { return fTitle; }

protected:
    CABCLengthyOperationWindow* CreateWindow(const CABCProgressInfo& info) override;

private:
    std::u16string fTitle;
};

} // namespace NSTrasko
