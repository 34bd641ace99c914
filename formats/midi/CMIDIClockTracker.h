#pragma once
// Follows incoming MIDI clock (24 clocks to the quarter note): measures its tempo over a window
// of recent clocks and, while following, steers an output tempo that pulls the local position
// (192 units to the quarter note) into phase with a reference.
#include <array>
#include <cstdint>

class CMIDIClockTracker
{
public:
    static constexpr int32_t kUnitsPerClock = 8;
    static constexpr int32_t kMinTempo = 20000;  // 20 BPM
    static constexpr int32_t kMaxTempo = 500000; // 500 BPM

    // One incoming clock at a time in microseconds.
    void Clock(uint64_t time);
    void Start();
    void Restart();
    void Stop();
    void ResetStatistics();
    // A Song Position Pointer: 48 units per sixteenth note.
    void SetSongPosition(uint8_t leastSignificant, uint8_t mostSignificant);

    void SetPosition(int32_t position) { fPosition = position; }
    int32_t GetPosition() const { return fPosition; }
    bool IsFollowing() const { return fFollowing; }
    int32_t GetTempo() const { return fOutputTempo; }
    int32_t GetMeasuredTempo() const { return fMeasuredTempo; }
    void SetReference(uint64_t time, int32_t position)
    {
        fReferenceTime = time;
        fReferencePosition = position;
    }
    void SetDelay(int64_t milliseconds) { fDelay = milliseconds; }

private:
    static constexpr uint16_t kRingSize = 64;
    static constexpr int32_t kCorrectionStep = 768; // four quarter notes
    static constexpr int32_t kFastGain = 2000;

    void Follow();

    int64_t fDelay{0};             // ms between the clock and what it should mean locally
    uint64_t fReferenceTime{0};    // µs
    int32_t fReferencePosition{0}; // 1/192 quarter notes
    bool fFollowing{false};
    bool fStartRequested{false};
    int32_t fOutputTempo{140000};   // 1/1000 BPM
    int32_t fMeasuredTempo{140000}; // 1/1000 BPM
    int32_t fPosition{0};           // 1/192 quarter notes
    int64_t fLargestInterval{0};    // µs between clocks
    int64_t fSmallestInterval{1000000};
    uint16_t fClockCounter{0}; // clocks since the statistics started again
    int32_t fTolerance{100};   // phase error still corrected with the gentle gain
    int32_t fLargestError{0};
    int32_t fSmallestError{0};
    int32_t fGain{1600}; // 1/1000 BPM per unit of phase error
    uint64_t fLastClockTime{0};
    std::array<uint64_t, kRingSize> fClockTimes{};
    uint16_t fWriteIndex{0};
    uint16_t fWindow{4}; // clocks averaged for the measured tempo
    uint16_t fFilled{0};
};
