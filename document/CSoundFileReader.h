#pragma once
// Finds out what kind of audio file a byte store or a file holds, describes its format and reads
// its audio into a new wave sample: plain WAVE and AIFF files through the sound-file libraries,
// and the program's own loop files through the loop-file reader. A mono file whose name ends
// ".L" or ".R" may have a partner file with the other channel beside it; reading it then yields
// one stereo sample.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/CWaveSampleInfo.h"
#include "framework/TResourceID.h"
#include "libs/arkel/Arkel.h"

class CABCWaveSample;
class CTavorinLengthyOperation;
struct TTavorinFileInfo;

namespace NSTempoMap {
class CTempoMap;
}
namespace NSTrasko {
class CMedia;
}

// The file types the reader tells apart: not yet known, WAVE, AIFF, and the three generations of
// the program's loop files.
extern const NSArkel::TFileType kRawFileType; // ".bin;.dat;.raw", no type code
extern const NSArkel::TFileType kVK2FileType; // ".vk2", 'VEK2'
extern const NSArkel::TFileType kVEKFileType; // ".vek", 'VEK '
extern const NSArkel::TFileType kTVRFileType; // ".tvr", 'TVDC'
const NSArkel::TFileType& GetWAVFileType();   // ".wav;.wave", 'WAVE'
const NSArkel::TFileType& GetAIFFFileType();  // ".aif;.aiff", 'AIFF'

class CSoundFileReader
{
public:
    // Alerts of CheckReadable (alert list 129).
    static inline const NSTrasko::TResourceID kUnsupportedBitDepthAlert = NSTrasko::AlertResourceID(129, 2001);
    static inline const NSTrasko::TResourceID kUnsupportedChannelsAlert = NSTrasko::AlertResourceID(129, 2002);
    static inline const NSTrasko::TResourceID kUnsupportedRateAlert = NSTrasko::AlertResourceID(129, 2015);
    static constexpr int32_t kBlockFrames = 2048;          // frames converted at a time
    static constexpr uint32_t kIntegerBlockFrames = 32768; // frames read at a time as integers

    // Over a byte store the caller keeps alive and owns; the type is detected at once. With an
    // operation, every read of the store on this thread serves it: its window opens after the
    // delay and Stop ends any step (XAbort "user pressed stop"), also a walk over the file's
    // chunks before any frame is read.
    explicit CSoundFileReader(NSTrasko::CMedia* media, CTavorinLengthyOperation* operation = nullptr);
    // Opens the file for reading; a file whose contents say nothing known is judged by its
    // extension (.aif, .wav) and left to that library.
    explicit CSoundFileReader(const NSArkel::IFileSpec& file);
    CSoundFileReader(const CSoundFileReader&) = delete;
    CSoundFileReader& operator=(const CSoundFileReader&) = delete;
    virtual ~CSoundFileReader();

    // Reads no longer serve the operation the reader was made with, which may end now.
    void ReleaseOperation();

    NSArkel::TFileType GetFileType() const { return fFileType; }
    bool IsWAVE() const;
    bool IsAIFF() const;
    bool IsLoopFile() const;
    // An AIFF file that is an older loop file cut short in its sound data: it reads as the plain
    // AIFF file inside, without the loop's slices and settings.
    bool IsCutShortLoopFile() const { return fCutShortLoopFile; }
    // The tempo stored in a WAVE or AIFF file (1/1000 BPM) once its frames are read, 0 when it
    // has none; 0 for other types. Before the frames are read, 0xFFFFFFFF.
    uint32_t GetFileTempo() const;
    TTavorinFileInfo GetLoopFileInfo();
    CWaveSampleInfo GetSoundFileInfo();
    // The name with the other ending (".L" and ".R", either case); false when there is none.
    static bool GetPartnerFileName(const std::u16string& name, std::u16string& partnerName);
    bool HasStereoPartner();
    CWaveSampleInfo GetSoundFileInfoWithPartner();
    // False with the alert to show when the program cannot read the file; shows nothing itself.
    bool CheckReadable(NSTrasko::TResourceID& alert);

    // The whole audio, with the partner's channel when there is one. With an operation, progress
    // and the user's stop (XAbort "user pressed stop") go through it.
    std::unique_ptr<CABCWaveSample> Read(CTavorinLengthyOperation* operation);

    // The tempo that holds longest in a tempo map over the given frames.
    static int32_t GetDominantTempo(const NSTempoMap::CTempoMap& map, uint32_t frameCount);

private:
    void Sniff();
    std::unique_ptr<CABCWaveSample> ReadSingleFile(CTavorinLengthyOperation* operation);
    std::unique_ptr<CABCWaveSample> ReadWAVEFrames(CTavorinLengthyOperation* operation);
    std::unique_ptr<CABCWaveSample> ReadAIFFFrames(CTavorinLengthyOperation* operation);
    std::shared_ptr<NSArkel::IFileSpec> FindPartner();

    NSArkel::TFileType fFileType;
    std::shared_ptr<NSArkel::IFileSpec> fFile;
    NSTrasko::CMedia* fMedia{nullptr};
    std::unique_ptr<NSTrasko::CMedia> fOwnedMedia;
    std::unique_ptr<NSTrasko::CMedia> fServedMedia;
    int32_t fFileTempo{-1};
    bool fCutShortLoopFile{false};
};
