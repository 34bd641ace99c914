#pragma once

#include "base/CEvent.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

namespace NSTrasko {

// The body of a thread.
class IThreadFunction
{
public:
    virtual void Run() = 0;
    virtual ~IThreadFunction() = default;
};

} // namespace NSTrasko

namespace NSCorvel {

class CProcessorAssignment
{
public:
    CProcessorAssignment() = default;
    explicit CProcessorAssignment(int32_t idealProcessor) : fIdealProcessor(idealProcessor) {}
    CProcessorAssignment(int32_t idealProcessor, uint32_t affinityMask)
        : fIdealProcessor(idealProcessor), fAffinityMask(affinityMask), fHasMask(true)
    {}

    bool operator==(const CProcessorAssignment& other) const
    {
        return fIdealProcessor == other.fIdealProcessor && fHasMask == other.fHasMask &&
               fAffinityMask == other.fAffinityMask;
    }
    bool operator!=(const CProcessorAssignment& other) const { return !(*this == other); }

    int32_t GetIdealProcessor() const { return fIdealProcessor; }
    uint32_t GetAffinityMask() const { return fAffinityMask; }
    bool HasAffinityMask() const { return fHasMask; }

private:
    int32_t fIdealProcessor{-1};
    uint32_t fAffinityMask{0xFFFFFFFF};
    bool fHasMask{false};
};

// A running thread. Priority letters: O lowest, P below normal, Q normal, R above normal,
// S time critical; others normal. Raising priority is best effort (it needs privileges here).
// Destruction waits for the body to return.
class CThread
{
public:
    CThread(NSTrasko::IThreadFunction* body, const char* priority, const char* name);
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    void Join();
    // Cancels the thread at its next cancellation point.
    void Terminate();
    bool IsRunning() const { return fRunning.load(); }
    // A hint only on this system: true for a processor that exists.
    bool SetIdealProcessor(uint32_t processor);
    bool SetAffinityMask(uint32_t mask);
    bool ApplyProcessorAssignment(const CProcessorAssignment& assignment);

private:
    static void* Entry(void* argument);
    static void RunBody(CThread* self);

    pthread_t fThread{};
    bool fHasThread{false};
    NSTrasko::IThreadFunction* fBody;
    CEvent* fStopEvent{nullptr};
    std::atomic<bool> fRunning{false};
    std::string fName;
    int fNice{0};
    bool fRealtime{false};
};

class CThreadOwner
{
public:
    CThreadOwner(NSTrasko::IThreadFunction* body, const char* priority, const char* name)
        : fThread(new CThread(body, priority, name))
    {}
    ~CThreadOwner() { delete fThread; }
    CThreadOwner(const CThreadOwner&) = delete;
    CThreadOwner& operator=(const CThreadOwner&) = delete;

    void Join() { fThread->Join(); }
    void Terminate() { fThread->Terminate(); }
    bool IsRunning() const { return fThread->IsRunning(); }
    bool ApplyProcessorAssignment(const CProcessorAssignment& assignment)
    {
        return fThread->ApplyProcessorAssignment(assignment);
    }

private:
    CThread* fThread;
};

bool ApplyProcessorAssignmentToCurrentThread(const CProcessorAssignment& assignment);
uint32_t GetProcessProcessorMask();

} // namespace NSCorvel
