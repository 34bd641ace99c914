// The library object: run loop, timers, idle, input routing, capture, keys,
// menus and commands, enumeration, cursors, clipboard and the call log.

#include "platform/skarv/SkarvCore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace NSSkarvImpl {

namespace {

constexpr int32_t kDragThreshold = 4;
constexpr uint64_t kMaxWaitMs = 250;
constexpr size_t kMaxLogBytes = 4u << 20;
constexpr uint64_t kMaxClipboardBytes = 16u << 20;
constexpr uint32_t kMaxIdleStreak = 1000;

const uint32_t kCursorIds[] = {1400, 1401, 1404, 1405, 1500, 1501, 1503, 1504, 1505, 1700, 1701, 1709, 1710};

std::string RectText(const TIntRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

uint32_t ButtonBit(uint32_t button) { return button >= 1 && button <= 3 ? (1u << (button - 1)) : 0; }

} // namespace

CSkarvImpl::CSkarvImpl(std::unique_ptr<CBackend> backend) : fBackend(std::move(backend))
{
    fEventTime = fBackend->Now();
}

CSkarvImpl::~CSkarvImpl()
{
    // Windows first (their program objects release views), then what is left.
    while (!fWindows.empty())
        CloseWindow(fWindows.front());
    EndCapture();
    for (auto& timer : fTimers)
        timer->fDead = true;
    Collect();
    for (auto& [iview, view] : fViews)
        delete view->fBehavior, view->fBehavior = nullptr;
    for (auto& [iview, view] : fViews)
        delete view;
    fViews.clear();
    delete fClipboardSupplier;
    if (fOwnsRunBehavior)
        delete fRunBehavior;
}

// ---------------------------------------------------------------- bookkeeping

uint32_t CSkarvImpl::Enter(const char* operation, const std::string& arguments)
{
    if (fLog.size() < kMaxLogBytes) {
        fLog += operation;
        if (!arguments.empty()) {
            fLog += ' ';
            fLog += arguments;
        }
        fLog += '\n';
    }
    auto it = fFailures.find(operation);
    if (it != fFailures.end()) {
        const uint32_t code = it->second;
        fFailures.erase(it);
        return code;
    }
    return kSkarvSuccess;
}

void CSkarvImpl::Report(uint32_t code)
{
    if (code == kSkarvSuccess || !fRunBehavior)
        return;
    // A report shows an alert whose loop redraws; a view that fails every draw
    // must not start a report inside a report.
    if (fReporting) {
        Enter("ReportDropped", std::to_string(code));
        return;
    }
    fReporting = true;
    fRunBehavior->ReportResult(code);
    fReporting = false;
}

CWindowImpl* CSkarvImpl::FindWindow(IWindow* window) const
{
    for (CWindowImpl* w : fWindows)
        if (static_cast<IWindow*>(w) == window)
            return w;
    return nullptr;
}

CWindowImpl* CSkarvImpl::FindWindowByKind(uint64_t value) const
{
    if (value == 0)
        return nullptr;
    for (CWindowImpl* w : fWindows)
        if (w->KindValue() == value || reinterpret_cast<uint64_t>(static_cast<IWindow*>(w)) == value)
            return w;
    return nullptr;
}

CViewImpl* CSkarvImpl::FindView(IView* view) const
{
    auto it = fViews.find(view);
    return it == fViews.end() ? nullptr : it->second;
}

CViewImpl* CSkarvImpl::NewView(CWindowImpl* window, CViewImpl* parent, const std::string& name)
{
    auto* view = new CViewImpl(*this, window, parent, name);
    fViews[view] = view;
    if (parent)
        parent->fChildren.push_back(view);
    return view;
}

void CSkarvImpl::DestroyView(CViewImpl* view)
{
    if (!view || std::find(fGraveViews.begin(), fGraveViews.end(), view) != fGraveViews.end())
        return;
    while (!view->fChildren.empty())
        DestroyView(view->fChildren.back());
    view->fDead = true;
    if (view->fParent) {
        auto& siblings = view->fParent->fChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
        if (view->fWindow)
            view->fWindow->Invalidate(view->VisibleRect());
    }
    if (CWindowImpl* w = view->fWindow) {
        if (w->fFocus == view)
            w->fFocus = nullptr;
        if (w->fSecondary == view)
            w->fSecondary = nullptr;
        w->fFocusOrder.erase(std::remove(w->fFocusOrder.begin(), w->fFocusOrder.end(), view), w->fFocusOrder.end());
        if (w->fContentView == view)
            w->fContentView = nullptr;
    }
    for (auto& [iview, other] : fViews)
        other->fViewList.erase(std::remove(other->fViewList.begin(), other->fViewList.end(), view),
                               other->fViewList.end());
    if (fHover == view)
        fHover = nullptr;
    if (fPressTarget == view)
        fPressTarget = nullptr;
    fViews.erase(view);
    view->fParent = nullptr;
    fGraveViews.push_back(view);
    Collect();
}

void CSkarvImpl::CloseWindow(CWindowImpl* window)
{
    if (!window || window->fClosed)
        return;
    window->fClosed = true;
    fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
    if (fCaptureWindow == window)
        EndCapture();
    if (fPointerWindow == window)
        fPointerWindow = nullptr;
    if (fHover && fHover->fWindow == window)
        fHover = nullptr;
    if (fPressTarget && fPressTarget->fWindow == window)
        fPressTarget = nullptr;
    if (window->fNative) {
        fBackend->DestroyWindow(window->fNative);
        window->fNative = 0;
    }
    fMenusDirty = true;
    fGraveWindows.push_back(window);
    Collect();
}

void CSkarvImpl::Collect()
{
    // Deletes what was closed or destroyed once no call-back of it is running.
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = 0; i < fGraveWindows.size(); ++i) {
            CWindowImpl* w = fGraveWindows[i];
            if (w->fBusy.fCount > 0)
                continue;
            fGraveWindows.erase(fGraveWindows.begin() + long(i));
            IWindowBehaviorBase* behavior = w->fBehavior;
            w->fBehavior = nullptr;
            {
                CBusyScope busy(w->fBusy);
                delete behavior; // the program's window; it releases its views
            }
            if (w->fContentView) {
                CViewImpl* content = w->fContentView;
                w->fContentView = nullptr;
                DestroyView(content);
            }
            delete w;
            again = true;
            break;
        }
        for (size_t i = 0; i < fGraveViews.size(); ++i) {
            CViewImpl* v = fGraveViews[i];
            if (v->fBusy.fCount > 0)
                continue;
            fGraveViews.erase(fGraveViews.begin() + long(i));
            IViewBehavior* behavior = v->fBehavior;
            v->fBehavior = nullptr;
            delete behavior;
            delete v;
            again = true;
            break;
        }
        if (fCaptureBusy.fCount == 0 && !fDeadCaptures.empty()) {
            IMouseCapture* capture = fDeadCaptures.front();
            fDeadCaptures.erase(fDeadCaptures.begin());
            CBusyScope busy(fCaptureBusy);
            delete capture;
            again = true;
        }
        for (size_t i = 0; i < fTimers.size(); ++i) {
            if (!fTimers[i]->fDead || fTimers[i]->fBusy.fCount > 0)
                continue;
            ITimerListener* listener = fTimers[i]->fListener;
            fTimers.erase(fTimers.begin() + long(i));
            delete listener;
            again = true;
            break;
        }
    }
}

// ---------------------------------------------------------------- run loop

void CSkarvImpl::Queue(const CInputEvent& event) { fQueue.push_back(event); }

uint32_t CSkarvImpl::Run(ISkarvRunBehavior* behavior, const TRunRecord* record)
{
    if (uint32_t code = Enter("Run"); code != kSkarvSuccess)
        return code;
    if (!behavior || !record)
        return kSkarvInvalidArgument;
    if (fRunning)
        return kSkarvIllegalCallSequence;
    fRunBehavior = behavior;
    fOwnsRunBehavior = false;
    fRunning = true;
    fQuit = false;
    Report(behavior->Startup());
    if (!fQuit)
        Report(behavior->OpenApplication(kLaunchPlain));
    while (!fQuit) {
        const bool pending = !fQueue.empty() || !fPosted.empty() || fIdlePending;
        if (fBackend->IsHeadless() && !pending) {
            bool due = false;
            for (auto& t : fTimers)
                due = due || (!t->fDead && t->fDue <= Now());
            if (!due && !NestedIdle())
                break; // headless input ran out: the run ends as if quit
        }
        Cycle(kMaxWaitMs, true);
    }
    // What is still open goes without asking: the application has agreed to quit.
    while (!fWindows.empty())
        CloseWindow(fWindows.front());
    EndCapture();
    Collect();
    Report(behavior->Shutdown());
    fRunning = false;
    fRunBehavior = nullptr;
    delete behavior; // the library owns the application object after a successful run
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetRunBehavior(ISkarvRunBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = fRunBehavior;
    return fRunBehavior ? kSkarvSuccess : kSkarvIllegalCallSequence;
}

uint32_t CSkarvImpl::Quit()
{
    if (uint32_t code = Enter("Quit"); code != kSkarvSuccess)
        return code;
    fQuit = true;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::CancelQuit()
{
    if (uint32_t code = Enter("CancelQuit"); code != kSkarvSuccess)
        return code;
    fQuit = false;
    fQuitCancelled = true;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::CloseAllWindows(uint32_t* cancelled)
{
    if (uint32_t code = Enter("CloseAllWindows"); code != kSkarvSuccess)
        return code;
    if (!cancelled)
        return kSkarvInvalidArgument;
    *cancelled = 0;
    fQuitCancelled = false;
    std::vector<CWindowImpl*> windows = fWindows;
    for (CWindowImpl* w : windows) {
        if (w->fClosed || w->fKind == EWindowKind::kInternal || !w->fBehavior)
            continue;
        {
            CBusyScope busy(w->fBusy);
            w->fBehavior->WindowCloseRequest(kCloseForQuit);
        }
        if (!w->fClosed || fQuitCancelled) {
            *cancelled = 1;
            break;
        }
    }
    Collect();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::PumpEvents()
{
    if (uint32_t code = Enter("PumpEvents"); code != kSkarvSuccess)
        return code;
    Cycle(0, false);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::IdleScheduleChanged()
{
    fIdlePending = true;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::PostMessage(int32_t message, uint64_t value)
{
    if (uint32_t code = Enter("PostMessage", std::to_string(message)); code != kSkarvSuccess)
        return code;
    fPosted.emplace_back(message, value);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::StartTimer(ITimerListener* listener, uint32_t intervalMs, uint32_t repeat, uint32_t* timerId)
{
    if (!listener || !timerId)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("StartTimer", std::to_string(intervalMs)); code != kSkarvSuccess)
        return code;
    auto timer = std::make_unique<CTimer>();
    timer->fId = fNextTimerId++;
    timer->fListener = listener;
    timer->fInterval = std::max<uint32_t>(intervalMs, 1);
    timer->fDue = Now() + timer->fInterval;
    timer->fRepeat = repeat != 0;
    *timerId = timer->fId;
    fTimers.push_back(std::move(timer));
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::StopTimer(uint32_t timerId)
{
    for (auto& t : fTimers)
        if (t->fId == timerId && !t->fDead) {
            t->fDead = true;
            Collect();
            return kSkarvSuccess;
        }
    return kSkarvInvalidArgument;
}

void CSkarvImpl::Cycle(uint64_t timeoutMs, bool allowIdle)
{
    Collect();
    const uint64_t now = Now();
    uint64_t wait = timeoutMs;
    for (auto& t : fTimers)
        if (!t->fDead)
            wait = std::min(wait, t->fDue > now ? t->fDue - now : 0);
    if (allowIdle && fRunBehavior)
        wait = std::min(wait, fIdlePending ? 0 : (fNextIdle > now ? fNextIdle - now : 0));
    if (!fQueue.empty() || !fPosted.empty())
        wait = 0;
    std::vector<CInputEvent> incoming;
    fBackend->WaitEvents(wait, incoming);
    for (const CInputEvent& e : incoming)
        fQueue.push_back(e);

    while (!fQueue.empty()) {
        const CInputEvent event = fQueue.front();
        fQueue.pop_front();
        Dispatch(event);
        Collect();
    }
    while (!fPosted.empty()) {
        const auto [message, value] = fPosted.front();
        fPosted.pop_front();
        if (fRunBehavior)
            Report(fRunBehavior->PostedMessage(message, value));
    }
    // Timers in due order; one firing may start or stop others.
    for (;;) {
        CTimer* due = nullptr;
        for (auto& t : fTimers)
            if (!t->fDead && t->fDue <= Now() && (!due || t->fDue < due->fDue))
                due = t.get();
        if (!due)
            break;
        if (due->fRepeat)
            due->fDue += due->fInterval * std::max<uint64_t>(1, (Now() - due->fDue) / due->fInterval + 1);
        else
            due->fDead = true;
        fIdleStreak = 0;
        {
            CBusyScope busy(due->fBusy);
            Report(due->fListener->TimerFired(due->fId));
        }
        Collect();
    }
    if (allowIdle && fRunBehavior && (fIdlePending || Now() >= fNextIdle)) {
        fIdlePending = false;
        uint64_t delay = 10000;
        const uint32_t code = fRunBehavior->Idle(&delay);
        Report(code);
        fNextIdle = Now() + std::min<uint64_t>(delay, 24ull * 3600 * 1000);
    }
    if (fMenusDirty)
        RefreshMenus();
    PaintDirty();
    UpdateCursor();
    Collect();
}

bool CSkarvImpl::NestedIdle()
{
    // A handler that keeps answering true without giving the loop anything to do
    // would spin for ever: after a while it counts as having given up.
    if (!fIdleHandler || ++fIdleStreak > kMaxIdleStreak)
        return false;
    return fIdleHandler->NestedLoopIdle(fNestDepth);
}

bool CSkarvImpl::NestedLoop(const std::function<bool()>& done)
{
    ++fNestDepth;
    fIdleStreak = 0;
    bool ok = true;
    while (!done()) {
        if (fBackend->IsHeadless() && fQueue.empty() && fPosted.empty()) {
            bool due = false;
            for (auto& t : fTimers)
                due = due || (!t->fDead && t->fDue <= Now());
            if (!due && !NestedIdle()) {
                ok = false;
                break;
            }
        }
        Cycle(kMaxWaitMs, true);
    }
    --fNestDepth;
    return ok;
}

// ---------------------------------------------------------------- drawing

void CSkarvImpl::PaintDirty()
{
    std::vector<CWindowImpl*> windows = fWindows;
    for (CWindowImpl* w : windows)
        if (!w->fClosed && (!w->fDirty.IsEmpty() || w->fMenuBarDirty))
            PaintWindow(w);
}

void CSkarvImpl::PaintWindow(CWindowImpl* window)
{
    CBusyScope busy(window->fBusy);
    if (window->fMenuBarDirty && window->HasMenuBar())
        PaintMenuBar(window);
    window->fMenuBarDirty = false;
    CRegion area = window->fDirty;
    window->fDirty.Clear();
    if (!area.IsEmpty()) {
        PixelSurface surface = window->Surface();
        for (const TIntRect& r : area.Rects())
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::fill(PixelSurface_Row(surface, y) + r.left, PixelSurface_Row(surface, y) + r.right, 0xFFD4D0C8u);
        if (window->fInternal) {
            window->fInternal->Paint(surface);
        } else if (window->fContentView) {
            CDrawTools tools;
            tools.SetSurface(surface);
            tools.SetClip(area.Rects());
            if (fRunBehavior)
                Report(fRunBehavior->BeginDraw(&tools));
            PaintViewTree(window->fContentView, tools, area);
            tools.SetClip(area.Rects());
            if (fRunBehavior)
                Report(fRunBehavior->EndDraw(&tools));
        }
        window->fLastPainted = area.Rects();
    }
    if (window->fNative)
        fBackend->Present(window->fNative, window->MenuSurface(), window->Surface());
}

void CSkarvImpl::PaintViewTree(CViewImpl* view, CDrawTools& tools, const CRegion& area)
{
    if (view->fDead)
        return;
    const CRegion part = area.Intersect(view->VisibleRect());
    if (part.IsEmpty())
        return;
    CBusyScope busy(view->fBusy);
    if (view->fBehavior) {
        tools.SetClip(part.Rects());
        Report(view->fBehavior->Draw(&tools));
    }
    const std::vector<CViewImpl*> children = view->fChildren;
    for (CViewImpl* child : children)
        if (std::find(view->fChildren.begin(), view->fChildren.end(), child) != view->fChildren.end())
            PaintViewTree(child, tools, part);
    if (view->fBehavior && !view->fDead) {
        tools.SetClip(part.Rects());
        Report(view->fBehavior->DrawOverlay(&tools));
    }
}

uint32_t CSkarvImpl::DrawView(IView* view, IDrawTools* tools)
{
    CViewImpl* v = FindView(view);
    if (!v || !tools)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("DrawView", v->fName); code != kSkarvSuccess)
        return code;
    // Draws the view and its subviews through the caller's tools.
    std::function<void(CViewImpl*)> draw = [&](CViewImpl* node) {
        if (node->fDead)
            return;
        CBusyScope busy(node->fBusy);
        if (node->fBehavior)
            node->fBehavior->Draw(tools);
        const std::vector<CViewImpl*> children = node->fChildren;
        for (CViewImpl* child : children)
            draw(child);
        if (node->fBehavior && !node->fDead)
            node->fBehavior->DrawOverlay(tools);
    };
    draw(v);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::InvalidateRect(IView* view, TIntRect rect)
{
    CViewImpl* v = FindView(view);
    if (!v)
        return kSkarvInvalidArgument;
    if (uint32_t code = Enter("InvalidateRect", v->fName + " " + RectText(rect)); code != kSkarvSuccess)
        return code;
    if (v->fWindow && !v->fDead)
        v->fWindow->Invalidate(IntersectRects(rect, v->VisibleRect()));
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- views and windows

IView* CSkarvImpl::CreateView(IViewCreator* creator, IView* parent, const char* name, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    std::string viewName = name ? std::string(name, strnlen(name, 255)) : std::string();
    out = Enter("CreateView", viewName);
    if (out != kSkarvSuccess)
        return nullptr;
    CViewImpl* p = FindView(parent);
    if (!creator || !p || p->fDead) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    CViewImpl* view = NewView(p->fWindow, p, viewName);
    uint32_t code = kSkarvLogicError;
    IViewBehavior* behavior = creator->CreateBehavior(view, &code);
    if (code != kSkarvSuccess) {
        delete behavior;
        DestroyView(view);
        out = code;
        return nullptr;
    }
    view->fBehavior = behavior;
    out = kSkarvSuccess;
    return view;
}

uint32_t CSkarvImpl::CreateWindowOf(EWindowKind kind,
                                    const std::function<IWindowBehaviorBase*(CWindowImpl*, uint32_t*)>& create,
                                    CWindowImpl** made)
{
    *made = nullptr;
    // New windows open staggered on the main monitor until their owner places them.
    TScreenInfo screens{};
    GetScreenInfo(&screens);
    const TIntRect usable = screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, 31)].fUsable;
    const int32_t step = int32_t(fWindows.size() % 8) * 30;
    const TIntRect content{usable.left + 80 + step, usable.top + 80 + step, usable.left + 80 + step + 640,
                           usable.top + 80 + step + 480};
    auto* w = new CWindowImpl(*this, kind, content);
    w->fContentView = NewView(w, nullptr, "content");
    w->fContentView->fState.fFrame = {0, 0, content.right - content.left, content.bottom - content.top};
    fWindows.insert(fWindows.begin(), w);
    uint32_t code = kSkarvLogicError;
    IWindowBehaviorBase* behavior = nullptr;
    {
        CBusyScope busy(w->fBusy);
        behavior = create(w, &code);
    }
    if (code == kSkarvSuccess && !behavior)
        code = kSkarvOutOfMemory;
    if (code != kSkarvSuccess) {
        delete behavior;
        CloseWindow(w);
        return code;
    }
    w->fBehavior = behavior;
    if (!w->fClosed) {
        w->fNative = fBackend->CreateWindow(w, w->fContent, true);
        fBackend->SetTitle(w->fNative, FromBuffer(w->fState.fTitle, 1024));
        fBackend->SetSizeLimits(w->fNative, w->fState.fMinWidth, w->fState.fMinHeight, w->fState.fMaxWidth,
                                w->fState.fMaxHeight);
        w->fShown = true;
        w->Invalidate({0, 0, w->fContent.right - w->fContent.left, w->fContent.bottom - w->fContent.top});
    }
    fMenusDirty = true;
    *made = w;
    return kSkarvSuccess;
}

// The common path of the three non-modal window kinds: log, check, create, answer.
template <class Creator>
uint32_t CSkarvImpl::CreateWindowThrough(const char* operation, const std::string& arguments, EWindowKind kind,
                                         Creator* creator, uint32_t* result)
{
    uint32_t code = Enter(operation, arguments);
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    CWindowImpl* w = nullptr;
    if (code == kSkarvSuccess)
        code = CreateWindowOf(
            kind, [&](CWindowImpl* win, uint32_t* r) { return creator->Create(win, r); }, &w);
    if (result)
        *result = code;
    return code;
}

uint32_t CSkarvImpl::CreateDocumentWindow(IDocumentWindowCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result)
{
    return CreateWindowThrough("CreateDocumentWindow", std::to_string(style) + " " + std::to_string(flag),
                               EWindowKind::kDocument, creator, result);
}

uint32_t CSkarvImpl::CreateModelessDialog(IModelessDialogCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result)
{
    return CreateWindowThrough("CreateModelessDialog", std::to_string(style) + " " + std::to_string(flag),
                               EWindowKind::kModeless, creator, result);
}

uint32_t CSkarvImpl::CreateFloatingWindow(IFloatingWindowCreator* creator, uint32_t style, uint32_t* result)
{
    return CreateWindowThrough("CreateFloatingWindow", std::to_string(style), EWindowKind::kFloating, creator, result);
}

uint32_t CSkarvImpl::RunModalDialog(IModalDialogCreator* creator, uint64_t parent, uint32_t flag, int32_t value,
                                    uint32_t* result)
{
    uint32_t code = Enter("RunModalDialog", std::to_string(flag) + " " + std::to_string(value));
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    CWindowImpl* w = nullptr;
    if (code == kSkarvSuccess)
        code = CreateWindowOf(
            EWindowKind::kModal,
            [&](CWindowImpl* win, uint32_t* r) {
                win->fAppModal = true;
                win->fParentValue = parent;
                return creator->Create(win, r);
            },
            &w);
    if (code == kSkarvSuccess) {
        {
            CBusyScope busy(w->fBusy); // kept until the loop has seen it close
            if (!NestedLoop([w] { return w->fClosed; })) {
                // Headless input ran out while the dialog was up: fail rather than wait.
                Enter("RunModalDialog.Unanswered");
                CloseWindow(w);
                code = kSkarvIllegalCallSequence;
            }
        }
        Collect();
    }
    if (result)
        *result = code;
    return code;
}

uint32_t CSkarvImpl::OpenModalDialog(IModalDialogCreator* creator, uint32_t* result)
{
    uint32_t code = Enter("OpenModalDialog");
    if (code == kSkarvSuccess && !creator)
        code = kSkarvInvalidArgument;
    CWindowImpl* w = nullptr;
    if (code == kSkarvSuccess)
        code = CreateWindowOf(
            EWindowKind::kModal,
            [&](CWindowImpl* win, uint32_t* r) {
                win->fAppModal = true;
                return creator->Create(win, r);
            },
            &w);
    if (result)
        *result = code;
    return code;
}

namespace {

template <class TKind, class TGetter>
uint32_t EnumerateKind(const std::vector<CWindowImpl*>& windows, EWindowKind kind, TGetter* getter, bool all)
{
    if (!getter)
        return kSkarvInvalidArgument;
    std::vector<TKind*> list;
    for (CWindowImpl* w : windows)
        if (!w->fClosed && w->fKind != EWindowKind::kInternal && (all || w->fKind == kind))
            list.push_back(static_cast<TKind*>(w));
    if (list.empty())
        return kSkarvSuccess;
    return getter->Collect(list.data(), uint32_t(list.size()));
}

} // namespace

uint32_t CSkarvImpl::EnumerateWindows(IWindowGetter* getter)
{
    return EnumerateKind<IWindow>(fWindows, EWindowKind::kDocument, getter, true);
}

uint32_t CSkarvImpl::EnumerateDocumentWindows(IDocumentWindowGetter* getter)
{
    return EnumerateKind<IDocumentWindow>(fWindows, EWindowKind::kDocument, getter, false);
}

uint32_t CSkarvImpl::EnumerateModelessDialogs(IModelessDialogGetter* getter)
{
    return EnumerateKind<IModelessDialog>(fWindows, EWindowKind::kModeless, getter, false);
}

uint32_t CSkarvImpl::EnumerateModalDialogs(IModalDialogGetter* getter)
{
    return EnumerateKind<IModalDialog>(fWindows, EWindowKind::kModal, getter, false);
}

uint32_t CSkarvImpl::EnumerateFloatingWindows(IFloatingWindowGetter* getter)
{
    return EnumerateKind<IFloatingWindow>(fWindows, EWindowKind::kFloating, getter, false);
}

uint32_t CSkarvImpl::GetScreenInfo(TScreenInfo* info)
{
    if (!info)
        return kSkarvInvalidArgument;
    if (fScreensSet)
        *info = fScreens;
    else {
        *info = {};
        fBackend->GetScreens(*info);
    }
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- input

CWindowImpl* CSkarvImpl::TopModal() const
{
    for (CWindowImpl* w : fWindows)
        if (w->fAppModal)
            return w;
    return nullptr;
}

CWindowImpl* CSkarvImpl::ActiveWindow() const { return fWindows.empty() ? nullptr : fWindows.front(); }

bool CSkarvImpl::InputAllowed(CWindowImpl* window) const
{
    if (!window || window->fClosed)
        return false;
    // While a modal window is up only it (and what was opened above it) takes input.
    for (CWindowImpl* w : fWindows) {
        if (w == window)
            return true;
        if (w->fAppModal)
            return false;
    }
    return false;
}

TMouseEvent CSkarvImpl::MakeMouseEvent(uint32_t kind, const CInputEvent& event, CWindowImpl* window) const
{
    TMouseEvent e{};
    e.fKind = kind;
    e.fClickCount = event.fClicks;
    e.fTime = fEventTime;
    e.fButton = event.fButton;
    e.fX = event.fX;
    e.fY = event.fY;
    e.fModifiers = fModifiers;
    e.fGlobalX = event.fX + (window ? window->fContent.left : 0);
    e.fGlobalY = event.fY + (window ? window->fContent.top : 0);
    return e;
}

TMouseMotionEvent CSkarvImpl::MakeMotion(uint32_t code, CWindowImpl* window) const
{
    TMouseMotionEvent m{};
    m.fKind = kEventMouseMoved;
    m.fCode = code;
    m.fState.fButtons = fButtons;
    m.fState.fX = fPointerX - (window ? window->fContent.left : 0);
    m.fState.fY = fPointerY - (window ? window->fContent.top : 0);
    m.fState.fModifiers = fModifiers;
    m.fState.fClickCount = fClickCount;
    m.fState.fTime = fEventTime;
    return m;
}

CViewImpl* CSkarvImpl::HitTest(CWindowImpl* window, int32_t x, int32_t y)
{
    if (!window || !window->fContentView)
        return nullptr;
    // Depth first, a view before its subviews; the last hit is the innermost view.
    CViewImpl* hit = nullptr;
    std::function<void(CViewImpl*)> visit = [&](CViewImpl* v) {
        if (v->fDead || !RectContains(v->fState.fFrame, x, y))
            return;
        for (const TIntRect& r : v->MouseRects())
            if (RectContains(r, x, y)) {
                hit = v;
                break;
            }
        const std::vector<CViewImpl*> children = v->fChildren;
        for (CViewImpl* child : children)
            visit(child);
    };
    visit(window->fContentView);
    if (hit && !hit->Enabled())
        return nullptr; // a disabled view takes no input
    return hit;
}

void CSkarvImpl::Dispatch(const CInputEvent& event)
{
    CWindowImpl* w = event.fWindow;
    if (w && w->fClosed)
        return;
    CBusy none;
    CBusyScope busy(w ? w->fBusy : none);
    fIdleStreak = 0;
    fEventTime = Now();
    if (w && (event.fType == CInputEvent::kMouseDown || event.fType == CInputEvent::kMouseUp ||
              event.fType == CInputEvent::kMouseMove || event.fType == CInputEvent::kWheel)) {
        fPointerX = w->fContent.left + event.fX;
        fPointerY = w->fContent.top + event.fY;
        fPointerWindow = w;
    }
    // Input events carry the modifiers held at the time.
    if (event.fType == CInputEvent::kMouseDown || event.fType == CInputEvent::kMouseUp ||
        event.fType == CInputEvent::kMouseMove || event.fType == CInputEvent::kWheel ||
        event.fType == CInputEvent::kKeyDown || event.fType == CInputEvent::kKeyUp)
        ModifiersChanged(event.fModifiers);

    switch (event.fType) {
    case CInputEvent::kModifiers:
        ModifiersChanged(event.fModifiers);
        break;
    case CInputEvent::kMouseDown:
    case CInputEvent::kMouseUp:
    case CInputEvent::kMouseMove:
    case CInputEvent::kWheel:
        MouseEventToView(event);
        break;
    case CInputEvent::kKeyDown:
    case CInputEvent::kKeyUp:
        KeyEventToWindow(event);
        break;
    case CInputEvent::kCloseRequest:
        if (w && InputAllowed(w)) {
            if (w->fInternal) {
                w->fInternal->Key(CInputEvent{CInputEvent::kKeyDown, w, 0, 0, 0, 0, kKeyEscape});
            } else if (w->fBehavior) {
                CBusyScope busy(w->fBusy);
                Report(w->fBehavior->WindowCloseRequest(kCloseByUser));
            }
        }
        break;
    case CInputEvent::kQuitRequest:
        if (fRunBehavior && !TopModal())
            Report(fRunBehavior->QuitRequested());
        break;
    case CInputEvent::kActivate:
    case CInputEvent::kDeactivate:
        fActive = event.fType == CInputEvent::kActivate;
        if (fRunBehavior)
            Report(fRunBehavior->ActivationChanged(fActive ? 1 : 2));
        break;
    case CInputEvent::kResize:
        if (w && event.fWidth > 0 && event.fHeight > 0) {
            w->SetContentRect(
                {w->fContent.left, w->fContent.top, w->fContent.left + event.fWidth, w->fContent.top + event.fHeight});
            if (w->fBehavior) {
                CBusyScope busy(w->fBusy);
                const TIntPoint size{event.fWidth, event.fHeight};
                Report(w->fBehavior->WindowResized(nullptr, &size));
            }
        }
        break;
    case CInputEvent::kMoved:
    case CInputEvent::kZoomed:
        if (w) {
            // The user moved or zoomed the window: the state follows, the owner hears of it.
            if (event.fType == CInputEvent::kMoved) {
                const int32_t width = w->fContent.right - w->fContent.left;
                const int32_t height = w->fContent.bottom - w->fContent.top;
                w->fContent = {event.fX, event.fY, event.fX + width, event.fY + height};
            } else {
                w->fState.fPlacement.fZoomed = event.fCode;
            }
            w->GetFrame(&w->fState.fPlacement.fFrame);
            if (w->fBehavior) {
                const TWindowPlacement placement = w->fState.fPlacement;
                Report(w->fBehavior->WindowPlacementChanged(nullptr, &placement));
            }
        }
        break;
    case CInputEvent::kMenuCommand:
        if (w && InputAllowed(w))
            DispatchCommand(w, event.fCode, fModifiers);
        break;
    case CInputEvent::kExpose:
        if (w)
            w->Invalidate({0, 0, w->fContent.right - w->fContent.left, w->fContent.bottom - w->fContent.top}),
                w->fMenuBarDirty = true;
        break;
    }
}

void CSkarvImpl::MouseEventToView(const CInputEvent& event)
{
    CWindowImpl* w = event.fWindow;
    if (event.fType == CInputEvent::kMouseDown)
        fButtons |= ButtonBit(event.fButton);
    else if (event.fType == CInputEvent::kMouseUp)
        fButtons &= ~ButtonBit(event.fButton);

    // A capture takes every mouse event, whatever the window.
    if (fCapture) {
        IMouseCapture* capture = fCapture;
        CBusyScope busy(fCaptureBusy);
        switch (event.fType) {
        case CInputEvent::kMouseDown:
        case CInputEvent::kMouseUp: {
            const bool doubleClick = event.fType == CInputEvent::kMouseDown && event.fClicks == 2;
            const TMouseEvent e = MakeMouseEvent(event.fType == CInputEvent::kMouseUp ? kEventMouseUp
                                                 : doubleClick                        ? kEventMouseDoubleClick
                                                                                      : kEventMouseDown,
                                                 event, fCaptureWindow);
            if (doubleClick)
                Report(capture->MouseEvent(&e));
            else
                Report(capture->ButtonEvent(&e));
            if (fCapture == capture && event.fType == CInputEvent::kMouseUp && fButtons == 0)
                EndCapture();
            break;
        }
        case CInputEvent::kMouseMove: {
            const TMouseMotionEvent m = MakeMotion(kMouseMovedHover, fCaptureWindow);
            Report(capture->MouseMoved(&m));
            break;
        }
        case CInputEvent::kWheel: {
            TWheelEvent e{};
            e.fUnit = kWheelUnitLines;
            e.fDeltaY = event.fDelta;
            e.fX = event.fX;
            e.fY = event.fY;
            e.fModifiers = fModifiers;
            uint32_t handled = 0;
            Report(capture->MouseWheel(&e, &handled));
            break;
        }
        default:
            break;
        }
        return;
    }

    if (!w)
        return;
    if (!InputAllowed(w)) {
        if (event.fType == CInputEvent::kMouseDown) {
            // A press outside an open popup menu dismisses it; elsewhere it only beeps.
            CWindowImpl* modal = TopModal();
            if (modal && modal->fInternal && modal->fInternal->fDismissOutside)
                modal->fInternal->fDone = true;
            else
                fBackend->Beep();
        }
        return;
    }
    if (w->fInternal) {
        w->fInternal->Mouse(event);
        return;
    }
    switch (event.fType) {
    case CInputEvent::kMouseDown: {
        if (fWindows.front() != w)
            w->BringToFront();
        if (w->HasMenuBar() && event.fY < 0) {
            ChooseFromMenuBar(w, event.fX);
            return;
        }
        fClickCount = event.fClicks;
        CViewImpl* target = HitTest(w, event.fX, event.fY);
        fPressTarget = target;
        if (target && target->fBehavior) {
            const TMouseEvent e =
                MakeMouseEvent(event.fClicks == 2 ? kEventMouseDoubleClick : kEventMouseDown, event, w);
            uint32_t handled = 0;
            CBusyScope busy(target->fBusy);
            Report(target->fBehavior->MouseEvent(&e, &handled));
        }
        break;
    }
    case CInputEvent::kMouseUp: {
        CViewImpl* target = HitTest(w, event.fX, event.fY);
        fPressTarget = nullptr;
        if (target && target->fBehavior && !target->fDead) {
            const TMouseEvent e = MakeMouseEvent(kEventMouseUp, event, w);
            uint32_t handled = 0;
            CBusyScope busy(target->fBusy);
            Report(target->fBehavior->MouseEvent(&e, &handled));
        }
        break;
    }
    case CInputEvent::kMouseMove:
        Hover(w, event.fX, event.fY, fModifiers);
        break;
    case CInputEvent::kWheel: {
        TWheelEvent e{};
        e.fUnit = kWheelUnitLines;
        e.fDeltaY = event.fDelta;
        e.fX = event.fX;
        e.fY = event.fY;
        e.fModifiers = fModifiers;
        // Offered to the view under the pointer, then to its ancestors until one takes it.
        for (CViewImpl* v = HitTest(w, event.fX, event.fY); v; v = v->fParent) {
            if (v->fDead || !v->fBehavior)
                continue;
            uint32_t handled = 0;
            CBusyScope busy(v->fBusy);
            Report(v->fBehavior->MouseWheel(&e, &handled));
            if (handled)
                break;
        }
        break;
    }
    default:
        break;
    }
}

void CSkarvImpl::Hover(CWindowImpl* window, int32_t x, int32_t y, uint32_t modifiers)
{
    (void)modifiers;
    CViewImpl* target = HitTest(window, x, y);
    if (target != fHover) {
        CViewImpl* old = fHover;
        fHover = target;
        if (old && !old->fDead && old->fBehavior) {
            CBusyScope busy(old->fBusy);
            old->fMouseInside = false;
            Report(old->fBehavior->MouseOverChanged(0));
        }
        if (target && !target->fDead && target->fBehavior && fHover == target) {
            CBusyScope busy(target->fBusy);
            target->fMouseInside = true;
            Report(target->fBehavior->MouseOverChanged(1));
        }
    }
    if (fHover && !fHover->fDead && fHover->fBehavior) {
        const TMouseMotionEvent m = MakeMotion(kMouseMovedHover, window);
        uint32_t handled = 0;
        CBusyScope busy(fHover->fBusy);
        Report(fHover->fBehavior->MouseMoved(&m, kMouseMovedHover, &handled));
    }
}

void CSkarvImpl::ModifiersChanged(uint32_t modifiers)
{
    modifiers &= kModifierShift | kModifierAlt | kModifierControl | kModifierMeta;
    if (modifiers == fModifiers)
        return;
    const uint32_t previous = fModifiers;
    fModifiers = modifiers;
    const std::vector<IModifierKeyListener*> listeners = fModifierListeners;
    for (IModifierKeyListener* l : listeners)
        if (std::find(fModifierListeners.begin(), fModifierListeners.end(), l) != fModifierListeners.end())
            Report(l->ModifiersChanged(modifiers));
    if (fCapture) {
        const TMouseMotionEvent m = MakeMotion(kMouseMovedHover, fCaptureWindow);
        TModifierChange change{kEventModifiersChanged, previous, modifiers, 0};
        CBusyScope busy(fCaptureBusy);
        Report(fCapture->ModifiersChanged(&m, &change));
    }
    // Released modifiers end bindings that name only modifiers.
    for (size_t i = 0; i < fKeyUps.size();) {
        const CKeyUpBinding b = fKeyUps[i];
        if (b.fKey.fCode == 0 && (b.fKey.fModifiers & ~modifiers)) {
            fKeyUps.erase(fKeyUps.begin() + long(i));
            Report(b.fCallback->OnKeyUp(&b.fKey, 0));
        } else {
            ++i;
        }
    }
}

void CSkarvImpl::KeyEventToWindow(const CInputEvent& event)
{
    CWindowImpl* w = event.fWindow ? event.fWindow : ActiveWindow();
    TKeyEvent key{};
    key.fKind = event.fType == CInputEvent::kKeyDown ? kEventKeyDown : kEventKeyUp;
    key.fTime = fEventTime;
    key.fKey.fCode = event.fCode;
    key.fKey.fModifiers = fModifiers;
    key.fKey.fKeypad = event.fKeypad;

    if (event.fType == CInputEvent::kKeyUp) {
        for (size_t i = 0; i < fKeyUps.size(); ++i) {
            const CKeyUpBinding b = fKeyUps[i];
            if (b.fKey.fCode != 0 && b.fKey.fCode == event.fCode) {
                fKeyUps.erase(fKeyUps.begin() + long(i));
                Report(b.fCallback->OnKeyUp(&b.fKey, 0));
                break;
            }
        }
        return;
    }
    if (fCapture) {
        uint32_t answer = kCaptureKeyNotHandled;
        {
            CBusyScope busy(fCaptureBusy);
            Report(fCapture->KeyEvent(&key, &answer));
        }
        if (answer == kCaptureKeyHandled)
            return;
    }
    if (!w || !InputAllowed(w)) {
        if (CWindowImpl* modal = TopModal())
            w = modal;
        else
            return;
    }
    if (w->fInternal) {
        w->fInternal->Key(event);
        return;
    }
    CBusyScope windowBusy(w->fBusy);
    if (CViewImpl* focus = w->fFocus; focus && !focus->fDead && focus->fBehavior && focus->Enabled()) {
        uint32_t handled = 0;
        CBusyScope busy(focus->fBusy);
        Report(focus->fBehavior->HandleKey(&key, &handled));
        if (handled)
            return;
    }
    if (w->fBehavior && !w->fClosed) {
        uint32_t handled = 0;
        Report(w->fBehavior->WindowKey(&key, &handled));
        if (handled)
            return;
    }
    if (w->fClosed)
        return;
    // Key equivalents of the window's menu bar.
    if (w->HasMenuBar() && (fModifiers & (kModifierControl | kModifierAlt))) {
        RefreshMenus();
        for (uint32_t index : w->fMenuBar.ShownMenus()) {
            for (const TMenuItem& item : w->fMenuBar.ShownItems(index)) {
                if (!(item.fFlags & kMenuItemEnabled) || !item.fKey.fText[0] || !item.fCommandId)
                    continue;
                TKeySpec spec{};
                std::memcpy(&spec, &item.fKey, sizeof(item.fKey));
                uint32_t matches = 0;
                KeyEventMatches(&key, &key.fKey, &spec, &matches);
                if (matches) {
                    DispatchCommand(w, item.fCommandId, fModifiers);
                    return;
                }
            }
        }
    }
    // Tab moves the focus along the window's focus order.
    if (event.fCode == kKeyTab && !w->fFocusOrder.empty()) {
        const auto& order = w->fFocusOrder;
        auto it = std::find(order.begin(), order.end(), w->fFocus);
        long index = it == order.end() ? -1 : long(it - order.begin());
        const long n = long(order.size());
        for (long step = 0; step < n; ++step) {
            index = (fModifiers & kModifierShift) ? (index <= 0 ? n - 1 : index - 1) : (index + 1) % n;
            CViewImpl* next = order[size_t(index)];
            if (!next->fDead && next->Enabled()) {
                w->SetFocusView(next);
                break;
            }
        }
    }
}

bool CSkarvImpl::DispatchCommand(CWindowImpl* window, uint32_t command, uint32_t modifiers)
{
    Enter("Command", std::to_string(command));
    TCommandEvent event{};
    event.fKind = kEventCommand;
    event.fCommand = command;
    event.fModifiers = modifiers;
    event.fValue = fEventTime;
    if (window && !window->fClosed) {
        CBusyScope windowBusy(window->fBusy);
        for (CViewImpl* v = window->fFocus; v; v = v->fParent) {
            if (v->fDead || !v->fBehavior)
                continue;
            uint32_t handled = 0;
            CBusyScope busy(v->fBusy);
            Report(v->fBehavior->HandleCommand(&event, &handled));
            if (handled)
                return true;
        }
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
    if (command == kCommandQuit && fRunBehavior) {
        Report(fRunBehavior->QuitRequested());
        return true;
    }
    return false;
}

void CSkarvImpl::RefreshMenus()
{
    fMenusDirty = false;
    const std::vector<CWindowImpl*> windows = fWindows;
    for (CWindowImpl* w : windows) {
        if (w->fClosed || !w->HasMenuBar())
            continue;
        CBusyScope busy(w->fBusy);
        if (fRunBehavior)
            Report(fRunBehavior->UpdateMenus(&w->fMenuBar));
        if (w->fBehavior && !w->fClosed)
            Report(w->fBehavior->WindowUpdateMenus(&w->fMenuBar));
        w->fMenuBarDirty = true;
    }
}

uint32_t CSkarvImpl::UpdateMenus()
{
    if (uint32_t code = Enter("UpdateMenus"); code != kSkarvSuccess)
        return code;
    fMenusDirty = true;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetEventState(TEventState* state, IWindow* window)
{
    if (!state)
        return kSkarvInvalidArgument;
    CWindowImpl* w = nullptr;
    if (window) {
        w = FindWindow(window);
        if (!w)
            return kSkarvInvalidArgument;
    }
    *state = MakeMotion(0, w).fState;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetCurrentEventValue(uint64_t* value)
{
    if (!value)
        return kSkarvInvalidArgument;
    *value = fEventTime;
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- capture and tracking

uint32_t CSkarvImpl::BeginMouseCapture(IMouseCapture* capture, IWindow* window, IView* view)
{
    if (uint32_t code = Enter("BeginMouseCapture"); code != kSkarvSuccess)
        return code;
    CWindowImpl* w = FindWindow(window);
    if (!capture || !w || !FindView(view))
        return kSkarvInvalidArgument;
    EndCapture(); // one capture at a time
    fCapture = capture;
    fCaptureWindow = w;
    return kSkarvSuccess;
}

void CSkarvImpl::EndCapture()
{
    if (!fCapture)
        return;
    fDeadCaptures.push_back(fCapture);
    fCapture = nullptr;
    fCaptureWindow = nullptr;
    Collect();
}

uint32_t CSkarvImpl::EndMouseCapture()
{
    if (uint32_t code = Enter("EndMouseCapture"); code != kSkarvSuccess)
        return code;
    EndCapture();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::IsMouseCaptured(uint32_t* captured)
{
    if (!captured)
        return kSkarvInvalidArgument;
    *captured = fCapture ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::TrackMouseDown(IWindow* window, const TMouseEvent* event, uint32_t* answer)
{
    if (uint32_t code = Enter("TrackMouseDown"); code != kSkarvSuccess)
        return code;
    CWindowImpl* w = FindWindow(window);
    if (!w || !event || !answer)
        return kSkarvInvalidArgument;
    *answer = kTrackNone;
    if (fButtons == 0)
        return kSkarvSuccess;
    ++fNestDepth;
    fIdleStreak = 0;
    // Follows the press: moving past the threshold makes it a drag (the move stays
    // queued for whoever takes over), a release makes it a click.
    for (;;) {
        if (fQueue.empty()) {
            if (fBackend->IsHeadless()) {
                if (!NestedIdle())
                    break;
                continue;
            }
            std::vector<CInputEvent> incoming;
            fBackend->WaitEvents(kMaxWaitMs, incoming);
            fQueue.insert(fQueue.end(), incoming.begin(), incoming.end());
            continue;
        }
        const CInputEvent next = fQueue.front();
        if (next.fType == CInputEvent::kMouseMove && next.fWindow == w) {
            if (std::abs(next.fX - event->fX) >= kDragThreshold || std::abs(next.fY - event->fY) >= kDragThreshold) {
                *answer = (next.fModifiers & kModifierControl) ? kTrackDragCopy : kTrackDrag;
                break;
            }
            fQueue.pop_front();
            fPointerX = w->fContent.left + next.fX;
            fPointerY = w->fContent.top + next.fY;
            continue;
        }
        if (next.fType == CInputEvent::kMouseUp) {
            fQueue.pop_front();
            fButtons &= ~ButtonBit(next.fButton);
            fPointerX = w->fContent.left + next.fX;
            fPointerY = w->fContent.top + next.fY;
            *answer = kTrackClick;
            break;
        }
        if (next.fType == CInputEvent::kMouseDown)
            break;
        fQueue.pop_front();
        Dispatch(next);
        Collect();
        if (w->fClosed)
            break;
    }
    --fNestDepth;
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- keys

uint32_t CSkarvImpl::AddModifierKeyListener(IModifierKeyListener* listener)
{
    if (!listener)
        return kSkarvInvalidArgument;
    if (std::find(fModifierListeners.begin(), fModifierListeners.end(), listener) == fModifierListeners.end())
        fModifierListeners.push_back(listener);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::RemoveModifierKeyListener(IModifierKeyListener* listener)
{
    auto it = std::find(fModifierListeners.begin(), fModifierListeners.end(), listener);
    if (it == fModifierListeners.end())
        return kSkarvInvalidArgument;
    fModifierListeners.erase(it);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::RegisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback)
{
    if (!combination || !callback)
        return kSkarvInvalidArgument;
    fKeyUps.push_back({*combination, callback});
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::UnregisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback)
{
    if (!combination || !callback)
        return kSkarvInvalidArgument;
    for (size_t i = 0; i < fKeyUps.size(); ++i) {
        uint32_t equal = 0;
        KeySpecsEqual(&fKeyUps[i].fKey, combination, &equal);
        if (fKeyUps[i].fCallback == callback && equal) {
            fKeyUps.erase(fKeyUps.begin() + long(i));
            break;
        }
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetModifierMask(const uint32_t* modifierId, uint32_t* mask)
{
    if (!modifierId || !mask)
        return kSkarvInvalidArgument;
    switch (*modifierId) {
    case kModifierIdNone:
        *mask = 0;
        break;
    case kModifierIdCommand:
        *mask = kModifierControl;
        break;
    case kModifierIdCommandShift:
        *mask = kModifierControl | kModifierShift;
        break;
    case kModifierIdCommandAlt:
        *mask = kModifierControl | kModifierAlt;
        break;
    case kModifierIdShift:
        *mask = kModifierShift;
        break;
    default:
        return kSkarvInvalidArgument;
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::KeySpecsEqual(const TKeyRecord* a, const TKeyRecord* b, uint32_t* equal)
{
    if (!a || !b || !equal)
        return kSkarvInvalidArgument;
    *equal = (a->fCode == b->fCode && a->fModifiers == b->fModifiers && a->fKeypad == b->fKeypad) ? 1 : 0;
    return kSkarvSuccess;
}

namespace {

uint32_t FoldCase(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

} // namespace

uint32_t CSkarvImpl::KeyEventMatches(const TKeyEvent* event, const TKeyRecord* key, const TKeySpec* spec,
                                     uint32_t* matches)
{
    if (!event || !spec || !matches)
        return kSkarvInvalidArgument;
    if (!key)
        key = &event->fKey;
    *matches = 0;
    // The key spec names one code point: one unit or a surrogate pair.
    uint32_t code = spec->fText[0];
    if (code >= 0xD800 && code < 0xDC00 && spec->fText[1] >= 0xDC00 && spec->fText[1] < 0xE000)
        code = 0x10000 + ((code - 0xD800) << 10) + (spec->fText[1] - 0xDC00);
    if (code == 0)
        return kSkarvSuccess;
    if (FoldCase(code) != FoldCase(key->fCode))
        return kSkarvSuccess;
    if (spec->fKeypad && !key->fKeypad)
        return kSkarvSuccess;
    const uint32_t held = key->fModifiers & (kModifierShift | kModifierAlt | kModifierControl | kModifierMeta);
    if (spec->fMatchMode != 1 && held != spec->fMask)
        return kSkarvSuccess;
    *matches = 1;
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
    if (id != 0 && std::find(std::begin(kCursorIds), std::end(kCursorIds), id) == std::end(kCursorIds)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    void* memory = Skarv_New(sizeof(CCursorImpl));
    if (!memory) {
        out = kSkarvOutOfMemory;
        return nullptr;
    }
    return new (memory) CCursorImpl(id);
}

uint32_t CSkarvImpl::SetCursor(ICursor* cursor)
{
    uint32_t id = 0;
    if (cursor)
        cursor->GetId(&id);
    if (uint32_t code = Enter("SetCursor", std::to_string(id)); code != kSkarvSuccess)
        return code;
    fOverrideCursor = id;
    if (id) {
        fShownCursor = id;
        fBackend->SetCursor(id);
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::UpdateCursor()
{
    uint32_t id = fOverrideCursor;
    if (!id) {
        ICursor* cursor = nullptr;
        uint32_t result = kSkarvSuccess;
        if (fCapture) {
            const TMouseMotionEvent m = MakeMotion(kMouseMovedHover, fCaptureWindow);
            CBusyScope busy(fCaptureBusy);
            cursor = fCapture->GetCursor(&m, &result);
        } else if (fHover && !fHover->fDead && fHover->fBehavior) {
            const TMouseMotionEvent m = MakeMotion(kMouseMovedHover, fHover->fWindow);
            uint32_t handled = 0;
            CBusyScope busy(fHover->fBusy);
            cursor = fHover->fBehavior->GetCursor(&m, kMouseMovedHover, &handled, &result);
            if (!handled)
                cursor = nullptr;
        }
        // The cursor object stays its owner's; only its id is taken.
        if (cursor)
            cursor->GetId(&id);
    }
    if (id != fShownCursor) {
        fShownCursor = id;
        fBackend->SetCursor(id);
    }
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- clipboard

void CSkarvImpl::RecordClipboard(const std::u16string& text) { fBackend->SetClipboardText(text); }

uint32_t CSkarvImpl::SetClipboardData(const char16_t* const* formatNames, uint32_t count, IClipboardSupplier* supplier)
{
    if (uint32_t code = Enter("SetClipboardData", std::to_string(count)); code != kSkarvSuccess)
        return code;
    if (!supplier || (count && !formatNames) || count > 64)
        return kSkarvInvalidArgument;
    std::vector<std::u16string> formats;
    for (uint32_t i = 0; i < count; ++i)
        formats.push_back(formatNames[i] ? FromBuffer(formatNames[i], 64) : std::u16string());
    delete fClipboardSupplier;
    fClipboardSupplier = supplier;
    fClipboardFormats = formats;
    // Text goes to the system clipboard now; other formats stay in this process.
    if (std::find(formats.begin(), formats.end(), u"utxt") != formats.end()) {
        uint32_t result = kSkarvLogicError;
        IData* data = supplier->GetData(u"utxt", &result);
        uint64_t size = 0;
        if (data && result == kSkarvSuccess && data->IsValid() && data->GetSize(&size) == kSkarvSuccess &&
            size <= kMaxClipboardBytes) {
            std::u16string text(size / 2, u'\0');
            if (size / 2 == 0 || data->Read(0, (size / 2) * 2, text.data()) == kSkarvSuccess) {
                text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());
                RecordClipboard(text);
            }
        }
        delete data;
    } else {
        RecordClipboard(std::u16string());
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetClipboardData(const char* format, uint32_t* available)
{
    if (!format || !available)
        return kSkarvInvalidArgument;
    *available = 0;
    const std::string name(format, strnlen(format, 64));
    if (name == "utxt") {
        std::u16string text;
        *available = fBackend->GetClipboardText(text) && !text.empty() ? 1 : 0;
        return kSkarvSuccess;
    }
    const std::u16string wanted = ToU16(name);
    if (fClipboardSupplier &&
        std::find(fClipboardFormats.begin(), fClipboardFormats.end(), wanted) != fClipboardFormats.end())
        *available = 1;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length)
{
    if (!buffer || capacity == 0 || !length)
        return kSkarvInvalidArgument;
    std::u16string text;
    fBackend->GetClipboardText(text);
    // Outside data: bounded and cut at the first NUL.
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = 0;
    *length = uint32_t(n);
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetClipboardBytes(const char16_t* formatName, void* buffer, uint64_t capacity, uint64_t* size)
{
    if (!formatName || !size || (capacity && !buffer))
        return kSkarvInvalidArgument;
    *size = 0;
    const std::u16string name = FromBuffer(formatName, 64);
    if (!fClipboardSupplier ||
        std::find(fClipboardFormats.begin(), fClipboardFormats.end(), name) == fClipboardFormats.end())
        return kSkarvLogicError;
    uint32_t result = kSkarvLogicError;
    IData* data = fClipboardSupplier->GetData(name.c_str(), &result);
    if (!data || result != kSkarvSuccess) {
        delete data;
        return result == kSkarvSuccess ? kSkarvLogicError : result;
    }
    uint64_t total = 0;
    uint32_t code = data->IsValid() ? data->GetSize(&total) : kSkarvSuccess;
    if (code == kSkarvSuccess) {
        *size = total;
        const uint64_t n = std::min(total, capacity);
        if (n)
            code = data->Read(0, n, buffer);
    }
    delete data;
    return code;
}

// ---------------------------------------------------------------- misc

uint32_t CSkarvImpl::Beep()
{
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

uint64_t CSkarvImpl::Now() { return fBackend->Now(); }

uint32_t CSkarvImpl::SetResourceProvider(IResourceProvider* provider)
{
    fResources = provider;
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::GetNativeImageFactory(INativeImageFactory** factory)
{
    if (!factory)
        return kSkarvInvalidArgument;
    *factory = this;
    return kSkarvSuccess;
}

void ForgetLatest(CSkarvImpl* skarv);

void CSkarvImpl::Delete(uint32_t flag)
{
    (void)flag;
    ForgetLatest(this);
    delete this;
}

} // namespace NSSkarvImpl
