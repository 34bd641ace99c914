#pragma once
// Small arithmetic and locking helpers shared by the audio engine.
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#include "base/NumericHelpers.h"

namespace NSEngine {

// The base library's multiply-divide family (64-bit products; callers never pass a zero divisor).
using NSCorvel::MulDiv;
using NSCorvel::MulDivCeil;
using NSCorvel::MulDivClamped;
using NSCorvel::RoundToMultiple;

template <typename T>
constexpr T Clamp(T value, T low, T high)
{
    return value < low ? low : (value < high ? value : high);
}

// Double to int32 without undefined behaviour: truncated toward zero, saturated.
inline int32_t SaturateToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Output rates the engine renders at.
constexpr uint32_t kMinSampleRate = 11025;
constexpr uint32_t kMaxSampleRate = 1000000;

inline uint32_t ClampSampleRate(uint32_t rate) { return Clamp<uint32_t>(rate, kMinSampleRate, kMaxSampleRate); }

// Rates a loop may be recorded at (the range the loop files accept); a loop plays at its own.
constexpr uint32_t kMinSourceRate = 1000;

inline uint32_t ClampSourceRate(uint32_t rate) { return Clamp<uint32_t>(rate, kMinSourceRate, kMaxSampleRate); }

// A setting written by the user-interface thread and read once per block by the audio thread:
// relaxed atomic access, which costs nothing over a plain load or store.
template <typename T>
class TRelaxed
{
public:
    TRelaxed(T value = T{}) : fValue(value) {}
    TRelaxed(const TRelaxed& other) : fValue(other.Get()) {}
    TRelaxed& operator=(const TRelaxed& other)
    {
        Set(other.Get());
        return *this;
    }
    TRelaxed& operator=(T value)
    {
        Set(value);
        return *this;
    }
    operator T() const { return Get(); }
    T Get() const { return fValue.load(std::memory_order_relaxed); }
    void Set(T value) { fValue.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> fValue;
};

// The engine's lock, the same type in every build: a re-entrant mutex that the user-interface
// thread waits for and the audio thread only tries. A try never throws and never waits, and
// ThreadSanitizer understands every operation of it.
class CMutexOwner
{
public:
    void Lock() { fMutex.lock(); }
    bool TryLock() noexcept { return fMutex.try_lock(); }
    void Unlock() { fMutex.unlock(); }

private:
    std::recursive_mutex fMutex;
};

template <bool kTry>
class TMutexGuard
{
public:
    explicit TMutexGuard(CMutexOwner& owner) : fOwner(owner), fLocked(true)
    {
        if constexpr (kTry)
            fLocked = owner.TryLock();
        else
            owner.Lock();
    }
    ~TMutexGuard()
    {
        if (fLocked)
            fOwner.Unlock();
    }
    TMutexGuard(const TMutexGuard&) = delete;
    TMutexGuard& operator=(const TMutexGuard&) = delete;
    bool IsLocked() const { return fLocked; }

private:
    CMutexOwner& fOwner;
    bool fLocked;
};
// Waits for the lock (user-interface thread).
using CMutexLock = TMutexGuard<false>;
// Takes the lock only if it is free (audio thread).
using CMutexTryLock = TMutexGuard<true>;

// Tries the lock until it is taken or the time is up, so that the user-interface thread never
// waits without a bound for what the audio thread holds; the caller unlocks what it took.
bool TryLockFor(CMutexOwner& owner, uint32_t milliseconds);

// Data read from outside (a split stereo pair, a stored value) that the engine cannot use.
[[noreturn]] void ThrowFormatViolation();

} // namespace NSEngine
