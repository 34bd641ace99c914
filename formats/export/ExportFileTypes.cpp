/*
 * Defines the export's file types and answers what each allows by matching a given type against
 * them. The queries keep no state and test for the exceptions, so a type that matches none gets
 * the settings dialog, every rate, both depths and no slice limit.
 */
#include "formats/export/ExportFileTypes.h"

#include <string_view>

#include "bindings/arkel/FileTypes.h"

namespace NSTavorin {

namespace {

constexpr NSArkel::TFileType MakeExportFileType(std::u16string_view extensions, uint32_t typeCode)
{
    NSArkel::TFileType type{};
    // The constinit constants below make the compiler run this loop, so an extension list too long
    // for fExtensions fails the build.
    for (size_t i = 0; i < extensions.size(); ++i)
        type.fExtensions[i] = extensions[i];
    type.fTypeCode = typeCode;
    return type;
}

constexpr uint32_t kCommonRates[] = {11025, 22050, 32000, 44100, 48000};
constexpr uint32_t kHighRates[] = {88200, 96000};

} // namespace

constinit const NSArkel::TFileType kAIFFFileType =
    MakeExportFileType(u".aif;.aiff", NSTrasko::MakeFourCharCode("AIFF"));
constinit const NSArkel::TFileType kWAVFileType = MakeExportFileType(u".wav;.wave", NSTrasko::MakeFourCharCode("WAVE"));
constinit const NSArkel::TFileType kSoundFontFileType = MakeExportFileType(u".sf2", NSTrasko::MakeFourCharCode("SFnt"));
constinit const NSArkel::TFileType kAKPFileType = MakeExportFileType(u".akp", NSTrasko::MakeFourCharCode("S56P"));
constinit const NSArkel::TFileType kMIDIFileType =
    MakeExportFileType(u".mid;.midi", NSTrasko::MakeFourCharCode("Midi"));

bool NeedsExportSettings(const NSArkel::TFileType& type)
{
    return !NSArkelSupport::FileTypesMatch(type, kMIDIFileType);
}

bool WritesChosenFile(const NSArkel::TFileType& type)
{
    return !NSArkelSupport::FileTypesMatch(type, kAIFFFileType) && !NSArkelSupport::FileTypesMatch(type, kWAVFileType);
}

uint32_t GetMaxSliceCount(const NSArkel::TFileType& type)
{
    const bool mapsKeys =
        NSArkelSupport::FileTypesMatch(type, kSoundFontFileType) || NSArkelSupport::FileTypesMatch(type, kAKPFileType);
    // Keys 36 to 127 give 128 - 36 = 92 slices; callers must read 0 as no limit, not as no slices.
    return mapsKeys ? kExportMaxKeyCount : 0;
}

std::vector<uint32_t> GetAvailableSampleRates(const NSArkel::TFileType& type)
{
    std::vector<uint32_t> rates(std::begin(kCommonRates), std::end(kCommonRates));
    // The high rates go after the common ones, which keeps the list ascending; an AKP list ends at
    // 48000.
    if (!NSArkelSupport::FileTypesMatch(type, kAKPFileType))
        rates.insert(rates.end(), std::begin(kHighRates), std::end(kHighRates));
    return rates;
}

std::vector<uint32_t> GetAvailableBitDepths(const NSArkel::TFileType& type)
{
    // 16 bits is in every list, so the result is never empty.
    std::vector<uint32_t> depths{16};
    if (!NSArkelSupport::FileTypesMatch(type, kSoundFontFileType) &&
        !NSArkelSupport::FileTypesMatch(type, kAKPFileType))
        depths.push_back(24);
    return depths;
}

} // namespace NSTavorin
