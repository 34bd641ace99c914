/*
 * Writes Standard MIDI File chunks: a header, then tracks whose events are given in absolute times
 * and stored as deltas. Events go between BeginTrack and EndTrack in order of time. The last event
 * time and the last status are shared by all event methods, and every event passes through
 * WriteDelta before its own bytes.
 */
#include "formats/midi/CMIDIFileWriter.h"

#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

CMIDIFileWriter::CMIDIFileWriter(CMedia& media, bool runningStatus) : CIFFWriter(media), fRunningStatusOn(runningStatus)
{
    DisablePadding();
}

void CMIDIFileWriter::WriteHeaderChunk(const TMIDIFileHeader& header)
{
    uint8_t bytes[TMIDIFileHeader::kByteCount];
    header.Encode(bytes);
    WriteChunk(kMIDIHeaderChunkID, bytes, sizeof bytes);
}

void CMIDIFileWriter::BeginTrack()
{
    OpenChunk(kMIDITrackChunkID);
    fLastTime = 0;
    fRunningStatus = 0;
    fEndOfTrackWritten = false;
}

void CMIDIFileWriter::EndTrack()
{
    // A track without an explicit end gets one at the time of its last event, with a delta of 0.
    // It must be inside the chunk, so it comes before closing.
    if (!fEndOfTrackWritten)
        WriteEndOfTrack(fLastTime);
    CloseChunk();
}

void CMIDIFileWriter::WriteVariableLength(uint32_t value)
{
    // Five bytes hold any 32-bit value at seven bits each.
    uint8_t bytes[5];
    WriteBytes(EncodeMIDIVariableLength(value, bytes), bytes);
}

void CMIDIFileWriter::WriteDelta(uint32_t time)
{
    // A time before the previous event cannot be written as a delta.
    if (time < fLastTime)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    // Events at 96 and then 240 give a delta of 144, written as 81 10. Equal times are allowed and
    // give 0.
    WriteVariableLength(time - fLastTime);
    fLastTime = time;
}

void CMIDIFileWriter::WriteChannelMessage(uint32_t time, uint8_t status, const uint8_t* data, uint32_t count)
{
    WriteDelta(time);
    // With running status on, a repeated status byte is left out: a second 90 message writes just
    // its delta and data. The zero set by BeginTrack, meta and system-exclusive events matches no
    // channel status, so the next message writes its status in full.
    if (!(fRunningStatusOn && status == fRunningStatus)) {
        WriteBytes(1, &status);
        fRunningStatus = status;
    }
    WriteBytes(count, data);
}

void CMIDIFileWriter::WriteChannelEvent(uint32_t time, uint8_t status, uint8_t data1)
{
    WriteChannelMessage(time, status, &data1, 1);
}

void CMIDIFileWriter::WriteChannelEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t data[2] = {data1, data2};
    WriteChannelMessage(time, status, data, 2);
}

void CMIDIFileWriter::WriteSysEx(uint32_t time, const uint8_t* message, uint32_t length)
{
    // Tested before WriteDelta, so a rejected message writes nothing and leaves the last time as
    // it was.
    if (length == 0)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    WriteDelta(time);
    const uint8_t status = kMIDIStatus_SysEx;
    WriteBytes(1, &status);
    // The message includes its leading status byte, which has just been written, so the stored
    // length leaves it out: a message of 4 bytes is written as F0, 03 and its last 3 bytes.
    WriteVariableLength(length - 1);
    WriteBytes(length - 1, message + 1);
    fRunningStatus = 0;
}

void CMIDIFileWriter::WriteMetaEvent(uint32_t time, uint8_t type, const void* data, uint32_t length)
{
    WriteDelta(time);
    const uint8_t head[2] = {kMIDIStatus_Meta, type};
    WriteBytes(2, head);
    WriteVariableLength(length);
    // Data may be null when the length is zero, as for the end of track.
    if (length != 0)
        WriteBytes(length, data);
    fRunningStatus = 0;
}

void CMIDIFileWriter::WriteTempo(uint32_t time, uint32_t microsecondsPerQuarter)
{
    // The value must fit in 24 bits: 500000 is written as 07 A1 20, and higher bits would be
    // dropped.
    const uint8_t data[3] = {uint8_t(microsecondsPerQuarter >> 16), uint8_t(microsecondsPerQuarter >> 8),
                             uint8_t(microsecondsPerQuarter)};
    WriteMetaEvent(time, kMIDIMeta_Tempo, data, 3);
}

void CMIDIFileWriter::WriteTimeSignature(uint32_t time, const CTimeSignature& signature)
{
    // 24 MIDI clocks to the metronome click, 8 thirty-second notes to the quarter note.
    const uint8_t data[4] = {signature.GetNumerator(), signature.GetDenominatorPower(), 24, 8};
    WriteMetaEvent(time, kMIDIMeta_TimeSignature, data, 4);
}

void CMIDIFileWriter::WriteEndOfTrack(uint32_t time)
{
    WriteMetaEvent(time, kMIDIMeta_EndOfTrack, nullptr, 0);
    fEndOfTrackWritten = true;
}

void CMIDIFileWriter::WriteTextEvent(uint32_t time, uint8_t type, const std::string& text)
{
    const size_t zero = text.find('\0');
    // Text ends at its first zero byte, so "ab", a zero and "cd" write 2 bytes. Empty text still
    // writes an event, of length 0.
    const size_t length = zero == std::string::npos ? text.size() : zero;
    WriteMetaEvent(time, type, text.data(), static_cast<uint32_t>(length));
}

} // namespace NSTrasko
