/*
 * Holds the parts of a VEK2 file as separate chunk bodies and joins them on request, so a test can
 * replace one body and keep the others. File() writes them in a fixed order, and COpenLoop takes
 * the resulting bytes, or those of an older file, and opens a CTavorinFile on them.
 */
#pragma once
// VEK2 files for the loop-file tests, every chunk replaceable, and helpers that open any loop
// file from bytes.
#include "formats/loopfile/CTavorinFile.h"

#include "LegacyTestWriter.h"
#include "VEK2TestWriter.h"

#include "engine/CABCWaveSample.h"
#include "framework/CMemoryMedia.h"

#include <memory>
#include <optional>
#include <vector>

struct TVEK2Parts
{
    uint32_t headMajor = 2, headMinor = 0;
    TGeneralInfo general;
    std::vector<uint8_t> tavorin = TavorinInfoContent(10, 0);
    std::vector<uint8_t> envelope = CBytes().U8(1).U16(0).U16(1023).U16(0);
    std::vector<uint8_t> equalizer =
        CBytes().U8(0).U16(15).U16(100).U16(0).U16(1000).U16(5000).U16(0).U16(1000).U16(20000);
    std::vector<uint8_t> shaper = CBytes().U8(0).U16(0).U16(0).U16(0).U16(134);
    // Left empty, the optional bodies make File() leave out their chunks altogether, which differs
    // from writing an empty chunk.
    std::optional<std::vector<uint8_t>> extra;
    std::optional<std::vector<uint8_t>> creator;
    std::vector<std::vector<uint8_t>> slices;
    std::vector<uint8_t> sampleInfo;
    std::vector<uint8_t> sampleData;

    TVEK2Parts() = default;
    explicit TVEK2Parts(const CABCWaveSample& sample)
        : sampleInfo(SampleInfoContent(sample)), sampleData(SampleDataContent(sample))
    {}

    std::vector<uint8_t> File() const
    {
        TGeneralInfo g = general;
        // Zero means "count the slices"; another value is written as it stands, so a test can
        // store a count of 3 above two slices. The change is made on a copy, which leaves general
        // as the test set it.
        if (g.sliceCount == 0)
            g.sliceCount = uint32_t(slices.size());
        std::vector<std::vector<uint8_t>> chunks = {Chunk("HEAD", HeadContent(headMajor, headMinor))};
        if (creator)
            chunks.push_back(Chunk("CREI", *creator));
        chunks.push_back(Chunk("GLOB", GeneralInfoContent(g)));
        chunks.push_back(Chunk("TAVO", tavorin));
        if (extra)
            chunks.push_back(Chunk("TVRX", *extra));
        chunks.push_back(Cat("DEVL", {Chunk("TRSH", envelope), Chunk("EQ  ", equalizer), Chunk("COMP", shaper)}));
        std::vector<std::vector<uint8_t>> sliceChunks;
        for (const auto& slice : slices)
            sliceChunks.push_back(Chunk("SLCE", slice));
        chunks.push_back(Cat("SLCL", sliceChunks));
        chunks.push_back(Chunk("SINF", sampleInfo));
        chunks.push_back(Chunk("SDAT", sampleData));
        return Cat("VEK2", chunks);
    }
};

// A loop file held in memory with its reader.
struct COpenLoop
{
    // The order of these members matters: they are initialized as declared, media from bytes and
    // file from media. The constructor reads bytes, since fileBytes has been moved from by then.
    std::vector<uint8_t> bytes;
    NSTrasko::CMemoryMedia media;
    CTavorinFile file;

    explicit COpenLoop(std::vector<uint8_t> fileBytes)
        : bytes(std::move(fileBytes)), media(int64_t(bytes.size()), bytes.data()), file(media)
    {}
};
