#pragma once

#include "framework/CVersionNumber.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

class CMedia;

// A 256-byte record: a four-character code, a short-form version and up to
// 128 bytes of text.
class CFormatStamp
{
public:
    static constexpr int kRecordSize = 256;
    static constexpr size_t kMaxTextBytes = 128;

    CFormatStamp(uint32_t code, const CVersionNumber& version, const std::string& text);
    explicit CFormatStamp(CMedia& media);
    explicit CFormatStamp(const uint8_t* record);

    void ToRecord(uint8_t* record) const;
    void FromRecord(const uint8_t* record);
    void WriteTo(CMedia& media) const;

    uint32_t GetCode() const { return fCode; }
    const CVersionNumber& GetVersion() const { return fVersion; }
    const std::string& GetText() const { return fText; }

private:
    uint32_t fCode{0};
    CVersionNumber fVersion;
    std::string fText;
};

// Eight-for-seven packing: every 7 bytes become 8 bytes with the top bits cleared.
size_t GetSevenBitPackedSize(size_t count);
void PackSevenBitGroup(uint8_t* destination, const uint8_t* source);
void UnpackSevenBitGroup(uint8_t* destination, const uint8_t* source);
void PackSevenBit(uint8_t* destination, const uint8_t* source, size_t count);
void UnpackSevenBit(const uint8_t* source, uint8_t* destination, size_t count);

} // namespace NSTrasko
