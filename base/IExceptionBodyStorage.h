#pragma once

#include "base/CExceptionBodyEntry.h"
#include "base/CSourceLocation.h"

#include <cstdint>
#include <vector>

namespace NSCorvel {

// A store of reference-counted exception bodies, addressed by 32-bit handles.
class IExceptionBodyStorage
{
public:
    virtual ~IExceptionBodyStorage() = default;
    virtual uint32_t StoreBody(const CSourceLocation& location) = 0;
    virtual CSourceLocation GetSourceLocation(uint32_t handle) = 0;
    virtual void AddRef(uint32_t handle) = 0;
    virtual void Release(uint32_t handle) = 0;
    virtual uint64_t GetRefCount(uint32_t handle) = 0;
    virtual void AddEntry(uint32_t handle, const CExceptionBodyEntry& entry) = 0;
    virtual uint64_t GetEntryCount(uint32_t handle) = 0;
    virtual CExceptionBodyEntry GetEntry(uint32_t handle, uint64_t index) = 0;
    virtual void EnterCallScope() = 0;
    virtual void LeaveCallScope() = 0;
    virtual uint64_t GetCallDepth() = 0;
    virtual std::vector<uint32_t> GetHandles() = 0;
};

// The process-wide storage; not owned here: whoever installs it deletes it after uninstalling.
void SetExceptionBodyStorage(IExceptionBodyStorage* storage);
IExceptionBodyStorage* GetExceptionBodyStorage();
// The installed storage; throws a plain std::exception when none is installed.
IExceptionBodyStorage& RequireExceptionBodyStorage();

// A single-threaded storage; handles count up from 3 and are never reused. Owned by the caller.
IExceptionBodyStorage* CreateBuiltInBasicExceptionBodyStorage();

} // namespace NSCorvel
