/*
 * Carries out the edits that replace a document's sample: normalizing, reducing to mono, changing
 * rate or depth, cropping to the loop and removing DC. Each edit reads the current sample in
 * blocks, fills a newly created one of the wanted shape and hands it to a commit function as the
 * last step of a stoppable operation. A stop travels as an XAbort exception from the block loops
 * up to RunStoppable, and unwinding frees the half-filled result. Edits that move frames also
 * build a new slice sequence and commit it with the sample. Channels are numbered from 1, while
 * arrays held per channel start at 0.
 */
#include "document/commands/SampleProcessing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "document/CTavorinDocument.h"
#include "document/DocumentHost.h"
#include "document/commands/CommandTexts.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/dsp/CSampleRateConverter.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/EngineSupport.h"
#include "engine/WorkStop.h"
#include "framework/LengthyOperation.h"
#include "framework/ProgramServices.h"

namespace NSTavorin::NSDocumentUndoableAK {
namespace {

using namespace NSCommandTexts;
using TSampleHolder = std::unique_ptr<CABCWaveSample>;
using TSliceHolder = std::unique_ptr<CSliceSequence>;

// The longest run handled at once, 1,048,576 frames. It bounds the buffers and sets how often
// progress and the user's stop are looked at.
constexpr int32_t kBlockFrames = 0x100000;
constexpr float kFullScalePeak = 32767.0f / 32768.0f;    // the peak search ends here
constexpr float kNormalizedPeak = 16383.0f / 16384.0f;   // a peak from here on needs no gain
constexpr float kNormalizeHeadroom = 1.52587890625e-05f; // 1/65536 below full scale
constexpr float kDCCutoffHz = 10.0f;
constexpr float kMinusTwoPi = -6.2831855f;
constexpr uint32_t kWholeFile = kLastButton;
constexpr uint32_t kEachSlice = kSecondLastButton;
constexpr int32_t kLeftChannel = 1;
constexpr int32_t kRightChannel = 2;

int32_t ChannelCount(const CABCWaveSample& sample) { return sample.IsStereo() ? 2 : 1; }

// A negative count is taken as 0, so the loops and buffer sizes below need no check of their own.
int32_t FrameCount(const CABCWaveSample& sample) { return std::max(sample.GetFrameCount(), 0); }

// A buffer holds one block at most and less for a short sample: 3,000,000 frames need room for
// 1,048,576, while 500 frames need room for 500.
size_t BufferFrames(int32_t count) { return static_cast<size_t>(std::clamp(count, 0, kBlockFrames)); }

uint32_t Progress(int64_t done, int64_t span, int64_t total)
{
    // The product is formed in 64 bits, because 2,000,000,000 frames times a span of 1000 would
    // overflow 32 bits. An empty total gives 0 instead of a division by zero.
    return total > 0 ? static_cast<uint32_t>(done * span / total) : 0;
}

// Being noreturn, it lets the callers' checks stand without a return after them.
[[noreturn]] void ThrowWrongCall(const char* message)
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, NSCorvel::XIllegalCallSequence(message));
}

// Before each block: the progress, then the user's stop.
void NextBlock(NSTrasko::IProgressReporter& operation, uint32_t progress)
{
    operation.SetProgress(progress);
    // Stopping is by exception, so the block loops need no result to pass up. It takes effect
    // between blocks, never in the middle of one.
    if (operation.IsStopped()) {
        NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
        NSCorvel::ThrowException(builder, NSCorvel::XAbort("user pressed stop"));
    }
}

// Runs the work inside a lengthy operation, from making the result to committing it, so that its
// window comes within its delay whichever step takes the time; false when the user stopped it.
template <typename TWork>
bool RunStoppable(const char16_t* title, TWork work)
{
    // Declared outside the try block, the operation outlives everything the work creates and ends
    // when this function returns, whichever way that happens.
    const std::unique_ptr<NSTrasko::IProgressReporter> operation =
        NSTrasko::GetProgramServices().BeginLengthyOperation(title, true);
    // Only the user's stop turns into false. Other exceptions, such as a failed allocation, pass
    // through to the caller.
    try {
        work(*operation);
    } catch (const NSCorvel::XAbort&) {
        return false;
    }
    return true;
}

// The end of the work: the bar full, the step committed while the window is still served, then
// the window closed. The commit takes the user's stop until the document exchanges its sample, the
// point of no return, from which the window's stop is disabled.
template <typename TCommit>
void CommitAndComplete(NSTrasko::IProgressReporter& operation, TCommit commit)
{
    operation.SetProgress(1000);
    NSEngine::CWorkStop stop(
        [&operation] {
            // The window is served before the question is asked, so that a stop pressed during the
            // commit can show up in the answer.
            NSTrasko::ServeLengthyOperation();
            return operation.IsStopped();
        },
        [&operation] { return operation.BeginCommit(); });
    // The stop object lives in this stack frame, so the commit may use the pointer only while it
    // runs. If the commit throws, the line after it is skipped and the operation is not marked
    // complete.
    commit(&stop);
    operation.SetProgressComplete();
}

// The loop of the source, at other frames.
void CopyLoop(const CABCWaveSample& source, CABCWaveSample& result, uint32_t start, uint32_t end)
{
    // The mode is passed on only for a loop that is set. Otherwise just the two locators are
    // carried over, so their positions are not lost.
    if (source.IsLoopSet()) {
        result.SetLoop(source.GetLoopMode(), start, end);
    } else {
        result.SetLoopStart(start);
        result.SetLoopEnd(end);
    }
}

void CopyLoop(const CABCWaveSample& source, CABCWaveSample& result)
{
    CopyLoop(source, result, source.GetLoopStart(), source.GetLoopEnd());
}

TSampleHolder CreateResult(const CABCWaveSample& source, int32_t frames, bool stereo, uint32_t depth)
{
    return TSampleHolder(CABCWaveSample::Create(source.GetSampleRate(), frames, stereo, depth));
}

// An empty sequence over the sample with the document's sensitivities.
TSliceHolder CreateSequence(const CTavorinDocument& document, CABCWaveSample& sample)
{
    // The sequence is built on the new sample, not on the document's. Callers declare it after the
    // sample holder, so on a stop it is destroyed before the sample.
    auto sequence = std::make_unique<CSliceSequence>(&sample);
    sequence->SetSensitivity(document.GetSensitivity());
    sequence->SetGateSensitivity(document.GetGateSensitivity());
    return sequence;
}

// A half-open run of frames, from fStart up to but not including fStart + fCount.
struct TSegment
{
    int32_t fStart;
    int32_t fCount;
};

// The frames before the first active slice, then one segment per active slice to the next.
std::vector<TSegment> SliceSegments(const CSliceSequence& sequence, int32_t frames)
{
    // Nothing is sorted here: the lengths below come out right only if the sequence yields its
    // slices by ascending position. Positions outside the sample are left out, so no segment
    // reaches beyond it.
    std::vector<int32_t> starts;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (sequence.IsSliceActive(*it) && it->GetPosition() >= 0 && it->GetPosition() < frames)
            starts.push_back(it->GetPosition());
    // Without a usable slice the whole sample forms one segment.
    if (starts.empty())
        return {{0, frames}};
    std::vector<TSegment> segments;
    // The lead-in must be covered too, since the result is a new sample and gets only the frames
    // that some segment writes. Active slices at 100 and 500 in 1000 frames give {0, 100}, {100,
    // 400} and {500, 500}.
    if (starts.front() != 0)
        segments.push_back({0, starts.front()});
    for (size_t i = 0; i < starts.size(); ++i) {
        // The last slice runs to the end of the sample. Two slices at the same position give a
        // segment of length 0, which NormalizeRange passes over.
        const int32_t end = i + 1 < starts.size() ? starts[i + 1] : frames;
        segments.push_back({starts[i], end - starts[i]});
    }
    return segments;
}

// Both channels of a stream of converted samples, block by block over the result's length:
// written to the result when there is one, else only measured (the converter then skips what
// cannot raise its peak). Progress runs from..from + span.
void RunConverters(CSampleRateConverter* converters[2], CABCWaveSample* result, int32_t frames,
                   std::vector<float>& buffer, NSTrasko::IProgressReporter& operation, uint32_t from, uint32_t span)
{
    for (int32_t done = 0; done < frames;) {
        // With from and span both 500, as in the second pass of a rate change, half the frames
        // done shows as 750.
        NextBlock(operation, from + Progress(done, span, frames));
        const int32_t n = std::min(kBlockFrames, frames - done);
        // A null second converter ends the loop, which is how a mono sample is passed. The calls
        // carry no position, so each converter has to be asked for its blocks in order, from the
        // first.
        for (int32_t c = 0; c < 2 && converters[c]; ++c) {
            if (!result) {
                converters[c]->Measure(n);
                continue;
            }
            converters[c]->Read(buffer.data(), n);
            result->WriteFloatRun(done, n, buffer.data(), c + 1);
        }
        done += n;
    }
}

// Same rate: only the depth changes, through float runs.
void ConvertDepth(const CABCWaveSample& source, CABCWaveSample& result, NSTrasko::IProgressReporter& operation)
{
    // The source's length rules the loop, so the result must hold at least as many frames.
    // ScaleFrame ensures this, returning the count unchanged when both rates are equal.
    const int32_t frames = FrameCount(source);
    std::vector<float> buffer(BufferFrames(frames));
    for (int32_t done = 0; done < frames;) {
        NextBlock(operation, Progress(done, 1000, frames));
        const int32_t n = std::min(kBlockFrames, frames - done);
        for (int32_t channel = 1; channel <= ChannelCount(source); ++channel) {
            source.ReadFloatRun(done, n, buffer.data(), channel);
            result.WriteFloatRun(done, n, buffer.data(), channel);
        }
        done += n;
    }
}

int32_t ScaledFrameCount(const CABCWaveSample& source, uint32_t rate)
{
    // Frame counts are 32-bit signed: doubling the rate of 1,500,000,000 frames would need
    // 3,000,000,000. Such a result is refused as out of memory, before any operation is opened.
    const int64_t frames = ScaleFrame(FrameCount(source), source.GetSampleRate(), rate);
    if (frames > std::numeric_limits<int32_t>::max())
        throw std::bad_alloc();
    return static_cast<int32_t>(frames);
}

uint32_t ScaleLoopFrame(uint32_t frame, uint32_t oldRate, uint32_t newRate)
{
    // A locator too large for its type is held at the highest value instead of wrapping round to a
    // small one.
    return static_cast<uint32_t>(
        std::min<int64_t>(ScaleFrame(frame, oldRate, newRate), std::numeric_limits<uint32_t>::max()));
}

} // namespace

// ---- Normalize

float FindPeak(const float* run, int32_t count)
{
    // An empty run gives 0. A NaN never becomes the peak, because std::max keeps its first
    // argument when the comparison fails.
    float peak = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(run[i]));
    return peak;
}

void ApplyNormalizeGain(float* run, int32_t count, float peak)
{
    // Silence is left alone, as its peak of 0 would be divided by. Written as a negation, the test
    // also turns away a NaN peak.
    if (!(peak > 0.0f && peak < kNormalizedPeak))
        return;
    // The loudest value lands at 1 - peak/65536, just under full scale. A peak of 0.5 gives a gain
    // of 1.99998 and becomes about 0.99999.
    const float gain = 1.0f / peak - kNormalizeHeadroom;
    for (int32_t i = 0; i < count; ++i)
        run[i] *= gain;
}

// Works in two passes over the source: the first finds one peak for all channels, so their balance
// is kept, and the second writes the range with the gain that follows from it. Returns whether the
// peak lay below kNormalizedPeak. Progress is split evenly, so a range shown from 250 to 500
// starts its second pass at 375.
bool NormalizeRange(const CABCWaveSample& source, CABCWaveSample& destination, int32_t start, int32_t count,
                    NSTrasko::IProgressReporter& operation, uint32_t from, uint32_t to)
{
    if (count <= 0)
        return false;
    const uint32_t mid = from + (to - from) / 2;
    const int32_t end = start + count;
    const int32_t channels = ChannelCount(source);
    std::vector<float> buffer(BufferFrames(count));

    operation.SetProgressText(LoadText(kSearchingPeakText));
    float peak = 0.0f;
    // The search may end early because kFullScalePeak lies above kNormalizedPeak: once it is
    // reached no gain will be applied, whatever the remaining frames hold. Keep the two constants
    // in that order.
    for (int32_t position = start; position < end && peak < kFullScalePeak;) {
        NextBlock(operation, from + Progress(position - start, mid - from, count));
        const int32_t n = std::min(kBlockFrames, end - position);
        for (int32_t channel = 1; channel <= channels; ++channel) {
            source.ReadFloatRun(position, n, buffer.data(), channel);
            peak = std::max(peak, FindPeak(buffer.data(), n));
        }
        position += n;
    }
    operation.SetProgress(mid);

    const bool changed = peak < kNormalizedPeak;
    if (changed)
        operation.SetProgressText(LoadText(kChangingGainText));
    // This pass runs even when the gain stays at 1. The destination is a new sample, and another
    // segment may cause it to be committed, so the frames must be copied anyway.
    for (int32_t position = start; position < end;) {
        NextBlock(operation, mid + Progress(position - start, to - mid, count));
        const int32_t n = std::min(kBlockFrames, end - position);
        for (int32_t channel = 1; channel <= channels; ++channel) {
            source.ReadFloatRun(position, n, buffer.data(), channel);
            ApplyNormalizeGain(buffer.data(), n, peak);
            destination.WriteFloatRun(position, n, buffer.data(), channel);
        }
        position += n;
    }
    operation.SetProgress(to);
    return changed;
}

void Normalize(CTavorinDocument& document)
{
    // Held until the function returns, and so across the question, the work and the closing alert.
    CAudioSuspension suspension;
    const uint32_t answer = NSTrasko::GetProgramServices().ShowAlert(kNormalizeQuestionAlert, false);
    // Any answer but these two buttons leaves the document as it was.
    if (answer != kWholeFile && answer != kEachSlice)
        return;
    // A reference into the document, which exchanges its sample in the commit. Nothing may read it
    // after that point.
    const CABCWaveSample& source = *document.GetWaveSample();
    const int32_t frames = FrameCount(source);
    const std::vector<TSegment> segments =
        answer == kWholeFile ? std::vector<TSegment>{{0, frames}} : SliceSegments(*document.GetSliceSequence(), frames);

    // Kept outside the work, because it decides about the alert after the operation has ended.
    bool changed = false;
    const bool finished = RunStoppable(u"Normalize", [&](NSTrasko::IProgressReporter& operation) {
        TSampleHolder result = CreateResult(source, frames, source.IsStereo(), source.GetBitDepth());
        CopyLoop(source, *result);
        const int32_t n = static_cast<int32_t>(segments.size());
        for (int32_t k = 0; k < n; ++k) {
            // Each segment ends where the next begins, so the bar never jumps back. Four segments
            // run 0 to 250, 250 to 500 and so on, whatever their lengths.
            const auto from = static_cast<uint32_t>(NSEngine::MulDiv(k, 1000, n));
            const auto to = static_cast<uint32_t>(NSEngine::MulDiv(k + 1, 1000, n));
            // The call stands on the right of |= and so is made for every segment. A
            // short-circuiting || would skip the segments after the first change and leave their
            // frames unwritten.
            changed |= NormalizeRange(source, *result, segments[k].fStart, segments[k].fCount, operation, from, to);
        }
        // When no segment reports a change nothing is committed, the result is freed and the
        // operation still completes.
        CommitAndComplete(operation, [&](NSEngine::CWorkStop* stop) {
            if (changed)
                CommitWaveSampleChange(document, result, LoadText(kNormalize), stop);
        });
    });
    // A stopped run says nothing, since the unsearched segments may still have needed gain.
    if (finished && !changed)
        NSTrasko::GetProgramServices().ShowAlert(kAlreadyNormalizedAlert, false);
}

// ---- Convert to Mono

void ConvertToMono(CTavorinDocument& document, uint32_t choice)
{
    const CABCWaveSample& source = *document.GetWaveSample();
    // Both checks come before the operation opens, so a wrong call fails without a progress
    // window.
    if (!source.IsStereo())
        ThrowWrongCall("convert to mono needs a stereo sample");
    if (choice != kMonoLeft && choice != kMonoRight && choice != kMonoMix)
        ThrowWrongCall("unknown convert to mono choice");
    const int32_t frames = FrameCount(source);

    RunStoppable(u"Convert to Mono", [&](NSTrasko::IProgressReporter& operation) {
        operation.SetProgressText(LoadText(kExtractingChannelText));
        TSampleHolder result = CreateResult(source, frames, false, source.GetBitDepth());
        CopyLoop(source, *result);
        std::vector<int32_t> buffer(BufferFrames(frames));
        // Stays empty unless both channels are mixed, because a single channel needs only one
        // buffer.
        std::vector<int32_t> right;
        if (choice == kMonoMix) {
            operation.SetProgressText(LoadText(kMixingChannelsText));
            right.resize(buffer.size());
        }
        for (int32_t done = 0; done < frames;) {
            NextBlock(operation, Progress(done, 1000, frames));
            const int32_t n = std::min(kBlockFrames, frames - done);
            if (choice == kMonoMix) {
                source.ReadInt24Run(done, n, buffer.data(), kLeftChannel);
                source.ReadInt24Run(done, n, right.data(), kRightChannel);
                // Two 24-bit values cannot overflow the 32-bit sum. Halving rounds toward zero:
                // 1000 and -401 give 299.
                for (int32_t i = 0; i < n; ++i)
                    buffer[i] = (buffer[i] + right[i]) / 2;
            } else {
                source.ReadInt24Run(done, n, buffer.data(), choice == kMonoLeft ? kLeftChannel : kRightChannel);
            }
            result->WriteInt24Run(done, n, buffer.data(), kLeftChannel);
            done += n;
        }
        // No frame has moved, so the slice positions still fit and the sample is committed alone.
        CommitAndComplete(operation, [&](NSEngine::CWorkStop* stop) {
            CommitWaveSampleChange(document, result, LoadText(kConvertToMono), stop);
        });
    });
}

// ---- Convert Sample Format

void ConvertSampleRate(const CABCWaveSample& source, CABCWaveSample& result, NSTrasko::IProgressReporter& operation)
{
    // Rate and length are taken from the result, which the caller has already created for the new
    // rate.
    const uint32_t rate = result.GetSampleRate();
    const int32_t frames = FrameCount(result);
    const bool stereo = source.IsStereo();
    std::vector<float> buffer(BufferFrames(frames));
    float peak = 0.0f;
    {
        // The first pass only measures. Its converters are used up by running to the end, so the
        // inner scope drops them and the second pass starts with new ones at the first frame.
        CSampleRateConverter left(source, kLeftChannel, rate);
        std::unique_ptr<CSampleRateConverter> right;
        if (stereo)
            right = std::make_unique<CSampleRateConverter>(source, kRightChannel, rate);
        CSampleRateConverter* converters[2] = {&left, right.get()};
        RunConverters(converters, nullptr, frames, buffer, operation, 0, 500);
        // Both channels get the louder one's peak, so that they are scaled alike and the stereo
        // image stays in place.
        peak = std::max(left.GetPeak(), right ? right->GetPeak() : 0.0f);
    }
    operation.SetProgressText(LoadText(kConvertingRatePass2Text));
    CSampleRateConverter left(source, kLeftChannel, rate);
    left.SetGainFromPeak(peak);
    std::unique_ptr<CSampleRateConverter> right;
    if (stereo) {
        right = std::make_unique<CSampleRateConverter>(source, kRightChannel, rate);
        right->SetGainFromPeak(peak);
    }
    CSampleRateConverter* converters[2] = {&left, right.get()};
    RunConverters(converters, &result, frames, buffer, operation, 500, 500);
}

int64_t ScaleFrame(int64_t frame, uint32_t oldRate, uint32_t newRate)
{
    // Adding oldRate - 1 before the division rounds up to the next whole frame. From 44100 to
    // 48000, frame 1000 lies at 1088.44 and becomes 1089, while frame 0 stays 0.
    return static_cast<int64_t>((static_cast<double>(frame) * newRate + oldRate - 1.0) / oldRate);
}

void ConvertSampleFormat(CTavorinDocument& document, uint32_t sampleRate, uint32_t bitDepth)
{
    if (sampleRate < NSEngine::kMinSourceRate || sampleRate > NSEngine::kMaxSampleRate)
        ThrowWrongCall("sample rate out of range");
    const CABCWaveSample& source = *document.GetWaveSample();
    const uint32_t oldRate = source.GetSampleRate();
    const int32_t frames = ScaledFrameCount(source, sampleRate);

    RunStoppable(u"Convert Sample Format", [&](NSTrasko::IProgressReporter& operation) {
        operation.SetProgressText(LoadText(kConvertingRatePass1Text));
        // Any depth other than 24 gives a 16-bit result.
        TSampleHolder result(CABCWaveSample::Create(sampleRate, frames, source.IsStereo(), bitDepth == 24 ? 24 : 16));
        CopyLoop(source, *result, ScaleLoopFrame(source.GetLoopStart(), oldRate, sampleRate),
                 ScaleLoopFrame(source.GetLoopEnd(), oldRate, sampleRate));
        TSliceHolder sequence = CreateSequence(document, *result);
        if (oldRate == sampleRate)
            ConvertDepth(source, *result, operation);
        else
            ConvertSampleRate(source, *result, operation);

        const CSliceSequence& slices = *document.GetSliceSequence();
        // The test on frames protects the clamp below, whose upper bound would be -1 for an empty
        // result.
        for (auto it = slices.Begin(); it != slices.End() && frames > 0; ++it) {
            CSlice slice = *it;
            // Rounding up can reach one frame past the end: going from 44100 to 22050, 1000 frames
            // become 500 and a slice at 999 scales to 500, which is clamped to 499. Lowering the
            // rate can also bring two slices onto the same frame.
            const int64_t position = ScaleFrame(slice.GetPosition(), oldRate, sampleRate);
            slice.SetPosition(static_cast<int32_t>(std::clamp<int64_t>(position, 0, frames - 1)));
            // The old length belongs to the old rate, so it is not carried over.
            slice.SetLength(1);
            sequence->InsertSlice(slice);
        }
        // Sample and slices are committed together, because the new positions fit only the new
        // sample.
        CommitAndComplete(operation, [&](NSEngine::CWorkStop* stop) {
            CommitWaveSampleAndSliceSequenceChange(document, result, sequence, LoadText(kConvertSampleFormat), stop);
        });
    });
}

// ---- Crop Loop

void CropLoop(CTavorinDocument& document)
{
    const CABCWaveSample& source = *document.GetWaveSample();
    const uint32_t left = source.GetLoopStart();
    const uint32_t right = source.GetLoopEnd();
    // The locators come from files and edits: refuse an empty or outside range.
    if (left >= right || right > static_cast<uint32_t>(FrameCount(source)))
        return;
    // Both casts are in range, as the check above has bounded the locators by the 32-bit signed
    // frame count.
    const auto first = static_cast<int32_t>(left);
    const auto length = static_cast<int32_t>(right - left);

    RunStoppable(u"Crop Loop", [&](NSTrasko::IProgressReporter& operation) {
        operation.SetProgressText(LoadText(kCroppingText));
        TSampleHolder result = CreateResult(source, length, source.IsStereo(), source.GetBitDepth());
        // The loop is set here even if the source had none set, and it spans the entire new
        // sample, its end being exclusive.
        result->SetLoop(source.GetLoopMode(), 0, static_cast<uint32_t>(length));
        TSliceHolder sequence = CreateSequence(document, *result);
        std::vector<int32_t> buffer(BufferFrames(length));
        for (int32_t done = 0; done < length;) {
            NextBlock(operation, Progress(done, 1000, length));
            const int32_t n = std::min(kBlockFrames, length - done);
            for (int32_t channel = 1; channel <= ChannelCount(source); ++channel) {
                source.ReadInt24Run(first + done, n, buffer.data(), channel);
                result->WriteInt24Run(done, n, buffer.data(), channel);
            }
            done += n;
        }
        const CSliceSequence& slices = *document.GetSliceSequence();
        // Slices outside the loop are dropped and the others, active or not, move with the cut.
        // For a loop from 1000 to 5000, a slice at 1200 goes to 200 and one at 5000 is dropped.
        for (auto it = slices.Begin(); it != slices.End(); ++it) {
            const int32_t position = it->GetPosition();
            if (position < first || position >= first + length)
                continue;
            CSlice slice = *it;
            slice.SetPosition(position - first);
            sequence->InsertSlice(slice);
        }
        CommitAndComplete(operation, [&](NSEngine::CWorkStop* stop) {
            CommitWaveSampleAndSliceSequenceChange(document, result, sequence, LoadText(kCropLoop), stop);
        });
    });
}

// ---- Remove DC

void RemoveDCRange(const CABCWaveSample& source, CABCWaveSample& destination, int32_t start, int32_t count,
                   NSTrasko::IProgressReporter& operation)
{
    if (count <= 0)
        return;
    const uint32_t rate = source.GetSampleRate();
    // A one-pole low-pass at 10 Hz follows the DC offset.
    const float c = std::exp(kDCCutoffHz / static_cast<float>(rate) * kMinusTwoPi);
    // At 44100 Hz c is about 0.9986, so each frame moves the estimate by only 0.14 percent of its
    // distance to the input.
    const float oneMinusC = 1.0f - c;
    const int32_t channels = ChannelCount(source);
    std::vector<float> buffer(BufferFrames(count));
    // One estimate per channel, carried from block to block. Starting it afresh in each block
    // would put a jump at every block edge.
    float state[2] = {0.0f, 0.0f};

    // Warm the estimate up backwards over the first half second, so the output starts settled.
    const auto halfSecond = static_cast<int64_t>(static_cast<float>(uint64_t{rate} * 5) / 10.0f);
    // Half a second is 22050 frames at 44100 Hz, or the whole range if that is shorter.
    const auto warmUp = static_cast<int32_t>(std::min<int64_t>(halfSecond, count));
    // Blocks and frames are both taken from last to first, so the estimate ends at the first
    // frame, where the forward pass picks it up. Starting from 0 instead would let the offset
    // through at first and fade it out slowly.
    for (int32_t blockEnd = warmUp; blockEnd > 0;) {
        const int32_t n = std::min(kBlockFrames, blockEnd);
        blockEnd -= n;
        for (int32_t channel = 1; channel <= channels; ++channel) {
            source.ReadFloatRun(start + blockEnd, n, buffer.data(), channel);
            float s = state[channel - 1];
            for (int32_t i = n - 1; i >= 0; --i)
                s = oneMinusC * buffer[i] + c * s;
            state[channel - 1] = s;
        }
    }

    operation.SetProgressText(LoadText(kRemovingDCText));
    const int32_t end = start + count;
    for (int32_t position = start; position < end;) {
        NextBlock(operation, Progress(position - start, 1000, count));
        const int32_t n = std::min(kBlockFrames, end - position);
        for (int32_t channel = 1; channel <= channels; ++channel) {
            source.ReadFloatRun(position, n, buffer.data(), channel);
            float s = state[channel - 1];
            for (int32_t i = 0; i < n; ++i) {
                const float x = buffer[i];
                // The estimate is updated first and then subtracted. With a constant input of 0.1
                // and a settled estimate of 0.1, the output is 0.
                s = x * oneMinusC + c * s;
                buffer[i] = x - s;
            }
            state[channel - 1] = s;
            destination.WriteFloatRun(position, n, buffer.data(), channel);
        }
        position += n;
    }
}

void RemoveDC(CTavorinDocument& document)
{
    const CABCWaveSample& source = *document.GetWaveSample();
    const int32_t frames = FrameCount(source);

    RunStoppable(u"Remove DC", [&](NSTrasko::IProgressReporter& operation) {
        operation.SetProgressText(LoadText(kRemovingDCText));
        TSampleHolder result = CreateResult(source, frames, source.IsStereo(), source.GetBitDepth());
        CopyLoop(source, *result);
        // The file is treated as one range, so the estimate runs through slice borders without a
        // break.
        RemoveDCRange(source, *result, 0, frames, operation);
        CommitAndComplete(operation, [&](NSEngine::CWorkStop* stop) {
            CommitWaveSampleChange(document, result, LoadText(kRemoveDC), stop);
        });
    });
}

} // namespace NSTavorin::NSDocumentUndoableAK
