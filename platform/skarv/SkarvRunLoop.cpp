/*
 * Drives the program in rounds. Cycle waits in the backend for events, then hands out input,
 * posted messages, due timers and the idle call, and only then refreshes menus, paints and sets
 * the cursor, so that one redraw shows what all the handlers changed. Nest repeats such rounds
 * until its condition holds, and fDepth counts the loops inside one another. Handlers may come
 * back into the loop, so entries leave their queue before they are handed out.
 */
#include "platform/skarv/SkarvRunLoop.h"

#include <algorithm>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvEndSignals.h"
#include "platform/skarv/SkarvInput.h"

namespace NSSkarvImpl {

namespace {

constexpr uint64_t kMaxIdleDelayMs = 24ull * 3600 * 1000;

} // namespace

CRunLoop::CRunLoop(CSkarvImpl& skarv, CBackend& backend) : fSkarv(skarv), fBackend(backend) {}

CRunLoop::~CRunLoop() = default;

CRunLoop::CNestScope::CNestScope(CRunLoop& loop) : fLoop(loop)
{
    ++fLoop.fDepth;
    fLoop.fBackend.LoopProgressed();
}

uint32_t CRunLoop::StartTimer(ITimerListener* listener, uint32_t intervalMs, bool repeat, uint32_t& id)
{
    auto timer = std::make_shared<CTimer>();
    timer->fId = fNextTimerId++;
    timer->fListener.reset(listener);
    // RunTimers divides by the interval, so it must not be zero.
    timer->fInterval = std::max<uint32_t>(intervalMs, 1);
    timer->fDue = fBackend.Now() + timer->fInterval;
    timer->fRepeat = repeat;
    id = timer->fId;
    fTimers.push_back(std::move(timer));
    return kSkarvSuccess;
}

bool CRunLoop::StopTimer(uint32_t id)
{
    for (auto it = fTimers.begin(); it != fTimers.end(); ++it)
        if ((*it)->fId == id) {
            // This hold keeps the timer until the function returns, so its listener cannot be
            // destroyed in the middle of the erase. The mark tells a RunTimers round that has
            // already collected the timer to skip it.
            std::shared_ptr<CTimer> timer = *it;
            timer->fStopped = true;
            fTimers.erase(it);
            return true; // the listener goes with the last hold on the timer
        }
    return false;
}

void CRunLoop::StopAllTimers()
{
    // The list is emptied before the timers go, so a listener's destructor finds no half-cleared
    // list.
    const auto timers = std::move(fTimers);
    fTimers.clear();
    for (const auto& timer : timers)
        timer->fStopped = true;
}

bool CRunLoop::HasWork(bool allowIdle)
{
    if (!fQueue.empty() || !fPosted.empty())
        return true;
    const uint64_t now = fBackend.Now();
    for (const auto& t : fTimers)
        if (t->fDue <= now)
            return true;
    return allowIdle && fSkarv.RunBehavior() && (fIdlePending || now >= fNextIdle);
}

uint64_t CRunLoop::NextDue(uint64_t limit) const
{
    uint64_t next = limit;
    for (const auto& t : fTimers)
        next = std::min(next, t->fDue);
    if (fSkarv.RunBehavior())
        next = std::min(next, fNextIdle);
    return next;
}

bool CRunLoop::Cycle(uint64_t timeoutMs, bool allowIdle, const std::function<bool()>* nestDone)
{
    const uint64_t now = fBackend.Now();
    uint64_t wait = timeoutMs;
    // The times are unsigned, so an overdue timer is tested for first; the difference would wrap
    // to a huge wait. With a timeout of 250, a timer due in 40 ms makes the wait 40, an overdue
    // one 0.
    for (const auto& t : fTimers)
        wait = std::min(wait, t->fDue > now ? t->fDue - now : 0);
    if (allowIdle && fSkarv.RunBehavior())
        wait = std::min(wait, fIdlePending ? 0 : (fNextIdle > now ? fNextIdle - now : 0));
    if (!fQueue.empty() || !fPosted.empty())
        wait = 0;
    std::vector<CInputEvent> incoming;
    const bool open = fBackend.WaitEvents(wait, fDepth, incoming);
    fQueue.insert(fQueue.end(), incoming.begin(), incoming.end());
    if (CEndSignals::Take())
        fQueue.push_back(CInputEvent{CInputEvent::kQuitRequest});
    // Asked before the handlers run, because they empty the queues and the round would then look
    // as if it had had nothing to do.
    const bool work = HasWork(allowIdle);

    RunInput(nestDone);
    RunPosted();
    RunTimers();
    if (allowIdle)
        RunIdle();
    if (fSkarv.MenusDirty())
        fSkarv.RefreshMenus();
    fSkarv.PaintDirty();
    fSkarv.Input().UpdateCursor();
    // Back at the outermost loop after a modal window ended for a quit request.
    if (fDepth == 0)
        fSkarv.DeliverQuitRequest();
    return open || work;
}

void CRunLoop::DropInputOf(const CWindowImpl* window, bool keysStay)
{
    std::erase_if(fQueue, [window, keysStay](CInputEvent& event) {
        if (event.fWindow != window)
            return false;
        const bool key = event.fType == CInputEvent::kKeyDown || event.fType == CInputEvent::kKeyUp ||
                         event.fType == CInputEvent::kModifiers;
        if (!keysStay || !key)
            return true;
        // The key outlives its window in the queue and must not keep a pointer to it.
        event.fWindow = nullptr;
        return false;
    });
}

void CRunLoop::RunInput(const std::function<bool()>* nestDone)
{
    while (!fQueue.empty() && !(nestDone && (*nestDone)())) {
        // Copied and removed first, since the handler may run a nested loop on the same queue. The
        // condition is asked before each event, so those behind the one that ended the loop stay
        // queued.
        const CInputEvent event = fQueue.front();
        fQueue.pop_front();
        fBackend.LoopProgressed();
        fSkarv.Dispatch(event);
    }
}

void CRunLoop::RunPosted()
{
    while (!fPosted.empty()) {
        const auto [message, value] = fPosted.front();
        fPosted.pop_front();
        if (ISkarvRunBehavior* run = fSkarv.RunBehavior())
            fSkarv.Report(run->PostedMessage(message, value));
    }
}

void CRunLoop::RunTimers()
{
    // Every timer due now fires once this round, in due order. One that comes
    // back late fires once and keeps its interval from when it finished, so a
    // handler slower than its interval cannot starve input and drawing.
    const uint64_t now = fBackend.Now();
    // Works on its own list, because handlers may start and stop timers. Its holds also keep a
    // listener alive while it runs, even if it stops its own timer.
    std::vector<std::shared_ptr<CTimer>> due;
    for (const auto& t : fTimers)
        if (t->fDue <= now)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->fDue < b->fDue; });
    for (const auto& timer : due) {
        if (timer->fStopped)
            continue; // stopped by one that fired before it
        // Moves to the first multiple of the interval after now: due at 100, every 30, at 170
        // gives 100 + 30 * 3 = 190. This happens before the call, as does removing a one-shot
        // timer, so that a nested loop in the handler does not fire it again at once.
        if (timer->fRepeat)
            timer->fDue += timer->fInterval * ((now - timer->fDue) / timer->fInterval + 1);
        else
            StopTimer(timer->fId);
        fBackend.LoopProgressed();
        fSkarv.Report(timer->fListener->TimerFired(timer->fId));
        const uint64_t after = fBackend.Now();
        if (timer->fRepeat && after >= timer->fDue)
            timer->fDue = after + timer->fInterval;
    }
}

void CRunLoop::RunIdle()
{
    ISkarvRunBehavior* run = fSkarv.RunBehavior();
    if (!run || !(fIdlePending || fBackend.Now() >= fNextIdle))
        return;
    // Cleared before the call, so that a ScheduleIdle from inside Idle counts for the next round.
    fIdlePending = false;
    uint64_t delay = 10000;
    fSkarv.Report(run->Idle(&delay));
    // The delay counts from the end of the call, 10 seconds unless Idle sets another. The cap of a
    // day keeps a huge answer from wrapping the sum.
    fNextIdle = fBackend.Now() + std::min<uint64_t>(delay, kMaxIdleDelayMs);
}

// The condition is asked before the first round, so one that already holds runs none.
bool CRunLoop::Nest(const std::function<bool()>& done)
{
    CNestScope nest(*this);
    while (!done())
        if (!Cycle(kMaxWaitMs, true, &done))
            return false;
    return true;
}

// Only collects input: nothing is dispatched and no timer fires here. The caller takes the events
// with PeekInput and DropInput.
bool CRunLoop::WaitForInput()
{
    while (fQueue.empty()) {
        std::vector<CInputEvent> incoming;
        if (!fBackend.WaitEvents(kMaxWaitMs, fDepth, incoming) && incoming.empty() && fQueue.empty())
            return false;
        fQueue.insert(fQueue.end(), incoming.begin(), incoming.end());
    }
    return true;
}

} // namespace NSSkarvImpl
