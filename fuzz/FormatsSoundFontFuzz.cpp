// Reads arbitrary bytes as a SoundFont 2 bank with both readers, then extracts the samples the
// lenient reader found (and stereo pairs of neighbours) from the file's sample data. Failures
// must be exceptions; nothing may crash, hang or allocate more than the input holds.
#include "formats/soundfont/SoundFontBank.h"
#include "formats/soundfont/SoundFontSampleData.h"

#include "framework/CMemoryMedia.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSTrasko::CMemoryMedia media(int64_t(size), data);
    try {
        NSTrasko::CSoundFontBank bank(media);
        bank.IsValid();
    } catch (const std::exception&) {}
    try {
        const NSTrasko::TSoundFontBankDescription description(media);
        const auto& headers = description.fSampleHeaders;
        for (size_t i = 0; i < headers.size() && i < 64; ++i) {
            try {
                NSTrasko::ExtractSoundFontSample(media, headers[i], 16);
                if (i + 1 < headers.size())
                    NSTrasko::ExtractSoundFontStereoSample(media, headers[i], headers[i + 1], 16);
            } catch (const std::exception&) {}
        }
    } catch (const std::exception&) {}
    try {
        NSTrasko::ReadSoundFontSampleData(media);
    } catch (const std::exception&) {}
    return 0;
}
