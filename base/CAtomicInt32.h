#pragma once

#include <atomic>
#include <cstdint>

namespace NSCorvel {

class CAtomicInt32
{
public:
    CAtomicInt32() noexcept = default;
    explicit CAtomicInt32(int32_t value) noexcept : fValue(value) {}

    // Returns the value before the addition.
    int32_t FetchAdd(int32_t delta) noexcept { return fValue.fetch_add(delta); }
    // Stores desired only when the value equals expected; true when it stored.
    bool CompareExchange(int32_t expected, int32_t desired) noexcept
    {
        return fValue.compare_exchange_strong(expected, desired);
    }
    int32_t Load() const noexcept { return fValue.load(); }
    void Store(int32_t value) noexcept { fValue.store(value); }

private:
    std::atomic<int32_t> fValue{0};
};

} // namespace NSCorvel
