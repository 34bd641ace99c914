// Reading AIFF and AIFC files: the header into a format record, the samples into floats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/pelvo/ByteOrder.h"
#include "libs/pelvo/IFFChunks.h"
#include "libs/pelvo/Media.h"
#include "libs/pelvo/Pelvo.h"
#include "libs/pelvo/PelvoImpl.h"

namespace NSPelvoInternal {

// Internal header format code for 16-bit little-endian ("sowt") data.
constexpr uint32_t kSowtFormatCode = 2220;

// The loop modes of a header as the reader finds them.
enum ELoopMode : uint32_t {
    kLoopModeNone = 13,
    kLoopModeMarkers = 14, // loop points only
    kLoopModeLooping = 15,
};

struct TLoopInfo
{
    uint32_t fMode = kLoopModeNone;
    uint32_t fDirection = 0; // 0 forward, 1 forward and backward
    int32_t fStart = 0;
    int32_t fEnd = 0;
};

struct TInstrumentInfo
{
    uint8_t fHasNote = 0;
    uint8_t fBaseNote = 60;
    int8_t fDetune = 0;
    uint8_t fHasRange = 0;
    uint8_t fLowNote = 0;
    uint8_t fHighNote = 127;
};

struct TAIFFHeader
{
    int16_t fChannels = 0;
    uint32_t fFormatCode = 0; // 8, 16, 20, 22, 24 or kSowtFormatCode
    uint32_t fRate = 0;
    uint32_t fFrames = 0;
    TLoopInfo fLoop;
    TInstrumentInfo fInstrument;
};

// The COMM chunk: 18 bytes, and the compression type when it holds 22 or more.
struct TCommonChunk
{
    int16_t fChannels = 0;
    uint32_t fFrames = 0;
    uint16_t fBitsPerSample = 0;
    uint32_t fSampleRate = 0; // the 80-bit rate truncated toward zero; 0 for none
    uint32_t fCompressionType = NSTrasko::kNONECode;
};
// bytes holds 22 bytes when withCompression is set, else 18.
TCommonChunk DecodeCommonChunk(const uint8_t* bytes, bool withCompression);

struct TInstrumentLoop
{
    uint16_t fPlayMode = 0; // 0 no looping, 1 forward, 2 forward and backward
    uint16_t fBeginMarker = 0;
    uint16_t fEndMarker = 0;
};

// The INST chunk's 20 bytes.
struct TInstrumentChunk
{
    uint8_t fBaseNote = 60;
    int8_t fDetune = 0;
    uint8_t fLowNote = 0;
    uint8_t fHighNote = 127;
    uint8_t fLowVelocity = 1;
    uint8_t fHighVelocity = 127;
    int16_t fGain = 0;
    TInstrumentLoop fSustainLoop;
    TInstrumentLoop fReleaseLoop;
};
// The detune is clamped into -50..50 as it is read.
TInstrumentChunk DecodeInstrumentChunk(const uint8_t* bytes);
// Notes and velocities below 128, detune within -50..50, play modes 0 to 2.
bool IsValidInstrumentChunk(const TInstrumentChunk& chunk);

// Where a reader finds the samples and the application data.
struct TSoundDataInfo
{
    int64_t fSoundDataPosition = 0;
    uint32_t fAppSignature = 0;
    uint64_t fAppDataPosition = 0;
    uint32_t fAppDataSize = 0;
};

struct TMarker
{
    uint16_t fId;
    uint32_t fPosition;
    std::string fName;
};

// False when the entries do not fit the chunk's data.
bool ParseMarkers(const std::vector<uint8_t>& data, std::vector<TMarker>& markers);

TAIFFHeader ReadAIFFHeader(NSTrasko::CMedia& media);
TAIFFHeader ReadAIFFHeader(NSTrasko::CIFFReader& reader);
// Loop points clamped into the frames; a loop left empty becomes no loop.
void ClampLoopToFrames(TAIFFHeader& header);
// The position of the first sample in the SSND chunk (XBadFormat without one). A recording that
// stopped leaves the sound data cut short: the header's frames become the whole frames there are
// within the source of that size; none at all is XBadFormat.
int64_t FindSoundData(NSTrasko::CIFFReader& reader, TAIFFHeader& header, int64_t size);

class CFrameReaderImpl final : public NSPelvo::IFrameReader, public CPelvoObject
{
public:
    CFrameReaderImpl(NSPelvo::IByteReader* source, int64_t size, const NSPelvo::CFormat& format,
                     const TSoundDataInfo& info)
        : fSource(source), fSize(size), fFormat(format), fInfo(info)
    {}

    bool IsValid() const override { return true; }
    uint32_t ReadFrames(uint32_t first, float* buffer, uint32_t count) override;

private:
    void Read(uint32_t first, float* buffer, uint32_t count);

    NSPelvo::IByteReader* fSource;
    int64_t fSize;
    NSPelvo::CFormat fFormat;
    TSoundDataInfo fInfo;
};

// Fills both records, then answers a new reader; throws on failure.
CFrameReaderImpl* OpenFrameReader(NSPelvo::IByteReader* source, int64_t size, NSPelvo::CFormat& format,
                                  NSPelvo::CAppChunk& appChunk);

} // namespace NSPelvoInternal
