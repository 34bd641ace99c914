#pragma once
// Writes a Standard MIDI File onto a media: the header chunk, then track chunks of delta-timed
// channel, system-exclusive and meta events. Times are absolute ticks from the track's start
// and must not decrease within a track.
#include <cstdint>
#include <string>

#include "formats/midi/CTimeSignature.h"
#include "formats/midi/MIDIFileFormat.h"
#include "framework/CIFFWriter.h"

namespace NSTrasko {

class CMIDIFileWriter : private CIFFWriter
{
public:
    explicit CMIDIFileWriter(CMedia& media, bool runningStatus = true);
    ~CMIDIFileWriter() override = default;

    void WriteHeaderChunk(const TMIDIFileHeader& header);
    void BeginTrack();
    // Writes End of Track at the last event's time unless one was written, then closes the chunk.
    void EndTrack();

    void WriteChannelEvent(uint32_t time, uint8_t status, uint8_t data1);
    void WriteChannelEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    // The message includes its leading 0xF0.
    void WriteSysEx(uint32_t time, const uint8_t* message, uint32_t length);
    void WriteMetaEvent(uint32_t time, uint8_t type, const void* data, uint32_t length);
    void WriteTempo(uint32_t time, uint32_t microsecondsPerQuarter);
    void WriteTimeSignature(uint32_t time, const CTimeSignature& signature);
    void WriteEndOfTrack(uint32_t time);
    // The text's bytes up to its first zero byte.
    void WriteTextEvent(uint32_t time, uint8_t type, const std::string& text);
    void WriteVariableLength(uint32_t value);

private:
    void WriteDelta(uint32_t time);
    void WriteChannelMessage(uint32_t time, uint8_t status, const uint8_t* data, uint32_t count);

    uint32_t fLastTime{0};
    uint8_t fRunningStatus{0};
    bool fRunningStatusOn{true};
    bool fEndOfTrackWritten{false};
};

} // namespace NSTrasko
