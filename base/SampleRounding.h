#pragma once

// Floats on the 24-bit sample scale (full scale 8388608) rounded to integer samples.

#include <cstddef>
#include <cstdint>

namespace NSCorvel {

// Rounds half away from zero onto the 24-bit scale. Values beyond it saturate and NaN becomes
// 0, where a plain conversion would be undefined. The sum is taken in double: in float,
// 0.49999997 + 0.5 would round up to 1.
inline int32_t FloatToSample24(float value)
{
    double x = value != value ? 0.0 : value;
    x = x < -8388608.0 ? -8388608.0 : x;
    x = x > 8388607.0 ? 8388607.0 : x;
    return int32_t(x + (x >= 0.0 ? 0.5 : -0.5));
}

// FloatToSample24 over a run.
void FloatsToSamples24(const float* in, int32_t* out, size_t count);

} // namespace NSCorvel
