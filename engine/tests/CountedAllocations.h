#pragma once
// Replaces operator new and delete in the one test program that includes this: allocations
// made on a thread while tCounting is set are counted, and the largest one is kept.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
std::atomic<int64_t> gAllocations{0};
std::atomic<size_t> gLargestAllocation{0};

void* Allocate(size_t size)
{
    if (tCounting) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        size_t largest = gLargestAllocation.load(std::memory_order_relaxed);
        while (size > largest && !gLargestAllocation.compare_exchange_weak(largest, size)) {}
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* ReplacedAllocate(size_t size) { return Allocate(size); }

#include "base/tests/ReplacedOperatorNew.h"
