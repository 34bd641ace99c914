// Media over the host's byte streams. The host's failure codes become exceptions here and
// leave the library again as the same codes.
#pragma once

#include "libs/pelvo/Media.h"
#include "libs/pelvo/Pelvo.h"

namespace NSPelvoInternal {

class CMyReadMedia : public NSTrasko::CMedia
{
public:
    CMyReadMedia(NSPelvo::IByteReader* source, int64_t size) : fSource(source), fSize(size) {}

    int64_t GetSize() override { return fSize; }
    int64_t GetPosition() override { return fPosition; }
    void SetPosition(int64_t position) override { fPosition = position; }
    // A read outside the source is XBadFormat: the file claims data it does not hold.
    void ReadAt(int64_t position, int64_t count, void* destination) override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;

private:
    NSPelvo::IByteReader* fSource;
    int64_t fPosition = 0;
    int64_t fSize;
};

class CMyWriteMedia : public NSTrasko::CMedia
{
public:
    explicit CMyWriteMedia(NSPelvo::IByteWriter* sink) : fSink(sink) {}

    int64_t GetSize() override;
    int64_t GetPosition() override { return fPosition; }
    void SetPosition(int64_t position) override { fPosition = position; }
    void ReadAt(int64_t position, int64_t count, void* destination) override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;

private:
    NSPelvo::IByteWriter* fSink;
    int64_t fPosition = 0;
};

} // namespace NSPelvoInternal
