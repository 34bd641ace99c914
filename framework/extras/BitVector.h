#pragma once

// A list of flags on a media: the tag "SBOy", the format version 1.0.0 in the
// compact form, a big-endian 32-bit count and one byte (0 or 1) per flag.

#include "framework/CVersionNumber.h"

#include <cstdint>
#include <vector>

namespace NSTrasko {

class CMedia;

inline constexpr CVersionNumber kBitVectorFormatVersion(1, 0, 0);

// Writes at the media's position and leaves it after the last byte. The count
// is the list's length cut to 32 bits.
void WriteBitVector(CMedia& media, const std::vector<bool>& bits);
// Reads at the media's position and leaves it after the record. A wrong tag, a
// different major version, a count beyond the bytes present or a flag byte
// other than 0 and 1 raises XFormatViolation.
std::vector<bool> ReadBitVector(CMedia& media);

size_t CountSetBits(const std::vector<bool>& bits);

// A number from a process-wide counter; the first object made gets 1.
class CSequenceNumber
{
public:
    CSequenceNumber();
    uint32_t GetValue() const { return fValue; }

private:
    uint32_t fValue;
};

// Indents the installed debugger's trace output for its lifetime.
class CTraceIndent
{
public:
    CTraceIndent();
    ~CTraceIndent();
    CTraceIndent(const CTraceIndent&) = delete;
    CTraceIndent& operator=(const CTraceIndent&) = delete;
};

} // namespace NSTrasko
