#pragma once

#include <cstdint>

namespace NSCorvel {

// Random-access byte source; the caller owns the position. Failures are thrown.
class IByteReader
{
public:
    virtual void ReadAt(int64_t position, int64_t count, void* destination) = 0;
    virtual ~IByteReader() = default;
};

} // namespace NSCorvel
