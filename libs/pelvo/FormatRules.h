// Checks of a format record shared by the reader and the writer.
#pragma once

#include <cstdint>

#include "libs/pelvo/Pelvo.h"

namespace NSPelvoInternal {

// The sound data of a file never exceeds this many bytes.
constexpr uint32_t kMaxSoundBytes = 2147483639;

// 1, 2 or 3; a code outside the list counts 1 byte.
uint32_t BytesPerSample(uint32_t formatCode);
// 64-bit, so that no channel count can wrap it to 0.
uint64_t GetBytesPerFrame(const NSPelvo::CFormat& format);
// The frames plus `extra` more fit the limits on frame count and sound data size.
bool FitsSizeLimit(const NSPelvo::CFormat& format, uint32_t extra);
bool IsValidFormat(const NSPelvo::CFormat& format, bool checkLoopWithinFrames);

} // namespace NSPelvoInternal
