// In-memory byte streams for the library, and small helpers to build WAVE bytes by hand.
#pragma once

#include "platform/vindel/Vindel.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace NSVindelTest {

using Bytes = std::vector<uint8_t>;

// Memory streams stand in for the host's: the reader serves a fixed vector and the writer fills
// one, so bytes written through one can be opened through the other. The Put helpers append
// little-endian fields and padded chunks, and WaveFile closes the result into a file.
class CMemoryReader final : public NSVindel::IByteReader
{
public:
    explicit CMemoryReader(Bytes bytes) : fBytes(std::move(bytes)) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // Counted before any check, so that refused reads count too.
        ++fReads;
        // A test sets fAnswer to make later reads fail with that code, the buffer left untouched.
        if (fAnswer != NSVindel::kVindelNoError)
            return fAnswer;
        // A read ending exactly at the last byte passes; one reaching further is refused whole,
        // with no partial copy.
        if (position < 0 || count < 0 || uint64_t(position + count) > fBytes.size())
            return NSVindel::kVindelReadError;
        std::memcpy(buffer, fBytes.data() + position, size_t(count));
        return NSVindel::kVindelNoError;
    }
    int64_t Size() const { return int64_t(fBytes.size()); }

    Bytes fBytes;
    uint32_t fAnswer = NSVindel::kVindelNoError;
    int64_t fReads = 0;
};

class CMemoryWriter final : public NSVindel::IByteWriter
{
public:
    uint32_t WriteAt(int64_t position, int64_t count, const void* data) override
    {
        if (position < 0 || count < 0)
            return NSVindel::kVindelInvalidArgument;
        // The vector only grows, so a write inside it overwrites in place, and a gap that is
        // skipped over reads as zeros.
        if (uint64_t(position + count) > fBytes.size())
            fBytes.resize(size_t(position + count));
        std::memcpy(fBytes.data() + position, data, size_t(count));
        return NSVindel::kVindelNoError;
    }
    uint32_t GetSize(int64_t* size) override
    {
        *size = int64_t(fBytes.size());
        return NSVindel::kVindelNoError;
    }

    Bytes fBytes;
};

struct CDeleter
{
    template <typename T>
    void operator()(T* object) const
    {
        delete object;
    }
};
template <typename T>
using Owned = std::unique_ptr<T, CDeleter>;

inline void Put16(Bytes& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline void Put32(Bytes& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

inline void PutId(Bytes& bytes, const char* id) { bytes.insert(bytes.end(), id, id + 4); }

inline void PutChunk(Bytes& bytes, const char* id, const Bytes& content)
{
    PutId(bytes, id);
    Put32(bytes, uint32_t(content.size()));
    bytes.insert(bytes.end(), content.begin(), content.end());
    // The pad byte is not in the stated size: five bytes of content state 5 and take 6.
    if (content.size() & 1)
        bytes.push_back(0);
}

// A plain PCM format chunk's content.
inline Bytes FormatContent(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t blockAlign, uint32_t tag = 1)
{
    Bytes bytes;
    Put16(bytes, tag);
    Put16(bytes, channels);
    Put32(bytes, rate);
    // Bytes per second, 16000 for 8000 frames of two bytes; ReadFormat does not look at it.
    Put32(bytes, rate * blockAlign);
    Put16(bytes, blockAlign);
    Put16(bytes, bits);
    return bytes;
}

// "RIFF" size "WAVE" around the chunks.
inline Bytes WaveFile(const Bytes& chunks)
{
    Bytes bytes;
    PutId(bytes, "RIFF");
    // Counts the "WAVE" type and the chunks, but not the eight bytes before them.
    Put32(bytes, uint32_t(chunks.size() + 4));
    PutId(bytes, "WAVE");
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return bytes;
}

} // namespace NSVindelTest
