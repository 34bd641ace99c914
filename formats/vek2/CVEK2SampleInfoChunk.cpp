/*
 * Converts the audio format description to and from its stored form. Reading and writing share one
 * table for the depth codes and use the same field order, so a change to one side must be made in
 * the other. Only the reading constructor validates; the one that takes values stores them as
 * given.
 */
#include "formats/vek2/CVEK2SampleInfoChunk.h"

#include "formats/vek2/VEK2Errors.h"
#include "framework/CMedia.h"

namespace {

struct TDepthCode
{
    uint8_t code;
    uint32_t depth;
};
constexpr TDepthCode kDepthCodes[] = {{1, 8}, {3, 16}, {5, 24}, {7, 32}};

} // namespace

CVEK2SampleInfoChunk::CVEK2SampleInfoChunk() = default;

CVEK2SampleInfoChunk::CVEK2SampleInfoChunk(uint32_t channels, uint32_t bitDepth, uint32_t sampleRate,
                                           uint32_t frameCount, uint32_t loopStart, uint32_t loopEnd)
    : fChannels(channels), fBitDepth(bitDepth), fSampleRate(sampleRate), fFrameCount(frameCount), fLoopStart(loopStart),
      fLoopEnd(loopEnd)
{}

CVEK2SampleInfoChunk::CVEK2SampleInfoChunk(NSTrasko::CMedia& media)
{
    fChannels = media.ReadUInt8();
    const uint8_t code = media.ReadUInt8();
    // An unknown code leaves the depth at 0, which the check below refuses. Codes 1 and 7 are
    // recognised but refused there too, since only 16 and 24 bits pass.
    for (const TDepthCode& entry : kDepthCodes) {
        if (entry.code == code)
            fBitDepth = entry.depth;
    }
    fSampleRate = media.ReadUInt32BE();
    fFrameCount = media.ReadUInt32BE();
    fLoopStart = media.ReadUInt32BE();
    fLoopEnd = media.ReadUInt32BE();

    // Signed compares as the format has them, and a loop start of at least 0, without which
    // a "negative" frame count would pass.
    const int32_t frames = static_cast<int32_t>(fFrameCount);
    // With 1000 frames, a loop from 0 to 1000 passes and so does an empty one at 500, but a start
    // at 1000 fails. A start of at least 0 and below the frame count also rules out audio without
    // frames.
    const int32_t start = static_cast<int32_t>(fLoopStart);
    const int32_t end = static_cast<int32_t>(fLoopEnd);
    const bool valid = (fBitDepth == 16 || fBitDepth == 24) && (fChannels == 1 || fChannels == 2) &&
                       fSampleRate >= 1000 && fSampleRate <= 1000000 && start >= 0 && start <= end && start < frames &&
                       end <= frames;
    if (!valid)
        NSVEK2Errors::ThrowFormatViolation("invalid data in sample info chunk");
}

void CVEK2SampleInfoChunk::Write(NSTrasko::CMedia& media) const
{
    uint8_t code = 0;
    for (const TDepthCode& entry : kDepthCodes) {
        if (entry.depth == fBitDepth)
            code = entry.code;
    }
    media.WriteUInt8(static_cast<uint8_t>(fChannels));
    media.WriteUInt8(code);
    media.WriteUInt32BE(fSampleRate);
    media.WriteUInt32BE(fFrameCount);
    media.WriteUInt32BE(fLoopStart);
    media.WriteUInt32BE(fLoopEnd);
}
