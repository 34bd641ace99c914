#pragma once
// A drum loop made up in code: kicks, snares and hats on a grid of eighth notes, with
// a faint noise floor, and the frames at which each hit starts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/CABCWaveSample.h"

struct CSyntheticLoop
{
    std::unique_ptr<CABCWaveSample> sample;
    std::vector<int32_t> onsets;
};

inline CSyntheticLoop MakeDrumLoop(int32_t bars = 4, uint32_t rate = 44100, bool stereo = true, double bpm = 120.0,
                                   uint32_t depth = 16)
{
    const int32_t eighth = static_cast<int32_t>(rate * 60.0 / bpm / 2.0);
    const int32_t frames = eighth * 8 * bars;
    std::vector<float> left(frames), right(frames);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = 0.0015f * noise(random);
        right[i] = 0.0015f * noise(random);
    }
    CSyntheticLoop loop;
    const double pi = 3.14159265358979;
    for (int32_t step = 0; step < 8 * bars; ++step) {
        // Leave one off-beat out in each bar so the grid is not uniform.
        if (step % 8 == 7)
            continue;
        const int32_t start = step * eighth + (step % 3) * 37;
        loop.onsets.push_back(start);
        const int kind = step % 4 == 0 ? 0 : (step % 4 == 2 ? 1 : 2);
        const int32_t length = std::min(eighth - 200, frames - start);
        double phase = 0.0;
        for (int32_t k = 0; k < length; ++k) {
            const double t = static_cast<double>(k) / rate;
            float l = 0.0f, r = 0.0f;
            if (kind == 0) { // kick: a falling sine with a fast decay
                const double f = 50.0 + 120.0 * std::exp(-t * 30.0);
                phase += 2.0 * pi * f / rate;
                l = r = static_cast<float>(0.9 * std::exp(-t * 18.0) * std::sin(phase));
            } else if (kind == 1) { // snare: noise and a tone
                const double env = std::exp(-t * 25.0);
                l = static_cast<float>(env * (0.5 * noise(random) + 0.3 * std::sin(2 * pi * 190 * t)));
                r = static_cast<float>(env * (0.5 * noise(random) + 0.3 * std::sin(2 * pi * 190 * t)));
            } else { // hat: short bright noise
                const double env = 0.35 * std::exp(-t * 120.0);
                l = static_cast<float>(env * noise(random));
                r = static_cast<float>(env * noise(random));
            }
            const float fade = std::min(1.0f, static_cast<float>(length - k) / 200.0f);
            left[start + k] += l * fade;
            right[start + k] += r * fade;
        }
    }
    loop.sample.reset(CABCWaveSample::Create(rate, frames, stereo, depth));
    if (stereo) {
        loop.sample->WriteFloatRun(0, frames, left.data(), 1);
        loop.sample->WriteFloatRun(0, frames, right.data(), 2);
    } else {
        for (int32_t i = 0; i < frames; ++i)
            left[i] = 0.5f * (left[i] + right[i]);
        loop.sample->WriteFloatRun(0, frames, left.data(), 1);
    }
    return loop;
}
