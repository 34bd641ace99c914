// A sound-file library's format record as the program's sample description. The AIFF and WAV
// libraries' records have the same thirteen fields with the same conventions.
#pragma once

#include "framework/CWaveSampleInfo.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <algorithm>
#include <cstdint>

namespace NSSoundFileBindings {

// Format codes that stand for 16-bit samples besides 16 itself (AIFF's "sowt").
constexpr uint32_t kFormat16BitLittleEndian = 44447780;

enum : uint32_t {
    kRecordLoopKindMarkers = 43,
    kRecordLoopKindLooping = 44,
    kRecordLoopForwardBackward = 100,
};

// An unknown format code is XUnsupportedFormat. Loop points are put inside the frames, and a
// loop that is then empty becomes no loop.
template <typename Format>
CWaveSampleInfo MakeSampleInfo(const Format& format, bool acceptLittleEndian16)
{
    CWaveSampleInfo info;
    info.fChannels = uint16_t(format.fChannels);
    switch (format.fFormatCode) {
    case 8:
    case 16:
    case 20:
    case 22:
    case 24:
        info.fFormat = format.fFormatCode;
        break;
    case kFormat16BitLittleEndian:
        if (acceptLittleEndian16) {
            info.fFormat = 16;
            break;
        }
        [[fallthrough]];
    default:
        NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat(""));
    }
    info.fSampleRate = format.fSampleRate;
    info.fFrameCount = format.fFrameCount;

    info.fLoopKind = format.fLoopKind == kRecordLoopKindMarkers   ? TWaveLoopBlock::kLoopKind_Points
                     : format.fLoopKind == kRecordLoopKindLooping ? TWaveLoopBlock::kLoopKind_Looping
                                                                  : TWaveLoopBlock::kLoopKind_None;
    info.fLoopMode = format.fLoopDirection == kRecordLoopForwardBackward ? TWaveLoopBlock::kLoopMode_ForwardBackward
                                                                         : TWaveLoopBlock::kLoopMode_Forward;
    const uint8_t flag = format.fHasInstrument != 0 ? 1 : 0;
    info.fHasRootKey = flag;
    info.fHasKeyRange = flag;
    info.fRootKey = uint8_t(format.fBaseNote);
    info.fDetune = int8_t(uint8_t(format.fDetune));
    info.fLowKey = uint8_t(format.fLowNote);
    info.fHighKey = uint8_t(format.fHighNote);

    const int64_t frames = format.fFrameCount;
    const int64_t start = std::clamp<int64_t>(int32_t(format.fLoopStart), 0, frames);
    const int64_t end = std::clamp<int64_t>(int32_t(format.fLoopEnd), 0, frames);
    if (start >= end) {
        info.fLoopKind = TWaveLoopBlock::kLoopKind_None;
        info.fLoopStart = info.fLoopEnd = 0;
    } else {
        info.fLoopStart = int32_t(start);
        info.fLoopEnd = int32_t(end);
    }
    return info;
}

} // namespace NSSoundFileBindings
