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
    WriteByte(writer, position, uint8_t(version >> 16));
    WriteByte(writer, position, uint8_t(version >> 8));
    WriteByte(writer, position, uint8_t(version));
    WriteByte(writer, position, 0);
}

uint32_t ReadVersion(NSArkel::IByteReader* reader, int64_t* position)
{
    if (ReadByte(reader, position) != 188)
        Throw<NSCorvel::XFormatViolation>("ReadVersion bad version file magic");
    const uint32_t a = ReadByte(reader, position);
    const uint32_t b = ReadByte(reader, position);
    const uint32_t c = ReadByte(reader, position);
    ReadByte(reader, position);
    return (a << 16) | (b << 8) | c;
}

bool IsSameMajorVersion(uint32_t a, uint32_t b) { return ((a >> 16) & 0xFF) == ((b >> 16) & 0xFF); }

uint64_t MakeInt64(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }

void SplitInt64(uint64_t value, uint32_t& high, uint32_t& low)
{
    high = uint32_t(value >> 32);
    low = uint32_t(value);
}

namespace {
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;
} // namespace

uint64_t FileTimeFromTimespec(const timespec& time)
{
    const int64_t seconds = int64_t(time.tv_sec) + kSecondsFrom1601To1970;
    if (seconds < 0)
        return 0;
    return uint64_t(seconds) * kTicksPerSecond + uint64_t(time.tv_nsec) / 100;
}

timespec TimespecFromFileTime(uint64_t fileTime)
{
    timespec time{};
    time.tv_sec = time_t(int64_t(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970);
    time.tv_nsec = long(fileTime % kTicksPerSecond) * 100;
    return time;
}

bool UTF16ToUTF8(const std::u16string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

bool UTF8ToUTF16(const std::string& text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        uint32_t c;
        size_t length;
        uint32_t minimum;
        if (lead < 0x80) {
            c = lead, length = 1, minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, length = 2, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, length = 3, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07, length = 4, minimum = 0x10000;
        } else {
            return false;
        }
        if (length > size - i)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += length;
    }
    return true;
}

void CopyToBuffer(const std::u16string& text, char16_t* buffer, size_t bufferUnits)
{
    if (bufferUnits == 0)
        return;
    size_t count = std::min(text.size(), bufferUnits - 1);
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count; // keep surrogate pairs whole
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
}

size_t BoundedLength(const char16_t* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

} // namespace NSArkelInternals
