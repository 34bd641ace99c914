/*
 * Maps linearly between frames and x positions in double precision; the integer versions round the
 * exact ones and saturate through TruncateToInt32. The zero-crossing search stands apart from the
 * mapping: it reads samples through CFrames and steps later and earlier in turn from the given
 * frame.
 */
#include "app/views/WaveformMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NSTavorin {

double FramesPerPixel(double frames, double width) { return frames / width; }

double FrameToXExact(const NSTrasko::CRect& rect, double frame, double start, double end)
{
    if (end == start)
        return rect.left;
    // Not clamped, so frames outside the range land outside the rectangle. With left 10, width 200
    // and range 1000 to 3000, frame 1500 gives 10 + 200 * 500 / 2000 = 60.
    return rect.left + double(rect.GetWidth()) * (frame - start) / (end - start);
}

int32_t FrameToPixel(const NSTrasko::CRect& rect, double frame, double start, double end)
{
    // Floor after adding a half rounds the same way on both sides of zero: 2.5 gives 3 and -2.5
    // gives -2.
    return TruncateToInt32(std::floor(FrameToXExact(rect, frame, start, end) + 0.5));
}

double PixelToFrameExact(const NSTrasko::CRect& rect, double x, double start, double end, double minimum,
                         double maximum)
{
    const double width = rect.GetWidth();
    // A rectangle without width maps every x to start, which the bounds below may still move.
    double frame = width > 0 ? (x - rect.left) * (end - start) / width + start : start;
    frame = std::max(frame, minimum);
    frame = std::min(frame, maximum);
    return frame;
}

int32_t PixelToFrame(const NSTrasko::CRect& rect, double x, double start, double end, double minimum, double maximum)
{
    return TruncateToInt32(std::floor(PixelToFrameExact(rect, x, start, end, minimum, maximum) + 0.5));
}

int32_t TruncateToInt32(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

namespace {

struct CFrames
{
    const CSampleFrames& data;
    bool stereo;

    float Left(int64_t frame) const { return data.Get(frame, 0); }
    float Right(int64_t frame) const { return data.Get(frame, 1); }
    bool Quiet(int64_t frame) const
    {
        // One quiet channel is enough in stereo; the right channel is not read for mono.
        return std::fabs(Left(frame)) < kZeroCrossingQuiet || (stereo && std::fabs(Right(frame)) < kZeroCrossingQuiet);
    }
    static bool Opposite(float a, float b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }
    bool SignChange(int64_t a, int64_t b) const
    {
        return Opposite(Left(a), Left(b)) || (stereo && Opposite(Right(a), Right(b)));
    }
};

} // namespace

int32_t SnapToZeroCrossing(int32_t frame, const std::vector<float>& data, bool stereo)
{
    return SnapToZeroCrossing(frame, CSampleFrames(data, stereo));
}

int32_t SnapToZeroCrossing(int32_t frame, const CSampleFrames& data)
{
    const bool stereo = data.IsStereo();
    const int64_t count = data.GetFrameCount();
    if (count == 0)
        return 0;
    // The clamp needs count - 1 to be at least 0, hence the early return for an empty sample.
    const int64_t at = std::clamp<int64_t>(frame, 0, count - 1);
    const int64_t low = std::max<int64_t>(at - kZeroCrossingWindow, 0);
    const int64_t high = std::min<int64_t>(at + kZeroCrossingWindow, count - 1);
    const CFrames frames{data, stereo};
    if (frames.Quiet(at))
        return int32_t(at);
    int64_t later = at;
    int64_t earlier = at;
    while (later < high && !(stereo && std::fabs(frames.Right(later)) < kZeroCrossingQuiet)) {
        const int64_t next = later + 1;
        // Both directions return the later frame of a crossing pair: with -0.2 at frame 8 and 0.3
        // at frame 9, the answer is 9 from either side.
        if (frames.SignChange(later, next))
            return int32_t(next);
        if (frames.Quiet(earlier) || earlier <= low)
            return int32_t(earlier);
        // The test above has made sure that earlier is still beyond low, so the step down stays
        // inside the sample.
        const int64_t previous = earlier--;
        if (frames.SignChange(previous, earlier))
            return int32_t(previous);
        later = next;
        if (frames.Quiet(later))
            return int32_t(later);
    }
    return int32_t(later);
}

} // namespace NSTavorin
