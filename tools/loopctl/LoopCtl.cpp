// loopctl: opens a sound file or loop file into a loop document, as the program does, and prints
// what the document holds. For tests, benchmarks and checks from outside.
//
//   loopctl info FILE                        the file's kind and format and the document's loop
//   loopctl slices FILE [--sensitivity N]    each active slice's start frame, one a line
//
// Exit status: 0 done, 1 the file could not be opened, 2 wrong arguments.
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
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"

namespace {

using NSTavorin::CTavorinDocument;

int Usage()
{
    std::fprintf(stderr, "usage: loopctl info FILE\n       loopctl slices FILE [--sensitivity 0..99]\n");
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
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--sensitivity" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || value < 0 || value > 99)
                return Usage();
            sensitivity = static_cast<int>(value);
        } else {
            return Usage();
        }
    }
    try {
        if (command == "info" && sensitivity < 0)
            return Info(path);
        if (command == "slices")
            return Slices(path, sensitivity);
        return Usage();
    } catch (const std::exception& caught) {
        const auto [kind, message] = NSCorvel::ClassifyException(&caught);
        std::fprintf(stderr, "loopctl: %s: %s (failure kind %d)\n", path.string().c_str(), message ? message : "",
                     int(kind));
        return 1;
    }
}
