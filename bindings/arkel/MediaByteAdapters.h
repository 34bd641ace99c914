// A framework medium seen through the file library's byte interfaces. Never throws: every
// failure is answered as the file library's code.
#pragma once

#include "framework/CMedia.h"

#include "libs/arkel/Arkel.h"

namespace NSArkelSupport {

class CCMediaByteReader final : public NSArkel::IByteReader
{
public:
    explicit CCMediaByteReader(NSTrasko::CMedia* media) : fMedia(media) {}
    virtual ~CCMediaByteReader() = default;
    int Read(int64_t position, int64_t count, void* buffer) override;

private:
    NSTrasko::CMedia* fMedia;
};

class CCMediaByteWriter final : public NSArkel::IByteWriter
{
public:
    explicit CCMediaByteWriter(NSTrasko::CMedia* media) : fMedia(media) {}
    virtual ~CCMediaByteWriter() = default;
    int Write(int64_t position, int64_t count, const void* data) override;
    int GetSize(uint64_t* size) override;

private:
    NSTrasko::CMedia* fMedia;
};

} // namespace NSArkelSupport
