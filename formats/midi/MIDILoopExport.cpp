/*
 * Turns the export items of a loop into a two-track MIDI file. Positions come from the exporter in
 * its own ticks and are scaled to the file's resolution just before each event is written. The
 * writer needs times that do not fall within a track, so the note loop trims each end against the
 * next start.
 */
#include "formats/midi/MIDILoopExport.h"

#include <algorithm>

#include "base/TextConversion.h"
#include "engine/CExporter.h"
#include "formats/midi/CMIDIFileWriter.h"
#include "formats/midi/MusicalTime.h"

namespace NSTavorin {

namespace {

constexpr uint8_t kNoteOnChannel1 = NSTrasko::kMIDIStatus_NoteOn;
constexpr uint8_t kFullVelocity = 127;
constexpr uint32_t kMaxMIDITempo = 0xFFFFFF; // the tempo meta event holds three bytes

// Exporter ticks (15360 to the quarter note) to file ticks, truncated.
uint32_t ToFileTicks(uint32_t exporterTicks, uint16_t resolution)
{
    // The product needs 64 bits before the division. At a resolution of 480, 7680 exporter ticks
    // become 7680 * 480 / 15360 = 240.
    return static_cast<uint32_t>(uint64_t(exporterTicks) * resolution / CExporter::kTicksPerQuarter);
}

} // namespace

uint32_t MIDIMicrosecondsPerQuarter(uint32_t tempo, uint32_t denominator)
{
    if (tempo == 0)
        return 0;
    if (denominator == 0)
        denominator = 4;
    // The tempo counts the signature's beats; the file's ticks count quarter notes.
    const double quartersPerSecond = double(float(tempo)) * 4.0 / double(denominator) / 60000.0;
    // A tempo of 200000 with denominator 8 gives 200000 * 4 / 8 / 60000 = 1.667 quarters a second,
    // hence 600000 microseconds.
    const double microseconds = 1000000.0 / quartersPerSecond;
    // The limit is tested while the value is still a double, so a very slow tempo cannot overflow
    // the conversion to an integer.
    return microseconds >= double(kMaxMIDITempo) ? kMaxMIDITempo : static_cast<uint32_t>(microseconds);
}

void WriteLoopAsMIDIFile(const CExporter& exporter, NSTrasko::CMedia& media, uint8_t baseNote, uint32_t count,
                         uint16_t resolution, std::u16string name)
{
    NSTrasko::CMIDIFileWriter writer(media, false);
    writer.WriteHeaderChunk(NSTrasko::TMIDIFileHeader(1, 2, resolution));

    uint32_t numerator = 0;
    uint32_t denominator = 0;
    exporter.GetTimeSignature(numerator, denominator);
    CTimeSignature signature;
    signature.SetNumerator(static_cast<uint8_t>(numerator));
    signature.SetDenominatorPower(CTimeSignature::DenominatorToPower(denominator));

    writer.BeginTrack();
    writer.WriteTimeSignature(0, signature);
    writer.WriteTempo(0, MIDIMicrosecondsPerQuarter(exporter.GetTempo(), denominator));
    writer.EndTrack();

    writer.BeginTrack();
    writer.WriteTextEvent(0, NSTrasko::kMIDIMeta_TrackName, NSTextPackage::UnicodeToASCII(name, '_'));
    // A negative loop length counts as 0, which keeps the conversion to unsigned from producing a
    // huge time.
    const uint32_t loopLength = static_cast<uint32_t>(std::max(exporter.GetLoopLengthTicks(), 0));
    for (uint32_t i = 0; i < count; ++i) {
        const TExportItemInfo item = exporter.GetItemInfo(static_cast<int32_t>(i));
        // A note ends no later than the next one starts, and the last one at the loop's end.
        const uint32_t limit = i + 1 < count ? exporter.GetItemInfo(static_cast<int32_t>(i + 1)).fStart : loopLength;
        // An item from 0 to 5000 whose successor starts at 4000 ends at 4000. The outer max covers
        // a limit before the item's own start: the note then gets length zero instead of an end
        // that runs backwards.
        const uint32_t end = std::max(std::min(item.fEnd, limit), item.fStart);
        const uint8_t key = static_cast<uint8_t>(baseNote + i);
        writer.WriteChannelEvent(ToFileTicks(item.fStart, resolution), kNoteOnChannel1, key, kFullVelocity);
        // Written before the next item's note-on, so when both fall on the same tick the old note
        // ends first.
        writer.WriteChannelEvent(ToFileTicks(end, resolution), kNoteOnChannel1, key, 0);
    }
    // Placed explicitly at the loop's end, since EndTrack alone would end the track at the last
    // note and lose the silence after it.
    writer.WriteEndOfTrack(ToFileTicks(loopLength, resolution));
    writer.EndTrack();
}

} // namespace NSTavorin
