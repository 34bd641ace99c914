#pragma once
// The reader of the program's three generations of sliced-loop files: kind 17, the oldest
// documents (".tvr", AIFF with a 'Tavo' chunk); kind 18, the older sliced loops (".vek", AIFF
// with a 'VEK ' chunk); kind 19, VEK2 (".vk2"). The kind is detected and the file information
// read at construction; slices, playback settings, edit and view settings, audio and (VEK2)
// creator texts on request. Every request reads the media from the start; the media must
// outlive the reader. Failures carry the target object type "vek_file".
#include "formats/vek2/CVEK2DecompressCallback.h"
#include "framework/CWaveSampleInfo.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {
class CMedia;
class IProgressReporter;
} // namespace NSTrasko

class CABCWaveSample;
class CSliceSequence;
class CTavorinSequencer;
class CVEK2CreatorInfoChunk;

// What a loop file says about itself.
struct TTavorinFileInfo
{
    TTavorinFileInfo() = default;
    ~TTavorinFileInfo() {}

    // The key block is left at its defaults by VEK2 files.
    CWaveSampleInfo fSampleInfo;
    uint32_t fSliceCount{0};
    // Slices that sound in the loop.
    uint32_t fActiveSliceCount{0};
    // Thousandths of a beat per minute.
    uint32_t fTempo{0};
    uint32_t fBars{0};
    uint32_t fBeats{0};
    uint32_t fNumerator{0};
    uint32_t fDenominator{0};
    // Uncompressed audio bytes over stored audio bytes.
    double fCompressionRatio{0.0};
    // The loop's length in percent of the sample, rounded up.
    uint32_t fLoopPercent{0};
    // Bytes of the exported audio.
    int64_t fExportedSize{0};
};

// The document's edit and view settings that a loop file carries.
struct CTavorinFileSettings
{
    enum ERulerUnit : uint32_t {
        kRulerUnit_OldTime = 0,
        kRulerUnit_Time = 10,
        kRulerUnit_Samples = 11,
        kRulerUnit_Beats = 12,
    };
    enum EEditTool : uint32_t { kEditTool_Arrow = 0, kEditTool_Mute = 1, kEditTool_Lock = 2, kEditTool_Pen = 3 };

    uint32_t fRulerUnit{kRulerUnit_Time};
    bool fEnvelopeFlag{true};
    bool fTransientShaperFlag{false};
    bool fEqualizerFlag{false};
    uint32_t fEditTool{kEditTool_Arrow};
    uint32_t fWindowWidth{0};
    uint32_t fWindowHeight{0};
    bool fZoomed{false};
    // Set when every slice is exported as a sample of its own.
    bool fExportSlicesSeparately{true};
};

// Progress of the audio decoding through a lengthy operation: thousandths of the total, and the
// user's stop.
class CLOPDecompressCallback : public CVEK2DecompressCallback
{
public:
    CLOPDecompressCallback(NSTrasko::IProgressReporter& operation, uint32_t totalFrames);
    bool ShouldCancel(uint32_t framesDone) override;

private:
    NSTrasko::IProgressReporter& fOperation;
    uint32_t fTotalFrames;
};

class CTavorinFile
{
public:
    enum EKind : uint32_t {
        kKind_None = 0,
        kKind_TVR = 17,
        kKind_VEK = 18,
        kKind_VEK2 = 19,
    };

    // XUnsupportedFormat "invalid file type" when the media holds no loop file.
    explicit CTavorinFile(NSTrasko::CMedia& media);
    CTavorinFile(const CTavorinFile&) = delete;
    CTavorinFile& operator=(const CTavorinFile&) = delete;
    virtual ~CTavorinFile();

    // 0, 17, 18 or 19; the media's position is left as it was.
    static uint32_t DetectKind(NSTrasko::CMedia& media);
    static bool IsLoopFile(NSTrasko::CMedia& media) { return DetectKind(media) != kKind_None; }
    // An older loop file (an AIFF file with the loop's record in its application chunk) cut short
    // after that chunk, in its sound data: DetectKind sees a plain AIFF file in it, whose slices
    // and settings cannot be trusted. The media's position is left as it was.
    static bool IsCutShortLoopFile(NSTrasko::CMedia& media);

    uint32_t GetKind() const { return fKind; }
    void GetFileInfo(TTavorinFileInfo& info) const { info = fInfo; }
    const TTavorinFileInfo& GetFileInfo() const { return fInfo; }
    // Flag 1 of an oldest document's record; false for the other kinds.
    bool GetTVRFlag() const { return fTVRFlag; }
    // Whether the file's tempo is a preview tempo of its own rather than the loop's, which the older
    // sliced loops and VEK2 always store and the oldest documents only with their flag 4.
    bool StoresPreviewTempo() const { return fStoresPreviewTempo; }

    // Into an empty sequence over the sample that ReadAudio made.
    void ReadSlices(CSliceSequence& sequence);
    // Into a sequencer over the sample that ReadAudio made.
    void ReadSettings(CTavorinSequencer& sequencer);
    void ReadFileSettings(CTavorinFileSettings& settings);
    // With an operation, progress and the stop go through it; the caller owns the sample.
    std::unique_ptr<CABCWaveSample> ReadAudio(NSTrasko::IProgressReporter* operation);
    // Null when the file has no creator texts (always for kinds 17 and 18).
    std::unique_ptr<CVEK2CreatorInfoChunk> ReadCreatorInfo();

private:
    void ReadTVRFileInfo();
    void ReadVEKFileInfo();
    void ReadVEK2FileInfo();
    void ReadTVRSlices(CSliceSequence& sequence);
    void ReadVEKSlices(CSliceSequence& sequence);
    void ReadVEK2Slices(CSliceSequence& sequence);
    void ReadTVRSettings(CTavorinSequencer& sequencer);
    void ReadVEKSettings(CTavorinSequencer& sequencer);
    void ReadVEK2Settings(CTavorinSequencer& sequencer);
    void ReadTVRFileSettings(CTavorinFileSettings& settings);
    void ReadVEK2FileSettings(CTavorinFileSettings& settings);
    std::unique_ptr<CABCWaveSample> ReadTVRAudio(CVEK2DecompressCallback& callback);
    std::unique_ptr<CABCWaveSample> ReadVEKAudio(CVEK2DecompressCallback& callback);
    std::unique_ptr<CABCWaveSample> ReadVEK2Audio(CVEK2DecompressCallback& callback);
    uint32_t AudioFrameCount();

    NSTrasko::CMedia& fMedia;
    uint32_t fKind{kKind_None};
    TTavorinFileInfo fInfo;
    bool fTVRFlag{false};
    bool fStoresPreviewTempo{true};
};
