// The parts of a RIFF WAVE file the library reads: the sample format, where the samples are,
// the loop, the instrument and the application data.
#pragma once

#include "platform/vindel/SampleCoding.h"
#include "platform/vindel/Vindel.h"

#include "framework/CMedia.h"
#include "framework/IFFChunkIDs.h"

#include <cstdint>

namespace NSVindelInternal {

constexpr uint32_t kWAVEType = NSTrasko::MakeFourCharCode("WAVE");
constexpr uint32_t kFormatChunkID = NSTrasko::MakeFourCharCode("fmt ");
constexpr uint32_t kDataChunkID = NSTrasko::MakeFourCharCode("data");
constexpr uint32_t kSamplerChunkID = NSTrasko::MakeFourCharCode("smpl");
constexpr uint32_t kInstrumentChunkID = NSTrasko::MakeFourCharCode("inst");
// The application's data, kept whole in a chunk of its own.
constexpr uint32_t kAppChunkID = NSTrasko::MakeFourCharCode("KVTp");

constexpr uint16_t kFormatTagPCM = 1;
constexpr uint16_t kFormatTagFloat = 3;
constexpr uint16_t kFormatTagExtensible = 0xFFFE;

// The sizes of the chunks' fixed parts.
constexpr uint32_t kFormatChunkBytes = 16;
constexpr uint32_t kExtensibleFormatChunkBytes = 40;
constexpr uint32_t kSamplerChunkBytes = 36;
constexpr uint32_t kSampleLoopBytes = 24;
constexpr uint32_t kInstrumentChunkBytes = 7;

// Loop types of the sampler chunk.
constexpr uint32_t kSampleLoopForward = 0;
constexpr uint32_t kSampleLoopAlternating = 1;

constexpr uint32_t kMaxChannels = 32767;
// Frame counts cross as unsigned 32-bit values but the program counts them in signed ones.
constexpr uint32_t kMaxFrames = 2147483647;

// The sixteen-byte sub-format of an extensible header: the format tag in the first two bytes,
// then this fixed tail.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct TWaveHeader
{
    NSVindel::CFormat fFormat{};
    NSVindel::CAppChunkInfo fAppChunk{};
    ESampleEncoding fEncoding{kEncodingInt16};
    uint32_t fBlockAlign{0};
    int64_t fDataPosition{0};
};

// Every size and count is checked against the file before anything is read or allocated;
// a damaged file is XFormatViolation, one the library cannot read XUnsupportedFormat.
TWaveHeader ReadWaveHeader(NSTrasko::CMedia& media);

} // namespace NSVindelInternal
