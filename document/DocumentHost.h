#pragma once
// What a loop document needs of the program above it: preferences, questions to the user, the
// busy cursor and the audio output. The application installs its host at start-up; without one
// documents run headless: default preferences, every question cancelled, nothing heard.
#include <cstdint>
#include <string>

class CTavorinSequencer;

namespace NSArkel {
class IFileSpec;
}

namespace NSTavorin {

class IAudioCardManagerListener;
class IWavePlayerListener;

class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;

    // Preferences.
    virtual bool IsDefaultBarsToOne() = 0;
    virtual bool IsCropToLoop() = 0;

    // The no-length dialog: true with the bar count the user entered, false when cancelled.
    virtual bool AskForLoopLength(uint32_t& bars) = 0;

    // The recently used documents: a document adds its file when it is closed.
    virtual void AddRecentDocument(const NSArkel::IFileSpec& file) = 0;

    // A nesting count around the busy cursor.
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;

    // The audio output: the card manager's rate and its listeners (AudioCardChanged), the wave
    // player (PlaybackStarted, PlaybackStopped) and the suspension around a sample exchange.
    // Removing a listener that is not listening does nothing.
    virtual uint32_t GetOutputSampleRate() = 0;
    virtual void AddAudioCardListener(IAudioCardManagerListener& listener) = 0;
    virtual void RemoveAudioCardListener(IAudioCardManagerListener& listener) = 0;
    virtual void PlaySequencer(CTavorinSequencer& sequencer, IWavePlayerListener& listener) = 0;
    virtual void StopPlayer() = 0;
    virtual void SuspendAudio() = 0;
    virtual void ResumeAudio() = 0;
};

// A host whose audio output is the engine's: the audio card manager, the wave player and the
// audio suspender. The program's host derives from it and adds preferences and questions.
class CEngineAudioHost : public IDocumentHost
{
public:
    uint32_t GetOutputSampleRate() override;
    void AddAudioCardListener(IAudioCardManagerListener& listener) override;
    void RemoveAudioCardListener(IAudioCardManagerListener& listener) override;
    void PlaySequencer(CTavorinSequencer& sequencer, IWavePlayerListener& listener) override;
    void StopPlayer() override;
    void SuspendAudio() override;
    void ResumeAudio() override;
};

// Documents without a program: every question cancelled, nothing heard, the preferences'
// defaults but for the one-bar start, which a caller may ask for.
class CHeadlessDocumentHost final : public IDocumentHost
{
public:
    explicit CHeadlessDocumentHost(bool defaultBarsToOne = false) : fDefaultBarsToOne(defaultBarsToOne) {}
    bool IsDefaultBarsToOne() override { return fDefaultBarsToOne; }
    bool IsCropToLoop() override { return false; }
    bool AskForLoopLength(uint32_t&) override { return false; }
    void AddRecentDocument(const NSArkel::IFileSpec&) override {}
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    uint32_t GetOutputSampleRate() override { return 44100; }
    void AddAudioCardListener(IAudioCardManagerListener&) override {}
    void RemoveAudioCardListener(IAudioCardManagerListener&) override {}
    void PlaySequencer(CTavorinSequencer&, IWavePlayerListener&) override {}
    void StopPlayer() override {}
    void SuspendAudio() override {}
    void ResumeAudio() override {}

private:
    bool fDefaultBarsToOne;
};

// Installs the host (not owned; null restores the headless one) and answers the previous.
IDocumentHost* InstallDocumentHost(IDocumentHost* host);
IDocumentHost& GetDocumentHost();

// Holds the busy cursor for a scope.
class CBusyCursor
{
public:
    CBusyCursor() { GetDocumentHost().BeginBusyCursor(); }
    ~CBusyCursor() { GetDocumentHost().EndBusyCursor(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

// Suspends audio rendering for a scope; resuming swallows failures.
class CAudioSuspension
{
public:
    CAudioSuspension() { GetDocumentHost().SuspendAudio(); }
    ~CAudioSuspension();
    CAudioSuspension(const CAudioSuspension&) = delete;
    CAudioSuspension& operator=(const CAudioSuspension&) = delete;
};

} // namespace NSTavorin
