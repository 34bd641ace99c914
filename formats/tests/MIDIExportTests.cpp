/*
 * Exports a loop to a MIDI file in memory and checks it as raw bytes, through CMIDIFileReader and
 * through command-line tools. A test sets up the sequencer of a TLoopFixture, makes an exporter
 * from it and hands that to WriteLoopAsMIDIFile with the key of the first item, the number of
 * items, the ticks per quarter note and the track name. Expected note times come from the
 * exporter's own items, scaled by FileTicks, so they follow whatever loop the fixture holds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "FormatTestSupport.h"
#include "base/tests/TestCommands.h"
#include "formats/midi/CMIDIFileReader.h"
#include "formats/midi/MIDILoopExport.h"
#include "formats/midi/MusicalTime.h"
#include "framework/COwnedMemoryMedia.h"

using namespace NSTrasko;

namespace {

struct TNote
{
    // Both times are file ticks counted from the track's start, not deltas; off stays 0 until the
    // release is read.
    uint32_t on{0};
    uint32_t off{0};
    uint8_t key{0};
    bool operator==(const TNote&) const = default;
};

struct TReadBack
{
    // Microseconds per quarter note as the file stores them, not the sequencer's thousandths of a
    // beat per minute.
    uint32_t tempo{0};
    CTimeSignature signature;
    std::string name;
    std::vector<TNote> notes;
    uint32_t endOfTrack{0};
};

// Reads an exported file back with our reader: signature and tempo of track 1, name, notes
// and End of Track of track 2.
TReadBack ReadBack(CMedia& media)
{
    TReadBack result;
    CMIDIFileReader reader(media);
    EXPECT_TRUE(CMIDIFileReader::IsMIDIFile(media));
    // FindTrack counts from 0, so index 0 is track 1.
    reader.FindTrack(0);
    // Whatever is not a time signature is read as a tempo, so this loop suits a first track that
    // holds just these two kinds before its End of Track.
    for (TMIDIEvent event = reader.ReadEvent(); event.fMetaType != kMIDIMeta_EndOfTrack; event = reader.ReadEvent()) {
        if (event.fMetaType == kMIDIMeta_TimeSignature)
            result.signature = reader.ReadTimeSignature();
        else
            result.tempo = reader.ReadTempoMicroseconds();
    }
    reader.FindTrack(1);
    // The loop has no condition because the time of End of Track must be stored before leaving.
    for (TMIDIEvent event = reader.ReadEvent();; event = reader.ReadEvent()) {
        if (event.fMetaType == kMIDIMeta_EndOfTrack) {
            result.endOfTrack = event.fTime;
            break;
        }
        if (event.fMetaType == kMIDIMeta_TrackName) {
            result.name = reader.ReadEventText(event);
        } else if (event.fData2 != 0) {
            // The release time is not known yet; the 0 is replaced when the matching velocity 0
            // event arrives.
            result.notes.push_back({event.fTime, 0, event.fData1});
        } else {
            // A release is matched to the latest note, which works because the export ends a note
            // no later than the next one starts and writes that release first.
            EXPECT_EQ(result.notes.back().key, event.fData1);
            result.notes.back().off = event.fTime;
        }
    }
    return result;
}

// Scales exporter ticks to file ticks, rounding down: 15360 become 960, one quarter note, and 100
// become 6. The product is 64-bit because it would overflow 32 bits from 4473925 ticks on.
uint32_t FileTicks(uint32_t exporterTicks) { return uint32_t(uint64_t(exporterTicks) * 960 / 15360); }

TEST(MIDIExport, TempoTrackBytes)
{
    TLoopFixture fixture;
    // Tempo is in thousandths of a beat per minute: 120 BPM gives 60000000 / 120 = 500000
    // microseconds, the 07A120 below.
    fixture.sequencer.SetTempo(120000);
    const auto exporter = fixture.MakeExporter(true);
    COwnedMemoryMedia media;
    NSTavorin::WriteLoopAsMIDIFile(*exporter, media, 36, 0, 960, u"Loop");
    const std::vector<uint8_t> bytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
    // The 45 bytes are the 14 of the header chunk, 8 of the track's chunk header, its 19 (0x13)
    // data bytes and the next chunk's ID. Bytes 45 to 48, the second track's size, are not
    // compared. In that track the delta 3840 is 30 * 128, hence 9E 00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 45),
              Hex("4D546864 00000006 0001 0002 03C0"
                  "4D54726B 00000013 00 FF58 04 04021808 00 FF51 03 07A120 00 FF2F00"
                  "4D54726B"));
    // Count 0: the track name and End of Track at the loop's end (4/4, one bar = 3840 ticks).
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 49, bytes.end()), Hex("00 FF03 04 4C6F6F70 9E00 FF2F00"));

    fixture.sequencer.SetTimeSignature(7, 8);
    COwnedMemoryMedia odd;
    NSTavorin::WriteLoopAsMIDIFile(*fixture.MakeExporter(true), odd, 36, 0, 960, u"");
    // Offset 22 is where the first track's data starts (14 + 8). The denominator is stored as a
    // power of two, so 8 is written as 03.
    EXPECT_EQ(std::vector<uint8_t>(odd.GetBuffer() + 22, odd.GetBuffer() + 30), Hex("00 FF58 04 07031808"));
    // Tempo 0 gives 0 instead of a division by zero.
    EXPECT_EQ(NSTavorin::MIDIMicrosecondsPerQuarter(0, 4), 0u);
}

TEST(MIDIExport, NotesFollowTheItems)
{
    TLoopFixture fixture(2);
    const auto exporter = fixture.MakeExporter(true, false);
    const uint32_t count = static_cast<uint32_t>(exporter->GetItemCount());
    ASSERT_GE(count, 10u);
    COwnedMemoryMedia media;
    NSTavorin::WriteLoopAsMIDIFile(*exporter, media, 40, count, 960, u"Caf\u00e9 Beat");
    const TReadBack back = ReadBack(media);
    // The accented letter is outside ASCII and comes back as one underscore.
    EXPECT_EQ(back.name, "Caf_ Beat");
    EXPECT_EQ(back.tempo, TempoToMicroseconds(fixture.sequencer.GetTempo()));
    EXPECT_EQ(back.signature, CTimeSignature(4, 4));
    const uint32_t loopEnd = FileTicks(uint32_t(exporter->GetLoopLengthTicks()));
    EXPECT_EQ(back.endOfTrack, loopEnd);
    // Must stop the test on failure, since the loop below indexes the notes up to count.
    ASSERT_EQ(back.notes.size(), count);
    bool sharedTick = false;
    for (uint32_t i = 0; i < count; ++i) {
        const TExportItemInfo item = exporter->GetItemInfo(int32_t(i));
        EXPECT_EQ(back.notes[i].key, 40 + i);
        EXPECT_EQ(back.notes[i].on, FileTicks(item.fStart)) << i;
        // A note may sound until the next item starts, or until the loop's end for the last item;
        // its release is the earlier of this limit and the item's own end.
        const uint32_t limit =
            i + 1 < count ? exporter->GetItemInfo(int32_t(i + 1)).fStart : uint32_t(exporter->GetLoopLengthTicks());
        EXPECT_EQ(back.notes[i].off, FileTicks(std::min(item.fEnd, limit))) << i;
        if (i + 1 < count && item.fEnd >= limit) {
            // The note ends exactly where the next one starts.
            EXPECT_EQ(back.notes[i].off, FileTicks(limit));
            sharedTick = true;
        }
    }
    // Proves that at least one item reached its successor, so the shared tick was really tested.
    EXPECT_TRUE(sharedTick);
    EXPECT_EQ(back.notes.back().off, loopEnd); // the last note rings out past the loop: cut there
}

// midicsv reads the file with the notes and tempo we wrote, and timidity renders it.
TEST(MIDIExport, OutsideToolsReadTheFile)
{
    // Needs midicsv, timidity and soxi on the machine.
    TLoopFixture fixture(2);
    // 100 BPM is 600000 microseconds per quarter note, the value midicsv must print.
    fixture.sequencer.SetTempo(100000);
    const auto exporter = fixture.MakeExporter(true);
    const uint32_t count = static_cast<uint32_t>(exporter->GetItemCount());
    COwnedMemoryMedia media;
    NSTavorin::WriteLoopAsMIDIFile(*exporter, media, 36, count, 960, u"Drums");
    const auto folder = MakeTestFolder("midi-export");
    const auto path = folder / "Drums.mid";
    WriteFileBytes(path, media.GetBuffer(), size_t(media.GetSize()));

    const std::string csv = NSTestSupport::RunCommand("midicsv '" + path.string() + "' 2>&1");
    EXPECT_NE(csv.find("0, 0, Header, 1, 2, 960"), std::string::npos) << csv;
    EXPECT_NE(csv.find("1, 0, Tempo, 600000"), std::string::npos) << csv;
    // midicsv prints the denominator's exponent: 4, 2 means 4/4.
    EXPECT_NE(csv.find("1, 0, Time_signature, 4, 2, 24, 8"), std::string::npos) << csv;
    EXPECT_NE(csv.find("2, 0, Title_t, \"Drums\""), std::string::npos) << csv;
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> ons;
    // Releases are also Note_on_c lines, with velocity 0, so the ending 127 picks out the starts.
    // The size test keeps the substr offset from wrapping below zero.
    while (std::getline(lines, line))
        if (line.find("Note_on_c") != std::string::npos && line.size() > 4 && line.substr(line.size() - 4) == " 127")
            ons.push_back(line);
    ASSERT_EQ(ons.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        // midicsv numbers tracks from 1, so the notes are in track 2.
        const std::string expected = "2, " + std::to_string(FileTicks(exporter->GetItemInfo(int32_t(i)).fStart)) +
                                     ", Note_on_c, 0, " + std::to_string(36 + i) + ", 127";
        EXPECT_EQ(ons[i], expected);
    }
    const std::string endLine =
        "2, " + std::to_string(FileTicks(uint32_t(exporter->GetLoopLengthTicks()))) + ", End_track";
    EXPECT_NE(csv.find(endLine), std::string::npos) << csv;

    const auto wav = folder / "Drums.wav";
    // The configuration of the General MIDI bank that install-deps brings, not the system default.
    const std::string rendered =
        NSTestSupport::RunCommand("timidity -c /etc/timidity/timgm6mb.cfg -Ow -o '" + wav.string() + "' '" +
                                  path.string() + "' >/dev/null 2>&1; echo status=$?");
    // The tool's own output is discarded; the echoed exit status is what tells success from
    // failure.
    EXPECT_NE(rendered.find("status=0"), std::string::npos) << rendered;
    // Two bars at 100 BPM last 4.8 seconds; timidity adds its own release at the end.
    std::string duration = "0";
    // The leading 0 keeps stod from throwing when soxi prints nothing: the length is then 0 and
    // the range check fails. A normal 4.8 just becomes 04.8.
    duration += NSTestSupport::RunCommand("soxi -D '" + wav.string() + "' 2>/dev/null");
    const double seconds = std::stod(duration);
    EXPECT_GT(seconds, 4.0);
    EXPECT_LT(seconds, 8.0);
}

// The file's ticks count quarter notes whatever the signature, so its tempo does too: at the loop's
// own tempo the file lasts as long as the loop (midicsv reads tempo and length).
TEST(MIDIExport, TheFileLastsAsLongAsTheLoopInEveryMeter)
{
    struct TCase
    {
        uint32_t numerator, denominator;
        uint32_t tempo;        // the loop's own, in the signature's beats
        // One beat's length times denominator / 4, rounded down. For 6/8 at 200000 an eighth lasts
        // 300000, so a quarter lasts 600000.
        uint32_t microseconds; // per quarter note
    };
    // Two bars over 3.6 seconds.
    const TCase cases[] = {
        {6, 8, 200000, 600000}, {3, 8, 100000, 1200000},  {2, 2, 66667, 449997},
        {4, 4, 133333, 450001}, {7, 16, 233333, 1028572},
    };
    const auto folder = MakeTestFolder("midi-meters");
    for (const TCase& c : cases) {
        const std::string meter = std::to_string(c.numerator) + "-" + std::to_string(c.denominator);
        SCOPED_TRACE(meter);
        TLoopFixture fixture(2);
        constexpr uint32_t kFrames = 158760;
        // 158760 frames at 44100 per second are 3.6 seconds.
        fixture.sequencer.SetLoopEnd(kFrames);
        fixture.sequencer.SetTimeSignature(c.numerator, c.denominator);
        fixture.sequencer.SetBars(2);
        // The loop tempo follows from length, signature and bars, so those are set first: 12
        // eighths in 3.6 seconds are 200 per minute.
        fixture.sequencer.SetTempo(fixture.sequencer.CalcLoopTempo());
        ASSERT_EQ(fixture.sequencer.GetTempo(), c.tempo);
        EXPECT_EQ(NSTavorin::MIDIMicrosecondsPerQuarter(c.tempo, c.denominator), c.microseconds);

        const auto exporter = fixture.MakeExporter(true);
        COwnedMemoryMedia media;
        NSTavorin::WriteLoopAsMIDIFile(*exporter, media, 36, uint32_t(exporter->GetItemCount()), 960, u"Meter");
        const auto path = folder / (meter + ".mid");
        WriteFileBytes(path, media.GetBuffer(), size_t(media.GetSize()));
        const std::string csv = NSTestSupport::RunCommand("midicsv '" + path.string() + "' 2>&1");
        uint64_t microseconds = 0, end = 0;
        std::istringstream lines(csv);
        for (std::string line; std::getline(lines, line);) {
            unsigned track = 0;
            unsigned long long time = 0, value = 0;
            char kind[32] = {};
            // End_track lines have no fourth field, so three matches are enough. The width 31
            // leaves room for the terminating zero in kind.
            if (std::sscanf(line.c_str(), "%u, %llu, %31[^,], %llu", &track, &time, kind, &value) < 3)
                continue;
            // The end is taken from track 2, because track 1 has an End_track of its own.
            if (std::string(kind) == "Tempo")
                microseconds = value;
            else if (track == 2 && std::string(kind) == "End_track")
                end = time;
        }
        EXPECT_EQ(microseconds, c.microseconds) << csv;
        // For 6/8 two bars are 6 quarters or 5760 ticks, and 5760 / 960 * 0.6 gives 3.6 seconds.
        // The tolerance of a millisecond covers the rounded tempo.
        const double seconds = double(end) / 960.0 * double(microseconds) / 1e6;
        EXPECT_NEAR(seconds, double(kFrames) / 44100.0, 0.001) << csv;
    }
}

} // namespace
