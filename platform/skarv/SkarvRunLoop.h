#pragma once

// The run loop: queued input, posted messages, timers, the idle call and the
// round that redraws what is dirty; nested loops for modal windows.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvBackend.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;

class CRunLoop
{
public:
    // The longest a round waits for input.
    static constexpr uint64_t kMaxWaitMs = 250;

    CRunLoop(CSkarvImpl& skarv, CBackend& backend);
    ~CRunLoop();
    CRunLoop(const CRunLoop&) = delete;
    CRunLoop& operator=(const CRunLoop&) = delete;

    void Queue(const CInputEvent& event) { fQueue.push_back(event); }
    // Input still queued for a window that closes goes with it. The keys typed past the end of a
    // modal window (typed ahead, or queued on a busy machine) stay: they go to the window that
    // has the keyboard when their turn comes.
    void DropInputOf(const CWindowImpl* window, bool keysStay);
    void Post(int32_t message, uint64_t value) { fPosted.emplace_back(message, value); }
    // The loop owns the listener from here on, also when starting fails.
    uint32_t StartTimer(ITimerListener* listener, uint32_t intervalMs, bool repeat, uint32_t& id);
    bool StopTimer(uint32_t id);
    void StopAllTimers();
    void ScheduleIdle() { fIdlePending = true; }

    // One round: input, posted messages, due timers, idle (when allowed), menus,
    // redraws and the cursor; waits at most timeoutMs for input. Answers false
    // when there was nothing to do and nothing can ever arrive. A nested loop's
    // own round hands out no input once its nestDone() holds.
    bool Cycle(uint64_t timeoutMs, bool allowIdle, const std::function<bool()>* nestDone = nullptr);
    // Runs rounds until done() holds; false when input ran out first. Input queued after the
    // event that ended it is left to the loop around it. That holds for the nested loop's own
    // rounds only: work run from its handlers (an OK that closes the dialog, then exports) pumps
    // rounds of its own, which hand out input, so its progress window hears its Stop.
    bool Nest(const std::function<bool()>& done);
    uint32_t Depth() const { return fDepth; }

    // Waits until input is queued; false when none can ever arrive.
    bool WaitForInput();
    const CInputEvent* PeekInput() const { return fQueue.empty() ? nullptr : &fQueue.front(); }
    void DropInput() { fQueue.pop_front(); }
    // Input or posted messages are queued, a timer is due, or the idle call.
    bool HasWork(bool allowIdle);
    // The earliest time something is due (timers, idle), at most limit.
    uint64_t NextDue(uint64_t limit) const;
    // Enters a nested loop of its own (mouse tracking).
    class CNestScope
    {
    public:
        explicit CNestScope(CRunLoop& loop);
        ~CNestScope() { --fLoop.fDepth; }
        CNestScope(const CNestScope&) = delete;
        CNestScope& operator=(const CNestScope&) = delete;

    private:
        CRunLoop& fLoop;
    };

private:
    struct CTimer
    {
        uint32_t fId{0};
        std::unique_ptr<ITimerListener> fListener;
        uint64_t fInterval{1};
        uint64_t fDue{0};
        bool fRepeat{false};
        bool fStopped{false};
    };

    void RunInput(const std::function<bool()>* nestDone);
    void RunPosted();
    void RunTimers();
    void RunIdle();

    CSkarvImpl& fSkarv;
    CBackend& fBackend;
    std::deque<CInputEvent> fQueue;
    std::deque<std::pair<int32_t, uint64_t>> fPosted;
    std::vector<std::shared_ptr<CTimer>> fTimers;
    uint32_t fNextTimerId{1};
    uint64_t fNextIdle{0};
    bool fIdlePending{true};
    uint32_t fDepth{0};
};

} // namespace NSSkarvImpl
