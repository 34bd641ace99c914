#pragma once
// Reads a Standard MIDI File event by event: the header, then per track FindTrack and ReadEvent,
// with one data operation for each meta or system-exclusive event, until End of Track. Every
// read is bounded by the current track's data and by the media; malformed input raises
// XFormatViolation with an empty message.
#include <cstdint>
#include <string>

#include "formats/midi/CTimeSignature.h"
#include "formats/midi/MIDIFileFormat.h"
#include "framework/CIFFReader.h"

namespace NSTrasko {

class CMIDIFileReader : private CIFFReader
{
public:
    static constexpr uint32_t kMaxChunkSize = 1000000;

    explicit CMIDIFileReader(CMedia& media);
    ~CMIDIFileReader() override = default;

    // At least 14 bytes, an 'MThd' chunk header and a valid header after it. Never throws;
    // leaves the position after byte 13 when the bytes were there.
    static bool IsMIDIFile(CMedia& media);

    TMIDIFileHeader ReadHeader();
    void FindTrack(uint16_t index);
    TMIDIEvent ReadEvent();

    void ReadEventData(const TMIDIEvent& event, void* destination);
    std::string ReadEventText(const TMIDIEvent& event);
    void SkipEventData(const TMIDIEvent& event);
    uint32_t ReadTempoMicroseconds();
    // Thousandths of BPM.
    uint32_t ReadTempo();
    CTimeSignature ReadTimeSignature();

private:
    // Bytes that may still be read at the position: up to the track's end and the media's end.
    int64_t Remaining() const;
    void Require(int64_t count) const;
    uint8_t ReadByte();
    uint32_t ReadVariableLength();

    uint16_t fTrackIndex{0};
    int64_t fTrackStart{0};
    uint32_t fTrackSize{0};
    bool fInTrack{false};
    uint32_t fRunningStatus{0};
    uint32_t fTime{0};
};

} // namespace NSTrasko
