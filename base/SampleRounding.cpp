#include "base/SampleRounding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NSCorvel {

void FloatsToSamples24(const float* in, int32_t* out, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Four at a time (always there on x86-64), exactly as the one-value form.
    const __m128 low = _mm_set1_ps(-8388608.0f), high = _mm_set1_ps(8388607.0f);
    const __m128 half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
    for (; i + 4 <= count; i += 4) {
        __m128 x = _mm_loadu_ps(in + i);
        x = _mm_and_ps(x, _mm_cmpord_ps(x, x)); // NaN becomes 0
        x = _mm_min_ps(_mm_max_ps(x, low), high);
        // Truncate, then step one away from zero where the exact fraction is at least one half.
        __m128i v = _mm_cvttps_epi32(x);
        const __m128 fraction = _mm_andnot_ps(sign, _mm_sub_ps(x, _mm_cvtepi32_ps(v)));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, half));
        const __m128i negative = _mm_srai_epi32(_mm_castps_si128(x), 31);
        v = _mm_sub_epi32(v, _mm_sub_epi32(_mm_xor_si128(up, negative), negative));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i < count; ++i)
        out[i] = FloatToSample24(in[i]);
}

} // namespace NSCorvel
