#include "formats/export/CABCExportFileFormat.h"

#include <optional>

#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/arkel/FileTypes.h"
#include "engine/CExporter.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/CItemProgress.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/SoundFileFormats.h"

namespace NSTavorin {

namespace {

constexpr uint32_t kSoundFileNameLength = 1023;

} // namespace

void CABCExportFileFormat::SetKeyMapping(uint8_t baseNote, uint32_t keyCount)
{
    fKeyMapping = true;
    fBaseNote = baseNote;
    fKeyCount = keyCount;
}

bool CABCExportFileFormat::CheckFiles(CExporter&, const NSArkelSupport::CRobustFileSpec&, bool) { return true; }

void CABCExportFileFormat::AddSampleRate(uint32_t rate)
{
    if (fSampleRates.empty())
        fSampleRate = rate;
    fSampleRates.push_back(rate);
}

void CABCExportFileFormat::AddBitDepth(uint32_t depth)
{
    if (fBitDepths.empty())
        fBitDepth = depth;
    fBitDepths.push_back(depth);
}

void CABCExportFileFormat::AddStandardSampleRates()
{
    for (uint32_t rate : {11025u, 22050u, 32000u, 44100u, 48000u, 88200u, 96000u})
        AddSampleRate(rate);
}

CABCPureSoundFileFormat::CABCPureSoundFileFormat()
{
    AddStandardSampleRates();
    AddBitDepth(16);
    AddBitDepth(24);
}

void CABCPureSoundFileFormat::ExportEachItem(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                                             const NSArkel::TFileType& type, NSTrasko::IProgressReporter& operation)
{
    std::u16string name;
    // One sweep of the folder and one flush of the disk for all the items; its end, also by a
    // failure or a stop, puts what was committed on the disk.
    std::optional<NSArkelSupport::CSafeFileBatch> batch;
    uint32_t committed = 0; // items written, held by the batch until their group takes its names
    try {
        // Checked before anything is asked or written, the batch's sweep of the folder too.
        CheckItemFiles(exporter, destination, type, true, name);
        batch.emplace(destination.GetDirectory().get());
        SetFileBatch(&*batch);
        bool replaceAll = false;
        for (int32_t n = 0; n < exporter.GetItemCount(); ++n) {
            const NSArkelSupport::CRobustFileSpec file =
                MakeSliceFileSpec(destination, uint32_t(n), type, kSoundFileNameLength);
            name = file.GetName();
            // The loop as one file asks about that file alone.
            if (exporter.IsExportAsOneSample())
                AskReplaceOneFile(file);
            else if (!replaceAll)
                replaceAll = AskReplaceFile(file);
            CItemProgress progress(operation, uint32_t(n), uint32_t(exporter.GetItemCount()), true);
            WriteSliceFile(exporter, uint32_t(n), file, progress);
            ++committed;
        }
        SetFileBatch(nullptr);
        batch->Finish();
        batch.reset();
    } catch (...) {
        SetFileBatch(nullptr);
        // A name another program made meanwhile is the one to speak of.
        if (batch)
            name = NameOfBatchFailure(std::current_exception(), *batch, name);
        batch.reset();
        // Nothing changed where no item was committed, or where the first group of items failed to
        // take its names (a name another program made meanwhile gives back every name of its group).
        const bool nothingChanged =
            committed == 0 || (ClassifyExportFailure(std::current_exception()) == EExportFailure::kNameTaken &&
                               committed <= NSArkel::kSafeFileBatchGroupFiles);
        // The loop as one file has no slices to speak of.
        ReportExportFailure(std::current_exception(),
                            exporter.IsExportAsOneSample() ? kOneFileFailureAlerts
                            : nothingChanged               ? kItemNothingWrittenFailureAlerts
                                                           : kItemFailureAlerts,
                            name);
        // Cancel, stop or a failure ends the whole export: no companion MIDI file follows.
        ThrowExportAbort("the items ended early");
    }
}

void CABCPureSoundFileFormat::CheckItemFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                                             const NSArkel::TFileType& type, bool sizes, std::u16string& name) const
{
    // A folder in a file's place, a path too long, an entry this user may not replace, a folder
    // reached through a link that may not be followed; a file larger than the type holds.
    for (int32_t n = 0; n < exporter.GetItemCount(); ++n) {
        name = MakeSliceFileSpec(destination, uint32_t(n), type, kSoundFileNameLength).GetName();
        if (sizes)
            CheckSoundItemSize(exporter, uint32_t(n), NSArkelSupport::FileTypesMatch(type, kAIFFFileType),
                               GetBitDepth());
    }
}

bool CABCPureSoundFileFormat::CheckEachItem(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                                            const NSArkel::TFileType& type, bool sizes) const
{
    std::u16string name;
    try {
        CheckItemFiles(exporter, destination, type, sizes, name);
        return true;
    } catch (...) {
        // As ExportEachItem says it before any item is in place.
        ReportExportFailure(std::current_exception(),
                            exporter.IsExportAsOneSample() ? kOneFileFailureAlerts : kItemNothingWrittenFailureAlerts,
                            name);
        return false;
    }
}

std::unique_ptr<NSArkelSupport::CSafeFile>
CABCPureSoundFileFormat::CreateItemFile(const NSArkelSupport::CRobustFileSpec& file, uint32_t typeCode) const
{
    if (fFileBatch)
        return std::make_unique<NSArkelSupport::CSafeFile>(*fFileBatch, file.GetName(), kTavorinCreatorCode, typeCode);
    return std::make_unique<NSArkelSupport::CSafeFile>(file, kTavorinCreatorCode, typeCode);
}

} // namespace NSTavorin
