#pragma once
// The chunks of a sampler program file (RIFF form 'APRG'): program, output, tuning, two LFOs,
// modulation sources, and per keygroup a key range, three envelopes, a filter and four zones.
// Apart from the keygroup count, the keys and the sample names every byte is fixed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CABCFormat.h"
#include "framework/CMedia.h"

namespace NSTrasko {
class CIFFWriter2;
}

namespace NSTavorin {

// A chunk body of fixed length, written as it stands.
template <size_t N>
class TAKPChunkBody : public NSTrasko::CABCFormat
{
public:
    explicit TAKPChunkBody(const std::array<uint8_t, N>& bytes) : fBytes(bytes) {}
    void Write(NSTrasko::CMedia& media) const override { media.Write(N, fBytes.data()); }
    bool IsValid() const { return true; }
    const std::array<uint8_t, N>& GetBytes() const { return fBytes; }

protected:
    std::array<uint8_t, N> fBytes;
};

class CAKPDiskPrgChunk : public TAKPChunkBody<6>
{
public:
    CAKPDiskPrgChunk();
    void SetKeygroupCount(uint16_t count);
};

class CAKPDiskPrgOutChunk : public TAKPChunkBody<8>
{
public:
    CAKPDiskPrgOutChunk();
};

class CAKPDiskPrgTuneChunk : public TAKPChunkBody<22>
{
public:
    CAKPDiskPrgTuneChunk();
};

class CAKPDiskPrgLFOChunk : public TAKPChunkBody<14>
{
public:
    // The first and the second LFO differ.
    explicit CAKPDiskPrgLFOChunk(int index);
};

// One entry of the modulation sources: a source 0..10 and a destination 0..17.
struct TAKPModulationPair
{
    uint8_t fSource{0};
    uint8_t fDestination{0};
    bool IsValid() const { return fSource <= 10 && fDestination <= 17; }
};

class CAKPDiskPrgModSrcsChunk : public TAKPChunkBody<38>
{
public:
    CAKPDiskPrgModSrcsChunk();
};

class CAKPDiskKLOCChunk : public TAKPChunkBody<16>
{
public:
    CAKPDiskKLOCChunk();
    // One key for the whole keygroup.
    void SetKeys(uint8_t low, uint8_t high);
};

class CAKPDiskENVChunk : public TAKPChunkBody<18>
{
public:
    // 0 amplitude, 1 filter, 2 auxiliary.
    explicit CAKPDiskENVChunk(int index);
    void SetSecondByte(uint8_t value) { fBytes[1] = value; }
};

class CAKPDiskFilterChunk : public TAKPChunkBody<10>
{
public:
    CAKPDiskFilterChunk();
};

class CAKPDiskZoneChunk : public TAKPChunkBody<46>
{
public:
    static constexpr size_t kNameSize = 32;
    CAKPDiskZoneChunk();
    // The sample's name as 8-bit text; only the low byte of its length is stored. A name of 32
    // bytes or more is cut to 31, leaving room for its terminating zero.
    void SetSampleName(const std::string& name);
};

class CAKPDiskKeygroup
{
public:
    CAKPDiskKeygroup();
    void Write(NSTrasko::CIFFWriter2& writer) const;

    CAKPDiskKLOCChunk fLocation;
    std::array<CAKPDiskENVChunk, 3> fEnvelopes;
    CAKPDiskFilterChunk fFilter;
    std::array<CAKPDiskZoneChunk, 4> fZones;
};

class CAKPDiskProgram
{
public:
    CAKPDiskProgram();
    // The whole RIFF 'APRG' file at the media's position.
    void Write(NSTrasko::CMedia& media);

    CAKPDiskPrgChunk fProgram;
    CAKPDiskPrgOutChunk fOutput;
    CAKPDiskPrgTuneChunk fTune;
    std::array<CAKPDiskPrgLFOChunk, 2> fLFOs;
    CAKPDiskPrgModSrcsChunk fModulations;
    std::vector<CAKPDiskKeygroup> fKeygroups;
};

// Begins the chunk, lets the record write its body and ends the chunk.
void WriteAKPChunk(NSTrasko::CIFFWriter2& writer, uint32_t id, const NSTrasko::CABCFormat& record);

} // namespace NSTavorin
