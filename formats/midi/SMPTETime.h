#pragma once
// SMPTE time arithmetic for six frame rates. Times are counted in bits of 1/80 frame.
#include <cstdint>

enum ESMPTERate : uint32_t {
    kSMPTERate_24 = 0,
    kSMPTERate_25 = 1,
    kSMPTERate_2997Drop = 2,
    kSMPTERate_30 = 3,
    kSMPTERate_2997 = 4,
    kSMPTERate_30Drop = 5,
};

constexpr uint32_t kSMPTEBitsPerFrame = 80;

struct TSMPTERateTable
{
    uint32_t fBitsPerSecondX65536;
    uint32_t fBitsPerTenth;
    uint32_t fBitsPerSecond;
    uint32_t fBitsPerMinute;
    uint32_t fBitsPerHour;
    uint32_t fBitsPerDay;
    uint32_t fFramesPerSecond;
    uint32_t fFramesPerMinute;
    uint32_t fFramesPerHour;
};

bool IsValidSMPTERate(uint32_t rate);
bool IsDropFrameRate(uint32_t rate);
// Null for an invalid rate code.
const TSMPTERateTable* GetSMPTERateTable(uint32_t rate);

struct TSMPTETime
{
    uint8_t fHours{0};
    uint8_t fMinutes{0};
    uint8_t fSeconds{0};
    uint8_t fFrames{0};
    uint8_t fBits{0};
    bool operator==(const TSMPTETime&) const = default;
};

struct TClockTime
{
    uint8_t fDays{0};
    uint8_t fHours{0};
    uint8_t fMinutes{0};
    uint8_t fSeconds{0};
    uint8_t fTenths{0};
    bool operator==(const TClockTime&) const = default;
};

// An invalid rate gives 0 bits and a zero time.
uint32_t SMPTEToBits(uint32_t rate, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, uint32_t bits);
TSMPTETime BitsToSMPTE(uint32_t rate, uint32_t bits);
uint32_t ClockTimeToBits(uint32_t rate, uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds,
                         uint32_t tenths);
TClockTime BitsToClockTime(uint32_t rate, uint32_t bits);

// Frame counts in and out of a common 30 fps base; an invalid rate gives 0.
int32_t FramesToBase30(int32_t frames, uint32_t rate);
int32_t FramesFromBase30(int32_t frames, uint32_t rate);
int32_t ConvertFrameCount(int32_t frames, uint32_t fromRate, uint32_t toRate);
