/*
 * Checks the operations that replace a document's whole sample: normalizing, mono mixing, format
 * conversion, cropping and DC removal. Tests build a synthetic sample, open it with chosen
 * locators and slices, run one operation and read the new sample back on the 24-bit scale. The
 * later tests put one shared list of operations through undo and redo, stops at each block, the
 * progress window's timing and stops during the commit. An operation builds its result apart from
 * the document and exchanges it at the commit, so a stop before that point must leave sample,
 * slices and undo list untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/commands/SampleProcessing.h"
#include "document/dsp/CSampleRateConverter.h"
#include "document/tests/DocumentTestSupport.h"
#include "framework/tests/FakeLengthyOperationUI.h"

namespace {

using namespace NSDocumentTest;
using namespace NSTavorin;
namespace Undoable = NSTavorin::NSDocumentUndoableAK;

constexpr double kPi = 3.14159265358979323846;
// The answers a test sets in advance for Normalize's question; the one set decides whether it
// treats the file as one piece, goes slice by slice or does nothing.
constexpr uint32_t kWholeFile = 33;
constexpr uint32_t kEachSlice = 34;
constexpr uint32_t kCancel = 35;
// Alerts are recognized by these IDs in the list of shown alerts: first the question, and then
// possibly the notice that there is nothing to do.
const NSTrasko::TResourceID kQuestion = NSTrasko::AlertResourceID(129, 2600);
const NSTrasko::TResourceID kAlreadyNormalized = NSTrasko::AlertResourceID(129, 2610);

using TFrameFunction = std::function<float(int32_t channel, int32_t frame)>;

// Builds a sample by asking the function for each frame of each channel, with channels counted
// from 1. One buffer serves both channels, since each pass overwrites it completely. The caller
// owns the result.
std::unique_ptr<CABCWaveSample> MakeSample(int32_t frames, bool stereo, uint32_t depth, const TFrameFunction& value,
                                           uint32_t rate = 44100)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(rate, frames, stereo, depth));
    std::vector<float> run(static_cast<size_t>(frames));
    for (int32_t channel = 1; channel <= (stereo ? 2 : 1); ++channel) {
        for (int32_t i = 0; i < frames; ++i)
            run[i] = value(channel, i);
        sample->WriteFloatRun(0, frames, run.data(), channel);
    }
    // The loop spans the whole sample, so the locators start at 0 and the frame count unless a
    // test sets its own loop before opening the document.
    sample->SetLoop(2, 0, static_cast<uint32_t>(frames));
    return sample;
}

// Gives a sine that is the same on both channels, shifted by a constant offset. Its rate must
// match the one given to MakeSample, or the pitch is off. The parameters are captured by value
// because the returned function outlives this call.
TFrameFunction Sine(double hz, double amplitude, double offset = 0.0, uint32_t rate = 44100)
{
    return [=](int32_t, int32_t i) {
        return static_cast<float>(offset + amplitude * std::sin(2.0 * kPi * hz * i / rate));
    };
}

// Reads at 24 bits whatever the sample's own depth, so results of different depths compare on one
// scale. A 16-bit value arrives multiplied by 256: full scale 32767 reads as 32767 * 256 =
// 8388352.
std::vector<int32_t> Channel(const CABCWaveSample& sample, int32_t channel)
{
    std::vector<int32_t> values(static_cast<size_t>(sample.GetFrameCount()));
    sample.ReadInt24Run(0, sample.GetFrameCount(), values.data(), channel);
    return values;
}

// Searches from first up to but not including end, with end cut to the size, so the defaults cover
// everything. An empty range gives 0.
int32_t LargestMagnitude(const std::vector<int32_t>& values, size_t first = 0, size_t end = SIZE_MAX)
{
    int32_t largest = 0;
    for (size_t i = first; i < std::min(end, values.size()); ++i)
        largest = std::max(largest, std::abs(values[i]));
    return largest;
}

// Adds the texts the operations look up, a way to open a document with exact slices, and readers
// that go through the document each time, because an operation replaces both sample and slice
// sequence.
class SampleProcessing : public CDocumentFixture
{
protected:
    SampleProcessing()
    {
        // Registered before an operation runs, because step names, window titles and progress
        // texts are compared with these strings.
        const TText texts[] = {
            {1000, u"Extracting channel\u2026"},
            {1001, u"Mixing channels\u2026"},
            {1010, u"Normalizing (searching peak)\u2026"},
            {1011, u"Normalizing (changing gain)\u2026"},
            {1020, u"Converting sample rate (Pass 1)\u2026"},
            {1021, u"Converting sample rate (Pass 2)\u2026"},
            {1030, u"Cropping sample\u2026"},
            {1040, u"Removing DC\u2026"},
            {4000, u"Normalize"},
            {4001, u"Convert to Mono"},
            {4002, u"Convert Sample Format"},
            {4003, u"Crop Loop"},
            {4004, u"Remove DC"},
        };
        for (const TText& text : texts)
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
    }

    // A document over the sample whose slices are exactly these, at sensitivity 50.
    CTavorinDocument& OpenWithSlices(std::unique_ptr<CABCWaveSample> sample, const std::vector<CSlice>& slices)
    {
        // The document comes first because the sequence has to refer to the sample the document
        // now holds. The sequence is put in directly, not through a command, so the undo list
        // stays empty for the test.
        CTavorinDocument& document = Open(std::move(sample));
        auto sequence = std::make_unique<CSliceSequence>(document.GetWaveSample());
        for (const CSlice& slice : slices)
            sequence->InsertSlice(slice);
        sequence->SetSensitivity(50);
        sequence->SetGateSensitivity(300);
        document.SwapSliceSequence(sequence);
        // Setup notifications are delivered and then cleared, so the listener counts from the
        // test's own actions on.
        document.NotifyListeners();
        fListener.Clear();
        return document;
    }
    std::vector<CSlice> Slices()
    {
        // Returns copies, so a list taken before an operation can still be compared after the
        // sequence has been replaced.
        const CSliceSequence& sequence = *Doc().GetSliceSequence();
        return {sequence.Begin(), sequence.End()};
    }
    // Fetched anew on each call. A reference kept across an operation would refer to the sample
    // from before it.
    const CABCWaveSample& Sample() { return *Doc().GetWaveSample(); }
    bool Alerted(const NSTrasko::TResourceID& id)
    {
        // Looks through everything shown so far, not just the alerts of the latest operation.
        const auto& alerts = fServices.GetShownAlerts();
        return std::find(alerts.begin(), alerts.end(), id) != alerts.end();
    }
};

// ---- Normalize

TEST_F(SampleProcessing, NormalizeWholeFile)
{
    struct Case
    {
        const char* fWhat;
        uint32_t fDepth;
        float fPeak;
        bool fStep;
        int32_t fExpectedLargest; // on the 24-bit scale
    };
    // The rows cover three outcomes. A peak of 0.99995 ends with the notice and no step. A peak of
    // 0.5 is raised to the largest 16-bit value. Silence has no peak to scale by, yet is committed
    // as a step with its frames unchanged.
    const Case cases[] = {
        {"a peak of 0.99995 is already normalized", 24, 0.99995f, false, 0},
        {"a peak of 0.5 ends just under full scale", 16, 0.5f, true, 32767 * 256},
        {"silence is copied and still a step", 16, 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        const float peak = c.fPeak;
        // The peak is a single negative frame on the second channel, while the other frames reach
        // at most 99 / 200 of it. A search that ignored the sign or the second channel would find
        // too small a peak and drive this frame over full scale.
        CTavorinDocument& document = Open(MakeSample(30000, true, c.fDepth, [peak](int32_t channel, int32_t i) {
            return i == 1234 && channel == 2 ? -peak : (i % 100) * peak / 200.0f;
        }));
        const TDocumentState before(document);
        // Shown alerts pile up over the rows, so the count before the run marks where this row's
        // alerts begin.
        const size_t alertsBefore = fServices.GetShownAlerts().size();
        fServices.SetAlertAnswer(kWholeFile);
        Undoable::Normalize(document);
        EXPECT_EQ(document.CanUndo(), c.fStep);
        const std::vector<NSTrasko::TResourceID> expectedAlerts =
            c.fStep ? std::vector{kQuestion} : std::vector{kQuestion, kAlreadyNormalized};
        EXPECT_EQ(std::vector(fServices.GetShownAlerts().begin() + alertsBefore, fServices.GetShownAlerts().end()),
                  expectedAlerts);
        // The host's suspension has to be balanced on both paths, with and without a step.
        EXPECT_EQ(fHost.fSuspendDepth, 0);
        EXPECT_TRUE(fServices.GetLastRecord().fClosed);
        if (!c.fStep) {
            EXPECT_EQ(TDocumentState(document), before);
            continue;
        }
        EXPECT_EQ(document.GetUndoStepName(), u"Normalize");
        EXPECT_EQ(fServices.GetLastRecord().fTitle, u"Normalize");
        EXPECT_EQ(LargestMagnitude(Channel(Sample(), 2)), c.fExpectedLargest);
        if (peak == 0.0f) {
            EXPECT_EQ(TDocumentState(document).fFrames, before.fFrames);
        }
    }
}

TEST_F(SampleProcessing, NormalizeGainIsJustUnderFullScale)
{
    // 0.5 x (2 - 1/65536) = 1 - 0.5/65536
    std::vector<float> run = {0.5f, -0.25f, 0.125f};
    // An empty run has a peak of 0, the same as silence.
    EXPECT_EQ(Undoable::FindPeak(run.data(), 3), 0.5f);
    EXPECT_EQ(Undoable::FindPeak(run.data(), 0), 0.0f);
    // The gain for a peak of 0.5 is 2 - 1/65536, so -0.25 becomes -0.5 + 0.25/65536. These results
    // are exact in float, which is why they are compared without a tolerance.
    Undoable::ApplyNormalizeGain(run.data(), 3, 0.5f);
    EXPECT_EQ(run[0], 1.0f - 0.5f / 65536.0f);
    EXPECT_EQ(run[1], -0.5f + 0.25f / 65536.0f);
    // At a peak of 16383/16384 the frames are left as they are: 0.1 comes back bit for bit.
    std::vector<float> loud = {16383.0f / 16384.0f, 0.1f};
    Undoable::ApplyNormalizeGain(loud.data(), 2, loud[0]);
    EXPECT_EQ(loud[1], 0.1f);
}

// Cancelling the question ends the command quietly. The missing notice shows that it did not go on
// to look for a peak and report on it.
TEST_F(SampleProcessing, NormalizeCancelledDoesNothing)
{
    CTavorinDocument& document = Open(MakeSample(1000, false, 16, Sine(1000.0, 0.25)));
    fServices.SetAlertAnswer(kCancel);
    Undoable::Normalize(document);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(Alerted(kAlreadyNormalized));
}

TEST_F(SampleProcessing, NormalizeEachSliceScalesEveryActiveSliceOnItsOwn)
{
    // Four stretches of 10000 frames at peaks 0.25, 0.5, 0.125 and 0.1; active slices at 10000
    // and 30000; a muted slice at 20000 and a hidden one at 35000 do not split.
    const float peaks[] = {0.25f, 0.5f, 0.125f, 0.1f};
    // Each stretch has one frame that is not zero, at its middle, so the gain a segment received
    // can be read directly from frames 5000, 15000, 25000 and 35000.
    auto value = [&peaks](int32_t, int32_t i) { return i % 10000 == 5000 ? peaks[i / 10000] : 0.0f; };
    CTavorinDocument& document =
        OpenWithSlices(MakeSample(40000, false, 24, value), {CSlice(10000, 30000), CSlice(20000, 30000, CSlice::kMuted),
                                                             CSlice(30000, 30000), CSlice(35000, 1)});
    // The requester is called whenever the operation asks about a stop. It always answers no and
    // serves here to observe that the host is suspended at each of those moments.
    bool suspended = true;
    fServices.SetStopRequester([&] {
        suspended = suspended && fHost.fSuspendDepth > 0;
        return false;
    });
    fServices.SetAlertAnswer(kEachSlice);
    Undoable::Normalize(document);
    EXPECT_TRUE(suspended);
    ASSERT_EQ(document.GetUndoStepName(), u"Normalize");
    // The segments are 0 to 10000, 10000 to 30000 and 30000 to the end. The middle one holds the
    // peaks 0.5 and 0.125 and gets one gain of about 2, so frame 25000 ends at 0.25 and not at
    // full scale. The outer peaks 0.25 and 0.1 are each raised to full scale.
    const std::vector<int32_t> frames = Channel(Sample(), 1);
    const double fullScale = 8388607.0;
    EXPECT_NEAR(frames[5000] / fullScale, 1.0, 1e-4);
    EXPECT_NEAR(frames[15000] / fullScale, 1.0, 1e-4);
    EXPECT_NEAR(frames[25000] / fullScale, 0.25, 1e-4);
    EXPECT_NEAR(frames[35000] / fullScale, 1.0, 1e-4);
    // Three segments: progress starts them at 0, 333 and 666.
    const std::vector<uint32_t>& progress = fServices.GetLastRecord().fProgress;
    EXPECT_NE(std::find(progress.begin(), progress.end(), 333u), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), 666u), progress.end());
    // The last report is the full bar, although three equal shares of 333 add up to just 999.
    EXPECT_EQ(progress.back(), 1000u);
}

TEST_F(SampleProcessing, NormalizeEachSliceWithoutLeadingOrActiveSlices)
{
    struct Case
    {
        std::vector<CSlice> fSlices;
        std::vector<uint32_t> fSegmentStarts;
    };
    // With a slice at frame 0 there is no stretch before it, which leaves two segments starting at
    // 0 and 500 thousandths. In the second row one slice is muted and the other, at level 1, is
    // hidden, so a single segment covers the file.
    const Case cases[] = {
        {{CSlice(0, 30000), CSlice(20000, 30000)}, {0, 500}},        // no segment before frame 0
        {{CSlice(0, 30000, CSlice::kMuted), CSlice(20000, 1)}, {0}}, // none active: whole file
    };
    for (const Case& c : cases) {
        CTavorinDocument& document = OpenWithSlices(MakeSample(40000, false, 16, Sine(100.0, 0.3)), c.fSlices);
        fServices.SetAlertAnswer(kEachSlice);
        Undoable::Normalize(document);
        EXPECT_TRUE(document.CanUndo());
        std::vector<uint32_t> starts;
        // Keeps the reports of 0 and 500, dropping the full bar and immediate repeats.
        for (uint32_t p : fServices.GetLastRecord().fProgress)
            if (p % 500 == 0 && p != 1000 && (starts.empty() || starts.back() != p))
                starts.push_back(p);
        // Each segment reports its start and its midpoint: keep the starts.
        std::vector<uint32_t> segmentStarts;
        // In the row with one segment, 500 is its midpoint and not a start, so it is filtered out
        // here.
        for (size_t i = 0; i < starts.size(); i += 1)
            if (std::find(c.fSegmentStarts.begin(), c.fSegmentStarts.end(), starts[i]) != c.fSegmentStarts.end())
                segmentStarts.push_back(starts[i]);
        EXPECT_EQ(segmentStarts, c.fSegmentStarts);
        // Each segment contains many periods of the sine, so each has the peak 0.3 and is raised
        // to the largest 16-bit value.
        EXPECT_EQ(LargestMagnitude(Channel(Sample(), 1)), 32767 * 256);
    }
}

// ---- Convert to Mono

TEST_F(SampleProcessing, ConvertToMonoTakesOneChannelOrTheTruncatedMean)
{
    // The pairs show that the mean is cut toward zero: -1 / 2 gives 0, -3 / 2 gives -1 and 13 / 2
    // gives 6. The last pair adds up to more than 24 bits can hold, so the sum must not be clipped
    // before it is halved.
    const int32_t left[] = {1000, -3, 5, 8388607};
    const int32_t right[] = {-1001, 0, 8, 8388607};
    struct Case
    {
        uint32_t fChoice;
        std::vector<int32_t> fExpected;
    };
    const Case cases[] = {
        {Undoable::kMonoLeft, {1000, -3, 5, 8388607}},
        {Undoable::kMonoRight, {-1001, 0, 8, 8388607}},
        {Undoable::kMonoMix, {0, -1, 6, 8388607}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 4, true, 24));
        sample->WriteInt24Run(0, 4, left, 1);
        sample->WriteInt24Run(0, 4, right, 2);
        sample->SetLoop(1, 1, 3);
        CTavorinDocument& document = OpenWithSlices(std::move(sample), {CSlice(0, 30000), CSlice(2, 30000)});
        // Mixing does not move frames, so slices and locators must come through unchanged. The
        // copy is taken before the sequence is replaced.
        const std::vector<CSlice> slices = Slices();
        Undoable::ConvertToMono(document, c.fChoice);
        EXPECT_EQ(document.GetUndoStepName(), u"Convert to Mono");
        EXPECT_FALSE(Sample().IsStereo());
        EXPECT_EQ(Sample().GetBitDepth(), 24u);
        EXPECT_EQ(Channel(Sample(), 1), c.fExpected) << c.fChoice;
        EXPECT_EQ(document.GetLeftLocator(), 1u);
        EXPECT_EQ(document.GetRightLocator(), 3u);
        EXPECT_EQ(Slices(), slices);
        EXPECT_EQ(fServices.GetLastRecord().fText,
                  c.fChoice == Undoable::kMonoMix ? u"Mixing channels\u2026" : u"Extracting channel\u2026");
    }
    // A mono sample is refused with an exception, not ignored, and the refusal comes before a step
    // is made.
    CTavorinDocument& mono = Open(MakeSample(100, false, 16, Sine(1000.0, 0.5)));
    EXPECT_THROW(Undoable::ConvertToMono(mono, Undoable::kMonoMix), NSCorvel::XIllegalCallSequence);
    EXPECT_FALSE(mono.CanUndo());
}

// ---- Convert Sample Format

TEST_F(SampleProcessing, ScaleFrameIsTheCeilingAtTheNewRate)
{
    // The result is frame * new rate / old rate, rounded up: frame 1 at 1.09 becomes 2, and frame
    // 44099 at 47998.9 becomes 47999. In 96000 * 44100 the product exceeds a signed 32-bit
    // integer, so it has to be formed in a wider type.
    EXPECT_EQ(Undoable::ScaleFrame(44100, 44100, 48000), 48000);
    EXPECT_EQ(Undoable::ScaleFrame(1, 44100, 48000), 2);
    EXPECT_EQ(Undoable::ScaleFrame(44099, 44100, 48000), 47999);
    EXPECT_EQ(Undoable::ScaleFrame(0, 44100, 48000), 0);
    EXPECT_EQ(Undoable::ScaleFrame(96000, 96000, 44100), 44100);
    EXPECT_EQ(Undoable::ScaleFrame(3, 96000, 44100), 2);
}

TEST_F(SampleProcessing, ConvertSampleFormatMovesFramesLoopAndSlices)
{
    auto sample = MakeSample(44100, true, 16, Sine(1000.0, 0.5));
    // Both locators scale without a remainder: 4410 * 48000 / 44100 is 4800, and the end at 44100
    // becomes 48000, the new frame count.
    sample->SetLoop(2, 4410, 44100);
    // Carries two properties at once, muted and selected, to show that a moved slice keeps its
    // state as well as getting a new position.
    CSlice muted(20000, 30000, CSlice::kMuted);
    muted.SetSelected(true);
    CTavorinDocument& document =
        OpenWithSlices(std::move(sample), {CSlice(1, 30000), muted, CSlice(44099, 30000, CSlice::kLocked)});
    Undoable::ConvertSampleFormat(document, 48000, 16);
    ASSERT_EQ(document.GetUndoStepName(), u"Convert Sample Format");
    EXPECT_EQ(Sample().GetSampleRate(), 48000u);
    EXPECT_EQ(Sample().GetFrameCount(), 48000);
    EXPECT_EQ(Sample().GetBitDepth(), 16u);
    EXPECT_EQ(document.GetLeftLocator(), 4800u);
    EXPECT_EQ(document.GetRightLocator(), 48000u);
    EXPECT_EQ(document.GetSensitivity(), 50);
    EXPECT_EQ(document.GetGateSensitivity(), 300);
    const std::vector<CSlice> slices = Slices();
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].GetPosition(), 2);
    EXPECT_EQ(slices[1].GetPosition(), 21769); // ceiling of 21768.7
    EXPECT_TRUE(slices[1].IsMuted() && slices[1].IsSelected());
    EXPECT_EQ(slices[2].GetPosition(), 47999);
    EXPECT_TRUE(slices[2].IsLocked());
    // The new sequence must refer to the new sample; one still tied to the old sample would
    // describe frames the document no longer has.
    EXPECT_EQ(Doc().GetSliceSequence()->GetWaveSample(), &Sample());
    // The sine keeps its frequency and is scaled to full scale on both channels.
    for (int32_t channel = 1; channel <= 2; ++channel) {
        const std::vector<int32_t> frames = Channel(Sample(), channel);
        EXPECT_EQ(LargestMagnitude(frames), 32767 * 256);
        // Counts sign changes to measure the pitch. A 1000 Hz sine changes sign 2000 times a
        // second, and 47040 of 48000 frames are 0.98 s, so about 1960 are due. The 480 frames at
        // each end are left out.
        int32_t crossings = 0;
        for (size_t i = 481; i < 48000 - 480; ++i)
            crossings += (frames[i - 1] < 0) != (frames[i] < 0);
        EXPECT_NEAR(crossings, 2000 * 47040 / 48000.0, 2.0);
    }
    EXPECT_EQ(fServices.GetLastRecord().fText, u"Converting sample rate (Pass 2)\u2026");
}

// Without a rate change the frames are just requantized: the level is not raised, unlike in a real
// rate conversion, and the first pass is the last one reported.
TEST_F(SampleProcessing, ConvertSampleFormatAtTheSameRateOnlyChangesTheDepth)
{
    CTavorinDocument& document = Open(MakeSample(5000, false, 16, Sine(440.0, 0.7)));
    const std::vector<int32_t> before = Channel(Sample(), 1);
    Undoable::ConvertSampleFormat(document, 44100, 24);
    ASSERT_TRUE(document.CanUndo());
    EXPECT_EQ(Sample().GetBitDepth(), 24u);
    EXPECT_EQ(Sample().GetFrameCount(), 5000);
    const std::vector<int32_t> after = Channel(Sample(), 1);
    for (size_t i = 0; i < before.size(); ++i) {
        // The 16-bit value sits in the upper bits, so dividing by 256 is exact. It is then scaled
        // to the 24-bit range and rounded half away from zero: 16384 is 0.5 of full scale, giving
        // 4194303.5 and so 4194304.
        const double scaled = before[i] / 256 / 32768.0 * 8388607.0;
        ASSERT_EQ(after[i], static_cast<int32_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5)) << i;
    }
    EXPECT_EQ(fServices.GetLastRecord().fText, u"Converting sample rate (Pass 1)\u2026");
}

// The raise after a rate conversion stops at a factor of ten: a sine at 0.05 ends near 0.5, not at
// full scale.
TEST_F(SampleProcessing, ConvertSampleFormatRaisesQuietMaterialTenfold)
{
    auto sample = MakeSample(20000, false, 24, Sine(1000.0, 0.05));
    // Converts the channel separately to learn its peak at the new rate, which need not equal the
    // original's. The converter reads from the sample, so this has to be finished before the
    // sample is moved into the document.
    Undoable::CSampleRateConverter measure(*sample, 1, 48000);
    std::vector<float> converted(Undoable::ScaleFrame(20000, 44100, 48000));
    measure.Read(converted.data(), static_cast<int32_t>(converted.size()));
    float peak = 0.0f;
    for (float v : converted)
        peak = std::max(peak, std::fabs(v));
    CTavorinDocument& document = Open(std::move(sample));
    Undoable::ConvertSampleFormat(document, 48000, 24);
    EXPECT_NEAR(LargestMagnitude(Channel(Sample(), 1)) / 8388607.0, 10.0 * peak, 1e-6);
}

// Both a rate of 0 and one of 2000000 are refused with an exception before a step is made.
TEST_F(SampleProcessing, ConvertSampleFormatRefusesRatesNoLoopHas)
{
    CTavorinDocument& document = Open(MakeSample(100, false, 16, Sine(1000.0, 0.5)));
    EXPECT_THROW(Undoable::ConvertSampleFormat(document, 0, 16), NSCorvel::XIllegalCallSequence);
    EXPECT_THROW(Undoable::ConvertSampleFormat(document, 2000000, 16), NSCorvel::XIllegalCallSequence);
    EXPECT_FALSE(document.CanUndo());
}

// ---- Crop Loop

TEST_F(SampleProcessing, CropLoopKeepsTheFramesAndSlicesBetweenTheLocators)
{
    // The channels follow different patterns, so frames taken from the wrong channel or the wrong
    // offset do not match.
    auto sample = MakeSample(8000, true, 24, [](int32_t channel, int32_t i) { return (i * channel % 977) / 1000.0f; });
    sample->SetLoop(2, 1000, 5000);
    CSlice first(1000, 20000, CSlice::kLocked);
    first.SetSelected(true);
    CTavorinDocument& document =
        OpenWithSlices(std::move(sample), {CSlice(0, 30000), first, CSlice(3000, 100), CSlice(5000, 30000)});
    // Copied before the crop, because afterwards the document holds a different sample.
    const std::vector<int32_t> left = Channel(Sample(), 1);
    const std::vector<int32_t> right = Channel(Sample(), 2);
    Undoable::CropLoop(document);
    ASSERT_EQ(document.GetUndoStepName(), u"Crop Loop");
    EXPECT_EQ(Sample().GetFrameCount(), 4000);
    EXPECT_EQ(document.GetLeftLocator(), 0u);
    EXPECT_EQ(document.GetRightLocator(), 4000u);
    EXPECT_EQ(Sample().GetLoopMode(), 2u);
    EXPECT_EQ(Channel(Sample(), 1), std::vector<int32_t>(left.begin() + 1000, left.begin() + 5000));
    EXPECT_EQ(Channel(Sample(), 2), std::vector<int32_t>(right.begin() + 1000, right.begin() + 5000));
    // Slices from the left locator up to but not including the right one are kept and moved back
    // by 1000: 1000 becomes 0 and 3000 becomes 2000. The slices at 0 and 5000 are dropped. Level,
    // lock and selection travel along.
    const std::vector<CSlice> slices = Slices();
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].GetPosition(), 0);
    EXPECT_TRUE(slices[0].IsLocked() && slices[0].IsSelected());
    EXPECT_EQ(slices[0].GetLevel(), 20000);
    EXPECT_EQ(slices[1].GetPosition(), 2000);
    EXPECT_EQ(slices[1].GetLevel(), 100);
}

TEST_F(SampleProcessing, CropLoopRefusesLocatorsOutsideTheSample)
{
    // An empty range, a reversed one, and one that ends a single frame behind the sample's 8000.
    // Each is ignored without an exception or a step.
    const std::pair<uint32_t, uint32_t> loops[] = {{5000, 5000}, {6000, 5000}, {100, 8001}};
    for (const auto& [left, right] : loops) {
        auto sample = MakeSample(8000, false, 16, Sine(1000.0, 0.5));
        sample->SetLoop(2, left, right);
        CTavorinDocument& document = Open(std::move(sample));
        Undoable::CropLoop(document);
        EXPECT_FALSE(document.CanUndo()) << left << ".." << right;
        EXPECT_EQ(Sample().GetFrameCount(), 8000);
    }
}

// ---- Remove DC

TEST_F(SampleProcessing, RemoveDCTakesTheOffsetAwayFromTheFirstFrame)
{
    struct Case
    {
        const char* fWhat;
        double fAmplitude;
        double fStartTolerance; // what the 10 Hz estimate lets through of the sine
    };
    // The amplitude of 0 leaves a plain constant of 0.1. The sine gets a wider tolerance, as a
    // little of it leaks into the offset estimate and is subtracted along with the offset.
    const Case cases[] = {{"a constant offset", 0.0, 0.0001}, {"a sine on an offset", 0.3, 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        CTavorinDocument& document = Open(MakeSample(44100, true, 24, Sine(1000.0, c.fAmplitude, 0.1)));
        Undoable::RemoveDC(document);
        ASSERT_EQ(document.GetUndoStepName(), u"Remove DC");
        for (int32_t channel = 1; channel <= 2; ++channel) {
            const std::vector<int32_t> frames = Channel(Sample(), channel);
            // Warmed up over the first 22050 frames: no start-up transient at 0.1.
            EXPECT_LT(std::abs(frames[0]) / 8388607.0, c.fStartTolerance);
            // The mean over the whole channel shows that the offset is gone throughout, not just
            // at the first frame.
            double sum = 0.0;
            for (int32_t v : frames)
                sum += v / 8388607.0;
            EXPECT_NEAR(sum / static_cast<double>(frames.size()), 0.0, 0.0005);
            // The sine itself must survive: its peak stays at the original amplitude, and nothing
            // sticks out where the filter starts.
            EXPECT_NEAR(LargestMagnitude(frames) / 8388607.0, c.fAmplitude, 2 * c.fStartTolerance);
        }
    }
}

// ---- Undo and stop, for every operation

struct TOperation
{
    // The name serves as the expected step name, the expected window title and the trace label.
    const char16_t* fName;
    // The answer is 0 for operations that put no question; the tests take any other value to mean
    // that exactly one alert is shown.
    uint32_t fAlertAnswer;
    std::function<void(CTavorinDocument&)> fRun;
};

// An operation added here runs through the four tests below. It has to change the samples those
// tests build and commit one step under its given name.
std::vector<TOperation> Operations()
{
    using D = CTavorinDocument;
    // Conversion appears with a higher rate, a lower rate and an unchanged one. The last picks
    // whichever depth the sample does not have, so that it changes something for both 16 and 24
    // bits.
    return {
        {u"Normalize", kWholeFile, [](D& d) { Undoable::Normalize(d); }},
        {u"Normalize", kEachSlice, [](D& d) { Undoable::Normalize(d); }},
        {u"Convert to Mono", 0, [](D& d) { Undoable::ConvertToMono(d, Undoable::kMonoMix); }},
        {u"Convert to Mono", 0, [](D& d) { Undoable::ConvertToMono(d, Undoable::kMonoRight); }},
        {u"Convert Sample Format", 0, [](D& d) { Undoable::ConvertSampleFormat(d, 48000, 24); }},
        {u"Convert Sample Format", 0, [](D& d) { Undoable::ConvertSampleFormat(d, 22050, 16); }},
        {u"Convert Sample Format", 0,
         [](D& d) { Undoable::ConvertSampleFormat(d, 44100, d.GetWaveSample()->GetBitDepth() == 24 ? 16 : 24); }},
        {u"Crop Loop", 0, [](D& d) { Undoable::CropLoop(d); }},
        {u"Remove DC", 0, [](D& d) { Undoable::RemoveDC(d); }},
    };
}

TEST_F(SampleProcessing, UndoRestoresTheOriginalExactlyAndRedoTheResult)
{
    for (uint32_t depth : {16u, 24u}) {
        for (const TOperation& operation : Operations()) {
            SCOPED_TRACE(
                std::string(operation.fName, operation.fName + std::char_traits<char16_t>::length(operation.fName)));
            auto sample = MakeLoopSample(1, true, depth);
            // The loop leaves out the first 1000 frames, so that Crop Loop has something to cut.
            sample->SetLoop(2, 1000, 80000);
            // Quiet enough that Normalize has work to do.
            const int32_t frames = sample->GetFrameCount();
            std::vector<float> run(static_cast<size_t>(frames));
            for (int32_t channel = 1; channel <= 2; ++channel) {
                sample->ReadFloatRun(0, frames, run.data(), channel);
                for (float& v : run)
                    v *= 0.5f;
                sample->WriteFloatRun(0, frames, run.data(), channel);
            }
            CTavorinDocument& document = Open(std::move(sample));
            const TDocumentState before(document);
            fServices.SetAlertAnswer(operation.fAlertAnswer);
            operation.fRun(document);
            ASSERT_EQ(document.GetUndoStepName(), operation.fName);
            const TDocumentState after(document);
            // Guards the comparisons below: if the operation changed nothing, a successful undo
            // would prove nothing.
            EXPECT_NE(after, before);
            document.Undo();
            EXPECT_EQ(TDocumentState(document), before);
            document.Redo();
            EXPECT_EQ(TDocumentState(document), after);
            // A second undo, after the redo, shows that the original survives being exchanged back
            // and forth.
            document.Undo();
            EXPECT_EQ(TDocumentState(document), before);
        }
    }
}

TEST_F(SampleProcessing, AStopAtAnyBlockLeavesTheDocumentAsItWas)
{
    // Two blocks of 1048576 frames, and one more after conversion to 48 kHz.
    constexpr int32_t kFrames = 0x100000 + 5000;
    // Suits every operation in the list: the peak of at most 0.35 leaves room to normalize, the
    // 0.05 is an offset to remove, and the frequency depends on the channel, so the two channels
    // differ.
    auto sample = MakeSample(kFrames, true, 16, [](int32_t channel, int32_t i) {
        return static_cast<float>(0.3 * std::sin(0.01 * i * channel) + 0.05);
    });
    // Cropping takes ten frames from each end, which still leaves more than one block.
    sample->SetLoop(2, 10, kFrames - 10);
    // One document for all: each operation is undone before the next.
    CTavorinDocument& document = OpenWithSlices(std::move(sample), {CSlice(0, 30000), CSlice(0x80000, 30000)});
    const TDocumentState before(document);
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(
            std::string(operation.fName, operation.fName + std::char_traits<char16_t>::length(operation.fName)));
        fServices.SetAlertAnswer(operation.fAlertAnswer);

        // How many blocks the whole operation asks about (its commit asks after the full bar).
        int32_t blocks = 0;
        // A first run that never stops counts the questions asked before the bar is full. It reads
        // the last progress value, so it relies on the record holding one by the first question.
        fServices.SetStopRequester([&] {
            if (fServices.GetLastRecord().fProgress.back() != 1000)
                ++blocks;
            return false;
        });
        operation.fRun(document);
        ASSERT_TRUE(document.CanUndo());
        // Brings the original back, so that the stopped runs below work on the same input.
        document.Undo();
        EXPECT_GE(blocks, 2);

        // The operations only read the document's sample: while it stays the same object and no
        // step is made, nothing changed; the full comparison follows once after all stops.
        const CABCWaveSample* current = document.GetWaveSample();
        const CSliceSequence* sequence = document.GetSliceSequence();
        // Repeats the operation once for each block counted, stopping one question later each
        // time, so each stop point before the commit is tried.
        for (int32_t stopAt = 1; stopAt <= blocks; ++stopAt) {
            int32_t asked = 0;
            fServices.SetStopRequester([&] { return ++asked == stopAt; });
            const size_t alerts = fServices.GetShownAlerts().size();
            operation.fRun(document);
            EXPECT_FALSE(document.CanUndo()) << "stopped at block " << stopAt;
            EXPECT_EQ(document.GetWaveSample(), current) << "stopped at block " << stopAt;
            EXPECT_EQ(document.GetSliceSequence(), sequence) << "stopped at block " << stopAt;
            // After the stop no further question may be asked, which shows that the operation
            // ended there and did not carry on with other blocks.
            EXPECT_EQ(asked, stopAt);
            EXPECT_TRUE(fServices.GetLastRecord().fClosed);
            // Only Normalize's question; no alert about the stop or about nothing to do.
            EXPECT_EQ(fServices.GetShownAlerts().size(), alerts + (operation.fAlertAnswer != 0 ? 1 : 0));
            EXPECT_EQ(fHost.fSuspendDepth, 0);
        }
        EXPECT_EQ(TDocumentState(document), before);
        // The requester refers to a counter that no longer exists here, so it is taken out before
        // it could be called again.
        fServices.SetStopRequester({});
    }
}

// The program's own operation behind the interface the processes use; it notes which calls of the
// process it is in, so that every other look at its clock is a step served without a report.
class CObservedOperation final : public NSTrasko::IProgressReporter
{
public:
    // The clock is passed on to the real operation, so the test decides how time advances and
    // learns of each look at it.
    CObservedOperation(const std::u16string& title, bool stopEnabled, CTavorinLengthyOperation::TClock clock)
        : fOperation(title, stopEnabled, std::move(clock))
    {}
    void SetProgressText(const std::u16string& text) override
    {
        Reporting([&] { fOperation.SetProgressText(text); });
    }
    void SetProgress(uint32_t thousandths) override
    {
        // Set before the call is passed on, so that a look at the clock made during the report
        // already sees the new state.
        fBlocksReported = true;
        fFull = thousandths == 1000;
        Reporting([&] { fOperation.SetProgress(thousandths); });
    }
    void SetProgressComplete() override
    {
        fCompleting = true;
        Reporting([&] { fOperation.SetProgressComplete(); });
    }
    bool IsStopped() override
    {
        // Calls back just for looks made in the commit: after the full bar and before completion
        // begins. It runs before the question is passed on, so a stop requested in the callback is
        // already part of this answer.
        if (fOnLook && fFull && !fCompleting)
            fOnLook();
        return fOperation.IsStopped();
    }
    void Stop() override { fOperation.Stop(); }
    bool BeginCommit() override
    {
        // True just during this call, which lets a test tell the dispatch made at the point of no
        // return from the ones before it.
        fAtThePoint = true;
        const bool goesOn = fOperation.BeginCommit();
        fAtThePoint = false;
        return goesOn;
    }

    bool IsReporting() const { return fReporting; }
    bool IsAtThePoint() const { return fAtThePoint; }
    // Run at each look at the stop in the commit (after the full bar), before the answer.
    std::function<void()> fOnLook;
    bool fBlocksReported{false}; // a block's progress came
    bool fFull{false};           // the last progress was the full bar
    bool fCompleting{false};

private:
    template <typename TCall>
    void Reporting(TCall call)
    {
        // Marks the time spent in a report of the process, so that clock looks made by the report
        // itself can be told from those made between reports.
        fReporting = true;
        call();
        fReporting = false;
    }
    CTavorinLengthyOperation fOperation;
    bool fReporting{false};
    bool fAtThePoint{false};
};

// Virtual time for the window of every whole-sample process: each look at the operation's clock
// comes a second of work after the one before, so the window is due at the first look after 3 s.
// The process has to be looked at while it makes its result, before any block is reported (the
// window then comes with the bar at 0), and while it commits the step, after the bar is full (the
// window stays until the step is in). A step that reports nothing would leave the window to come
// late, with the bar already along, or not at all.
TEST_F(SampleProcessing, TheProgressWindowComesWithinItsDelayAndStaysUntilTheStepIsCommitted)
{
    // Three blocks of 1048576 frames; quiet enough for Normalize.
    constexpr int32_t kFrames = 2 * 0x100000 + 5000;
    // The peak of about 0.35 leaves Normalize room, and the offset of 0.05 gives Remove DC
    // something to take away.
    auto sample = MakeSample(kFrames, true, 16, Sine(100.0, 0.3, 0.05));
    sample->SetLoop(2, 10, kFrames - 10);
    CTavorinDocument& document = OpenWithSlices(std::move(sample), {CSlice(0, 30000), CSlice(0x180000, 30000)});
    NSTestSupport::CFakeOperationUI ui;
    // A borrowed pointer: the operation itself is handed over to the process. It is null while the
    // operation is being constructed, so clock looks from there are not recorded, and it is
    // cleared again after each run.
    CObservedOperation* observed = nullptr;
    int64_t now = 0;
    // One entry per look at the clock, holding where the process was at that moment and whether
    // the window had opened.
    struct TLook
    {
        bool fServed;    // not within a report of the process
        bool fBlocks;    // after the first block's progress
        bool fFull;      // after the full bar
        bool fCommitted; // the step was in
        bool fWindowUp;
    };
    std::vector<TLook> looks;
    fServices.SetOperationMaker([&](const std::u16string& title, bool stopEnabled) {
        auto operation = std::make_unique<CObservedOperation>(title, stopEnabled, [&] {
            // The look is recorded before time moves on, so it shows the state the operation was
            // in when it asked.
            if (observed)
                looks.push_back({!observed->IsReporting(), observed->fBlocksReported,
                                 observed->fFull && !observed->fCompleting, document.CanUndo(), ui.fOpened > 0});
            return now += 1000;
        });
        observed = operation.get();
        return operation;
    });
    bool committedAtClose = false;
    // Notes at the moment of closing whether the step was already on the undo list; after the run
    // it would be too late to tell.
    ui.fOnClose = [&] { committedAtClose = document.CanUndo(); };
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(
            std::string(operation.fName, operation.fName + std::char_traits<char16_t>::length(operation.fName)));
        fServices.SetAlertAnswer(operation.fAlertAnswer);
        looks.clear();
        ui.fWindows.clear();
        ui.fOpened = 0;
        committedAtClose = false;
        operation.fRun(document);
        // The process may have destroyed its operation by now, so the pointer must not be used by
        // later callbacks.
        observed = nullptr;
        ASSERT_EQ(ui.fWindows.size(), 1u);
        EXPECT_EQ(ui.fTitle, operation.fName);
        // The window's first picture shows an empty bar, so it opened before a block had been
        // reported.
        EXPECT_EQ(ui.Window()->fShown.front().fProgress, 0u);
        auto any = [&](auto holds) { return std::any_of(looks.begin(), looks.end(), holds); };
        // Three separate moments are needed: a look outside a report before the first block, the
        // window up before the first block, and a look outside a report between the full bar and
        // the step, with the window still up.
        EXPECT_TRUE(any([](const TLook& l) { return l.fServed && !l.fBlocks; })) << "served while the result is made";
        EXPECT_TRUE(any([](const TLook& l) { return l.fWindowUp && !l.fBlocks; })) << "up before any block";
        EXPECT_TRUE(any([](const TLook& l) { return l.fServed && l.fFull && !l.fCommitted && l.fWindowUp; }))
            << "served while the step is committed";
        EXPECT_TRUE(ui.Window()->fClosed);
        EXPECT_TRUE(committedAtClose);
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
    }
    // The maker refers to local variables of this test, so it is removed before they go out of
    // scope.
    fServices.SetOperationMaker({});
}

// The commit of every whole-sample process takes the stop as its blocks do, until the document
// exchanges its sample: a press at the commit's first look, or one given just before that point
// (dispatched only there), leaves the document and its undo list as they were. From the point on
// the window shows its stop disabled until it closes, and a press then changes nothing: the step
// is made.
TEST_F(SampleProcessing, AStopInTheCommitIsTakenUntilTheSampleIsExchangedAndDisabledFromThere)
{
    // One block; quiet enough for Normalize.
    constexpr int32_t kFrames = 0x40000;
    // 0x40000 is 262144 frames, a quarter of a block, so the blocks are soon done and the stops
    // can be aimed at the commit.
    auto sample = MakeSample(kFrames, true, 16, Sine(100.0, 0.3, 0.05));
    sample->SetLoop(2, 10, kFrames - 10);
    CTavorinDocument& document = OpenWithSlices(std::move(sample), {CSlice(0, 3000), CSlice(0x20000, 3000)});
    const TDocumentState before(document);
    NSTestSupport::CFakeOperationUI ui;
    // The three moments for pressing stop, in the order they come. The first two must cancel the
    // operation; the third comes too late.
    enum class EPress { kAtTheFirstLook, kBeforeThePoint, kJustAfterThePoint };
    EPress press = EPress::kAtTheFirstLook;
    bool pressed = false;
    // Presses at most once per run, and only when there is a window to press in. The flag also
    // tells the test afterwards whether the moment ever came.
    auto Press = [&] {
        if (!pressed && ui.Window()) {
            ui.Window()->RequestStop();
            pressed = true;
        }
    };
    CObservedOperation* observed = nullptr;
    int64_t now = 0;
    fServices.SetOperationMaker([&](const std::u16string& title, bool stopEnabled) {
        // Each look at the clock a second on: the window is up long before the commit.
        auto operation = std::make_unique<CObservedOperation>(title, stopEnabled, [&] { return now += 1000; });
        // The callback reads the current way when it runs, so one maker serves all three.
        operation->fOnLook = [&] {
            if (press == EPress::kAtTheFirstLook)
                Press();
        };
        observed = operation.get();
        return operation;
    });
    // The dispatch the point of no return makes first delivers the press given before it.
    ui.fOnPump = [&] {
        // Dispatching happens at other times too, so the press waits until the operation is inside
        // BeginCommit.
        if (press == EPress::kBeforeThePoint && observed && observed->IsAtThePoint())
            Press();
    };
    // The sample the document held when the window first showed its stop disabled; null as long as
    // that has not happened.
    const CABCWaveSample* sampleAtThePoint = nullptr;
    ui.fOnShown = [&](const NSTrasko::CSimpleProgressInfo& info) {
        if (!info.fStopEnabled && !sampleAtThePoint)
            sampleAtThePoint = document.GetWaveSample();
        // The first picture with the stop disabled is the earliest moment after the point, so a
        // press here tests the closest case.
        if (press == EPress::kJustAfterThePoint && !info.fStopEnabled)
            Press();
    };
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(
            std::string(operation.fName, operation.fName + std::char_traits<char16_t>::length(operation.fName)));
        fServices.SetAlertAnswer(operation.fAlertAnswer);
        for (const EPress way : {EPress::kAtTheFirstLook, EPress::kBeforeThePoint, EPress::kJustAfterThePoint}) {
            SCOPED_TRACE(static_cast<int>(way));
            press = way;
            pressed = false;
            sampleAtThePoint = nullptr;
            ui.fWindows.clear();
            fServices.ClearShownAlerts();
            // Object identity is enough in each run to show that nothing was exchanged; the full
            // comparison follows once at the end.
            const CABCWaveSample* current = document.GetWaveSample();
            const CSliceSequence* sequence = document.GetSliceSequence();
            operation.fRun(document);
            observed = nullptr;
            // Without a press the checks for the third way would pass without testing a stop.
            ASSERT_TRUE(pressed) << "the commit never looked at the stop there";
            ASSERT_EQ(ui.fWindows.size(), 1u);
            const std::vector<NSTrasko::CSimpleProgressInfo>& shown = ui.Window()->fShown;
            EXPECT_TRUE(ui.Window()->fClosed);
            // Only Normalize's question: no alert about the stop or about nothing to do.
            EXPECT_EQ(fServices.GetShownAlerts().size(), operation.fAlertAnswer != 0 ? 1u : 0u);
            if (way != EPress::kJustAfterThePoint) {
                EXPECT_FALSE(document.CanUndo());
                EXPECT_EQ(document.GetWaveSample(), current);
                EXPECT_EQ(document.GetSliceSequence(), sequence);
                // The stop was taken, so the point of no return was never reached and the window
                // never showed its stop disabled.
                EXPECT_TRUE(std::all_of(shown.begin(), shown.end(),
                                        [](const NSTrasko::CSimpleProgressInfo& i) { return i.fStopEnabled; }));
                continue;
            }
            ASSERT_TRUE(document.CanUndo());
            EXPECT_EQ(document.GetUndoStepName(), operation.fName);
            // The point came while the document still had its sample; from there the stop stays
            // disabled to the end.
            EXPECT_EQ(sampleAtThePoint, current);
            // From the first picture with a disabled stop to the last, none may enable it again,
            // or the window would offer a stop that no longer has an effect.
            const auto firstDisabled = std::find_if(
                shown.begin(), shown.end(), [](const NSTrasko::CSimpleProgressInfo& i) { return !i.fStopEnabled; });
            ASSERT_NE(firstDisabled, shown.end());
            EXPECT_TRUE(std::none_of(firstDisabled, shown.end(),
                                     [](const NSTrasko::CSimpleProgressInfo& i) { return i.fStopEnabled; }));
            EXPECT_EQ(shown.back().fProgress, 1000u);
            // Only the late press leaves a step. Undoing it gives the next operation the original
            // sample again, which the comparison at the end confirms.
            document.Undo();
        }
    }
    // The maker refers to local variables of this test, so it must not stay behind in the
    // services.
    fServices.SetOperationMaker({});
    EXPECT_EQ(TDocumentState(document), before);
}

} // namespace
