#pragma once
// Periodic work on the main thread. Clients register with an interval code; the scheduler keeps
// one bucket per interval and runs a bucket's clients together when the bucket is due. The
// program's idle entry calls RunDueClients and asks GetNextDelay how soon to be called again.
#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class IIdleable
{
public:
    virtual void OnIdle() = 0;
    virtual ~IIdleable() = default;
};

// Interval codes; any code outside 21..29 means every idle call.
enum EIdleInterval : uint32_t {
    kIdleEveryCall = 20,
    kIdleEvery10ms = 21,
    kIdleEvery20ms = 22,
    kIdleEvery50ms = 23,
    kIdleEvery100ms = 24,
    kIdleEvery200ms = 25,
    kIdleEvery500ms = 26,
    kIdleEvery1s = 27,
    kIdleEvery2s = 28,
    kIdleEvery10s = 29,
};

struct TIdleBucket
{
    uint64_t fInterval{0};            // milliseconds
    int64_t fLastRun{0};              // the clock value given to the last run
    std::vector<IIdleable*> fClients; // registration order, not owned, duplicates allowed
};

class CIdleScheduler
{
public:
    static constexpr int64_t kDelayWithoutClients = 60000;

    static CIdleScheduler& GetInstance();

    CIdleScheduler();
    CIdleScheduler(const CIdleScheduler&) = delete;
    CIdleScheduler& operator=(const CIdleScheduler&) = delete;

    // Appends the client to its bucket, then tells the program that the schedule changed; a
    // failure of that notice is thrown with the client left registered.
    void Register(IIdleable* client, uint32_t code);
    // Removes the first occurrence of the client from every bucket.
    void Unregister(IIdleable* client);
    // Runs the due buckets unless suspended; a client's exception ends the pass at once.
    void RunDueClients(int64_t now);
    // The interval of the shortest bucket holding a client; 60000 when none does.
    int64_t GetNextDelay() const;
    // Calls nest; an unmatched Resume also stops every client until a Suspend balances it.
    void Suspend() { ++fSuspensions; }
    void Resume() { --fSuspensions; }
    bool IsSuspended() const { return fSuspensions != 0; }

    TIdleBucket& GetBucket(uint32_t code) { return fBuckets[GetBucketIndex(code)]; }
    static uint32_t GetBucketIndex(uint32_t code);

private:
    void RunBucket(TIdleBucket& bucket, int64_t now);

    std::vector<TIdleBucket> fBuckets;
    int32_t fSuspensions{0};
};

// Stops all idle dispatch for its lifetime (around blocking calls that pump events).
class CIdleSuspender
{
public:
    CIdleSuspender() { CIdleScheduler::GetInstance().Suspend(); }
    ~CIdleSuspender()
    {
        try {
            CIdleScheduler::GetInstance().Resume();
        } catch (...) {}
    }
    CIdleSuspender(const CIdleSuspender&) = delete;
    CIdleSuspender& operator=(const CIdleSuspender&) = delete;
};

// Calls a member function of a target object at an interval. Unless nesting is allowed, a call
// that arrives while the previous one has not returned (the method pumped events) is skipped;
// a client destroyed by its own method is not touched afterwards.
template <class T>
class CIdleClient : public IIdleable
{
public:
    using TMethod = void (T::*)();

    CIdleClient(uint32_t code, T* target, TMethod method, bool allowNested = false)
        : fCode(code), fTarget(target), fMethod(method), fAllowNested(allowNested), fDepth(std::make_shared<int32_t>(0))
    {
        try {
            CIdleScheduler::GetInstance().Register(this, fCode);
        } catch (...) {
            CIdleScheduler::GetInstance().Unregister(this);
            throw;
        }
    }
    ~CIdleClient() override { CIdleScheduler::GetInstance().Unregister(this); }
    CIdleClient(const CIdleClient&) = delete;
    CIdleClient& operator=(const CIdleClient&) = delete;

    void OnIdle() override
    {
        std::weak_ptr<int32_t> depth = fDepth;
        const int32_t level = ++*fDepth;
        try {
            if (fAllowNested || level == 1)
                (fTarget->*fMethod)();
        } catch (...) {
            if (auto alive = depth.lock())
                --*alive;
            throw;
        }
        if (auto alive = depth.lock())
            --*alive;
    }

    uint32_t GetCode() const { return fCode; }

private:
    uint32_t fCode;
    T* fTarget;
    TMethod fMethod;
    bool fAllowNested;
    std::shared_ptr<int32_t> fDepth;
};

} // namespace NSTrasko
