/*
 * Decodes Standard MIDI File data from a media, one event at a time. FindTrack selects a track and
 * places the media at its first byte; ReadEvent then advances from there, adding up delta times
 * and keeping the running status. For meta and system-exclusive events it stops in front of the
 * payload, which the caller must consume before the next event. Reads inside a track are first
 * checked against the bytes left in the track and the media.
 */
#include "formats/midi/CMIDIFileReader.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

using NSFrameworkErrors::ThrowFormatViolation;

namespace {

constexpr uint32_t kDummyContainerID = MakeFourCharCode("dumy");

} // namespace

// MIDI chunks follow each other without a pad byte after odd sizes, so the padding of IFF files
// must be off.
CMIDIFileReader::CMIDIFileReader(CMedia& media) : CIFFReader(media, kDummyContainerID) { DisablePadding(); }

bool CMIDIFileReader::IsMIDIFile(CMedia& media)
{
    try {
        if (media.GetSize() < 14)
            return false;
        uint8_t bytes[14];
        media.SeekAndRead(0, 14, bytes);
        return LoadUInt32BE(bytes) == kMIDIHeaderChunkID && TMIDIFileHeader(bytes + 8).IsValid();
    } catch (...) {
        return false;
    }
}

TMIDIFileHeader CMIDIFileReader::ReadHeader()
{
    CMedia& media = *GetMedia();
    if (media.GetSize() < 8 + TMIDIFileHeader::kByteCount)
        ThrowFormatViolation();
    uint8_t bytes[TMIDIFileHeader::kByteCount];
    media.SeekAndRead(8, sizeof bytes, bytes);
    return TMIDIFileHeader(bytes);
}

void CMIDIFileReader::FindTrack(uint16_t index)
{
    CMedia& media = *GetMedia();
    const int64_t size = media.GetSize();
    fTime = 0;
    fRunningStatus = 0;
    // Cleared until the track is found, so a failed search leaves no earlier track's bounds in
    // force.
    fInTrack = false;
    uint32_t count = 0;
    for (int64_t position = 0;;) {
        // Running out of chunks before the wanted track also ends here, so an index past the last
        // track is a format violation.
        if (position < 0 || size - position < 8)
            ThrowFormatViolation();
        uint8_t header[8];
        media.SeekAndRead(position, 8, header);
        const uint32_t chunkSize = LoadUInt32BE(header + 4);
        if (chunkSize > kMaxChunkSize)
            ThrowFormatViolation();
        if (LoadUInt32BE(header) == kMIDITrackChunkID) {
            // The index counts track chunks only, from zero; the header and unknown chunks are
            // stepped over. Reading the chunk header has left the media at the track's first
            // event.
            if (count == index) {
                fTrackIndex = index;
                fTrackStart = position + 8;
                fTrackSize = chunkSize;
                fInTrack = true;
                return;
            }
            ++count;
        }
        // A header chunk with 6 bytes of data at position 0 puts the next chunk at 14.
        position += 8 + int64_t(chunkSize);
    }
}

int64_t CMIDIFileReader::Remaining() const
{
    const CMedia& media = *GetMedia();
    int64_t end = media.GetSize();
    // A track whose stated size runs past the end of the media is bounded by the media instead.
    if (fInTrack)
        end = std::min(end, fTrackStart + int64_t(fTrackSize));
    const int64_t position = media.GetPosition();
    return position < 0 || position > end ? 0 : end - position;
}

void CMIDIFileReader::Require(int64_t count) const
{
    if (count > Remaining())
        ThrowFormatViolation();
}

uint8_t CMIDIFileReader::ReadByte()
{
    Require(1);
    return GetMedia()->ReadUInt8();
}

uint32_t CMIDIFileReader::ReadVariableLength()
{
    uint32_t value = 0;
    uint8_t byte = 0;
    do {
        byte = ReadByte();
        // Seven bits per byte, highest group first, with the top bit set on all but the last: 81
        // 48 gives 1 * 128 + 72 = 200.
        value = (value << 7) | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
}

TMIDIEvent CMIDIFileReader::ReadEvent()
{
    TMIDIEvent event;
    // Deltas add up to the event's absolute time in ticks since FindTrack.
    fTime += ReadVariableLength();
    event.fTime = fTime;

    Require(1);
    CMedia& media = *GetMedia();
    // Only peeked at, because a byte without the top bit is already the first data byte of a
    // message under running status and must stay unread.
    uint32_t status = media.PeekUInt8();
    if (status & 0x80) {
        media.Skip(1);
        // Meta and system-exclusive statuses are not remembered, so a channel status stays in
        // force across them.
        if (IsMIDIChannelStatus(status))
            fRunningStatus = status;
    } else {
        status = fRunningStatus;
    }
    event.fStatus = status;

    if (IsMIDIChannelStatus(status)) {
        // Status 93 splits into type 90 and channel 3. Data bytes above 127 are lowered to 127.
        event.fType = status & 0xF0;
        event.fChannel = static_cast<int32_t>(status & 0x0F);
        event.fLength = GetMIDIDataByteCount(status);
        event.fData1 = std::min<uint8_t>(ReadByte(), 127);
        if (event.fLength == 2)
            event.fData2 = std::min<uint8_t>(ReadByte(), 127);
    } else if (status == kMIDIStatus_Meta) {
        event.fType = kMIDIStatus_Meta;
        event.fChannel = 0xFF;
        event.fMetaType = ReadByte();
        event.fLength = ReadVariableLength();
    } else if (status == kMIDIStatus_SysEx) {
        event.fType = kMIDIStatus_SysEx;
        event.fChannel = -1;
        event.fLength = ReadVariableLength();
    }
    // Other system statuses carry no length here and nothing after them is consumed.
    return event;
}

void CMIDIFileReader::ReadEventData(const TMIDIEvent& event, void* destination)
{
    Require(event.fLength);
    GetMedia()->Read(event.fLength, destination);
}

std::string CMIDIFileReader::ReadEventText(const TMIDIEvent& event)
{
    // Checked before the string is made, so an excessive length in the file fails without
    // allocating that much.
    Require(event.fLength);
    std::string text(event.fLength, '\0');
    GetMedia()->Read(event.fLength, text.data());
    return text;
}

void CMIDIFileReader::SkipEventData(const TMIDIEvent& event)
{
    Require(event.fLength);
    GetMedia()->Skip(event.fLength);
}

uint32_t CMIDIFileReader::ReadTempoMicroseconds()
{
    Require(3);
    uint8_t bytes[3];
    GetMedia()->Read(3, bytes);
    // Big-endian: 07 A1 20 gives 500000 µs per quarter note, which ReadTempo turns into 120000.
    return uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
}

uint32_t CMIDIFileReader::ReadTempo()
{
    const double quarterSeconds = double(float(ReadTempoMicroseconds())) / 1000000.0;
    const double tempo = 60000.0 / quarterSeconds;
    // Zero microseconds make the quotient infinite, which fails the upper bound. 6000 µs still
    // passes, 5999 does not.
    if (!(tempo >= 1.0 && tempo < 10000001.0))
        ThrowFormatViolation();
    return static_cast<uint32_t>(tempo);
}

CTimeSignature CMIDIFileReader::ReadTimeSignature()
{
    Require(4);
    uint8_t bytes[4];
    GetMedia()->Read(4, bytes);
    const uint32_t numerator = bytes[0];
    // The file stores the denominator as a power of two, so 06 03 means 6/8. The remainder keeps
    // the shift within 32 bits, and powers 16 to 31 become 0 in 16 bits and are rejected below.
    const uint32_t denominator = uint16_t(1u << (bytes[1] % 32));
    if (numerator < 1 || numerator > 32 || denominator < 1 || denominator > 32)
        ThrowFormatViolation();
    // Numbers within 1 to 32 that CTimeSignature does not accept are reported as unsupported
    // rather than malformed.
    if (!CTimeSignature::IsValidNumerator(numerator) || !CTimeSignature::IsValidDenominator(denominator))
        NSFrameworkErrors::ThrowUnsupportedFormat();
    return CTimeSignature(static_cast<uint8_t>(numerator), denominator);
}

} // namespace NSTrasko
