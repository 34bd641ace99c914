/*
 * Writes export items as AIFF or WAV files, one per WriteSliceFile call. Such a call creates the
 * item's file, renders the item and writes it through the sound library, then commits, so an
 * exception on the way leaves the commit undone. Both formats run the same template,
 * WriteRenderedItem, which reaches its library through TAIFFLibrary or TWAVLibrary. WAV also lets
 * the caller choose the root key. Progress runs from 0 to 1000 per item, and a stop is honoured up
 * to BeginCommit.
 */
#include "formats/export/SoundFileFormats.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/pelvo/PelvoBinding.h"
#include "bindings/vindel/VindelBinding.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "formats/export/ExportErrors.h"
#include "framework/CTempoMap.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

// Sets the buffer size and also how often the write loop reports progress and polls the stop.
constexpr uint32_t kBlockFrames = 1024;
constexpr uint32_t kLibrarySuccess = 991;
constexpr uint32_t kDefaultRootKey = 60;
constexpr uint32_t kRenderedProgress = 500; // of an item's 1000, once it is rendered

// The names WriteRenderedItem needs from a library, resolved at compile time. TWAVLibrary must
// offer the same set, so a name added for the template goes into both.
struct TAIFFLibrary
{
    using TFormat = NSPelvo::CFormat;
    using TAppChunk = NSPelvo::CAppChunk;
    using TByteWriter = NSPelvoUtils::CCMediaByteWriter;
    using TFrameWriter = NSPelvo::IFrameWriter;
    static constexpr bool kAIFF = true;
    static NSPelvo::IPelvo* Get() { return NSPelvoUtils::GetPelvo(); }
    static void MakeTempoChunk(const NSTempoMap::CTempoMap& map, TAppChunk& chunk)
    {
        NSPelvoUtils::MakeTempoMapAppChunk(map, 0, chunk);
    }
    static void FreeChunk(TAppChunk& chunk) { NSPelvoUtils::FreeAppChunk(chunk); }
    static void Check(uint32_t code) { NSPelvoUtils::ThrowIfPelvoFailure(code); }
};

struct TWAVLibrary
{
    using TFormat = NSVindel::CFormat;
    using TAppChunk = NSVindel::CAppChunk;
    using TByteWriter = NSVindelUtils::CCMediaByteWriter;
    using TFrameWriter = NSVindel::IFrameWriter;
    static constexpr bool kAIFF = false;
    static NSVindel::IVindel* Get() { return NSVindelUtils::GetVindel(); }
    static void MakeTempoChunk(const NSTempoMap::CTempoMap& map, TAppChunk& chunk)
    {
        NSVindelUtils::MakeTempoMapChunk(map, 0, chunk);
    }
    static void FreeChunk(TAppChunk& chunk) { NSVindelUtils::FreeAppChunk(chunk); }
    static void Check(uint32_t code) { NSVindelUtils::ThrowIfVindelFailure(code); }
};

// Renders the item, the first half of its progress, and writes it through the library in blocks
// of 1024 frames, the second half, polling the stop as it goes.
template <typename Library>
void WriteRenderedItem(CExporter& exporter, uint32_t item, NSTrasko::CMedia& media,
                       NSTrasko::IProgressReporter& operation, uint32_t bitDepth, uint32_t rootKey)
{
    operation.SetProgress(0);
    // Comes before the render, so an item too large for its type is refused before any sample work
    // is spent on it.
    CheckSoundItemSize(exporter, item, Library::kAIFF, bitDepth);
    const std::unique_ptr<CABCWaveSample> sample(
        exporter.RenderItem(int32_t(item), [&](int32_t rendered, int32_t length) {
            // The product is taken in 64 bits because rendered * 500 passes the int32_t range
            // after about 4.29 million frames. A length of 0 divides by 1 instead. Example: 22050
            // of 44100 frames gives 250.
            operation.SetProgress(uint32_t(int64_t{rendered} * kRenderedProgress / std::max(length, 1)));
            if (operation.IsStopped())
                ThrowUserStop();
        }));
    auto* library = Library::Get();
    typename Library::TByteWriter byteWriter(&media);

    const bool stereo = sample->IsStereo();
    const bool oneSample = exporter.IsExportAsOneSample();
    typename Library::TFormat format{};
    format.fChannels = stereo ? 2 : 1;
    // The same threshold of 24 as in CheckSoundItemSize, which counts 3 or 2 bytes a sample by it;
    // the two must change together or the size check measures another file than the one written.
    format.fFormatCode = bitDepth >= 24 ? 24 : 16;
    format.fSampleRate = sample->GetSampleRate();
    format.fFrameCount = 0;
    // The four loop fields go together: the sample's loop points are passed on for a one-sample
    // export, and start and end stay 0 otherwise.
    format.fLoopKind = oneSample ? 44 : 42;
    format.fLoopDirection = oneSample ? 99 : 0;
    format.fLoopStart = oneSample ? sample->GetLoopStart() : 0;
    format.fLoopEnd = oneSample ? sample->GetLoopEnd() : 0;
    format.fHasInstrument = 1;
    format.fBaseNote = rootKey;
    format.fDetune = 0;
    format.fLowNote = 0;
    format.fHighNote = 127;

    std::unique_ptr<typename Library::TFrameWriter> writer;
    {
        typename Library::TAppChunk chunk{};
        Library::MakeTempoChunk(NSTempoMap::CTempoMap(int32_t(exporter.GetTempo()), format.fSampleRate), chunk);
        uint32_t code = kLibrarySuccess;
        writer.reset(library->CreateFrameWriter(&byteWriter, &format, &chunk, &code));
        // Freed before the code is checked: Check can throw, and nothing else releases the chunk.
        Library::FreeChunk(chunk);
        Library::Check(code);
    }

    // A negative count becomes 0; the loop, with its division by frames, is then skipped and
    // Finish still runs.
    const uint32_t frames = uint32_t(std::max(sample->GetFrameCount(), 0));
    std::vector<float> buffer(kBlockFrames * (stereo ? 2 : 1));
    for (uint32_t p = 0; p < frames;) {
        // Based on the frames already written: with 4096 frames, p = 1024 gives 500 + 1024 * 500 /
        // 4096 = 625. The value 1000 is left for after Finish.
        operation.SetProgress(kRenderedProgress + uint32_t(uint64_t(p) * (1000 - kRenderedProgress) / frames));
        if (operation.IsStopped())
            ThrowUserStop();
        // The last block may be short: 2500 frames go out as 1024, 1024 and 452.
        const uint32_t count = std::min(kBlockFrames, frames - p);
        if (stereo)
            sample->ReadStereoInt24FloatRun(int32_t(p), int32_t(count), buffer.data());
        else
            sample->ReadInt24FloatRun(int32_t(p), int32_t(count), buffer.data(), 1);
        Library::Check(writer->WriteFrames(count, buffer.data()));
        p += count;
    }
    Library::Check(writer->Finish());
    operation.SetProgress(1000);
}

// The item's file replaces its name unless the stop came first, the bar full meanwhile.
void CommitItemFile(NSArkelSupport::CSafeFile& file, NSTrasko::IProgressReporter& operation)
{
    // The last point at which a stop counts; once BeginCommit returns true, the commit goes ahead
    // without another poll.
    if (!operation.BeginCommit())
        ThrowUserStop();
    file.Commit();
}

} // namespace

void CheckSoundItemSize(CExporter& exporter, uint32_t item, bool aiff, uint32_t bitDepth)
{
    const uint64_t frames = exporter.GetItemInfo(int32_t(item)).fLength;
    // Worked out from the exporter's settings, as no sample exists yet. Example: 44100 stereo
    // frames at 24 bits take 44100 * 6 = 264600 bytes. The 64-bit type keeps long items from
    // wrapping.
    const uint64_t bytesPerFrame = (exporter.IsStereo() ? 2 : 1) * (bitDepth >= 24 ? 3 : 2);
    CheckSoundFileSize(aiff, frames * bytesPerFrame, {});
}

CAIFFFileFormat::CAIFFFileFormat() = default;

void CAIFFFileFormat::Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                             NSTrasko::IProgressReporter& operation)
{
    ExportEachItem(exporter, destination, kAIFFFileType, operation);
}

bool CAIFFFileFormat::CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes)
{
    return CheckEachItem(exporter, destination, kAIFFFileType, sizes);
}

void CAIFFFileFormat::WriteSliceFile(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                                     NSTrasko::IProgressReporter& operation)
{
    // Owned here until the function ends: if rendering or writing throws, the object is destroyed
    // without Commit having been called.
    const std::unique_ptr<NSArkelSupport::CSafeFile> output = CreateItemFile(file, kAIFFFileType.fTypeCode);
    WriteSoundFile(exporter, item, output->GetMedia(), operation);
    CommitItemFile(*output, operation);
}

void CAIFFFileFormat::WriteSoundFile(CExporter& exporter, uint32_t item, NSTrasko::CMedia& media,
                                     NSTrasko::IProgressReporter& operation)
{
    WriteRenderedItem<TAIFFLibrary>(exporter, item, media, operation, GetBitDepth(), kDefaultRootKey);
}

CWAVFileFormat::CWAVFileFormat() = default;

void CWAVFileFormat::Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                            NSTrasko::IProgressReporter& operation)
{
    ExportEachItem(exporter, destination, kWAVFileType, operation);
}

bool CWAVFileFormat::CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes)
{
    return CheckEachItem(exporter, destination, kWAVFileType, sizes);
}

void CWAVFileFormat::WriteSliceFile(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                                    NSTrasko::IProgressReporter& operation)
{
    WriteSliceFileWithRootKey(exporter, item, file, operation, kNoRootKey);
}

void CWAVFileFormat::WriteSliceFileWithRootKey(CExporter& exporter, uint32_t item,
                                               const NSArkelSupport::CRobustFileSpec& file,
                                               NSTrasko::IProgressReporter& operation, uint8_t rootKey)
{
    const std::unique_ptr<NSArkelSupport::CSafeFile> output = CreateItemFile(file, kWAVFileType.fTypeCode);
    WriteSoundFile(exporter, item, output->GetMedia(), operation, rootKey);
    CommitItemFile(*output, operation);
}

void CWAVFileFormat::WriteSoundFile(CExporter& exporter, uint32_t item, NSTrasko::CMedia& media,
                                    NSTrasko::IProgressReporter& operation, uint8_t rootKey)
{
    // kNoRootKey (255) lies outside the MIDI note range 0 to 127, so it cannot hide a real key.
    // Example: 36 is passed on as 36, 255 becomes 60.
    WriteRenderedItem<TWAVLibrary>(exporter, item, media, operation, GetBitDepth(),
                                   rootKey == kNoRootKey ? kDefaultRootKey : rootKey);
}

} // namespace NSTavorin
