#pragma once

#include <cstdint>

namespace NSCorvel {

// Random-access byte sink; the caller owns the position. Failures are thrown.
class IByteWriter
{
public:
    virtual void WriteAt(int64_t position, int64_t count, const void* source) = 0;
    virtual void GetSize(int64_t* size) = 0;
    virtual ~IByteWriter() = default;
};

} // namespace NSCorvel
