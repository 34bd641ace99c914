// Framework media over the host's byte streams. The host's failure codes become exceptions
// here and leave the library again as the same codes.
#pragma once

#include "platform/vindel/Vindel.h"

#include "framework/CMedia.h"

namespace NSVindelInternal {

// The source's bytes, as many as the host says it holds. A read outside them is a bad format:
// the file claims data it does not have.
class CReadMedia : public NSTrasko::CMedia
{
public:
    CReadMedia(NSVindel::IByteReader* source, int64_t size) : fSource(source), fSize(size) {}

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override { return fSize; }

private:
    NSVindel::IByteReader* fSource;
    int64_t fSize;
};

class CWriteMedia : public NSTrasko::CMedia
{
public:
    explicit CWriteMedia(NSVindel::IByteWriter* sink) : fSink(sink) {}

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;

private:
    NSVindel::IByteWriter* fSink;
};

} // namespace NSVindelInternal
