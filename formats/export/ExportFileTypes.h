#pragma once
// The five kinds of file an export writes, and what each allows: sample rates, bit depths,
// the most slices it maps to keys, and whether the export settings dialog is needed.
#include <cstdint>
#include <vector>

#include "framework/CMedia.h"
#include "libs/arkel/Arkel.h"

namespace NSTavorin {

extern const NSArkel::TFileType kAIFFFileType;      // ".aif;.aiff", 'AIFF'
extern const NSArkel::TFileType kWAVFileType;       // ".wav;.wave", 'WAVE'
extern const NSArkel::TFileType kSoundFontFileType; // ".sf2", 'SFnt'
extern const NSArkel::TFileType kAKPFileType;       // ".akp", 'S56P'
extern const NSArkel::TFileType kMIDIFileType;      // ".mid;.midi", 'Midi'

constexpr uint32_t kTavorinCreatorCode = NSTrasko::MakeFourCharCode("Tavo");
constexpr uint8_t kExportBaseNote = 36;
constexpr uint32_t kExportMaxKeyCount = 128 - kExportBaseNote;
constexpr uint16_t kExportMIDIResolution = 960;

bool NeedsExportSettings(const NSArkel::TFileType& type);
// Whether the export writes the file the user chose (MIDI, SoundFont and program types), not only
// files numbered after it beside it (AIFF and WAV).
bool WritesChosenFile(const NSArkel::TFileType& type);
// 92 for the SoundFont and program types, 0 (no limit) for the others.
uint32_t GetMaxSliceCount(const NSArkel::TFileType& type);
std::vector<uint32_t> GetAvailableSampleRates(const NSArkel::TFileType& type);
std::vector<uint32_t> GetAvailableBitDepths(const NSArkel::TFileType& type);

// The names the dialogs and the window use for the same lists.
inline std::vector<uint32_t> GetExportSampleRates(const NSArkel::TFileType& type)
{
    return GetAvailableSampleRates(type);
}
inline std::vector<uint32_t> GetExportBitDepths(const NSArkel::TFileType& type) { return GetAvailableBitDepths(type); }
inline uint32_t GetMaxSlicesForFileType(const NSArkel::TFileType& type) { return GetMaxSliceCount(type); }

} // namespace NSTavorin
