/*
 * Builds the file-type lists of the dialogs from one fixed array of rows. The file-type records
 * are made once from the rows and stay for the whole run, while the table that joins them with
 * display names is made on demand and can be released. The open, export and save lists hold only
 * row indices, so a type is described in one place and each list sets its own order.
 */
#include "app/shell/FileTypeTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/shell/ResourceIDs.h"
#include "bindings/arkel/FileTypes.h"
#include "framework/ProgramServices.h"
#include "gui/glue/FileDialogs.h"

namespace NSTavorin {

namespace {

struct TFileTypeRow
{
    // Only the resource's ID; the text is loaded when the table is made.
    TResourceID fName;
    // Extensions separated by semicolons. The order matters, since the first one is used as the
    // type's extension after an export.
    const char16_t* fExtensions;
    uint32_t fTypeCode;
};

// A row's position is its EProgramFileTypeIndex, so rows and enumeration must change together: row
// 1 has to be Audio IFF because kAIFFFileTypeIndex is 1. Type codes take four characters, hence
// the space that fills up "VEK ".
const TFileTypeRow kRows[kProgramFileTypeCount] = {
    {kWaveFileName, u".wav;.wave", NSTrasko::MakeFourCharCode("WAVE")},
    {kAudioIFFName, u".aif;.aiff;.aifc", NSTrasko::MakeFourCharCode("AIFF")},
    {kStandardMIDIFileName, u".mid;.midi", NSTrasko::MakeFourCharCode("Midi")},
    {kUndefinedBinaryName, u".bin;.dat;.raw", 0},
    {kOldTavorinFileName, u".tvr", NSTrasko::MakeFourCharCode("TVSO")},
    {kVEK1FileName, u".vek", NSTrasko::MakeFourCharCode("VEK ")},
    {kVEK2FileName, u".vk2", NSTrasko::MakeFourCharCode("VEK2")},
    {kAkaiProgramFileName, u".akp", NSTrasko::MakeFourCharCode("S56P")},
    {kSoundFontFileName, u".sf2", NSTrasko::MakeFourCharCode("SFnt")},
};

const EProgramFileTypeIndex kOpenList[] = {kAIFFFileTypeIndex, kWaveFileTypeIndex, kOldTavorinFileTypeIndex,
                                           kVEK1FileTypeIndex, kVEK2FileTypeIndex};
const EProgramFileTypeIndex kExportList[] = {kMIDIFileTypeIndex, kAIFFFileTypeIndex, kWaveFileTypeIndex,
                                             kSoundFontFileTypeIndex, kAkaiProgramFileTypeIndex};
const EProgramFileTypeIndex kSaveList[] = {kVEK2FileTypeIndex};

// Empty until GetFileTypeTable is first called and again after ReleaseFileTypeTable.
std::unique_ptr<std::vector<TFileTypeTableEntry>> gTable;

// N is taken from the array itself, and the result keeps the array's order, which
// GetExportFileTypes relies on.
template <size_t N>
std::vector<NSSkarv::TFileTypeDescription> Describe(const EProgramFileTypeIndex (&list)[N])
{
    const auto& table = GetFileTypeTable();
    std::vector<NSSkarv::TFileTypeDescription> out;
    out.reserve(N);
    for (EProgramFileTypeIndex index : list)
        out.push_back(MakeFileTypeDescription(table[index]));
    return out;
}

} // namespace

const NSArkel::TFileType& GetProgramFileType(EProgramFileTypeIndex index)
{
    // Made once, on the first call, and never changed afterwards, so the returned references stay
    // good even when the table is released.
    static const std::vector<NSArkel::TFileType> types = [] {
        std::vector<NSArkel::TFileType> all;
        for (const TFileTypeRow& row : kRows)
            all.push_back(NSArkelSupport::MakeFileType(row.fExtensions, row.fTypeCode));
        return all;
    }();
    // at() throws std::out_of_range for kProgramFileTypeCount or anything above it.
    return types.at(index);
}

const std::vector<TFileTypeTableEntry>& GetFileTypeTable()
{
    if (!gTable) {
        auto table = std::make_unique<std::vector<TFileTypeTableEntry>>();
        for (uint32_t i = 0; i < kProgramFileTypeCount; ++i)
            table->push_back({NSTrasko::GetProgramServices().LoadResourceText(kRows[i].fName),
                              GetProgramFileType(EProgramFileTypeIndex(i))});
        // Stored only when complete: if loading a name throws, gTable stays empty and the next
        // call starts afresh.
        gTable = std::move(table);
    }
    return *gTable;
}

// Ends the life of references got from GetFileTypeTable. The open, export and save lists are
// copies and outlive it; a later call makes the table again.
void ReleaseFileTypeTable() { gTable.reset(); }

std::vector<TFileTypeTableEntry> GetOpenFileTypes()
{
    const auto& table = GetFileTypeTable();
    std::vector<TFileTypeTableEntry> out;
    for (EProgramFileTypeIndex index : kOpenList)
        out.push_back(table[index]);
    return out;
}

std::vector<NSSkarv::TFileTypeDescription> GetExportFileTypes()
{
    // types[i] describes kExportList[i], so the loop can choose the flag by the same index: entry
    // 0, MIDI, gets kFileTypeProgramAsksToReplace, entries 1 and 2, Audio IFF and Wave, get
    // kFileTypeNamesNumberedFiles.
    std::vector<NSSkarv::TFileTypeDescription> types = Describe(kExportList);
    // Sound exports write numbered files from the chosen name and ask about each of those; the
    // others check the chosen file and ask about it before anything else (the export's own words).
    for (size_t i = 0; i < types.size(); ++i)
        types[i].fFlags = kExportList[i] == kWaveFileTypeIndex || kExportList[i] == kAIFFFileTypeIndex
                              ? NSSkarv::kFileTypeNamesNumberedFiles
                              : NSSkarv::kFileTypeProgramAsksToReplace;
    return types;
}
std::vector<NSSkarv::TFileTypeDescription> GetSaveFileTypes() { return Describe(kSaveList); }

NSSkarv::TFileTypeDescription MakeFileTypeDescription(const TFileTypeTableEntry& entry)
{
    return NSSkarvUtils::MakeFileTypeDescription(entry.fName, entry.fType);
}

} // namespace NSTavorin
