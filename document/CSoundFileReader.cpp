#include "document/CSoundFileReader.h"

#include <algorithm>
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
constexpr uint32_t kRIFFChunkID = NSTrasko::MakeFourCharCode("RIFF");
constexpr uint32_t kWAVEType = NSTrasko::MakeFourCharCode("WAVE");
constexpr int64_t kShortestFile = 12; // the main chunk's id, size and type
constexpr uint32_t kLibraryLoopKindLooping = 44;
// AIFF's little-endian 16-bit samples ("sowt") as the AIFF library names them.
constexpr uint32_t kFormat16BitLittleEndian = 44447780;
constexpr NSTrasko::TResourceID kReadingSecondChannelText = NSTrasko::StringResourceID(129, 76);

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

// Reads the frames as integers in blocks, into a 16-bit sample as 16-bit values and into a
// 24-bit one as 24-bit values, when the library holds them as such; answers false, having
// read nothing, when it does not (32-bit and float files).
template <typename TValue, typename TProgress>
bool ReadIntegerRuns(NSVindel::IFrameReader& reader, CABCWaveSample& sample, TProgress& reportProgress)
{
    constexpr uint32_t kFrames = CSoundFileReader::kIntegerBlockFrames;
    const uint32_t frames = static_cast<uint32_t>(sample.GetFrameCount());
    const bool stereo = sample.IsStereo();
    std::vector<TValue> buffer(static_cast<size_t>(stereo ? 2 : 1) * std::min(frames, kFrames));
    for (uint32_t position = 0; position < frames; position += kFrames) {
        reportProgress(position);
        const uint32_t count = std::min(kFrames, frames - position);
        const int32_t first = static_cast<int32_t>(position);
        uint32_t code = NSVindel::kVindelNoError;
        if constexpr (std::is_same_v<TValue, int16_t>) {
            code = reader.ReadFramesInt16(position, buffer.data(), count);
            if (code == NSVindel::kVindelNoError && stereo)
                sample.WriteStereoInt16Run(first, static_cast<int32_t>(count), buffer.data());
            else if (code == NSVindel::kVindelNoError)
                sample.WriteInt16Run(first, static_cast<int32_t>(count), buffer.data(), 1);
        } else {
            code = reader.ReadFramesInt24(position, buffer.data(), count);
            if (code == NSVindel::kVindelNoError && stereo)
                sample.WriteStereoInt24Run(first, static_cast<int32_t>(count), buffer.data());
            else if (code == NSVindel::kVindelNoError)
                sample.WriteInt24Run(first, static_cast<int32_t>(count), buffer.data(), 1);
        }
        if (code == NSVindel::kVindelUnsupportedFormat && position == 0)
            return false;
        NSVindelUtils::ThrowIfVindelFailure(code);
    }
    return true;
}

template <typename TProgress>
bool ReadIntegerFrames(NSVindel::IFrameReader& reader, CABCWaveSample& sample, TProgress& reportProgress)
{
    if (sample.GetBitDepth() == 16)
        return ReadIntegerRuns<int16_t>(reader, sample, reportProgress);
    return ReadIntegerRuns<int32_t>(reader, sample, reportProgress);
}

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
    std::unique_ptr<CABCWaveSample> sample(
        CABCWaveSample::Create(format.fSampleRate, static_cast<int32_t>(frames), stereo, sixteen ? 16 : 24));

    auto reportProgress = [&](uint32_t position) {
        if (operation) {
            operation->SetProgress(static_cast<uint32_t>(uint64_t{position} * 1000 / frames));
            if (operation->IsStopped())
                NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
        }
    };
    bool integers = false;
    if constexpr (TLibrary::kReadsIntegers)
        integers = ReadIntegerFrames(*reader, *sample, reportProgress);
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

CSoundFileReader::CSoundFileReader(NSTrasko::CMedia* media) : fFileType(kRawFileType), fMedia(media) { Sniff(); }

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

void CSoundFileReader::Sniff()
{
    fFileType = kRawFileType;
    fFileTempo = -1;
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
    if (main == kFORMChunkID && type == kAIFFType)
        fFileType = GetAIFFFileType();
    else if (main == kRIFFChunkID && type == kWAVEType)
        fFileType = GetWAVFileType();
    else
        ThrowFormatViolation("unkown main chunk types");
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
    if (!NSArkelSupport::DoesChildFileExist(directory.get(), partnerName))
        return nullptr;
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
