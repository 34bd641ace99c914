#pragma once

#include "base/IExceptionBodyStorage.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <pthread.h>
#include <vector>

// Keeps bodies and the call depth per thread, so no operation takes a lock. Handles are unique
// per thread only. A body must be copied and released on the thread that created it. When a
// thread ends, the bodies it left are freed and its store is kept for the next new thread.
class CThreadSafeExceptionBodyStorage : public NSCorvel::IExceptionBodyStorage
{
public:
    CThreadSafeExceptionBodyStorage();
    ~CThreadSafeExceptionBodyStorage() override;
    CThreadSafeExceptionBodyStorage(const CThreadSafeExceptionBodyStorage&) = delete;
    CThreadSafeExceptionBodyStorage& operator=(const CThreadSafeExceptionBodyStorage&) = delete;

    uint32_t StoreBody(const NSCorvel::CSourceLocation& location) override;
    NSCorvel::CSourceLocation GetSourceLocation(uint32_t handle) override;
    void AddRef(uint32_t handle) override;
    void Release(uint32_t handle) override;
    uint64_t GetRefCount(uint32_t handle) override;
    void AddEntry(uint32_t handle, const NSCorvel::CExceptionBodyEntry& entry) override;
    uint64_t GetEntryCount(uint32_t handle) override;
    NSCorvel::CExceptionBodyEntry GetEntry(uint32_t handle, uint64_t index) override;
    void EnterCallScope() override;
    void LeaveCallScope() override;
    uint64_t GetCallDepth() override;
    std::vector<uint32_t> GetHandles() override;

    // Whether the calling thread has a store of its own yet (for tests and diagnostics).
    bool HasThreadData() const;
    // Stores made so far; those of ended threads are reused (for tests and diagnostics).
    size_t GetThreadStoreCount() const;

private:
    struct TBody
    {
        uint64_t fRefCount{1};
        NSCorvel::CSourceLocation fLocation;
        std::vector<NSCorvel::CExceptionBodyEntry> fEntries;
    };
    struct TThreadBodies
    {
        std::map<uint32_t, TBody> fBodies;
        uint32_t fNextHandle{3};
        TThreadBodies* fNext{nullptr};
        std::atomic<bool> fFree{false};
    };

    static void ThreadEnded(void* store);

    TThreadBodies& GetThreadData();
    TBody* Find(uint32_t handle);

    std::atomic<TThreadBodies*> fThreadDataList{nullptr};
    pthread_key_t fThreadDataSlot{};
    pthread_key_t fCallDepthSlot{};
};

CThreadSafeExceptionBodyStorage* CreateThreadSafeExceptionBodyStorage();
