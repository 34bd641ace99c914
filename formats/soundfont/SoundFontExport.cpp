/*
 * Streams the exporter's items into a SoundFont bank, rendering one at a time so that a single
 * rendered item is held in memory. WriteLoopAsSoundFont has the size checked, then writes the info
 * list, the sample data and last the hydra, with a nested writer for each level of chunks.
 * WriteSoundFontSample appends one channel's points to the open sample chunk and its parameters to
 * a list that WriteHydra turns into the bank's records. Each entry's start is derived from the
 * entry before it, so points and entries must be added in the same order.
 */
#include "formats/soundfont/SoundFontExport.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/TextConversion.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "formats/export/CItemProgress.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/SliceFileNames.h"
#include "formats/soundfont/SoundFontBank.h"
#include "formats/soundfont/SoundFontBankFiles.h"
#include "framework/CPartialMedia.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

constexpr uint32_t kMaxSamples = 92; // keys 36 to 127
constexpr uint8_t kFirstKey = 36;
constexpr int32_t kBlockPoints = 1024;
// The size check, the zeros written and the next sample's start all count these points, and must
// agree.
constexpr uint32_t kGuardPoints = 46;    // zero points after every sample
constexpr size_t kNameLength = 20;       // preset, instrument and sample names
constexpr size_t kStereoNameLength = 18; // before " L" or " R"

} // namespace

// For stereo items this is called twice with the same index, channel 1 first. The medium must
// stand right behind the previous sample's guard points, where the list says this one starts.
void WriteSoundFontSample(const CABCWaveSample& item, NSTrasko::CMedia& sampleData, const std::string& bankName,
                          NSTrasko::CSoundFontSampleParamList& samples, uint32_t index,
                          NSTrasko::IProgressReporter& operation, int32_t channel)
{
    const bool stereo = item.IsStereo();
    const int32_t frames = item.GetFrameCount();
    std::vector<int16_t> points(kBlockPoints);
    std::vector<uint8_t> bytes(kBlockPoints * 2);
    // With no frames the loop is skipped, so nothing is divided by zero; the sample still gets its
    // guard points and an entry whose start equals its end.
    for (int32_t p = 0; p < frames;) {
        // 64 bits, as the product with 1000 would overflow 32 bits from 4294968 frames on.
        const uint64_t done = uint64_t(p);
        uint32_t progress = uint32_t(done * 1000 / uint64_t(frames));
        // The two channels share the item's range: halfway through, the left one reports 250 and
        // the right one 750.
        if (stereo)
            progress =
                channel == 1 ? uint32_t(done * 500 / uint64_t(frames)) : 500 + uint32_t(done * 500 / uint64_t(frames));
        operation.SetProgress(progress);
        if (operation.IsStopped())
            ThrowUserStop();
        const int32_t count = std::min(kBlockPoints, frames - p);
        item.ReadInt16Run(p, count, points.data(), channel);
        for (int32_t i = 0; i < count; ++i)
            NSTrasko::StoreUInt16LE(uint16_t(points[size_t(i)]), bytes.data() + 2 * i);
        sampleData.Write(int64_t(count) * 2, bytes.data());
        p += count;
    }
    const std::vector<uint8_t> zeros(kGuardPoints * 2, 0);
    sampleData.Write(int64_t(zeros.size()), zeros.data());

    NSTrasko::CSoundFontSampleParams params;
    const std::u16string base = NSTextPackage::ANSIToUnicode(bankName);
    if (stereo) {
        params.fName = NSTextPackage::UnicodeToASCII(MakeSliceFileName(base, index, kStereoNameLength), '_') +
                       (channel == 1 ? " L" : " R");
        params.fSampleType = channel == 1 ? NSTrasko::kSoundFontSample_Left : NSTrasko::kSoundFontSample_Right;
    } else {
        params.fName = NSTextPackage::UnicodeToASCII(MakeSliceFileName(base, index, kNameLength), '_');
        params.fSampleType = NSTrasko::kSoundFontSample_Mono;
    }
    // Counted in points, with the end exclusive: after a first sample of 1000 frames (0 to 1000)
    // the next one starts at 1046.
    params.fStart = samples.empty() ? 0 : samples.back().fEnd + kGuardPoints;
    params.fEnd = params.fStart + uint32_t(frames);
    params.fSampleRate = item.GetSampleRate();
    // Index 0 gives key 36 and index 91 gives 127, the last MIDI key, so the index must stay below
    // 92. Both channels of a slice get the same key.
    params.fRootKey = params.fHighKey = uint8_t(kFirstKey + index);
    samples.push_back(params);
}

// Works from the item lengths alone. Two stereo items of 1000 points count (1000 + 46) * 2 * 2 =
// 4184 points, or 8368 bytes.
void CheckSoundFontSize(CExporter& exporter)
{
    // A negative count is raised to 0 before the cast, which would otherwise make it huge and then
    // 92. WriteLoopAsSoundFont limits its items in the same way, so both see the same ones.
    const uint32_t count = std::min<uint32_t>(uint32_t(std::max(exporter.GetItemCount(), 0)), kMaxSamples);
    uint64_t points = 0;
    for (uint32_t k = 0; k < count; ++k)
        points += (uint64_t(exporter.GetItemInfo(int32_t(k)).fLength) + kGuardPoints) * (exporter.IsStereo() ? 2 : 1);
    CheckSoundFontBankSize(points * 2, {});
}

void WriteLoopAsSoundFont(CExporter& exporter, NSTrasko::CMedia& media, std::string bankName,
                          NSTrasko::IProgressReporter& operation)
{
    const uint32_t count = std::min<uint32_t>(uint32_t(std::max(exporter.GetItemCount(), 0)), kMaxSamples);
    // Refused before anything is rendered.
    CheckSoundFontSize(exporter);
    bankName.resize(std::min(bankName.size(), NSTrasko::kSoundFontMaxTextLength));

    NSTrasko::CSoundFontFileWriter file(media);
    const NSTrasko::CIFFChunkInfo form = file.BeginRIFF(NSTrasko::kSoundFontFormType);
    int64_t formLength = 0;
    {
        // At each level the length is read from the inner medium, whose scope then ends before the
        // outer writer closes the chunk with that length.
        NSTrasko::CSoundFontFileWriter bank(file, form);
        bank.WriteInfoList(bankName, "", "", "", "", "Created by Tavorin");

        NSTrasko::CSoundFontSampleParamList samples;
        const NSTrasko::CIFFChunkInfo list = bank.BeginList(NSTrasko::kSoundFontSampleDataListType);
        int64_t listLength = 0;
        {
            NSTrasko::CSoundFontFileWriter sampleList(bank, list);
            const NSTrasko::CIFFChunkInfo chunk = sampleList.BeginChunk(NSTrasko::kSoundFontSampleChunkID);
            int64_t chunkLength = 0;
            {
                const std::unique_ptr<NSTrasko::CPartialMedia> points(sampleList.OpenChunkMedia(chunk));
                for (uint32_t k = 0; k < count; ++k) {
                    CItemProgress progress(operation, k, count);
                    // The render keeps the window served and its stop button heard.
                    const std::unique_ptr<CABCWaveSample> item(exporter.RenderItem(int32_t(k), [&](int32_t, int32_t) {
                        progress.SetProgress(0);
                        if (operation.IsStopped())
                            ThrowUserStop();
                    }));
                    WriteSoundFontSample(*item, *points, bankName, samples, k, progress, 1);
                    if (item->IsStereo())
                        WriteSoundFontSample(*item, *points, bankName, samples, k, progress, 2);
                }
                chunkLength = points->GetPosition();
            }
            sampleList.EndChunk(chunk, chunkLength);
            listLength = sampleList.GetMedia()->GetPosition();
        }
        bank.EndChunk(list, listLength);

        // Cut only now, for the names in the hydra; the samples were named from the longer text,
        // which MakeSliceFileName shortens itself.
        bankName.resize(std::min(bankName.size(), kNameLength));
        bank.WriteHydra(bankName, samples);
        formLength = bank.GetMedia()->GetPosition();
    }
    file.EndChunk(form, formLength);
}

} // namespace NSTavorin
