// loopctl: opens a sound file or loop file into a loop document, as the program does, applies the
// program's edits and prints what the document holds. For tests, benchmarks and checks from outside.
//
//   loopctl info FILE [EDIT...]      the file's kind and format, the document's loop and the sample's
//                                    peak, mean and digest (equal frames, equal digests)
//   loopctl slices FILE [EDIT...]    each active slice's start frame, one a line
//   loopctl process FILE EDIT...     the edits, then what info prints
//   loopctl koba-encode FILE OUT     the sound file read as the program reads it, its frames
//                                    compressed to a bare KOBA stream in OUT; prints the
//                                    rate, frames, channels and bits the stream needs to decode
//   loopctl koba-decode STREAM OUT.wav RATE FRAMES CHANNELS BITS
//                                    a bare KOBA stream decoded by the program's decoder a
//                                    block at a time into a PCM WAV file
//       Both write OUT as an export writes the file the user chose, refused or written alike.
//   loopctl export FILE OUT [--type T] [--rate N] [--depth N] [--midi] [--per-slice | --one-file]
//                  [--yes] [EDIT...]
//       exports the loop as the Export command does, to OUT of type T (wav aiff sf2 akp mid; by
//       default the type OUT's extension names): each slice a file or the loop as one (by default
//       the document's choice), with the companion MIDI file for --midi; OUT, or each file
//       there, refused or asked about as the Export command does it.
//
// Alerts go to the standard error stream as "alert ENTRY 'TEXT'...: WORDS". A question (an alert
// with a Cancel button) is answered Cancel, which ends the command with status 3, or with --yes
// (in any command) the button beside Cancel: Replace All, Replace, OK. --normalize answers its own.
//
// Edits run in the order given, each one undo step as the program's command makes it:
//   --sensitivity N (0..99)   --time-signature N D   --bars N   --loop LEFT RIGHT   --add-sixteenths
//   --crop   --mono left|right|mix   --format RATE BITS   --remove-dc   --normalize whole|slices
//   --undo (the last step, as Edit > Undo; each edit above is a step of its own)
// --one-bar-start (anywhere among them) opens the file as the program does with "Set "Bars" to 1 in
// new documents" on.
//
// Every failure is said in words on the standard error stream, naming the file it concerns as the
// program shows names (U+FFFD for a byte that is no text, "\x1B" for a control character): a
// file that cannot be opened or written with the words of the alert the program shows for it
// ("loopctl: FILE: Bad Format The operation could not ..."), a support library that could not be
// opened with the binder's words and the library file, an edit the loop does not allow with the
// edit's option ("loopctl: FILE: --mono: ...").
//
// Exit status: 0 done, 1 the file could not be opened or the export failed, 2 wrong arguments,
// 3 a question was answered Cancel. SIGTERM, SIGINT and SIGHUP stop the work as the progress
// window's button does (an export leaves the files as it does then), and a write of its output
// that waits for a reader; loopctl then ends by that signal.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/program/TavorinStartUp.h"
#include "base/Exceptions.h"
#include "base/FileURL.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/DisplayFormatting.h"
#include "document/DocumentExport.h"
#include "document/DocumentHost.h"
#include "document/FileOpening.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/commands/SampleProcessing.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/koba/COptimizedKOBADecompressor.h"
#include "formats/koba/KOBACompressWaveSample.h"
#include "formats/vek2/CVEK2SampleDataChunk.h"
#include "formats/export/ExportFileTypes.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CMedia.h"
#include "framework/LengthyOperation.h"
#include "framework/ProgramServices.h"
#include "framework/services/ProgramLibraries.h"
#include "platform/endsignals/EndSignals.h"
#include "platform/resources/Resources.h"

namespace {

using NSTavorin::CTavorinDocument;
namespace NSEdit = NSTavorin::NSDocumentUndoableAK;
// An edit of the command line: its option, and what it does.
struct TEdit
{
    std::string fOption;
    std::function<void(CTavorinDocument&)> fRun;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: loopctl info|slices FILE [EDIT...] [--yes]\n       loopctl process FILE EDIT... [--yes]\n"
                 "       loopctl koba-encode FILE OUT\n"
                 "       loopctl koba-decode STREAM OUT.wav RATE FRAMES CHANNELS 16|24\n"
                 "       loopctl export FILE OUT [--type wav|aiff|sf2|akp|mid]"
                 " [--rate N] [--depth N] [--midi] [--per-slice|--one-file] [--yes] [EDIT...]\n"
                 "edits: --sensitivity 0..99  --time-signature N D  --bars N  --tempo BPM\n"
                 "       --loop LEFT RIGHT  --left-to-first-slice"
                 "  --add-sixteenths  --crop  --mono left|right|mix  --format RATE BITS\n"
                 "       --remove-dc  --normalize whole|slices  --undo\n"
                 "opening: --one-bar-start (as with \"Set \"Bars\" to 1 in new documents\" on)\n"
                 "questions: Cancel, or with --yes Replace All, Replace or OK\n");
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

// The file opened as the program opens it: read, then a document with analysis, or with the
// slices and settings a loop file stored; or the alert that says why it could not be.
struct COpenedFile
{
    explicit COpenedFile(const std::filesystem::path& path)
    {
        // The name as the program shows it, whatever its bytes.
        const std::u16string name =
            NSTextPackage::PathToDisplayText(NSTextPackage::PathToUnicode(path.filename().string()));
        // Named as the program is handed a file at launch.
        const NSArkelSupport::CRobustFileSpec file(
            NSFileURL::EncodeFileURL(std::filesystem::absolute(path).lexically_normal().string()));
        CTavorinLengthyOperation operation(u"Open", true);
        NSTavorin::TOpenedFile opened = NSTavorin::OpenDocumentFile(file, name, operation);
        fFile = std::move(opened.fFile);
        fMedia = std::move(opened.fMedia);
        fReader = std::move(opened.fReader);
        fDocument = std::move(opened.fDocument);
        fAlert = opened.fAlert;
    }

    NSArkelSupport::TFileSpecPtr fFile;
    std::unique_ptr<NSTrasko::CMedia> fMedia;
    std::unique_ptr<CSoundFileReader> fReader;
    std::unique_ptr<CTavorinDocument> fDocument;
    std::optional<NSTrasko::TResourceID> fAlert;
};

// What the frames hold: FNV-1a over them as 24-bit integers, left then right, and the peak and
// the mean of all values as fractions of full scale.
struct TSampleFacts
{
    uint64_t fDigest{14695981039346656037ull};
    double fPeak{0.0};
    double fMean{0.0};
};

TSampleFacts GetSampleFacts(const CABCWaveSample& sample)
{
    constexpr int32_t kRun = 65536;
    std::vector<int32_t> run(2 * kRun);
    TSampleFacts facts;
    int64_t peak = 0;
    double sum = 0.0;
    const int32_t frames = sample.GetFrameCount();
    const int32_t channels = sample.IsStereo() ? 2 : 1;
    for (int32_t first = 0; first < frames; first += kRun) {
        const int32_t count = std::min(kRun, frames - first);
        if (channels == 2)
            sample.ReadStereoInt24Run(first, count, run.data());
        else
            sample.ReadInt24Run(first, count, run.data(), 1);
        for (int32_t k = 0; k < channels * count; ++k) {
            const auto value = static_cast<uint32_t>(run[k]);
            for (int shift = 0; shift < 32; shift += 8)
                facts.fDigest = (facts.fDigest ^ ((value >> shift) & 0xFFu)) * 1099511628211ull;
            peak = std::max(peak, std::abs(int64_t{run[k]}));
            sum += run[k];
        }
    }
    constexpr double kFullScale = 8388608.0;
    facts.fPeak = double(peak) / kFullScale;
    facts.fMean = frames > 0 ? sum / (double(frames) * channels) / kFullScale : 0.0;
    return facts;
}

int Info(const COpenedFile& opened)
{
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
    std::printf("original tempo: %u\n", document.GetOriginalTempo());
    std::printf("sensitivity: %d\n", document.GetSensitivity());
    std::printf("slices: %d (%d active)\n", slices.GetSliceCount(), active);
    std::printf("export items: %u\n", document.GetExportItemCount());
    std::printf("undo: %s\n", document.CanUndo() ? "yes" : "no");
    const TSampleFacts facts = GetSampleFacts(sample);
    std::printf("peak: %.6f\n", facts.fPeak);
    std::printf("mean: %.6f\n", facts.fMean);
    std::printf("digest: %016llx\n", static_cast<unsigned long long>(facts.fDigest));
    return 0;
}

int Slices(const COpenedFile& opened)
{
    const CSliceSequence& slices = *opened.fDocument->GetSliceSequence();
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
};

// An alert's title, message and buttons from the program's alert list,
// "[ICON][title]message[button]...", as the alert shows them (a backslash takes the character after
// it as it is), with ^0.. filled in; nothing for an alert the list lacks.
struct TAlertText
{
    std::u16string fTitle;
    std::u16string fMessage;
    std::vector<std::u16string> fButtons;
};

std::optional<TAlertText> FindAlertText(const NSTrasko::TResourceID& id, const std::vector<std::u16string>& arguments)
{
    const std::optional<std::u16string> markup = NSResources::FindTextEntry("SALR", id.GetID(), id.GetIndex());
    const size_t icon = markup ? markup->find(u']') : std::u16string::npos;
    if (icon == std::u16string::npos)
        return std::nullopt;
    TAlertText text;
    size_t at = icon + 1;
    std::u16string* into = &text.fMessage;
    if (at < markup->size() && (*markup)[at] == u'[') {
        into = &text.fTitle;
        ++at;
    }
    for (; at < markup->size(); ++at) {
        const char16_t c = (*markup)[at];
        if (c == u'\\' && at + 1 < markup->size())
            *into += (*markup)[++at];
        else if (c == u']' && into != &text.fMessage)
            into = &text.fMessage;
        else if (c == u'[') // a button
            into = &text.fButtons.emplace_back();
        else
            *into += c;
    }
    text.fTitle = NSTextPackage::ReplaceParameters(text.fTitle, arguments);
    text.fMessage = NSTextPackage::ReplaceParameters(text.fMessage, arguments);
    return text;
}

// Title and message of an alert as one line of words; empty for an alert the list lacks.
std::string AlertWords(const NSTrasko::TResourceID& id, const std::vector<std::u16string>& arguments)
{
    const std::optional<TAlertText> text = FindAlertText(id, arguments);
    if (!text)
        return {};
    const std::u16string& title = text->fTitle;
    const std::u16string& message = text->fMessage;
    return NSTextPackage::UnicodeToUTF8(title.empty() || message.empty() ? title + message : title + u" " + message,
                                        false);
}

// The words of the program's alert for a failure, or of a support library's binder: the opening's
// alerts (a file of a known kind taken as damaged), and for writing a full disk, a write problem
// and a file that cannot be created.
std::string FailureWords(const std::exception* failure)
{
    using namespace NSCorvel;
    if (const std::optional<NSProgramLibraries::TLibraryFailure> library =
            NSProgramLibraries::FindLibraryFailure(failure))
        return library->fReason.empty() ? library->fWords : library->fWords + " " + library->fReason;
    std::optional<NSTrasko::TResourceID> alert;
    if (dynamic_cast<const XOutOfSpace*>(failure))
        alert = NSTrasko::AlertResourceID(1997, 3); // "Disk Full"
    else if (dynamic_cast<const XWrite*>(failure))
        alert = NSTrasko::AlertResourceID(1997, 9); // "Write Problem"
    else if (dynamic_cast<const XCreate*>(failure))
        alert = NSTrasko::AlertResourceID(1997, 17); // "Create Problem"
    else
        alert = NSTavorin::ChooseOpenFailureAlert(failure, true);
    return alert ? AlertWords(*alert, {}) : "stopped";
}

// The failure in flight, in words.
std::string CurrentFailureWords()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return FailureWords(&failure);
    } catch (...) {
        return FailureWords(nullptr);
    }
}

// Longer than the system takes as a path, or with a name longer than it takes: no file is there.
bool IsPathTooLong(const std::filesystem::path& path)
{
    if (path.string().size() >= PATH_MAX)
        return true;
    for (const std::filesystem::path& part : path)
        if (part.string().size() > NAME_MAX)
            return true;
    return false;
}

// A name or path as the program shows it: a byte that is no text as U+FFFD, a control character
// as an escape, so that no name can work the terminal.
std::string Shown(const std::filesystem::path& name)
{
    return NSTextPackage::UnicodeToUTF8(NSTextPackage::PathToDisplayText(NSTextPackage::PathToUnicode(name.string())),
                                        false);
}

int Refuse(const std::filesystem::path& name, const std::string& words)
{
    std::fprintf(stderr, "loopctl: %s: %s\n", Shown(name).c_str(), words.c_str());
    return 1;
}

// The lengthy operations of a console: no cursor, no window, no events; an end signal stops them
// as the progress window's button does.
class CConsoleOperationUI final : public NSTrasko::ILengthyOperationUI
{
public:
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string&,
                                                             const NSTrasko::CABCProgressInfo&) override
    {
        return nullptr;
    }
    void PumpEvents() override {}
    void Beep() override {}
    bool IsEndRequested() override
    {
        fEndHeard = fEndHeard || NSEndSignals::IsAsked();
        return fEndHeard;
    }

    // Some work heard an end signal and stopped.
    bool fEndHeard{false};
};

CConsoleOperationUI* gOperationUI = nullptr;

// Alerts on the standard error stream, with their entry, texts and words; questions answered as
// asked.
class CConsoleServices : public NSTrasko::IProgramServices
{
public:
    // The program's own operation, which the installed console side stops at an end signal.
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override
    {
        return std::make_unique<CTavorinLengthyOperation>(title, stopEnabled);
    }
    std::u16string LoadResourceText(const NSTrasko::TResourceID&) override { return {}; }
    uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool) override { return ShowAlertWithArguments(id, {}); }
    uint32_t ShowAlertWithArguments(const NSTrasko::TResourceID& id,
                                    const std::vector<std::u16string>& arguments) override
    {
        // File names among the arguments are shown as the program's alerts show them.
        std::vector<std::u16string> shown;
        for (const std::u16string& argument : arguments)
            shown.push_back(NSTextPackage::PathToDisplayText(argument));
        if (fKept) {
            fKept->emplace(id, std::move(shown));
            return NSTavorin::kAnswerLastButton;
        }
        std::string line = "alert " + std::to_string(id.GetIndex());
        for (const std::u16string& argument : shown)
            line += " '" + NSTextPackage::UnicodeToUTF8(argument, false) + "'";
        const std::string words = AlertWords(id, shown);
        if (!words.empty())
            line += ": " + words;
        std::fprintf(stderr, "loopctl: %s\n", line.c_str());
        if (id == NSTavorin::kOpenCutShortLoopFileAlert) // said, and the sound opens
            return NSTavorin::kAnswerLastButton;
        if (id.GetIndex() == kNormalizeQuestion) // answered by the command line
            return fNormalizeAnswer;
        if (id.GetIndex() == kAlreadyNormalized)
            return NSTavorin::kAnswerLastButton;
        // A question is an alert with a Cancel button: Cancel, or with --yes the button beside it,
        // the one that goes on (Replace All, Replace, OK).
        const std::optional<TAlertText> text = FindAlertText(id, shown);
        const std::vector<std::u16string> none;
        const std::vector<std::u16string>& buttons = text ? text->fButtons : none;
        const auto cancel = std::find(buttons.begin(), buttons.end(), u"Cancel");
        if (buttons.size() >= 2 && cancel != buttons.end()) {
            const size_t at = size_t(cancel - buttons.begin());
            if (!fYes)
                return Cancelled(AnswerOf(buttons, at));
            return AnswerOf(buttons, at + 1 < buttons.size() ? at + 1 : at - 1);
        }
        fFailed = true;
        return NSTavorin::kAnswerLastButton;
    }

    // Normalize asks whole file (last button) or each slice (the one before).
    static constexpr uint32_t kNormalizeQuestion = 2600;
    static constexpr uint32_t kAlreadyNormalized = 2610;
    uint32_t fNormalizeAnswer{NSTavorin::kAnswerLastButton};
    // Where given, an alert is kept there (its entry and shown arguments) instead of being said.
    std::optional<std::pair<NSTrasko::TResourceID, std::vector<std::u16string>>>* fKept{nullptr};
    bool fYes{false};
    bool fFailed{false};
    bool fCancelled{false};

private:
    uint32_t Cancelled(uint32_t answer)
    {
        fCancelled = true;
        return answer;
    }
    // The answer of the button at `at`, the answers counted from the last button.
    static uint32_t AnswerOf(const std::vector<std::u16string>& buttons, size_t at)
    {
        return NSTavorin::kAnswerLastButton + uint32_t(buttons.size() - 1 - at);
    }
};

CConsoleServices* gServices = nullptr;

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

bool IsUsableExport(const TExportOptions& options)
{
    const NSArkel::TFileType* type = ExportTypeOf(options.fOut, options.fType);
    return type != nullptr && !options.fOut.filename().empty() &&
           (!NSTavorin::NeedsExportSettings(*type) ||
            (Offers(NSTavorin::GetAvailableSampleRates(*type), options.fRate) &&
             Offers(NSTavorin::GetAvailableBitDepths(*type), options.fDepth)));
}

// The whole path of a file written at `given` (an export's destination, a KOBA command's OUT), the
// path's bytes as the user gave them, UTF-8 or not; a path that ends in a slash names its last
// folder.
std::filesystem::path WrittenPath(const std::filesystem::path& given)
{
    std::filesystem::path out = std::filesystem::absolute(given).lexically_normal();
    if (out.filename().empty() && out.has_relative_path())
        out = out.parent_path();
    return out;
}

// The folder and name of a file written at `given`. No folder there (missing, a file of that name,
// or a path longer than the system takes) throws: a path too long as a refused file's name
// (XExportFileRefused kNameTooLong), else the failure of the folder's lookup.
NSArkelSupport::CRobustFileSpec WrittenFileSpec(const std::filesystem::path& given)
{
    const std::filesystem::path out = WrittenPath(given);
    NSArkelSupport::TDirSpecPtr folder;
    try {
        folder =
            NSArkelSupport::CreateDirSpecFromWinPath(NSTextPackage::PathToUnicode(out.parent_path().string() + "/"));
    } catch (...) {
        if (IsPathTooLong(out))
            throw NSTavorin::XExportFileRefused(NSTavorin::EExportFailure::kNameTooLong,
                                                NSTextPackage::PathToUnicode(out.filename().string()));
        throw;
    }
    return NSArkelSupport::CRobustFileSpec(folder.get(), NSTextPackage::PathToUnicode(out.filename().string()));
}

int Export(const COpenedFile& opened, const TExportOptions& options)
{
    const NSArkel::TFileType* type = ExportTypeOf(options.fOut, options.fType);
    CTavorinDocument& document = *opened.fDocument;
    // The document's flag is true when each slice is a file of its own.
    if (options.fPerSlice >= 0 && document.IsExportAsOneSample() != (options.fPerSlice == 1))
        NSTavorin::NSDocumentUndoableAK::ToggleExportAsOneSample(document);

    std::optional<NSArkelSupport::CRobustFileSpec> destination;
    try {
        destination.emplace(WrittenFileSpec(options.fOut));
    } catch (const NSTavorin::XExportFileRefused& refused) {
        return Refuse(options.fOut, AlertWords(NSTrasko::AlertResourceID(129, NSTavorin::kAlertExportNameTooLong),
                                               {NSTextPackage::PathToDisplayText(refused.GetName())}));
    } catch (...) {
        // No folder for it: the words of its lookup, under the title of the export's failures.
        const std::u16string name = NSTextPackage::PathToDisplayText(
            NSTextPackage::PathToUnicode(WrittenPath(options.fOut).filename().string()));
        const std::optional<TAlertText> text =
            FindAlertText(NSTrasko::AlertResourceID(129, NSTavorin::kAlertExportUnknown), {name});
        return Refuse(options.fOut,
                      (text ? NSTextPackage::UnicodeToUTF8(text->fTitle, false) + " " : "") + CurrentFailureWords());
    }
    CConsoleServices& services = *gServices;
    services.fFailed = false;
    int status = 0;
    try {
        NSTavorin::ExportDocument(document, *destination, *type, options.fRate, options.fDepth, options.fMIDI);
    } catch (const NSCorvel::XAbort&) {
        status = 3;
    }
    if (services.fFailed)
        return 1;
    if (services.fCancelled)
        return 3;
    // A signal that no work heard came once nothing could stop the export any more (its files
    // were taking their names): the export is whole.
    if (status == 0 && NSEndSignals::IsAsked() && !gOperationUI->fEndHeard)
        std::fprintf(stderr, "loopctl: %s: the export was complete when the signal came\n",
                     Shown(options.fOut).c_str());
    return status;
}

NSArkelSupport::TFileSpecPtr FileSpecOf(const std::filesystem::path& path)
{
    return NSArkelSupport::CreateFileSpecFromWinPath(
        NSTextPackage::PathToUnicode(std::filesystem::absolute(path).lexically_normal().string()));
}

// What a KOBA command writes OUT with: the bytes in order, through the file library's safe file. A
// failure of the file is carried out of the command's own work as TOutFailure.
class COutFile
{
public:
    struct TOutFailure
    {
        std::exception_ptr fFailure;
    };

    explicit COutFile(NSTrasko::CMedia& media) : fMedia(media) {}

    void Write(const void* data, size_t size)
    {
        try {
            fMedia.WriteAt(fPosition, int64_t(size), data);
        } catch (...) {
            throw TOutFailure{std::current_exception()};
        }
        fPosition += int64_t(size);
    }

private:
    NSTrasko::CMedia& fMedia;
    int64_t fPosition{0};
};

// A KOBA command's title of a failure to write OUT: "Couldn’t decode to “back.wav”!"
std::string OutTitle(const char* verb, const std::u16string& name)
{
    return std::string("Couldn\u2019t ") + verb + " to \u201c" +
           NSTextPackage::UnicodeToUTF8(NSTextPackage::PathToDisplayText(name), false) + "\u201d!";
}

// A failure in writing OUT in the words of the file library's failure as the export of one file
// says it, under the command's own title: "Couldn’t decode to “back.wav”! The disk you try to save
// to is read-only."
std::string OutFailureWords(const std::exception_ptr& failure, const char* verb, const std::u16string& name)
{
    std::optional<std::pair<NSTrasko::TResourceID, std::vector<std::u16string>>> kept;
    gServices->fKept = &kept;
    try {
        NSTavorin::ReportExportFailure(failure, NSTavorin::kOneFileFailureAlerts, name);
    } catch (...) {
        // said below as a reason unknown
    }
    gServices->fKept = nullptr;
    const std::string title = OutTitle(verb, name);
    const std::optional<TAlertText> text =
        kept ? FindAlertText(kept->first, kept->second)
             : FindAlertText(NSTrasko::AlertResourceID(129, NSTavorin::kAlertExportUnknown), {name});
    if (!text)
        return title;
    // The failure tables' titles name the file as an export's; the others say what happened.
    const bool namesTheFile = !kept || !kept->second.empty();
    const std::u16string words = namesTheFile ? text->fMessage : text->fTitle + u" " + text->fMessage;
    return title + " " + NSTextPackage::UnicodeToUTF8(words, false);
}

// OUT written as an export writes the file the user chose: refused before anything is written where
// the export refuses it (a folder, a named pipe, a socket or a device there, another user's entry
// or link in a shared folder, a file this user may not write, a link that leads nowhere), else
// through the file library's safe file, which writes a fresh temporary beside it (or beside the file
// a link there leads to) and puts it in place once whole. A failure or an end signal leaves OUT as
// it was; a failure is said in words naming OUT. Failures of `write`'s own work pass on.
bool WriteOut(const std::filesystem::path& out, const char* verb, uint32_t fileType,
              const std::function<void(COutFile&)>& write)
{
    std::optional<NSArkelSupport::CRobustFileSpec> destination;
    std::u16string name;
    std::optional<NSArkelSupport::CSafeFile> file;
    try {
        destination.emplace(WrittenFileSpec(out));
        name = destination->GetName();
        NSTavorin::CheckExportFilePlace(*destination);
        file.emplace(*destination, NSTavorin::kTavorinCreatorCode, fileType);
    } catch (const NSTavorin::XExportFileRefused& refused) {
        Refuse(out, OutFailureWords(std::current_exception(), verb, refused.GetName()));
        return false;
    } catch (...) {
        // No folder for OUT: the words of its lookup, under the command's own title.
        Refuse(out, destination ? OutFailureWords(std::current_exception(), verb, name)
                                : OutTitle(verb, NSTextPackage::PathToUnicode(WrittenPath(out).filename().string())) +
                                      " " + CurrentFailureWords());
        return false;
    }
    COutFile writer(file->GetMedia());
    try {
        write(writer);
    } catch (const COutFile::TOutFailure& failed) {
        Refuse(out, OutFailureWords(failed.fFailure, verb, name));
        return false;
    }
    // An end signal during the work leaves OUT as it was: the temporary goes with the safe file.
    if (NSEndSignals::IsAsked())
        return false;
    try {
        file->Commit();
    } catch (...) {
        Refuse(out, OutFailureWords(std::current_exception(), verb, name));
        return false;
    }
    return true;
}

int KOBAEncode(const std::filesystem::path& path, const std::filesystem::path& out)
{
    if (IsPathTooLong(std::filesystem::absolute(path)))
        return Refuse(path, AlertWords(NSTavorin::kOpenNameTooLongAlert, {}));
    std::unique_ptr<CSoundFileReader> opened;
    try {
        opened = std::make_unique<CSoundFileReader>(*FileSpecOf(path));
    } catch (const std::exception& failure) {
        // What the opening would say: the bytes were not told to be a sound file.
        if (NSProgramLibraries::FindLibraryFailure(&failure))
            throw;
        const std::optional<NSTrasko::TResourceID> alert = NSTavorin::ChooseOpenFailureAlert(&failure, false);
        return Refuse(path, alert ? AlertWords(*alert, {}) : "stopped");
    }
    CSoundFileReader& reader = *opened;
    NSTrasko::TResourceID alert = NSTavorin::kOpenNotASoundFileAlert; // a loop file is no sound file
    if (reader.IsLoopFile() || !reader.CheckReadable(alert))
        return Refuse(path, AlertWords(alert, {}));
    CTavorinLengthyOperation operation(u"Open", true);
    const CTavorinDocument::TSampleHolder sample = reader.Read(&operation);
    NSTrasko::COwnedMemoryMedia stream;
    KOBACompressWaveSample(*sample, stream);
    if (!WriteOut(out, "encode", 0, [&](COutFile& file) { file.Write(stream.GetBuffer(), size_t(stream.GetSize())); }))
        return 1;
    std::printf("%u %d %d %u\n", sample->GetSampleRate(), sample->GetFrameCount(), sample->IsStereo() ? 2 : 1,
                sample->GetBitDepth());
    return 0;
}

// The program's KOBA decoder a block at a time, straight into a RIFF WAVE file (PCM, 16 or 24
// bits, frames interleaved), as a decoding tool streams.
int KOBADecode(const std::filesystem::path& path, const std::filesystem::path& out, uint32_t rate, int32_t frames,
               int channels, uint32_t bits)
{
    if (IsPathTooLong(std::filesystem::absolute(path)))
        return Refuse(path, AlertWords(NSTavorin::kOpenNameTooLongAlert, {}));
    const NSArkelSupport::TFileSpecPtr file = FileSpecOf(path);
    NSArkelSupport::COpenFile media(file.get());
    // Refused before anything is written when the stream cannot hold the frames.
    CVEK2SampleDataChunk::CheckFrameCount(uint32_t(channels), uint32_t(frames), media.GetSize());
    COptimizedKOBADecompressorFromMedia decoder(media);

    const uint32_t bytesPerSample = bits / 8, blockAlign = bytesPerSample * uint32_t(channels);
    const uint64_t dataBytes = uint64_t(blockAlign) * uint32_t(frames);
    if (dataBytes > UINT32_MAX - 36)
        return Refuse(out, "more frames than a WAV file holds (4 GiB)");
    uint8_t head[44] = {};
    std::memcpy(head, "RIFF", 4);
    NSTrasko::StoreUInt32LE(uint32_t(36 + dataBytes), head + 4);
    std::memcpy(head + 8, "WAVEfmt ", 8);
    NSTrasko::StoreUInt32LE(16, head + 16);
    NSTrasko::StoreUInt16LE(1, head + 20);
    NSTrasko::StoreUInt16LE(uint16_t(channels), head + 22);
    NSTrasko::StoreUInt32LE(rate, head + 24);
    NSTrasko::StoreUInt32LE(rate * blockAlign, head + 28);
    NSTrasko::StoreUInt16LE(uint16_t(blockAlign), head + 32);
    NSTrasko::StoreUInt16LE(uint16_t(bits), head + 34);
    std::memcpy(head + 36, "data", 4);
    NSTrasko::StoreUInt32LE(uint32_t(dataBytes), head + 40);

    // The decoder's "bad format" (a logic domain error) is a stream that ends before its frames.
    try {
        return WriteOut(out, "decode", NSTavorin::kWAVFileType.fTypeCode,
                        [&](COutFile& wav) {
                            wav.Write(head, sizeof head);
                            constexpr int32_t kBlock = 65536;
                            std::vector<int16_t> values16(size_t(kBlock) * 2);
                            std::vector<int32_t> values32(size_t(kBlock) * 2);
                            std::vector<uint8_t> bytes(size_t(kBlock) * blockAlign);
                            for (int32_t first = 0; first < frames && !NSEndSignals::IsAsked(); first += kBlock) {
                                const int32_t count = std::min(kBlock, frames - first);
                                const size_t values = size_t(count) * size_t(channels);
                                if (bits == 16) {
                                    channels == 2 ? decoder.DecodeStereo(count, values16.data(), nullptr)
                                                  : decoder.DecodeMono(count, values16.data(), nullptr);
                                    for (size_t i = 0; i < values; ++i)
                                        NSTrasko::StoreUInt16LE(uint16_t(values16[i]), bytes.data() + 2 * i);
                                } else {
                                    channels == 2 ? decoder.DecodeStereo(count, nullptr, values32.data())
                                                  : decoder.DecodeMono(count, nullptr, values32.data());
                                    // A corrupt stream may hold values beyond 24 bits: kept within them.
                                    for (size_t i = 0; i < values; ++i) {
                                        const uint32_t v = uint32_t(std::clamp(values32[i], -0x800000, 0x7FFFFF));
                                        bytes[3 * i] = uint8_t(v), bytes[3 * i + 1] = uint8_t(v >> 8),
                                                  bytes[3 * i + 2] = uint8_t(v >> 16);
                                    }
                                }
                                wav.Write(bytes.data(), values * bytesPerSample);
                            }
                        })
                   ? 0
                   : 1;
    } catch (const std::domain_error&) {
        return Refuse(path, AlertWords(NSTavorin::kOpenDamagedFileAlert, {}));
    }
}

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != 0 && *end == 0 && value >= low && value <= high;
}

// One edit of the command line at argv[at] (moving at past its values); false when it is not one.
bool ParseEdit(int argc, char** argv, int& at, std::vector<TEdit>& edits)
{
    const std::string option = argv[at];
    auto number = [&](long low, long high, long& value) {
        return at + 1 < argc && ParseNumber(argv[++at], low, high, value);
    };
    auto word = [&]() { return at + 1 < argc ? std::string(argv[++at]) : std::string(); };
    long a = 0, b = 0;
    if (option == "--sensitivity") {
        if (!number(0, 99, a))
            return false;
        edits.push_back({option, [a](CTavorinDocument& d) { NSEdit::SetSensitivity(d, uint32_t(a)); }});
    } else if (option == "--time-signature") {
        if (!number(1, 99, a) || !number(1, 16, b))
            return false;
        edits.push_back(
            {option, [a, b](CTavorinDocument& d) { NSEdit::SetTimeSignature(d, uint32_t(a), uint32_t(b)); }});
    } else if (option == "--bars") {
        if (!number(1, 999, a))
            return false;
        edits.push_back({option, [a](CTavorinDocument& d) { NSEdit::SetLoopLengthBars(d, uint32_t(a)); }});
    } else if (option == "--tempo") {
        // Beats per minute as the tempo field takes them: rounded to the nearest thousandth.
        const std::string text = word();
        int64_t tempo = 0;
        if (!NSTavorin::ParseThousandths(NSTextPackage::ASCIIToUnicode(text, u'?'), tempo) || tempo < 20000 ||
            tempo > 450000)
            return false;
        edits.push_back({option, [tempo](CTavorinDocument& d) { NSEdit::SetPreviewTempo(d, tempo); }});
    } else if (option == "--loop") {
        if (!number(0, INT32_MAX, a) || !number(0, INT32_MAX, b))
            return false;
        edits.push_back({option, [a, b](CTavorinDocument& d) { NSEdit::SetLoop(d, int32_t(a), int32_t(b)); }});
    } else if (option == "--left-to-first-slice") {
        // The opening's answer Yes to "move the left locator to the first slice point?".
        edits.push_back({option, [](CTavorinDocument& d) {
                             const int64_t first = NSTavorin::NSDocumentAK::GetLeadInSliceStart(d);
                             if (first <= 0)
                                 return;
                             NSTavorin::TDocumentParameters parameters(d);
                             parameters.fLeftLocator = uint32_t(first);
                             NSTavorin::NSDocumentAK::CommitParametersWithoutUndo(d, parameters);
                             d.MoveToLoopStart();
                         }});
    } else if (option == "--add-sixteenths") {
        edits.push_back({option, [](CTavorinDocument& d) { NSEdit::AddSlicesAtSixteenths(d); }});
    } else if (option == "--crop") {
        edits.push_back({option, [](CTavorinDocument& d) { NSEdit::CropLoop(d); }});
    } else if (option == "--mono") {
        const std::string which = word();
        uint32_t choice = 0;
        if (which == "left")
            choice = NSEdit::kMonoLeft;
        else if (which == "right")
            choice = NSEdit::kMonoRight;
        else if (which == "mix")
            choice = NSEdit::kMonoMix;
        if (choice == 0)
            return false;
        edits.push_back({option, [choice](CTavorinDocument& d) { NSEdit::ConvertToMono(d, choice); }});
    } else if (option == "--format") {
        if (!number(1000, 1000000, a) || !number(8, 32, b))
            return false;
        edits.push_back(
            {option, [a, b](CTavorinDocument& d) { NSEdit::ConvertSampleFormat(d, uint32_t(a), uint32_t(b)); }});
    } else if (option == "--remove-dc") {
        edits.push_back({option, [](CTavorinDocument& d) { NSEdit::RemoveDC(d); }});
    } else if (option == "--normalize") {
        const std::string which = word();
        if (which != "whole" && which != "slices")
            return false;
        const uint32_t answer = which == "whole" ? NSTavorin::kAnswerLastButton : NSTavorin::kAnswerSecondLastButton;
        edits.push_back({option, [answer](CTavorinDocument& d) {
                             gServices->fNormalizeAnswer = answer;
                             NSEdit::Normalize(d);
                         }});
    } else if (option == "--undo") {
        edits.push_back({option, [](CTavorinDocument& d) { d.Undo(); }});
    } else {
        return false;
    }
    return true;
}

// An end signal that came: what it stopped is put away, and the process ends by that signal.
void EndIfSignalled()
{
    if (!NSEndSignals::IsAsked())
        return;
    const int number = NSEndSignals::Take();
    std::fflush(nullptr);
    std::signal(number != 0 ? number : SIGTERM, SIG_DFL);
    std::raise(number != 0 ? number : SIGTERM);
}

int Run(int argc, char** argv)
{
    // The program's own start-up: the reader, the analysis and the export throw on several threads.
    const NSTavorin::CTavorinStartUp startUp;
    CConsoleServices services;
    gServices = &services;
    NSTrasko::InstallProgramServices(&services);
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::filesystem::path path = argv[2];
    if (command == "koba-encode" || command == "koba-decode") {
        long rate = 0, frames = 0, channels = 0, bits = 0;
        const bool decode = command == "koba-decode";
        if (decode ? argc != 8 || !ParseNumber(argv[4], 1000, 1000000, rate) ||
                         !ParseNumber(argv[5], 1, INT32_MAX, frames) || !ParseNumber(argv[6], 1, 2, channels) ||
                         !ParseNumber(argv[7], 16, 24, bits) || (bits != 16 && bits != 24)
                   : argc != 4)
            return Usage();
        if (*argv[3] == 0) // no OUT
            return Usage();
        try {
            return decode ? KOBADecode(path, argv[3], uint32_t(rate), int32_t(frames), int(channels), uint32_t(bits))
                          : KOBAEncode(path, argv[3]);
        } catch (...) {
            return Refuse(path, CurrentFailureWords());
        }
    }
    std::vector<TEdit> edits;
    TExportOptions exportOptions;
    int first = 3;
    bool oneBarStart = false;
    if (command == "export") {
        if (argc < 4 || *argv[3] == 0) // no OUT
            return Usage();
        exportOptions.fOut = argv[3];
        first = 4;
    }
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        long value = 0;
        const bool exporting = command == "export";
        if (exporting && option == "--rate" && i + 1 < argc && ParseNumber(argv[++i], 1, 1000000, value)) {
            exportOptions.fRate = uint32_t(value);
        } else if (exporting && option == "--depth" && i + 1 < argc && ParseNumber(argv[++i], 1, 64, value)) {
            exportOptions.fDepth = uint32_t(value);
        } else if (exporting && option == "--midi") {
            exportOptions.fMIDI = true;
        } else if (exporting && option == "--type" && i + 1 < argc) {
            exportOptions.fType = argv[++i];
        } else if (exporting && (option == "--one-file" || option == "--per-slice")) {
            exportOptions.fPerSlice = option == "--per-slice" ? 1 : 0;
        } else if (option == "--yes") {
            services.fYes = true;
        } else if (option == "--one-bar-start") {
            oneBarStart = true;
        } else if (!ParseEdit(argc, argv, i, edits)) {
            return Usage();
        }
    }
    if (command == "export" ? !IsUsableExport(exportOptions)
                            : command != "info" && command != "slices" && (command != "process" || edits.empty()))
        return Usage();
    NSTavorin::CHeadlessDocumentHost oneBarStartHost(true);
    if (oneBarStart)
        NSTavorin::InstallDocumentHost(&oneBarStartHost);
    try {
        COpenedFile opened(path);
        if (!opened.fDocument) // what the program's alert says
            return Refuse(path, opened.fAlert ? AlertWords(*opened.fAlert, {}) : "stopped");
        for (const TEdit& edit : edits) {
            if (NSEndSignals::IsAsked())
                return 1;
            try {
                edit.fRun(*opened.fDocument);
                // The end of the command: the next edit, even of the same kind, is a step of its own.
                opened.fDocument->StopUndoMerging();
                if (services.fCancelled) // its question, said, was answered Cancel
                    return 3;
            } catch (const NSCorvel::XIllegalCallSequence& refused) {
                // The program offers no such command for this loop.
                return Refuse(path, edit.fOption + ": " + refused.what());
            } catch (...) {
                return Refuse(path, edit.fOption + ": " + CurrentFailureWords());
            }
        }
        if (NSEndSignals::IsAsked())
            return 1;
        if (command == "export")
            return Export(opened, exportOptions);
        return command == "slices" ? Slices(opened) : Info(opened);
    } catch (...) {
        return Refuse(path, CurrentFailureWords());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // From the first instant, as the program does; an output nobody reads does not keep it.
    NSEndSignals::Catch();
    NSEndSignals::ListenWhileWriting();
    CConsoleOperationUI operationUI;
    gOperationUI = &operationUI;
    NSTrasko::InstallLengthyOperationUI(&operationUI);
    const int status = Run(argc, argv);
    NSTrasko::InstallLengthyOperationUI(nullptr);
    // What it said goes out before it ends, so that a signal while that waits for a reader ends it.
    std::fflush(nullptr);
    EndIfSignalled();
    return status;
}
