#pragma once
// The side-by-side benchmarks' input: a stereo sound file read with libsndfile into
// interleaved 16-bit frames.
#include <sndfile.h>

#include <cstdint>
#include <vector>

// False when the file cannot be read or is not stereo.
inline bool ReadStereoWav(const char* path, std::vector<int16_t>& pcm, int32_t& frames, uint32_t& rate)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file)
        return false;
    const bool ok = info.channels == 2 && info.frames > 0 && info.frames < INT32_MAX;
    if (ok) {
        rate = uint32_t(info.samplerate);
        pcm.resize(size_t(info.frames) * 2);
        frames = int32_t(sf_readf_short(file, pcm.data(), info.frames));
    }
    sf_close(file);
    return ok && frames > 0;
}
