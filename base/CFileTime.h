/*
 * Holds a file time as one signed 64-bit count and converts it to and from the two 32-bit halves
 * of the system record. Comparisons work on the count alone.
 */
#pragma once

#include <cstdint>

namespace NSCorvel {

// The two halves of a file time as the operating-system record holds them.
struct FILETIME
{
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// 100-nanosecond intervals since 1601-01-01 UTC.
class CFileTime
{
public:
    static const int64_t kOneSecond;
    static const int64_t kOneDay;

    CFileTime() = default;
    explicit CFileTime(int64_t value) : fValue(value) {}
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    explicit CFileTime(const FILETIME& time)
        : fValue(static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime))
    {}

    bool operator==(const CFileTime& other) const { return fValue == other.fValue; }
    bool operator!=(const CFileTime& other) const { return fValue != other.fValue; }
    bool operator<(const CFileTime& other) const { return fValue < other.fValue; }
    bool operator<=(const CFileTime& other) const { return fValue <= other.fValue; }
    bool operator>(const CFileTime& other) const { return fValue > other.fValue; }
    bool operator>=(const CFileTime& other) const { return fValue >= other.fValue; }

    int64_t GetValue() const { return fValue; }
    FILETIME ToFILETIME() const
    {
        // Going through unsigned makes the shift bring in zeros; a count of -1 becomes two halves
        // of 0xFFFFFFFF.
        auto bits = static_cast<uint64_t>(fValue);
        return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    }
    // The current system time.
    static CFileTime Now();

private:
    int64_t fValue{0};
};

} // namespace NSCorvel
