/*
 * Turns the arrival times of MIDI clocks into a measured tempo and, while following, into an
 * output tempo that also corrects the phase error. Each clock updates the interval statistics and
 * a ring of 64 times; a start request takes effect on the next clock. Every 64 followed clocks the
 * statistics set a new tolerance, gain and averaging window.
 */
#include "formats/midi/CMIDIClockTracker.h"

#include <algorithm>

void CMIDIClockTracker::Clock(uint64_t time)
{
    const int64_t interval = static_cast<int64_t>(time - fLastClockTime);
    fLastClockTime = time;
    fLargestInterval = std::max(fLargestInterval, interval);
    fSmallestInterval = std::min(fSmallestInterval, interval);

    if (fFilled >= fWindow) {
        // Read before the new time is stored: with a window of 64 this is the very slot about to
        // be overwritten. Four clocks spanning 83333 µs give 120000, that is 120 BPM. Until the
        // window is filled, the previous tempo stands.
        const uint64_t earlier = fClockTimes[(fWriteIndex + kRingSize - fWindow) % kRingSize];
        const double minutesPerClock = double(static_cast<int64_t>(time - earlier)) / fWindow / 60000000.0;
        // A clock is 1/24 quarter note and tempos count thousandths of BPM.
        if (minutesPerClock > 0.0)
            fMeasuredTempo = static_cast<int32_t>(std::min(41.666666666666664 / minutesPerClock, 2147483647.0));
    }
    fClockTimes[fWriteIndex] = time;
    fWriteIndex = (fWriteIndex + 1) % kRingSize;
    fFilled = std::min<uint16_t>(fFilled + 1, kRingSize);

    if (fStartRequested) {
        fFollowing = true;
        fStartRequested = false;
    }
    if (fFollowing)
        Follow();
    else
        fOutputTempo = fMeasuredTempo;
    fMeasuredTempo = std::clamp(fMeasuredTempo, kMinTempo, kMaxTempo);
    fOutputTempo = std::clamp(fOutputTempo, kMinTempo, kMaxTempo);
}

void CMIDIClockTracker::Follow()
{
    // 312500 = 60000 ms per minute x 1000 / 192 units per quarter note.
    const int64_t expected = int64_t(fReferencePosition) - int64_t(fMeasuredTempo) * fDelay / 312500;
    // Positive when fPosition is ahead of the expected position, which raises the output tempo. At
    // 120 BPM a delay of 100 ms moves the expected position back by 38 units.
    int64_t error = int64_t(fPosition) - expected;
    fLargestError = static_cast<int32_t>(std::max<int64_t>(fLargestError, error));
    fSmallestError = static_cast<int32_t>(std::min<int64_t>(fSmallestError, error));

    if (++fClockCounter >= 64) {
        fTolerance = fLargestError - fSmallestError;
        // The gain falls from 1600 through 1100 and 600 to 200, so corrections grow gentler the
        // longer the clock is followed.
        fGain = std::max(fGain - 500, 200);
        const int64_t jitter = fLargestInterval - fSmallestInterval;
        fWindow = jitter > 10000 ? 64 : jitter > 6000 ? 32 : 16;
        fLargestError = 0;
        fSmallestError = 0;
        fLargestInterval = 0;
        fSmallestInterval = 1000000;
        fClockCounter = 0;
    }

    int64_t tempo = 0;
    if (error < -kCorrectionStep || error > kCorrectionStep) {
        // Whole steps of 768 units are taken out of the position instead of being chased by tempo:
        // an error of 1000 moves it by -768 and leaves 232 to correct.
        fPosition = static_cast<int32_t>(fPosition + (-error / kCorrectionStep) * kCorrectionStep);
        error = int64_t(fPosition) - expected;
        tempo = fMeasuredTempo + kFastGain * error;
    } else if (error >= -fTolerance && error <= fTolerance) {
        tempo = fMeasuredTempo + int64_t(fGain) * error;
    } else {
        tempo = fMeasuredTempo + kFastGain * error;
    }
    fOutputTempo = static_cast<int32_t>(std::clamp<int64_t>(tempo, kMinTempo, kMaxTempo));
    fPosition += kUnitsPerClock;
}

void CMIDIClockTracker::Start()
{
    ResetStatistics();
    fStartRequested = true;
}

void CMIDIClockTracker::Restart()
{
    Start();
    fPosition = 0;
}

void CMIDIClockTracker::Stop()
{
    fFollowing = false;
    fStartRequested = false;
}

void CMIDIClockTracker::ResetStatistics()
{
    fGain = 1600;
    fSmallestInterval = 1000000;
    fLargestInterval = 0;
    fFilled = 0;
    fClockCounter = 0;
    fTolerance = 100;
    // The short window lets a new tempo appear on the fifth clock after a reset; stale ring
    // entries stay unused because fFilled is zero.
    fWindow = 4;
}

void CMIDIClockTracker::SetSongPosition(uint8_t leastSignificant, uint8_t mostSignificant)
{
    // The two data bytes form a 14-bit count of sixteenth notes: bytes 0 and 1 mean 128
    // sixteenths, or 6144 units.
    fPosition = (int32_t(mostSignificant) * 128 + leastSignificant) * 192 / 4;
}
