/*
 * Builds byte vectors from the inside out: the content functions lay out the body of a chunk,
 * Chunk puts an id around it, and Form joins the chunks behind a FORM header. A test changes
 * fields of a record struct and passes the record to MakeTVRFile or MakeVEKFile, which return a
 * whole file. The functions here do not check their values, so a wrong magic, version or count is
 * written as readily as a right one.
 */
#pragma once
// A test-only writer of the older loop files: AIFF chunks, the 'Tavo' record and the 'VEK '
// record laid out byte by byte from the file layouts, independent of the program's encoders.
#include "VEK2TestWriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> Form(const char* type, const std::vector<std::vector<uint8_t>>& chunks)
{
    // The FORM size counts the four bytes of the type and the chunks, but not the eight bytes of
    // the FORM header itself.
    CBytes content;
    content.Id(type);
    for (const auto& chunk : chunks)
        content.Raw(chunk);
    return CBytes().Id("FORM").U32(uint32_t(content.Get().size())).Raw(content).Get();
}

// An integer rate as an 80-bit extended float.
inline CBytes& Extended(CBytes& bytes, uint32_t rate)
{
    // Zero has no highest set bit, so the search below would run on past bit 0.
    if (rate == 0)
        return bytes.U32(0).U32(0).U16(0);
    int exponent = 31;
    while (!(rate >> exponent))
        --exponent;
    // The 80-bit format stores its leading one, so the highest set bit has to land on bit 63. For
    // 44100 the exponent is 15, which gives a biased exponent of 16398 and a mantissa of 44100
    // shifted left by 48.
    const uint64_t mantissa = uint64_t(rate) << (63 - exponent);
    return bytes.U16(uint32_t(16383 + exponent)).U32(uint32_t(mantissa >> 32)).U32(uint32_t(mantissa));
}

inline std::vector<uint8_t> CommContent(uint32_t channels, uint32_t frames, uint32_t bits, uint32_t rate)
{
    CBytes bytes;
    bytes.U16(channels).U32(frames).U16(bits);
    return Extended(bytes, rate).Get();
}

inline std::vector<uint8_t> SsndContent(const std::vector<int16_t>& frames, uint32_t offset = 0)
{
    CBytes bytes;
    bytes.U32(offset).U32(0);
    // Filler that the offset tells a reader to skip; the value makes it show up if the offset is
    // ignored.
    for (uint32_t i = 0; i < offset; ++i)
        bytes.U8(0xEE);
    for (int16_t v : frames)
        bytes.U16(uint16_t(v));
    return bytes.Get();
}

// begin and end are marker ids that MARK must define, not frame positions. playMode 1 is a forward
// loop; the second loop at the end stays zero.
inline std::vector<uint8_t> InstContent(uint32_t playMode, int32_t begin, int32_t end, uint32_t baseNote = 60,
                                        int32_t detune = 0, uint32_t lowNote = 0, uint32_t highNote = 127)
{
    return CBytes()
        .U8(baseNote)
        .U8(uint32_t(detune))
        .U8(lowNote)
        .U8(highNote)
        .U8(1)
        .U8(127)
        .U16(0)
        .U16(playMode)
        .U16(uint32_t(begin))
        .U16(uint32_t(end))
        .U16(0)
        .U16(0)
        .U16(0);
}

struct TMarker
{
    uint32_t id;
    uint32_t position;
    std::string name;
};

inline std::vector<uint8_t> MarkContent(const std::vector<TMarker>& markers)
{
    CBytes bytes;
    bytes.U16(uint32_t(markers.size()));
    for (const auto& marker : markers) {
        bytes.U16(marker.id).U32(marker.position).U8(uint32_t(marker.name.size()));
        bytes.Raw(std::vector<uint8_t>(marker.name.begin(), marker.name.end()));
        // Seven bytes of id, position and length stand before the name, and a marker must fill an
        // even number of bytes. "Loop Start" makes 17 and gets a zero byte, while its length byte
        // still says 10.
        if ((marker.name.size() + 7) % 2)
            bytes.U8(0);
    }
    return bytes.Get();
}

inline std::vector<uint8_t> ApplContent(const char* signature, const std::vector<uint8_t>& data)
{
    return CBytes().Id(signature).Raw(data).Get();
}

struct TTvrSlice
{
    uint32_t state = 0;
    bool selected = false;
    uint32_t position = 0;
    uint32_t level = 32767;
};

struct TTvrRecord
{
    uint32_t magic = 0xD1DADED0, major = 1, minor = 0;
    uint32_t numerator = 4, denominator = 4, bars = 1, beats = 0, tempo = 120000;
    uint32_t flag1 = 0, exportSeparately = 1, silenceSelected = 0, tempoIsPreview = 0;
    uint32_t stretchIndex = 0, sensitivityTimes10 = 500;
    std::vector<TTvrSlice> slices;
    // Zero or more is stored in place of the real slice count, so a record can contradict its own
    // table; a negative value stores slices.size().
    int32_t countOverride = -1;
};

inline std::vector<uint8_t> TavoContent(const TTvrRecord& r)
{
    // A head of 160 bytes and a fixed table of 1000 slices of 8 bytes each; unused entries stay
    // zero.
    std::vector<uint8_t> b(8160, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    };
    put32(0, r.magic);
    b[4] = uint8_t(r.major);
    b[5] = uint8_t(r.minor);
    b[6] = uint8_t(r.numerator);
    b[7] = uint8_t(r.denominator);
    b[8] = uint8_t(r.bars);
    // The high byte of the bars lies apart from the low one: 300 is stored as 0x2C at 8 and 0x01
    // at 22.
    b[22] = uint8_t(r.bars >> 8);
    b[9] = uint8_t(r.beats);
    put32(10, r.tempo);
    b[14] = uint8_t(r.flag1);
    b[15] = uint8_t(r.exportSeparately);
    b[16] = uint8_t(r.silenceSelected);
    b[17] = uint8_t(r.tempoIsPreview);
    put16(18, r.stretchIndex);
    put16(20, r.sensitivityTimes10);
    put16(158, r.countOverride >= 0 ? uint32_t(r.countOverride) : uint32_t(r.slices.size()));
    for (size_t i = 0; i < r.slices.size() && i < 1000; ++i) {
        const size_t at = 160 + 8 * i;
        // The state takes the low seven bits and the selection the top bit. The byte at offset 5
        // of the entry stays zero.
        b[at] = uint8_t(r.slices[i].state | (r.slices[i].selected ? 0x80 : 0));
        put32(at + 1, r.slices[i].position);
        put16(at + 6, r.slices[i].level);
    }
    return b;
}

struct TVekSlice
{
    // start and length count frames in the sound data; position counts ticks in the loop.
    uint32_t start, length, position;
};

struct TVekRecord
{
    uint32_t magic = 0xD1D1D1DA, major = 1, minor = 0;
    uint32_t loopLength = 3840, tempo = 120000;
    std::vector<TVekSlice> slices;
    int32_t countOverride = -1;
};

inline std::vector<uint8_t> VekContent(const TVekRecord& r)
{
    CBytes head;
    head.U32(r.magic).U8(r.major).U8(r.minor).U32(r.loopLength);
    head.U16(r.countOverride >= 0 ? uint32_t(r.countOverride) : uint32_t(r.slices.size())).U32(r.tempo);
    std::vector<uint8_t> b = head.Get();
    // The fields above take 16 bytes and zeros follow up to the table at 1016, which has room for
    // 1000 entries of 12 bytes.
    b.resize(13016, 0);
    for (size_t i = 0; i < r.slices.size() && i < 1000; ++i) {
        const auto entry = CBytes().U32(r.slices[i].start).U32(r.slices[i].length).U32(r.slices[i].position).Get();
        std::copy(entry.begin(), entry.end(), b.begin() + std::ptrdiff_t(1016 + 12 * i));
    }
    return b;
}

// An oldest document: COMM, SSND, a forward loop through MARK and INST, then the record.
inline std::vector<uint8_t> MakeTVRFile(const std::vector<int16_t>& frames, uint32_t loopStart, uint32_t loopEnd,
                                        const TTvrRecord& record, uint32_t rate = 44100)
{
    return Form("AIFF", {Chunk("COMM", CommContent(1, uint32_t(frames.size()), 16, rate)),
                         Chunk("MARK", MarkContent({{1, loopStart, "Loop Start"}, {2, loopEnd, "Loop End"}})),
                         Chunk("INST", InstContent(1, 1, 2)), Chunk("APPL", ApplContent("Tavo", TavoContent(record))),
                         Chunk("SSND", SsndContent(frames))});
}

inline std::vector<uint8_t> MakeVEKFile(const std::vector<int16_t>& frames, const TVekRecord& record,
                                        uint32_t rate = 44100)
{
    // There is no MARK or INST here, so the loop can come only from the record.
    return Form("AIFF", {Chunk("COMM", CommContent(1, uint32_t(frames.size()), 16, rate)),
                         Chunk("APPL", ApplContent("VEK ", VekContent(record))), Chunk("SSND", SsndContent(frames))});
}

// Frames that tell their own index apart.
inline std::vector<int16_t> Ramp(size_t count, int32_t seed = 0)
{
    // The step of 37 wraps within 16 bits, so values repeat only after 65536 frames. A seed below
    // zero could leave the 16-bit range.
    std::vector<int16_t> frames(count);
    for (size_t i = 0; i < count; ++i)
        frames[i] = int16_t((int32_t(i) * 37 + seed) % 65536 - 32768);
    return frames;
}
