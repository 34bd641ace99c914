#include "document/CSoundFileReader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/pelvo/PelvoBinding.h"
#include "bindings/vindel/VindelBinding.h"
#include "document/CTavorinLengthyOperation.h"
#include "engine/CABCWaveSample.h"
#include "engine/RangesAtOnce.h"
#include "formats/loopfile/CTavorinFile.h"
#include "framework/CMedia.h"
#include "framework/CTempoMap.h"
#include "framework/ProgramServices.h"

const NSArkel::TFileType kRawFileType = NSArkelSupport::MakeFileType(u".bin;.dat;.raw", 0);
const NSArkel::TFileType kVK2FileType = NSArkelSupport::MakeFileType(u".vk2", NSTrasko::MakeFourCharCode("VEK2"));
const NSArkel::TFileType kVEKFileType = NSArkelSupport::MakeFileType(u".vek", NSTrasko::MakeFourCharCode("VEK "));
const NSArkel::TFileType kTVRFileType = NSArkelSupport::MakeFileType(u".tvr", NSTrasko::MakeFourCharCode("TVDC"));

const NSArkel::TFileType& GetWAVFileType()
{
    static const NSArkel::TFileType type =
        NSArkelSupport::MakeFileType(u".wav;.wave", NSTrasko::MakeFourCharCode("WAVE"));
    return type;
}

const NSArkel::TFileType& GetAIFFFileType()
{
    static const NSArkel::TFileType type =
        NSArkelSupport::MakeFileType(u".aif;.aiff", NSTrasko::MakeFourCharCode("AIFF"));
    return type;
}

namespace {

constexpr uint32_t kFORMChunkID = NSTrasko::MakeFourCharCode("FORM");
constexpr uint32_t kAIFFType = NSTrasko::MakeFourCharCode("AIFF");
constexpr uint32_t kAIFCType = NSTrasko::MakeFourCharCode("AIFC");
constexpr uint32_t kRIFFChunkID = NSTrasko::MakeFourCharCode("RIFF");
constexpr uint32_t kWAVEType = NSTrasko::MakeFourCharCode("WAVE");
constexpr int64_t kShortestFile = 12; // the main chunk's id, size and type
constexpr uint32_t kLibraryLoopKindLooping = 44;
// A file is read on several threads at once in ranges of at least this many frames.
constexpr int64_t kShortestReadRange = int64_t{1} << 20;
// AIFF's little-endian 16-bit samples ("sowt") as the AIFF library names them.
constexpr uint32_t kFormat16BitLittleEndian = 44447780;
const NSTrasko::TResourceID kReadingSecondChannelText = NSTrasko::StringResourceID(129, 76);

[[noreturn]] void ThrowFormatViolation(const char* message)
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(message));
}

[[noreturn]] void ThrowUnsupportedFormat(const char* message)
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat(message));
}

bool EndsWithLeft(const std::u16string& name)
{
    return name.size() >= 2 && name[name.size() - 2] == u'.' && (name.back() == u'L' || name.back() == u'l');
}

// One of the sound-file libraries: its frame reader and how its records and codes are read.
struct TWAVELibrary
{
    using TByteReader = NSVindelUtils::CCMediaByteReader;
    using TFormat = NSVindel::CFormat;
    using TAppChunk = NSVindel::CAppChunkInfo;
    static constexpr const char* kNoFramesMessage = "negative # of frames";
    static constexpr bool kReadsIntegers = true;
    static NSVindel::IFrameReader* CreateFrameReader(TByteReader& bytes, int64_t size, TFormat& format, TAppChunk& app,
                                                     uint32_t& code)
    {
        return NSVindelUtils::GetVindel()->CreateFrameReader(&bytes, size, &format, &app, &code);
    }
    static void ThrowIfFailure(uint32_t code) { NSVindelUtils::ThrowIfVindelFailure(code); }
    static auto ReadTempoMap(NSTrasko::CMedia& media, uint32_t rate, const TAppChunk& app)
    {
        return NSVindelUtils::ReadTempoMapChunk(media, rate, app);
    }
};

struct TAIFFLibrary
{
    using TByteReader = NSPelvoUtils::CCMediaByteReader;
    using TFormat = NSPelvo::CFormat;
    using TAppChunk = NSPelvo::CAppChunk;
    static constexpr const char* kNoFramesMessage = "# of frames <= 0";
    static constexpr bool kReadsIntegers = false;
    static NSPelvo::IFrameReader* CreateFrameReader(TByteReader& bytes, int64_t size, TFormat& format, TAppChunk& app,
                                                    uint32_t& code)
    {
        return NSPelvoUtils::GetPelvo()->CreateFrameReader(&bytes, size, &format, &app, &code);
    }
    static void ThrowIfFailure(uint32_t code) { NSPelvoUtils::ThrowIfPelvoFailure(code); }
    static auto ReadTempoMap(NSTrasko::CMedia& media, uint32_t rate, const TAppChunk& app)
    {
        return NSPelvoUtils::ReadTempoMapAppChunk(media, rate, app);
    }
};

// Reads frames [begin, end) as integers in blocks through `buffer` (a block's values), into a
// 16-bit sample as 16-bit values and into a 24-bit one as 24-bit values. `beforeBlock(position)`
// is called before each block and may end the reading by answering false. Answers the library's
// code for the first block that failed.
template <typename TValue, typename TBeforeBlock>
uint32_t ReadIntegerRange(NSVindel::IFrameReader& reader, CABCWaveSample& sample, uint32_t begin, uint32_t end,
                          TValue* buffer, TBeforeBlock&& beforeBlock)
{
    constexpr uint32_t kFrames = CSoundFileReader::kIntegerBlockFrames;
    const bool stereo = sample.IsStereo();
    for (uint32_t position = begin; position < end; position += kFrames) {
        if (!beforeBlock(position))
            break;
        const uint32_t count = std::min(kFrames, end - position);
        const int32_t first = static_cast<int32_t>(position);
        uint32_t code = NSVindel::kVindelNoError;
        if constexpr (std::is_same_v<TValue, int16_t>) {
            code = reader.ReadFramesInt16(position, buffer, count);
            if (code == NSVindel::kVindelNoError && stereo)
                sample.WriteStereoInt16Run(first, static_cast<int32_t>(count), buffer);
            else if (code == NSVindel::kVindelNoError)
                sample.WriteInt16Run(first, static_cast<int32_t>(count), buffer, 1);
        } else {
            code = reader.ReadFramesInt24(position, buffer, count);
            if (code == NSVindel::kVindelNoError && stereo)
                sample.WriteStereoInt24Run(first, static_cast<int32_t>(count), buffer);
            else if (code == NSVindel::kVindelNoError)
                sample.WriteInt24Run(first, static_cast<int32_t>(count), buffer, 1);
        }
        if (code != NSVindel::kVindelNoError)
            return code;
    }
    return NSVindel::kVindelNoError;
}

// Whether the library gives this file's frames as integers of the sample's kind (not for 32-bit
// and float files). Any other failure is left to the reading itself.
bool ReadsAsIntegers(NSVindel::IFrameReader& reader, bool sixteen)
{
    int32_t probe[2] = {};
    const uint32_t code =
        sixteen ? reader.ReadFramesInt16(0, reinterpret_cast<int16_t*>(probe), 1) : reader.ReadFramesInt24(0, probe, 1);
    return code != NSVindel::kVindelUnsupportedFormat;
}

// Another thread's view of a media that can be read from several threads at once: positioned
// reads only, with a position of its own.
class CReadingView final : public NSTrasko::CMedia
{
public:
    explicit CReadingView(const NSTrasko::CMedia& media) : fMedia(media), fSize(media.GetSize()) {}
    void ReadAt(int64_t position, int64_t count, void* destination) const override
    {
        fMedia.ReadAt(position, count, destination);
    }
    void WriteAt(int64_t, int64_t, const void*) override { ThrowFormatViolation("read-only view"); }
    int64_t GetSize() const override { return fSize; }

private:
    const NSTrasko::CMedia& fMedia;
    int64_t fSize;
};

// Reads the frames as integers in ranges, each on a thread of its own with a frame reader of its
// own; each range faults in the sample's memory it fills. The lowest range that fails ends the
// ranges after it, and its failure is reported. `reportProgress(done)` runs on this thread and
// throws to stop.
template <typename TValue, typename TProgress>
void ReadIntegerRangesAtOnce(const NSTrasko::CMedia& media, const NSVindel::CFormat& format, int32_t ranges,
                             CABCWaveSample& sample, TProgress& reportProgress)
{
    const uint32_t frames = static_cast<uint32_t>(sample.GetFrameCount());
    const std::unique_ptr<std::atomic<uint32_t>[]> done(new std::atomic<uint32_t>[static_cast<size_t>(ranges)]);
    for (int32_t range = 0; range < ranges; ++range)
        done[static_cast<size_t>(range)] = 0;
    // The ranges' buffers in one mapping, faulted in at once rather than page by page.
    const size_t blockValues = (sample.IsStereo() ? 2 : 1) * size_t{CSoundFileReader::kIntegerBlockFrames};
    const NSEngine::TLargeArray<TValue> buffers = NSEngine::AllocateLargeArray<TValue>(
        std::max(blockValues * ranges, NSEngine::kMappedArrayBytes / sizeof(TValue)));
    std::atomic<int32_t> lowestFailed{ranges};
    std::atomic<bool> stopping{false};
    auto framesDone = [&] {
        uint32_t total = 0;
        for (int32_t range = 0; range < ranges; ++range)
            total += done[static_cast<size_t>(range)].load(std::memory_order_relaxed);
        return total;
    };
    auto fail = [&](int32_t range) {
        int32_t lowest = lowestFailed.load();
        while (range < lowest && !lowestFailed.compare_exchange_weak(lowest, range)) {}
    };
    auto read = [&](int32_t range) {
        try {
            const auto begin = static_cast<uint32_t>(NSEngine::RangeStart(frames, ranges, range, kShortestReadRange));
            const auto end = static_cast<uint32_t>(NSEngine::RangeStart(frames, ranges, range + 1, kShortestReadRange));
            CReadingView view(media);
            TWAVELibrary::TByteReader bytes(&view);
            NSVindel::CFormat mine{};
            NSVindel::CAppChunkInfo app{};
            uint32_t code = NSVindel::kVindelNoError;
            const std::unique_ptr<NSVindel::IFrameReader> reader(
                TWAVELibrary::CreateFrameReader(bytes, view.GetSize(), mine, app, code));
            TWAVELibrary::ThrowIfFailure(code);
            if (!reader)
                TWAVELibrary::ThrowIfFailure(NSVindel::kVindelUnknownError);
            // The file changed under us.
            if (mine.fFrameCount != format.fFrameCount || mine.fChannels != format.fChannels ||
                mine.fFormatCode != format.fFormatCode)
                ThrowFormatViolation("the file changed while it was read");
            std::atomic<uint32_t>& mineDone = done[static_cast<size_t>(range)];
            TValue* buffer = buffers.get() + blockValues * static_cast<size_t>(range);
            code = ReadIntegerRange<TValue>(*reader, sample, begin, end, buffer, [&](uint32_t position) {
                if (stopping || lowestFailed < range)
                    return false;
                if (range == 0)
                    reportProgress(framesDone());
                const uint32_t count = std::min(CSoundFileReader::kIntegerBlockFrames, end - position);
                sample.FaultIn(static_cast<int32_t>(position), static_cast<int32_t>(count));
                mineDone.store(position - begin, std::memory_order_relaxed);
                return true;
            });
            TWAVELibrary::ThrowIfFailure(code);
        } catch (...) {
            fail(range);
            throw;
        }
    };
    NSEngine::DoRangesAtOnce(ranges, read, [&] {
        try {
            reportProgress(framesDone());
        } catch (...) {
            stopping = true;
            throw;
        }
    });
}

// The reader's bytes seen through its lengthy operation. Each read on the thread that made the
// reader first lets the operation open its window once the delay is over and dispatch events, and
// ends with XAbort once the user pressed Stop. Reads on the other threads of a read in ranges go
// straight to the bytes: the operation belongs to the main thread.
class CServedMedia final : public NSTrasko::CMedia
{
public:
    CServedMedia(NSTrasko::CMedia& media, CTavorinLengthyOperation& operation)
        : fMedia(media), fOperation(operation), fThread(std::this_thread::get_id())
    {}
    void ReadAt(int64_t position, int64_t count, void* destination) const override
    {
        if (std::this_thread::get_id() == fThread) {
            fOperation.SetProgress(fOperation.GetProgressInfo());
            if (fOperation.IsStopped())
                NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
        }
        fMedia.ReadAt(position, count, destination);
    }
    void WriteAt(int64_t, int64_t, const void*) override { ThrowFormatViolation("read-only view"); }
    int64_t GetSize() const override { return fMedia.GetSize(); }
    bool CanReadAtOnce() const override { return fMedia.CanReadAtOnce(); }
    NSTrasko::CMedia& GetMedia() const { return fMedia; }

private:
    NSTrasko::CMedia& fMedia;
    CTavorinLengthyOperation& fOperation;
    std::thread::id fThread;
};

// Reads a WAVE or AIFF file's frames through its library in blocks, into a new sample.
template <typename TLibrary>
std::unique_ptr<CABCWaveSample> ReadLibraryFrames(NSTrasko::CMedia& media, CTavorinLengthyOperation* operation,
                                                  int32_t& fileTempo)
{
    typename TLibrary::TByteReader bytes(&media);
    typename TLibrary::TFormat format{};
    typename TLibrary::TAppChunk app{};
    uint32_t code = NSVindel::kVindelNoError;
    const std::unique_ptr<std::remove_pointer_t<decltype(TLibrary::CreateFrameReader(bytes, 0, format, app, code))>>
        reader(TLibrary::CreateFrameReader(bytes, media.GetSize(), format, app, code));
    TLibrary::ThrowIfFailure(code);
    if (!reader)
        TLibrary::ThrowIfFailure(NSVindel::kVindelUnknownError);
    if (format.fChannels != 1 && format.fChannels != 2)
        ThrowUnsupportedFormat("unsupported # of channels");

    // A tempo map that cannot be read is no error: the file simply has no tempo.
    fileTempo = 0;
    try {
        if (const auto map = TLibrary::ReadTempoMap(media, format.fSampleRate, app))
            fileTempo = CSoundFileReader::GetDominantTempo(map->fMap, format.fFrameCount);
    } catch (...) {
        fileTempo = 0;
    }

    const uint32_t frames = format.fFrameCount;
    if (frames == 0)
        ThrowUnsupportedFormat(TLibrary::kNoFramesMessage);
    // Every frame takes at least one byte per channel in the file: a header that claims more
    // is damaged, and is refused before the sample is made.
    const int64_t channels = format.fChannels;
    if (frames > uint32_t(INT32_MAX) || int64_t{frames} * channels > media.GetSize())
        ThrowFormatViolation("more frames than the file holds");
    const bool stereo = channels == 2;
    const bool sixteen =
        format.fFormatCode == 8 || format.fFormatCode == 16 || format.fFormatCode == kFormat16BitLittleEndian;
    // WAVE files of up to three bytes a sample are read as integers, from a file on several
    // threads at once.
    bool integers = false;
    int32_t ranges = 1;
    if constexpr (TLibrary::kReadsIntegers) {
        integers = ReadsAsIntegers(*reader, sixteen);
        if (integers && media.CanReadAtOnce())
            ranges = NSEngine::CountRangesAtOnce(frames, kShortestReadRange);
    }
    const uint32_t bits = sixteen ? 16 : 24;
    std::unique_ptr<CABCWaveSample> sample(
        ranges > 1
            ? CABCWaveSample::CreateToFillInRanges(format.fSampleRate, static_cast<int32_t>(frames), stereo, bits)
            : CABCWaveSample::Create(format.fSampleRate, static_cast<int32_t>(frames), stereo, bits));

    auto reportProgress = [&](uint32_t position) {
        if (operation) {
            operation->SetProgress(static_cast<uint32_t>(uint64_t{position} * 1000 / frames));
            if (operation->IsStopped())
                NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
        }
    };
    if constexpr (TLibrary::kReadsIntegers) {
        if (integers && ranges > 1) {
            if (sixteen)
                ReadIntegerRangesAtOnce<int16_t>(media, format, ranges, *sample, reportProgress);
            else
                ReadIntegerRangesAtOnce<int32_t>(media, format, ranges, *sample, reportProgress);
        } else if (integers) {
            auto beforeBlock = [&](uint32_t position) {
                reportProgress(position);
                return true;
            };
            const size_t blockValues =
                (stereo ? 2 : 1) * size_t{std::min(frames, CSoundFileReader::kIntegerBlockFrames)};
            if (sixteen) {
                std::vector<int16_t> buffer(blockValues);
                TLibrary::ThrowIfFailure(ReadIntegerRange(*reader, *sample, 0, frames, buffer.data(), beforeBlock));
            } else {
                std::vector<int32_t> buffer(blockValues);
                TLibrary::ThrowIfFailure(ReadIntegerRange(*reader, *sample, 0, frames, buffer.data(), beforeBlock));
            }
        }
    }
    if (!integers) {
        std::vector<float> buffer(static_cast<size_t>(channels) * CSoundFileReader::kBlockFrames);
        for (uint32_t position = 0; position < frames; position += CSoundFileReader::kBlockFrames) {
            reportProgress(position);
            const uint32_t count = std::min<uint32_t>(CSoundFileReader::kBlockFrames, frames - position);
            TLibrary::ThrowIfFailure(reader->ReadFrames(position, buffer.data(), count));
            if (stereo)
                sample->WriteStereoInt24FloatRun(static_cast<int32_t>(position), static_cast<int32_t>(count),
                                                 buffer.data());
            else
                sample->WriteInt24FloatRun(static_cast<int32_t>(position), static_cast<int32_t>(count), buffer.data(),
                                           1);
        }
    }
    if (operation)
        operation->SetProgress(1000);

    // The file's loop when it loops inside the sample, else the whole length.
    sample->SetLoop(2, 0, frames);
    if (format.fLoopKind == kLibraryLoopKindLooping && format.fLoopStart < format.fLoopEnd && format.fLoopEnd <= frames)
        sample->SetLoop(2, format.fLoopStart, format.fLoopEnd);
    return sample;
}

} // namespace

// ---- Construction

CSoundFileReader::CSoundFileReader(NSTrasko::CMedia* media, CTavorinLengthyOperation* operation)
    : fFileType(kRawFileType), fMedia(media)
{
    if (operation) {
        fServedMedia = std::make_unique<CServedMedia>(*media, *operation);
        fMedia = fServedMedia.get();
    }
    Sniff();
}

CSoundFileReader::CSoundFileReader(const NSArkel::IFileSpec& file) : fFileType(kRawFileType)
{
    fFile = NSArkelSupport::CloneFileSpec(&file);
    fOwnedMedia = std::make_unique<NSArkelSupport::COpenFile>(fFile.get());
    fMedia = fOwnedMedia.get();
    try {
        Sniff();
    } catch (const NSCorvel::XFormatViolation&) {
        // A file named as an AIFF or WAVE file goes to that library, which judges its contents.
        if (NSArkelSupport::IsFileOfType(GetAIFFFileType(), fFile.get()))
            fFileType = GetAIFFFileType();
        else if (NSArkelSupport::IsFileOfType(GetWAVFileType(), fFile.get()))
            fFileType = GetWAVFileType();
        else
            throw;
    }
}

CSoundFileReader::~CSoundFileReader() = default;

void CSoundFileReader::ReleaseOperation()
{
    if (!fServedMedia)
        return;
    fMedia = &static_cast<CServedMedia&>(*fServedMedia).GetMedia();
    fServedMedia.reset();
}

void CSoundFileReader::Sniff()
{
    fFileType = kRawFileType;
    fFileTempo = -1;
    fCutShortLoopFile = false;
    if (fMedia->GetSize() < kShortestFile)
        ThrowFormatViolation("sound file media too short");
    // The older loop formats are themselves AIFF files: they are looked for first.
    switch (CTavorinFile::DetectKind(*fMedia)) {
    case CTavorinFile::kKind_TVR:
        fFileType = kTVRFileType;
        return;
    case CTavorinFile::kKind_VEK:
        fFileType = kVEKFileType;
        return;
    case CTavorinFile::kKind_VEK2:
        fFileType = kVK2FileType;
        return;
    default:
        break;
    }
    const int64_t position = fMedia->GetPosition();
    fMedia->SetPosition(0);
    const uint32_t main = fMedia->ReadUInt32BE();
    fMedia->ReadUInt32BE();
    const uint32_t type = fMedia->ReadUInt32BE();
    fMedia->SetPosition(position);
    // AIFC is AIFF to the AIFF library, which reads its uncompressed kinds and refuses the rest.
    if (main == kFORMChunkID && (type == kAIFFType || type == kAIFCType))
        fFileType = GetAIFFFileType();
    else if (main == kRIFFChunkID && type == kWAVEType)
        fFileType = GetWAVFileType();
    else
        ThrowFormatViolation("unkown main chunk types");
    fCutShortLoopFile = IsAIFF() && CTavorinFile::IsCutShortLoopFile(*fMedia);
}

// ---- Queries

bool CSoundFileReader::IsWAVE() const { return NSArkelSupport::FileTypesMatch(fFileType, GetWAVFileType()); }

bool CSoundFileReader::IsAIFF() const { return NSArkelSupport::FileTypesMatch(fFileType, GetAIFFFileType()); }

bool CSoundFileReader::IsLoopFile() const
{
    return NSArkelSupport::FileTypesMatch(fFileType, kVK2FileType) ||
           NSArkelSupport::FileTypesMatch(fFileType, kVEKFileType) ||
           NSArkelSupport::FileTypesMatch(fFileType, kTVRFileType);
}

uint32_t CSoundFileReader::GetFileTempo() const { return IsWAVE() || IsAIFF() ? static_cast<uint32_t>(fFileTempo) : 0; }

TTavorinFileInfo CSoundFileReader::GetLoopFileInfo() { return CTavorinFile(*fMedia).GetFileInfo(); }

CWaveSampleInfo CSoundFileReader::GetSoundFileInfo()
{
    CWaveSampleInfo info;
    if (IsWAVE()) {
        fMedia->SetPosition(0);
        NSVindelUtils::ReadSoundFileInfo(*fMedia, info);
    } else if (IsAIFF()) {
        fMedia->SetPosition(0);
        NSPelvoUtils::ReadSoundFileInfo(*fMedia, info);
    } else {
        info = GetLoopFileInfo().fSampleInfo;
    }
    return info;
}

bool CSoundFileReader::GetPartnerFileName(const std::u16string& name, std::u16string& partnerName)
{
    partnerName = name;
    if (name.size() < 2 || name[name.size() - 2] != u'.')
        return false;
    const char16_t last = name.back();
    if (last == u'L' || last == u'l')
        partnerName.back() = u'R';
    else if (last == u'R' || last == u'r')
        partnerName.back() = u'L';
    else
        return false;
    return true;
}

std::shared_ptr<NSArkel::IFileSpec> CSoundFileReader::FindPartner()
{
    std::u16string partnerName;
    if (!fFile || !GetPartnerFileName(NSArkelSupport::GetSpecName(fFile.get()), partnerName))
        return nullptr;
    const NSArkelSupport::TDirSpecPtr directory = NSArkelSupport::GetParentDirectory(fFile.get());
    try {
        if (!NSArkelSupport::DoesChildFileExist(directory.get(), partnerName))
            return nullptr;
    } catch (const NSCorvel::XNotFound&) {
        return nullptr; // a name that leads nowhere (a loop of links) is no partner
    } catch (const NSCorvel::XPermission&) {
        return nullptr; // nor one that cannot be looked at: the file opens on its own
    }
    return NSArkelSupport::GetChildFile(directory.get(), partnerName);
}

bool CSoundFileReader::HasStereoPartner()
{
    const std::shared_ptr<NSArkel::IFileSpec> partner = FindPartner();
    if (!partner)
        return false;
    CSoundFileReader partnerReader(*partner);
    const CWaveSampleInfo mine = GetSoundFileInfo();
    const CWaveSampleInfo theirs = partnerReader.GetSoundFileInfo();
    return mine.fChannels == 1 && theirs.fChannels == 1 && mine.fFormat == theirs.fFormat &&
           mine.fSampleRate == theirs.fSampleRate && mine.fFrameCount == theirs.fFrameCount;
}

CWaveSampleInfo CSoundFileReader::GetSoundFileInfoWithPartner()
{
    CWaveSampleInfo info = GetSoundFileInfo();
    if (HasStereoPartner())
        info.fChannels = 2;
    return info;
}

bool CSoundFileReader::CheckReadable(NSTrasko::TResourceID& alert)
{
    const CWaveSampleInfo info = GetSoundFileInfoWithPartner();
    if (info.fFormat != 8 && info.fFormat != 16 && info.fFormat != 24) {
        alert = kUnsupportedBitDepthAlert;
        return false;
    }
    if (info.fChannels >= 3) {
        alert = kUnsupportedChannelsAlert;
        return false;
    }
    if (info.fSampleRate < 11025 || info.fSampleRate > 1000000) {
        alert = kUnsupportedRateAlert;
        return false;
    }
    return true;
}

// ---- Reading

std::unique_ptr<CABCWaveSample> CSoundFileReader::Read(CTavorinLengthyOperation* operation)
{
    std::unique_ptr<CABCWaveSample> sample = ReadSingleFile(operation);
    if (!HasStereoPartner())
        return sample;
    const std::shared_ptr<NSArkel::IFileSpec> partner = FindPartner();
    CSoundFileReader partnerReader(*partner);
    if (operation)
        operation->SetProgressText(NSTrasko::GetProgramServices().LoadResourceText(kReadingSecondChannelText));
    const std::unique_ptr<CABCWaveSample> partnerSample = partnerReader.ReadSingleFile(operation);
    // The partner named ".L" is the left channel; the sample's own channel becomes the right one.
    sample->AddChannelFrom(*partnerSample, EndsWithLeft(NSArkelSupport::GetSpecName(partner.get())) ? 1 : 2);
    return sample;
}

std::unique_ptr<CABCWaveSample> CSoundFileReader::ReadSingleFile(CTavorinLengthyOperation* operation)
{
    if (IsWAVE())
        return ReadWAVEFrames(operation);
    if (IsAIFF())
        return ReadAIFFFrames(operation);
    return CTavorinFile(*fMedia).ReadAudio(operation);
}

std::unique_ptr<CABCWaveSample> CSoundFileReader::ReadWAVEFrames(CTavorinLengthyOperation* operation)
{
    return ReadLibraryFrames<TWAVELibrary>(*fMedia, operation, fFileTempo);
}

std::unique_ptr<CABCWaveSample> CSoundFileReader::ReadAIFFFrames(CTavorinLengthyOperation* operation)
{
    return ReadLibraryFrames<TAIFFLibrary>(*fMedia, operation, fFileTempo);
}

int32_t CSoundFileReader::GetDominantTempo(const NSTempoMap::CTempoMap& map, uint32_t frameCount)
{
    const NSTempoMap::TTempoTable* table = map.GetSegmentTable();
    if (map.IsConstantTempo()) {
        if (!table)
            return map.GetTempoAtPosition(0);
        return table->empty() ? 0 : table->front().tempo;
    }
    if (!table || table->empty())
        return 0;
    int64_t longest = 0;
    int32_t tempo = 0;
    for (size_t i = 0; i + 1 < table->size(); ++i) {
        const int64_t length = int64_t{(*table)[i + 1].position} - (*table)[i].position;
        if (length > longest) {
            longest = length;
            tempo = (*table)[i].tempo;
        }
    }
    const double end = map.GetPositionAtTime(static_cast<int64_t>(frameCount));
    const int64_t tail = static_cast<int64_t>(end) - table->back().position;
    return tail > longest ? table->back().tempo : tempo;
}
