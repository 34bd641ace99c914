// Framework media over files of the file library.
#pragma once

#include "framework/CMedia.h"

#include "libs/arkel/Arkel.h"

#include <memory>

namespace NSArkelSupport {

// A medium over an open file's byte reader and writer; both stay the file's, which must
// outlive the bridge. Reads and writes go anywhere in the file.
class CMediaBridge : public NSTrasko::CMedia
{
public:
    CMediaBridge(NSArkel::IByteReader* reader, NSArkel::IByteWriter* writer);

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;

private:
    NSArkel::IByteReader* fReader;
    NSArkel::IByteWriter* fWriter;
};

// A read-only medium sharing ownership of a file opened for reading; the last owner's release
// closes it. Writes are ignored.
class COpenReadFileBridge : public NSTrasko::CMedia
{
public:
    explicit COpenReadFileBridge(std::shared_ptr<NSArkel::IOpenReadFile> file);

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;

private:
    std::shared_ptr<NSArkel::IOpenReadFile> fFile;
};

} // namespace NSArkelSupport
