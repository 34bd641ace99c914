/*
 * Opens loop documents of three kinds and feeds their contents to the sequencer, the slice
 * sequence and a wave sample. The constructor detects the kind and fills fInfo; each later request
 * switches on that kind and parses the chunks it needs from the media again. VEK2 files are read
 * chunk by chunk from a CAT, while TVR and VEK files are AIFF files with 16-bit mono sound and one
 * application record. A TVR file's sound is copied straight through, but a VEK file's loop is
 * rebuilt by placing its slices on a time scale derived from them. Damaged or unsupported content
 * is reported by exceptions.
 */
#include "formats/loopfile/CTavorinFile.h"

#include "formats/legacy/AIFFHelpers.h"
#include "formats/legacy/TavorinChunk.h"
#include "formats/legacy/VEKAppChunk.h"
#include "formats/vek2/CVEK2CompressorDeviceChunk.h"
#include "formats/vek2/CVEK2CreatorInfoChunk.h"
#include "formats/vek2/CVEK2EqualizerDeviceChunk.h"
#include "formats/vek2/CVEK2GeneralInfoChunk.h"
#include "formats/vek2/CVEK2HeadChunk.h"
#include "formats/vek2/CVEK2SampleDataChunk.h"
#include "formats/vek2/CVEK2SampleInfoChunk.h"
#include "formats/vek2/CVEK2SliceChunk.h"
#include "formats/vek2/CVEK2TavorinExtraInfoChunk.h"
#include "formats/vek2/CVEK2TavorinInfoChunk.h"
#include "formats/vek2/CVEK2TransientShaperDeviceChunk.h"
#include "formats/vek2/VEK2ChunkIDs.h"
#include "formats/vek2/VEK2Errors.h"

#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/EngineSupport.h"
#include "framework/CChunkHeaderBlock.h"
#include "framework/CIFFFileReader.h"
#include "framework/CIFFReader.h"
#include "framework/CMedia.h"
#include "framework/IFFChunkIDs.h"
#include "framework/ProgramServices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using NSEngine::Clamp;
using NSVEK2Errors::ThrowAbort;
using NSVEK2Errors::ThrowFormatViolation;
using NSVEK2Errors::ThrowUnsupportedFormat;

constexpr uint32_t kMinTempo = CTavorinSequencer::kMinTempo;
constexpr uint32_t kMaxTempo = CTavorinSequencer::kMaxTempo;
// The loop of an older sliced-loop file is rebuilt from its slices; it may not claim more
// than this many times the frames that the file stores.
constexpr uint64_t kMaxVEKExpansion = 16;
constexpr uint32_t kPCMPieceFrames = 1024;
// Sizes the two stack buffers of ReadPCMFrames: 6144 bytes of input and 2048 floats.
constexpr uint32_t kPCMBufferSamples = 2048;

uint32_t ClampTempo(uint32_t tempo) { return Clamp(tempo, kMinTempo, kMaxTempo); }

// The first 'APPL' chunk of the FORM 'AIFF' that starts the media: where its content starts and
// its size. Every header on the way is checked as the framework's file reader checks it when it
// enters the form and the chunk, and a damaged one ends the search with none; the headers are read
// a block at a time, so that an AIFF file of millions of empty chunks is looked at in a few reads.
// With `cutShort`, only a form that claims more bytes than the media holds is looked at, as far as
// its bytes go: the chunk must be whole before the cut.
bool FindFirstApplicationChunk(const NSTrasko::CMedia& media, int64_t& content, uint32_t& size, bool cutShort = false)
{
    // The form's id, size and type, four bytes each.
    constexpr int64_t kFormHeader = 12;
    const int64_t mediaSize = media.GetSize();
    NSTrasko::CChunkHeaderBlock headers(media, mediaSize);
    const uint8_t* form = headers.Get(0, kFormHeader);
    if (!form || !NSTrasko::IsValidChunkID(NSTrasko::LoadUInt32BE(form + 8)))
        return false;
    const int64_t formSize = NSTrasko::LoadUInt32BE(form + 4);
    // A form's size counts its type but not its own 8-byte header, so a media of 108 bytes can
    // hold a form of at most 100. The two modes split on this: a form that fits passes only the
    // normal search, a longer one only the cut-short search.
    if (formSize < 4 || (cutShort ? formSize <= mediaSize - 8 : formSize > mediaSize - 8))
        return false;
    // Positions from here on are within the form's content.
    const int64_t level = (cutShort ? mediaSize - 8 : formSize) - 4;
    int64_t position = 0;
    if (level < 8)
        return false;
    // A run of chunks of one id is checked once. It starts from a valid id: an invalid one (zero
    // bytes among them) is never let through unchecked.
    uint32_t checkedId = NSTrasko::kIFFFormID;
    for (;;) {
        const uint8_t* header = headers.Get(kFormHeader + position, 8);
        if (!header)
            return false;
        const uint32_t id = NSTrasko::LoadUInt32BE(header);
        // Widened to 64 bits so that a 32-bit size near the maximum can't wrap the position
        // arithmetic.
        const int64_t chunkSize = NSTrasko::LoadUInt32BE(header + 4);
        // Also refuses a header that the form's end cuts.
        if ((id != checkedId && !NSTrasko::IsValidChunkID(id)) || chunkSize > level - position - 8)
            return false;
        checkedId = id;
        // Containers carry a type id after their header, which must be valid and lie inside the
        // form. They are then stepped over whole; an APPL chunk nested in one is not found.
        if (id == NSTrasko::kIFFFormID || id == NSTrasko::kIFFCatID || id == NSTrasko::kIFFListID) {
            const uint8_t* type = headers.Get(kFormHeader + position + 8, 4);
            if (!type || position + 12 > level || !NSTrasko::IsValidChunkID(NSTrasko::LoadUInt32BE(type)))
                return false;
        } else if (id == kAIFFApplicationChunkID) {
            content = kFormHeader + position + 8;
            size = uint32_t(chunkSize);
            return true;
        }
        // Chunks start at even offsets: a chunk of 5 bytes takes 5 + 8 and one pad byte, 14 in
        // all.
        position += chunkSize + 8 + (chunkSize & 1);
        if (position >= level)
            return false;
    }
}

// The loop's share of the sample in percent, rounded up, so that a short loop doesn't show as 0: 1
// frame of 1000 gives (100 + 999) / 1000 = 1. An empty or reversed loop, or a sample without
// frames, gives 0.
uint32_t LoopPercent(int64_t start, int64_t end, int64_t frames)
{
    if (frames <= 0 || end <= start)
        return 0;
    return uint32_t(((end - start) * 100 + frames - 1) / frames);
}

// ---- VEK2 ----

// A VEK2 file opened at its top-level CAT; chunks are found by id.
class CVEK2File
{
public:
    explicit CVEK2File(NSTrasko::CMedia& media) : fReader(media, NSTrasko::kIFFByteOrder_BigEndian)
    {
        fReader.RequireCat(kVEK2CatIFFType);
    }

    // Enters the chunk, lets TChunk parse it in its constructor, and leaves it again so that the
    // next Read searches the same level. TChunk has to take what it needs while it is constructed,
    // because the chunk is left before the object is returned.
    template <class TChunk>
    TChunk Read(uint32_t id)
    {
        fReader.RequireChunk(id);
        TChunk chunk(*fReader.GetChunkMedia());
        fReader.LeaveChunk();
        return chunk;
    }

    // For callers that go into a nested CAT, look for an optional chunk, or must stay inside a
    // chunk while they use its media.
    NSTrasko::CIFFFileReader& Reader() { return fReader; }

private:
    NSTrasko::CIFFFileReader fReader;
};

// The DSP tables of one rate, held for one conversion.
class CTablesReference
{
public:
    explicit CTablesReference(uint32_t rate) : fRate(rate)
    {
        // Acquire comes before GetTables and is paired with the Release in the destructor. Copying
        // is deleted because a copy would release the same rate a second time.
        CDSPTablesCache::Instance().Acquire(rate);
        fTables = CDSPTablesCache::Instance().GetTables(rate);
    }
    ~CTablesReference() { CDSPTablesCache::Instance().Release(fRate); }
    CTablesReference(const CTablesReference&) = delete;
    CTablesReference& operator=(const CTablesReference&) = delete;

    const CDSPTables& Tables() const { return *fTables; }

private:
    uint32_t fRate;
    CDSPTables* fTables;
};

// A time of the version-1.0 scale (0..127) as the nearest index of the time table.
int16_t ConvertedIndex(int32_t x, bool rule127, uint32_t rate)
{
    // With rule127 the top of the old scale bypasses the table and becomes 1023, a value that the
    // caller may treat specially, as the envelope decay does.
    if (rule127 && x == 127)
        return 1023;
    // The old scale is exponential: 0 means 4 ms, and 64 becomes 50, so 4 * 1.1^50 or about 470
    // ms.
    const float scaled = (float(x) / 128.0f) * 100.0f;
    const float target = float(4.0 * std::pow(1.1, double(scaled)));
    const CTablesReference reference(rate);
    const CDSPTables& tables = reference.Tables();
    int32_t i = 0;
    // Stops at the first entry that is not below the target, or at the last entry; this relies on
    // the table's times rising.
    while (i < CDSPTables::kTimeTableSize - 1 && target > tables.GetTimeMs(i))
        ++i;
    // Steps back when the entry below is nearer. For a target of 10 between 8 and 11 the distances
    // are 1 and 2, so the upper one stays; a tie also keeps the upper one.
    if (i > 0 && (tables.GetTimeMs(i) - target) > (target - tables.GetTimeMs(i - 1)))
        --i;
    return int16_t(i);
}

uint32_t RulerUnitFromEnumerator(CVEK2TavorinInfoChunk::ERulerUnit unit)
{
    // The file's units are mapped by name, so the two enumerations may number them differently. An
    // unknown unit falls back to time.
    switch (unit) {
    case CVEK2TavorinInfoChunk::kRulerUnit_Samples:
        return CTavorinFileSettings::kRulerUnit_Samples;
    case CVEK2TavorinInfoChunk::kRulerUnit_Beats:
        return CTavorinFileSettings::kRulerUnit_Beats;
    case CVEK2TavorinInfoChunk::kRulerUnit_OldTime:
        return CTavorinFileSettings::kRulerUnit_OldTime;
    case CVEK2TavorinInfoChunk::kRulerUnit_Time:
    default:
        return CTavorinFileSettings::kRulerUnit_Time;
    }
}

// ---- older formats ----

void RequireSixteenBitMono(const CWaveSampleInfo& info, const char* message)
{
    // The older kinds are read as 16-bit mono only; their readers create mono 16-bit samples
    // without looking at the format again.
    if (info.fFormat != 16 || info.fChannels != 1)
        ThrowFormatViolation(message);
}

// The loop of an oldest document: required, and inside the sample.
void RequireTVRLoop(CWaveSampleInfo& info)
{
    if (info.fLoopKind == TWaveLoopBlock::kLoopKind_None)
        ThrowFormatViolation("invalid loop mode");
    // Any loop kind other than none is treated as looping from here on.
    info.fLoopKind = TWaveLoopBlock::kLoopKind_Looping;
    // The end is exclusive: in a sample of 1000 frames a loop of 0 to 1000 passes, while an empty
    // one with start equal to end does not.
    if (!(info.fLoopStart >= 0 && info.fLoopStart < info.fLoopEnd && int64_t(info.fLoopEnd) <= info.fFrameCount))
        ThrowFormatViolation("invalid loop points");
}

// Stored levels are unsigned, slice levels signed. Without the limit a stored 40000 would turn
// into -25536; it becomes 32767.
int16_t LevelOf(uint16_t stored) { return int16_t(std::min<uint16_t>(stored, 32767)); }

// The decoder keeps codes up to 127 as stored, so the default also takes in those that no
// enumerator names.
CSlice::EState StateOf(const TTavorinChunkSlice& slice)
{
    switch (slice.fState) {
    case TTavorinChunkSlice::kState_Muted:
        return CSlice::kMuted;
    case TTavorinChunkSlice::kState_Locked:
        return CSlice::kLocked;
    default:
        return CSlice::kNormal;
    }
}

// A TVR record that has passed the checks of ReadTavorinChunk. Once constructed, each index below
// fSliceCount is valid in the slice array, which is why the loops over it need no limit of their
// own.
struct CTVRRecord
{
    TTavorinChunk record;
    TTavorinChunkSlices slices;

    explicit CTVRRecord(NSTrasko::CMedia& media) { ReadTavorinChunk(media, record, slices); }
    // With neither bars nor beats the loop's musical length is unknown and no tempo can be worked
    // out from it; callers use fixed values instead.
    bool HasLength() const { return record.fBars != 0 || record.fBeats != 0; }
};

// Counts the pieces that the loop falls into: none without a length, one when slices aren't
// exported separately, otherwise one from the loop start plus one for each active slice strictly
// inside. With active slices at 0, 250, 500 and 1000 in a loop of 0 to 1000, and silence off, that
// gives 1 + 2 = 3.
uint32_t TVRActiveSliceCount(const CTVRRecord& tvr, int64_t loopStart, int64_t loopEnd)
{
    const TTavorinChunk& record = tvr.record;
    if (!tvr.HasLength())
        return 0;
    if (!record.fExportSlicesSeparately)
        return 1;
    const int32_t sensitivity = record.fSensitivity / 10;
    // Higher sensitivity lowers the level that a normal slice must exceed. At 99 the threshold is
    // 0; at 0 it is 32767, which no level exceeds, so only locked slices remain active.
    const int32_t threshold = 32767 - NSEngine::MulDivCeil(sensitivity, 32767, 99);
    // An unknown state code counts as normal, as the slice opens.
    auto active = [&](const TTavorinChunkSlice& slice) {
        const CSlice::EState state = StateOf(slice);
        return state == CSlice::kLocked || (state == CSlice::kNormal && LevelOf(slice.fLevel) > threshold);
    };
    const bool silence = record.fSilenceSelected;
    bool selectedAtStart = false;
    for (uint32_t i = 0; i < record.fSliceCount; ++i) {
        const TTavorinChunkSlice& slice = tvr.slices[i];
        if (active(slice) && slice.fPosition <= loopStart && slice.fSelected)
            selectedAtStart = true;
    }
    // The piece from the loop start counts unless selected slices are silenced and the pass above
    // found a selected active one at or before the start.
    uint32_t count = (silence && selectedAtStart) ? 0 : 1;
    for (uint32_t i = 0; i < record.fSliceCount; ++i) {
        const TTavorinChunkSlice& slice = tvr.slices[i];
        // Slices on the loop start belong to the piece already counted, and those on the exclusive
        // end lie outside the loop.
        if (active(slice) && slice.fPosition > loopStart && slice.fPosition < loopEnd && !(silence && slice.fSelected))
            ++count;
    }
    return count;
}

// The 'VEK ' record and the time scale that turns its ticks into frames.
struct CVEKRecord
{
    // On the heap because the 1000 slices take 12000 bytes, too much to carry in each local
    // CVEKRecord.
    std::unique_ptr<TVEKAppChunk> record{std::make_unique<TVEKAppChunk>()};
    double scale{0.0};

    // Decoding before the checks can't overrun, since the decoder stops at 1000 slices. After the
    // checks there is at least one slice and each index below Count() lies inside fSlices. A chunk
    // shorter than the buffer leaves zeros in the rest.
    explicit CVEKRecord(NSTrasko::CMedia& media)
    {
        NSTrasko::CIFFReader reader(media, kAIFFFormID);
        std::vector<uint8_t> buffer(TVEKAppChunk::kDataSize, 0);
        uint32_t signature = 0;
        if (!ReadAIFFApplicationChunk(reader, signature, buffer.data(), buffer.size()))
            ThrowFormatViolation("can't read app specific chunk");
        if (signature != kVEKAppChunkSignature)
            ThrowFormatViolation("bad app signature for app-specific chunk");
        DecodeVEKAppChunk(buffer.data(), *record);
        if (record->fMagic != kVEKAppChunkMagic)
            ThrowFormatViolation("bad magic number in app specific chunk");
        if (record->fVersion.GetMajor() != 1)
            ThrowFormatViolation("incompatible version in app specific chunk");
        if (record->fSliceCount == 0)
            ThrowFormatViolation("zero or negativ slice count in app specific chunk");
        if (record->fSliceCount > TVEKAppChunk::kMaxSlices)
            ThrowFormatViolation("too many slices in app specific chunk");
        // Must come last: TimeScale walks Count() slices and needs the count to be checked first.
        scale = TimeScale();
    }

    uint32_t Count() const { return record->fSliceCount; }
    const TVEKAppChunkSlice& Slice(uint32_t i) const { return record->fSlices[i]; }

    // Frames per tick: for each group of slices at one position, the last one's length over
    // the ticks to the next position (or the loop's end), at least one; the largest of these.
    double TimeScale() const
    {
        double largest = 0.0;
        // Steps from group to group. With 12000 frames at tick 0, 24000 at tick 960 and a loop of
        // 3840 ticks, the scales are 12000 / 960 = 12.5 and 24000 / 2880 = 8.33; the result is
        // 12.5 and the loop becomes 48000 frames long.
        for (uint32_t i = 0; i < Count();) {
            uint32_t last = i;
            while (last + 1 < Count() && Slice(last + 1).fPosition == Slice(i).fPosition)
                ++last;
            const int64_t next = last + 1 < Count() ? int64_t(Slice(last + 1).fPosition) : int64_t(record->fLoopLength);
            // Signed 64-bit arithmetic lets a next position that lies earlier come out negative
            // instead of wrapping; the minimum of 1 then also prevents a division by zero.
            const int64_t ticks = std::max<int64_t>(next - int64_t(Slice(i).fPosition), 1);
            largest = std::max(largest, double(Slice(last).fLength) / double(ticks));
            i = last + 1;
        }
        return largest;
    }

    int64_t Scaled(uint32_t ticks) const
    {
        // Ticks and scale can each be near 2^32, and their product would exceed int64_t.
        // Converting such a double is undefined, hence the cap; smaller results are truncated.
        const double frames = double(ticks) * scale;
        return frames >= 9.0e18 ? std::numeric_limits<int64_t>::max() : int64_t(frames);
    }

    int64_t FrameCount() const { return Scaled(record->fLoopLength); }
};

// Big-endian signed PCM frames from the media at its position into a sample on the 24-bit
// integer scale, at most 2048 samples at a time.
void ReadPCMFrames(NSTrasko::CMedia& media, uint32_t format, uint32_t channels, CABCWaveSample& sample, int32_t first,
                   int32_t frames)
{
    uint32_t bytesPerSample = 0;
    // The 20- and 22-bit formats take three bytes per sample like 24-bit ones and are decoded the
    // same way.
    switch (format) {
    case 8:
        bytesPerSample = 1;
        break;
    case 16:
        bytesPerSample = 2;
        break;
    case 20:
    case 22:
    case 24:
        bytesPerSample = 3;
        break;
    default:
        ThrowFormatViolation("bad bytes/frame");
    }
    // Channels must not be zero. A stereo frame takes two values of the buffer, so 1024 frames are
    // read at a time instead of 2048.
    const uint32_t framesPerRead = kPCMBufferSamples / channels;
    uint8_t bytes[kPCMBufferSamples * 3];
    float values[kPCMBufferSamples];
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(frames - done, int32_t(framesPerRead));
        const uint32_t samples = uint32_t(n) * channels;
        // Reads on from the current position, so successive calls continue through the sound data
        // as long as nothing else moves the media.
        media.Read(int64_t(samples) * bytesPerSample, bytes);
        for (uint32_t i = 0; i < samples; ++i) {
            const uint8_t* p = bytes + size_t(i) * bytesPerSample;
            int32_t v = 0;
            // Each width is scaled so that its lowest value becomes -8388608: -128 * 65536 and
            // -32768 * 256. Three-byte samples are placed in the upper 24 bits and shifted back
            // down, which extends their sign. A float holds each of these integers exactly.
            if (bytesPerSample == 1)
                v = int32_t(int8_t(p[0])) * 65536;
            else if (bytesPerSample == 2)
                v = int32_t(int16_t((p[0] << 8) | p[1])) * 256;
            else
                v = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) >> 8;
            values[i] = float(v);
        }
        if (channels == 2)
            sample.WriteStereoInt24FloatRun(first + done, n, values);
        else
            sample.WriteInt24FloatRun(first + done, n, values, 1);
        done += n;
    }
}

} // namespace

// ---- progress ----

CLOPDecompressCallback::CLOPDecompressCallback(NSTrasko::IProgressReporter& operation, uint32_t totalFrames)
    : fOperation(operation), fTotalFrames(totalFrames)
{}

bool CLOPDecompressCallback::ShouldCancel(uint32_t framesDone)
{
    // Computed in 64 bits because 5,000,000 frames times 1000 already exceeds 32 bits. A sample
    // without frames reports 0 instead of dividing by zero.
    const int64_t thousandths = fTotalFrames == 0 ? 0 : int64_t(framesDone) * 1000 / fTotalFrames;
    fOperation.SetProgress(uint32_t(Clamp<int64_t>(thousandths, 0, std::numeric_limits<int32_t>::max())));
    return fOperation.IsStopped();
}

// ---- construction and detection ----

CTavorinFile::CTavorinFile(NSTrasko::CMedia& media) : fMedia(media)
{
    // The kind has to be known before any info is read, and fInfo before any request: ReadAudio
    // takes its frame total from it and ReadVEKSettings its bars and beats. An unknown kind
    // throws, so an object that exists is one of the three kinds.
    fKind = DetectKind(media);
    switch (fKind) {
    case kKind_TVR:
        ReadTVRFileInfo();
        break;
    case kKind_VEK:
        ReadVEKFileInfo();
        break;
    case kKind_VEK2:
        ReadVEK2FileInfo();
        break;
    default:
        ThrowUnsupportedFormat("invalid file type");
    }
}

CTavorinFile::~CTavorinFile() = default;

namespace {

// The kind an AIFF file's first application chunk makes it: VEK, TVR or none.
uint32_t ApplicationChunkKind(NSTrasko::CMedia& media, bool cutShort)
{
    uint8_t head[12];
    if (media.GetSize() < 12)
        return CTavorinFile::kKind_None;
    media.ReadAt(0, 12, head);
    // Only the plain AIFF form type is accepted; an AIFC file is none of these kinds.
    if (NSTrasko::LoadUInt32BE(head) != kAIFFFormID || NSTrasko::LoadUInt32BE(head + 8) != kAIFFFormType)
        return CTavorinFile::kKind_None;
    // A read that throws while searching counts as no match, so that detection answers with a kind
    // instead of failing.
    try {
        int64_t content = 0;
        uint32_t applicationSize = 0;
        // Eight bytes are the signature and the magic. Both must match, since a signature alone
        // doesn't show that the record is one of ours.
        if (FindFirstApplicationChunk(media, content, applicationSize, cutShort) && applicationSize >= 8) {
            uint8_t words[8];
            media.ReadAt(content, 8, words);
            const uint32_t signature = NSTrasko::LoadUInt32BE(words);
            const uint32_t magic = NSTrasko::LoadUInt32BE(words + 4);
            if (signature == kVEKAppChunkSignature && magic == kVEKAppChunkMagic)
                return CTavorinFile::kKind_VEK;
            if (signature == kTavorinChunkSignature && magic == kTavorinChunkMagic)
                return CTavorinFile::kKind_TVR;
        }
    } catch (const std::exception&) {}
    return CTavorinFile::kKind_None;
}

} // namespace

// Looks for the VEK2 head first and for an application chunk only if that fails. The media's
// position is put back at the end, so a caller can probe a media that it is in the middle of
// reading.
uint32_t CTavorinFile::DetectKind(NSTrasko::CMedia& media)
{
    const int64_t position = media.GetPosition();
    uint32_t kind = kKind_None;
    const int64_t size = media.GetSize();
    uint8_t head[24];
    // 24 bytes reach through the CAT header (12), the first chunk's header (8) and that chunk's
    // leading magic (4). The head chunk must therefore be the first in the CAT to be recognized.
    if (size >= 24) {
        media.ReadAt(0, 24, head);
        if (NSTrasko::LoadUInt32BE(head) == NSTrasko::MakeFourCharCode("CAT ") &&
            NSTrasko::LoadUInt32BE(head + 8) == kVEK2CatIFFType &&
            NSTrasko::LoadUInt32BE(head + 12) == kVEK2HeadChunkID &&
            NSTrasko::LoadUInt32BE(head + 20) == kVEK2HeadMagic)
            kind = kKind_VEK2;
    }
    if (kind == kKind_None)
        kind = ApplicationChunkKind(media, false);
    media.SetPosition(position);
    return kind;
}

// True for a TVR or VEK file whose form claims more bytes than the media holds, if its application
// chunk is still whole. An intact file gives false, because the cut-short search refuses a form
// that fits; a VEK2 file gives false because it isn't a FORM.
bool CTavorinFile::IsCutShortLoopFile(NSTrasko::CMedia& media)
{
    const int64_t position = media.GetPosition();
    const bool cut = ApplicationChunkKind(media, true) != kKind_None;
    media.SetPosition(position);
    return cut;
}

// ---- requests by kind ----

void CTavorinFile::ReadSlices(CSliceSequence& sequence)
{
    // The slices are added to the sequence as it was passed in; none of the three readers empties
    // it first.
    switch (fKind) {
    case kKind_TVR:
        return ReadTVRSlices(sequence);
    case kKind_VEK:
        return ReadVEKSlices(sequence);
    case kKind_VEK2:
        return ReadVEK2Slices(sequence);
    default:
        ThrowUnsupportedFormat("unknown file type");
    }
}

void CTavorinFile::ReadSettings(CTavorinSequencer& sequencer)
{
    // The sequencer is asked as well as set: the VEK2 reader needs its output sample rate and the
    // TVR reader its loop tempo. Whatever those depend on must be in place before the call.
    switch (fKind) {
    case kKind_TVR:
        return ReadTVRSettings(sequencer);
    case kKind_VEK:
        return ReadVEKSettings(sequencer);
    case kKind_VEK2:
        return ReadVEK2Settings(sequencer);
    default:
        ThrowUnsupportedFormat("unknown file type");
    }
}

void CTavorinFile::ReadFileSettings(CTavorinFileSettings& settings)
{
    switch (fKind) {
    case kKind_TVR:
        return ReadTVRFileSettings(settings);
    case kKind_VEK:
        // This kind stores no such settings, so the caller's values stay as they are.
        return;
    case kKind_VEK2:
        return ReadVEK2FileSettings(settings);
    default:
        ThrowUnsupportedFormat("unknown file type");
    }
}

std::unique_ptr<CABCWaveSample> CTavorinFile::ReadAudio(NSTrasko::IProgressReporter* operation)
{
    // Stands in when there is no reporter, so that the readers can call their callback without
    // testing for null.
    CVEK2DecompressCallback plain;
    std::unique_ptr<CLOPDecompressCallback> progress;
    if (operation)
        progress = std::make_unique<CLOPDecompressCallback>(*operation, fInfo.fSampleInfo.fFrameCount);
    CVEK2DecompressCallback& callback = progress ? *progress : plain;
    std::unique_ptr<CABCWaveSample> sample;
    switch (fKind) {
    case kKind_TVR:
        sample = ReadTVRAudio(callback);
        break;
    case kKind_VEK:
        sample = ReadVEKAudio(callback);
        break;
    case kKind_VEK2:
        sample = ReadVEK2Audio(callback);
        break;
    default:
        ThrowUnsupportedFormat("unknown file type");
    }
    // Reached only when the audio was read; a cancelled or failed read throws past it and is never
    // shown as complete.
    if (operation)
        operation->SetProgressComplete();
    return sample;
}

// Null for the older kinds and for a VEK2 file without the chunk, which is optional: EnterChunk
// reports its absence where RequireChunk would be used for a mandatory one.
std::unique_ptr<CVEK2CreatorInfoChunk> CTavorinFile::ReadCreatorInfo()
{
    if (fKind != kKind_VEK2)
        return nullptr;
    CVEK2File file(fMedia);
    if (!file.Reader().EnterChunk(kVEK2CreatorInfoChunkID))
        return nullptr;
    return std::make_unique<CVEK2CreatorInfoChunk>(*file.Reader().GetChunkMedia());
}

// ---- kind 19: VEK2 ----

void CTavorinFile::ReadVEK2FileInfo()
{
    CVEK2File file(fMedia);
    // The result is dropped; the read makes a file without a usable head chunk fail here.
    file.Read<CVEK2HeadChunk>(kVEK2HeadChunkID);
    const auto general = file.Read<CVEK2GeneralInfoChunk>(kVEK2GeneralInfoChunkID);
    const auto tavorin = file.Read<CVEK2TavorinInfoChunk>(kVEK2TavorinInfoChunkID);
    const auto sampleInfo = file.Read<CVEK2SampleInfoChunk>(kVEK2SampleInfoChunkID);
    // Entered only for its stored size, which the compression ratio needs; nothing is decoded.
    file.Reader().RequireChunk(kVEK2SampleDataChunkID);
    const int64_t stored = file.Reader().GetCurrentContentSize();
    file.Reader().LeaveChunk();

    fInfo.fSliceCount = general.GetSliceCount();
    fInfo.fBars = general.GetBars();
    fInfo.fBeats = general.GetBeats();
    fInfo.fNumerator = general.GetNumerator();
    fInfo.fDenominator = general.GetDenominator();
    fInfo.fTempo = general.GetTempo();
    fInfo.fActiveSliceCount = tavorin.GetActiveSliceCount();
    fInfo.fExportedSize = tavorin.GetExportedSize();

    CWaveSampleInfo& info = fInfo.fSampleInfo;
    info.fChannels = uint16_t(sampleInfo.GetChannels());
    info.fFormat = sampleInfo.GetBitDepth();
    info.fSampleRate = sampleInfo.GetSampleRate();
    info.fFrameCount = sampleInfo.GetFrameCount();
    info.fLoopKind = TWaveLoopBlock::kLoopKind_Looping;
    info.fLoopMode = TWaveLoopBlock::kLoopMode_Forward;
    info.fLoopStart = int32_t(sampleInfo.GetLoopStart());
    info.fLoopEnd = int32_t(sampleInfo.GetLoopEnd());

    // The uncompressed size counts 4 bytes for a 24-bit sample and 2 otherwise. Stereo 16-bit
    // sound of 100000 frames is 400000 bytes, so 100000 stored bytes give a ratio of 4.
    const double raw = double(info.fChannels) * double(info.fFrameCount) * (info.fFormat == 24 ? 4.0 : 2.0);
    // The lower limit of 1 avoids a division by zero for an empty sound chunk.
    fInfo.fCompressionRatio = raw / double(stored < 2 ? 1 : stored);
    fInfo.fLoopPercent = LoopPercent(info.fLoopStart, info.fLoopEnd, info.fFrameCount);
}

// Brings stored values into the sequencer's ranges instead of rejecting the file.
void CTavorinFile::ReadVEK2Settings(CTavorinSequencer& sequencer)
{
    CVEK2File file(fMedia);
    const NSTrasko::CVersionNumber version = file.Read<CVEK2HeadChunk>(kVEK2HeadChunkID).GetFormatVersion();
    // Times come in three forms: version 1.0 uses the 0..127 scale and is converted, 2.0 and later
    // store table indexes. For versions in between, attack, decay and release are not applied and
    // the sequencer keeps the ones it has.
    const bool oldScale = version == NSTrasko::kVersionNumber1_0;
    const bool indexes = version.IsAtLeast(NSTrasko::kVersionNumber2_0);
    const uint32_t rate = sequencer.GetOutputSampleRate();

    const auto general = file.Read<CVEK2GeneralInfoChunk>(kVEK2GeneralInfoChunkID);
    sequencer.SetBars(Clamp<uint32_t>(general.GetBars(), 0, 999));
    sequencer.SetBeats(Clamp<uint32_t>(general.GetBeats(), 0, 7));
    sequencer.SetTimeSignature(Clamp<uint32_t>(general.GetNumerator(), 1, 15),
                               Clamp<uint32_t>(general.GetDenominator(), 1, 15));
    sequencer.SetTempo(ClampTempo(general.GetTempo()));
    sequencer.SetSilenceSelected(general.IsSilenceSelected());
    // Taken as a signed 16-bit value before limiting, so a stored 65535 is -1 and ends up as 0,
    // not as the maximum.
    sequencer.SetGain(int16_t(Clamp<int32_t>(int16_t(general.GetGain()), 0, 7943)));
    sequencer.SetPitch(Clamp<int16_t>(general.GetPitch(), -2400, 2400));

    sequencer.SetPreviewEnabled(file.Read<CVEK2TavorinInfoChunk>(kVEK2TavorinInfoChunkID).IsPreviewEnabled());

    // The device chunks lie one level down. This enters their CAT, the reads that follow find them
    // there, and the LeaveChunk at the end goes back up.
    file.Reader().RequireCat(kVEK2DeviceCatIFFType);
    // The names cross over: the transient shaper chunk sets the sequencer's envelope, and the
    // compressor chunk further down sets its transient shaper.
    const auto envelope = file.Read<CVEK2TransientShaperDeviceChunk>(kVEK2TransientShaperChunkID);
    sequencer.SetEnvelopeEnabled(envelope.IsOn());
    sequencer.SetEnvelopeStretch(int16_t(Clamp<uint16_t>(envelope.GetStretch(), 0, 100)));
    if (oldScale || indexes) {
        int32_t attack = envelope.GetAttack();
        int32_t decay = envelope.GetDecay();
        if (oldScale) {
            // Zero is kept apart because the conversion would turn it into the entry nearest 4 ms.
            // Other values are halved before the lookup, so 100 is looked up as 50.
            attack = attack == 0 ? 0 : ConvertedIndex(attack / 2, false, rate);
            decay = ConvertedIndex(decay, true, rate);
        }
        sequencer.SetEnvelopeAttack(int16_t(Clamp(attack, 0, 520)));
        // 1023 passes around the limits, or the value that the old 127 was converted to would be
        // cut to 749.
        sequencer.SetEnvelopeDecay(int16_t(decay == 1023 ? 1023 : Clamp(decay, 58, 749)));
    }

    const auto eq = file.Read<CVEK2EqualizerDeviceChunk>(kVEK2EqualizerChunkID);
    sequencer.SetEqualizerEnabled(eq.IsOn());
    sequencer.SetEqualizerLowCut(Clamp<int16_t>(eq.GetLowCut(), 15, 12000));
    sequencer.SetEqualizerLowFreq(Clamp<int16_t>(eq.GetLowFrequency(), 20, 3000));
    sequencer.SetEqualizerLowGain(Clamp<int16_t>(eq.GetLowGain(), -18000, 18000));
    sequencer.SetEqualizerLowQ(Clamp<int16_t>(eq.GetLowQ(), 500, 10000));
    sequencer.SetEqualizerHighFreq(Clamp<int16_t>(eq.GetHighFrequency(), 1500, 16000));
    sequencer.SetEqualizerHighGain(Clamp<int16_t>(eq.GetHighGain(), -18000, 18000));
    sequencer.SetEqualizerHighQ(Clamp<int16_t>(eq.GetHighQ(), 500, 10000));
    sequencer.SetEqualizerHighCut(Clamp<int16_t>(eq.GetHighCut(), 100, 20000));

    const auto shaper = file.Read<CVEK2CompressorDeviceChunk>(kVEK2CompressorChunkID);
    sequencer.SetTransientShaperEnabled(shaper.IsOn());
    sequencer.SetTransientShaperThreshold(Clamp<int16_t>(shaper.GetThreshold(), 0, 127));
    sequencer.SetTransientShaperRatio(Clamp<int16_t>(shaper.GetRatio(), 0, 127));
    if (oldScale || indexes) {
        int32_t attack = shaper.GetAttack();
        int32_t release = shaper.GetRelease();
        if (oldScale) {
            attack = attack == 0 ? 0 : ConvertedIndex(attack / 3, false, rate);
            // Maps 0..127 to 16..79 before the lookup: 127 / 2 + 16 = 79. Unlike the attack, a
            // zero gets no special case.
            release = ConvertedIndex(release / 2 + 16, true, rate);
        }
        sequencer.SetTransientShaperAttack(int16_t(Clamp(attack, 0, 520)));
        sequencer.SetTransientShaperRelease(int16_t(Clamp(release, 134, 666)));
    }
    file.Reader().LeaveChunk();
}

void CTavorinFile::ReadVEK2Slices(CSliceSequence& sequence)
{
    CVEK2File file(fMedia);
    // The content isn't used here, but a file without a readable chunk of this id is refused
    // before any slice is added.
    file.Read<CVEK2TavorinInfoChunk>(kVEK2TavorinInfoChunkID);
    const auto general = file.Read<CVEK2GeneralInfoChunk>(kVEK2GeneralInfoChunkID);
    sequence.SetSensitivity(int32_t(general.GetSensitivity()));
    sequence.SetGateSensitivity(int32_t(general.GetGateSensitivity()));
    const uint32_t count = general.GetSliceCount();

    NSTrasko::CIFFFileReader& reader = file.Reader();
    reader.RequireCat(kVEK2SliceCatIFFType);
    // Compared before the loop, so that a count that disagrees with the general info adds no
    // slices at all.
    if (reader.CountChunks() != count)
        ThrowFormatViolation("wrong # of chunks in kVEK2SliceCatIFFType cat");
    for (bool more = reader.EnterFirstChunk(); more; more = reader.EnterNextChunk()) {
        const NSTrasko::CIFFChunkInfo& chunk = reader.GetCurrentChunk();
        if (chunk.IsContainer() || chunk.GetId() != kVEK2SliceChunkID)
            ThrowFormatViolation("wrong chunks header kind in kVEK2SliceCatIFFType cat");
        const CVEK2SliceChunk stored(*reader.GetChunkMedia());
        // A slice stored as both locked and muted opens as locked.
        const CSlice::EState state =
            stored.IsLocked() ? CSlice::kLocked : (stored.IsMuted() ? CSlice::kMuted : CSlice::kNormal);
        CSlice slice(int32_t(stored.GetPosition()), int16_t(stored.GetLevel()), state);
        slice.SetSelected(stored.IsSelected());
        sequence.InsertSlice(slice);
    }
    // Comes after the last insertion because a slice's length depends on its neighbours; the other
    // two slice readers keep the same order.
    sequence.UpdateSliceLengths();
}

void CTavorinFile::ReadVEK2FileSettings(CTavorinFileSettings& settings)
{
    CVEK2File file(fMedia);
    settings.fExportSlicesSeparately = file.Read<CVEK2GeneralInfoChunk>(kVEK2GeneralInfoChunkID).GetExportFlag();
    settings.fRulerUnit =
        RulerUnitFromEnumerator(file.Read<CVEK2TavorinInfoChunk>(kVEK2TavorinInfoChunkID).GetRulerUnit());
    NSTrasko::CIFFFileReader& reader = file.Reader();
    // An optional chunk. When it is present it supplies the editor state and the device flags, and
    // the method returns without looking at the devices.
    if (reader.EnterChunk(kVEK2TavorinExtraInfoChunkID)) {
        const CVEK2TavorinExtraInfoChunk extra(*reader.GetChunkMedia());
        reader.LeaveChunk();
        // A tool code past the last known one is ignored and the caller's tool stays.
        if (extra.GetEditTool() <= CTavorinFileSettings::kEditTool_Pen)
            settings.fEditTool = extra.GetEditTool();
        settings.fEnvelopeFlag = extra.GetEnvelopeFlag();
        settings.fEqualizerFlag = extra.GetEqualizerFlag();
        settings.fTransientShaperFlag = extra.GetTransientShaperFlag();
        settings.fWindowWidth = extra.GetWindowWidth();
        settings.fWindowHeight = extra.GetWindowHeight();
        settings.fZoomed = extra.IsZoomed();
        return;
    }
    // Without the extra chunk each device's flag follows whether the device is on; the tool,
    // window size and zoom keep the caller's values.
    reader.RequireCat(kVEK2DeviceCatIFFType);
    settings.fEnvelopeFlag = file.Read<CVEK2TransientShaperDeviceChunk>(kVEK2TransientShaperChunkID).IsOn();
    settings.fEqualizerFlag = file.Read<CVEK2EqualizerDeviceChunk>(kVEK2EqualizerChunkID).IsOn();
    settings.fTransientShaperFlag = file.Read<CVEK2CompressorDeviceChunk>(kVEK2CompressorChunkID).IsOn();
    reader.LeaveChunk();
}

std::unique_ptr<CABCWaveSample> CTavorinFile::ReadVEK2Audio(CVEK2DecompressCallback& callback)
{
    CVEK2File file(fMedia);
    const auto info = file.Read<CVEK2SampleInfoChunk>(kVEK2SampleInfoChunkID);
    if (info.GetBitDepth() != 16 && info.GetBitDepth() != 24)
        ThrowUnsupportedFormat("unknown bit depth");
    // The chunk is entered and not left, because the decoder below reads from its media. The file
    // object has to outlive that decoding.
    file.Reader().RequireChunk(kVEK2SampleDataChunkID);
    NSTrasko::CMedia& data = *file.Reader().GetChunkMedia();
    // Compares the claimed frames with the stored bytes before a sample is created for them, so
    // that a small file can't ask for a huge allocation.
    CVEK2SampleDataChunk::CheckFrameCount(info.GetChannels(), info.GetFrameCount(), data.GetSize());
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(info.GetSampleRate(), int32_t(info.GetFrameCount()),
                                                                  info.GetChannels() == 2, info.GetBitDepth()));
    sample->SetLoop(2, info.GetLoopStart(), info.GetLoopEnd());
    // The decoding happens in this constructor, which writes into the sample and is given the
    // callback; the object isn't needed afterwards.
    CVEK2SampleDataChunk decoded(data, *sample, callback);
    return sample;
}

// ---- kind 17: the oldest documents ----

void CTavorinFile::ReadTVRFileInfo()
{
    CWaveSampleInfo info = ReadAIFFSampleInfo(fMedia);
    RequireSixteenBitMono(info, "TVR file that isn't 16-bit mono");
    // The loop is checked before the record is read because the tempo and the active slice count
    // below are worked out from its points.
    RequireTVRLoop(info);
    const CTVRRecord tvr(fMedia);
    const TTavorinChunk& record = tvr.record;
    fInfo.fSampleInfo = info;
    fInfo.fSliceCount = record.fSliceCount;
    fInfo.fBars = record.fBars;
    fInfo.fBeats = record.fBeats;
    fInfo.fNumerator = record.fNumerator;
    fInfo.fDenominator = record.fDenominator;
    // Picks the tempo: 0 when the length is unknown, the stored one when it is the preview tempo,
    // otherwise the tempo at which the loop's frames last for its bars and beats.
    if (!tvr.HasLength()) {
        fInfo.fTempo = 0;
    } else if (record.fTempoIsPreview) {
        fInfo.fTempo = ClampTempo(record.fTempo);
    } else {
        // Bars are turned into beats by the numerator: 2 bars of 4 and 2 beats make 10.
        const uint32_t beats = record.fBars * record.fNumerator + record.fBeats;
        fInfo.fTempo = ClampTempo(CTavorinSequencer::TempoFromLength(
            int64_t(info.fLoopEnd) - info.fLoopStart, NSEngine::ClampSampleRate(info.fSampleRate), beats));
    }
    fInfo.fCompressionRatio = 1.0;
    fInfo.fLoopPercent = LoopPercent(info.fLoopStart, info.fLoopEnd, info.fFrameCount);
    fInfo.fActiveSliceCount = TVRActiveSliceCount(tvr, info.fLoopStart, info.fLoopEnd);
    fInfo.fExportedSize = 0;
    fTVRFlag = record.fFlag1;
    fStoresPreviewTempo = record.fTempoIsPreview;
}

void CTavorinFile::ReadTVRSlices(CSliceSequence& sequence)
{
    const CTVRRecord tvr(fMedia);
    for (uint32_t i = 0; i < tvr.record.fSliceCount; ++i) {
        const TTavorinChunkSlice& stored = tvr.slices[i];
        CSlice slice(int32_t(stored.fPosition), LevelOf(stored.fLevel), StateOf(stored));
        slice.SetSelected(stored.fSelected != 0);
        sequence.InsertSlice(slice);
    }
    sequence.UpdateSliceLengths();
    // The record stores tenths and the sequence takes whole steps up to 99, so 505 becomes 50 and
    // 1200 is limited to 99.
    sequence.SetSensitivity(std::min(tvr.record.fSensitivity / 10, 99));
}

void CTavorinFile::ReadTVRSettings(CTavorinSequencer& sequencer)
{
    const CTVRRecord tvr(fMedia);
    const TTavorinChunk& record = tvr.record;
    sequencer.SetTimeSignature(Clamp<uint32_t>(record.fNumerator, 1, 15), Clamp<uint32_t>(record.fDenominator, 1, 15));
    sequencer.SetBars(Clamp<uint32_t>(record.fBars, 0, 999));
    sequencer.SetBeats(Clamp<uint32_t>(record.fBeats, 0, 7));
    sequencer.SetSilenceSelected(record.fSilenceSelected);
    if (!tvr.HasLength()) {
        // 130 beats per minute in thousandths, for a document whose loop length was never given.
        sequencer.SetTempo(130000);
        sequencer.SetPreviewEnabled(false);
    } else {
        // Asked only after the time signature, bars and beats have been set above. It is kept in a
        // variable because the pitch below compares the unclamped value with the preview tempo.
        const uint32_t loopTempo = sequencer.CalcLoopTempo();
        sequencer.SetTempo(ClampTempo(loopTempo));
        sequencer.SetPreviewEnabled(true);
        if (record.fTempoIsPreview) {
            const uint32_t tempo = ClampTempo(record.fTempo);
            sequencer.SetTempo(tempo);
            int32_t cents = 2400;
            if (loopTempo != 0) {
                // The pitch follows the tempo, as if the loop were played faster or slower: 120000
                // against 60000 is a ratio of 2, so 1200 cents. The limit of 2400 is reached at
                // four times the loop's tempo, and is also used when that tempo is 0.
                const double ratio = double(tempo) / double(loopTempo);
                cents = ratio > 0.0 ? Clamp(NSEngine::SaturateToInt32(1200.0 * std::log2(ratio)), -2400, 2400) : -2400;
            }
            sequencer.SetPitch(int16_t(cents));
        }
    }
    // The format has no switch, attack or decay for the envelope, so these are fixed; only the
    // stretch comes from the record.
    sequencer.SetEnvelopeEnabled(true);
    sequencer.SetEnvelopeAttack(0);
    sequencer.SetEnvelopeDecay(1023);
    // Turns thousandths into percent above the original length: 1500 gives 50, and the table's
    // ends, 1000 and 2000, give 0 and 100.
    const int32_t stretch = (TavorinChunkStretchFactor(record.fStretchIndex) - 1000) / 10;
    sequencer.SetEnvelopeStretch(int16_t(Clamp(stretch, 0, 100)));
}

void CTavorinFile::ReadTVRFileSettings(CTavorinFileSettings& settings)
{
    const CTVRRecord tvr(fMedia);
    settings.fExportSlicesSeparately = tvr.record.fExportSlicesSeparately;
    // Beats can't be shown without a musical length, so that ruler is replaced; any other choice
    // of the caller stays.
    if (!tvr.HasLength() && settings.fRulerUnit == CTavorinFileSettings::kRulerUnit_Beats)
        settings.fRulerUnit = CTavorinFileSettings::kRulerUnit_OldTime;
}

std::unique_ptr<CABCWaveSample> CTavorinFile::ReadTVRAudio(CVEK2DecompressCallback& callback)
{
    CWaveSampleInfo info = ReadAIFFSampleInfo(fMedia);
    RequireSixteenBitMono(info, "tvr file that isn't 16-bit mono");
    RequireTVRLoop(info);
    if (info.fFrameCount == 0)
        ThrowUnsupportedFormat("zero or negative # of frames");
    // The sound data must hold every frame before a sample is made for them.
    NSTrasko::CIFFReader reader(fMedia, kAIFFFormID);
    // Also leaves the media at the first frame. The loop below reads on from there, so nothing
    // between may move the position.
    SeekAIFFSoundData(reader, info);
    const auto frames = int32_t(info.fFrameCount);
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(info.fSampleRate, frames, false, 16));
    // Works in pieces so that the callback is asked at least every 1024 frames: 2500 frames are
    // read as 1024, 1024 and 452.
    for (int32_t done = 0; done < frames;) {
        if (callback.ShouldCancel(uint32_t(done)))
            ThrowAbort("callback cancelled");
        const int32_t n = std::min<int32_t>(frames - done, int32_t(kPCMPieceFrames));
        ReadPCMFrames(fMedia, info.fFormat, info.fChannels, *sample, done, n);
        done += n;
    }
    // Reports the full count, which the loop never does, and gives a last chance to cancel.
    if (callback.ShouldCancel(uint32_t(frames)))
        ThrowAbort("callback cancelled");
    sample->SetLoop(2, uint32_t(info.fLoopStart), uint32_t(info.fLoopEnd));
    return sample;
}

// ---- kind 18: the older sliced loops ----

void CTavorinFile::ReadVEKFileInfo()
{
    CWaveSampleInfo info = ReadAIFFSampleInfo(fMedia);
    RequireSixteenBitMono(info, "vek file that isn't 16-bit mono");
    const CVEKRecord vek(fMedia);
    const TVEKAppChunk& record = *vek.record;
    const int64_t frames = vek.FrameCount();
    // The int32_t limit comes first because frame counts and loop points are stored in 32 bits.
    // The second limits the expansion: 10000 stored frames allow a loop of up to 160000.
    // ReadVEKAudio repeats both before it creates the sample.
    if (frames > std::numeric_limits<int32_t>::max() ||
        uint64_t(frames) > kMaxVEKExpansion * std::max<uint64_t>(info.fFrameCount, 1))
        ThrowFormatViolation("loop too long for sample data in app specific chunk");

    fInfo.fSliceCount = record.fSliceCount;
    // Bars are always four beats here. 10560 ticks are 10560 / 3840 = 2 bars and 10560 / 960 = 11
    // beats, of which 11 % 4 = 3 remain; ticks short of a beat are dropped.
    fInfo.fBars = record.fLoopLength / TVEKAppChunk::kTicksPerBar;
    fInfo.fBeats = (record.fLoopLength / TVEKAppChunk::kTicksPerBeat) % 4;
    fInfo.fNumerator = 4;
    fInfo.fDenominator = 4;
    fInfo.fTempo = ClampTempo(record.fTempo);
    fInfo.fCompressionRatio = 1.0;
    fInfo.fLoopPercent = 100;
    fInfo.fExportedSize = frames * 202 / 100;

    uint32_t distinct = 0;
    // Compares frames, not ticks, so neighbours that truncate to the same frame count once: at a
    // scale of 0.5, ticks 2 and 3 both fall on frame 1.
    for (uint32_t i = 0; i < vek.Count(); ++i)
        if (i == 0 || vek.Scaled(vek.Slice(i).fPosition) != vek.Scaled(vek.Slice(i - 1).fPosition))
            ++distinct;
    fInfo.fActiveSliceCount = distinct;

    // From here the info describes the rebuilt loop, not the stored sound; only the fields not set
    // here still come from the AIFF chunks.
    info.fFrameCount = uint32_t(frames);
    info.fLoopKind = TWaveLoopBlock::kLoopKind_Looping;
    info.fLoopMode = TWaveLoopBlock::kLoopMode_Forward;
    info.fLoopStart = 0;
    info.fLoopEnd = int32_t(frames);
    fInfo.fSampleInfo = info;
}

void CTavorinFile::ReadVEKSlices(CSliceSequence& sequence)
{
    const CVEKRecord vek(fMedia);
    auto position = [&](uint32_t i) {
        // Limited before the cast, since a scaled position can exceed 32 bits.
        return int32_t(std::min<int64_t>(vek.Scaled(vek.Slice(i).fPosition), std::numeric_limits<int32_t>::max()));
    };
    // When the first slice starts later, the gap before it gets a slice of its own. It is selected
    // because ReadVEKSettings turns on the silencing of selected slices, which keeps the gap
    // silent. Slice 0 exists, as the record's constructor refuses a count of zero.
    if (position(0) > 0) {
        CSlice start(0, 32767, CSlice::kNormal);
        start.SetSelected(true);
        sequence.InsertSlice(start);
    }
    for (uint32_t i = 0; i < vek.Count(); ++i)
        sequence.InsertSlice(CSlice(position(i), 32767, CSlice::kNormal));
    sequence.UpdateSliceLengths();
    // These slices carry no level of their own; they get the full level and the sequence the
    // highest sensitivity that this code uses.
    sequence.SetSensitivity(99);
}

void CTavorinFile::ReadVEKSettings(CTavorinSequencer& sequencer)
{
    const CVEKRecord vek(fMedia);
    sequencer.SetTimeSignature(4, 4);
    // Taken from fInfo, which the constructor filled from the same record.
    sequencer.SetBars(fInfo.fBars);
    sequencer.SetBeats(fInfo.fBeats);
    sequencer.SetEnvelopeEnabled(false);
    sequencer.SetSilenceSelected(true);
    sequencer.SetTempo(ClampTempo(vek.record->fTempo));
    // Off for a loop shorter than one beat (960 ticks), which has neither bars nor beats to give
    // it a tempo.
    sequencer.SetPreviewEnabled(fInfo.fBars != 0 || fInfo.fBeats != 0);
}

std::unique_ptr<CABCWaveSample> CTavorinFile::ReadVEKAudio(CVEK2DecompressCallback& callback)
{
    const CWaveSampleInfo stored = ReadAIFFSampleInfo(fMedia);
    RequireSixteenBitMono(stored, "vek file that isn't 16-bit mono");
    const CVEKRecord vek(fMedia);
    NSTrasko::CIFFReader reader(fMedia, kAIFFFormID);
    SeekAIFFSoundData(reader, stored);
    // The position of the first stored frame. Slices may lie anywhere in the sound data, so each
    // one is found by an offset from here.
    const int64_t data = fMedia.GetPosition();
    const int64_t scaledFrames = vek.FrameCount();
    if (scaledFrames > std::numeric_limits<int32_t>::max() ||
        uint64_t(scaledFrames) > kMaxVEKExpansion * std::max<uint64_t>(stored.fFrameCount, 1))
        ThrowFormatViolation("loop too long for sample data in app specific chunk");
    // A loop that scales to nothing still gets a sample of one frame.
    const auto frames = int32_t(std::max<int64_t>(scaledFrames, 1));
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(stored.fSampleRate, frames, false, 16));
    sample->SetLoop(2, 0, uint32_t(frames));
    const uint64_t bytesPerFrame = stored.GetBytesPerFrame();
    for (uint32_t i = 0; i < vek.Count(); ++i) {
        // Of several slices at one position only the last is written, the same one whose length
        // TimeScale used. Because the scale is the largest of the groups' frames per tick, the
        // slices fit into the room before the next position.
        if (i + 1 < vek.Count() && vek.Slice(i + 1).fPosition == vek.Slice(i).fPosition)
            continue;
        const TVEKAppChunkSlice& slice = vek.Slice(i);
        const int64_t at = vek.Scaled(slice.fPosition);
        if (callback.ShouldCancel(uint32_t(std::min<int64_t>(at, frames))))
            ThrowAbort("callback cancelled");
        // A slice that starts at or after the loop's end has no place in the sample and is skipped
        // before its source range is checked.
        if (at >= frames)
            continue;
        // Cut at the loop's end, so that the write stays inside the sample.
        const int64_t length = std::min<int64_t>(slice.fLength, frames - at);
        // Only the part that is really copied must lie in the stored sound. The sum is made in 64
        // bits, where two 32-bit values can't wrap.
        if (int64_t(slice.fStart) + length > int64_t(stored.fFrameCount))
            ThrowFormatViolation("slice outside sample data in app specific chunk");
        // With 2 bytes per 16-bit mono frame, a slice that starts at frame 1000 is read from 2000
        // bytes after the first frame.
        fMedia.SetPosition(data + int64_t(slice.fStart * bytesPerFrame));
        ReadPCMFrames(fMedia, stored.fFormat, stored.fChannels, *sample, int32_t(at), int32_t(length));
    }
    return sample;
}
