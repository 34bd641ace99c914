#pragma once

#include "base/IByteWriter.h"

#include <string>

namespace NSTextPackageUtils {

// A byte writer whose buffer grows with every write past its end; gaps are zero-filled.
class CStringWriter : public NSCorvel::IByteWriter
{
public:
    CStringWriter() = default;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    void GetSize(int64_t* size) override;
    std::string GetString() const { return fBytes; }

private:
    std::string fBytes;
};

} // namespace NSTextPackageUtils
