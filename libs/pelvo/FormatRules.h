// Checks of a format record shared by the reader and the writer.
#pragma once

#include <cstdint>

#include "libs/pelvo/Pelvo.h"

namespace NSPelvoInternal {

// The sound data of a file written never exceeds this many bytes.
constexpr uint32_t kMaxSoundBytes = 2147483639;
// A file read may hold up to 4 GiB of sound data, as its 32-bit chunk sizes allow, but no more
// frames than this.
constexpr uint32_t kMaxReadFrames = 2147483647;

// 1, 2 or 3; a code outside the list counts 1 byte.
uint32_t BytesPerSample(uint32_t formatCode);
// 64-bit, so that no channel count can wrap it to 0.
uint64_t GetBytesPerFrame(const NSPelvo::CFormat& format);
// The frames plus `extra` more fit the limits on frame count and sound data size.
bool FitsSizeLimit(const NSPelvo::CFormat& format, uint32_t extra);
bool IsValidFormat(const NSPelvo::CFormat& format, bool checkLoopWithinFrames);
// The reader's check: the fields as IsValidFormat checks them, the loop within the frames, and
// the frame count within kMaxReadFrames whatever the size of the sound data.
bool IsReadableFormat(const NSPelvo::CFormat& format);

} // namespace NSPelvoInternal
