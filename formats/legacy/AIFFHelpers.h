#pragma once
// AIFF header helpers for the older loop files: COMM, INST and MARK into a sample description,
// the first frame of SSND, the first APPL chunk, and writers for the same chunks. Every chunk
// is looked up from the start of the FORM, so their order does not matter.
#include "framework/CWaveSampleInfo.h"
#include "framework/CMedia.h"
#include "framework/FourCharCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {
class CIFFReader;
class CIFFWriter;
class CWaveSample;
} // namespace NSTrasko

constexpr uint32_t kAIFFFormID = NSTrasko::MakeFourCharCode("FORM");
constexpr uint32_t kAIFFFormType = NSTrasko::MakeFourCharCode("AIFF");
constexpr uint32_t kAIFCFormType = NSTrasko::MakeFourCharCode("AIFC");
constexpr uint32_t kAIFFCommonChunkID = NSTrasko::MakeFourCharCode("COMM");
constexpr uint32_t kAIFFSoundDataChunkID = NSTrasko::MakeFourCharCode("SSND");
constexpr uint32_t kAIFFMarkerChunkID = NSTrasko::MakeFourCharCode("MARK");
constexpr uint32_t kAIFFInstrumentChunkID = NSTrasko::MakeFourCharCode("INST");
constexpr uint32_t kAIFFApplicationChunkID = NSTrasko::MakeFourCharCode("APPL");
constexpr uint32_t kAIFCCompressionNone = NSTrasko::MakeFourCharCode("NONE");

// COMM of AIFF (18 bytes).
struct TAIFFCommonChunk
{
    static constexpr size_t kSize = 18;

    uint16_t fChannels{0};
    int32_t fFrameCount{0};
    uint16_t fSampleSize{0};
    // Read from the 80-bit float, truncated toward zero.
    uint32_t fSampleRate{0};

    bool IsValid() const { return fChannels != 0 && fFrameCount >= 0 && fSampleRate != 0; }
    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// COMM of AIFC (22 bytes): the same and a compression type.
struct TAIFCCommonChunk : TAIFFCommonChunk
{
    static constexpr size_t kSize = 22;

    uint32_t fCompressionType{kAIFCCompressionNone};

    void Decode(const uint8_t* bytes);
};

// The head of SSND.
struct TAIFFSoundDataHeader
{
    uint32_t fOffset{0};
    uint32_t fBlockSize{0};
};

struct TAIFFLoop
{
    enum EPlayMode : uint32_t { kPlayMode_None = 0, kPlayMode_Forward = 1, kPlayMode_ForwardBackward = 2 };

    uint32_t fPlayMode{kPlayMode_None};
    int16_t fBeginLoop{0};
    int16_t fEndLoop{0};

    bool IsValid() const { return fPlayMode <= kPlayMode_ForwardBackward; }
};

// INST (20 bytes). Decoding keeps the detune within -50..50.
struct TAIFFInstrumentChunk
{
    static constexpr size_t kSize = 20;

    uint8_t fBaseNote{60};
    int8_t fDetune{0};
    uint8_t fLowNote{0};
    uint8_t fHighNote{127};
    uint8_t fLowVelocity{1};
    uint8_t fHighVelocity{127};
    int16_t fGain{0};
    TAIFFLoop fSustainLoop;
    TAIFFLoop fReleaseLoop;

    bool IsValid() const;
    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

struct TAIFFMarker
{
    uint16_t fId{0};
    uint32_t fPosition{0};
    std::string fName;
};

using TAIFFMarkerList = std::vector<TAIFFMarker>;

// The description of an AIFF or AIFC file (AIFC when COMM holds 22 bytes or more). Only a
// damaged INST or MARK is forgiven: the loop and key then keep their defaults.
CWaveSampleInfo ReadAIFFSampleInfo(NSTrasko::CMedia& media);
void ReadAIFFLoopAndKey(NSTrasko::CIFFReader& reader, TWaveLoopBlock& loop, TWaveKeyBlock& key);
// Leaves the media at the first frame of SSND, after checking that the chunk holds every frame
// of the description.
TAIFFSoundDataHeader SeekAIFFSoundData(NSTrasko::CIFFReader& reader, const CWaveSampleInfo& info);
// False when the FORM holds no APPL chunk. Copies at most capacity bytes of the data after the
// signature.
bool ReadAIFFApplicationChunk(NSTrasko::CIFFReader& reader, uint32_t& signature, void* data, size_t capacity);

void WriteAIFFCommonChunk(NSTrasko::CIFFWriter& writer, const TAIFFCommonChunk& common);
void WriteAIFFCommonChunkForSample(NSTrasko::CIFFWriter& writer, const NSTrasko::CWaveSample& sample,
                                   uint32_t sampleSize);
void WriteAIFFApplicationChunk(NSTrasko::CIFFWriter& writer, uint32_t signature, const void* data, size_t count);
// Opens SSND and writes its head; the caller writes the frames and closes the chunk.
void BeginAIFFSoundDataChunk(NSTrasko::CIFFWriter& writer, const TAIFFSoundDataHeader& header);
void WriteAIFFMarkerChunk(NSTrasko::CIFFWriter& writer, const TAIFFMarkerList& markers);
// INST, and for a loop a MARK chunk before it with "Loop Start" (id 1) and "Loop End" (id 2).
void WriteAIFFLoopAndKey(NSTrasko::CIFFWriter& writer, const TWaveLoopBlock& loop, const TWaveKeyBlock& key);

// False when a marker runs past the end of the data.
bool ParseAIFFMarkers(TAIFFMarkerList& markers, const uint8_t* data, size_t size);
bool AIFFMarkersFit(const TAIFFMarkerList& markers, uint64_t chunkSize);
size_t EncodeAIFFMarkers(const TAIFFMarkerList& markers, std::vector<uint8_t>& out);
bool FindAIFFMarker(const TAIFFMarkerList& markers, uint16_t id, size_t& index);
