// Reads arbitrary bytes as a Standard MIDI File: the header, then every track event by event
// with the data operation that fits each event, as a caller would until End of Track. Failures
// must be exceptions; nothing may crash, hang or allocate more than the input holds.
#include "formats/midi/CMIDIFileReader.h"

#include "framework/CMemoryMedia.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace {

void ReadTrack(NSTrasko::CMIDIFileReader& reader)
{
    // A track can hold no more events than it has bytes.
    for (int guard = 0; guard < 1000001; ++guard) {
        const NSTrasko::TMIDIEvent event = reader.ReadEvent();
        if (event.fType == NSTrasko::kMIDIStatus_Meta) {
            switch (event.fMetaType) {
            case NSTrasko::kMIDIMeta_EndOfTrack:
                return;
            case NSTrasko::kMIDIMeta_Tempo:
                reader.ReadTempo();
                break;
            case NSTrasko::kMIDIMeta_TimeSignature:
                reader.ReadTimeSignature();
                break;
            case NSTrasko::kMIDIMeta_TrackName:
                reader.ReadEventText(event);
                break;
            default:
                reader.SkipEventData(event);
                break;
            }
        } else if (event.fType == NSTrasko::kMIDIStatus_SysEx) {
            std::vector<uint8_t> data(event.fLength <= 1000000 ? event.fLength : 0);
            if (data.size() == event.fLength)
                reader.ReadEventData(event, data.data());
            else
                reader.SkipEventData(event);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSTrasko::CMemoryMedia media(int64_t(size), data);
    const bool looksLikeMIDI = NSTrasko::CMIDIFileReader::IsMIDIFile(media);
    try {
        NSTrasko::CMIDIFileReader reader(media);
        const NSTrasko::TMIDIFileHeader header = reader.ReadHeader();
        const uint16_t tracks = looksLikeMIDI ? header.fTrackCount : 1;
        for (uint16_t track = 0; track < tracks && track < 64; ++track) {
            try {
                reader.FindTrack(track);
                ReadTrack(reader);
            } catch (const std::exception&) {}
        }
    } catch (const std::exception&) {}
    return 0;
}
