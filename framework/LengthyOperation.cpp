#include "framework/LengthyOperation.h"

#include <atomic>

#include "framework/FrameworkClock.h"

namespace NSTrasko {
namespace {

std::atomic<ILengthyOperationUI*> gUI{nullptr};

// The innermost operation of each thread, and whether it is being served already.
thread_local CLengthyOperation* tInnermost = nullptr;
thread_local bool tServing = false;

} // namespace

ILengthyOperationUI* InstallLengthyOperationUI(ILengthyOperationUI* ui) { return gUI.exchange(ui); }

ILengthyOperationUI* GetLengthyOperationUI() { return gUI.load(); }

void ServeLengthyOperation()
{
    if (!tInnermost || tServing)
        return;
    tServing = true;
    try {
        tInnermost->Serve();
    } catch (...) {
        tServing = false;
        throw;
    }
    tServing = false;
}

CLengthyOperation::CLengthyOperation(TClock clock)
    : fClock(std::move(clock)), fUI(GetLengthyOperationUI()), fOuter(tInnermost)
{
    fStartTime = Now();
    fLastUpdateTime = fStartTime;
    fLastPumpTime = fStartTime;
    if (fUI) {
        fUI->BeginBusyCursor();
        fBusyCursorHeld = true;
    }
    tInnermost = this;
}

CLengthyOperation::~CLengthyOperation()
{
    // Operations end in the order they began; one that outlives an inner one is unlinked all the
    // same.
    for (CLengthyOperation** link = &tInnermost; *link; link = &(*link)->fOuter) {
        if (*link == this) {
            *link = fOuter;
            break;
        }
    }
    try {
        ReleaseBusyCursor();
        CloseWindow();
    } catch (...) {
        // A window the library cannot close any more is its own to clean up.
    }
}

int64_t CLengthyOperation::Now() const { return fClock ? fClock() : GetCurrentTimeMS(); }

void CLengthyOperation::ReleaseBusyCursor()
{
    if (!fBusyCursorHeld)
        return;
    fBusyCursorHeld = false;
    fUI->EndBusyCursor();
}

void CLengthyOperation::SetProgress(const CABCProgressInfo& info)
{
    const int64_t now = Now();
    if (now <= fLastUpdateTime + kUpdateInterval)
        return;
    if (!fWindow && now > fStartTime + fWindowDelay)
        OpenWindow(info);
    if (fWindow) {
        fWindow->SetProgress(info);
        if (fWindow->IsModal() && fUI)
            fUI->PumpEvents();
    }
    fLastUpdateTime = Now();
}

void CLengthyOperation::PumpEvents()
{
    if (!fWindow || !fWindow->IsModal() || !fUI)
        return;
    if (Now() <= fLastPumpTime + kPumpInterval)
        return;
    fUI->PumpEvents();
    fLastPumpTime = Now();
}

void CLengthyOperation::UpdateWindow(const CABCProgressInfo& info)
{
    if (fWindow)
        fWindow->SetProgress(info);
}

bool CLengthyOperation::IsStopped()
{
    if (fPastPointOfNoReturn)
        return false;
    if (fStopped || (fUI && fUI->IsEndRequested()))
        return true;
    return fWindow && fWindow->IsStopRequested();
}

void CLengthyOperation::Stop() { fStopped = true; }

void CLengthyOperation::DispatchEventsNow()
{
    if (!fWindow || !fWindow->IsModal() || !fUI)
        return;
    fUI->PumpEvents();
    fLastPumpTime = Now();
}

bool CLengthyOperation::PassPointOfNoReturn()
{
    if (fPastPointOfNoReturn)
        return true;
    // A press that reached the program before this point counts, dispatched or not.
    DispatchEventsNow();
    if (IsStopped())
        return false;
    fPastPointOfNoReturn = true;
    if (fWindow) {
        fWindow->PassPointOfNoReturn();
        // Drawn now: what follows may take a while without a report, and a stop drawn active
        // has to stop.
        DispatchEventsNow();
    }
    return true;
}

void CLengthyOperation::Finish(const CABCProgressInfo& info)
{
    UpdateWindow(info);
    if (Now() > fStartTime + kBeepThreshold && fUI)
        fUI->Beep();
    CloseWindow();
}

void CLengthyOperation::FinishQuietly(const CABCProgressInfo& info)
{
    UpdateWindow(info);
    CloseWindow();
}

void CLengthyOperation::CloseWindow()
{
    if (!fWindow)
        return;
    fWindow->Close();
    fWindow = nullptr;
}

void CLengthyOperation::OpenWindow(const CABCProgressInfo& info)
{
    if (fWindow)
        return;
    // The window takes over from the busy cursor, also when it cannot be made.
    ReleaseBusyCursor();
    fWindow = CreateWindow(info);
    // Before it is first drawn.
    if (fWindow && fPastPointOfNoReturn)
        fWindow->PassPointOfNoReturn();
}

CABCLengthyOperationWindow* CLengthyOperation::CreateWindow(const CABCProgressInfo&) { return nullptr; }

CSimpleLengthyOperation::CSimpleLengthyOperation(const std::u16string& title, TClock clock)
    : CLengthyOperation(std::move(clock)), fTitle(title)
{}

CABCLengthyOperationWindow* CSimpleLengthyOperation::CreateWindow(const CABCProgressInfo& info)
{
    ILengthyOperationUI* ui = GetUI();
    return ui ? ui->OpenProgressWindow(fTitle, info) : nullptr;
}

} // namespace NSTrasko
