/*
 * Translates between the big-endian chunks of AIFF files and the program's sample info, loop and
 * key blocks. Reading starts with the common chunk, then takes key and loop from the instrument
 * chunk, whose loops name markers by id in the marker chunk. SeekAIFFSoundData then uses that info
 * to check the sound data and leave the media at the first frame. Writing mirrors this, with the
 * loop points stored as markers 1 and 2. Stated chunk sizes are checked against the media before
 * variable-sized data is read.
 */
#include "formats/legacy/AIFFHelpers.h"

#include "formats/wave/CWaveSample.h"

#include "base/Exceptions.h"
#include "base/NumericHelpers.h"
#include "framework/CIFFReader.h"
#include "framework/CIFFWriter.h"
#include "framework/FrameworkErrors.h"

#include <algorithm>
#include <cmath>

using NSTrasko::NSFrameworkErrors::ThrowFormatViolation;
using NSTrasko::NSFrameworkErrors::ThrowUnsupportedFormat;

namespace {

uint16_t Load16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

void Store16(uint32_t v, uint8_t* p)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

uint32_t RateFromExtended(const uint8_t* bytes)
{
    const double rate = NSCorvel::ExtendedToDouble(bytes);
    // The negated comparison also catches NaN, which would fail any plain test and then be cast to
    // an integer. Fractions are dropped, so 44100.5 gives 44100.
    if (!(rate >= 1.0))
        return 0;
    return rate >= 4294967295.0 ? 0xFFFFFFFF : uint32_t(rate);
}

bool IsKnownSampleSize(uint32_t size) { return size == 8 || size == 16 || size == 20 || size == 22 || size == 24; }

// The chunk's stated data must lie inside the media before anything is allocated for it.
void RequireInsideMedia(const NSTrasko::CMedia& media, uint64_t size)
{
    // Measured from the current position, so this must be called while the media stands at the
    // start of the data in question. A negative remainder is tested first, because the cast would
    // turn it into a huge size.
    const int64_t left = media.GetSize() - media.GetPosition();
    if (left < 0 || size > uint64_t(left))
        ThrowFormatViolation("chunk data reaches past the end of the file");
}

void DecodeLoop(const uint8_t* p, TAIFFLoop& loop)
{
    loop.fPlayMode = Load16(p);
    // Marker ids are read as signed, so an id of 0x8000 or more becomes negative, which
    // ReadAIFFLoopAndKey takes as no loop.
    loop.fBeginLoop = int16_t(Load16(p + 2));
    loop.fEndLoop = int16_t(Load16(p + 4));
}

void EncodeLoop(const TAIFFLoop& loop, uint8_t* p)
{
    Store16(loop.fPlayMode, p);
    Store16(uint16_t(loop.fBeginLoop), p + 2);
    Store16(uint16_t(loop.fEndLoop), p + 4);
}

// Reads MARK whole; false when it is missing, damaged or does not hold its markers.
bool ReadMarkers(NSTrasko::CIFFReader& reader, TAIFFMarkerList& markers, bool& present)
{
    uint64_t size = 0;
    present = reader.FindChunk(kAIFFMarkerChunkID, size);
    if (!present)
        return false;
    RequireInsideMedia(*reader.GetMedia(), size);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    reader.GetMedia()->Read(int64_t(size), data.data());
    // The parser accepts a last marker without its pad byte, but the fit test counts that byte.
    // One marker with a two-letter name needs 12 bytes, so a chunk of 11 parses and still gives
    // false.
    return ParseAIFFMarkers(markers, data.data(), data.size()) && AIFFMarkersFit(markers, size);
}

} // namespace

void TAIFFCommonChunk::Decode(const uint8_t* bytes)
{
    fChannels = Load16(bytes);
    fFrameCount = int32_t(NSTrasko::LoadUInt32BE(bytes + 2));
    fSampleSize = Load16(bytes + 6);
    fSampleRate = RateFromExtended(bytes + 8);
}

void TAIFFCommonChunk::Encode(uint8_t* bytes) const
{
    Store16(fChannels, bytes);
    NSTrasko::StoreUInt32BE(uint32_t(fFrameCount), bytes + 2);
    Store16(fSampleSize, bytes + 6);
    NSCorvel::DoubleToExtended(bytes + 8, double(fSampleRate));
}

void TAIFCCommonChunk::Decode(const uint8_t* bytes)
{
    // The plain fields take 2 + 4 + 2 + 10 = 18 bytes, and the compression type follows directly.
    TAIFFCommonChunk::Decode(bytes);
    fCompressionType = NSTrasko::LoadUInt32BE(bytes + 18);
}

bool TAIFFInstrumentChunk::IsValid() const
{
    return fBaseNote <= 127 && fLowNote <= 127 && fHighNote <= 127 && fLowVelocity <= 127 && fHighVelocity <= 127 &&
           fDetune >= -50 && fDetune <= 50 && fSustainLoop.IsValid() && fReleaseLoop.IsValid();
}

void TAIFFInstrumentChunk::Decode(const uint8_t* bytes)
{
    fBaseNote = bytes[0];
    // The byte is taken as signed before clamping: 0x80 is -128 and becomes -50. A decoded chunk
    // therefore never fails IsValid on its detune; that test matters for chunks filled in by other
    // means.
    fDetune = int8_t(std::clamp<int>(int8_t(bytes[1]), -50, 50));
    fLowNote = bytes[2];
    fHighNote = bytes[3];
    fLowVelocity = bytes[4];
    fHighVelocity = bytes[5];
    fGain = int16_t(Load16(bytes + 6));
    DecodeLoop(bytes + 8, fSustainLoop);
    DecodeLoop(bytes + 14, fReleaseLoop);
}

void TAIFFInstrumentChunk::Encode(uint8_t* bytes) const
{
    bytes[0] = fBaseNote;
    bytes[1] = uint8_t(fDetune);
    bytes[2] = fLowNote;
    bytes[3] = fHighNote;
    bytes[4] = fLowVelocity;
    bytes[5] = fHighVelocity;
    Store16(uint16_t(fGain), bytes + 6);
    EncodeLoop(fSustainLoop, bytes + 8);
    EncodeLoop(fReleaseLoop, bytes + 14);
}

CWaveSampleInfo ReadAIFFSampleInfo(NSTrasko::CMedia& media)
{
    NSTrasko::CIFFReader reader(media, kAIFFFormID);
    CWaveSampleInfo info;
    uint64_t size = 0;
    if (!reader.FindChunk(kAIFFCommonChunkID, size) || size < TAIFFCommonChunk::kSize)
        ThrowFormatViolation("no common chunk, or one too short");
    TAIFFCommonChunk common;
    // The size decides the layout. A chunk too short to hold a compression type is read as the
    // plain form, and a longer one must state that it is uncompressed.
    if (size < TAIFCCommonChunk::kSize) {
        uint8_t bytes[TAIFFCommonChunk::kSize];
        reader.ReadChunk(kAIFFCommonChunkID, bytes, int64_t(sizeof bytes));
        common.Decode(bytes);
    } else {
        uint8_t bytes[TAIFCCommonChunk::kSize];
        reader.ReadChunk(kAIFFCommonChunkID, bytes, int64_t(sizeof bytes));
        TAIFCCommonChunk compressed;
        compressed.Decode(bytes);
        if (compressed.fCompressionType != kAIFCCompressionNone)
            ThrowUnsupportedFormat();
        // Copies only the plain part; the compression type has done its work by now.
        common = compressed;
    }
    if (!common.IsValid())
        ThrowFormatViolation("invalid common chunk");
    info.fChannels = common.fChannels;
    info.fSampleRate = common.fSampleRate;
    info.fFrameCount = uint32_t(common.fFrameCount);
    info.fFormat = IsKnownSampleSize(common.fSampleSize) ? common.fSampleSize : 0;
    if (info.fFormat == 0)
        ThrowUnsupportedFormat();

    TWaveLoopBlock loop;
    TWaveKeyBlock key;
    ResetLoopAndKey(loop, key);
    // A damaged instrument or marker chunk must not make the sample unreadable. Loop and key are
    // filled in as locals, so whatever was set before the exception is dropped and info keeps the
    // blocks it was built with.
    try {
        ReadAIFFLoopAndKey(reader, loop, key);
    } catch (const NSCorvel::XFormatViolation&) {
        return info;
    }
    const int32_t frames = common.fFrameCount;
    // Both ends are limited to the frames present. With 1000 frames, a loop of 200 to 1500 becomes
    // 200 to 1000, while 1200 to 1500 collapses to 1000 and 1000 and is removed below.
    loop.fLoopStart = std::min(frames, std::max(loop.fLoopStart, 0));
    loop.fLoopEnd = std::min(frames, std::max(loop.fLoopEnd, 0));
    if (loop.fLoopStart >= loop.fLoopEnd) {
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_None;
        loop.fLoopStart = loop.fLoopEnd = 0;
    }
    info.LoopBlock() = loop;
    info.KeyBlock() = key;
    return info;
}

// Without an instrument chunk both blocks stay as the caller set them, so they must be initialised
// beforehand. The key is complete before the loop is looked at, and a loop that cannot be used
// normally leaves the key in place.
void ReadAIFFLoopAndKey(NSTrasko::CIFFReader& reader, TWaveLoopBlock& loop, TWaveKeyBlock& key)
{
    uint64_t size = 0;
    if (!reader.FindChunk(kAIFFInstrumentChunkID, size))
        return;
    uint8_t bytes[TAIFFInstrumentChunk::kSize];
    reader.ReadChunk(kAIFFInstrumentChunkID, bytes, int64_t(sizeof bytes));
    TAIFFInstrumentChunk instrument;
    instrument.Decode(bytes);
    if (!instrument.IsValid())
        ThrowFormatViolation("invalid instrument chunk");
    key.fHasRootKey = 1;
    key.fRootKey = instrument.fBaseNote;
    key.fDetune = instrument.fDetune;
    key.fHasKeyRange = 1;
    key.fLowKey = instrument.fLowNote;
    key.fHighKey = instrument.fHighNote;
    // The early returns below leave this freshly built loop behind, not the caller's earlier
    // values.
    loop = TWaveLoopBlock();

    const TAIFFLoop& sustain = instrument.fSustainLoop;
    if (sustain.fBeginLoop < 0 || sustain.fEndLoop < 0)
        return;
    const auto begin = uint16_t(sustain.fBeginLoop);
    const auto end = uint16_t(sustain.fEndLoop);
    TAIFFMarkerList markers;
    size_t first = 0, last = 0;
    if (sustain.fPlayMode == TAIFFLoop::kPlayMode_None) {
        // Loop points only; anything missing or damaged just leaves no loop.
        try {
            bool present = false;
            if (ReadMarkers(reader, markers, present) && FindAIFFMarker(markers, begin, first) &&
                FindAIFFMarker(markers, end, last)) {
                loop.fLoopKind = TWaveLoopBlock::kLoopKind_Points;
                loop.fLoopStart = int32_t(markers[first].fPosition);
                loop.fLoopEnd = int32_t(markers[last].fPosition);
            }
        } catch (const NSCorvel::XFormatViolation&) {}
    } else {
        // A real loop is held to stricter rules than bare points: a missing marker is an error if
        // its id is positive, while an unfound id of 0 only means that there is no loop. A marker
        // that does carry id 0 is still used.
        bool present = false;
        const bool fits = ReadMarkers(reader, markers, present);
        if (!present) {
            if (begin > 0 && end > 0)
                ThrowFormatViolation("loop markers missing");
            return;
        }
        if (!fits)
            ThrowFormatViolation("marker chunk cut short");
        if (!FindAIFFMarker(markers, begin, first)) {
            if (begin > 0)
                ThrowFormatViolation("loop start marker missing");
            return;
        }
        if (!FindAIFFMarker(markers, end, last)) {
            if (end > 0)
                ThrowFormatViolation("loop end marker missing");
            return;
        }
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_Looping;
        loop.fLoopMode = sustain.fPlayMode == TAIFFLoop::kPlayMode_Forward ? TWaveLoopBlock::kLoopMode_Forward
                                                                           : TWaveLoopBlock::kLoopMode_ForwardBackward;
        loop.fLoopStart = int32_t(markers[first].fPosition);
        loop.fLoopEnd = int32_t(markers[last].fPosition);
    }
    // Marker positions are unsigned in the file, so one of 0x80000000 or more turns negative in
    // the cast. Such a start cannot be used, and the loop is switched off.
    if (loop.fLoopStart < 0) {
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_None;
        loop.fLoopStart = 0;
    }
    if (loop.fLoopStart >= loop.fLoopEnd) {
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_None;
        loop.fLoopStart = loop.fLoopEnd = 0;
    }
}

TAIFFSoundDataHeader SeekAIFFSoundData(NSTrasko::CIFFReader& reader, const CWaveSampleInfo& info)
{
    uint64_t size = 0;
    if (!reader.FindChunk(kAIFFSoundDataChunkID, size))
        ThrowFormatViolation("no sound data chunk");
    NSTrasko::CMedia& media = *reader.GetMedia();
    RequireInsideMedia(media, 8);
    uint8_t bytes[8];
    media.Read(8, bytes);
    TAIFFSoundDataHeader header;
    header.fOffset = NSTrasko::LoadUInt32BE(bytes);
    header.fBlockSize = NSTrasko::LoadUInt32BE(bytes + 4);
    // Goes negative when the chunk is too small for its own header. The test below checks for that
    // before the unsigned comparison, where a negative value would pass as a huge one.
    int64_t left = int64_t(size) - 8;
    const int32_t offset = int32_t(header.fOffset);
    // An offset of 0x80000000 or more is negative here and is treated as no offset.
    if (offset > 0) {
        media.Skip(offset);
        left -= offset;
    }
    // The frames must fit behind the header and the offset. For 1000 frames of 4 bytes and an
    // offset of 16, the chunk must state at least 8 + 16 + 4000 = 4024 bytes.
    const uint64_t needed = info.GetBytesPerFrame() * info.fFrameCount;
    if (left < 0 || uint64_t(left) < needed)
        ThrowFormatViolation("sound data shorter than the frames");
    // The frames must be there too, not only stated.
    RequireInsideMedia(media, needed);
    return header;
}

bool ReadAIFFApplicationChunk(NSTrasko::CIFFReader& reader, uint32_t& signature, void* data, size_t capacity)
{
    uint64_t size = 0;
    if (!reader.FindChunk(kAIFFApplicationChunkID, size))
        return false;
    NSTrasko::CMedia& media = *reader.GetMedia();
    RequireInsideMedia(media, size);
    if (size < 4)
        ThrowFormatViolation("application chunk too short");
    signature = media.ReadUInt32BE();
    // Data beyond the capacity is left unread, and the caller is not told how much there was. With
    // a capacity of 0 only the signature is read and data is not touched.
    const uint64_t count = std::min<uint64_t>(size - 4, capacity);
    if (count > 0)
        media.Read(int64_t(count), data);
    return true;
}

void WriteAIFFCommonChunk(NSTrasko::CIFFWriter& writer, const TAIFFCommonChunk& common)
{
    uint8_t bytes[TAIFFCommonChunk::kSize];
    common.Encode(bytes);
    writer.WriteChunk(kAIFFCommonChunkID, bytes, int64_t(sizeof bytes));
}

void WriteAIFFCommonChunkForSample(NSTrasko::CIFFWriter& writer, const NSTrasko::CWaveSample& sample,
                                   uint32_t sampleSize)
{
    TAIFFCommonChunk common;
    common.fChannels = sample.GetChannelCount();
    common.fFrameCount = int32_t(sample.GetFrameCount());
    common.fSampleRate = sample.GetSampleRate();
    // An unknown size is written as 0, which ReadAIFFSampleInfo refuses when the file is read
    // back.
    common.fSampleSize = uint16_t(IsKnownSampleSize(sampleSize) ? sampleSize : 0);
    WriteAIFFCommonChunk(writer, common);
}

void WriteAIFFApplicationChunk(NSTrasko::CIFFWriter& writer, uint32_t signature, const void* data, size_t count)
{
    writer.OpenChunk(kAIFFApplicationChunkID);
    uint8_t bytes[4];
    NSTrasko::StoreUInt32BE(signature, bytes);
    writer.WriteBytes(4, bytes);
    writer.WriteBytes(int64_t(count), data);
    writer.CloseChunk();
}

// Leaves the chunk open on purpose: the caller writes the frames next and then closes it.
void BeginAIFFSoundDataChunk(NSTrasko::CIFFWriter& writer, const TAIFFSoundDataHeader& header)
{
    writer.OpenChunk(kAIFFSoundDataChunkID);
    uint8_t bytes[8];
    NSTrasko::StoreUInt32BE(header.fOffset, bytes);
    NSTrasko::StoreUInt32BE(header.fBlockSize, bytes + 4);
    writer.WriteBytes(8, bytes);
}

void WriteAIFFMarkerChunk(NSTrasko::CIFFWriter& writer, const TAIFFMarkerList& markers)
{
    std::vector<uint8_t> bytes;
    const size_t length = EncodeAIFFMarkers(markers, bytes);
    writer.WriteChunk(kAIFFMarkerChunkID, bytes.data(), int64_t(length));
}

// The loop kind survives in the play mode: bare points are written with mode none, which
// ReadAIFFLoopAndKey turns back into points. The ids 1 and 2 must match those in the marker list
// below, as they are the only link between the two chunks.
void WriteAIFFLoopAndKey(NSTrasko::CIFFWriter& writer, const TWaveLoopBlock& loop, const TWaveKeyBlock& key)
{
    TAIFFInstrumentChunk instrument;
    if (key.fHasRootKey) {
        instrument.fBaseNote = key.fRootKey;
        instrument.fDetune = key.fDetune;
    }
    if (key.fHasKeyRange) {
        instrument.fLowNote = key.fLowKey;
        instrument.fHighNote = key.fHighKey;
    }
    if (loop.fLoopKind != TWaveLoopBlock::kLoopKind_None) {
        TAIFFLoop& sustain = instrument.fSustainLoop;
        sustain.fBeginLoop = 1;
        sustain.fEndLoop = 2;
        if (loop.fLoopKind == TWaveLoopBlock::kLoopKind_Looping)
            sustain.fPlayMode = loop.fLoopMode == TWaveLoopBlock::kLoopMode_ForwardBackward
                                    ? TAIFFLoop::kPlayMode_ForwardBackward
                                    : TAIFFLoop::kPlayMode_Forward;
        else
            sustain.fPlayMode = TAIFFLoop::kPlayMode_None;
        const TAIFFMarkerList markers = {{1, uint32_t(loop.fLoopStart), "Loop Start"},
                                         {2, uint32_t(loop.fLoopEnd), "Loop End"}};
        WriteAIFFMarkerChunk(writer, markers);
    }
    uint8_t bytes[TAIFFInstrumentChunk::kSize];
    instrument.Encode(bytes);
    writer.WriteChunk(kAIFFInstrumentChunkID, bytes, int64_t(sizeof bytes));
}

// Appends to the list without clearing it, and on failure the markers parsed so far stay in it.
// Callers should pass an empty list and ignore it when the result is false.
bool ParseAIFFMarkers(TAIFFMarkerList& markers, const uint8_t* data, size_t size)
{
    if (size < 2)
        return false;
    const uint32_t count = Load16(data);
    size_t offset = 2;
    for (uint32_t i = 0; i < count; ++i) {
        // Seven bytes come before each name: two of id, four of position and one of length. The
        // subtraction cannot wrap, because offset is never above size at this point.
        if (size - offset < 7)
            return false;
        TAIFFMarker marker;
        marker.fId = Load16(data + offset);
        marker.fPosition = NSTrasko::LoadUInt32BE(data + offset + 2);
        const size_t length = data[offset + 6];
        if (size - offset - 7 < length)
            return false;
        marker.fName.assign(reinterpret_cast<const char*>(data + offset + 7), length);
        offset += length + 7;
        // Markers start at even offsets, so an even name length, which makes the record odd, is
        // followed by a pad byte.
        if (offset & 1)
            ++offset;
        markers.push_back(std::move(marker));
        // The last pad byte may be absent, which puts offset one past the end. Pulling it back
        // keeps the unsigned subtractions of the next round from wrapping.
        if (offset > size)
            offset = size;
    }
    return true;
}

namespace {

uint64_t MarkerBytes(const TAIFFMarkerList& markers)
{
    uint64_t needed = 2;
    // Adding one and clearing the lowest bit rounds each record up to even. The names "Loop Start"
    // and "Loop End" take 18 and 16 bytes, so with the count the chunk has 36.
    for (const TAIFFMarker& marker : markers)
        needed += (uint8_t(marker.fName.size()) + 7 + 1) & ~uint64_t{1};
    return needed;
}

} // namespace

bool AIFFMarkersFit(const TAIFFMarkerList& markers, uint64_t chunkSize) { return chunkSize >= MarkerBytes(markers); }

size_t EncodeAIFFMarkers(const TAIFFMarkerList& markers, std::vector<uint8_t>& out)
{
    // The zero fill supplies the pad bytes, which the loop below skips. Its length and rounding
    // rules must stay the same as in MarkerBytes, or the copies would run past the end of the
    // buffer.
    out.assign(size_t(MarkerBytes(markers)), 0);
    Store16(uint32_t(markers.size()), out.data());
    size_t offset = 2;
    for (const TAIFFMarker& marker : markers) {
        // The length byte holds the low eight bits; names are expected to be shorter than 256.
        const size_t length = uint8_t(marker.fName.size());
        Store16(marker.fId, out.data() + offset);
        NSTrasko::StoreUInt32BE(marker.fPosition, out.data() + offset + 2);
        out[offset + 6] = uint8_t(length);
        std::copy_n(marker.fName.begin(), length, out.begin() + std::ptrdiff_t(offset + 7));
        offset += (length + 7 + 1) & ~size_t{1};
    }
    return out.size();
}

// The first marker wins when ids repeat. The index is left unchanged when none matches, so it
// means something only after a true result.
bool FindAIFFMarker(const TAIFFMarkerList& markers, uint16_t id, size_t& index)
{
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].fId == id) {
            index = i;
            return true;
        }
    }
    return false;
}
