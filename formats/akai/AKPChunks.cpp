/*
 * Builds a sampler program from fixed byte images and writes it as nested RIFF chunks.
 * Constructors fill the images, a few setters patch single positions, and the program's Write
 * sends them out in file order. Every level works alike: begin a chunk, write its content through
 * an inner writer or media, take the position reached as the length, then end the chunk with that
 * length. Keygroups must be added before Write, which takes their count from the vector.
 */
#include "formats/akai/AKPChunks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/CIFFWriter2.h"
#include "framework/CPartialMedia.h"

namespace NSTavorin {

namespace {

using NSTrasko::MakeFourCharCode;

constexpr uint8_t kDefaultLowKey = 21;
constexpr uint8_t kDefaultHighKey = 127;

// Seventeen pairs of two bytes after a four-byte head fill the 38-byte body exactly. Adding a pair
// means enlarging that body in ModulationBody and in the chunk's class too.
constexpr std::array<TAKPModulationPair, 17> kModulationPairs = {{{2, 6},
                                                                  {2, 3},
                                                                  {1, 8},
                                                                  {1, 6},
                                                                  {1, 1},
                                                                  {4, 6},
                                                                  {5, 6},
                                                                  {3, 6},
                                                                  {7, 0},
                                                                  {8, 0},
                                                                  {6, 0},
                                                                  {0, 7},
                                                                  {0, 11},
                                                                  {2, 5},
                                                                  {9, 5},
                                                                  {9, 8},
                                                                  {9, 9}}};

std::array<uint8_t, 38> ModulationBody()
{
    std::array<uint8_t, 38> bytes{0x01, 0x00, uint8_t(kModulationPairs.size()), 0x00};
    for (size_t i = 0; i < kModulationPairs.size(); ++i) {
        // Pair i starts at byte 4 + 2 * i, source first: pair 0 takes bytes 4 and 5, pair 16 the
        // last two, 36 and 37.
        bytes[4 + 2 * i] = kModulationPairs[i].fSource;
        bytes[5 + 2 * i] = kModulationPairs[i].fDestination;
    }
    return bytes;
}

// The first two envelopes differ only in their second byte, and every index other than 0 and 1
// gets the third image. Bytes not listed, from the ninth on, are zero.
std::array<uint8_t, 18> EnvelopeBody(int index)
{
    switch (index) {
    case 0:
        return {0x01, 0x01, 0x00, 0x32, 0x0F, 0x00, 0x00, 0x64};
    case 1:
        return {0x01, 0x00, 0x00, 0x32, 0x0F, 0x00, 0x00, 0x64};
    default:
        return {0x01, 0x00, 0x32, 0x32, 0x0F, 0x64, 0x64, 0x64};
    }
}

} // namespace

CAKPDiskPrgChunk::CAKPDiskPrgChunk() : TAKPChunkBody({0x01, 0x00, 0x00, 0x00, 0x02, 0x00}) {}

// The count takes bytes 2 and 3, low byte first: 300 is stored as 2C 01.
void CAKPDiskPrgChunk::SetKeygroupCount(uint16_t count) { NSTrasko::StoreUInt16LE(count, fBytes.data() + 2); }

CAKPDiskPrgOutChunk::CAKPDiskPrgOutChunk() : TAKPChunkBody({0x01, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19}) {}

CAKPDiskPrgTuneChunk::CAKPDiskPrgTuneChunk()
    : TAKPChunkBody({0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00})
{}

// Index 0 selects the first image, any other index the second. The first lists eight values, so
// its last six bytes are zero.
CAKPDiskPrgLFOChunk::CAKPDiskPrgLFOChunk(int index)
    : TAKPChunkBody(index == 0 ? std::array<uint8_t, 14>{0x02, 0x01, 0x2B, 0x00, 0x00, 0x00, 0x01, 0x0F}
                               : std::array<uint8_t, 14>{0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                                         0x00, 0x00, 0x00, 0x05})
{}

CAKPDiskPrgModSrcsChunk::CAKPDiskPrgModSrcsChunk() : TAKPChunkBody(ModulationBody()) {}

CAKPDiskKLOCChunk::CAKPDiskKLOCChunk()
    : TAKPChunkBody({0x02, 0x03, 0x01, 0x04, kDefaultLowKey, kDefaultHighKey, 0x00, 0x00, 0x00, 0x00, 0x64})
{}

// Overwrites the default range at bytes 4 and 5. The values are stored as given, so keeping low no
// higher than high is up to the caller.
void CAKPDiskKLOCChunk::SetKeys(uint8_t low, uint8_t high)
{
    fBytes[4] = low;
    fBytes[5] = high;
}

CAKPDiskENVChunk::CAKPDiskENVChunk(int index) : TAKPChunkBody(EnvelopeBody(index)) {}

CAKPDiskFilterChunk::CAKPDiskFilterChunk() : TAKPChunkBody({0x02, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05})
{}

CAKPDiskZoneChunk::CAKPDiskZoneChunk() : TAKPChunkBody({0x02, 0x00})
{
    // Follows the name field: 2 bytes of head, 32 of name and these 12 make up the 46 of the body.
    // The name itself starts out empty, with length 0.
    const uint8_t tail[12] = {0x00, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x00, 0x00};
    std::memcpy(fBytes.data() + 2 + kNameSize, tail, sizeof tail);
}

void CAKPDiskZoneChunk::SetSampleName(const std::string& name)
{
    // A 40-byte name gives 31 here, so byte 33, the last of the name field, stays zero.
    const size_t length = std::min(name.size(), kNameSize - 1);
    fBytes[1] = uint8_t(length);
    // Clears the whole field first, or a short name set after a longer one would keep the end of
    // the old one.
    std::memset(fBytes.data() + 2, 0, kNameSize);
    std::memcpy(fBytes.data() + 2, name.data(), length);
}

CAKPDiskKeygroup::CAKPDiskKeygroup() : fEnvelopes{CAKPDiskENVChunk(0), CAKPDiskENVChunk(1), CAKPDiskENVChunk(2)} {}

void CAKPDiskKeygroup::Write(NSTrasko::CIFFWriter2& writer) const
{
    WriteAKPChunk(writer, MakeFourCharCode("kloc"), fLocation);
    for (const CAKPDiskENVChunk& envelope : fEnvelopes)
        WriteAKPChunk(writer, MakeFourCharCode("env "), envelope);
    WriteAKPChunk(writer, MakeFourCharCode("filt"), fFilter);
    // All four zones are written, including those that were never given a sample name.
    for (const CAKPDiskZoneChunk& zone : fZones)
        WriteAKPChunk(writer, MakeFourCharCode("zone"), zone);
}

CAKPDiskProgram::CAKPDiskProgram() : fLFOs{CAKPDiskPrgLFOChunk(0), CAKPDiskPrgLFOChunk(1)} {}

void CAKPDiskProgram::Write(NSTrasko::CMedia& media)
{
    // Set at the last moment so that the stored count matches the keygroups written below. The
    // cast keeps 16 bits, so the count must not exceed 65535.
    fProgram.SetKeygroupCount(uint16_t(fKeygroups.size()));
    NSTrasko::CRIFFWriter2 file(media);
    const NSTrasko::CIFFChunkInfo form = file.BeginRIFF(MakeFourCharCode("APRG"));
    // Declared outside the block because the inner writer, which knows the length, is gone when
    // the form is ended.
    int64_t length = 0;
    {
        NSTrasko::CRIFFWriter2 program(file, form);
        WriteAKPChunk(program, MakeFourCharCode("prg "), fProgram);
        WriteAKPChunk(program, MakeFourCharCode("out "), fOutput);
        WriteAKPChunk(program, MakeFourCharCode("tune"), fTune);
        for (const CAKPDiskPrgLFOChunk& lfo : fLFOs)
            WriteAKPChunk(program, MakeFourCharCode("lfo "), lfo);
        WriteAKPChunk(program, MakeFourCharCode("mods"), fModulations);
        for (const CAKPDiskKeygroup& keygroup : fKeygroups) {
            const NSTrasko::CIFFChunkInfo group = program.BeginChunk(MakeFourCharCode("kgrp"));
            int64_t groupLength = 0;
            {
                NSTrasko::CRIFFWriter2 inner(program, group);
                keygroup.Write(inner);
                // Read while the inner writer still exists; the position after the last chunk of
                // the keygroup is the length of the group.
                groupLength = inner.GetMedia()->GetPosition();
            }
            program.EndChunk(group, groupLength);
        }
        length = program.GetMedia()->GetPosition();
    }
    file.EndChunk(form, length);
}

void WriteAKPChunk(NSTrasko::CIFFWriter2& writer, uint32_t id, const NSTrasko::CABCFormat& record)
{
    const NSTrasko::CIFFChunkInfo chunk = writer.BeginChunk(id);
    int64_t length = 0;
    {
        // The media opened for the body is owned here and released at the end of the block, before
        // the chunk is ended.
        const std::unique_ptr<NSTrasko::CPartialMedia> body(writer.OpenChunkMedia(chunk));
        record.Write(*body);
        // The length is whatever the record wrote, so records need not announce their size
        // beforehand.
        length = body->GetPosition();
    }
    writer.EndChunk(chunk, length);
}

} // namespace NSTavorin
