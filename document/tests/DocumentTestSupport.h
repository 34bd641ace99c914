/*
 * Gives each document test a small program around one document. The fixture loads the texts,
 * installs a host that stands in for the audio output and the preferences, opens a document on a
 * made-up loop and clears the listener, so a test counts just what its own edits cause. Tests then
 * edit through the document, read what host and listener recorded, and compare state snapshots
 * around undo and redo. The installed host is program-wide state: each host puts the previous one
 * back when destroyed, so hosts must go in the reverse order of their making.
 */
#pragma once
// Shared pieces of the document tests: the texts of string list 129 the commands use, a host that
// records what the document asks of the program, loops made up in code, and a listener that
// counts what it is told.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bindings/arkel/ArkelHandles.h"
#include "document/CTavorinDocument.h"
#include "document/DocumentHost.h"
#include "document/IDocumentListener.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/tests/SyntheticLoop.h"
#include "framework/TResourceID.h"
#include "framework/tests/FakeProgramServices.h"

namespace NSDocumentTest {

using NSTavorin::CTavorinDocument;

struct TText
{
    int32_t fEntry;
    const char16_t* fText;
};

// The entries of string list 129 the document and its commands load.
inline const std::vector<TText>& Texts()
{
    // Built once, on the first call, and shared by later callers. The pointers refer to string
    // literals, which live as long as the program, so entries can be handed on without copying.
    static const std::vector<TText> texts = {
        {22, u"Copying Wave data\u2026"},
        {76, u"Reading 2nd channel of linked stereo file\u2026"},
        {900, u"byte"},
        {901, u"bytes"},
        {902, u"kB"},
        {903, u"MB"},
        {904, u"GB"},
        {910, u"s"},
        {911, u"ms"},
        {4012, u"Move Left Locator"},
        {4013, u"Move Right Locator"},
        {4014, u"Set Loop"},
        {4020, u"Toggle Export As One Sample"},
        {4021, u"Toggle Silence Selected"},
        {4022, u"Toggle Preview Play"},
        {4023, u"Change Time Signature"},
        {4024, u"Change Loop Length"},
        {4026, u"Change Pitch"},
        {4027, u"Change Preview Tempo"},
        {4028, u"Toggle Envelope On/Off"},
        {4029, u"Select Envelope Preset"},
        {4030, u"Change Envelope Attack"},
        {4031, u"Change Envelope Decay"},
        {4032, u"Change Envelope Stretch"},
        {4033, u"Change Processing Gain"},
        {4034, u"Toggle Transient Shaper On/Off"},
        {4035, u"Select Transient Shaper Preset"},
        {4036, u"Change Transient Shaper Threshold"},
        {4037, u"Change Transient Shaper Ratio"},
        {4038, u"Change Transient Shaper Attack"},
        {4039, u"Change Transient Shaper Release"},
        {4040, u"Toggle Equalizer On/Off"},
        {4041, u"Select Equalizer Preset"},
        {4042, u"Change Equalizer Low Cut"},
        {4043, u"Change Equalizer Low Freq"},
        {4044, u"Change Equalizer Low Q"},
        {4045, u"Change Equalizer Low Gain"},
        {4046, u"Change Equalizer High Freq"},
        {4047, u"Change Equalizer High Q"},
        {4048, u"Change Equalizer High Gain"},
        {4049, u"Change Equalizer High Cut"},
        {4050, u"Select Slice"},
        {4051, u"Select Slices"},
        {4052, u"Select All"},
        {4053, u"Invert Selection"},
        {4054, u"Move Slice"},
        {4055, u"Insert Slice"},
        {4056, u"Mute Slice(s)"},
        {4057, u"Lock Slice(s)"},
        {4058, u"Delete Slice(s)"},
        {4059, u"Re-Analyze"},
        {4060, u"Add Slices at 1/16ths"},
        {4061, u"Change Sensitivity"},
        {4062, u"Change Gate Sensitivity"},
        {4063, u"Deselect All"},
        {4064, u"Deselect Slice"},
        {4065, u"Lock Slices"},
        {4066, u"Lock Slice"},
        {4067, u"Unlock Slices"},
        {4068, u"Unlock Slice"},
        {4069, u"Mute Slices"},
        {4070, u"Mute Slice"},
        {4071, u"Unmute Slices"},
        {4072, u"Unmute Slice"},
        {10011, u"Cancel"},
    };
    return texts;
}

// Plays through the engine's wave player and audio card manager, installed for its lifetime.
class CEnginePlaybackHost final : public NSTavorin::CEngineAudioHost
{
public:
    // Installing returns the host in force until now, which the destructor puts back. A test can
    // therefore lay this host over the fixture's recording host for a while. The calls for playing
    // and for the audio card are not overridden here and come from the base class.
    CEnginePlaybackHost() : fPrevious(NSTavorin::InstallDocumentHost(this)) {}
    ~CEnginePlaybackHost() override { NSTavorin::InstallDocumentHost(fPrevious); }
    bool IsDefaultBarsToOne() override { return false; }
    bool IsCropToLoop() override { return false; }
    bool AskForLoopLength(uint32_t&) override { return false; }
    void AddRecentDocument(const NSArkel::IFileSpec&) override {}
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}

private:
    NSTavorin::IDocumentHost* fPrevious;
};

// What the document asked of the program.
class CRecordingHost final : public NSTavorin::IDocumentHost
{
public:
    CRecordingHost() : fPrevious(NSTavorin::InstallDocumentHost(this)) {}
    ~CRecordingHost() override { NSTavorin::InstallDocumentHost(fPrevious); }
    // A copy would carry the same fPrevious, and its destruction would put the previous host back
    // while the first one is still in use.
    CRecordingHost(const CRecordingHost&) = delete;
    CRecordingHost& operator=(const CRecordingHost&) = delete;

    bool IsDefaultBarsToOne() override { return fDefaultBarsToOne; }
    bool IsCropToLoop() override { return false; }
    bool AskForLoopLength(uint32_t& bars) override
    {
        // The question is counted even when the answer is a cancel. An answer of 0 still writes 0
        // to bars but returns false, so a caller has to go by the result.
        ++fLoopLengthQuestions;
        bars = fLoopLengthAnswer;
        return fLoopLengthAnswer != 0;
    }
    void AddRecentDocument(const NSArkel::IFileSpec& file) override
    {
        fRecentDocuments.push_back(NSArkelSupport::GetWinPathOfFile(&file));
    }
    void BeginBusyCursor() override { ++fBusyDepth; }
    void EndBusyCursor() override { --fBusyDepth; }
    uint32_t GetOutputSampleRate() override { return fOutputRate; }
    void AddAudioCardListener(NSTavorin::IAudioCardManagerListener& listener) override
    {
        fAudioListeners.push_back(&listener);
    }
    void RemoveAudioCardListener(NSTavorin::IAudioCardManagerListener& listener) override
    {
        // Removing a listener that was not added does nothing, which a document relies on when its
        // construction fails before it was added.
        std::erase(fAudioListeners, &listener);
    }
    void PlaySequencer(CTavorinSequencer&, NSTavorin::IWavePlayerListener& listener) override
    {
        // Nothing is played: the listener is just remembered, so the document believes it plays
        // until StopPlayer reports the end. Tests need no audio device and no waiting.
        ++fPlayCount;
        fPlaying = &listener;
    }
    void StopPlayer() override
    {
        ++fStopCount;
        // The pointer is cleared before the call, so a listener that stops the player again from
        // within PlaybackStopped is not told twice. With nothing playing, the stop is counted but
        // nobody is told.
        if (fPlaying)
            std::exchange(fPlaying, nullptr)->PlaybackStopped();
    }
    void SuspendAudio() override { ++fSuspendDepth; }
    void ResumeAudio() override { --fSuspendDepth; }

    bool fDefaultBarsToOne{false};
    uint32_t fLoopLengthAnswer{0}; // 0 cancels the question
    int fLoopLengthQuestions{0};
    int fBusyDepth{0};
    int fSuspendDepth{0};
    uint32_t fOutputRate{44100};
    int fPlayCount{0};
    int fStopCount{0};
    NSTavorin::IWavePlayerListener* fPlaying{nullptr};
    std::vector<NSTavorin::IAudioCardManagerListener*> fAudioListeners;
    std::vector<std::u16string> fRecentDocuments;

private:
    NSTavorin::IDocumentHost* fPrevious;
};

// Counts every slot it is told, in order.
class CCountingListener final : public NSTavorin::IDocumentListener
{
public:
    // The enumerators stand in the order in which a document tells its slots, and kSlotCount sizes
    // the array of counts, so a new slot belongs before it.
    enum ESlot { kParameters, kSlices, kWaveSample, kViewAndEdit, kUndoHistory, kTitle, kPlayPosition, kSlotCount };
    void ParametersChanged() override { Told(kParameters); }
    void SlicesChanged() override { Told(kSlices); }
    void WaveSampleChanged() override { Told(kWaveSample); }
    void ViewAndEditAttributesChanged() override { Told(kViewAndEdit); }
    void UndoHistoryChanged() override { Told(kUndoHistory); }
    void TitleChanged() override { Told(kTitle); }
    void PlayPositionChanged() override { Told(kPlayPosition); }

    int Count(ESlot slot) const { return fCounts[slot]; }
    int Total() const { return static_cast<int>(fOrder.size()); }
    void Clear()
    {
        fOrder.clear();
        for (int& count : fCounts)
            count = 0;
    }
    std::vector<ESlot> fOrder;
    bool fThrow{false};

private:
    void Told(ESlot slot)
    {
        // Recording comes before the throw, so a listener set to throw still shows which slots
        // reached it.
        fOrder.push_back(slot);
        ++fCounts[slot];
        if (fThrow)
            throw std::runtime_error("listener failure");
    }
    int fCounts[kSlotCount]{};
};

// Widens byte by byte, which gives the right text for ASCII only.
inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A fresh folder for the running test under the test's TMPDIR.
inline std::filesystem::path TestFolder()
{
    // The suite and test names make the folder unique to a test, so this works only while a test
    // is running; outside one there is no current test. The path is just composed here: the
    // fixture removes an old folder and WriteTestFile creates it.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") / "document-tests" /
                                   (std::string(test->test_suite_name()) + "." + test->name());
    return folder;
}

inline std::filesystem::path WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path folder = TestFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    // Truncating lets a test write the same name twice. The stream is closed as the function
    // returns, so the caller can open the path at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The file library's handle of an existing file.
inline NSArkelSupport::TFileSpecPtr FileSpec(const std::filesystem::path& path)
{
    return NSArkelSupport::CreateFileSpecFromWinPath(U16(path.string()));
}

// A made-up drum loop with its loop set over the whole sample.
inline std::unique_ptr<CABCWaveSample> MakeLoopSample(int32_t bars = 1, bool stereo = true, uint32_t depth = 16)
{
    CSyntheticLoop loop = MakeDrumLoop(bars, 44100, stereo, 120.0, depth);
    // The loop end is the frame count, one past the last frame. One 4/4 bar at 120 BPM lasts two
    // seconds, so the default loop covers 0 to about 88200.
    loop.sample->SetLoop(2, 0, static_cast<uint32_t>(loop.sample->GetFrameCount()));
    // The sample is a member of a local, which a plain return would not move, hence the explicit
    // move.
    return std::move(loop.sample);
}

// Everything undo and redo must restore: sample content, slices, locators and all parameters.
struct TDocumentState
{
    explicit TDocumentState(const CTavorinDocument& document)
        : fParameters(document), fEffects(document), fAttributes(document), fSensitivity(document.GetSensitivity()),
          fGateSensitivity(document.GetGateSensitivity())
    {
        const CABCWaveSample& sample = *document.GetWaveSample();
        fRate = sample.GetSampleRate();
        fStereo = sample.IsStereo();
        fBits = sample.GetBitDepth();
        const int32_t frames = sample.GetFrameCount();
        // Channels count from 1. Each pass grows the vector by one channel and reads into the new
        // tail, so with 1000 stereo frames channel 1 fills 0..999 and channel 2 fills 1000..1999.
        for (int32_t channel = 1; channel <= (fStereo ? 2 : 1); ++channel) {
            fFrames.resize(fFrames.size() + static_cast<size_t>(frames));
            sample.ReadInt24Run(0, frames, fFrames.data() + fFrames.size() - frames, channel);
        }
        const CSliceSequence& slices = *document.GetSliceSequence();
        fSlices.assign(slices.Begin(), slices.End());
        // Undo may bring back the same frames in another sample object, so addresses cannot be
        // compared between two states. What is kept is whether the slices refer to the document's
        // own sample.
        fSliceSampleMatches = slices.GetWaveSample() == &sample;
    }
    // Compares member by member, so a field added below takes part in each undo check by itself.
    bool operator==(const TDocumentState&) const = default;

    NSTavorin::TDocumentParameters fParameters;
    NSTavorin::TDocumentEffectParameters fEffects;
    NSTavorin::TViewAndEditAttributes fAttributes;
    int32_t fSensitivity;
    int32_t fGateSensitivity;
    uint32_t fRate{0};
    bool fStereo{false};
    uint32_t fBits{0};
    std::vector<int32_t> fFrames;
    std::vector<CSlice> fSlices;
    bool fSliceSampleMatches{false};
};

// The fake services with the texts of list 129, the recording host and one document.
class CDocumentFixture : public ::testing::Test
{
protected:
    CDocumentFixture()
    {
        for (const TText& text : Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
        // Files left by an earlier run of the same test would otherwise still be there.
        std::filesystem::remove_all(TestFolder());
    }

    CTavorinDocument& Open(std::unique_ptr<CABCWaveSample> sample, const std::u16string& name = u"Loop.wav")
    {
        // The constructor takes the sample out of the holder. A second Open destroys the former
        // document once the new one is made, so references from the earlier call must not be used
        // after it.
        fDocument = std::make_unique<CTavorinDocument>(sample, name, false);
        fDocument->AddListener(&fListener);
        // The first notification tells every slot. It is spent here and then cleared, so a test's
        // counts start at zero.
        fDocument->NotifyListeners();
        fListener.Clear();
        return *fDocument;
    }
    CTavorinDocument& OpenDrumLoop(int32_t sensitivity = 60)
    {
        CTavorinDocument& document = Open(MakeLoopSample());
        auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
        sequence->SetSensitivity(sensitivity);
        // The sequence is swapped in directly rather than through a commit, so the sensitivity
        // adds no undo step and the history is still empty when the test begins.
        document.SwapSliceSequence(sequence);
        document.NotifyListeners();
        fListener.Clear();
        return document;
    }
    CTavorinDocument& Doc() { return *fDocument; }

    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    CCountingListener fListener;
    // Declared last so that it is destroyed first: the closing document still calls the host and
    // may refer to the listener.
    std::unique_ptr<CTavorinDocument> fDocument;
};

} // namespace NSDocumentTest
