#pragma once
// Frames to pixels and back over a drawing rectangle showing the frames [start, end), and the
// zero-crossing snap of the pen and slice drags.
#include "engine/CSampleFrames.h"
#include "framework/CRect.h"

#include <cstdint>
#include <vector>

namespace NSTavorin {

double FramesPerPixel(double frames, double width);
double FrameToXExact(const NSTrasko::CRect& rect, double frame, double start, double end);
int32_t FrameToPixel(const NSTrasko::CRect& rect, double frame, double start, double end);
// Raised to the minimum, then lowered to the maximum.
double PixelToFrameExact(const NSTrasko::CRect& rect, double x, double start, double end, double minimum,
                         double maximum);
int32_t PixelToFrame(const NSTrasko::CRect& rect, double x, double start, double end, double minimum, double maximum);

// A value towards a signed 32-bit integer: truncated, saturated, NaN giving 0.
int32_t TruncateToInt32(double value);

constexpr int32_t kZeroCrossingWindow = 25000; // frames searched on each side
constexpr float kZeroCrossingQuiet = 0.03125f; // a sample this small counts as a crossing

// The frame of the nearest sign change or quiet sample around the frame, searching outwards;
// data is one float per frame, left and right interleaved when stereo.
int32_t SnapToZeroCrossing(int32_t frame, const CSampleFrames& frames);
int32_t SnapToZeroCrossing(int32_t frame, const std::vector<float>& data, bool stereo);

} // namespace NSTavorin
