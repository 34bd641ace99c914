// The library object: the front door's operations, handed to the parts that
// do the work, and the glue between them (event dispatch, commands, menus,
// reports).

#include "platform/skarv/SkarvCore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/skarv/SkarvClipboard.h"
#include "platform/skarv/SkarvEndSignals.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvLaunch.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvSmallWindow.h"
#include "platform/skarv/SkarvView.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

// The log starts no new line once it has reached this size. A line begun below the limit is
// written whole, so the text can run a little past it.
constexpr size_t kMaxLogBytes = 4u << 20;

// The ids that CreateCursor accepts besides 0.
const uint32_t kCursorIds[] = {1400, 1401, 1404, 1405, 1500, 1501, 1503, 1504, 1505, 1700, 1701, 1709, 1710};

// Written without spaces, so a rectangle stays one argument of a log line: "0,0,20,10".
std::string RectText(const TIntRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A cursor here is no more than its id; SetCursor reads it back through GetId and passes it to the
// input router.
class CCursorImpl final : public ICursor
{
public:
    explicit CCursorImpl(uint32_t id) : fId(id) {}
    uint32_t GetId(uint32_t* id) override
    {
        if (!id)
            return kSkarvInvalidArgument;
        *id = fId;
        return kSkarvSuccess;
    }

private:
    uint32_t fId;
};

} // namespace

// ---------------------------------------------------------------- call log

uint32_t CCallLog::Enter(const char* operation, const std::string& arguments)
{
    // Logging comes first, so a call that is then made to fail still shows in the log. A full log
    // does not stop injected failures.
    if (fLog.size() < kMaxLogBytes) {
        fLog += operation;
        if (!arguments.empty()) {
            fLog += ' ';
            fLog += arguments;
        }
        fLog += '\n';
    }
    auto it = fFailures.find(operation);
    if (it == fFailures.end())
        return kSkarvSuccess;
    // Copied before the erase, which invalidates the iterator. The entry goes, so one injected
    // failure fails one call.
    const uint32_t code = it->second;
    fFailures.erase(it);
    return code;
}

void CCallLog::FailNext(const char* operation, uint32_t code)
{
    // A second failure set for the same operation before it is called replaces the first; they do
    // not queue.
    if (operation)
        fFailures[operation] = code;
}

// ---------------------------------------------------------------- the object

CSkarvImpl* CSkarvImpl::sLatest = nullptr;

// The backend comes first, since the run loop and the clipboard are given references to it. It is
// attached only after the parts exist, so whatever it calls on this object finds them.
CSkarvImpl::CSkarvImpl(std::unique_ptr<CBackend> backend) : fBackend(std::move(backend))
{
    fViews = std::make_unique<CViewTree>(*this);
    fWindows = std::make_unique<CWindowList>(*this);
    fInput = std::make_unique<CInputRouter>(*this);
    fLoop = std::make_unique<CRunLoop>(*this, *fBackend);
    fClipboard = std::make_unique<CClipboard>(*fBackend);
    fBackend->Attach(*this);
    sLatest = this;
}

CSkarvImpl::~CSkarvImpl()
{
    // Only the newest object clears the pointer; the end of an older one leaves it on its
    // successor.
    if (sLatest == this)
        sLatest = nullptr;
    // Windows first (their program objects release views), then what is left.
    fWindows->CloseAll();
    fInput->EndCapture();
    fLoop->StopAllTimers();
    fViews->DestroyAll();
    // The supplier is the program's object. Deleting it here runs its destructor while the members
    // of this object still exist.
    fClipboard->Clear();
}

// Hands a failure code to the application. Success is ignored, and so is a failure outside a run,
// when there is no one to tell.
void CSkarvImpl::Report(uint32_t code)
{
    if (code == kSkarvSuccess || !fRunBehavior)
        return;
    // A report shows an alert whose loop redraws; a view that fails every draw
    // must not start a report inside a report.
    if (fReporting) {
        // Called only to leave a line in the log; the answer does not matter here.
        Enter("ReportDropped", std::to_string(code));
        return;
    }
    fReporting = true;
    fRunBehavior->ReportResult(code);
    fReporting = false;
}

TIntRect CSkarvImpl::MainUsableArea()
{
    TScreenInfo screens{};
    GetScreenInfo(&screens);
    // A main monitor index above 31 is read as 31. GetScreenInfo empties the record first, so a
    // monitor the backend did not fill in gives an empty area.
    return screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, 31)].fUsable;
}

// Opens the window and runs a nested loop until it has an answer or is closed. The code tells
// whether the answer counts: when the loop gives up, the result is -1 with
// kSkarvIllegalCallSequence.
int32_t CSkarvImpl::RunSmallWindow(const std::shared_ptr<CSmallWindow>& ui, const TIntRect& content, bool decorated,
                                   const std::u16string& title, uint32_t& code)
{
    std::shared_ptr<CWindowImpl> w = fWindows->OpenSmall(ui, content, decorated);
    if (!title.empty())
        fBackend->SetTitle(w->fNative, title);
    const bool ok = fLoop->Nest([&] {
        // The nested loop tests this condition. fEnding is set by a quit request or an end signal,
        // and this is where a small window notices it.
        if (fEnding && !ui->Done() && !w->fClosed) {
            // Ended as Escape ends it; one that keeps Escape to itself goes unanswered.
            ui->Key(CInputEvent{CInputEvent::kKeyDown, w.get(), 0, 0, 0, 0, kKeyEscape});
            if (!ui->Done())
                ui->Dismiss();
        }
        return ui->Done() || w->fClosed;
    });
    // Closing gives the keyboard back to the window that had it.
    fWindows->Close(w.get());
    code = ok ? kSkarvSuccess : kSkarvIllegalCallSequence;
    // The caller's shared pointer keeps the small window's object, so its answer can be read after
    // its window has closed.
    return ok ? ui->Answer() : -1;
}

// ---------------------------------------------------------------- events

void CSkarvImpl::Dispatch(const CInputEvent& event)
{
    // Events such as a quit request may carry no window and go on; those for a window already
    // closed are dropped.
    CWindowImpl* w = event.fWindow;
    if (w && w->fClosed)
        return;
    // Holds the window until the event is done, since a handler below may close it.
    auto keep = w ? w->Keep() : nullptr;
    fInput->Begin(event);
    switch (event.fType) {
    case CInputEvent::kModifiers:
        fInput->ModifiersChanged(event.fModifiers);
        break;
    case CInputEvent::kMouseDown:
    case CInputEvent::kMouseUp:
    case CInputEvent::kMouseMove:
    case CInputEvent::kWheel:
        fInput->Mouse(event);
        break;
    case CInputEvent::kKeyDown:
    case CInputEvent::kKeyUp:
        fInput->Key(event);
        break;
    case CInputEvent::kCloseRequest:
        // While a modal window shuts this one out, its close box does nothing. A small window gets
        // Escape in place of the request; any other window stays open until its behavior decides
        // to close it.
        if (w && fWindows->InputAllowed(w)) {
            if (std::shared_ptr<CSmallWindow> small = w->fSmall)
                small->Key(CInputEvent{CInputEvent::kKeyDown, w, 0, 0, 0, 0, kKeyEscape});
            else if (w->fBehavior)
                Report(w->fBehavior->WindowCloseRequest(kCloseByUser));
        }
        break;
    case CInputEvent::kQuitRequest:
        // Modal windows still open end first; the application hears of it with none left. Those
        // with a loop of their own end as their close box ends them; one without (the progress
        // window of work under way) is asked to close for the quit, and its work ends it.
        if (fRunBehavior) {
            // Two flags with separate jobs: fQuitPending remembers that the application must still
            // be asked, fEnding makes the nested loops of modal and small windows end them.
            fQuitPending = true;
            fEnding = true;
            // Walks a copy of the list, since the program's code may close windows meanwhile;
            // hence also the test of fClosed.
            for (const auto& open : fWindows->Snapshot())
                if (open->fModalWithoutLoop && !open->fClosed && open->fBehavior)
                    Report(open->fBehavior->WindowCloseRequest(kCloseForQuit));
            // Reaches the application at once when nothing modal is up and no nested loop runs;
            // otherwise the request stays pending for a later call.
            DeliverQuitRequest();
        }
        break;
    case CInputEvent::kActivate:
    case CInputEvent::kDeactivate:
        // Another program takes the pointer: a capture of ours is lost, a tooltip goes.
        if (event.fType == CInputEvent::kDeactivate) {
            // Done before the application hears of the change, so its handler already finds the
            // capture gone.
            fInput->LoseCapture();
            fInput->ToolTips().Cancel();
        }
        if (fRunBehavior)
            Report(fRunBehavior->ActivationChanged(event.fType == CInputEvent::kActivate ? 1 : 2));
        break;
    case CInputEvent::kResize:
        // Empty and negative sizes are ignored. The top left corner stays: content at 100,50
        // resized to 640 by 480 becomes 100,50,740,530.
        if (w && event.fWidth > 0 && event.fHeight > 0) {
            w->SetContentRect(
                {w->fContent.left, w->fContent.top, w->fContent.left + event.fWidth, w->fContent.top + event.fHeight});
            if (w->fBehavior) {
                const TIntPoint size{event.fWidth, event.fHeight};
                Report(w->fBehavior->WindowResized(nullptr, &size));
            }
        }
        break;
    case CInputEvent::kMoved:
    case CInputEvent::kZoomed:
        if (w) {
            // The user moved or zoomed the window: the state follows, the owner hears of it.
            if (event.fType == CInputEvent::kMoved)
                w->fContent = {event.fX, event.fY, event.fX + w->Width(), event.fY + w->Height()};
            else
                w->fState.fPlacement.fZoomed = event.fCode;
            w->GetFrame(&w->fState.fPlacement.fFrame);
            if (w->fBehavior) {
                // The owner gets a copy, so changes made to the window during the call do not
                // alter what it is reading.
                const TWindowPlacement placement = w->fState.fPlacement;
                Report(w->fBehavior->WindowPlacementChanged(nullptr, &placement));
            }
        }
        break;
    case CInputEvent::kMenuCommand:
        // The window must be open to input: a command chosen from its menu bar is ignored while a
        // modal window shuts it out.
        if (w && fWindows->InputAllowed(w))
            DispatchCommand(w, event.fCode, fInput->Modifiers());
        break;
    case CInputEvent::kExpose:
        // Only marks the window; PaintDirty draws it later.
        if (w)
            w->InvalidateAll();
        break;
    case CInputEvent::kSettingsChanged:
        if (fRunBehavior)
            Report(fRunBehavior->SystemSettingsChanged());
        break;
    case CInputEvent::kDropFiles:
        // Dropped files open as documents, as files named at launch do; not while a modal
        // window is up.
        if (fRunBehavior && !fWindows->TopModal()) {
            // Built like a command line, with the usual "--" that ends the options, so dropped
            // files take the same path as files named at launch.
            std::vector<std::string> arguments{"--"};
            // Only absolute paths are taken. The limit counts the entries looked at, so skipped
            // ones use it up too.
            for (size_t i = 0; i < event.fPaths.size() && i < kMaxDroppedFiles; ++i)
                if (!event.fPaths[i].empty() && event.fPaths[i][0] == '/')
                    arguments.push_back(event.fPaths[i]);
            const std::vector<std::string> urls = LaunchDocumentUrls(arguments, std::string());
            // These point into the strings of urls, which must stay unchanged until OpenDocuments
            // returns.
            std::vector<const char*> pointers;
            for (const std::string& url : urls)
                pointers.push_back(url.c_str());
            if (!pointers.empty())
                Report(fRunBehavior->OpenDocuments(pointers.data(), uint32_t(pointers.size())));
        }
        break;
    }
}

// Passes a remembered quit request on once the way is free: a run is under way, no modal window is
// up and no nested loop is running. Called too early it changes nothing, so the request waits.
void CSkarvImpl::DeliverQuitRequest()
{
    if (!fQuitPending || !fRunBehavior || fWindows->TopModal() || fLoop->Depth() != 0)
        return;
    // Cleared before the call, so a loop run by the application while it decides cannot deliver
    // the same request again.
    fQuitPending = false;
    Report(fRunBehavior->QuitRequested());
    if (!fQuit)
        fEnding = false; // the application goes on (a window refused to close)
}

// Offers the command to the view with the focus, then to its parents outwards, then to the window
// and last to the application. The first to set handled ends the search, and the answer tells
// whether anyone did.
bool CSkarvImpl::DispatchCommand(CWindowImpl* window, uint32_t command, uint32_t modifiers)
{
    // For the log only: a failure injected for "Command" is used up here without stopping the
    // command.
    Enter("Command", std::to_string(command));
    TCommandEvent event{};
    event.fKind = kEventCommand;
    event.fCommand = command;
    event.fModifiers = modifiers;
    event.fValue = fInput->EventTime();
    if (window && !window->fClosed) {
        auto keepWindow = window->Keep();
        std::shared_ptr<CViewImpl> v = window->fFocus ? window->fFocus->Keep() : nullptr;
        // Each view is held while its behavior runs, since the handler may destroy it. A view
        // without a behavior is passed over, but its parents are still asked.
        for (; v; v = v->fParent ? v->fParent->Keep() : nullptr) {
            IViewBehavior* behavior = v->Behavior();
            if (!behavior)
                continue;
            uint32_t handled = 0;
            Report(behavior->HandleCommand(&event, &handled));
            if (handled)
                return true;
        }
        // Tested again, as one of the views may have closed the window. The application is asked
        // even then.
        if (window->fBehavior && !window->fClosed) {
            uint32_t handled = 0;
            Report(window->fBehavior->WindowCommand(&event, &handled));
            if (handled)
                return true;
        }
    }
    if (fRunBehavior) {
        uint32_t handled = 0;
        Report(fRunBehavior->DoCommand(&event, &handled));
        if (handled)
            return true;
    }
    // Quit works even when no one handles it as a command: the application is then asked directly.
    if (command == kCommandQuit && fRunBehavior) {
        Report(fRunBehavior->QuitRequested());
        return true;
    }
    return false;
}

void CSkarvImpl::RefreshMenus()
{
    // Cleared before the handlers run, so a call of UpdateMenus from one of them asks for another
    // refresh and is not lost.
    fMenusDirty = false;
    // Each open window with a menu bar is filled in by the application, then the view with the
    // focus, then the window's behavior. They write to the same bar, so a later one sees what the
    // earlier ones set.
    for (const auto& w : fWindows->Snapshot()) {
        if (w->fClosed || !w->HasMenuBar())
            continue;
        if (fRunBehavior) {
            Report(fRunBehavior->UpdateMenus(&w->fMenuBar));
            // The library's own items carry a check mark when the application says so.
            for (uint32_t command : {uint32_t(kCommandQuit), uint32_t(kCommandAbout), uint32_t(kCommandPreferences)}) {
                uint32_t flag = 0;
                Report(fRunBehavior->GetCommandStatus(command, &flag));
                w->fMenuBar.SetStandardChecked(command, flag != 0);
            }
        }
        // Unlike a command, the update goes to the focused view alone and not to its parents. The
        // application's code has run by now, so the window and the view are checked again.
        if (CViewImpl* focus = w->fFocus)
            if (auto keep = focus->Keep(); keep && !w->fClosed && focus->Enabled())
                if (IViewBehavior* behavior = focus->Behavior())
                    Report(behavior->UpdateMenus(&w->fMenuBar));
        if (w->fBehavior && !w->fClosed)
            Report(w->fBehavior->WindowUpdateMenus(&w->fMenuBar));
        w->fMenuBarDirty = true;
    }
}

void CSkarvImpl::PaintDirty()
{
    // Walks a copy of the list and tests each window just before drawing it, as program code run
    // by one Paint may close another window.
    for (const auto& w : fWindows->Snapshot())
        if (!w->fClosed && w->NeedsPaint())
            w->Paint();
}

// Menus waiting for a refresh and windows waiting to be drawn count as work, along with what the
// run loop itself has.
bool CSkarvImpl::HasPendingWork()
{
    if (fLoop->HasWork(true) || fMenusDirty)
        return true;
    for (const auto& w : fWindows->Snapshot())
        if (w->NeedsPaint())
            return true;
    return false;
}

// ---------------------------------------------------------------- the run

uint32_t CSkarvImpl::Run(ISkarvRunBehavior* behavior, const TRunRecord* record)
{
    // Logged before the arguments are checked, so refused calls show too. A refused run leaves the
    // behavior with the caller; only a run that was carried out deletes it.
    if (uint32_t code = Enter("Run"); code != kSkarvSuccess)
        return code;
    if (!behavior || !record)
        return kSkarvInvalidArgument;
    if (fRunning)
        return kSkarvIllegalCallSequence;
    fRunBehavior = behavior;
    fRunning = true;
    fQuit = false;
    // Leftovers of an earlier run must not end this one.
    fQuitPending = fEnding = false;
    // The system's end request reaches the application as the desktop's quit request does.
    const CEndSignals endSignals;
    // A failure here is reported but does not end the run. If the application calls Quit during
    // its startup, nothing is opened and the loop below is not entered.
    Report(behavior->Startup());
    // A signal during the start ends the run before anything of the launch opens.
    if (!fQuit && CEndSignals::Take()) {
        // Sets the same flags as a quit request from the desktop. If the application refuses,
        // DeliverQuitRequest clears fEnding and the launch goes on below.
        fQuitPending = fEnding = true;
        DeliverQuitRequest();
    }
    if (!fQuit && !fEnding) {
        // Documents named at launch are opened; without any the application opens as the user
        // asked for it, with its Open dialog.
        const std::vector<std::string> urls = LaunchDocumentUrls(fBackend->LaunchArguments(), CurrentFolder());
        std::vector<const char*> pointers;
        for (const std::string& url : urls)
            pointers.push_back(url.c_str());
        if (pointers.empty())
            Report(behavior->OpenApplication(kLaunchOpenDialog));
        else
            Report(behavior->OpenDocuments(pointers.data(), uint32_t(pointers.size())));
    }
    // fQuit is looked at between cycles, so a call of Quit takes effect when the current cycle
    // returns.
    while (!fQuit)
        if (!fLoop->Cycle(CRunLoop::kMaxWaitMs, true))
            break; // input ran out for good: the run ends as if quit
    // What is still open goes without asking: the application has agreed to quit.
    fWindows->CloseAll();
    // Capture ends while the application object still exists; Shutdown comes after that, with the
    // windows gone.
    fInput->EndCapture();
    Report(behavior->Shutdown());
    fRunning = false;
    // Cleared before the object is deleted, so a late Report or command finds no application
    // instead of a dangling pointer.
    fRunBehavior = nullptr;
    delete behavior; // the library owns the application object after a successful run
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetRunBehavior(ISkarvRunBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = fRunBehavior;
    // Outside a run the caller gets a null pointer together with the failure code.
    return fRunBehavior ? kSkarvSuccess : kSkarvIllegalCallSequence;
}

uint32_t CSkarvImpl::Quit()
{
    if (uint32_t code = Enter("Quit"); code != kSkarvSuccess)
        return code;
    // Only sets the flag and asks no window. Run closes what is open after its loop has ended.
    fQuit = true;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::CancelQuit()
{
    if (uint32_t code = Enter("CancelQuit"); code != kSkarvSuccess)
        return code;
    fQuit = false;
    // CloseAllWindows reads this flag: an owner that calls CancelQuit while being asked to close
    // stops the round, even if its own window has closed.
    fQuitCancelled = true;
    return kSkarvSuccess;
}

// Asks the windows in turn to close for a quit and stops at the first that stays open. Those
// closed before it stay closed, and cancelled is then 1.
uint32_t CSkarvImpl::CloseAllWindows(uint32_t* cancelled)
{
    if (uint32_t code = Enter("CloseAllWindows"); code != kSkarvSuccess)
        return code;
    if (!cancelled)
        return kSkarvInvalidArgument;
    *cancelled = 0;
    // Forgets a cancel from before this round.
    fQuitCancelled = false;
    for (const auto& w : fWindows->Snapshot()) {
        // Small windows and windows without a behavior have no one to ask; they neither close here
        // nor hold up the quit.
        if (w->fClosed || w->IsSmall() || !w->fBehavior)
            continue;
        w->fBehavior->WindowCloseRequest(kCloseForQuit);
        // What counts is whether the window is closed after the request.
        if (!w->fClosed || fQuitCancelled) {
            *cancelled = 1;
            break;
        }
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::PumpEvents()
{
    if (uint32_t code = Enter("PumpEvents"); code != kSkarvSuccess)
        return code;
    // One cycle with a wait of 0, so the caller is not held up when no event is there.
    fLoop->Cycle(0, false);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::IdleScheduleChanged()
{
    fLoop->ScheduleIdle();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::PostMessage(int32_t message, uint64_t value)
{
    if (uint32_t code = Enter("PostMessage", std::to_string(message)); code != kSkarvSuccess)
        return code;
    fLoop->Post(message, value);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::StartTimer(ITimerListener* listener, uint32_t intervalMs, uint32_t repeat, uint32_t* timerId)
{
    // Checked before Enter, unlike in Run: a call with a null pointer is not logged and leaves an
    // injected failure for the next one.
    if (!listener || !timerId)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("StartTimer", std::to_string(intervalMs)); code != kSkarvSuccess)
        return code;
    return fLoop->StartTimer(listener, intervalMs, repeat != 0, *timerId);
}

uint32_t CSkarvImpl::StopTimer(uint32_t timerId)
{
    return fLoop->StopTimer(timerId) ? kSkarvSuccess : kSkarvInvalidArgument;
}

// ---------------------------------------------------------------- views

IView* CSkarvImpl::CreateView(IViewCreator* creator, IView* parent, const char* name, uint32_t* result)
{
    uint32_t dummy = 0;
    // Lets the rest write the code without testing for null; with no result pointer it lands in
    // the dummy.
    uint32_t& out = result ? *result : dummy;
    // Reads at most 255 bytes, so a name without an end cannot run on. No name is the same as an
    // empty one.
    std::string viewName = name ? std::string(name, strnlen(name, 255)) : std::string();
    out = Enter("CreateView", viewName);
    if (out != kSkarvSuccess)
        return nullptr;
    // The parent must be a view of this library that is still alive; the new view goes into the
    // parent's window.
    CViewImpl* p = fViews->Find(parent);
    if (!creator || !p || p->fDead) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    // The view has to exist first, because the creator gets it as an argument. A failure must
    // therefore undo it.
    CViewImpl* view = fViews->Make(p->fWindow, p, viewName);
    uint32_t code = kSkarvLogicError;
    std::unique_ptr<IViewBehavior> behavior(creator->CreateBehavior(view, &code));
    // The code decides, not the pointer: a behavior returned with a failure is dropped. It goes
    // before the view it was made for.
    if (code != kSkarvSuccess) {
        behavior.reset();
        fViews->Destroy(view);
        out = code;
        return nullptr;
    }
    // Success without a behavior gives a view that has none; drawing and commands pass over it.
    view->fBehavior = std::move(behavior);
    out = kSkarvSuccess;
    return view;
}

uint32_t CSkarvImpl::InvalidateRect(IView* view, TIntRect rect)
{
    CViewImpl* v = fViews->Find(view);
    if (!v)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("InvalidateRect", v->fName + " " + RectText(rect)); code != kSkarvSuccess)
        return code;
    // A view without a window, or one being destroyed, has nothing to redraw, and the call still
    // succeeds. Otherwise only the visible part is marked: -10,5,20,60 in a view showing 0,0,40,40
    // gives 0,5,20,40.
    if (v->fWindow && !v->fDead)
        v->fWindow->Invalidate(IntersectRects(rect, v->VisibleRect()));
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::DrawView(IView* view, IDrawTools* tools)
{
    CViewImpl* v = fViews->Find(view);
    if (!v || !tools)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("DrawView", v->fName); code != kSkarvSuccess)
        return code;
    // Draws the view and its subviews through the caller's tools.
    std::function<void(CViewImpl*)> draw = [&](CViewImpl* node) {
        // Held while it draws, as its own code may destroy it; a view already dead is left out
        // with its subviews.
        auto keep = node->Keep();
        if (!keep || node->fDead)
            return;
        if (IViewBehavior* behavior = node->Behavior())
            behavior->Draw(tools);
        const std::vector<CViewImpl*> children = node->fChildren;
        for (CViewImpl* child : children)
            draw(child);
        // Drawn after the subviews and so on top of them. The behavior is asked for again, since
        // drawing may have taken it away.
        if (IViewBehavior* behavior = node->Behavior())
            behavior->DrawOverlay(tools);
    };
    draw(v);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- windows

// The common path of the three non-modal window kinds: log, check, create, answer.
template <class Creator>
uint32_t CSkarvImpl::CreateWindowThrough(const char* operation, const std::string& arguments, int kind,
                                         Creator* creator, uint32_t* result)
{
    // The creators are separate interfaces, so the code is a template over their type. The outcome
    // goes both to result, when given, and to the return value, so a caller may look at either.
    uint32_t code = Enter(operation, arguments);
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    std::shared_ptr<CWindowImpl> w;
    if (code == kSkarvSuccess)
        code = fWindows->Create(
            EWindowKind(kind), [&](CWindowImpl* win, uint32_t* r) { return creator->Create(win, r); }, w);
    if (result)
        *result = code;
    return code;
}

uint32_t CSkarvImpl::CreateDocumentWindow(IDocumentWindowCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result)
{
    // Style and flag go into the log line only; the creator is not given them.
    return CreateWindowThrough("CreateDocumentWindow", std::to_string(style) + " " + std::to_string(flag),
                               int(EWindowKind::kDocument), creator, result);
}

uint32_t CSkarvImpl::CreateModelessDialog(IModelessDialogCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result)
{
    return CreateWindowThrough("CreateModelessDialog", std::to_string(style) + " " + std::to_string(flag),
                               int(EWindowKind::kModeless), creator, result);
}

uint32_t CSkarvImpl::CreateFloatingWindow(IFloatingWindowCreator* creator, uint32_t style, uint32_t* result)
{
    return CreateWindowThrough("CreateFloatingWindow", std::to_string(style), int(EWindowKind::kFloating), creator,
                               result);
}

uint32_t CSkarvImpl::RunModalDialog(IModalDialogCreator* creator, uint64_t parent, uint32_t flag, int32_t value,
                                    uint32_t* result)
{
    (void)parent;
    // Flag and value are only logged. The call returns when the dialog has closed, with success
    // even if the end of the run closed it.
    uint32_t code = Enter("RunModalDialog", std::to_string(flag) + " " + std::to_string(value));
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    std::shared_ptr<CWindowImpl> w;
    if (code == kSkarvSuccess) {
        // Done only for a call that passed the checks, so a refused one leaves the keyboard where
        // it was.
        TakeKeyboardForModal();
        code = fWindows->Create(
            EWindowKind::kModal,
            [&](CWindowImpl* win, uint32_t* r) {
                // Set before the creator runs, so the program's code already finds the window
                // modal.
                win->fAppModal = true;
                return creator->Create(win, r);
            },
            w);
    }
    bool closeAsked = false;
    // The nested loop tests this. Normally it just waits for the window to close; when the run is
    // ending it closes the window itself, so the loops beneath can unwind and the quit request can
    // be delivered.
    const auto ended = [&] {
        if (fEnding && !w->fClosed && !closeAsked && w->fBehavior) {
            // Ended as its close box ends it; one that refuses is closed all the same.
            closeAsked = true;
            Report(w->fBehavior->WindowCloseRequest(kCloseByUser));
        }
        if (fEnding && !w->fClosed)
            fWindows->Close(w.get());
        return w->fClosed;
    };
    if (code == kSkarvSuccess && !fLoop->Nest(ended)) {
        // Input ran out for good while the dialog was up: fail rather than wait.
        Enter("RunModalDialog.Unanswered");
        fWindows->Close(w.get());
        code = kSkarvIllegalCallSequence;
    }
    w.reset(); // the dialog goes before the call returns
    if (result)
        *result = code;
    return code;
}

uint32_t CSkarvImpl::OpenModalDialog(IModalDialogCreator* creator, uint32_t* result)
{
    uint32_t code = Enter("OpenModalDialog");
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    std::shared_ptr<CWindowImpl> w;
    if (code == kSkarvSuccess) {
        TakeKeyboardForModal();
        code = fWindows->Create(
            EWindowKind::kModal,
            [&](CWindowImpl* win, uint32_t* r) {
                win->fAppModal = true;
                // No nested loop waits for this window, so nothing here would notice fEnding. With
                // this mark the quit request asks the window itself to close.
                win->fModalWithoutLoop = true;
                return creator->Create(win, r);
            },
            w);
    }
    if (result)
        *result = code;
    // Returns with the window still up, unlike RunModalDialog; the program closes it when its work
    // is done.
    return code;
}

uint32_t CSkarvImpl::EnumerateWindows(IWindowGetter* getter)
{
    return fWindows->Enumerate<IWindow>(getter, true, EWindowKind::kDocument);
}

uint32_t CSkarvImpl::EnumerateDocumentWindows(IDocumentWindowGetter* getter)
{
    return fWindows->Enumerate<IDocumentWindow>(getter, false, EWindowKind::kDocument);
}

uint32_t CSkarvImpl::EnumerateModelessDialogs(IModelessDialogGetter* getter)
{
    return fWindows->Enumerate<IModelessDialog>(getter, false, EWindowKind::kModeless);
}

uint32_t CSkarvImpl::EnumerateModalDialogs(IModalDialogGetter* getter)
{
    return fWindows->Enumerate<IModalDialog>(getter, false, EWindowKind::kModal);
}

uint32_t CSkarvImpl::EnumerateFloatingWindows(IFloatingWindowGetter* getter)
{
    return fWindows->Enumerate<IFloatingWindow>(getter, false, EWindowKind::kFloating);
}

uint32_t CSkarvImpl::GetScreenInfo(TScreenInfo* info)
{
    if (!info)
        return kSkarvInvalidArgument;
    *info = {};
    // The record was emptied just before, so whatever the backend leaves out reads as zero and not
    // as the caller's old values.
    fBackend->GetScreens(*info);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- menus

uint32_t CSkarvImpl::UpdateMenus()
{
    if (uint32_t code = Enter("UpdateMenus"); code != kSkarvSuccess)
        return code;
    // Only marks the menus. Several calls before the next refresh lead to one refresh, and the
    // handlers do not run inside this call.
    fMenusDirty = true;
    return kSkarvSuccess;
}

void CSkarvImpl::ChooseFromMenuBar(CWindowImpl* window, int32_t x)
{
    // The refresh can change which titles are shown and where, so it comes before x is compared
    // with them.
    RefreshMenus();
    const auto rects = window->fMenuBar.TitleRects();
    // The left edge belongs to a title and the right edge to its neighbour, so titles side by side
    // share no point. An x beside them all opens nothing.
    for (size_t i = 0; i < rects.size(); ++i)
        if (x >= rects[i].second.left && x < rects[i].second.right) {
            RunMenuBar(window, i);
            return;
        }
}

// Shows one menu after another until a command is chosen or the menu is left. The position counts
// the titles shown, while index is the menu's own number in the bar.
void CSkarvImpl::RunMenuBar(CWindowImpl* window, size_t position)
{
    // Popups and commands run program code that may close the window, so it is held to the end.
    auto keep = window->Keep();
    for (;;) {
        RefreshMenus();
        const auto rects = window->fMenuBar.TitleRects();
        if (rects.empty() || window->fClosed)
            return;
        // Wraps both ways. With 4 titles, previous from 0 gives 0 + 3 = 3, and next from 3 gives
        // 4, which becomes 0. It also fits the position again when a refresh left fewer titles.
        position %= rects.size();
        const auto& [index, r] = rects[position];
        // The list is kept while the popup is up, so the answer still picks the item that was
        // shown, even if the menus are refreshed meanwhile.
        const std::vector<TMenuItem> items = window->fMenuBar.ShownItems(index);
        window->fMenuBar.SetOpenMenu(int32_t(index));
        window->fMenuBarDirty = true;
        window->Paint(); // the title shows selected as its menu opens
        uint32_t code = kSkarvSuccess;
        const int32_t chosen =
            ChoosePopup(items, {window->fContent.left + r.left, window->fContent.top}, code, {-1, true});
        // Cleared on each way out of the popup, so neither a failure nor a step to the next menu
        // leaves a title selected.
        window->fMenuBar.SetOpenMenu(-1);
        window->fMenuBarDirty = true;
        if (code != kSkarvSuccess) {
            Report(code);
            return;
        }
        // These answers are steps along the bar and not item numbers, so they are sorted out
        // before chosen is used as an index.
        if (chosen == kPopupPreviousMenu || chosen == kPopupNextMenu) {
            position += chosen == kPopupNextMenu ? 1 : rects.size() - 1;
            continue;
        }
        if (chosen >= 0 && !window->fClosed) {
            // The title shows unselected before the command runs: long work that it starts would
            // otherwise leave it drawn open until the loop draws again.
            window->Paint();
            DispatchCommand(window, items[size_t(chosen)].fCommandId, fInput->Modifiers());
        }
        return;
    }
}

// ---------------------------------------------------------------- input

uint32_t CSkarvImpl::GetEventState(TEventState* state, IWindow* window)
{
    if (!state)
        return kSkarvInvalidArgument;
    CWindowImpl* w = nullptr;
    // No window is a valid question; a window that is given must be one of the library's.
    if (window) {
        w = fWindows->Find(window);
        if (!w)
            return kSkarvInvalidArgument;
    }
    *state = fInput->Motion(0, w).fState;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetCurrentEventValue(uint64_t* value)
{
    if (!value)
        return kSkarvInvalidArgument;
    *value = fInput->EventTime();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::BeginMouseCapture(IMouseCapture* capture, IWindow* window, IView* view)
{
    if (uint32_t code = Enter("BeginMouseCapture"); code != kSkarvSuccess)
        return code;
    CWindowImpl* w = fWindows->Find(window);
    // The view is only checked to exist; the capture itself is begun for the window.
    if (!capture || !w || !fViews->Find(view))
        return kSkarvInvalidArgument;
    return fInput->BeginCapture(capture, w);
}

uint32_t CSkarvImpl::EndMouseCapture()
{
    if (uint32_t code = Enter("EndMouseCapture"); code != kSkarvSuccess)
        return code;
    fInput->EndCapture();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::IsMouseCaptured(uint32_t* captured)
{
    if (!captured)
        return kSkarvInvalidArgument;
    *captured = fInput->Captured() ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::TrackMouseDown(IWindow* window, const TMouseEvent* event, uint32_t* answer)
{
    if (uint32_t code = Enter("TrackMouseDown"); code != kSkarvSuccess)
        return code;
    CWindowImpl* w = fWindows->Find(window);
    if (!w || !event || !answer)
        return kSkarvInvalidArgument;
    *answer = fInput->TrackMouseDown(w, *event);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::AddModifierKeyListener(IModifierKeyListener* listener)
{
    if (!listener)
        return kSkarvInvalidArgument;
    return fInput->AddModifierListener(listener);
}

uint32_t CSkarvImpl::RemoveModifierKeyListener(IModifierKeyListener* listener)
{
    return fInput->RemoveModifierListener(listener);
}

uint32_t CSkarvImpl::RegisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback)
{
    if (!combination || !callback)
        return kSkarvInvalidArgument;
    fInput->AddKeyUpBinding(*combination, callback);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::UnregisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback)
{
    if (!combination || !callback)
        return kSkarvInvalidArgument;
    fInput->RemoveKeyUpBinding(*combination, callback);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetModifierMask(const uint32_t* modifierId, uint32_t* mask)
{
    if (!modifierId || !mask)
        return kSkarvInvalidArgument;
    return ModifierMask(*modifierId, *mask) ? kSkarvSuccess : kSkarvInvalidArgument;
}

uint32_t CSkarvImpl::KeySpecsEqual(const TKeyRecord* a, const TKeyRecord* b, uint32_t* equal)
{
    // The answer goes out through equal; the return value only tells whether the question could be
    // asked.
    if (!a || !b || !equal)
        return kSkarvInvalidArgument;
    *equal = KeyRecordsEqual(*a, *b) ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::KeyEventMatches(const TKeyEvent* event, const TKeyRecord* key, const TKeySpec* spec,
                                     uint32_t* matches)
{
    // The key may be null: the event's own key is then compared with the spec.
    if (!event || !spec || !matches)
        return kSkarvInvalidArgument;
    *matches = KeySpecMatches(key ? *key : event->fKey, *spec) ? 1 : 0;
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- cursors

ICursor* CSkarvImpl::CreateCursor(uint32_t id, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateCursor", std::to_string(id));
    if (out != kSkarvSuccess)
        return nullptr;
    // Id 0 is accepted though it is not in the list; it is also the id that SetCursor uses for no
    // cursor.
    if (id != 0 && std::find(std::begin(kCursorIds), std::end(kCursorIds), id) == std::end(kCursorIds)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    // Taken from the library's own allocator, so a lack of memory comes back as a code. The cursor
    // is then built in place.
    void* memory = Skarv_New(sizeof(CCursorImpl));
    if (!memory) {
        out = kSkarvOutOfMemory;
        return nullptr;
    }
    return new (memory) CCursorImpl(id);
}

uint32_t CSkarvImpl::SetCursor(ICursor* cursor)
{
    // A null cursor leaves the id at 0. Only the id is passed on, so the caller's cursor object is
    // not needed after the call.
    uint32_t id = 0;
    if (cursor)
        cursor->GetId(&id);
    if (uint32_t code = Enter("SetCursor", std::to_string(id)); code != kSkarvSuccess)
        return code;
    fInput->SetCursorOverride(id);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::UpdateCursor()
{
    fInput->UpdateCursor();
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- clipboard

uint32_t CSkarvImpl::SetClipboardData(const char16_t* const* formatNames, uint32_t count, IClipboardSupplier* supplier)
{
    // The supplier is the library's once handed over, also when the call is refused.
    if (uint32_t code = Enter("SetClipboardData", std::to_string(count)); code != kSkarvSuccess) {
        // Discard spares the supplier already in use, which a program may hand over again;
        // deleting it would leave the clipboard with a dangling pointer.
        fClipboard->Discard(supplier);
        return code;
    }
    // A null list is fine only with a count of 0, and at most 64 formats are taken.
    if (!supplier || (count && !formatNames) || count > 64) {
        fClipboard->Discard(supplier);
        return kSkarvInvalidArgument;
    }
    return fClipboard->Set(formatNames, count, supplier);
}

uint32_t CSkarvImpl::GetClipboardData(const char* format, uint32_t* available)
{
    if (!format || !available)
        return kSkarvInvalidArgument;
    *available = fClipboard->Has(std::string(format, strnlen(format, 64))) ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length)
{
    // A capacity of 0 has to be refused here, since CClipboard::Text takes 1 from it for the
    // closing NUL.
    if (!buffer || capacity == 0 || !length)
        return kSkarvInvalidArgument;
    fClipboard->Text(buffer, capacity, *length);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetClipboardBytes(const char16_t* formatName, void* buffer, uint64_t capacity, uint64_t* size)
{
    // With capacity 0 the buffer may be null: that is how a caller asks for the size alone.
    if (!formatName || !size || (capacity && !buffer))
        return kSkarvInvalidArgument;
    return fClipboard->Bytes(FromBuffer(formatName, 64), buffer, capacity, *size);
}

// ---------------------------------------------------------------- misc

uint32_t CSkarvImpl::Beep()
{
    // Logged only; an injected failure is used up without silencing the beep.
    Enter("Beep");
    fBackend->Beep();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetMilliseconds(uint64_t* now)
{
    if (!now)
        return kSkarvInvalidArgument;
    *now = Now();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::SetResourceProvider(IResourceProvider* provider)
{
    fResources = provider;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetNativeImageFactory(INativeImageFactory** factory)
{
    // The factory is this object itself, so the pointer is good only as long as the library object
    // lives, and the caller must not delete it.
    if (!factory)
        return kSkarvInvalidArgument;
    *factory = this;
    return kSkarvSuccess;
}

void CSkarvImpl::Delete(uint32_t flag)
{
    (void)flag;
    // The object must have been made with new, and neither it nor an interface it gave out may be
    // used afterwards.
    delete this;
}

} // namespace NSSkarvImpl
