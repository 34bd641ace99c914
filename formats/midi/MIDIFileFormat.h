#pragma once
// Records and small helpers of Standard MIDI Files shared by the writer and the reader.
#include <cstdint>
#include <string>

#include "framework/CMedia.h"

namespace NSTrasko {

class CMedia;

constexpr uint32_t kMIDIHeaderChunkID = MakeFourCharCode("MThd");
constexpr uint32_t kMIDITrackChunkID = MakeFourCharCode("MTrk");

enum EMIDIStatus : uint8_t {
    kMIDIStatus_NoteOff = 0x80,
    kMIDIStatus_NoteOn = 0x90,
    kMIDIStatus_SysEx = 0xF0,
    kMIDIStatus_Meta = 0xFF,
};

enum EMIDIMetaType : uint8_t {
    kMIDIMeta_TrackName = 0x03,
    kMIDIMeta_EndOfTrack = 0x2F,
    kMIDIMeta_Tempo = 0x51,
    kMIDIMeta_TimeSignature = 0x58,
};

// The data of the MThd chunk: format, track count and division, either ticks per quarter note
// or SMPTE frames per second with ticks per frame.
struct TMIDIFileHeader
{
    enum EDivisionKind : uint32_t {
        kDivisionSMPTE = 10,
        kDivisionTicksPerQuarter = 11,
    };
    static constexpr int64_t kByteCount = 6;

    TMIDIFileHeader() = default;
    TMIDIFileHeader(uint32_t format, uint16_t tracks, uint16_t ticksPerQuarter);
    TMIDIFileHeader(uint32_t format, uint16_t tracks, uint8_t framesPerSecond, uint8_t ticksPerFrame);
    explicit TMIDIFileHeader(const uint8_t* bytes);

    bool IsValid() const;
    void Encode(uint8_t* bytes) const;
    void Decode(const uint8_t* bytes);
    // The 6 bytes at the media's position, outside any chunk.
    void Write(CMedia& media) const;

    uint32_t fFormat{1};
    uint16_t fTrackCount{0};
    uint32_t fDivisionKind{kDivisionTicksPerQuarter};
    uint16_t fTicksPerQuarter{0};
    uint8_t fFramesPerSecond{0};
    uint8_t fTicksPerFrame{0};
};

// One event as the reader returns it.
struct TMIDIEvent
{
    uint32_t fStatus{0};
    uint32_t fType{0};    // status & 0xF0 for channel messages, 0xFF meta, 0xF0 system exclusive
    int32_t fChannel{-1}; // status & 0x0F; 0xFF for meta events; -1 for system exclusive
    uint32_t fTime{0xFFFFFFFF};
    uint32_t fLength{0}; // data bytes: 1 or 2 for channel messages, the stated length otherwise
    uint8_t fData1{0xFF};
    uint8_t fData2{0xFF};
    uint32_t fMetaType{255};
};

// 7 bits a byte, most significant group first; up to 5 bytes. Answers the bytes used.
uint32_t EncodeMIDIVariableLength(uint32_t value, uint8_t* bytes);
// Data bytes that follow a channel status: 1 for 0xCn and 0xDn, else 2.
uint32_t GetMIDIDataByteCount(uint32_t status);
inline bool IsMIDIChannelStatus(uint32_t status) { return status >= 0x80 && status < 0xF0; }

} // namespace NSTrasko
