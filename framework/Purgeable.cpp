/*
 * Keeps two process-wide lists of unowned pointers, which MPurgeable objects and buffers join on
 * construction and leave on destruction. A buffer gives up its block when its first hold begins
 * and gets a new one, with its contents undefined, when the last hold ends. If that allocation
 * fails, it stays purged until a later Reallocate, direct or through ReallocateAll, succeeds.
 */
#include "framework/Purgeable.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace NSTrasko {

MPurgeable::MPurgeable() { CPurgeableRegistry::GetInstance().Add(this); }

MPurgeable::MPurgeable(const MPurgeable&) : IPurgeable() { CPurgeableRegistry::GetInstance().Add(this); }

MPurgeable::~MPurgeable() { CPurgeableRegistry::GetInstance().Remove(this); }

CPurgeableRegistry& CPurgeableRegistry::GetInstance()
{
    static CPurgeableRegistry registry;
    return registry;
}

void CPurgeableRegistry::Add(IPurgeable* object) { fObjects.push_back(object); }

void CPurgeableRegistry::Remove(IPurgeable* object)
{
    if (object == nullptr)
        return;
    const auto it = std::find(fObjects.begin(), fObjects.end(), object);
    if (it != fObjects.end())
        fObjects.erase(it);
}

bool CPurgeableRegistry::PurgeAll(uint32_t kind)
{
    bool purged = false;
    // Walks a copy, so a Purge that changes the list does not invalidate the iteration.
    for (IPurgeable* object : std::vector<IPurgeable*>(fObjects)) {
        if (object->GetPurgeKind() == kind && object->Purge())
            purged = true;
    }
    return purged;
}

bool CPurgeableRegistry::HasUnpurged(uint32_t kind)
{
    for (IPurgeable* object : fObjects) {
        if (object->GetPurgeKind() == kind && !object->IsPurged())
            return true;
    }
    return false;
}

namespace {

uint8_t* AllocateBlock(uint64_t size)
{
    if (size > SIZE_MAX / 2)
        return nullptr;
    // malloc(0) may return null, which callers take for failure, so an empty buffer asks for one
    // byte.
    return static_cast<uint8_t*>(std::malloc(size > 0 ? size_t(size) : 1));
}

} // namespace

CPurgeableBuffer::CPurgeableBuffer(uint64_t size) : fSize(size), fData(AllocateBlock(size))
{
    if (fData == nullptr)
        throw std::bad_alloc();
    try {
        CPurgeableBufferRegistry::GetInstance().Add(this);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the block is freed here.
        std::free(fData);
        throw;
    }
}

CPurgeableBuffer::~CPurgeableBuffer()
{
    CPurgeableBufferRegistry::GetInstance().Remove(this);
    std::free(fData);
}

void CPurgeableBuffer::BeginHold()
{
    if (fHoldCount == 0) {
        std::free(fData);
        fData = nullptr;
    }
    ++fHoldCount;
}

void CPurgeableBuffer::EndHold()
{
    --fHoldCount;
    // With two nested holds the count goes 2, 1, 0 and only the step to 0 allocates. CPurgeHold's
    // destructor calls this, so a failed allocation is reported to the handler instead of thrown.
    if (fHoldCount == 0 && !Reallocate()) {
        if (IPurgeFailureHandler* handler = CPurgeableBufferRegistry::GetInstance().GetFailureHandler())
            handler->OnReallocationFailed();
    }
}

bool CPurgeableBuffer::Reallocate()
{
    uint8_t* data = AllocateBlock(fSize);
    if (data == nullptr)
        return false;
    // The old block goes only once the new one exists, so a failure leaves the buffer unchanged.
    // Nothing is copied across.
    std::free(fData);
    fData = data;
    return true;
}

CPurgeableBufferRegistry& CPurgeableBufferRegistry::GetInstance()
{
    static CPurgeableBufferRegistry registry;
    return registry;
}

CPurgeableBufferRegistry::~CPurgeableBufferRegistry() { fFailureHandler = nullptr; }

void CPurgeableBufferRegistry::Add(CPurgeableBuffer* buffer) { fBuffers.push_back(buffer); }

void CPurgeableBufferRegistry::Remove(CPurgeableBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    const auto it = std::find(fBuffers.begin(), fBuffers.end(), buffer);
    if (it != fBuffers.end())
        fBuffers.erase(it);
}

bool CPurgeableBufferRegistry::ReallocateAll()
{
    int failures = 0;
    for (CPurgeableBuffer* buffer : fBuffers) {
        // Held buffers are left to their last EndHold. A failure does not end the loop, since a
        // smaller block may still fit.
        if (buffer->IsPurged() && !buffer->IsHeld() && !buffer->Reallocate())
            ++failures;
    }
    return failures == 0;
}

} // namespace NSTrasko
