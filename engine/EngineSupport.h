#pragma once
// Small arithmetic and locking helpers shared by the audio engine.
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

namespace NSEngine {

// 64-bit product, quotient truncated toward zero.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

// 64-bit product, quotient rounded toward plus infinity.
inline int32_t MulDivCeil(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    if ((p % c != 0) && ((p < 0) == (c < 0)))
        ++q;
    return static_cast<int32_t>(q);
}

// 64-bit product, quotient truncated toward zero and clamped to the 32-bit range.
inline int32_t MulDivClamped(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    int64_t q = static_cast<int64_t>(a) * b / c;
    if (q > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (q < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

template <typename T>
constexpr T Clamp(T value, T low, T high)
{
    return value < low ? low : (value < high ? value : high);
}

// Nearest multiple of step, halves away from zero.
inline int32_t RoundToMultiple(int32_t value, int32_t step)
{
    int64_t v = value;
    int64_t half = step / 2;
    int64_t r = v >= 0 ? (v + half) / step * step : -((-v + half) / step * step);
    return static_cast<int32_t>(Clamp<int64_t>(r, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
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

constexpr uint32_t kMinSampleRate = 11025;
constexpr uint32_t kMaxSampleRate = 1000000;

inline uint32_t ClampSampleRate(uint32_t rate)
{
    return Clamp<uint32_t>(rate, kMinSampleRate, kMaxSampleRate);
}

// A setting written by the user-interface thread and read once per block by the audio thread:
// relaxed atomic access, which costs nothing over a plain load or store.
template <typename T>
class TRelaxed {
public:
    TRelaxed(T value = T {}) : fValue(value) {}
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

// Re-entrant mutex with the three ways of taking it the engine needs.
class CMutexOwner {
public:
    void Lock() { fMutex.lock(); }
    bool TryLock() { return fMutex.try_lock(); }
    void Unlock() { fMutex.unlock(); }

private:
    std::recursive_mutex fMutex;
};

class CMutexLock {
public:
    explicit CMutexLock(CMutexOwner& owner) : fOwner(owner) { fOwner.Lock(); }
    ~CMutexLock() { fOwner.Unlock(); }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

private:
    CMutexOwner& fOwner;
};

// Never waits: the audio thread skips its work when the lock is busy.
class CMutexTryLock {
public:
    explicit CMutexTryLock(CMutexOwner& owner) : fOwner(owner), fLocked(owner.TryLock()) {}
    ~CMutexTryLock()
    {
        if (fLocked)
            fOwner.Unlock();
    }
    bool IsLocked() const { return fLocked; }
    CMutexTryLock(const CMutexTryLock&) = delete;
    CMutexTryLock& operator=(const CMutexTryLock&) = delete;

private:
    CMutexOwner& fOwner;
    bool fLocked;
};

// Data read from outside (a split stereo pair, a stored value) that the engine cannot use.
[[noreturn]] void ThrowFormatViolation();

} // namespace NSEngine
