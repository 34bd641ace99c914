/*
 * Opens an AIFF sound and delivers its frames as floats. Opening walks the chunks with one reader:
 * the common chunk gives the format, the instrument and marker chunks an optional loop, and the
 * sound chunk the position of the first sample and, if data is short, a lower frame count. The
 * results go into a format record and a reader object, which later reads start from without
 * parsing again. Damage to the format or sound data throws, while damage to the instrument or loop
 * only drops those two.
 */
#include "libs/pelvo/FrameReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "libs/pelvo/ByteOrder.h"
#include "libs/pelvo/ByteStreamMedia.h"
#include "libs/pelvo/CountedString.h"
#include "libs/pelvo/Extended.h"
#include "libs/pelvo/FormatRules.h"
#include "libs/pelvo/PelvoErrors.h"

namespace NSPelvoInternal {

using namespace NSPelvo;
using namespace NSTrasko;

namespace {

// Counts samples, not frames. A block may end in the middle of a frame, which does no harm because
// conversion goes sample by sample.
constexpr uint32_t kMaxBlockSamples = 32767;

// Reads a whole chunk, checking that it lies within the medium before allocating for it.
bool ReadWholeChunk(CIFFReader& reader, uint32_t id, std::vector<uint8_t>& data)
{
    uint32_t size = 0;
    if (!reader.FindChunk(id, &size))
        return false;
    CMedia& media = reader.GetMedia();
    // The data's start is taken from the medium's position, so this must come directly after
    // FindChunk, before anything else moves it.
    const int64_t start = media.GetPosition();
    if (int64_t(size) > media.GetSize() - start)
        throw XBadFormat();
    data.resize(size);
    media.ReadAt(start, size, data.data());
    return true;
}

const TMarker* FindMarker(const std::vector<TMarker>& markers, int16_t id)
{
    // The first marker wins when an id occurs twice. The cast puts both ids in the same unsigned
    // form.
    for (const TMarker& marker : markers)
        if (marker.fId == uint16_t(id))
            return &marker;
    return nullptr;
}

// An XBadFormat thrown from here makes ReadAIFFHeader drop both results, even if the instrument
// was already filled in.
void ReadInstrumentAndLoop(CIFFReader& reader, TLoopInfo& loop, TInstrumentInfo& instrument)
{
    uint32_t instSize = 0;
    if (!reader.FindChunk(kINSTCode, &instSize))
        return;
    // Twenty bytes even when the chunk declares fewer; the medium's end still bounds the read.
    uint8_t inst[20];
    reader.ReadChunkData(kINSTCode, inst, 0, sizeof inst);
    const TInstrumentChunk chunk = DecodeInstrumentChunk(inst);
    if (!IsValidInstrumentChunk(chunk))
        throw XBadFormat();
    const uint16_t playMode = chunk.fSustainLoop.fPlayMode;
    const int16_t beginId = int16_t(chunk.fSustainLoop.fBeginMarker);
    const int16_t endId = int16_t(chunk.fSustainLoop.fEndMarker);

    instrument = {1, chunk.fBaseNote, chunk.fDetune, 1, chunk.fLowNote, chunk.fHighNote};
    loop = TLoopInfo();
    // A negative marker id means no loop, but the instrument set above is kept.
    if (beginId < 0 || endId < 0)
        return;

    std::vector<uint8_t> markData;
    std::vector<TMarker> markers;
    if (playMode == 0) {
        // Loop points without looping: anything missing just leaves the loop off.
        if (ReadWholeChunk(reader, kMARKCode, markData) && ParseMarkers(markData, markers)) {
            const TMarker* begin = FindMarker(markers, beginId);
            const TMarker* end = FindMarker(markers, endId);
            if (begin && end)
                loop = {kLoopModeMarkers, 0, int32_t(begin->fPosition), int32_t(end->fPosition)};
        }
    } else if (!ReadWholeChunk(reader, kMARKCode, markData)) {
        // Looping without a marker chunk is damage only if both ids are positive; otherwise there
        // is just no loop.
        if (beginId >= 1 && endId >= 1)
            throw XBadFormat();
    } else {
        if (!ParseMarkers(markData, markers))
            throw XBadFormat();
        const TMarker* begin = FindMarker(markers, beginId);
        const TMarker* end = begin ? FindMarker(markers, endId) : nullptr;
        // Id 0 may go unmatched and then yields no loop, while a positive id that matches no
        // marker is an error.
        if (!begin && beginId > 0)
            throw XBadFormat();
        if (begin && !end && endId > 0)
            throw XBadFormat();
        // Play mode 1 becomes direction 0, forward, and play mode 2 becomes direction 1, forward
        // and backward.
        if (begin && end)
            loop = {kLoopModeLooping, uint32_t(playMode - 1), int32_t(begin->fPosition), int32_t(end->fPosition)};
    }

    // Marker positions are unsigned in the file, so one above 2147483647 has turned negative in
    // the cast.
    if (loop.fStart < 0) {
        loop.fMode = kLoopModeNone;
        loop.fStart = 0;
    }
    if (loop.fStart >= loop.fEnd)
        loop = TLoopInfo();
}

uint32_t RateFromExtended(const uint8_t bytes[10])
{
    const double rate = ExtendedToDouble(bytes);
    // Negative, infinite and unrepresentable rates count as no rate.
    if (!(rate >= 1.0 && rate < 4294967296.0))
        return 0;
    // The fraction is dropped, so 22254.5 becomes 22254. The range test above keeps this cast
    // within 32 bits.
    return uint32_t(rate);
}

// All formats come out on the 24-bit scale, not as -1 to 1: the lowest 8-bit value, -128, and the
// lowest 16-bit value, -32768, both give -8388608. A float holds every 24-bit value exactly.
void ConvertSamples(uint32_t formatCode, const uint8_t* bytes, float* out, size_t count)
{
    switch (formatCode) {
    case kFormat8Bit:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int8_t(bytes[i])) * 65536.0f;
        break;
    case kFormat16Bit:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int16_t(ReadBE16(bytes + 2 * i))) * 256.0f;
        break;
    case kFormat16BitLittleEndian:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int16_t(ReadLE16(bytes + 2 * i))) * 256.0f;
        break;
    default: // 20, 22 and 24 bits: the stored 24-bit value, low bits as they are
        // Four-byte loads; the buffer has one byte of slack after the last sample.
        for (size_t i = 0; i < count; ++i) {
            // On a little-endian host the swap puts the sample's first byte on top. The shift then
            // drops the fourth byte, which belongs to the next sample, and extends the sign: FF FF
            // FE gives -2.
            uint32_t word;
            std::memcpy(&word, bytes + 3 * i, 4);
            out[i] = float(int32_t(__builtin_bswap32(word)) >> 8);
        }
        break;
    }
}

} // namespace

// Needs 18 readable bytes, or 22 with compression. Without it fCompressionType keeps its default.
TCommonChunk DecodeCommonChunk(const uint8_t* bytes, bool withCompression)
{
    TCommonChunk chunk;
    chunk.fChannels = int16_t(ReadBE16(bytes));
    chunk.fFrames = ReadBE32(bytes + 2);
    chunk.fBitsPerSample = ReadBE16(bytes + 6);
    chunk.fSampleRate = RateFromExtended(bytes + 8);
    if (withCompression)
        chunk.fCompressionType = ReadBE32(bytes + 18);
    return chunk;
}

// Needs 20 readable bytes; the release loop takes the last six.
TInstrumentChunk DecodeInstrumentChunk(const uint8_t* bytes)
{
    const auto loop = [](const uint8_t* p) { return TInstrumentLoop{ReadBE16(p), ReadBE16(p + 2), ReadBE16(p + 4)}; };
    TInstrumentChunk chunk;
    chunk.fBaseNote = bytes[0];
    // An excessive detune is pulled into range instead of spoiling the chunk: -100 becomes -50.
    chunk.fDetune = int8_t(std::clamp<int>(int8_t(bytes[1]), -50, 50));
    chunk.fLowNote = bytes[2];
    chunk.fHighNote = bytes[3];
    chunk.fLowVelocity = bytes[4];
    chunk.fHighVelocity = bytes[5];
    chunk.fGain = int16_t(ReadBE16(bytes + 6));
    chunk.fSustainLoop = loop(bytes + 8);
    chunk.fReleaseLoop = loop(bytes + 14);
    return chunk;
}

bool IsValidInstrumentChunk(const TInstrumentChunk& chunk)
{
    return chunk.fBaseNote <= 127 && chunk.fLowNote <= 127 && chunk.fHighNote <= 127 && chunk.fLowVelocity <= 127 &&
           chunk.fHighVelocity <= 127 && chunk.fDetune >= -50 && chunk.fDetune <= 50 &&
           chunk.fSustainLoop.fPlayMode <= 2 && chunk.fReleaseLoop.fPlayMode <= 2;
}

// On false, markers may hold the entries parsed before the damage, so callers must not use them.
bool ParseMarkers(const std::vector<uint8_t>& data, std::vector<TMarker>& markers)
{
    const size_t size = data.size();
    if (size < 2)
        return false;
    const uint16_t count = ReadBE16(data.data());
    markers.clear();
    // An entry takes at least 8 bytes, so the chunk's size caps the reservation whatever count it
    // claims.
    markers.reserve(std::min<size_t>(count, size / 8));
    size_t offset = 2;
    for (uint16_t i = 0; i < count; ++i) {
        // Seven bytes cover the id, the position and the name's count byte, which must be readable
        // before the entry's size can be worked out. offset never passes size, so the subtraction
        // cannot wrap.
        if (size - offset < 7)
            return false;
        const uint8_t* entry = data.data() + offset;
        // Rounds the entry up to an even size: a 3-character name gives 10 bytes, a 4-character
        // name 12 with one of padding.
        const size_t entrySize = (7 + size_t(entry[6]) + 1) & ~size_t(1);
        // Also ensures that the whole name is readable, as CountedStringToText requires.
        if (entrySize > size - offset)
            return false;
        markers.push_back({ReadBE16(entry), ReadBE32(entry + 2), CountedStringToText(entry + 6)});
        offset += entrySize;
    }
    return true;
}

TAIFFHeader ReadAIFFHeader(CMedia& media)
{
    CIFFReader reader(media, kFORMCode);
    return ReadAIFFHeader(reader);
}

TAIFFHeader ReadAIFFHeader(CIFFReader& reader)
{
    TAIFFHeader header;

    uint32_t commSize = 0;
    if (!reader.FindChunk(kCOMMCode, &commSize) || commSize < 18)
        throw XBadFormat();
    uint8_t comm[22];
    // A chunk of 18 to 21 bytes is too short for a compression type and is read without one.
    const bool hasCompression = commSize >= 22;
    reader.ReadChunkData(kCOMMCode, comm, 0, hasCompression ? 22 : 18);
    const TCommonChunk common = DecodeCommonChunk(comm, hasCompression);
    const uint16_t bits = common.fBitsPerSample;
    bool sowt = false;
    if (common.fCompressionType == kSowtCode) {
        if (bits != 16)
            throw XBadFormat();
        sowt = true;
    } else if (common.fCompressionType != kNONECode) {
        throw XUnsupportedFormat();
    }

    header.fChannels = common.fChannels;
    header.fFrames = common.fFrames;
    header.fRate = common.fSampleRate;
    // A negative channel count would reach the host as a huge unsigned one.
    if (header.fChannels < 1 || header.fFrames > kMaxReadFrames || header.fRate == 0)
        throw XBadFormat();

    if (sowt) {
        header.fFormatCode = kSowtFormatCode;
    } else if (bits == 8 || bits == 16 || bits == 20 || bits == 22 || bits == 24) {
        header.fFormatCode = bits;
    } else {
        throw XUnsupportedFormat();
    }

    // Filled apart from the header, so an exception halfway leaves the header's own loop and
    // instrument untouched.
    TLoopInfo loop;
    TInstrumentInfo instrument;
    try {
        ReadInstrumentAndLoop(reader, loop, instrument);
    } catch (const XBadFormat&) {
        // A damaged loop or instrument does not spoil the sound: it reads without either.
        return header;
    }
    header.fLoop = loop;
    header.fInstrument = instrument;
    ClampLoopToFrames(header);
    return header;
}

// With 100 frames, a loop from 50 to 200 is cut to 50 to 100. One from 120 to 200 becomes 100 to
// 100, which is empty, so it is switched off.
void ClampLoopToFrames(TAIFFHeader& header)
{
    TLoopInfo& loop = header.fLoop;
    const int64_t frames = header.fFrames;
    loop.fStart = int32_t(std::clamp<int64_t>(loop.fStart, 0, frames));
    loop.fEnd = int32_t(std::clamp<int64_t>(loop.fEnd, 0, frames));
    if (loop.fStart >= loop.fEnd) {
        loop.fMode = kLoopModeNone;
        loop.fStart = loop.fEnd = 0;
    }
}

// Answers the position of the first sample and may lower header.fFrames. The header must have
// passed ReadAIFFHeader, whose checks keep the divisor below from being 0.
int64_t FindSoundData(CIFFReader& reader, TAIFFHeader& header, int64_t size)
{
    uint32_t ssndSize = 0;
    if (!reader.FindChunk(kSSNDCode, &ssndSize))
        throw XBadFormat();
    CMedia& media = reader.GetMedia();
    const int64_t start = media.GetPosition();
    uint8_t ssnd[8];
    media.ReadAt(start, 8, ssnd);
    const int32_t offset = int32_t(ReadBE32(ssnd));
    // A negative offset counts as none.
    const int64_t skipped = offset > 0 ? offset : 0;
    const int64_t soundDataPosition = start + 8 + skipped;
    // A recording that stopped leaves the sound data cut short, and its sizes claiming what was
    // meant to come: the whole frames the chunk holds within the file are read. None at all is a
    // damaged file.
    const uint64_t bytesPerFrame =
        uint64_t(header.fChannels) *
        BytesPerSample(header.fFormatCode == kSowtFormatCode ? kFormat16BitLittleEndian : header.fFormatCode);
    // Signed, so a chunk or file that ends too early gives a negative number and no frames. With
    // 1000 bytes promised but 401 left in the file, stereo 16-bit sound yields 100 whole frames.
    const int64_t available = std::min<int64_t>(int64_t(ssndSize) - 8 - skipped, size - soundDataPosition);
    const uint64_t present = available > 0 ? uint64_t(available) / bytesPerFrame : 0;
    if (present == 0)
        throw XBadFormat();
    // Extra data does not raise the count. A lower count needs the loop clamped again, as it was
    // fitted to the old one.
    if (present < header.fFrames) {
        header.fFrames = uint32_t(present);
        ClampLoopToFrames(header);
    }
    return soundDataPosition;
}

// The caller owns the returned reader, which is given the source for later reads. format and
// appChunk are written only after the last read from the source, so a damaged file leaves them as
// they were.
CFrameReaderImpl* OpenFrameReader(IByteReader* source, int64_t size, CFormat& format, CAppChunk& appChunk)
{
    // Any size: what is read lies within the container, whose 32-bit size bounds it.
    if (size < 0)
        throw XMyInvalidArgmuent();
    CMyReadMedia media(source, size);
    // One reader for all the chunks: the container is walked once.
    CIFFReader reader(media, kFORMCode);
    TAIFFHeader header = ReadAIFFHeader(reader);

    TSoundDataInfo info;
    // An empty sound needs no sound chunk, and Read returns before it looks at the position when
    // no frames are asked for.
    if (header.fFrames != 0)
        info.fSoundDataPosition = FindSoundData(reader, header, size);

    CFormat f = {};
    f.fChannels = uint32_t(int32_t(header.fChannels));
    f.fFormatCode = header.fFormatCode == kSowtFormatCode ? kFormat16BitLittleEndian : header.fFormatCode;
    f.fSampleRate = header.fRate;
    f.fFrameCount = header.fFrames;
    f.fLoopKind = header.fLoop.fMode == kLoopModeMarkers   ? kLoopKindMarkers
                  : header.fLoop.fMode == kLoopModeLooping ? kLoopKindLooping
                                                           : kLoopKindNone;
    f.fLoopDirection = header.fLoop.fDirection == 1 ? kLoopForwardBackward : kLoopForward;
    f.fLoopStart = uint32_t(header.fLoop.fStart);
    f.fLoopEnd = uint32_t(header.fLoop.fEnd);
    if (header.fInstrument.fHasNote) {
        f.fHasInstrument = 1;
        f.fBaseNote = header.fInstrument.fBaseNote;
        // Widened with its sign, so -5 is stored as 4294967291; HasValidFields casts it back.
        f.fDetune = uint32_t(int32_t(header.fInstrument.fDetune));
        f.fLowNote = header.fInstrument.fLowNote;
        f.fHighNote = header.fInstrument.fHighNote;
    } else {
        f.fHasInstrument = 0;
        f.fBaseNote = kNoInstrumentNote;
        f.fDetune = kNoInstrumentDetune;
        f.fLowNote = kNoInstrumentNote;
        f.fHighNote = kNoInstrumentNote;
    }

    // The first APPL chunk, whatever its signature, when it lies within the source and holds
    // at least its signature.
    uint32_t applSize = 0;
    if (reader.FindChunk(kAPPLCode, &applSize)) {
        const int64_t start = media.GetPosition();
        if (applSize >= 4 && start + int64_t(applSize) <= size) {
            uint8_t signature[4];
            media.ReadAt(start, 4, signature);
            info.fAppSignature = ReadBE32(signature);
            // Position and size leave out the 4-byte signature: a chunk of 20 bytes has 16 bytes
            // of data.
            info.fAppDataPosition = uint64_t(start + 4);
            info.fAppDataSize = applSize - 4;
        }
    }

    format = f;
    appChunk = {info.fAppSignature, info.fAppDataPosition, info.fAppDataSize};
    return new CFrameReaderImpl(source, size, f, info);
}

uint32_t CFrameReaderImpl::ReadFrames(uint32_t first, float* buffer, uint32_t count)
{
    return CallGuarded([&] {
        Read(first, buffer, count);
        return uint32_t(kPelvoNoError);
    });
}

void CFrameReaderImpl::Read(uint32_t first, float* buffer, uint32_t count)
{
    // The sum is made in 64 bits, so a large first plus count cannot wrap past the check. A null
    // buffer is accepted only when no frames are asked for.
    if (uint64_t(first) + count > fFormat.fFrameCount || fSize < 1 || !IsReadableFormat(fFormat) ||
        (!buffer && count != 0))
        throw XMyInvalidArgmuent();
    if (count == 0)
        return;
    if (fInfo.fSoundDataPosition < 0 || fInfo.fSoundDataPosition > fSize)
        throw XMyInvalidArgmuent();

    const uint32_t bytesPerSample = BytesPerSample(fFormat.fFormatCode);
    CMyReadMedia media(fSource, fSize);
    // Frame 1000 of a stereo 24-bit sound lies 6000 bytes after the first sample.
    int64_t position = fInfo.fSoundDataPosition + int64_t(first) * fFormat.fChannels * bytesPerSample;
    uint64_t remaining = uint64_t(count) * fFormat.fChannels;
    // The first block is the largest, so a buffer of its size serves them all. The extra byte
    // allocated is the slack that ConvertSamples needs.
    const size_t blockSamples = size_t(std::min<uint64_t>(remaining, kMaxBlockSamples));
    // One buffer per call, whatever the range: memory does not grow with the request.
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(blockSamples * bytesPerSample + 1);
    while (remaining != 0) {
        // 20000 stereo frames are 40000 samples, read as blocks of 32767 and 7233.
        const size_t samples = size_t(std::min<uint64_t>(remaining, kMaxBlockSamples));
        const int64_t blockBytes = int64_t(samples) * bytesPerSample;
        // Blocks converted before this throw stay in the caller's buffer.
        if (position + blockBytes > fSize)
            throw XBadFormat(); // sample data cut short
        media.ReadAt(position, blockBytes, bytes.get());
        ConvertSamples(fFormat.fFormatCode, bytes.get(), buffer, samples);
        position += blockBytes;
        buffer += samples;
        remaining -= samples;
    }
}

} // namespace NSPelvoInternal
