/*
 * Decides whether a format record is acceptable, by its fields and by the size its sound data
 * would take. Both public checks share the field rules and differ in the size limit: one counts
 * bytes, the other only frames. The rules only read the record, so they can be asked in any order.
 */
#include "libs/pelvo/FormatRules.h"

namespace NSPelvoInternal {

using namespace NSPelvo;

uint32_t BytesPerSample(uint32_t formatCode)
{
    switch (formatCode) {
    case kFormat16Bit:
    case kFormat16BitLittleEndian:
        return 2;
    case kFormat20Bit:
    case kFormat22Bit:
    case kFormat24Bit:
        return 3;
    // Gives unknown codes a nonzero size; HasValidFields is what refuses them.
    default:
        return 1;
    }
}

uint64_t GetBytesPerFrame(const CFormat& format)
{
    return uint64_t(format.fChannels) * BytesPerSample(format.fFormatCode);
}

bool FitsSizeLimit(const CFormat& format, uint32_t extra)
{
    const uint64_t frames = uint64_t(format.fFrameCount) + extra;
    const uint64_t bytesPerFrame = GetBytesPerFrame(format);
    // Dividing the limit avoids overflowing a product. Stereo 24-bit takes 6 bytes per frame, so
    // at most 357913939 frames fit. Zero channels fail before the division.
    return format.fFrameCount <= kMaxSoundBytes && extra <= kMaxSoundBytes && frames <= kMaxSoundBytes &&
           bytesPerFrame != 0 && kMaxSoundBytes / bytesPerFrame >= frames;
}

namespace {

// Every field but the size of the sound data.
bool HasValidFields(const CFormat& format, bool checkLoopWithinFrames)
{
    if (format.fChannels == 0)
        return false;
    switch (format.fFormatCode) {
    case kFormat8Bit:
    case kFormat16Bit:
    case kFormat20Bit:
    case kFormat22Bit:
    case kFormat24Bit:
    case kFormat16BitLittleEndian:
        break;
    default:
        return false;
    }
    if (format.fSampleRate == 0)
        return false;
    switch (format.fLoopKind) {
    case kLoopKindNone:
        break;
    case kLoopKindMarkers:
    case kLoopKindLooping:
        if (format.fLoopDirection != kLoopForward && format.fLoopDirection != kLoopForwardBackward)
            return false;
        if (format.fLoopStart >= format.fLoopEnd)
            return false;
        // The end may equal the frame count, so a loop can run through the last frame.
        if (checkLoopWithinFrames && (format.fLoopStart > format.fFrameCount || format.fLoopEnd > format.fFrameCount))
            return false;
        break;
    default:
        return false;
    }
    if (format.fHasInstrument != 0) {
        // The field is unsigned, so a detune of -50 arrives as 4294967246 and must be cast back
        // before comparing.
        const int32_t detune = int32_t(format.fDetune);
        if (format.fBaseNote > 127 || detune < -50 || detune > 50 || format.fLowNote > 127 || format.fHighNote > 127)
            return false;
    }
    return true;
}

} // namespace

bool IsValidFormat(const CFormat& format, bool checkLoopWithinFrames)
{
    return FitsSizeLimit(format, 0) && HasValidFields(format, checkLoopWithinFrames);
}

bool IsReadableFormat(const CFormat& format)
{
    return format.fFrameCount <= kMaxReadFrames && HasValidFields(format, true);
}

} // namespace NSPelvoInternal
