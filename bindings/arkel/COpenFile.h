// Media that own an open file of the file library.
#pragma once

#include "bindings/arkel/CMediaBridge.h"

#include "framework/CMedia.h"

#include "libs/arkel/Arkel.h"

#include <memory>
#include <string>

namespace NSArkelSupport {

// Owns one open file: read-write (opened or created by name) or read-only.
class COpenFile : public NSTrasko::CMedia
{
public:
    COpenFile(const NSArkel::IDirSpec* directory, const std::u16string& name, uint32_t creator, uint32_t fileType);
    explicit COpenFile(const NSArkel::IFileSpec* file);
    COpenFile(const COpenFile&) = delete;
    COpenFile& operator=(const COpenFile&) = delete;
    ~COpenFile() override;

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    // A file opened for reading is read with positioned reads only.
    bool CanReadAtOnce() const override { return fReadFile != nullptr; }
    // A file opened for reading refuses writes with a plain exception.
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;

private:
    NSArkel::IByteReader* fReader{nullptr};
    NSArkel::IByteWriter* fWriter{nullptr};
    NSArkel::IOpenReadWriteFile* fReadWriteFile{nullptr};
    NSArkel::IOpenReadFile* fReadFile{nullptr};
};

// A new empty file in the temporary folder, deleted when the object goes unless KeepFile was
// called.
class COpenTemporaryFile : public NSTrasko::CMedia
{
public:
    COpenTemporaryFile();
    // Copies the source's whole content from its current position, which must be its start.
    explicit COpenTemporaryFile(NSTrasko::CMedia& source);
    COpenTemporaryFile(const COpenTemporaryFile&) = delete;
    COpenTemporaryFile& operator=(const COpenTemporaryFile&) = delete;
    ~COpenTemporaryFile() override;

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;

    // The file outlives the object from now on.
    std::shared_ptr<NSArkel::IFileSpec> KeepFile();

private:
    void Open();
    void Close() noexcept;

    std::shared_ptr<NSArkel::IFileSpec> fFile;
    std::unique_ptr<NSArkel::IOpenReadWriteFile> fOpenFile;
    std::unique_ptr<CMediaBridge> fBridge;
    bool fDeleteOnClose{true};
};

} // namespace NSArkelSupport
