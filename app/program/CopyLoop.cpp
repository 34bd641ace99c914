/*
 * Renders the part of the sample between the locators into memory and puts it on the clipboard
 * beside a MIDI version. The clipboard is set only after both renderings are done and the
 * operation has agreed to commit, so a stop or failure before that never reaches it. Supplier and
 * readers share ownership of the media, which therefore outlive the copy command. The methods the
 * library calls turn exceptions into result codes.
 */
#include "app/program/CopyLoop.h"

#include "app/shell/ResourceIDs.h"

#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "formats/midi/MIDILoopExport.h"

#include "gui/glue/BusyCursor.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"
#include "bindings/vindel/VindelBinding.h"

#include "framework/COwnedMemoryMedia.h"
#include "framework/CTempoMap.h"
#include "framework/ProgramServices.h"

#include "base/Exceptions.h"

#include <algorithm>
#include <vector>

namespace NSTavorin::NSDocumentAK {

namespace {

const NSTrasko::TResourceID kCopyingWaveDataText = AppString(22); // "Copying Wave data…"
constexpr size_t kFormatNameUnits = 256;
constexpr uint32_t kBlockFrames = 4096;
constexpr uint8_t kFirstNote = 36;
// Consecutive notes from 36 reach 36 + 92 - 1 = 127, the highest MIDI note, so a larger count
// would leave the range.
constexpr uint32_t kMaxNotes = 92;
constexpr uint16_t kTicksPerQuarter = 960;

const char16_t kMIDIFormat[] = u"MIDI";
const char16_t kWAVEFormat[] = u"WAVE";
const char16_t kLoopFormat[] = u"VEK2";

void RenderWave(const CTavorinDocument& document, NSTrasko::CMedia& media, NSTrasko::IProgressReporter& operation)
{
    // The document must hold a sample here, as the pointer is followed unchecked.
    const CABCWaveSample& sample = *document.GetWaveSample();
    const uint32_t frames = uint32_t(std::max(sample.GetFrameCount(), 0));
    // The start is limited first because std::clamp needs its lower bound no higher than its upper
    // one. With 1000 frames and locators 1200 and 1500, both ends become 1000 and the length 0; a
    // right locator before the left one also gives 0.
    const uint32_t start = std::min(document.GetLeftLocator(), frames);
    const uint32_t end = std::clamp(document.GetRightLocator(), start, frames);
    const uint32_t length = end - start;
    const bool stereo = sample.IsStereo();

    NSVindel::CFormat format{};
    format.fChannels = stereo ? 2 : 1;
    // The WAVE writer takes 16 and 24 bits; a sample of another depth goes out at the nearer one.
    format.fFormatCode = sample.GetBitDepth() <= 16 ? 16 : 24;
    format.fSampleRate = sample.GetSampleRate();
    format.fFrameCount = 0;
    format.fLoopKind = 44;      // looping
    format.fLoopDirection = 99; // forward
    // Loop points count from the start of the rendered file, not of the sample, so the loop spans
    // everything written.
    format.fLoopStart = 0;
    format.fLoopEnd = length;
    format.fHasInstrument = 1;
    format.fBaseNote = 60;
    format.fDetune = 0;
    format.fLowNote = 0;
    format.fHighNote = 127;

    NSVindelUtils::CCMediaByteWriter byteWriter(&media);
    // Declared after byteWriter so that it is destroyed first, since it was given that object's
    // address.
    std::unique_ptr<NSVindel::IFrameWriter> writer;
    {
        NSVindel::CAppChunk chunk{};
        NSVindelUtils::MakeTempoMapChunk(NSTempoMap::CTempoMap(int32_t(document.GetPreviewTempo()), format.fSampleRate),
                                         0, chunk);
        uint32_t code = NSVindel::kVindelNoError;
        writer.reset(NSVindelUtils::GetVindel()->CreateFrameWriter(&byteWriter, &format, &chunk, &code));
        // The chunk is freed before the code is checked; the other way round, a failed creation
        // would throw past the release.
        NSVindelUtils::FreeAppChunk(chunk);
        NSVindelUtils::ThrowIfVindelFailure(code);
    }

    std::vector<float> buffer(size_t(format.fChannels) * kBlockFrames);
    // An empty loop never enters the body, which keeps the division by length away from zero.
    for (uint32_t position = 0; position < length;) {
        // Progress is in thousandths: frame 4096 of 10000 gives 409. The product needs 64 bits, as
        // it passes the 32-bit range after about 4.29 million frames.
        operation.SetProgress(uint32_t(uint64_t(position) * 1000 / length));
        if (operation.IsStopped())
            throw NSCorvel::XAbort("user cancelled");
        // The last block may be short: 10000 frames go out as 4096, 4096 and 1808.
        const uint32_t count = std::min(kBlockFrames, length - position);
        if (stereo)
            sample.ReadStereoInt24FloatRun(int32_t(start + position), int32_t(count), buffer.data());
        else
            sample.ReadInt24FloatRun(int32_t(start + position), int32_t(count), buffer.data(), 1);
        NSVindelUtils::ThrowIfVindelFailure(writer->WriteFrames(count, buffer.data()));
        position += count;
    }
    NSVindelUtils::ThrowIfVindelFailure(writer->Finish());
}

} // namespace

// Null equals nothing, not even another null. The comparison ends at the first difference or
// shared terminator; names alike through all 256 units count as equal without a terminator being
// read.
bool IsSameFormatName(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return false;
    for (size_t i = 0; i < kFormatNameUnits; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

bool CDataReader::IsValid() { return fMedia && fMedia->GetSize() > 0; }

uint32_t CDataReader::GetSize(uint64_t* size)
{
    try {
        if (!fMedia || !size)
            return NSSkarv::kSkarvInvalidArgument;
        *size = uint64_t(fMedia->GetSize());
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

uint32_t CDataReader::Read(uint64_t position, uint64_t count, void* destination)
{
    try {
        // The upper limits keep the casts to signed 64 bits from turning negative. A null
        // destination is accepted only when nothing is to be read.
        if (!fMedia || (!destination && count != 0) || position > uint64_t(INT64_MAX) || count > uint64_t(INT64_MAX))
            return NSSkarv::kSkarvInvalidArgument;
        fMedia->ReadAt(int64_t(position), int64_t(count), destination);
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

NSSkarv::IData* CLoopDataSupplier::GetData(const char16_t* formatName, uint32_t* result)
{
    // This code stands unless a format name matches, so an unknown name needs no branch of its
    // own.
    uint32_t code = NSSkarv::kSkarvLogicError;
    NSSkarv::IData* data = nullptr;
    try {
        const std::shared_ptr<NSTrasko::CMedia>* media = IsSameFormatName(formatName, kMIDIFormat)   ? &fMIDI
                                                         : IsSameFormatName(formatName, kWAVEFormat) ? &fWAVE
                                                         : IsSameFormatName(formatName, kLoopFormat) ? &fLoop
                                                                                                     : nullptr;
        // Tests whether the name is known, not whether there is data. "VEK2" with a null loop
        // media still gets a reader and success, and that reader then reports itself invalid.
        if (media) {
            data = new (Skarv_New(sizeof(CDataReader))) CDataReader(*media);
            code = NSSkarv::kSkarvSuccess;
        }
    } catch (...) {
        code = NSSkarvGlue::SkarvResultFromCurrentException();
        data = nullptr;
    }
    if (result)
        *result = code;
    return data;
}

void CopyLoop(CTavorinDocument& document)
{
    // Kept outside the try block so that the silent abort goes on to the caller, while a stop
    // during rendering ends quietly below.
    if (!NSDocumentUndoableAK::EnsureLoopLength(document))
        throw NSCorvel::XSilentAbort("use aborted specify length dialog");
    NSSkarvUtils::CBusyCursor busy;
    try {
        auto midi = std::make_shared<NSTrasko::COwnedMemoryMedia>(1024);
        auto wave = std::make_shared<NSTrasko::COwnedMemoryMedia>(1024);
        // With no export items nothing is written to the MIDI media, yet both formats are still
        // offered.
        if (document.GetExportItemCount() != 0) {
            const std::unique_ptr<CExporter> exporter = document.CreateExporter();
            WriteLoopAsMIDIFile(*exporter, *midi, kFirstNote, std::min<uint32_t>(exporter->GetItemCount(), kMaxNotes),
                                kTicksPerQuarter, document.GetTitle());
        }
        // Begun after the MIDI data is written, so progress and stop cover the wave rendering
        // alone.
        const std::unique_ptr<NSTrasko::IProgressReporter> operation =
            NSTrasko::GetProgramServices().BeginLengthyOperation(u"Copy Loop", true);
        operation->SetProgressText(NSSkarvUtils::LoadResourceText(kCopyingWaveDataText));
        RenderWave(document, *wave, *operation);
        // The last look at the stop, with every press given so far: the clipboard takes the loop.
        if (!operation->BeginCommit())
            throw NSCorvel::XAbort("user cancelled");

        // The loop format is not listed because the supplier gets no media for it.
        const char16_t* const formats[] = {kMIDIFormat, kWAVEFormat};
        auto* supplier = new (Skarv_New(sizeof(CLoopDataSupplier))) CLoopDataSupplier(midi, wave, nullptr);
        // The library owns the supplier from here on, whatever it answers.
        NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->SetClipboardData(formats, 2, supplier));
        NSSkarvUtils::UpdateMenus();
        operation->SetProgressComplete();
    } catch (const NSCorvel::XAbort&) {
        // Stopped: nothing copied, nothing said.
    }
}

} // namespace NSTavorin::NSDocumentAK
