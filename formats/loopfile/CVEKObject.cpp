/*
 * Loads a sliced-loop file into a playable object and renders it block by block for the wave
 * player. Loading goes through two readers on the same media: Load decodes the audio first, then
 * the constructor builds the slice sequence, sequencer settings and exporter over that sample. One
 * flag, set when the exporter has at least one item, decides whether start and stop requests reach
 * the sequencer and whether rendering gives silence.
 */
#include "formats/loopfile/CVEKObject.h"

#include "formats/vek2/CVEK2CreatorInfoChunk.h"
#include "formats/vek2/VEK2Errors.h"

#include "base/TextConversion.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"

#include <algorithm>
#include <cstring>

namespace {

// Unpaired surrogates become U+FFFD so that every text converts.
std::u16string WithPairedSurrogates(const std::u16string& text)
{
    std::u16string result(text);
    for (size_t i = 0; i < result.size(); ++i) {
        const char16_t unit = result[i];
        // A high surrogate followed by a low one is a valid pair, and both units are passed over:
        // D83D DE00 stays as it is, while D83D before an 'A' becomes FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < result.size() && result[i + 1] >= 0xDC00 &&
            result[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            result[i] = 0xFFFD;
        }
    }
    return result;
}

void CopyText(const std::u16string& text, char* slot)
{
    // The cut leaves at most 255 bytes, so the zero byte lands at index 255 at the latest, still
    // inside the slot.
    const std::string utf8 = NSTextPackage::CutUTF8(NSTextPackage::UnicodeToUTF8(WithPairedSurrogates(text), false),
                                                    CVEKObject::kCreatorTextSize - 1);
    std::memcpy(slot, utf8.data(), utf8.size());
    slot[utf8.size()] = '\0';
}

} // namespace

std::unique_ptr<CVEKObject> CVEKObject::Load(NSTrasko::CMedia& media, NSTrasko::IProgressReporter* operation)
{
    std::unique_ptr<CABCWaveSample> sample;
    {
        CTavorinFile file(media);
        sample = file.ReadAudio(operation);
    }
    auto object = std::make_unique<CVEKObject>(media, sample.get());
    // The object owns the sample once its constructor has finished. If construction throws, this
    // line is not reached and the local pointer frees the sample.
    sample.release();
    return object;
}

CVEKObject::CVEKObject(NSTrasko::CMedia& media, CABCWaveSample* sample) : fSequencer(sample)
{
    sample->CreatePreview();
    fSliceSequence = std::make_unique<CSliceSequence>(sample);
    fSequencer.SetSliceSequence(fSliceSequence.get());

    CTavorinFile file(media);
    file.ReadSlices(*fSliceSequence);
    file.ReadSettings(fSequencer);
    file.ReadFileSettings(fSettings);
    file.GetFileInfo(fInfo);
    if (file.GetKind() == CTavorinFile::kKind_VEK2)
        fCreatorInfo = file.ReadCreatorInfo();
    // Bars and beats come from ReadSettings, so this test must follow it. One of them may be zero:
    // 0 bars and 2 beats pass.
    if (fSequencer.GetBars() == 0 && fSequencer.GetBeats() == 0)
        NSVEK2Errors::ThrowFormatViolation("zero loop length");

    fSequencer.SetPreviewEnabled(true);
    fSequencer.RebuildPlayList();
    fSequencer.ResetEffects();
    fExporter = std::make_unique<CExporter>(fSequencer, fSettings.fExportSlicesSeparately, false);
    fReady = fExporter->GetItemCount() > 0;
    // Ownership is taken as the very last step. Taken earlier, an exception from a later step
    // would delete a sample that the caller still owns.
    fWaveSample.reset(sample);
}

CVEKObject::~CVEKObject()
{
    fExporter.reset();
    fSliceSequence.reset();
    fWaveSample.reset();
    fCreatorInfo.reset();
}

void CVEKObject::SetOutputSampleRate(uint32_t rate)
{
    fSequencer.SetOutputSampleRate(rate);
    fExporter->SetSampleRate(rate);
}

void CVEKObject::Start()
{
    // Set even when nothing can sound, so IsPlaying reports the request and not audible output.
    fPlaying = true;
    if (fReady && fSequencer.HasSlicesToPlay()) {
        fSequencer.Stop();
        fSequencer.SnapPlayPosition();
        fSequencer.PlayLoop();
    }
}

void CVEKObject::Stop()
{
    if (fReady && fSequencer.HasSlicesToPlay())
        fSequencer.Stop();
    fPlaying = false;
}

void CVEKObject::Render(int32_t frames, float* const destination[2]) noexcept
{
    float* left = destination[0];
    float* right = destination[1];
    if (!fReady) {
        std::fill_n(left, std::max(frames, 0), 0.0f);
        if (right)
            std::fill_n(right, std::max(frames, 0), 0.0f);
        return;
    }
    float blockLeft[CTavorinSequencer::kBlockFrames];
    float blockRight[CTavorinSequencer::kBlockFrames];
    float* const block[2] = {blockLeft, blockRight};
    // The sequencer renders both channels into the stack blocks even for a mono destination.
    // Longer requests are split at kBlockFrames, and a zero or negative count renders nothing.
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(frames - done, CTavorinSequencer::kBlockFrames);
        fSequencer.Render(block, n);
        if (right) {
            std::copy_n(blockLeft, n, left + done);
            std::copy_n(blockRight, n, right + done);
        } else {
            for (int32_t i = 0; i < n; ++i)
                left[done + i] = (blockLeft[i] + blockRight[i]) * 0.5f;
        }
        done += n;
    }
}

void CVEKObject::GetCreatorInfo(char* area) const
{
    // The area must hold all 1280 bytes. Slot i starts at i * 256, so the comment text starts at
    // byte 1024.
    std::memset(area, 0, kCreatorInfoSize);
    if (!fCreatorInfo)
        return;
    const std::u16string* texts[5] = {&fCreatorInfo->GetCreator(), &fCreatorInfo->GetCopyright(),
                                      &fCreatorInfo->GetURL(), &fCreatorInfo->GetEmail(), &fCreatorInfo->GetComment()};
    for (size_t i = 0; i < 5; ++i)
        CopyText(*texts[i], area + i * kCreatorTextSize);
}
