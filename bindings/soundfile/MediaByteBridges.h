// A framework medium seen through a sound-file library's byte interfaces. The AIFF and WAV
// libraries declare the same interfaces and codes and differ only in the code of an invalid
// bridge, so one template serves both. The bridges never throw: they answer codes.
#pragma once

#include "framework/CMedia.h"

#include "base/CExceptionBodyRef.h"
#include "base/CallScopes.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

namespace NSSoundFileBindings {

enum : uint32_t {
    kBridgeSuccess = 991,
    kBridgeInvalidArgument = 993,
    kBridgeBadFormat = 999,
    kBridgeUnknownError = 1002,
};

// The range failure the file library reports for reads past the end of a file: the file is
// shorter than it claims, a bad format.
inline bool IsFileHandleRangeError(const std::range_error& caught)
{
    return NSCorvel::IsTargetObjectType(NSCorvel::CExceptionBodyRef(&caught, NSCorvel::CSourceLocation()),
                                        NSCorvel::CShortName("file_handle"));
}

template <typename Reader, uint32_t kInvalidBridge, uint32_t (*ResultFromException)(const std::exception&)>
class TMediaByteReader final : public Reader
{
public:
    explicit TMediaByteReader(NSTrasko::CMedia* media) : fMedia(media) {}
    virtual ~TMediaByteReader() = default;

    bool IsValid() const { return fMedia != nullptr; }
    NSTrasko::CMedia* GetMedia() const { return fMedia; }

    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        if (!IsValid())
            return kInvalidBridge;
        if (position < 0 || count < 0 || !buffer)
            return kBridgeInvalidArgument;
        if (count == 0)
            return kBridgeSuccess;
        try {
            NSCorvel::CExceptionBarrier barrier;
            fMedia->SeekAndRead(position, count, buffer);
            return kBridgeSuccess;
        } catch (const std::range_error& caught) {
            return IsFileHandleRangeError(caught) ? kBridgeBadFormat : ResultFromException(caught);
        } catch (const std::exception& caught) {
            return ResultFromException(caught);
        } catch (...) {
            return kBridgeUnknownError;
        }
    }

private:
    NSTrasko::CMedia* fMedia;
};

// Writes may overwrite what was written or append at its end, never leave a gap.
template <typename Writer, uint32_t kInvalidBridge, uint32_t (*ResultFromException)(const std::exception&)>
class TMediaByteWriter final : public Writer
{
public:
    explicit TMediaByteWriter(NSTrasko::CMedia* media) : fMedia(media) {}
    virtual ~TMediaByteWriter() = default;

    bool IsValid() const { return fMedia != nullptr && fRecordedSize >= 0; }
    int64_t GetRecordedSize() const { return fRecordedSize; }

    uint32_t WriteAt(int64_t position, int64_t count, const void* data) override
    {
        if (!IsValid())
            return kInvalidBridge;
        if (position < 0 || position > fRecordedSize || count < 0 || !data)
            return kBridgeInvalidArgument;
        if (count == 0)
            return kBridgeSuccess;
        return Guarded([&] {
            fMedia->SeekAndWrite(position, count, data);
            if (position + count > fRecordedSize)
                fRecordedSize = position + count;
        });
    }

    // The medium's size, which may be more than was written through the bridge.
    uint32_t GetSize(int64_t* size) override
    {
        if (!IsValid())
            return kInvalidBridge;
        if (!size)
            return kBridgeInvalidArgument;
        return Guarded([&] { *size = fMedia->GetSize(); });
    }

private:
    template <typename Work>
    uint32_t Guarded(Work&& work)
    {
        try {
            work();
            return kBridgeSuccess;
        } catch (const std::exception& caught) {
            return ResultFromException(caught);
        } catch (...) {
            return kBridgeUnknownError;
        }
    }

    NSTrasko::CMedia* fMedia;
    int64_t fRecordedSize{0};
};

} // namespace NSSoundFileBindings
