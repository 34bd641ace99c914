#pragma once

#include <cstdint>
#include <vector>

namespace NSTrasko {

// An object that can release memory it is able to rebuild.
class IPurgeable
{
public:
    virtual ~IPurgeable() = default;
    virtual bool Purge() = 0;
    virtual bool IsPurged() = 0;
    virtual uint32_t GetPurgeKind() = 0;
};

enum EPurgeKind : uint32_t {
    kPurgeKind_First = 33,
    kPurgeKind_Second = 34,
};

// Registers itself with the purgeable registry for its whole life.
class MPurgeable : public IPurgeable
{
public:
    MPurgeable();
    MPurgeable(const MPurgeable&);
    MPurgeable& operator=(const MPurgeable&) { return *this; }
    ~MPurgeable() override;
};

class CPurgeableRegistry
{
public:
    static CPurgeableRegistry& GetInstance();

    void Add(IPurgeable* object);
    void Remove(IPurgeable* object);
    // Asks every registered object of the kind; true when one released memory.
    bool PurgeAll(uint32_t kind);
    bool HasUnpurged(uint32_t kind);

private:
    std::vector<IPurgeable*> fObjects;
};

// A fixed-size block that is freed while a purge hold is in force and
// allocated again when the last hold ends.
class CPurgeableBuffer
{
public:
    explicit CPurgeableBuffer(uint64_t size);
    CPurgeableBuffer(const CPurgeableBuffer&) = delete;
    CPurgeableBuffer& operator=(const CPurgeableBuffer&) = delete;
    ~CPurgeableBuffer();

    bool IsPurged() const { return fData == nullptr; }
    bool IsHeld() const { return fHoldCount > 0; }
    uint8_t* GetData() const { return fData; }
    uint64_t GetSize() const { return fSize; }
    int16_t GetHoldCount() const { return fHoldCount; }

    void BeginHold();
    void EndHold();
    // False when the allocation failed; never throws.
    bool Reallocate();

private:
    uint64_t fSize;
    uint8_t* fData{nullptr};
    int16_t fHoldCount{0};
};

class CPurgeHold
{
public:
    explicit CPurgeHold(CPurgeableBuffer& buffer) : fBuffer(&buffer) { fBuffer->BeginHold(); }
    CPurgeHold(const CPurgeHold&) = delete;
    CPurgeHold& operator=(const CPurgeHold&) = delete;
    ~CPurgeHold() { fBuffer->EndHold(); }

private:
    CPurgeableBuffer* fBuffer;
};

// Told when a buffer could not be allocated again.
class IPurgeFailureHandler
{
public:
    virtual void OnReallocationFailed() = 0;

protected:
    ~IPurgeFailureHandler() = default;
};

class CPurgeableBufferRegistry
{
public:
    static CPurgeableBufferRegistry& GetInstance();
    ~CPurgeableBufferRegistry();

    void Add(CPurgeableBuffer* buffer);
    void Remove(CPurgeableBuffer* buffer);
    void SetFailureHandler(IPurgeFailureHandler* handler) { fFailureHandler = handler; }
    IPurgeFailureHandler* GetFailureHandler() const { return fFailureHandler; }
    // Allocates every purged buffer that is not held; true when none failed.
    bool ReallocateAll();

private:
    std::vector<CPurgeableBuffer*> fBuffers;
    IPurgeFailureHandler* fFailureHandler{nullptr};
};

} // namespace NSTrasko
