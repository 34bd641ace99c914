/*
 * Orders version numbers and converts them between six numeric fields, a compact byte form and
 * display text. Stored bytes start with a marker; then come three single-byte numbers and a zero,
 * or four 0xFF bytes announcing six big-endian 32-bit fields. Reading from media fetches five
 * bytes, uses them to decide whether 24 more belong to the number, and hands the buffer to Decode;
 * writing goes through Encode.
 */
#include "framework/CVersionNumber.h"

#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"

#include <cstdio>
#include <cstring>

namespace NSTrasko {

CVersionNumber::CVersionNumber(CMedia& media) : CVersionNumber()
{
    const int64_t position = media.GetPosition();
    const int64_t size = media.GetSize();
    // The order of the tests matters: once position is known to lie within the size, the
    // subtraction cannot go negative or overflow.
    if (position < 0 || position > size || size - position < 5)
        NSFrameworkErrors::ThrowFormatViolation("version number cut short");
    uint8_t bytes[kMaxCompactSize] = {};
    media.Read(5, bytes);
    // Only the long form reads further, so a short form leaves the bytes after its five for the
    // next reader.
    if (bytes[0] == kCompactVersionMarker && bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF &&
        bytes[4] == 0xFF)
        media.Read(24, bytes + 5);
    if (!Decode(bytes))
        NSFrameworkErrors::ThrowFormatViolation("invalid version number");
}

// The first differing field decides, from major down to stage number. The results are 0, 1 and 2,
// not a signed difference, so test them against the named constants: 1.5b3 against 1.5 gives
// kCompare_Older, as beta (3) is below release (4).
int CVersionNumber::Compare(const CVersionNumber& other) const
{
    auto order = [](auto mine, auto theirs) {
        return mine > theirs ? kCompare_Newer : mine < theirs ? kCompare_Older : kCompare_Same;
    };
    if (fMajor != other.fMajor)
        return order(fMajor, other.fMajor);
    if (fMinor != other.fMinor)
        return order(fMinor, other.fMinor);
    if (fRevision != other.fRevision)
        return order(fRevision, other.fRevision);
    if (fStage != other.fStage)
        return order(int32_t(fStage), int32_t(other.fStage));
    if (fStageNumber == other.fStageNumber)
        return kCompare_Same;
    // Within a release, stage number 0 ranks above every other number.
    if (fStage == kVersionStage_Release) {
        // The numbers differ here, so at most one is 0: 1.0f2 against 1.0 is older.
        if (other.fStageNumber == 0)
            return kCompare_Older;
        if (fStageNumber == 0)
            return kCompare_Newer;
    }
    return order(fStageNumber, other.fStageNumber);
}

bool CVersionNumber::IsWithin(const CVersionNumber& minimum, const CVersionNumber& maximum) const
{
    return Compare(minimum) != kCompare_Older && fMajor <= maximum.fMajor;
}

bool CVersionNumber::IsNull() const
{
    return fMajor == 0 && fMinor == 0 && fRevision == 0 && fStage == kVersionStage_Release && fStageNumber == 0 &&
           fBuild == 0;
}

// The short form has one byte for each of three numbers and implies a release with stage number
// and build 0. A field of 255 already takes the long form.
bool CVersionNumber::NeedsLongForm() const
{
    return !(fStage == kVersionStage_Release && fStageNumber == 0 && fBuild == 0 && fMajor < 255 && fMinor < 255 &&
             fRevision < 255);
}

// The destination needs room for 29 bytes unless NeedsLongForm is false.
int CVersionNumber::Encode(uint8_t* destination) const
{
    destination[0] = kCompactVersionMarker;
    if (!NeedsLongForm()) {
        destination[1] = uint8_t(fMajor);
        destination[2] = uint8_t(fMinor);
        destination[3] = uint8_t(fRevision);
        destination[4] = 0;
        return 5;
    }
    std::memset(destination + 1, 0xFF, 4);
    const uint32_t fields[6] = {fMajor, fMinor, fRevision, fStage, fStageNumber, fBuild};
    for (int i = 0; i < 6; ++i)
        StoreUInt32BE(fields[i], destination + 5 + 4 * i);
    return kMaxCompactSize;
}

bool CVersionNumber::Decode(const uint8_t* source)
{
    if (source[0] != kCompactVersionMarker)
        return false;
    if (source[1] == 0xFF && source[2] == 0xFF && source[3] == 0xFF && source[4] == 0xFF) {
        // Checked before the assignment, so a bad stage leaves this object unchanged.
        const uint32_t stage = LoadUInt32BE(source + 17);
        if (stage < kVersionStage_Development || stage > kVersionStage_Release)
            NSFrameworkErrors::ThrowFormatViolation("invalid version stage");
        *this = CVersionNumber(LoadUInt32BE(source + 5), LoadUInt32BE(source + 9), LoadUInt32BE(source + 13), stage,
                               LoadUInt32BE(source + 21), LoadUInt32BE(source + 25));
        return true;
    }
    *this = CVersionNumber(source[1], source[2], source[3]);
    return true;
}

void CVersionNumber::WriteTo(CMedia& media) const
{
    uint8_t bytes[kMaxCompactSize] = {};
    const int count = Encode(bytes);
    media.Write(count, bytes);
}

// Round-trips through FromMajorMinorBytes only for numbers up to 255; revision, stage and build
// are dropped.
void CVersionNumber::ToMajorMinorBytes(uint8_t* destination) const
{
    destination[0] = uint8_t(fMajor);
    destination[1] = uint8_t(fMinor);
}

CVersionNumber CVersionNumber::FromMajorMinorBytes(const uint8_t* source)
{
    return CVersionNumber(source[0], source[1]);
}

std::string CVersionNumber::ToText() const
{
    if (IsNull())
        return "n/a";
    // The longest text, with ten digits in all six numbers, is 62 characters and a terminator, so
    // length stays below the buffer size and the subtractions cannot wrap.
    char text[96];
    int length = std::snprintf(text, sizeof text, "%u.%u", fMajor, fMinor);
    if (fRevision != 0)
        length += std::snprintf(text + length, sizeof text - size_t(length), ".%u", fRevision);
    if (fStage != kVersionStage_Release || fStageNumber != 0) {
        const char letter = fStage == kVersionStage_Alpha     ? 'a'
                            : fStage == kVersionStage_Beta    ? 'b'
                            : fStage == kVersionStage_Release ? 'f'
                                                              : 'd';
        length += std::snprintf(text + length, sizeof text - size_t(length), "%c%u", letter, fStageNumber);
    }
    if (fBuild != 0)
        std::snprintf(text + length, sizeof text - size_t(length), " (build %u)", fBuild);
    return text;
}

namespace {

// Leading decimal digits, as a C library read of an unsigned number would
// take them; no digits give 0. Kept to 32 bits.
uint32_t LeadingNumber(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + uint64_t(c - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits; "99999999999"
        // gives 4294967295.
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return uint32_t(value);
}

} // namespace

CVersionNumber CVersionNumber::FromText(const std::string& text)
{
    // "n/a" has to be caught here, since its 'a' would otherwise be taken for the alpha letter
    // below.
    if (text.empty() || text == "n/a")
        return CVersionNumber();
    const size_t suffix = text.find_first_of("dabf");
    std::string numbers = text.substr(0, suffix);
    uint32_t parts[3] = {};
    for (uint32_t& part : parts) {
        const size_t dot = numbers.find('.');
        part = LeadingNumber(numbers.substr(0, dot));
        // After the last dot the rest must become empty: npos + 1 wraps to 0, which would read the
        // same digits again and turn 1.5 into 1.5.5. Missing parts thus stay 0, and a fourth is
        // ignored.
        numbers = dot == std::string::npos ? std::string() : numbers.substr(dot + 1);
    }
    uint32_t stage = kVersionStage_Release;
    uint32_t stageNumber = 0;
    if (suffix != std::string::npos) {
        const char letter = text[suffix];
        stage = letter == 'd'   ? kVersionStage_Development
                : letter == 'a' ? kVersionStage_Alpha
                : letter == 'b' ? kVersionStage_Beta
                                : kVersionStage_Release;
        stageNumber = LeadingNumber(text.substr(suffix + 1));
    }
    return CVersionNumber(parts[0], parts[1], parts[2], stage, stageNumber, 0);
}

} // namespace NSTrasko
