#pragma once
// The rhythm of the sliced loop as a Standard MIDI File: one note per export item on
// consecutive keys from a base note, at the item's position, with the loop's tempo and time
// signature.
#include <cstdint>
#include <string>

class CExporter;

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

// The tempo meta event's value, microseconds per quarter note, for a tempo in thousandths of a
// beat per minute whose beat is the time signature's denominator (a 6/8 loop at 200 BPM plays 100
// quarters a minute); 0 for a tempo of 0.
uint32_t MIDIMicrosecondsPerQuarter(uint32_t tempo, uint32_t denominator);

// Format 1 with two tracks: the time signature and tempo, then the track name and the notes
// (note-off as note-on with velocity 0), written at the media's position without running status.
void WriteLoopAsMIDIFile(const CExporter& exporter, NSTrasko::CMedia& media, uint8_t baseNote, uint32_t count,
                         uint16_t resolution, std::u16string name);

} // namespace NSTavorin
