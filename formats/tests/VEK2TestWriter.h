/*
 * Produces VEK2 files in memory, and the contents of single chunks, as input for the reader tests.
 * The content functions string fields together with CBytes, Chunk and Cat wrap the results with an
 * id and a length, and MakeVEK2File nests them into a whole file. Values go in unchecked, so a
 * test can also store ones that the chunk classes must refuse. The sample info and sample data
 * contents are the exception to the hand-built fields: they come from the program's own code.
 */
#pragma once
// A test-only VEK2 writer: chunk contents built field by field from the file layout, the
// chunk tree assembled byte by byte (independent of the framework's IFF writer), and the
// audio compressed with the program's KOBA driver.
#include "engine/CABCWaveSample.h"
#include "formats/vek2/CVEK2SampleInfoChunk.h"
#include "formats/koba/KOBACompressWaveSample.h"
#include "framework/COwnedMemoryMedia.h"

#include <cstdint>
#include <string>
#include <vector>

// A growing byte buffer. The writing methods append at the end and return the object itself, so
// the order of the calls in a chain is the order of the fields in the file.
class CBytes
{
public:
    CBytes& U8(uint32_t v)
    {
        // The cast keeps the low eight bits, and U16 and U32 rely on that to store numbers high
        // byte first: U32(0x490CF18D) appends 49 0C F1 8D.
        fBytes.push_back(uint8_t(v));
        return *this;
    }
    CBytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    CBytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    CBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Takes exactly four characters, so shorter ids must be padded with spaces, as in "EQ  ".
    CBytes& Id(const char* id) { return Raw(std::vector<uint8_t>(id, id + 4)); }
    // The short compact version form: 188, major, minor, revision, 0.
    CBytes& Version(uint32_t major, uint32_t minor, uint32_t revision = 0)
    {
        return U8(188).U8(major).U8(minor).U8(revision).U8(0);
    }
    // A stored text in code page 1252 (ASCII here).
    CBytes& Text(const std::string& text)
    {
        U32(uint32_t(text.size()));
        return Raw(std::vector<uint8_t>(text.begin(), text.end()));
    }
    const std::vector<uint8_t>& Get() const { return fBytes; }
    // Lets a chain be passed or returned where a byte vector is expected, without a closing Get().
    // The reference is valid only as long as the CBytes object.
    operator const std::vector<uint8_t>&() const { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& content)
{
    CBytes bytes;
    // The length counts the content without the pad byte that follows an odd one: 15 bytes of
    // content are stored with length 15 but take 24 bytes with id, length and pad.
    bytes.Id(id).U32(uint32_t(content.size())).Raw(content);
    if (content.size() % 2)
        bytes.U8(0);
    return bytes.Get();
}

inline std::vector<uint8_t> Cat(const char* type, const std::vector<std::vector<uint8_t>>& children)
{
    CBytes content;
    content.Id(type);
    for (const auto& child : children)
        content.Raw(child);
    CBytes bytes;
    // The length includes the four bytes of the type, so a CAT without children has length 4.
    // Children made by Chunk or Cat have an even size, so no pad byte is needed here.
    bytes.Id("CAT ").U32(uint32_t(content.Get().size())).Raw(content);
    return bytes.Get();
}

inline std::vector<uint8_t> HeadContent(uint32_t major = 2, uint32_t minor = 0,
                                        const std::string& name = "Test Loop.vk2")
{
    return CBytes().U32(0x490CF18D).Version(major, minor).Raw(std::vector<uint8_t>(16, 0)).Text(name);
}

// The defaults form a valid chunk. The fields are wider than the stored ones, so tests can set
// values just past a limit.
struct TGeneralInfo
{
    uint32_t sliceCount = 0, bars = 1, beats = 0, numerator = 4, denominator = 4, sensitivity = 50, gate = 0;
    uint32_t gain = 1000;
    int32_t pitch = 0;
    uint32_t tempo = 120000, exportFlag = 1, silenceSelected = 0;
};

inline std::vector<uint8_t> GeneralInfoContent(const TGeneralInfo& g)
{
    // The fields take 22 bytes. A negative pitch is stored as 16-bit two's complement: -2401
    // becomes F6 9F.
    return CBytes()
        .U32(g.sliceCount)
        .U16(g.bars)
        .U8(g.beats)
        .U8(g.numerator)
        .U8(g.denominator)
        .U8(g.sensitivity)
        .U16(g.gate)
        .U16(g.gain)
        .U16(uint32_t(g.pitch))
        .U32(g.tempo)
        .U8(g.exportFlag)
        .U8(g.silenceSelected);
}

inline std::vector<uint8_t> TavorinInfoContent(uint32_t rulerByte = 10, uint32_t activeSlices = 0)
{
    // The number 123456 is the exported size that the field test expects back.
    return CBytes().Version(2, 0).U8(1).U8(rulerByte).U32(123456).U32(activeSlices);
}

inline std::vector<uint8_t> DeviceCat()
{
    return Cat(
        "DEVL",
        {
            Chunk("TRSH", CBytes().U8(1).U16(0).U16(1023).U16(0)),
            Chunk("EQ  ", CBytes().U8(0).U16(15).U16(100).U16(0).U16(1000).U16(5000).U16(0).U16(1000).U16(20000)),
            Chunk("COMP", CBytes().U8(0).U16(0).U16(0).U16(0).U16(134)),
        });
}

inline std::vector<uint8_t> SliceContent(uint32_t position, uint32_t length, uint32_t level, uint32_t flags)
{
    return CBytes().U32(position).U32(length).U16(level).U8(flags);
}

inline std::vector<uint8_t> SampleInfoContent(const CABCWaveSample& sample)
{
    NSTrasko::COwnedMemoryMedia media;
    // The loop spans the whole sample, from 0 to the frame count.
    CVEK2SampleInfoChunk(sample.IsStereo() ? 2 : 1, sample.GetBitDepth(), sample.GetSampleRate(),
                         uint32_t(sample.GetFrameCount()), 0, uint32_t(sample.GetFrameCount()))
        .Write(media);
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

inline std::vector<uint8_t> SampleDataContent(const CABCWaveSample& sample)
{
    NSTrasko::COwnedMemoryMedia media;
    KOBACompressWaveSample(sample, media);
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// A whole file in the usual chunk order, with the given slices (SLCE contents).
inline std::vector<uint8_t> MakeVEK2File(const CABCWaveSample& sample,
                                         const std::vector<std::vector<uint8_t>>& slices = {})
{
    TGeneralInfo general;
    // GLOB and TAVO both carry the number of slices, and both take it from the list, so they agree
    // with the SLCE chunks written below.
    general.sliceCount = uint32_t(slices.size());
    std::vector<std::vector<uint8_t>> sliceChunks;
    for (const auto& slice : slices)
        sliceChunks.push_back(Chunk("SLCE", slice));
    return Cat("VEK2", {
                           Chunk("HEAD", HeadContent()),
                           Chunk("GLOB", GeneralInfoContent(general)),
                           Chunk("TAVO", TavorinInfoContent(10, uint32_t(slices.size()))),
                           DeviceCat(),
                           Cat("SLCL", sliceChunks),
                           Chunk("SINF", SampleInfoContent(sample)),
                           Chunk("SDAT", SampleDataContent(sample)),
                       });
}
