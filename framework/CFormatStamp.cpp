/*
 * Converts a format stamp to and from its 256-byte record, and packs 8-bit data into bytes whose
 * top bit is clear. In the record the code is at byte 0, the version at 4 and the zero-ended text
 * at 9; reading from and writing to a media both go through this one layout.
 */
#include "framework/CFormatStamp.h"

#include "framework/CMedia.h"

#include <algorithm>
#include <cstring>

namespace NSTrasko {

CFormatStamp::CFormatStamp(uint32_t code, const CVersionNumber& version, const std::string& text)
    : fCode(code), fVersion(version), fText(text)
{}

CFormatStamp::CFormatStamp(CMedia& media)
{
    uint8_t record[kRecordSize];
    media.Read(kRecordSize, record);
    FromRecord(record);
}

CFormatStamp::CFormatStamp(const uint8_t* record) { FromRecord(record); }

void CFormatStamp::ToRecord(uint8_t* record) const
{
    std::memset(record, 0, kRecordSize);
    StoreUInt32BE(fCode, record);
    // The record holds the short form only; a version that needs the long
    // form is stamped with its major, minor and revision.
    const CVersionNumber shortForm(std::min<uint32_t>(fVersion.GetMajor(), 254),
                                   std::min<uint32_t>(fVersion.GetMinor(), 254),
                                   std::min<uint32_t>(fVersion.GetRevision(), 254));
    shortForm.Encode(record + 4);
    size_t stored = 0;
    for (char c : fText) {
        if (stored == kMaxTextBytes)
            break;
        // The record keeps only the '\r' of a line end and FromRecord puts the '\n' back, so
        // "a\r\nb" takes 3 bytes. Skipped characters do not count towards kMaxTextBytes.
        if (c == '\n')
            continue;
        record[9 + stored++] = uint8_t(c);
    }
}

void CFormatStamp::FromRecord(const uint8_t* record)
{
    fCode = LoadUInt32BE(record);
    fVersion.Decode(record + 4);
    fText.clear();
    for (size_t i = 9; i < kRecordSize && record[i] != 0; ++i) {
        fText.push_back(char(record[i]));
        if (record[i] == '\r')
            fText.push_back('\n');
    }
}

void CFormatStamp::WriteTo(CMedia& media) const
{
    uint8_t record[kRecordSize];
    ToRecord(record);
    media.Write(kRecordSize, record);
}

// Counts whole groups only: 7 bytes need 8, 10 bytes need 16.
size_t GetSevenBitPackedSize(size_t count) { return 8 * (count / 7) + (count % 7 != 0 ? 8 : 0); }

void PackSevenBitGroup(uint8_t* destination, const uint8_t* source)
{
    uint8_t tops = 0;
    for (int i = 0; i < 7; ++i) {
        destination[i] = source[i] & 0x7F;
        // The top bit of byte 0 goes to bit 6 and that of byte 6 to bit 0, so the eighth byte
        // stays below 0x80 too.
        if (source[i] & 0x80)
            tops |= uint8_t(1 << (6 - i));
    }
    destination[7] = tops;
}

void UnpackSevenBitGroup(uint8_t* destination, const uint8_t* source)
{
    for (int i = 0; i < 7; ++i)
        destination[i] = uint8_t(source[i] | ((source[7] >> (6 - i)) & 1 ? 0x80 : 0));
}

// The last group is padded with zeros to 7 bytes, so destination needs
// GetSevenBitPackedSize(count) bytes.
void PackSevenBit(uint8_t* destination, const uint8_t* source, size_t count)
{
    for (size_t done = 0; done < count; done += 7, destination += 8) {
        uint8_t group[7] = {};
        std::memcpy(group, source + done, std::min<size_t>(7, count - done));
        PackSevenBitGroup(destination, group);
    }
}

void UnpackSevenBit(const uint8_t* source, uint8_t* destination, size_t count)
{
    // count is the unpacked size; the source is read in whole 8-byte groups, but no padding
    // reaches the destination.
    for (size_t done = 0; done < count; done += 7, source += 8) {
        uint8_t group[7];
        UnpackSevenBitGroup(group, source);
        std::memcpy(destination + done, group, std::min<size_t>(7, count - done));
    }
}

} // namespace NSTrasko
