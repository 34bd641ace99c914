#pragma once
// Reads bits most significant first from 32-bit big-endian words, through a 4096-byte buffer.
// The reference reader of KOBA streams: a word the media does not hold is "bad format".
#include <cstdint>
#include <memory>

namespace NSTrasko {
class CMedia;
}

class CInputBitStream
{
public:
    static constexpr int kBufferBytes = 4096;

    // Reads from the media's current position; the media must outlive the stream.
    explicit CInputBitStream(NSTrasko::CMedia& media);
    virtual ~CInputBitStream();
    CInputBitStream(const CInputBitStream&) = delete;
    CInputBitStream& operator=(const CInputBitStream&) = delete;

    uint32_t ReadBit();
    // count from 1 to 31.
    uint32_t ReadBits(int count);
    void SkipBits(int count);
    // Drops the rest of the current word.
    void ResetBitPosition()
    {
        fBitsLeft = 0;
        fWord = 0;
    }

    int64_t GetWordsRead() const { return fBytesTaken / 4 - (fBitsLeft > 0 ? 1 : 0); }

private:
    void FetchWord();

    NSTrasko::CMedia* fMedia;
    uint32_t fWord{0};
    int fBitsLeft{0};
    std::unique_ptr<uint8_t[]> fBuffer;
    int fOffset{0};
    int fValid{0};
    int64_t fBytesTaken{0};
};
