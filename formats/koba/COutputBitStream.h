#pragma once
// Writes bits most significant first into 32-bit words stored big-endian, through a
// 4096-byte buffer.
#include <cstdint>
#include <memory>

namespace NSTrasko {
class CMedia;
}

class COutputBitStream
{
public:
    static constexpr int kBufferBytes = 4096;

    // Writes at the media's current position; the media must outlive the stream.
    explicit COutputBitStream(NSTrasko::CMedia& media);
    // Flushes once more; a failure of that flush is swallowed.
    virtual ~COutputBitStream();
    COutputBitStream(const COutputBitStream&) = delete;
    COutputBitStream& operator=(const COutputBitStream&) = delete;

    void WriteBit(uint32_t bit) { WriteBits(1, bit & 1u); }
    // The value's low count bits (0 to 31), the highest first.
    void WriteBits(int count, uint32_t value);
    void WriteZeroBits(int count);
    // Stores the pending bits as one word (zero bits below them), even when none are
    // pending, and writes the buffered words to the media.
    void Flush();

    int64_t GetWordsWritten() const;
    int GetBitsUsedInCurrentWord() const { return fBitsFree > 0 && fBitsFree < 32 ? 32 - fBitsFree : 0; }

private:
    void StoreWord();

    NSTrasko::CMedia* fMedia;
    int64_t fStartPosition;
    uint32_t fAccumulator{0};
    int fBitsFree{32};
    std::unique_ptr<uint8_t[]> fBuffer;
    int fFill{0};
};
