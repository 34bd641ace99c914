#pragma once
#include <cstdint>

namespace NSTavorin {

// A loaded loop file with a sequencer of its own, as the wave player plays it. The loop-file
// layer implements it.
class IPlayableLoopObject
{
public:
    virtual void SetOutputSampleRate(uint32_t rate) = 0;
    // Starts from the loop start when loaded and there is something to play.
    virtual void StartPlaying() = 0;
    virtual void StopPlaying() = 0;
    // Audio thread: never allocates, waits or throws.
    virtual void Render(int32_t frames, float* const buffers[2]) noexcept = 0;

protected:
    ~IPlayableLoopObject() = default;
};

} // namespace NSTavorin
