#pragma once
// The program's value type for the audio driver's settings: the library's settings record and
// the number of input and output channel pairs its enable arrays are read up to.
#include <cstdint>
#include <vector>

#include "libs/ljudra/Ljudra.h"

namespace NSTrasko {
class CMedia;
}

namespace NSLjudraUtils {

// One direct-monitoring entry of the settings record.
struct CChannelSetting
{
    CChannelSetting() = default;
    CChannelSetting(uint32_t on, float pan, uint32_t outputPair, float gainDB)
        : fOn(on), fPan(pan), fOutputPair(outputPair), fGainDB(gainDB)
    {}
    // Floats compare as floats: a NaN field makes two entries unequal.
    bool operator==(const CChannelSetting& other) const
    {
        return fOn == other.fOn && fPan == other.fPan && fOutputPair == other.fOutputPair && fGainDB == other.fGainDB;
    }

    uint32_t fOn{0};
    float fPan{0.0f};
    uint32_t fOutputPair{0};
    float fGainDB{0.0f};
};
static_assert(sizeof(CChannelSetting) == sizeof(NSLjudra2::CChannelSetting));

class CDriverSettings
{
public:
    static constexpr uint32_t kMaxPairs = 256;
    static constexpr uint32_t kMaxChannelSettings = 512;
    // What a stored form may hold: rates and buffer sizes outside these are a damaged form.
    static constexpr uint32_t kMinSampleRate = 8000;
    static constexpr uint32_t kMaxSampleRate = 384000;
    static constexpr uint32_t kMinBufferSize = 16;
    static constexpr uint32_t kMaxBufferSize = 65536;

    // 44100 Hz, 1024 frames, clock source 0, the first input pair and the first output pair.
    CDriverSettings();
    // Counts above 256 are cut to 256.
    CDriverSettings(const NSLjudra2::CDriverSettings& record, uint32_t inputCount, uint32_t outputCount);
    CDriverSettings(uint32_t sampleRate, uint32_t bufferSize, uint32_t clockSource, const std::vector<bool>& inputs,
                    const std::vector<bool>& outputs, const std::vector<CChannelSetting>& channels);
    explicit CDriverSettings(NSTrasko::CMedia& media);

    uint32_t GetSampleRate() const { return fRecord.fSampleRate; }
    uint32_t GetBufferSize() const { return fRecord.fBufferSize; }
    uint32_t GetClockSource() const { return fRecord.fClockSource; }
    void SetSampleRate(uint32_t rate) { fRecord.fSampleRate = rate; }
    void SetBufferSize(uint32_t frames) { fRecord.fBufferSize = frames; }
    void SetClockSource(uint32_t index) { fRecord.fClockSource = index; }
    NSLjudra2::CDriverSettings* GetRecord(NSLjudra2::CDriverSettings* out) const;
    const NSLjudra2::CDriverSettings& Record() const { return fRecord; }
    uint32_t GetInputCount() const { return fInputCount; }
    uint32_t GetOutputCount() const { return fOutputCount; }

    // The count becomes the number of bits (at most 256); bytes past it are cleared.
    void SetInputEnables(const std::vector<bool>& bits);
    void SetOutputEnables(const std::vector<bool>& bits);
    std::vector<bool> GetInputEnables() const;
    std::vector<bool> GetOutputEnables() const;
    // Entries past 512 are dropped.
    void SetChannelSettings(const std::vector<CChannelSetting>& entries);
    // Two entries per input pair.
    std::vector<CChannelSetting> GetChannelSettings() const;

    // Compares the rate, buffer size, clock source, every enable byte and the last field; not
    // the counts and not the channel entries.
    bool operator==(const CDriverSettings& other) const;

    // Stored form: the version stamp 1.0.0, buffer size, clock source, rate, N, M, then N input
    // and M output enables as big-endian u32 values. Reading refuses more than 256 pairs and a
    // rate or buffer size outside the bounds above.
    void Write(NSTrasko::CMedia& media) const;
    void Read(NSTrasko::CMedia& media);

private:
    NSLjudra2::CDriverSettings fRecord;
    uint32_t fInputCount{1};
    uint32_t fOutputCount{1};
};

// The index of the settings' rate in the list; -1 when absent.
int16_t FindSampleRateIndex(const CDriverSettings& settings, std::vector<uint32_t> rates);

} // namespace NSLjudraUtils
