#pragma once

#include "base/IByteReader.h"

#include <string>

namespace NSTextPackageUtils {

// A byte reader over a copy of a byte string. Reads outside the bytes throw XRead.
class CStringReader : public NSCorvel::IByteReader
{
public:
    explicit CStringReader(const std::string& bytes) : fBytes(bytes) {}
    void ReadAt(int64_t position, int64_t count, void* destination) override;

private:
    std::string fBytes;
};

} // namespace NSTextPackageUtils
