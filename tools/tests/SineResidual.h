#pragma once
// Compares a recorded tone with the ideal sine: the largest distance of any sample from the
// sine of the given frequency that fits the recording best. A gap, a skipped frame or a
// repeated block shows up as a residual near the tone's amplitude.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace NSToneCheck {

struct TToneFit
{
    size_t fFrames{0};     // frames between the tone's first and last sounding frame
    double fAmplitude{0};  // of the fitted sine, full scale 1
    double fResidual{1.0}; // largest distance of a sample from the fitted sine
};

// The left channel of interleaved 16-bit stereo, full scale 1.
inline std::vector<double> ReadLeftChannel(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<double> left;
    int16_t frame[2];
    while (file.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0] / 32768.0);
    return left;
}

// Fits a·sin + b·cos at `hz` to the sounding part of `samples`, leaving `margin` frames at
// either end out (where the tone starts and stops).
inline TToneFit FitSine(const std::vector<double>& samples, double hz, double rate, size_t margin)
{
    TToneFit fit;
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0)
        ++first;
    size_t last = samples.size();
    while (last > first && samples[last - 1] == 0.0)
        --last;
    if (last - first <= 2 * margin)
        return fit;
    fit.fFrames = last - first;
    const size_t from = first + margin;
    const size_t to = last - margin;
    const double w = 2.0 * M_PI * hz / rate;
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t n = from; n < to; ++n) {
        const double s = std::sin(w * static_cast<double>(n));
        const double c = std::cos(w * static_cast<double>(n));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += samples[n] * s;
        xc += samples[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    fit.fAmplitude = std::hypot(a, b);
    fit.fResidual = 0.0;
    for (size_t n = from; n < to; ++n) {
        const double ideal = a * std::sin(w * static_cast<double>(n)) + b * std::cos(w * static_cast<double>(n));
        fit.fResidual = std::max(fit.fResidual, std::abs(samples[n] - ideal));
    }
    return fit;
}

} // namespace NSToneCheck
