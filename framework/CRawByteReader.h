#pragma once

#include "base/IByteReader.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

class CMedia;

// The base library's byte reader over a media; each read also moves the
// media's position to after the bytes read.
class CRawByteReader : public NSCorvel::IByteReader
{
public:
    explicit CRawByteReader(CMedia& media) : fMedia(&media) {}
    ~CRawByteReader() override = default;

    void ReadAt(int64_t position, int64_t count, void* destination) override;

private:
    CMedia* fMedia;
};

// The whole media read as UTF-8 text.
std::u16string ReadMediaAsText(CMedia& media);

} // namespace NSTrasko
