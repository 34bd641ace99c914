/*
 * Holds a driver settings record together with the number of input and output pairs in use, and
 * converts it to and from bit vectors, channel entries and a stored form. The counts stay within
 * 256 on every path: constructors and setters cut larger ones, while Read refuses them. Loops over
 * the enable arrays rely on that limit. Equality looks at the record's bytes, so the code also
 * keeps the unused enable bytes at zero when it fills the arrays itself.
 */
#include "bindings/ljudra/CDriverSettings.h"

#include <algorithm>
#include <cstring>

#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/FrameworkErrors.h"

namespace NSLjudraUtils {

namespace {

using NSTrasko::NSFrameworkErrors::ThrowFormatViolation;

constexpr NSTrasko::CVersionNumber kStoredVersion(1, 0, 0);

void SetEnables(uint8_t (&enables)[256], uint32_t& count, const std::vector<bool>& bits)
{
    // 300 bits give a count of 256, and the last 44 are ignored.
    count = static_cast<uint32_t>(std::min<size_t>(bits.size(), CDriverSettings::kMaxPairs));
    // All 256 bytes are cleared, not just those in use, because operator== compares the full
    // arrays and leftovers from a longer list would make equal settings differ.
    std::memset(enables, 0, sizeof(enables));
    for (uint32_t i = 0; i < count; ++i)
        enables[i] = bits[i] ? 1 : 0;
}

std::vector<bool> GetEnables(const uint8_t (&enables)[256], uint32_t count)
{
    std::vector<bool> bits(count);
    for (uint32_t i = 0; i < count; ++i)
        bits[i] = enables[i] != 0;
    return bits;
}

} // namespace

CDriverSettings::CDriverSettings()
{
    std::memset(&fRecord, 0, sizeof(fRecord));
    fRecord.fSampleRate = 44100;
    fRecord.fBufferSize = 1024;
    fRecord.fInputEnables[0] = 1;
    fRecord.fOutputEnables[0] = 1;
}

CDriverSettings::CDriverSettings(const NSLjudra2::CDriverSettings& record, uint32_t inputCount, uint32_t outputCount)
    : fRecord(record), fInputCount(std::min(inputCount, kMaxPairs)), fOutputCount(std::min(outputCount, kMaxPairs))
{
    // The other constructors leave this field at zero. Clearing it here lets settings taken from
    // the library compare equal to settings built from plain values.
    fRecord.fApplyDirectMonitoring = 0;
}

CDriverSettings::CDriverSettings(uint32_t sampleRate, uint32_t bufferSize, uint32_t clockSource,
                                 const std::vector<bool>& inputs, const std::vector<bool>& outputs,
                                 const std::vector<CChannelSetting>& channels)
{
    // Clears the whole record, so fields that are not parameters start at zero. The setters below
    // also set the pair counts.
    std::memset(&fRecord, 0, sizeof(fRecord));
    fRecord.fSampleRate = sampleRate;
    fRecord.fBufferSize = bufferSize;
    fRecord.fClockSource = clockSource;
    SetInputEnables(inputs);
    SetOutputEnables(outputs);
    SetChannelSettings(channels);
}

CDriverSettings::CDriverSettings(NSTrasko::CMedia& media) : CDriverSettings() { Read(media); }

NSLjudra2::CDriverSettings* CDriverSettings::GetRecord(NSLjudra2::CDriverSettings* out) const
{
    *out = fRecord;
    return out;
}

void CDriverSettings::SetInputEnables(const std::vector<bool>& bits)
{
    SetEnables(fRecord.fInputEnables, fInputCount, bits);
}

void CDriverSettings::SetOutputEnables(const std::vector<bool>& bits)
{
    SetEnables(fRecord.fOutputEnables, fOutputCount, bits);
}

std::vector<bool> CDriverSettings::GetInputEnables() const { return GetEnables(fRecord.fInputEnables, fInputCount); }

std::vector<bool> CDriverSettings::GetOutputEnables() const { return GetEnables(fRecord.fOutputEnables, fOutputCount); }

void CDriverSettings::SetChannelSettings(const std::vector<CChannelSetting>& entries)
{
    // A list shorter than the previous one must not leave old entries behind it.
    std::memset(fRecord.fChannelSettings, 0, sizeof(fRecord.fChannelSettings));
    const size_t count = std::min<size_t>(entries.size(), kMaxChannelSettings);
    for (size_t i = 0; i < count; ++i)
        fRecord.fChannelSettings[i] = {entries[i].fOn, entries[i].fPan, entries[i].fOutputPair, entries[i].fGainDB};
}

std::vector<CChannelSetting> CDriverSettings::GetChannelSettings() const
{
    std::vector<CChannelSetting> entries;
    // The length follows the input pair count, not the number of entries that were set: 3 pairs
    // return 6 entries, even if 2 or 10 were stored. At 256 pairs it reaches exactly 512.
    for (uint32_t i = 0; i < 2 * fInputCount && i < kMaxChannelSettings; ++i) {
        const NSLjudra2::CChannelSetting& c = fRecord.fChannelSettings[i];
        entries.emplace_back(c.fOn, c.fPan, c.fOutputPair, c.fGainDB);
    }
    return entries;
}

bool CDriverSettings::operator==(const CDriverSettings& other) const
{
    // Enables are compared as bytes, so 1 and 2 differ here although GetInputEnables reads both as
    // true.
    return fRecord.fBufferSize == other.fRecord.fBufferSize && fRecord.fClockSource == other.fRecord.fClockSource &&
           fRecord.fSampleRate == other.fRecord.fSampleRate &&
           std::memcmp(fRecord.fInputEnables, other.fRecord.fInputEnables, sizeof(fRecord.fInputEnables)) == 0 &&
           std::memcmp(fRecord.fOutputEnables, other.fRecord.fOutputEnables, sizeof(fRecord.fOutputEnables)) == 0 &&
           fRecord.fApplyDirectMonitoring == other.fRecord.fApplyDirectMonitoring;
}

// Channel entries are not part of the stored form. Each enable byte takes four bytes, so the
// default settings need 28 bytes after the version: five numbers and two enables.
void CDriverSettings::Write(NSTrasko::CMedia& media) const
{
    kStoredVersion.WriteTo(media);
    media.WriteUInt32BE(fRecord.fBufferSize);
    media.WriteUInt32BE(fRecord.fClockSource);
    media.WriteUInt32BE(fRecord.fSampleRate);
    media.WriteUInt32BE(fInputCount);
    media.WriteUInt32BE(fOutputCount);
    for (uint32_t i = 0; i < fInputCount; ++i)
        media.WriteUInt32BE(fRecord.fInputEnables[i]);
    for (uint32_t i = 0; i < fOutputCount; ++i)
        media.WriteUInt32BE(fRecord.fOutputEnables[i]);
}

void CDriverSettings::Read(NSTrasko::CMedia& media)
{
    // Everything is read into a local record and assigned at the end. A refused or broken form
    // leaves the object as it was, though the media has been read up to that point. Fields the
    // form does not carry, such as the channel entries, become zero.
    NSLjudra2::CDriverSettings record;
    std::memset(&record, 0, sizeof(record));
    // Only the major number decides, so a form stamped 1.2.0 would be read with the same layout. A
    // change to the field order needs a new major number.
    if (NSTrasko::CVersionNumber(media).GetMajor() != 1)
        ThrowFormatViolation();
    record.fBufferSize = media.ReadUInt32BE();
    record.fClockSource = media.ReadUInt32BE();
    record.fSampleRate = media.ReadUInt32BE();
    const uint32_t inputCount = media.ReadUInt32BE();
    const uint32_t outputCount = media.ReadUInt32BE();
    // The enable arrays hold 256 pairs each: a larger count is a damaged form. So is a rate or
    // a buffer size no driver runs at.
    if (inputCount > kMaxPairs || outputCount > kMaxPairs)
        ThrowFormatViolation();
    if (record.fSampleRate < kMinSampleRate || record.fSampleRate > kMaxSampleRate ||
        record.fBufferSize < kMinBufferSize || record.fBufferSize > kMaxBufferSize)
        ThrowFormatViolation();
    for (uint32_t i = 0; i < inputCount; ++i)
        record.fInputEnables[i] = static_cast<uint8_t>(media.ReadUInt32BE());
    for (uint32_t i = 0; i < outputCount; ++i)
        record.fOutputEnables[i] = static_cast<uint8_t>(media.ReadUInt32BE());
    fRecord = record;
    fInputCount = inputCount;
    fOutputCount = outputCount;
}

int16_t FindSampleRateIndex(const CDriverSettings& settings, std::vector<uint32_t> rates)
{
    // The bound keeps the index within int16_t. With duplicates the first match wins: 48000 in
    // {44100, 48000, 48000} gives 1.
    for (size_t i = 0; i < rates.size() && i < 0x7FFF; ++i)
        if (rates[i] == settings.GetSampleRate())
            return static_cast<int16_t>(i);
    return -1;
}

} // namespace NSLjudraUtils
