/*
 * Checks how MIDI numbers, headers and tracks are encoded and decoded, using hand-written bytes, a
 * round trip from CMIDIFileWriter to CMIDIFileReader, and a file made by csvmidi. The writer takes
 * absolute times between BeginTrack and EndTrack and stores the differences. The reader is placed
 * on a track with FindTrack and then steps with ReadEvent; the data of a meta or system exclusive
 * event is read or skipped before the next step. Malformed input is expected to end in an
 * exception, whose type separates broken files from unsupported ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "FormatTestSupport.h"
#include "base/tests/TestCommands.h"
#include "formats/midi/CMIDIFileReader.h"
#include "formats/midi/CMIDIFileWriter.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

using namespace NSTrasko;

namespace {

// Copies the whole content from the medium's start, whatever its current position.
std::vector<uint8_t> Bytes(const COwnedMemoryMedia& media)
{
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// The bytes of one track written by the action, without the chunk header.
std::vector<uint8_t> TrackBytes(bool runningStatus, const std::function<void(CMIDIFileWriter&)>& action)
{
    COwnedMemoryMedia media;
    CMIDIFileWriter writer(media, runningStatus);
    writer.BeginTrack();
    action(writer);
    // Must come before the bytes are taken: it adds the End of Track when the action wrote none.
    writer.EndTrack();
    std::vector<uint8_t> bytes = Bytes(media);
    EXPECT_EQ(LoadUInt32BE(bytes.data()), kMIDITrackChunkID);
    // The stored size leaves out the chunk's own ID and size field, 8 bytes together.
    EXPECT_EQ(LoadUInt32BE(bytes.data() + 4), bytes.size() - 8);
    return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

// Each byte carries seven bits, highest group first, and all but the last have the top bit set:
// 128 is 1 * 128 + 0, so 81 00.
TEST(MIDIFile, VariableLengthNumbers)
{
    struct Case
    {
        uint32_t value;
        const char* bytes;
    };
    for (const Case& c : std::vector<Case>{{0, "00"},
                                           {127, "7F"},
                                           {128, "81 00"},
                                           {0x3FFF, "FF 7F"},
                                           {0x4000, "81 80 00"},
                                           {0x0FFFFFFF, "FF FF FF 7F"},
                                           {0x10000000, "81 80 80 80 00"},
                                           {0xFFFFFFFF, "8F FF FF FF 7F"}}) {
        // Five bytes hold any 32-bit value; the encoder does not stop at the four-byte maximum
        // 0x0FFFFFFF.
        uint8_t bytes[5];
        const uint32_t count = EncodeMIDIVariableLength(c.value, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), Hex(c.bytes)) << c.value;
    }
}

TEST(MIDIFile, HeaderDivisionsAndValidity)
{
    // A division with its top bit set is SMPTE: E7 is -25 as a signed byte, so 25 frames per
    // second, and 28 is 40 ticks per frame. Encode has to restore the negative form.
    const TMIDIFileHeader smpte(Hex("00 01 00 02 E7 28").data());
    EXPECT_EQ(smpte.fDivisionKind, TMIDIFileHeader::kDivisionSMPTE);
    EXPECT_EQ(smpte.fFramesPerSecond, 25);
    EXPECT_EQ(smpte.fTicksPerFrame, 40);
    EXPECT_TRUE(smpte.IsValid());
    uint8_t bytes[6];
    smpte.Encode(bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), Hex("00 01 00 02 E7 28"));

    // With the top bit clear the two bytes are one number: 0x0060 is 96 ticks per quarter note.
    const TMIDIFileHeader ticks(Hex("00 00 00 01 00 60").data());
    EXPECT_EQ(ticks.fDivisionKind, TMIDIFileHeader::kDivisionTicksPerQuarter);
    EXPECT_EQ(ticks.fTicksPerQuarter, 96);
    EXPECT_EQ(ticks.fFormat, 0u);

    // Refused in turn: a format above 2, no tracks, and zero ticks per quarter note.
    EXPECT_FALSE(TMIDIFileHeader(3, 1, 96).IsValid());
    EXPECT_FALSE(TMIDIFileHeader(1, 0, 96).IsValid());
    EXPECT_FALSE(TMIDIFileHeader(1, 1, 0).IsValid());
    // The uint8_t casts select the SMPTE constructor, which takes the frame rate as a positive
    // number. 26 is not an SMPTE rate, while 29 below is.
    EXPECT_FALSE(TMIDIFileHeader(1, 1, uint8_t(26), uint8_t(40)).IsValid());
    EXPECT_FALSE(TMIDIFileHeader(1, 1, uint8_t(30), uint8_t(0)).IsValid());
    EXPECT_TRUE(TMIDIFileHeader(1, 1, uint8_t(29), uint8_t(80)).IsValid());
}

TEST(MIDIFile, WriterRunningStatusMetaAndEndOfTrack)
{
    // The times are absolute: the events at 0, 10, 10 and 20 are stored with deltas 0, 10, 0 and
    // 10.
    auto notes = [](CMIDIFileWriter& w) {
        w.WriteChannelEvent(0, 0x90, 60, 100);
        w.WriteChannelEvent(10, 0x90, 62, 100);
        w.WriteTempo(10, 500000);
        w.WriteChannelEvent(20, 0x90, 64, 100);
    };
    // With running status the second note drops its 90, but the tempo event cancels the status, so
    // the note after it carries 90 again.
    EXPECT_EQ(TrackBytes(true, notes), Hex("00 90 3C 64 0A 3E 64 00 FF 51 03 07 A1 20 0A 90 40 64 00 FF 2F 00"));
    EXPECT_EQ(TrackBytes(false, notes), Hex("00 90 3C 64 0A 90 3E 64 00 FF 51 03 07 A1 20 0A 90 40 64 00 FF 2F 00"));

    // An explicit End of Track is the only one; a program change has one data byte.
    EXPECT_EQ(TrackBytes(true,
                         [](CMIDIFileWriter& w) {
                             w.WriteChannelEvent(0, 0xC1, 5);
                             w.WriteTimeSignature(0, CTimeSignature(4, 4));
                             // The delta 960 is 7 * 128 + 64, hence 87 40.
                             w.WriteEndOfTrack(960);
                         }),
              Hex("00 C1 05 00 FF 58 04 04 02 18 08 87 40 FF 2F 00"));

    // The leading F0 is written as the status, so the stored length 03 counts the three bytes
    // after it, the closing F7 included.
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0xF7};
    EXPECT_EQ(TrackBytes(true,
                         [&](CMIDIFileWriter& w) {
                             w.WriteChannelEvent(0, 0x90, 1, 2);
                             w.WriteSysEx(0, sysex, 4);
                             // System exclusive cancels running status as a meta event does, so 90
                             // is repeated here.
                             w.WriteChannelEvent(0, 0x90, 1, 0);
                             // The text is cut at its first zero byte, leaving length 04. The
                             // explicit 9 is needed to get the zero and the rest into the string
                             // at all.
                             w.WriteTextEvent(0, 3, std::string("Beat\0rest", 9));
                         }),
              Hex("00 90 01 02 00 F0 03 7E 7F F7 00 90 01 00 00 FF 03 04 42 65 61 74 00 FF 2F 00"));

    // Times must not go back.
    COwnedMemoryMedia media;
    CMIDIFileWriter writer(media);
    writer.BeginTrack();
    writer.WriteChannelEvent(10, 0x90, 1, 2);
    // Going from 10 back to 9 would need a negative delta, which the format cannot express.
    EXPECT_THROW(writer.WriteChannelEvent(9, 0x90, 1, 0), NSCorvel::XIllegalCallSequence);
}

// A file of a header and one track written by our writer, read back event by event.
TEST(MIDIFile, ReaderReadsWhatTheWriterWrote)
{
    COwnedMemoryMedia media;
    {
        CMIDIFileWriter writer(media);
        // The track count 2 must match the two BeginTrack and EndTrack pairs below.
        writer.WriteHeaderChunk(TMIDIFileHeader(1, 2, 960));
        writer.BeginTrack();
        writer.WriteTimeSignature(0, CTimeSignature(6, 8));
        writer.WriteTempo(0, 500000);
        writer.EndTrack();
        writer.BeginTrack();
        writer.WriteTextEvent(0, 3, "Loop");
        writer.WriteChannelEvent(0, 0x92, 36, 127);
        // A release written as velocity 0 keeps the status 92, so running status can apply.
        writer.WriteChannelEvent(480, 0x92, 36, 0);
        const uint8_t sysex[] = {0xF0, 0x01, 0xF7};
        writer.WriteSysEx(500, sysex, 3);
        writer.EndTrack();
    }
    EXPECT_TRUE(CMIDIFileReader::IsMIDIFile(media));
    // IsMIDIFile leaves the position behind the header chunk, 8 + 6 bytes. ReadHeader must still
    // find the header from there.
    EXPECT_EQ(media.GetPosition(), 14);
    CMIDIFileReader reader(media);
    const TMIDIFileHeader header = reader.ReadHeader();
    EXPECT_EQ(header.fTrackCount, 2);
    EXPECT_EQ(header.fTicksPerQuarter, 960);

    reader.FindTrack(0);
    TMIDIEvent event = reader.ReadEvent();
    EXPECT_EQ(event.fMetaType, 0x58u);
    EXPECT_EQ(reader.ReadTimeSignature(), CTimeSignature(6, 8));
    event = reader.ReadEvent();
    EXPECT_EQ(event.fMetaType, 0x51u);
    // ReadTempo converts to thousandths of a beat per minute: 60000000000 / 500000 = 120000.
    EXPECT_EQ(reader.ReadTempo(), 120000u);
    event = reader.ReadEvent();
    EXPECT_EQ(event.fMetaType, 0x2Fu);

    reader.FindTrack(1);
    event = reader.ReadEvent();
    EXPECT_EQ(event.fType, 0xFFu);
    // Events without a channel have values outside 0 to 15: 0xFF for meta events here, -1 for
    // system exclusive below.
    EXPECT_EQ(event.fChannel, 0xFF);
    EXPECT_EQ(reader.ReadEventText(event), "Loop");
    event = reader.ReadEvent();
    // fStatus keeps the channel in its low four bits, and fChannel gives it separately, counted
    // from 0.
    EXPECT_EQ(event.fStatus, 0x92u);
    EXPECT_EQ(event.fChannel, 2);
    EXPECT_EQ(event.fData1, 36);
    EXPECT_EQ(event.fData2, 127);
    event = reader.ReadEvent(); // running status
    EXPECT_EQ(event.fStatus, 0x92u);
    EXPECT_EQ(event.fTime, 480u);
    EXPECT_EQ(event.fData2, 0);
    event = reader.ReadEvent();
    EXPECT_EQ(event.fType, 0xF0u);
    EXPECT_EQ(event.fChannel, -1);
    // Times are summed over the deltas: 480 + 20.
    EXPECT_EQ(event.fTime, 500u);
    // Two bytes are enough, since F0 is the event's status and its data is just 01 F7.
    uint8_t data[2];
    reader.ReadEventData(event, data);
    EXPECT_EQ(data[1], 0xF7);
    event = reader.ReadEvent();
    EXPECT_EQ(event.fMetaType, 0x2Fu);
    // The End of Track added by EndTrack falls on the last event's time.
    EXPECT_EQ(event.fTime, 500u);
    reader.SkipEventData(event);
    // Nothing is read past the track's end.
    EXPECT_THROW(reader.ReadEvent(), NSCorvel::XFormatViolation);
    // Tracks count from 0, so index 2 is past the two that exist.
    EXPECT_THROW(reader.FindTrack(2), NSCorvel::XFormatViolation);
}

TEST(MIDIFile, ReaderRefusesWhatTheFileDoesNotHold)
{
    // Wraps a track body in a valid format 0 file with 96 ticks per quarter note. The chunk size
    // is computed from the body, so a failure comes from the events and not from the chunk.
    auto file = [](const char* track) {
        std::vector<uint8_t> bytes = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B");
        const std::vector<uint8_t> body = Hex(track);
        // The size is big-endian; the top byte is fixed at 0, which limits a body to less than 16
        // MB.
        const uint8_t size[4] = {0, uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())};
        bytes.insert(bytes.end(), size, size + 4);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    struct Case
    {
        const char* track;
        // 0 means ReadEvent itself threw; 1 means the event was returned and reading its data
        // threw.
        int events; // read before the failure
    };
    for (const Case& c : std::vector<Case>{
             {"00 90 3C", 0},               // a data byte missing
             {"00 FF 03 05 41 42", 1},      // meta data shorter than stated (fails in ReadEventText)
             {"80 80 80", 0},               // a delta time that never ends
             {"00", 0},                     // no status
             {"00 FF 51 03 00 00 00", 1},   // tempo 0
             {"00 FF 58 04 00 02 18 08", 1} // numerator 0
         }) {
        std::vector<uint8_t> bytes = file(c.track);
        CMemoryMedia media(int64_t(bytes.size()), static_cast<const uint8_t*>(bytes.data()));
        CMIDIFileReader reader(media);
        // Stands outside Outcome because finding the track has to succeed in each of these cases.
        reader.FindTrack(0);
        int read = 0;
        // The loop has no exit of its own: it ends by the exception, whose type name Outcome
        // reports as kind.
        const TOutcome outcome = Outcome([&] {
            for (;;) {
                const TMIDIEvent event = reader.ReadEvent();
                // Counted after ReadEvent returns, so an event that fails to read is left out.
                ++read;
                if (event.fMetaType == 0x03)
                    reader.ReadEventText(event);
                else if (event.fMetaType == 0x51)
                    reader.ReadTempo();
                else if (event.fMetaType == 0x58)
                    reader.ReadTimeSignature();
            }
        });
        EXPECT_EQ(outcome.kind, "XFormatViolation") << c.track;
        EXPECT_EQ(read, c.events) << c.track;
    }

    // A data byte above 127 reads as 127; an unsupported signature is its own failure.
    std::vector<uint8_t> bytes = file("00 90 90 10 00 FF 58 04 11 02 18 08");
    // In these bytes the second 90 is the key, 144, and not a new status. The signature is 17/4:
    // well formed, so it raises a different exception than numerator 0 above.
    CMemoryMedia media(int64_t(bytes.size()), static_cast<const uint8_t*>(bytes.data()));
    CMIDIFileReader reader(media);
    reader.FindTrack(0);
    EXPECT_EQ(reader.ReadEvent().fData1, 127);
    // Moves on to the signature event, whose data the next call reads.
    reader.ReadEvent();
    EXPECT_THROW(reader.ReadTimeSignature(), NSCorvel::XUnsupportedFormat);

    // A chunk size above 1000000 and a header shorter than the medium claims.
    std::vector<uint8_t> huge = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B 00 1E 84 80 00 FF 2F 00");
    CMemoryMedia hugeMedia(int64_t(huge.size()), static_cast<const uint8_t*>(huge.data()));
    // The chunk claims 00 1E 84 80, 2000000 bytes, and is refused even though a complete End of
    // Track follows.
    EXPECT_THROW(CMIDIFileReader(hugeMedia).FindTrack(0), NSCorvel::XFormatViolation);
    std::vector<uint8_t> shortFile = Hex("4D 54 68 64 00 00 00 06 00 00 00");
    CMemoryMedia shortMedia(int64_t(shortFile.size()), static_cast<const uint8_t*>(shortFile.data()));
    // The header chunk promises 6 bytes and holds 3. The check answers false where ReadHeader
    // throws.
    EXPECT_FALSE(CMIDIFileReader::IsMIDIFile(shortMedia));
    EXPECT_THROW(CMIDIFileReader(shortMedia).ReadHeader(), NSCorvel::XFormatViolation);
    std::vector<uint8_t> badHeader = Hex("4D 54 68 64 00 00 00 06 00 03 00 01 00 60");
    CMemoryMedia badMedia(int64_t(badHeader.size()), static_cast<const uint8_t*>(badHeader.data()));
    // The chunk is complete but its format is 3, so IsMIDIFile looks at the header's values as
    // well as its ID.
    EXPECT_FALSE(CMIDIFileReader::IsMIDIFile(badMedia));
}

// A file that csvmidi wrote (format 0, running status, system exclusive, pitch bend) reads
// event by event as the table says.
TEST(MIDIFile, ReaderReadsAFileCsvmidiWrote)
{
    // Needs csvmidi on the machine.
    const auto folder = MakeTestFolder("midi-csvmidi");
    {
        // The inner block closes the stream, so the text is fully on disk before csvmidi opens it.
        std::ofstream csv(folder / "seed.csv");
        csv << "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Title_t, \"Seed\"\n"
               "1, 0, Time_signature, 6, 3, 24, 8\n1, 0, Tempo, 428571\n1, 0, System_exclusive, 3, 126, 127, 247\n"
               "1, 0, Note_on_c, 9, 36, 100\n1, 48, Note_off_c, 9, 36, 0\n1, 48, Control_c, 9, 7, 90\n"
               "1, 48, Program_c, 9, 5\n1, 60, Pitch_bend_c, 9, 8192\n1, 96, Note_on_c, 9, 38, 90\n"
               "1, 144, Note_on_c, 9, 38, 0\n1, 192, End_track\n0, 0, End_of_file\n";
    }
    NSTestSupport::RunCommand("csvmidi '" + (folder / "seed.csv").string() + "' '" + (folder / "seed.mid").string() +
                              "'");
    const std::vector<uint8_t> bytes = ReadFileBytes(folder / "seed.mid");
    // Stops the test here if csvmidi produced nothing beyond a header chunk.
    ASSERT_GT(bytes.size(), 14u);
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    ASSERT_TRUE(CMIDIFileReader::IsMIDIFile(media));
    CMIDIFileReader reader(media);
    EXPECT_EQ(reader.ReadHeader().fFormat, 0u);
    reader.FindTrack(0);

    std::vector<std::string> seen;
    for (;;) {
        const TMIDIEvent event = reader.ReadEvent();
        // Each event becomes one line of text beginning with its absolute time, so the whole track
        // is compared at once and a mismatch prints readably.
        std::string line = std::to_string(event.fTime) + " ";
        if (event.fType == kMIDIStatus_Meta) {
            if (event.fMetaType == kMIDIMeta_EndOfTrack) {
                seen.push_back(line + "end");
                break;
            }
            if (event.fMetaType == kMIDIMeta_Tempo)
                line += "tempo " + std::to_string(reader.ReadTempoMicroseconds());
            else if (event.fMetaType == kMIDIMeta_TimeSignature)
                line += "signature " + std::to_string(reader.ReadTimeSignature().GetNumerator());
            else
                line += "text " + reader.ReadEventText(event);
        } else if (event.fType == kMIDIStatus_SysEx) {
            // The length 3 counts 126, 127 and 247 but not the F0 status. The data must be
            // skipped, or the next ReadEvent would start inside it.
            line += "sysex " + std::to_string(event.fLength);
            reader.SkipEventData(event);
        } else {
            // fType is the status without its channel, such as 144 for a note-on. fLength is the
            // number of data bytes, so a program change prints one value and a note two.
            line += std::to_string(event.fType) + " " + std::to_string(event.fChannel) + " " +
                    std::to_string(event.fData1) + (event.fLength == 2 ? " " + std::to_string(event.fData2) : "");
        }
        seen.push_back(line);
    }
    // Pitch bend 8192 is 64 * 128 + 0 and is stored low seven bits first, hence 0 64. A note-on
    // with velocity 0 stays 144 and is not turned into a note-off, which reads as 128.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 text Seed", "0 signature 6", "0 tempo 428571", "0 sysex 3",
                                              "0 144 9 36 100", "48 128 9 36 0", "48 176 9 7 90", "48 192 9 5",
                                              "60 224 9 0 64", "96 144 9 38 90", "144 144 9 38 0", "192 end"}));
}

} // namespace
