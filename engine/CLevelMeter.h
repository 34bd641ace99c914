#pragma once
#include "engine/EngineSupport.h"

// Output peaks and clip flag raised by the audio thread and taken (and reset) by the meter view.
class CLevelMeter
{
public:
    CLevelMeter() = default;
    CLevelMeter(const CLevelMeter&) = delete;
    CLevelMeter& operator=(const CLevelMeter&) = delete;
    virtual ~CLevelMeter() = default;

    // Audio thread: skipped when the view holds the lock.
    void Update(float leftPeak, float rightPeak, bool clip)
    {
        NSEngine::CMutexTryLock lock(fLock);
        if (!lock.IsLocked())
            return;
        fLeftPeak = leftPeak > fLeftPeak ? leftPeak : fLeftPeak;
        fRightPeak = rightPeak > fRightPeak ? rightPeak : fRightPeak;
        if (clip)
            fClip = true;
    }
    float TakePeakLeft() { return Take(fLeftPeak); }
    float TakePeakRight() { return Take(fRightPeak); }
    bool TakeClip()
    {
        NSEngine::CMutexLock lock(fLock);
        const bool clip = fClip;
        fClip = false;
        return clip;
    }

private:
    float Take(float& peak)
    {
        NSEngine::CMutexLock lock(fLock);
        const float value = peak;
        peak = 0.0f;
        return value;
    }

    NSEngine::CMutexOwner fLock;
    float fLeftPeak{0.0f};
    float fRightPeak{0.0f};
    bool fClip{false};
};
