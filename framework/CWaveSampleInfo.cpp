/*
 * Fills a sample description, resets its loop and key parts, and works out the frame size from the
 * format code.
 */
#include "framework/CWaveSampleInfo.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

void ResetLoopAndKey(TWaveLoopBlock& loop, TWaveKeyBlock& key)
{
    loop = TWaveLoopBlock();
    key = TWaveKeyBlock();
}

// The loop and key blocks keep their defaults: no loop, root key 60 and the key range 0 to 127.
CWaveSampleInfo::CWaveSampleInfo(uint16_t channels, uint32_t format, uint32_t sampleRate, uint32_t frameCount)
{
    fChannels = channels;
    fFormat = format;
    fSampleRate = sampleRate;
    fFrameCount = frameCount;
}

uint64_t CWaveSampleInfo::GetBytesPerFrame() const
{
    switch (fFormat) {
    case 8:
        return fChannels;
    case 16:
        return uint64_t{fChannels} * 2;
    case 20:
    case 22:
    case 24:
        return uint64_t{fChannels} * 3;
    default:
        NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(""));
    }
}
