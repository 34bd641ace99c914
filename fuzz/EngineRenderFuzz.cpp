#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/EngineSupport.h"
#include "fuzz/FuzzStartUp.h"

namespace {

class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    template <typename T>
    T Take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), fSize);
        if (n > 0)
            std::memcpy(&value, fData, n);
        fData += n;
        fSize -= n;
        return value;
    }
    const uint8_t* Rest() const { return fData; }
    size_t RestSize() const { return fSize; }

private:
    const uint8_t* fData;
    size_t fSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSFuzz::StartUpOnce();
    // The card's rate keeps its tables for the program's life; here the common rates and the bounds
    // every other rate is clamped to do, so that a run builds tables only for a rate in between.
    static const bool tablesHeld = [] {
        for (const uint32_t held : {NSEngine::kMinSampleRate, 44100u, 48000u, NSEngine::kMaxSampleRate})
            CDSPTablesCache::Instance().Acquire(held);
        return true;
    }();
    (void)tablesHeld;

    CReader in(data, size);
    const uint32_t rate = in.Take<uint32_t>();
    const uint8_t flags = in.Take<uint8_t>();
    const uint32_t loopStart = in.Take<uint32_t>();
    const uint32_t loopEnd = in.Take<uint32_t>();
    const int32_t sensitivity = in.Take<uint8_t>() % 100;
    const int32_t gate = in.Take<uint16_t>() % 1000;
    const uint32_t tempo = in.Take<uint32_t>();
    const uint32_t bars = in.Take<uint8_t>();
    const uint32_t beats = in.Take<uint8_t>();
    const uint32_t numerator = in.Take<uint8_t>();
    const uint32_t denominator = in.Take<uint8_t>();
    const int16_t pitch = in.Take<int16_t>();
    const int16_t attack = in.Take<int16_t>();
    const int16_t decay = in.Take<int16_t>();
    const int16_t stretch = in.Take<int16_t>();
    const int16_t threshold = in.Take<int16_t>();
    const int16_t ratio = in.Take<int16_t>();
    const uint32_t outputRate = in.Take<uint32_t>();

    const bool stereo = flags & 1;
    const uint32_t depth = (flags & 2) ? 24 : 16;
    // A thousand frames reach every path of analysis and playback; more only slow each run.
    const int32_t frames = static_cast<int32_t>(std::min<size_t>(in.RestSize() / (stereo ? 4 : 2), 1024));
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(rate, frames, stereo, depth));
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * (stereo ? 2 : 1));
    if (!pcm.empty())
        std::memcpy(pcm.data(), in.Rest(), pcm.size() * 2);
    if (stereo)
        sample->WriteStereoInt16Run(0, frames, pcm.data());
    else
        sample->WriteInt16Run(0, frames, pcm.data(), 1);
    sample->SetLoop(1, loopStart, loopEnd);
    sample->CreatePreview();
    sample->FindNearestZeroCrossing(static_cast<int32_t>(loopStart));

    CSliceSequence sequence(sample.get());
    sequence.Reanalyze();
    sequence.SetSensitivity(sensitivity);
    sequence.SetGateSensitivity(gate);

    CTavorinSequencer sequencer(sample.get());
    sequencer.SetOutputSampleRate(outputRate);
    sequencer.SetTempo(tempo);
    sequencer.SetBars(bars);
    sequencer.SetBeats(beats);
    sequencer.SetTimeSignature(numerator, denominator);
    sequencer.SetPitch(pitch);
    sequencer.SetEnvelopeAttack(attack);
    sequencer.SetEnvelopeDecay(decay);
    sequencer.SetEnvelopeStretch(stretch);
    sequencer.SetTransientShaperEnabled(flags & 4);
    sequencer.SetTransientShaperThreshold(threshold);
    sequencer.SetTransientShaperRatio(ratio);
    sequencer.SetEqualizerEnabled(flags & 8);
    sequencer.SetPreviewEnabled(flags & 16);
    sequencer.SetSilenceSelected(flags & 32);
    sequencer.SetSliceSequence(&sequence);

    float left[300], right[300];
    float* buffers[2] = {left, right};
    try {
        if (flags & 64)
            sequencer.PlayLoop();
        else
            sequencer.PlaySliceAt(static_cast<int32_t>(loopEnd));
    } catch (const std::out_of_range&) {}
    // Calls shorter than, as long as and longer than a block, with a part block left over between
    // them; the settings above choose how far through the loop these few hundred frames reach.
    for (const int32_t frames : {1, 63, 64, 65, 300, 130}) {
        sequencer.Render(buffers, frames);
        // Whatever the file holds, the audio thread hands the card numbers, never inf or NaN.
        for (int32_t j = 0; j < frames; ++j)
            if (!std::isfinite(left[j]) || !std::isfinite(right[j]))
                __builtin_trap();
    }

    CExporter exporter(sequencer, flags & 128, true);
    for (int32_t i = 0; i < exporter.GetItemCount() && i < 2; ++i) {
        const TExportItemInfo info = exporter.GetItemInfo(i);
        // Slow pitches and long tails ring for a long time: valid, but each frame takes the
        // same paths as the first thousand, and long items cost the run its speed.
        if (info.fLength > 1024)
            continue;
        std::unique_ptr<CABCWaveSample> rendered(exporter.RenderItem(i));
    }
    return 0;
}
