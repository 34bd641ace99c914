#pragma once
// A sliced-loop file loaded for playback outside a document: its slices, sequencer and
// settings over a wave sample read from the same file, an exporter, and a real-time render
// for the wave player.
#include "formats/loopfile/CTavorinFile.h"

#include "engine/CTavorinSequencer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CExporter;

class CVEKObject
{
public:
    static constexpr size_t kCreatorTextSize = 256;
    static constexpr size_t kCreatorInfoSize = 5 * kCreatorTextSize;

    // Reads the audio of the loop file on the media and loads it; progress and the stop go
    // through the operation when one is given.
    static std::unique_ptr<CVEKObject> Load(NSTrasko::CMedia& media, NSTrasko::IProgressReporter* operation);

    // The sample holds the audio read from the same file. It becomes the object's only when
    // loading succeeds; on failure the caller keeps it.
    CVEKObject(NSTrasko::CMedia& media, CABCWaveSample* sample);
    CVEKObject(const CVEKObject&) = delete;
    CVEKObject& operator=(const CVEKObject&) = delete;
    virtual ~CVEKObject();

    void SetOutputSampleRate(uint32_t rate);
    void Start();
    void Stop();
    bool IsPlaying() const { return fPlaying; }
    // Audio thread. The right buffer may be null: the left one then gets the mean of both.
    void Render(int32_t frames, float* const destination[2]) noexcept;

    CTavorinSequencer& GetSequencer() { return fSequencer; }
    CExporter& GetExporter() { return *fExporter; }
    const TTavorinFileInfo& GetFileInfo() const { return fInfo; }
    const CTavorinFileSettings& GetFileSettings() const { return fSettings; }
    bool HasCreatorInfo() const { return fCreatorInfo != nullptr; }
    // Creator, rights notice, web address, e-mail address and comment in five 256-byte slots
    // of UTF-8, each cut to 255 bytes on a character boundary and ended by a zero byte. All
    // five are empty without creator information.
    void GetCreatorInfo(char* area) const;
    // The object keeps using the sample: the caller must keep it alive as long as the object.
    CABCWaveSample* ReleaseWaveSample() { return fWaveSample.release(); }

private:
    CTavorinSequencer fSequencer;
    CTavorinFileSettings fSettings;
    TTavorinFileInfo fInfo;
    std::unique_ptr<CVEK2CreatorInfoChunk> fCreatorInfo;
    std::unique_ptr<CABCWaveSample> fWaveSample;
    std::unique_ptr<CSliceSequence> fSliceSequence;
    std::unique_ptr<CExporter> fExporter;
    bool fReady{false};
    bool fPlaying{false};
};
