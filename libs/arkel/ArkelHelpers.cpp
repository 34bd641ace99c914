/*
 * Moves bytes, big-endian numbers and version records through a caller's reader or writer, and
 * converts file times and 16-bit text for the file functions. The stream helpers share one rule:
 * the result code is checked first and the position moves only after a successful transfer, so a
 * failed call leaves it where it was. The version record is built from single-byte calls, so a
 * failure there can leave the position partway through.
 */
#include "libs/arkel/ArkelHelpers.h"

#include "libs/arkel/ArkelErrors.h"
#include "libs/arkel/ArkelResultCodes.h"

#include <algorithm>

namespace NSArkelInternals {

uint8_t ReadByte(NSArkel::IByteReader* reader, int64_t* position)
{
    uint8_t value = 0;
    ThrowIfFailure(reader->Read(*position, 1, &value));
    *position += 1;
    return value;
}

void WriteByte(NSArkel::IByteWriter* writer, int64_t* position, uint8_t value)
{
    ThrowIfFailure(writer->Write(*position, 1, &value));
    *position += 1;
}

uint32_t ReadUInt32BE(NSArkel::IByteReader* reader, int64_t* position)
{
    uint8_t bytes[4];
    ThrowIfFailure(reader->Read(*position, 4, bytes));
    *position += 4;
    // The casts come before the shifts because a plain byte promotes to int, where 0x80 << 24
    // would not fit.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

void WriteUInt32BE(NSArkel::IByteWriter* writer, int64_t* position, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    ThrowIfFailure(writer->Write(*position, 4, bytes));
    *position += 4;
}

void WriteVersion(NSArkel::IByteWriter* writer, int64_t* position, uint32_t version)
{
    WriteByte(writer, position, 188);
    // Bits 24 to 31 are not stored: 0x00010203 is written as 188, 1, 2, 3, 0.
    WriteByte(writer, position, uint8_t(version >> 16));
    WriteByte(writer, position, uint8_t(version >> 8));
    WriteByte(writer, position, uint8_t(version));
    WriteByte(writer, position, 0);
}

uint32_t ReadVersion(NSArkel::IByteReader* reader, int64_t* position)
{
    if (ReadByte(reader, position) != 188)
        Throw<NSCorvel::XFormatViolation>("ReadVersion bad version file magic");
    // Separate statements fix the read order; operands of | in one expression could be evaluated
    // in any order.
    const uint32_t a = ReadByte(reader, position);
    const uint32_t b = ReadByte(reader, position);
    const uint32_t c = ReadByte(reader, position);
    ReadByte(reader, position);
    return (a << 16) | (b << 8) | c;
}

void CTextByteReader::ReadAt(int64_t position, int64_t count, void* destination)
{
    ThrowIfFailure(fReader->Read(position, count, destination));
}

void CTextByteWriter::WriteAt(int64_t position, int64_t count, const void* source)
{
    ThrowIfFailure(fWriter->Write(position, count, source));
}

void CTextByteWriter::GetSize(int64_t* size)
{
    // The caller's size stays untouched if the call throws.
    uint64_t bytes = 0;
    ThrowIfFailure(fWriter->GetSize(&bytes));
    *size = int64_t(bytes);
}

bool IsSameMajorVersion(uint32_t a, uint32_t b) { return ((a >> 16) & 0xFF) == ((b >> 16) & 0xFF); }

uint64_t MakeInt64(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }

void SplitInt64(uint64_t value, uint32_t& high, uint32_t& low)
{
    high = uint32_t(value >> 32);
    low = uint32_t(value);
}

bool IsDriveLetter(char16_t character)
{
    // Only the low byte counts, so 0x0161 is tested as 0x61, 'a'.
    const uint8_t low = uint8_t(character);
    const uint8_t upper = low >= 'a' && low <= 'z' ? uint8_t(low - ('a' - 'A')) : low;
    return upper >= 'A' && upper <= 'Z';
}

namespace {
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;
} // namespace

uint64_t FileTimeFromTimespec(const timespec& time)
{
    const int64_t seconds = int64_t(time.tv_sec) + kSecondsFrom1601To1970;
    // Times before 1601 have no unsigned form and become 0; those between 1601 and 1970 still
    // convert.
    if (seconds < 0)
        return 0;
    return uint64_t(seconds) * kTicksPerSecond + uint64_t(time.tv_nsec) / 100;
}

timespec TimespecFromFileTime(uint64_t fileTime)
{
    timespec time{};
    time.tv_sec = time_t(int64_t(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970);
    // One tick is 100 ns, so 116444736000000001 gives second 0 and 100 ns.
    time.tv_nsec = long(fileTime % kTicksPerSecond) * 100;
    return time;
}

void CopyToBuffer(const std::u16string& text, char16_t* buffer, size_t bufferUnits)
{
    if (bufferUnits == 0)
        return;
    size_t count = std::min(text.size(), bufferUnits - 1);
    // Applies only when text is cut; a lone high surrogate ending a text that fits is kept.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count; // keep surrogate pairs whole
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
}

size_t BoundedLength(const char16_t* text, size_t limit)
{
    size_t length = 0;
    // The limit is tested first, so text[limit] is never read.
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

} // namespace NSArkelInternals
