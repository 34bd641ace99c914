/*
 * Converts times between a flat count of bits and split fields, either hours to frames or days to
 * tenths of a second, and rescales frame counts between rates. The conversions to and from bits
 * take their unit sizes from one table row chosen by the rate code. Going to bits sums the
 * products, and coming back divides by the largest unit first and hands the remainder down.
 */
#include "formats/midi/SMPTETime.h"

#include "base/NumericHelpers.h"

namespace {

// The 29.97 rates keep 0.999 of the 30-frame bits per second; every other row counts them as 30.
constexpr TSMPTERateTable kRateTables[] = {
    {125829120, 192, 1920, 115200, 6912000, 165888000, 24, 1440, 86400},
    {131072000, 200, 2000, 120000, 7200000, 172800000, 25, 1500, 90000},
    {157129110, 240, 2400, 144000, 8640000, 207360000, 30, 1800, 108000},
    {157286400, 240, 2400, 144000, 8640000, 207360000, 30, 1800, 108000},
    {157129110, 240, 2400, 144000, 8640000, 207360000, 30, 1800, 108000},
    {157286400, 240, 2400, 144000, 8640000, 207360000, 30, 1800, 108000},
};

} // namespace

// The limit equals the number of rows in kRateTables, so a new rate needs both changed.
bool IsValidSMPTERate(uint32_t rate) { return rate < 6; }

bool IsDropFrameRate(uint32_t rate) { return rate == kSMPTERate_2997Drop || rate == kSMPTERate_30Drop; }

// The rate code is the row index, so the rows must stay in the order of ESMPTERate.
const TSMPTERateTable* GetSMPTERateTable(uint32_t rate)
{
    return IsValidSMPTERate(rate) ? &kRateTables[rate] : nullptr;
}

// Fields are not range-checked and simply add up. At 25 frames, 1 second, 10 frames and 5 bits
// give 2000 + 800 + 5 = 2805, and 25 frames count the same as one second.
uint32_t SMPTEToBits(uint32_t rate, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, uint32_t bits)
{
    const TSMPTERateTable* table = GetSMPTERateTable(rate);
    if (table == nullptr)
        return 0;
    return hours * table->fBitsPerHour + minutes * table->fBitsPerMinute + seconds * table->fBitsPerSecond +
           frames * kSMPTEBitsPerFrame + bits;
}

// At 25 frames, 2805 bits give 1 second with 805 left, then 10 frames with 5 bits left. Hours are
// not folded into days, so 25 hours stay 25.
TSMPTETime BitsToSMPTE(uint32_t rate, uint32_t bits)
{
    TSMPTETime time;
    const TSMPTERateTable* table = GetSMPTERateTable(rate);
    if (table == nullptr)
        return time;
    time.fHours = static_cast<uint8_t>(bits / table->fBitsPerHour);
    bits %= table->fBitsPerHour;
    time.fMinutes = static_cast<uint8_t>(bits / table->fBitsPerMinute);
    bits %= table->fBitsPerMinute;
    time.fSeconds = static_cast<uint8_t>(bits / table->fBitsPerSecond);
    bits %= table->fBitsPerSecond;
    time.fFrames = static_cast<uint8_t>(bits / kSMPTEBitsPerFrame);
    time.fBits = static_cast<uint8_t>(bits % kSMPTEBitsPerFrame);
    return time;
}

uint32_t ClockTimeToBits(uint32_t rate, uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds,
                         uint32_t tenths)
{
    const TSMPTERateTable* table = GetSMPTERateTable(rate);
    if (table == nullptr)
        return 0;
    return days * table->fBitsPerDay + hours * table->fBitsPerHour + minutes * table->fBitsPerMinute +
           seconds * table->fBitsPerSecond + tenths * table->fBitsPerTenth;
}

TClockTime BitsToClockTime(uint32_t rate, uint32_t bits)
{
    TClockTime time;
    const TSMPTERateTable* table = GetSMPTERateTable(rate);
    if (table == nullptr)
        return time;
    time.fDays = static_cast<uint8_t>(bits / table->fBitsPerDay);
    bits %= table->fBitsPerDay;
    time.fHours = static_cast<uint8_t>(bits / table->fBitsPerHour);
    bits %= table->fBitsPerHour;
    time.fMinutes = static_cast<uint8_t>(bits / table->fBitsPerMinute);
    bits %= table->fBitsPerMinute;
    time.fSeconds = static_cast<uint8_t>(bits / table->fBitsPerSecond);
    bits %= table->fBitsPerSecond;
    // What is left below a tenth is dropped, so a round trip can lose time: 2805 bits at 25 frames
    // become 1 second and 4 tenths, which convert back to 2800.
    time.fTenths = static_cast<uint8_t>(bits / table->fBitsPerTenth);
    return time;
}

// 48 frames at 24 a second become 60. The valid rates other than 24 and 25 pass through unchanged,
// the 29.97 ones included.
int32_t FramesToBase30(int32_t frames, uint32_t rate)
{
    switch (rate) {
    case kSMPTERate_24:
        return NSCorvel::MulDiv(frames, 30, 24);
    case kSMPTERate_25:
        return NSCorvel::MulDiv(frames, 30, 25);
    default:
        return IsValidSMPTERate(rate) ? frames : 0;
    }
}

int32_t FramesFromBase30(int32_t frames, uint32_t rate)
{
    switch (rate) {
    case kSMPTERate_24:
        return NSCorvel::MulDiv(frames, 24, 30);
    case kSMPTERate_25:
        return NSCorvel::MulDiv(frames, 25, 30);
    default:
        return IsValidSMPTERate(rate) ? frames : 0;
    }
}

// Goes through the 30-frame base, so each rate needs just one factor each way: 48 frames at 24
// become 60, then 50 at 25. If either rate is invalid the result is 0.
int32_t ConvertFrameCount(int32_t frames, uint32_t fromRate, uint32_t toRate)
{
    return FramesFromBase30(FramesToBase30(frames, fromRate), toRate);
}
