/*
 * Stores exception bodies and a call depth separately for each thread, reached through two pthread
 * keys. Body operations get the caller's store from GetThreadData, which reuses or makes one at
 * first need, and look the handle up in its map. Stores stay linked in one list until the storage
 * is destroyed; ThreadEnded only empties a store and marks it free. An unknown handle gives an
 * empty result or no effect.
 */
#include "base/CThreadSafeExceptionBodyStorage.h"

#include "base/FailureCodes.h"

#include <algorithm>
#include <new>

using namespace NSCorvel;

namespace {

[[noreturn]] void ThrowOutOfSlots()
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.AttachException(std::bad_alloc());
    ThrowException(builder);
}

} // namespace

CThreadSafeExceptionBodyStorage::CThreadSafeExceptionBodyStorage()
{
    // pthreads calls ThreadEnded at thread end with the slot's value, and only if that value is
    // not null.
    if (pthread_key_create(&fThreadDataSlot, &CThreadSafeExceptionBodyStorage::ThreadEnded) != 0)
        ThrowOutOfSlots();
    // The depth is a number kept in the pointer itself, so this key needs no destructor.
    if (pthread_key_create(&fCallDepthSlot, nullptr) != 0) {
        // The class destructor does not run when the constructor throws, so the first key is given
        // back here.
        pthread_key_delete(fThreadDataSlot);
        ThrowOutOfSlots();
    }
}

CThreadSafeExceptionBodyStorage::~CThreadSafeExceptionBodyStorage()
{
    // Nodes are freed without synchronisation, so no thread may still be using the storage.
    TThreadBodies* store = fThreadDataList.load();
    while (store != nullptr) {
        TThreadBodies* next = store->fNext;
        delete store;
        store = next;
    }
    pthread_key_delete(fCallDepthSlot);
    pthread_key_delete(fThreadDataSlot);
}

CThreadSafeExceptionBodyStorage::TThreadBodies& CThreadSafeExceptionBodyStorage::GetThreadData()
{
    if (auto* store = static_cast<TThreadBodies*>(pthread_getspecific(fThreadDataSlot)))
        return *store;
    // Nodes are never unlinked before destruction, so the walk needs no lock.
    for (TThreadBodies* node = fThreadDataList.load(); node != nullptr; node = node->fNext) {
        bool expected = true;
        // The plain load passes over busy nodes cheaply; the exchange then lets just one of
        // several competing threads claim a free node.
        if (node->fFree.load() && node->fFree.compare_exchange_strong(expected, false)) {
            pthread_setspecific(fThreadDataSlot, node);
            return *node;
        }
    }
    auto* store = new TThreadBodies();
    TThreadBodies* head = fThreadDataList.load();
    do {
        // A failed exchange loads the current head into head, so the link is set again before each
        // try.
        store->fNext = head;
    } while (!fThreadDataList.compare_exchange_weak(head, store));
    pthread_setspecific(fThreadDataSlot, store);
    return *store;
}

void CThreadSafeExceptionBodyStorage::ThreadEnded(void* value)
{
    auto* store = static_cast<TThreadBodies*>(value);
    store->fBodies.clear();
    store->fNextHandle = 3;
    // Must come last: once the flag is visible another thread may claim the store, so the bodies
    // and the counter have to be reset by then.
    store->fFree.store(true);
}

size_t CThreadSafeExceptionBodyStorage::GetThreadStoreCount() const
{
    size_t count = 0;
    for (TThreadBodies* node = fThreadDataList.load(); node != nullptr; node = node->fNext)
        ++count;
    return count;
}

// Reads the slot directly, because GetThreadData would create the very store being asked about.
bool CThreadSafeExceptionBodyStorage::HasThreadData() const { return pthread_getspecific(fThreadDataSlot) != nullptr; }

CThreadSafeExceptionBodyStorage::TBody* CThreadSafeExceptionBodyStorage::Find(uint32_t handle)
{
    auto& bodies = GetThreadData().fBodies;
    auto it = bodies.find(handle);
    return it != bodies.end() ? &it->second : nullptr;
}

uint32_t CThreadSafeExceptionBodyStorage::StoreBody(const CSourceLocation& location)
{
    TThreadBodies& store = GetThreadData();
    uint32_t handle = store.fNextHandle;
    TBody body;
    body.fLocation = location;
    store.fBodies.emplace(handle, std::move(body));
    // Advances only after the insert, so an emplace that throws uses up no handle. A fresh store
    // hands out 3, then 4.
    ++store.fNextHandle;
    return handle;
}

CSourceLocation CThreadSafeExceptionBodyStorage::GetSourceLocation(uint32_t handle)
{
    TBody* body = Find(handle);
    return body != nullptr ? body->fLocation : CSourceLocation();
}

void CThreadSafeExceptionBodyStorage::AddRef(uint32_t handle)
{
    if (TBody* body = Find(handle))
        ++body->fRefCount;
}

void CThreadSafeExceptionBodyStorage::Release(uint32_t handle)
{
    auto& bodies = GetThreadData().fBodies;
    auto it = bodies.find(handle);
    // A body starts with one reference, so after one AddRef it takes two releases to erase it and
    // its entries.
    if (it != bodies.end() && --it->second.fRefCount == 0)
        bodies.erase(it);
}

uint64_t CThreadSafeExceptionBodyStorage::GetRefCount(uint32_t handle)
{
    TBody* body = Find(handle);
    return body != nullptr ? body->fRefCount : 0;
}

void CThreadSafeExceptionBodyStorage::AddEntry(uint32_t handle, const CExceptionBodyEntry& entry)
{
    if (TBody* body = Find(handle))
        body->fEntries.push_back(entry);
}

uint64_t CThreadSafeExceptionBodyStorage::GetEntryCount(uint32_t handle)
{
    TBody* body = Find(handle);
    return body != nullptr ? body->fEntries.size() : 0;
}

CExceptionBodyEntry CThreadSafeExceptionBodyStorage::GetEntry(uint32_t handle, uint64_t index)
{
    TBody* body = Find(handle);
    if (body == nullptr || index >= body->fEntries.size())
        return {};
    return body->fEntries[index];
}

void CThreadSafeExceptionBodyStorage::EnterCallScope()
{
    // A slot that was never set reads as null, which counts as depth 0.
    auto depth = reinterpret_cast<uintptr_t>(pthread_getspecific(fCallDepthSlot));
    pthread_setspecific(fCallDepthSlot, reinterpret_cast<void*>(depth + 1));
}

void CThreadSafeExceptionBodyStorage::LeaveCallScope()
{
    // Needs an earlier EnterCallScope on the same thread, as the depth is unsigned and cannot go
    // below 0.
    auto depth = reinterpret_cast<uintptr_t>(pthread_getspecific(fCallDepthSlot));
    pthread_setspecific(fCallDepthSlot, reinterpret_cast<void*>(depth - 1));
}

uint64_t CThreadSafeExceptionBodyStorage::GetCallDepth()
{
    return reinterpret_cast<uintptr_t>(pthread_getspecific(fCallDepthSlot));
}

std::vector<uint32_t> CThreadSafeExceptionBodyStorage::GetHandles()
{
    std::vector<uint32_t> handles;
    for (const auto& [handle, body] : GetThreadData().fBodies)
        handles.push_back(handle);
    std::sort(handles.begin(), handles.end());
    return handles;
}

CThreadSafeExceptionBodyStorage* CreateThreadSafeExceptionBodyStorage()
{
    // Gives null when memory for the object itself cannot be had; a failure inside the constructor
    // still leaves as an exception.
    return new (std::nothrow) CThreadSafeExceptionBodyStorage();
}
