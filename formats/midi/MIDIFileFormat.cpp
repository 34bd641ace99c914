/*
 * Converts the six data bytes of the MIDI header chunk to and from their fields, and supplies the
 * number encoding and message sizes that MIDI events need. Encode and Decode mirror each other:
 * all three values are big-endian 16-bit words, and the top bit of the last one tells which kind
 * of division it holds.
 */
#include "formats/midi/MIDIFileFormat.h"

namespace NSTrasko {

TMIDIFileHeader::TMIDIFileHeader(uint32_t format, uint16_t tracks, uint16_t ticksPerQuarter)
    : fFormat(format), fTrackCount(tracks), fDivisionKind(kDivisionTicksPerQuarter), fTicksPerQuarter(ticksPerQuarter)
{}

TMIDIFileHeader::TMIDIFileHeader(uint32_t format, uint16_t tracks, uint8_t framesPerSecond, uint8_t ticksPerFrame)
    : fFormat(format), fTrackCount(tracks), fDivisionKind(kDivisionSMPTE), fFramesPerSecond(framesPerSecond),
      fTicksPerFrame(ticksPerFrame)
{}

TMIDIFileHeader::TMIDIFileHeader(const uint8_t* bytes) { Decode(bytes); }

// Only the fields of the active division kind are checked. A frame rate of 29 is the value the
// format uses for 29.97.
bool TMIDIFileHeader::IsValid() const
{
    if (fFormat > 2 || fTrackCount == 0)
        return false;
    if (fDivisionKind == kDivisionSMPTE)
        return (fFramesPerSecond == 24 || fFramesPerSecond == 25 || fFramesPerSecond == 29 || fFramesPerSecond == 30) &&
               fTicksPerFrame != 0;
    return fTicksPerQuarter >= 1;
}

void TMIDIFileHeader::Encode(uint8_t* bytes) const
{
    // For SMPTE the high byte is the negated frame rate and the low byte the ticks per frame: 25
    // frames with 40 ticks give 231 * 256 + 40 = 0xE728.
    const uint16_t division = fDivisionKind == kDivisionSMPTE
                                  ? static_cast<uint16_t>(((256 - fFramesPerSecond) % 256) * 256 + fTicksPerFrame)
                                  : fTicksPerQuarter;
    bytes[0] = uint8_t(fFormat >> 8);
    bytes[1] = uint8_t(fFormat);
    bytes[2] = uint8_t(fTrackCount >> 8);
    bytes[3] = uint8_t(fTrackCount);
    bytes[4] = uint8_t(division >> 8);
    bytes[5] = uint8_t(division);
}

void TMIDIFileHeader::Decode(const uint8_t* bytes)
{
    fFormat = uint32_t(bytes[0]) << 8 | bytes[1];
    fTrackCount = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
    const uint16_t division = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    // The fields of the other division kind are cleared in both branches, so nothing stays behind
    // when a header is decoded a second time.
    if (division < 0x8000) {
        fDivisionKind = kDivisionTicksPerQuarter;
        fTicksPerQuarter = division;
        fFramesPerSecond = 0;
        fTicksPerFrame = 0;
    } else {
        // The high byte is minus the frame rate in two's complement.
        fDivisionKind = kDivisionSMPTE;
        fTicksPerQuarter = 0;
        fFramesPerSecond = static_cast<uint8_t>(256 - (division >> 8));
        fTicksPerFrame = static_cast<uint8_t>(division);
    }
}

void TMIDIFileHeader::Write(CMedia& media) const
{
    uint8_t bytes[kByteCount];
    Encode(bytes);
    media.Write(kByteCount, bytes);
}

uint32_t EncodeMIDIVariableLength(uint32_t value, uint8_t* bytes)
{
    // Counts the 7-bit groups first, because the most significant one is written first. Zero still
    // takes one byte.
    uint32_t count = 1;
    for (uint32_t rest = value >> 7; rest != 0; rest >>= 7)
        ++count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t group = uint8_t((value >> (7 * (count - 1 - i))) & 0x7F);
        // The top bit marks every byte but the last: 200 splits into the groups 1 and 72 and is
        // written as 0x81 0x48.
        bytes[i] = i + 1 < count ? uint8_t(group | 0x80) : group;
    }
    return count;
}

uint32_t GetMIDIDataByteCount(uint32_t status)
{
    const uint32_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

} // namespace NSTrasko
