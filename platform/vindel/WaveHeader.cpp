#include "platform/vindel/WaveHeader.h"

#include "platform/vindel/VindelErrors.h"

#include "framework/CChunkHeaderBlock.h"
#include "framework/IFFChunkIDs.h"
#include "framework/FourCharCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace NSVindelInternal {

using namespace NSTrasko;
using namespace NSVindel;

namespace {

constexpr uint32_t kRIFXID = MakeFourCharCode("RIFX");
constexpr uint32_t kRF64ID = MakeFourCharCode("RF64");
constexpr int64_t kRIFFHeaderBytes = 12;
constexpr int64_t kChunkHeaderBytes = 8;

// Filler values that say "no instrument data", as the AIFF library gives them.
constexpr uint32_t kNoNote = 253;
constexpr uint32_t kNoDetune = 123;

uint16_t LE16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }
uint32_t LE32(const uint8_t* bytes) { return LoadUInt32LE(bytes); }

struct TChunkPlace
{
    int64_t fPosition; // of the content, from the start of the file
    uint32_t fSize;
};

struct TFoundChunks
{
    std::optional<TChunkPlace> fFormat, fData, fSampler, fInstrument, fApp;
};

TFoundChunks FindChunks(CMedia& media)
{
    const int64_t size = media.GetSize();
    if (size < kRIFFHeaderBytes)
        ThrowBadFormat();
    uint8_t head[kRIFFHeaderBytes];
    media.ReadAt(0, kRIFFHeaderBytes, head);
    const uint32_t container = LoadUInt32BE(head);
    if (container == kRIFXID || container == kRF64ID)
        ThrowUnsupportedFormat(); // big-endian and 64-bit RIFF files are not read
    if (container != kRIFFID || LoadUInt32BE(head + 8) != kWAVEType)
        ThrowBadFormat();

    // A file cut short claims more than it holds: its chunks are looked for up to its end.
    const int64_t formEnd = std::min<int64_t>(8 + int64_t(LE32(head + 4)), size);
    CChunkHeaderBlock headers(media, formEnd);
    TFoundChunks found;
    // A run of chunks of one id is checked once. It starts from a valid id: an invalid one (zero
    // bytes among them) is never let through unchecked.
    uint32_t checkedId = kRIFFID;
    for (int64_t position = kRIFFHeaderBytes;;) {
        // Fewer bytes than a header are left: the end.
        const uint8_t* header = headers.Get(position, kChunkHeaderBytes);
        if (!header)
            break;
        const uint32_t id = LoadUInt32BE(header);
        // Zero bytes after the chunks, counted in the RIFF size, are padding, not a chunk.
        if (id == 0 && LE32(header + 4) == 0 && found.fFormat && found.fData)
            break;
        if (id != checkedId && !IsValidChunkID(id))
            ThrowBadFormat();
        checkedId = id;
        const int64_t content = position + kChunkHeaderBytes;
        const int64_t stated = LE32(header + 4);
        if (stated > formEnd - content) {
            // A chunk cut short by the end of the file is the last one. A recording that stopped
            // leaves its data chunk so: the whole frames that are there are read.
            if (id == kDataChunkID && !found.fData)
                found.fData = TChunkPlace{content, uint32_t(formEnd - content)};
            break;
        }
        std::optional<TChunkPlace>* slot = nullptr;
        switch (id) {
        case kFormatChunkID:
            slot = &found.fFormat;
            break;
        case kDataChunkID:
            slot = &found.fData;
            break;
        case kSamplerChunkID:
            slot = &found.fSampler;
            break;
        case kInstrumentChunkID:
            slot = &found.fInstrument;
            break;
        case kAppChunkID:
            slot = &found.fApp;
            break;
        }
        // The first of each kind counts.
        if (slot && !*slot)
            *slot = TChunkPlace{content, uint32_t(stated)};
        position = content + stated + (stated & 1);
    }
    return found;
}

void ReadFormat(CMedia& media, const TChunkPlace& place, TWaveHeader& header)
{
    if (place.fSize < kFormatChunkBytes)
        ThrowBadFormat();
    uint8_t bytes[kExtensibleFormatChunkBytes] = {};
    media.ReadAt(place.fPosition, std::min(place.fSize, kExtensibleFormatChunkBytes), bytes);
    uint16_t tag = LE16(bytes);
    const uint16_t channels = LE16(bytes + 2);
    const uint32_t rate = LE32(bytes + 4);
    const uint16_t blockAlign = LE16(bytes + 12);
    const uint16_t bits = LE16(bytes + 14);
    uint16_t validBits = bits;
    if (tag == kFormatTagExtensible) {
        if (place.fSize < kExtensibleFormatChunkBytes || LE16(bytes + 16) < 22)
            ThrowBadFormat();
        if (LE16(bytes + 18) != 0)
            validBits = LE16(bytes + 18);
        if (std::memcmp(bytes + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
            ThrowUnsupportedFormat();
        tag = LE16(bytes + 24);
    }
    if (channels == 0 || channels > kMaxChannels || rate == 0)
        ThrowBadFormat();

    uint32_t containerBytes = (uint32_t(bits) + 7) / 8;
    uint32_t formatCode = 0;
    if (tag == kFormatTagPCM) {
        if (bits == 0 || bits > 32 || validBits == 0 || validBits > bits)
            ThrowUnsupportedFormat();
        static const ESampleEncoding kByBytes[] = {kEncodingUnsigned8, kEncodingInt16, kEncodingInt24, kEncodingInt32};
        header.fEncoding = kByBytes[containerBytes - 1];
        formatCode = containerBytes == 1   ? kFormat8Bit
                     : containerBytes == 2 ? kFormat16Bit
                     : validBits == 20     ? kFormat20Bit
                     : validBits == 22     ? kFormat22Bit
                                           : kFormat24Bit;
    } else if (tag == kFormatTagFloat) {
        if (bits != 32)
            ThrowUnsupportedFormat();
        header.fEncoding = kEncodingFloat32;
        formatCode = kFormat24Bit;
    } else {
        ThrowUnsupportedFormat(); // compressed formats
    }
    if (blockAlign != channels * containerBytes)
        ThrowBadFormat();

    header.fBlockAlign = blockAlign;
    header.fFormat.fChannels = channels;
    header.fFormat.fFormatCode = formatCode;
    header.fFormat.fSampleRate = rate;
}

void ReadLoopAndInstrument(CMedia& media, const TFoundChunks& found, CFormat& format)
{
    format.fLoopKind = kLoopKindNone;
    format.fLoopDirection = kLoopForward;
    format.fLoopStart = format.fLoopEnd = 0;
    format.fHasInstrument = 0;
    format.fBaseNote = format.fLowNote = format.fHighNote = kNoNote;
    format.fDetune = kNoDetune;
    if (!found.fSampler && !found.fInstrument)
        return;

    // Either chunk means instrument data, with the defaults of a sampler for what is missing.
    format.fHasInstrument = 1;
    format.fBaseNote = 60;
    format.fDetune = 0;
    format.fLowNote = 0;
    format.fHighNote = 127;

    if (found.fSampler) {
        const TChunkPlace& place = *found.fSampler;
        if (place.fSize < kSamplerChunkBytes)
            ThrowBadFormat();
        uint8_t bytes[kSamplerChunkBytes + kSampleLoopBytes];
        media.ReadAt(place.fPosition, kSamplerChunkBytes, bytes);
        const uint32_t loops = LE32(bytes + 28);
        if (uint64_t(loops) * kSampleLoopBytes > place.fSize - kSamplerChunkBytes)
            ThrowBadFormat();
        // The pitch fraction is a fraction of a semitone above the unity note; more than half
        // a semitone is the next note, tuned down.
        uint32_t note = std::min<uint32_t>(LE32(bytes + 12), 127);
        int32_t cents = int32_t(std::lround(double(LE32(bytes + 16)) * 100.0 / 4294967296.0));
        if (cents > 50 && note < 127) {
            ++note;
            cents -= 100;
        }
        format.fBaseNote = note;
        format.fDetune = uint32_t(std::min(cents, 50));
        if (loops != 0) {
            uint8_t* loop = bytes + kSamplerChunkBytes;
            media.ReadAt(place.fPosition + kSamplerChunkBytes, kSampleLoopBytes, loop);
            const uint32_t type = LE32(loop + 4);
            const int64_t start = LE32(loop + 8);
            const int64_t end = int64_t(LE32(loop + 12)) + 1; // stored as the last frame played
            const uint32_t playCount = LE32(loop + 20);
            const int64_t frames = format.fFrameCount;
            const int64_t clampedStart = std::clamp<int64_t>(start, 0, frames);
            const int64_t clampedEnd = std::clamp<int64_t>(end, 0, frames);
            if (clampedStart < clampedEnd) {
                // Played once, the loop only marks its points.
                format.fLoopKind = playCount == 1 ? kLoopKindMarkers : kLoopKindLooping;
                format.fLoopDirection = type == kSampleLoopAlternating ? kLoopForwardBackward : kLoopForward;
                format.fLoopStart = uint32_t(clampedStart);
                format.fLoopEnd = uint32_t(clampedEnd);
            }
        }
    }
    if (found.fInstrument) {
        const TChunkPlace& place = *found.fInstrument;
        if (place.fSize < kInstrumentChunkBytes)
            ThrowBadFormat();
        uint8_t bytes[kInstrumentChunkBytes];
        media.ReadAt(place.fPosition, kInstrumentChunkBytes, bytes);
        format.fBaseNote = std::min<uint32_t>(bytes[0], 127);
        format.fDetune = uint32_t(int32_t(std::clamp<int>(int8_t(bytes[1]), -50, 50)));
        format.fLowNote = std::min<uint32_t>(bytes[3], 127);
        format.fHighNote = std::min<uint32_t>(bytes[4], 127);
    }
}

} // namespace

TWaveHeader ReadWaveHeader(CMedia& media)
{
    TWaveHeader header;
    const TFoundChunks found = FindChunks(media);
    if (!found.fFormat || !found.fData)
        ThrowBadFormat();
    ReadFormat(media, *found.fFormat, header);

    const uint64_t frames = found.fData->fSize / header.fBlockAlign;
    if (frames > kMaxFrames)
        ThrowUnsupportedFormat();
    header.fFormat.fFrameCount = uint32_t(frames);
    header.fDataPosition = found.fData->fPosition;

    ReadLoopAndInstrument(media, found, header.fFormat);

    if (found.fApp && found.fApp->fPosition <= int64_t(UINT32_MAX))
        header.fAppChunk = {uint32_t(found.fApp->fPosition), found.fApp->fSize};
    return header;
}

} // namespace NSVindelInternal
