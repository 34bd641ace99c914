#include "formats/export/CFileExporter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>
#include <sys/stat.h>

#include "base/TextConversion.h"
#include "base/TextFormatting.h"
#include "base/UTF8.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "engine/CExporter.h"
#include "formats/akai/AKPFileFormat.h"
#include "formats/export/CABCExportFileFormat.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/SliceFileNames.h"
#include "formats/export/SoundFileFormats.h"
#include "formats/midi/MIDILoopExport.h"
#include "formats/soundfont/SoundFontFileFormat.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

constexpr int32_t kStringList = 129;
constexpr int32_t kWritingSlicesText = 21; // "Writing slices…"

std::u16string Decimal(uint32_t value) { return NSTextPackage::IntegerToDecimalText(value); }

// The companion MIDI file beside the destination, named by the destination's base.
NSArkelSupport::CRobustFileSpec CompanionMIDIFileSpec(const NSArkelSupport::CRobustFileSpec& destination)
{
    const std::u16string name =
        MakeValidFileName(GetFileNameBase(destination.GetName()) +
                          NSArkelSupport::GetFirstExtension(NSArkelSupport::GetExtensionList(kMIDIFileType)));
    return NSArkelSupport::CRobustFileSpec(destination.GetDirectory().get(), name);
}

// Item index's file name: the base (cut where it must be) and the tag, the number, the extension,
// made valid. The base gives way, never the tag, the number or the extension: the file library
// would cut a longer name at its end and give several items one name.
std::u16string FitSliceFileName(const std::u16string& base, const std::u16string& tag, uint32_t index,
                                const std::u16string& extension, uint32_t maxLength, bool ansiName)
{
    std::string diskExtension;
    NSTextPackage::TryUTF16ToUTF8(extension, diskExtension);
    const size_t bytes = kMaxFileNameBytes - std::min(diskExtension.size(), kMaxFileNameBytes);
    const size_t fixed = MakeSliceFileName(u"", index, maxLength).size() + tag.size();
    // Making the name valid writes a byte that is no text as up to three characters ("%81"): the
    // base gives way until the valid name's base, which a program's zone holds, fits the length.
    std::u16string kept = base.substr(0, tag.empty() ? maxLength : maxLength - std::min<size_t>(fixed, maxLength));
    std::u16string name;
    for (;;) {
        if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF)
            kept.pop_back(); // never half of a pair
        name = MakeValidFileName(MakeSliceFileName(kept + tag, index, maxLength, bytes) + extension);
        if (ansiName)
            name = NSTextPackage::ANSIToUnicode(NSTextPackage::UnicodeToANSI(name, '_'));
        if (kept.empty() || GetFileNameBase(name).size() <= maxLength)
            return name;
        kept.pop_back();
    }
}

} // namespace

std::u16string GetFileNameBase(const std::u16string& name)
{
    std::u16string base, extension;
    NSArkelSupport::SplitFileNameExtension(name, base, extension);
    return base;
}

std::u16string MakeValidFileName(const std::u16string& name)
{
    std::vector<char16_t> buffer(NSArkel::kNameBufferUnits, 0);
    // Longer names than the library's buffer are refused by the library itself.
    std::copy_n(name.begin(), std::min(name.size(), buffer.size()), buffer.begin());
    if (name.size() >= buffer.size())
        NSArkelSupport::ThrowIfArkelFailure(NSArkel::kArkelBadArgument);
    NSArkelSupport::ThrowIfArkelFailure(NSArkelSupport::GetArkel()->MakeValidFileName(buffer.data()));
    buffer.back() = 0;
    return buffer.data();
}

std::unique_ptr<CABCExportFileFormat> CreateExportFileFormat(const NSArkel::TFileType& type)
{
    if (NSArkelSupport::FileTypesMatch(type, kAIFFFileType))
        return std::make_unique<CAIFFFileFormat>();
    if (NSArkelSupport::FileTypesMatch(type, kWAVFileType))
        return std::make_unique<CWAVFileFormat>();
    if (NSArkelSupport::FileTypesMatch(type, kSoundFontFileType))
        return std::make_unique<CSoundFontFileFormat>();
    if (NSArkelSupport::FileTypesMatch(type, kAKPFileType))
        return std::make_unique<CAKPFileFormat>();
    throw std::logic_error("");
}

NSArkelSupport::CRobustFileSpec MakeSliceFileSpec(const NSArkelSupport::CRobustFileSpec& destination, uint32_t index,
                                                  const NSArkel::TFileType& type, uint32_t maxLength, bool ansiName)
{
    const std::u16string base = GetFileNameBase(destination.GetName());
    const std::u16string extension = NSArkelSupport::GetFirstExtension(NSArkelSupport::GetExtensionList(type));
    std::u16string name = FitSliceFileName(base, u"", index, extension, maxLength, ansiName);
    // A program's kit name that its samples cannot carry as it is (cut, or with characters the
    // 8-bit names lack) could give another kit's sample names: its samples carry the tag of the
    // whole name instead. A kit name that looks tagged is tagged too, so it never meets one.
    if (ansiName && (GetFileNameBase(name) != base + MakeSliceFileName(u"", index, maxLength) || EndsWithNameTag(base)))
        name = FitSliceFileName(base, MakeNameTag(base), index, extension, maxLength, ansiName);
    NSArkelSupport::CRobustFileSpec file(destination.GetDirectory().get(), name);
    CheckMadeFilePlace(file);
    return file;
}

bool AskReplaceFile(const NSArkelSupport::CRobustFileSpec& file)
{
    if (!IsMadeFileInTheWay(file))
        return false;
    // Replace, Replace All, Cancel.
    switch (ShowExportAlert(kAlertReplaceFile, {file.GetName()})) {
    case kAnswerThirdLastButton:
        return false;
    case kAnswerSecondLastButton:
        return true;
    default:
        ThrowExportAbort("user aborted in replace dialog");
    }
}

void AskReplaceOneFile(const NSArkelSupport::CRobustFileSpec& file)
{
    // Replace, Cancel.
    if (IsMadeFileInTheWay(file) && ShowExportAlert(kAlertReplaceOneFile, {file.GetName()}) != kAnswerSecondLastButton)
        ThrowExportAbort("user aborted in replace dialog");
}

void AskReplaceChosenFile(const NSArkelSupport::CRobustFileSpec& file)
{
    const NSArkelSupport::CRobustFileSpec place = GetSavePlace(file);
    const std::string saved = NSArkelSupport::GetChildDiskPath(place.GetDirectory().get(), place.GetName());
    const std::string chosen = NSArkelSupport::GetChildDiskPath(file.GetDirectory().get(), file.GetName());
    struct stat info;
    if (::stat(saved.c_str(), &info) != 0)
        return; // a new file, or one a link of the name leads to and that is not there yet
    // Named where it is written: the folder the chosen file is in, as the system finds it (a link on
    // the way followed), or the file a link of its name leads to.
    const bool linked = saved != chosen;
    const std::string folder = chosen.substr(0, std::max<size_t>(chosen.rfind('/'), 1));
    char real[PATH_MAX];
    const std::string shown = linked ? saved : ::realpath(folder.c_str(), real) ? std::string(real) : folder;
    // Replace, Cancel.
    if (ShowExportAlert(linked ? kAlertReplaceLinkedFile : kAlertReplaceChosenFile,
                        {file.GetName(), NSTextPackage::PathToUnicode(shown)}) != kAnswerSecondLastButton)
        ThrowExportAbort("user aborted in replace dialog");
}

void CFileExporter::Export(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type,
                           uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    std::u16string name;
    try {
        name = destination.GetName();
        // Sound files of each item are written beside the destination, every other type to it.
        if (WritesChosenFile(type))
            CheckExportFilePlace(destination);
        if (NSArkelSupport::FileTypesMatch(type, kMIDIFileType))
            ExportMIDIFile(destination, kExportBaseNote, uint32_t(std::max(fExporter.GetItemCount(), 0)), true);
        else
            ExportSound(destination, type, sampleRate, bitDepth, writeMIDIFile);
    } catch (...) {
        ReportExportFailure(std::current_exception(), kExportFailureAlerts, name);
    }
}

bool CFileExporter::CheckFiles(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type,
                               const TExportSettings* settings)
{
    std::u16string name;
    try {
        name = destination.GetName();
        if (WritesChosenFile(type))
            CheckExportFilePlace(destination);
    } catch (...) {
        ReportExportFailure(std::current_exception(), kExportFailureAlerts, name);
        return false;
    }
    if (NSArkelSupport::FileTypesMatch(type, kMIDIFileType))
        return true;
    std::unique_ptr<CABCExportFileFormat> format;
    try {
        format = CreateExportFileFormat(type);
        if (settings) {
            format->SetSampleRate(settings->fSampleRate);
            format->SetBitDepth(settings->fBitDepth);
            fExporter.SetSampleRate(settings->fSampleRate);
            if (settings->fWriteMIDIFile)
                CheckMadeFilePlace(CompanionMIDIFileSpec(destination));
        }
    } catch (...) {
        ReportExportFailure(std::current_exception(), kSoundExportFailureAlerts, name);
        return false;
    }
    return format->CheckFiles(fExporter, destination, settings != nullptr);
}

void CFileExporter::ExportSound(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type,
                                uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    const std::u16string name = destination.GetName();
    try {
        const std::unique_ptr<CABCExportFileFormat> format = CreateExportFileFormat(type);
        format->SetSampleRate(sampleRate);
        format->SetBitDepth(bitDepth);
        format->SetWriteMIDIFile(writeMIDIFile);
        fExporter.SetSampleRate(sampleRate);
        // Said before anything is asked or written.
        if (format->GetWriteMIDIFile())
            CheckMadeFilePlace(CompanionMIDIFileSpec(destination));
        {
            NSTrasko::IProgramServices& services = NSTrasko::GetProgramServices();
            const std::unique_ptr<NSTrasko::IProgressReporter> operation =
                services.BeginLengthyOperation(u"Export", true);
            operation->SetProgressText(
                services.LoadResourceText(NSTrasko::StringResourceID(kStringList, kWritingSlicesText)));
            format->Export(fExporter, destination, *operation);
            operation->SetProgressComplete();
        }
        if (format->GetWriteMIDIFile())
            ExportCompanionMIDIFile(destination, *format);
    } catch (...) {
        ReportExportFailure(std::current_exception(), kSoundExportFailureAlerts, name);
    }
}

void CFileExporter::ExportCompanionMIDIFile(const NSArkelSupport::CRobustFileSpec& destination,
                                            const CABCExportFileFormat& format)
{
    const NSArkelSupport::CRobustFileSpec file = CompanionMIDIFileSpec(destination);
    const std::u16string name = file.GetName();
    // Replace, Cancel: Cancel leaves the old MIDI file and ends the export normally.
    if (IsMadeFileInTheWay(file) && ShowExportAlert(kAlertReplaceMIDIFile, {name}) != kAnswerSecondLastButton)
        return;
    const uint32_t items = uint32_t(std::max(fExporter.GetItemCount(), 0));
    if (format.HasKeyMapping())
        ExportMIDIFile(file, format.GetBaseNote(), std::min(format.GetMaxKeyCount(), items), false, true);
    else
        ExportMIDIFile(file, kExportBaseNote, items, true, true);
}

void CFileExporter::ExportMIDIFile(const NSArkelSupport::CRobustFileSpec& destination, uint8_t baseNote, uint32_t count,
                                   bool ask, bool madeName)
{
    std::u16string name;
    try {
        name = destination.GetName();
        const uint32_t usable = uint32_t(uint8_t(128 - baseNote));
        // Cancel, OK.
        if (ask && count > usable &&
            ShowExportAlert(kAlertTooManyMIDINotes, {Decimal(count), Decimal(usable), Decimal(usable)}) !=
                kAnswerLastButton)
            ThrowExportAbort("too many slices");
        count = std::min(count, usable);
        // A name the export made is written as a batch's are: in its folder, never through a link.
        std::optional<NSArkelSupport::CSafeFileBatch> batch;
        std::optional<NSArkelSupport::CSafeFile> file;
        if (madeName) {
            batch.emplace(destination.GetDirectory().get());
            file.emplace(*batch, name, kTavorinCreatorCode, kMIDIFileType.fTypeCode);
        } else {
            file.emplace(destination, kTavorinCreatorCode, kMIDIFileType.fTypeCode);
        }
        WriteLoopAsMIDIFile(fExporter, file->GetMedia(), baseNote, count, kExportMIDIResolution, name);
        file->Commit();
        if (batch)
            batch->Finish();
    } catch (...) {
        // The companion comes after the rest of the export is in place: only it was not written.
        if (madeName && ClassifyExportFailure(std::current_exception()) == EExportFailure::kNameTaken)
            ShowExportAlert(kAlertCompanionMIDINameTaken, {name});
        else
            ReportExportFailure(std::current_exception(), kMIDIExportFailureAlerts, name);
    }
}

} // namespace NSTavorin
