#pragma once
// How a file describes its sample: the format, the loop and the key mapping. Filled by the
// sound-file reader, the loop-file reader, the AIFF helpers and the sound-file bindings, so it
// lives below all of them.
#include <cstdint>

// Sample format codes: 8, 16, 20, 22 or 24 bits (20 and 22 are stored like 24); 0 is none.
struct TWaveFormatBlock
{
    uint16_t fChannels{0};
    uint32_t fFormat{0};
    uint32_t fSampleRate{0};
    uint32_t fFrameCount{0};
};

struct TWaveLoopBlock
{
    enum ELoopKind : uint32_t {
        kLoopKind_None = 13,
        kLoopKind_Points = 14, // loop points only, not looping
        kLoopKind_Looping = 15,
    };
    enum ELoopMode : uint32_t {
        kLoopMode_Forward = 0,
        kLoopMode_ForwardBackward = 1,
    };

    uint32_t fLoopKind{kLoopKind_None};
    uint32_t fLoopMode{kLoopMode_Forward};
    int32_t fLoopStart{0};
    int32_t fLoopEnd{0};
};

struct TWaveKeyBlock
{
    uint8_t fHasRootKey{0};
    uint8_t fRootKey{60};
    int8_t fDetune{0};
    uint8_t fHasKeyRange{0};
    uint8_t fLowKey{0};
    uint8_t fHighKey{127};
};

// Resets both blocks together, as every reader does before filling them.
void ResetLoopAndKey(TWaveLoopBlock& loop, TWaveKeyBlock& key);

class CWaveSampleInfo : public TWaveFormatBlock, public TWaveLoopBlock, public TWaveKeyBlock
{
public:
    CWaveSampleInfo() = default;
    CWaveSampleInfo(uint16_t channels, uint32_t format, uint32_t sampleRate, uint32_t frameCount);

    TWaveFormatBlock& FormatBlock() { return *this; }
    const TWaveFormatBlock& FormatBlock() const { return *this; }
    TWaveLoopBlock& LoopBlock() { return *this; }
    const TWaveLoopBlock& LoopBlock() const { return *this; }
    TWaveKeyBlock& KeyBlock() { return *this; }
    const TWaveKeyBlock& KeyBlock() const { return *this; }

    void ResetLoopAndKey() { ::ResetLoopAndKey(*this, *this); }

    // Channels times 1 (8 bits), 2 (16 bits) or 3 (20, 22 and 24 bits); any other format is
    // an XFormatViolation.
    uint64_t GetBytesPerFrame() const;
};
