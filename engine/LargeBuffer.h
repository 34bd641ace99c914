#pragma once
// Memory for large arrays (samples, previews, overviews). A large array gets a mapping of its
// own, in whole huge pages and faulted in by one call, so that first touching it costs neither
// a page fault per 4 KiB nor a separate zeroing pass (a fresh mapping comes zeroed). Small
// arrays come from the heap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/RangesAtOnce.h"
#include "framework/LengthyOperation.h"

#include <sys/mman.h>

namespace NSEngine {

constexpr size_t kHugePageBytes = size_t{2} << 20;
// From this size an array is worth a mapping of its own.
constexpr size_t kMappedArrayBytes = size_t{1} << 20;
// Threads that fault in one mapping, and the least each of them takes.
constexpr size_t kPopulatingThreads = 4;
constexpr size_t kPopulatedPerThread = size_t{8} << 20;
// The most one call faults in: between two, the caller's lengthy operation is served.
constexpr size_t kPopulatedPerCall = size_t{4} << 20;

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

// Whether a large block is faulted in when it is made, or left to be faulted in range by range
// by the threads that fill it (FaultInLargeRange).
enum class EFaultIn { kNow, kByFiller };

// Zeroed memory for `bytes` bytes; free it with ReleaseLargeBlock(block, bytes).
inline void* AllocateLargeBlock(size_t bytes, EFaultIn faultIn = EFaultIn::kNow)
{
    if (bytes < kMappedArrayBytes) {
        void* block = std::calloc(bytes != 0 ? bytes : 1, 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    if (bytes > SIZE_MAX - kHugePageBytes)
        throw std::bad_alloc();
    const size_t mapped = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    madvise(block, mapped, MADV_HUGEPAGE);
    if (faultIn == EFaultIn::kByFiller)
        return block;
    // Older kernels refuse the advice and fault the pages in as they are written. A large
    // mapping is faulted in by several threads at once: under a hypervisor that must back the
    // memory again, the faults of one thread wait on it in turn.
    // Faulting in a large block can take seconds on a busy machine: the caller's part goes in
    // pieces, with its thread's lengthy operation served between them.
    const size_t parts = std::clamp<size_t>(mapped / kPopulatedPerThread, 1, kPopulatingThreads);
    const size_t share = (mapped / kHugePageBytes + parts - 1) / parts * kHugePageBytes;
    try {
        DoRangesAtOnce(static_cast<int32_t>(parts), [=](int32_t part) {
            const size_t start = size_t(part) * share;
            const size_t end = std::min(start + share, mapped);
            for (size_t from = start; from < end; from += kPopulatedPerCall) {
                NSTrasko::ServeLengthyOperation();
                madvise(static_cast<char*>(block) + from, std::min(kPopulatedPerCall, end - from), kPopulateWrite);
            }
        });
    } catch (const std::bad_alloc&) {
        // The rest is faulted in as it is written.
    } catch (...) {
        munmap(block, mapped);
        throw;
    }
    return block;
}

// Faults in the pages that hold bytes [offset, offset + bytes) of a block made with
// EFaultIn::kByFiller, in one call rather than a fault per page as they are written. Pages
// shared with a neighbouring range may be faulted in by either side.
inline void FaultInLargeRange(void* block, size_t offset, size_t bytes) noexcept
{
    if (!block || bytes == 0)
        return;
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + offset) / kPage * kPage;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + offset + bytes + kPage - 1) / kPage * kPage;
    // Refused on older kernels and for small blocks from the heap: the writes fault the pages in.
    madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
}

// Copies count values in pieces, with the calling thread's lengthy operation served between them.
template <typename T>
void CopyLargeArray(const T* from, size_t count, T* to)
{
    constexpr size_t kPiece = kPopulatedPerCall / sizeof(T);
    for (size_t done = 0; done < count; done += kPiece) {
        NSTrasko::ServeLengthyOperation();
        std::copy_n(from + done, std::min(kPiece, count - done), to + done);
    }
}

inline void ReleaseLargeBlock(void* block, size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kMappedArrayBytes)
        std::free(block);
    else
        munmap(block, (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes);
}

// An owned zeroed array of `count` values.
template <typename T>
struct CLargeArrayRelease
{
    size_t fBytes{0};
    void operator()(T* values) const noexcept { ReleaseLargeBlock(values, fBytes); }
};
template <typename T>
using TLargeArray = std::unique_ptr<T[], CLargeArrayRelease<T>>;

template <typename T>
TLargeArray<T> AllocateLargeArray(size_t count, EFaultIn faultIn = EFaultIn::kNow)
{
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    const size_t bytes = count * sizeof(T);
    return TLargeArray<T>(static_cast<T*>(AllocateLargeBlock(bytes, faultIn)), CLargeArrayRelease<T>{bytes});
}

// The same memory for standard containers.
template <typename T>
struct TLargeAllocator
{
    using value_type = T;
    TLargeAllocator() = default;
    template <typename U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept
    {}
    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* values, size_t count) noexcept { ReleaseLargeBlock(values, count * sizeof(T)); }
    template <typename U>
    bool operator==(const TLargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace NSEngine
