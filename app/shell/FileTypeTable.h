#pragma once
// The program's file types for its file dialogs: a table of nine display names and file-type
// records, and the open, export and save lists drawn from it.
#include <cstdint>
#include <string>
#include <vector>

#include "libs/arkel/Arkel.h"
#include "platform/skarv/SkarvTypes.h"

namespace NSTavorin {

enum EProgramFileTypeIndex : uint32_t {
    kWaveFileTypeIndex = 0,
    kAIFFFileTypeIndex = 1,
    kMIDIFileTypeIndex = 2,
    kUndefinedBinaryFileTypeIndex = 3,
    kOldTavorinFileTypeIndex = 4,
    kVEK1FileTypeIndex = 5,
    kVEK2FileTypeIndex = 6,
    kAkaiProgramFileTypeIndex = 7,
    kSoundFontFileTypeIndex = 8,
    kProgramFileTypeCount = 9
};

// The process-wide file-type record of a table index (no range check beyond the enumeration).
const NSArkel::TFileType& GetProgramFileType(EProgramFileTypeIndex index);

struct TFileTypeTableEntry
{
    std::u16string fName;
    NSArkel::TFileType fType;
};

// Made on the first call (the names from string list 129), kept until released.
const std::vector<TFileTypeTableEntry>& GetFileTypeTable();
// Nothing when the table was never made.
void ReleaseFileTypeTable();

// Audio IFF, Wave File, Tavorin 1.6/1.7, VEK1, VEK2.
std::vector<TFileTypeTableEntry> GetOpenFileTypes();
// Standard MIDI File, Audio IFF, Wave File, SoundFont File, Akai program.
std::vector<NSSkarv::TFileTypeDescription> GetExportFileTypes();
// VEK2 File.
std::vector<NSSkarv::TFileTypeDescription> GetSaveFileTypes();

// Zero-filled; the name cut to 255 characters, the extension list to 1,024.
NSSkarv::TFileTypeDescription MakeFileTypeDescription(const TFileTypeTableEntry& entry);

} // namespace NSTavorin
