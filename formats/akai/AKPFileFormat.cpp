#include "formats/akai/AKPFileFormat.h"

#include <algorithm>
#include <exception>
#include <string>

#include "base/TextConversion.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "engine/CExporter.h"
#include "formats/akai/AKPChunks.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/CItemProgress.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/SoundFileFormats.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

constexpr int32_t kStringList = 129;
constexpr int32_t kWritingProgramText = 74; // "Writing Akai .akp Program file…"
constexpr uint32_t kSampleNameLength = 31;

uint32_t ProgramSliceCount(const CExporter& exporter)
{
    return std::min(uint32_t(std::max(exporter.GetItemCount(), 0)), kExportMaxKeyCount);
}

// Every sample's file checked before anything is asked or written: a folder in its place, a path
// too long, an entry this user may not replace, a folder reached through a link that may not be
// followed; with `sizes`, a file larger than WAV holds. A refusal throws, `name` naming the sample.
void CheckSampleFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, uint32_t bitDepth,
                      bool sizes, std::u16string& name)
{
    for (uint32_t k = 0; k < ProgramSliceCount(exporter); ++k) {
        name = MakeSliceFileSpec(destination, k, kWAVFileType, kSampleNameLength, true).GetName();
        if (sizes)
            CheckSoundItemSize(exporter, k, false, bitDepth);
    }
}

} // namespace

bool CAKPFileFormat::CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& chosen, bool sizes)
{
    std::u16string name;
    try {
        CheckSampleFiles(exporter, GetSavePlace(chosen), CWAVFileFormat().GetBitDepth(), sizes, name);
        return true;
    } catch (...) {
        // As Export says it.
        ReportExportFailure(std::current_exception(), kProgramSliceFailureAlerts, name);
        return false;
    }
}

CAKPFileFormat::CAKPFileFormat() { SetKeyMapping(kExportBaseNote, kExportMaxKeyCount); }

void CAKPFileFormat::Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& chosen,
                            NSTrasko::IProgressReporter& operation)
{
    // Saved where a link of the chosen name leads, the program is named after that file and its
    // samples lie beside it, so that its zones name files beside the program; the whole set then
    // lies in one folder and takes its names in one batch.
    const NSArkelSupport::CRobustFileSpec destination = GetSavePlace(chosen);
    // The samples and the program are held back until the whole set is written, then take their
    // names together: a program never names the samples of another export. An export that ends
    // early (cancel, stop, a failure) drops what it wrote and leaves the folder's set as it was.
    static_assert(kExportMaxKeyCount + 1 <= NSArkel::kSafeFileBatchGroupFiles,
                  "a program's whole set must take its names in one group");
    const uint32_t count = ProgramSliceCount(exporter);
    NSArkelSupport::CSafeFileBatch batch(destination.GetDirectory().get());
    // Opened first, so that a name the rules refuse or a locked program is said (by the caller's
    // alerts, naming the program) before any sample is asked about or written.
    NSArkelSupport::CSafeFile program(batch, destination.GetName(), kTavorinCreatorCode, kAKPFileType.fTypeCode);
    CWAVFileFormat wav;
    std::u16string name;
    try {
        wav.SetFileBatch(&batch);
        CheckSampleFiles(exporter, destination, wav.GetBitDepth(), true, name);
        bool replaceAll = false;
        for (uint32_t k = 0; k < count; ++k) {
            const NSArkelSupport::CRobustFileSpec file =
                MakeSliceFileSpec(destination, k, kWAVFileType, kSampleNameLength, true);
            name = file.GetName();
            if (!replaceAll)
                replaceAll = AskReplaceFile(file);
            CItemProgress progress(operation, k, count);
            wav.WriteSliceFileWithRootKey(exporter, k, file, progress, uint8_t(kExportBaseNote + k));
        }
        wav.SetFileBatch(nullptr);
    } catch (...) {
        wav.SetFileBatch(nullptr);
        batch.Discard();
        ReportExportFailure(std::current_exception(), kProgramSliceFailureAlerts, name);
        // No program and no companion MIDI file follow.
        ThrowExportAbort("the slices ended early");
    }

    try {
        operation.SetProgressText(NSTrasko::GetProgramServices().LoadResourceText(
            NSTrasko::StringResourceID(kStringList, kWritingProgramText)));
        WriteProgram(exporter, program.GetMedia(), destination, operation);
        program.Commit();
        // The whole set on the disk, then a last look at the stop: one asked until the names are
        // taken leaves the earlier set; once they are being taken the set is finished, its stop
        // disabled.
        batch.WriteOut();
        if (!operation.BeginCommit())
            ThrowUserStop();
        batch.Finish();
    } catch (...) {
        // Whatever failed (or a stop) drops the held samples too; the caller says why, naming
        // the program, or the file another program made meanwhile.
        batch.Discard();
        if (ClassifyExportFailure(std::current_exception()) != EExportFailure::kNameTaken)
            throw;
        ReportExportFailure(std::current_exception(), kSoundExportFailureAlerts,
                            NameOfBatchFailure(std::current_exception(), batch, destination.GetName()));
        ThrowExportAbort("a name of the set was taken");
    }
}

void CAKPFileFormat::WriteProgram(CExporter& exporter, NSTrasko::CMedia& media,
                                  const NSArkelSupport::CRobustFileSpec& destination,
                                  NSTrasko::IProgressReporter& operation)
{
    CAKPDiskProgram program;
    const uint32_t count = ProgramSliceCount(exporter);
    for (uint32_t k = 0; k < count; ++k) {
        operation.SetProgress(k * 1000 / count);
        if (operation.IsStopped())
            ThrowUserStop();
        CAKPDiskKeygroup keygroup;
        keygroup.fEnvelopes[0].SetSecondByte(0);
        keygroup.fLocation.SetKeys(uint8_t(kExportBaseNote + k), uint8_t(kExportBaseNote + k));
        const NSArkelSupport::CRobustFileSpec file =
            MakeSliceFileSpec(destination, k, kWAVFileType, kSampleNameLength, true);
        keygroup.fZones[0].SetSampleName(NSTextPackage::UnicodeToANSI(GetFileNameBase(file.GetName()), '_'));
        program.fKeygroups.push_back(keygroup);
    }
    operation.SetProgress(1000);
    program.Write(media);
}

} // namespace NSTavorin
