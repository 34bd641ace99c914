#pragma once

#include <cstdint>

namespace NSTrasko {

// The three operations every byte store provides. Nothing is ever deleted
// through this interface, so it has no virtual destructor.
class IMediaImplementation
{
public:
    virtual void ReadAt(int64_t position, int64_t count, void* destination) const = 0;
    virtual void WriteAt(int64_t position, int64_t count, const void* source) = 0;
    virtual int64_t GetSize() const = 0;

protected:
    IMediaImplementation() = default;
    IMediaImplementation(const IMediaImplementation&) = default;
    IMediaImplementation& operator=(const IMediaImplementation&) = default;
    ~IMediaImplementation() = default;
};

} // namespace NSTrasko
