/*
 * Builds wave samples in code so that codec tests need no audio files. MakeMaterial fills one
 * buffer per channel on the 24-bit integer scale, leaving the drum loop to MakeDrumLoop, and
 * writes the buffers into a new CABCWaveSample. ChannelValues goes the other way and returns what
 * a sample holds, so that two samples can be compared. The random generators start from a given
 * seed, so the same arguments give the same material on every run.
 */
#pragma once
// Test material for the codec: noise, silence, full-scale square waves and a drum loop,
// in 16 or 24 bits, mono or stereo, made in code.
#include "engine/CABCWaveSample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

enum class EMaterial { kNoise, kSilence, kSquare, kLoop };

inline std::string MaterialName(EMaterial material)
{
    switch (material) {
    case EMaterial::kNoise:
        return "Noise";
    case EMaterial::kSilence:
        return "Silence";
    case EMaterial::kSquare:
        return "Square";
    case EMaterial::kLoop:
        return "Loop";
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return "";
}

// A drum loop on the 24-bit integer scale: kick, snare and hats on eighth notes with a
// faint noise floor, the channels slightly different.
inline void MakeDrumLoop(std::vector<int32_t>& left, std::vector<int32_t>& right, uint32_t rate, uint32_t seed)
{
    // Both vectors must already have the same size, since the left one alone sets the number of
    // frames.
    const size_t frames = left.size();
    // An eighth note at 120 beats a minute lasts a quarter of a second, so 44100 gives 11025
    // frames.
    const size_t eighth = static_cast<size_t>(rate * 60.0 / 120.0 / 2.0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double pi = 3.14159265358979;
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const size_t step = i / eighth;
        const double t = static_cast<double>(i % eighth) / rate;
        double l = 0.002 * noise(random), r = 0.002 * noise(random);
        if (step % 4 == 0) {
            // The kick's pitch falls from 170 Hz towards 50 Hz, so the phase is summed frame by
            // frame and starts from zero on each kick.
            phase = t == 0.0 ? 0.0 : phase + 2.0 * pi * (50.0 + 120.0 * std::exp(-t * 30.0)) / rate;
            const double kick = 0.8 * std::exp(-t * 18.0) * std::sin(phase);
            l += kick, r += kick;
        } else if (step % 4 == 2) {
            const double env = std::exp(-t * 25.0);
            l += env * (0.4 * noise(random) + 0.3 * std::sin(2 * pi * 190 * t));
            r += env * (0.4 * noise(random) + 0.3 * std::sin(2 * pi * 190 * t));
        } else {
            const double env = 0.3 * std::exp(-t * 120.0);
            l += env * noise(random), r += env * noise(random);
        }
        left[i] = static_cast<int32_t>(std::lround(std::clamp(l, -1.0, 1.0) * 8388607.0));
        right[i] = static_cast<int32_t>(std::lround(std::clamp(r, -1.0, 1.0) * 8388607.0));
    }
}

inline std::unique_ptr<CABCWaveSample> MakeMaterial(EMaterial material, int32_t frames, bool stereo, uint32_t depth,
                                                    uint32_t seed = 7)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, frames, stereo, depth));
    std::vector<int32_t> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    const int32_t high = depth == 24 ? 8388607 : 32767 * 256;
    const int32_t low = depth == 24 ? -8388608 : -32768 * 256;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(low, high);
    for (int32_t i = 0; i < frames; ++i) {
        switch (material) {
        case EMaterial::kNoise:
            // Both channels are drawn even for mono, so the left channel is the same in mono and
            // stereo for one seed and depth.
            left[i] = any(random), right[i] = any(random);
            break;
        case EMaterial::kSilence:
            left[i] = right[i] = 0;
            break;
        case EMaterial::kSquare:
            // Full scale, opposite phases on the two channels, and a fast period.
            left[i] = (i / 3) % 2 ? high : low;
            right[i] = (i / 3) % 2 ? low : high;
            break;
        case EMaterial::kLoop:
            break;
        }
    }
    if (material == EMaterial::kLoop)
        MakeDrumLoop(left, right, 44100, seed);
    // Channels are numbered from 1, left first.
    sample->WriteInt24Run(0, frames, left.data(), 1);
    if (stereo)
        sample->WriteInt24Run(0, frames, right.data(), 2);
    return sample;
}

// The samples of a channel on the 24-bit scale.
inline std::vector<int32_t> ChannelValues(const CABCWaveSample& sample, int32_t channel)
{
    std::vector<int32_t> values(static_cast<size_t>(sample.GetFrameCount()));
    sample.ReadInt24Run(0, sample.GetFrameCount(), values.data(), channel);
    return values;
}
