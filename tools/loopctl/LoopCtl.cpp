// loopctl: opens a sound file or loop file into a loop document, as the program does, and prints
// what the document holds. For tests, benchmarks and checks from outside.
//
//   loopctl info FILE                        the file's kind and format and the document's loop
//   loopctl slices FILE [--sensitivity N]    each active slice's start frame, one a line
//   loopctl export FILE OUT [--type T] [--sensitivity N] [--rate N] [--depth N] [--midi]
//                  [--per-slice | --one-file] [--yes]
//       exports the loop as the Export command does, to OUT of type T (wav aiff sf2 akp mid; by
//       default the type OUT's extension names): each slice a file or the loop as one (by default
//       the document's choice), with the companion MIDI file for --midi. Alerts go to the standard error stream; questions are answered Cancel,
//       or with --yes Replace All and OK.
//
// Exit status: 0 done, 1 the file could not be opened or the export failed, 2 wrong arguments,
// 3 a question was answered Cancel.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "base/IExceptionBodyStorage.h"
#include "base/TextConversion.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/DocumentExport.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportFileTypes.h"
#include "framework/ProgramServices.h"

namespace {

using NSTavorin::CTavorinDocument;

int Usage()
{
    std::fprintf(stderr, "usage: loopctl info FILE\n       loopctl slices FILE [--sensitivity 0..99]\n"
                         "       loopctl export FILE OUT [--type wav|aiff|sf2|akp|mid] [--sensitivity 0..99]"
                         " [--rate N] [--depth N] [--midi] [--per-slice|--one-file] [--yes]\n");
    return 2;
}

std::string KindName(const CSoundFileReader& reader)
{
    const NSArkel::TFileType type = reader.GetFileType();
    if (reader.IsWAVE())
        return "WAVE";
    if (reader.IsAIFF())
        return "AIFF";
    const char code[5] = {char(type.fTypeCode >> 24), char(type.fTypeCode >> 16), char(type.fTypeCode >> 8),
                          char(type.fTypeCode), 0};
    return code;
}

// The file opened as the program opens it: read (with the partner channel of a linked pair),
// then a document with analysis, or with the slices and settings a loop file stored.
struct COpenedFile
{
    explicit COpenedFile(const std::filesystem::path& path)
    {
        const std::u16string name = NSTextPackage::UTF8ToUnicode(path.filename().string());
        fFile = NSArkelSupport::CreateFileSpecFromWinPath(
            NSTextPackage::UTF8ToUnicode(std::filesystem::absolute(path).lexically_normal().string()));
        fReader = std::make_unique<CSoundFileReader>(*fFile);
        NSTrasko::TResourceID alert{};
        if (!fReader->IsLoopFile() && !fReader->CheckReadable(alert))
            throw std::runtime_error("the program does not read this file (alert " + std::to_string(alert.fEntry) +
                                     ")");
        CTavorinLengthyOperation operation(u"Open", true);
        CTavorinDocument::TSampleHolder sample = fReader->Read(&operation);
        if (fReader->IsLoopFile()) {
            NSArkelSupport::COpenFile media(fFile.get());
            fDocument = std::make_unique<CTavorinDocument>(sample, name, media);
        } else {
            fDocument = std::make_unique<CTavorinDocument>(sample, name, false);
        }
    }

    NSArkelSupport::TFileSpecPtr fFile;
    std::unique_ptr<CSoundFileReader> fReader;
    std::unique_ptr<CTavorinDocument> fDocument;
};

int Info(const std::filesystem::path& path)
{
    COpenedFile opened(path);
    CTavorinDocument& document = *opened.fDocument;
    const CABCWaveSample& sample = *document.GetWaveSample();
    const CWaveSampleInfo info = opened.fReader->GetSoundFileInfoWithPartner();
    const CSliceSequence& slices = *document.GetSliceSequence();
    int32_t active = 0;
    for (auto it = slices.Begin(); it != slices.End(); ++it)
        active += slices.IsSliceActive(*it) ? 1 : 0;
    uint32_t numerator = 0, denominator = 0;
    document.GetTimeSignature(&numerator, &denominator);

    std::printf("kind: %s\n", KindName(*opened.fReader).c_str());
    std::printf("channels: %d\n", sample.IsStereo() ? 2 : 1);
    std::printf("file bits: %u\n", info.fFormat);
    std::printf("sample bits: %u\n", sample.GetBitDepth());
    std::printf("rate: %u\n", sample.GetSampleRate());
    std::printf("frames: %d\n", sample.GetFrameCount());
    std::printf("seconds: %.3f\n", double(sample.GetFrameCount()) / sample.GetSampleRate());
    std::printf("file tempo: %u\n", opened.fReader->GetFileTempo());
    std::printf("loop: %u %u\n", document.GetLeftLocator(), document.GetRightLocator());
    std::printf("time signature: %u/%u\n", numerator, denominator);
    std::printf("length: %u bars %u beats\n", document.GetLoopLengthBars(), document.GetLoopLengthBeats());
    std::printf("preview tempo: %u\n", document.GetPreviewTempo());
    std::printf("sensitivity: %d\n", document.GetSensitivity());
    std::printf("slices: %d (%d active)\n", slices.GetSliceCount(), active);
    std::printf("export items: %u\n", document.GetExportItemCount());
    return 0;
}

int Slices(const std::filesystem::path& path, int sensitivity)
{
    COpenedFile opened(path);
    CTavorinDocument& document = *opened.fDocument;
    if (sensitivity >= 0)
        NSTavorin::NSDocumentUndoableAK::SetSensitivity(document, static_cast<uint32_t>(sensitivity));
    const CSliceSequence& slices = *document.GetSliceSequence();
    std::string out;
    for (auto it = slices.Begin(); it != slices.End(); ++it)
        if (slices.IsSliceActive(*it))
            out += std::to_string(it->GetPosition()) + "\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

struct TExportOptions
{
    std::filesystem::path fOut;
    uint32_t fRate{44100};
    uint32_t fDepth{16};
    bool fMIDI{false};
    std::string fType;
    int fPerSlice{-1}; // -1 the document's choice
    bool fYes{false};
};

// Alerts on the standard error stream, with their entry and texts; questions answered as asked.
class CConsoleServices : public NSTrasko::IProgramServices
{
public:
    // Progress goes to the quiet services underneath.
    CConsoleServices(NSTrasko::IProgramServices& quiet, bool yes) : fQuiet(quiet), fYes(yes) {}

    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override
    {
        return fQuiet.BeginLengthyOperation(title, stopEnabled);
    }
    std::u16string LoadResourceText(const NSTrasko::TResourceID&) override { return {}; }
    uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool) override { return ShowAlertWithArguments(id, {}); }
    uint32_t ShowAlertWithArguments(const NSTrasko::TResourceID& id,
                                    const std::vector<std::u16string>& arguments) override
    {
        std::string line = "alert " + std::to_string(id.fEntry);
        for (const std::u16string& argument : arguments)
            line += " '" + NSTextPackage::UnicodeToUTF8(argument, false) + "'";
        std::fprintf(stderr, "loopctl: %s\n", line.c_str());
        switch (id.fEntry) {
        case NSTavorin::kAlertReplaceFile:     // Replace, Replace All, Cancel
        case NSTavorin::kAlertReplaceMIDIFile: // Replace, Cancel
            return fYes ? NSTavorin::kAnswerSecondLastButton : Cancelled(NSTavorin::kAnswerLastButton);
        case NSTavorin::kAlertTooManySlices: // Cancel, OK
        case NSTavorin::kAlertTooManyMIDINotes:
            return fYes ? NSTavorin::kAnswerLastButton : Cancelled(NSTavorin::kAnswerSecondLastButton);
        default:
            fFailed = true;
            return NSTavorin::kAnswerLastButton;
        }
    }

    bool fFailed{false};
    bool fCancelled{false};

private:
    uint32_t Cancelled(uint32_t answer)
    {
        fCancelled = true;
        return answer;
    }
    NSTrasko::IProgramServices& fQuiet;
    bool fYes;
};

// The type named, or the one the file's extension names.
const NSArkel::TFileType* ExportTypeOf(const std::filesystem::path& path, const std::string& named)
{
    std::string type = named.empty() ? path.extension().string() : "." + named;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (type == ".wav" || type == ".wave")
        return &NSTavorin::kWAVFileType;
    if (type == ".aif" || type == ".aiff")
        return &NSTavorin::kAIFFFileType;
    if (type == ".sf2")
        return &NSTavorin::kSoundFontFileType;
    if (type == ".akp")
        return &NSTavorin::kAKPFileType;
    if (type == ".mid" || type == ".midi")
        return &NSTavorin::kMIDIFileType;
    return nullptr;
}

bool Offers(const std::vector<uint32_t>& values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

int Export(const std::filesystem::path& path, int sensitivity, const TExportOptions& options)
{
    const NSArkel::TFileType* type = ExportTypeOf(options.fOut, options.fType);
    if (type == nullptr || options.fOut.filename().empty() ||
        (NSTavorin::NeedsExportSettings(*type) && (!Offers(NSTavorin::GetAvailableSampleRates(*type), options.fRate) ||
                                                   !Offers(NSTavorin::GetAvailableBitDepths(*type), options.fDepth))))
        return Usage();
    COpenedFile opened(path);
    CTavorinDocument& document = *opened.fDocument;
    if (sensitivity >= 0)
        NSTavorin::NSDocumentUndoableAK::SetSensitivity(document, static_cast<uint32_t>(sensitivity));
    // The document's flag is true when each slice is a file of its own.
    if (options.fPerSlice >= 0 && document.IsExportAsOneSample() != (options.fPerSlice == 1))
        NSTavorin::NSDocumentUndoableAK::ToggleExportAsOneSample(document);

    const std::filesystem::path out = std::filesystem::absolute(options.fOut).lexically_normal();
    const NSArkelSupport::TDirSpecPtr folder =
        NSArkelSupport::CreateDirSpecFromWinPath(NSTextPackage::UTF8ToUnicode(out.parent_path().string() + "/"));
    const NSArkelSupport::CRobustFileSpec destination(folder.get(),
                                                      NSTextPackage::UTF8ToUnicode(out.filename().string()));
    CConsoleServices services(NSTrasko::GetProgramServices(), options.fYes);
    NSTrasko::IProgramServices* previous = NSTrasko::InstallProgramServices(&services);
    int status = 0;
    try {
        NSTavorin::ExportDocument(document, destination, *type, options.fRate, options.fDepth, options.fMIDI);
    } catch (const NSCorvel::XAbort&) {
        status = 3;
    } catch (...) {
        NSTrasko::InstallProgramServices(previous);
        throw;
    }
    NSTrasko::InstallProgramServices(previous);
    if (services.fFailed)
        return 1;
    return services.fCancelled ? 3 : status;
}

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != 0 && *end == 0 && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<NSCorvel::IExceptionBodyStorage> storage(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
    NSCorvel::SetExceptionBodyStorage(storage.get());
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::filesystem::path path = argv[2];
    int sensitivity = -1;
    TExportOptions exportOptions;
    int first = 3;
    if (command == "export") {
        if (argc < 4)
            return Usage();
        exportOptions.fOut = argv[3];
        first = 4;
    }
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        long value = 0;
        const bool exporting = command == "export";
        if (option == "--sensitivity" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 99, value))
                return Usage();
            sensitivity = static_cast<int>(value);
        } else if (exporting && option == "--rate" && i + 1 < argc && ParseNumber(argv[++i], 1, 1000000, value)) {
            exportOptions.fRate = uint32_t(value);
        } else if (exporting && option == "--depth" && i + 1 < argc && ParseNumber(argv[++i], 1, 64, value)) {
            exportOptions.fDepth = uint32_t(value);
        } else if (exporting && option == "--midi") {
            exportOptions.fMIDI = true;
        } else if (exporting && option == "--type" && i + 1 < argc) {
            exportOptions.fType = argv[++i];
        } else if (exporting && (option == "--one-file" || option == "--per-slice")) {
            exportOptions.fPerSlice = option == "--per-slice" ? 1 : 0;
        } else if (exporting && option == "--yes") {
            exportOptions.fYes = true;
        } else {
            return Usage();
        }
    }
    try {
        if (command == "info" && sensitivity < 0)
            return Info(path);
        if (command == "slices")
            return Slices(path, sensitivity);
        if (command == "export")
            return Export(path, sensitivity, exportOptions);
        return Usage();
    } catch (const std::exception& caught) {
        const auto [kind, message] = NSCorvel::ClassifyException(&caught);
        std::fprintf(stderr, "loopctl: %s: %s (failure kind %d)\n", path.string().c_str(), message ? message : "",
                     int(kind));
        return 1;
    }
}
