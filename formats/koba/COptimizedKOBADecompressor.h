#pragma once
// The fast KOBA decoder: decodes whole blocks with the channel states in locals, reading the
// stream's bytes eight at a time into a 64-bit accumulator. The bit position and the states
// carry over between calls, so a stream decodes the same in blocks of any size.
#include "formats/koba/KOBAChannelState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {
class CMedia;
}

class COptimizedKOBADecompressor
{
public:
    // The forms of the block loops. kPortable runs on any processor. On x86-64 processors with
    // AVX2, BMI2 and LZCNT, kVector keeps the states in vector lanes and reads the codes in C++,
    // and kVectorAssembly reads each code and makes its sample in a short piece of assembly
    // (fewer instructions a sample). Every form gives the same samples.
    enum class EPath { kPortable, kVector, kVectorAssembly };
    // The form all decoders of the process use: the best the processor has, unless the
    // environment variable TAVORIN_KOBA_PATH names another it has ("portable", "vector",
    // "assembly"), so that each can be measured on one machine.
    static EPath GetPath();
    static bool HasPath(EPath path);
    // False, and no change, when the processor lacks the form.
    static bool SetPath(EPath path);
    static const char* GetPathName(EPath path);

    COptimizedKOBADecompressor();
    virtual ~COptimizedKOBADecompressor();
    COptimizedKOBADecompressor(const COptimizedKOBADecompressor&) = delete;
    COptimizedKOBADecompressor& operator=(const COptimizedKOBADecompressor&) = delete;

    // The words the decoder reads next, already native (they are copied); clears the saved
    // bit position.
    void SetWordBuffer(int64_t count, const uint32_t* words);
    void ResetStates();
    // Six states of 40 bytes each.
    void CopyStatesIn(const void* block);

    // Frames of state 0 into whichever destination is given (16-bit when both are).
    void DecodeMono(int32_t frames, int16_t* destination16, int32_t* destination32);
    // Interleaved frames: the first channel (state 0), then the first plus the difference
    // (state 1), stored modulo 2^16 into 16-bit destinations.
    void DecodeStereo(int32_t frames, int16_t* destination16, int32_t* destination32);

protected:
    // Called when the word buffer is exhausted and another word is needed; must call
    // SetWordBuffer or SetStreamBytes with at least one word or throw. This one throws
    // XOutOfItems.
    virtual void Refill();
    // The stream's next words as stored (most significant byte first), 4 * count bytes that
    // stay in place until the next refill; clears the saved bit position.
    void SetStreamBytes(int64_t count, const uint8_t* bytes);

private:
    class CReader;
    friend struct CKOBABlockLoops;
    void Consume(int count);
    // Tops the bits held up to count or more, a byte at a time, refilling when needed.
    void Need(int count);
    [[gnu::noinline]] uint32_t ReadValueCarefully(uint32_t m);
    // One sample of the channel from its stored state, reading with the careful path.
    [[gnu::noinline]] uint32_t DecodeSampleCarefully(int channel);
    void ReadEscapes(uint32_t m, uint64_t& sum, uint32_t& divisor);
    template <int Channels, bool Assembly, typename T>
    void Decode(int32_t frames, T* destination);

    NSKOBA::CChannelStates fStates{NSKOBA::kMaxChannels};
    const uint8_t* fNext{nullptr};
    const uint8_t* fEnd{nullptr};
    // Bits not yet taken, left-aligned, and how many there are (at most 63). The bits below
    // them are zero or the stream's following bits.
    uint64_t fBits{0};
    int fBitCount{0};
    // SetWordBuffer's words in stream order.
    std::vector<uint8_t> fCopiedWords;
};

// The fast decoder over a media: it reads whole words from the media's current position,
// 16384 at a time; a word the media does not hold is "bad format".
class COptimizedKOBADecompressorFromMedia : public COptimizedKOBADecompressor
{
public:
    static constexpr int kBufferWords = 16384;

    // The media must outlive the decoder.
    explicit COptimizedKOBADecompressorFromMedia(NSTrasko::CMedia& media);
    ~COptimizedKOBADecompressorFromMedia() override;

protected:
    void Refill() override;

private:
    NSTrasko::CMedia* fMedia;
    std::unique_ptr<uint8_t[]> fBytes;
};
