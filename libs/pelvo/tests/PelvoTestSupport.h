// Byte streams over memory and a small builder of AIFF bytes, shared by the Pelvo tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "libs/pelvo/Pelvo.h"

namespace NSPelvoTest {

using Bytes = std::vector<uint8_t>;

// Shifts instead of copying memory, so the bytes come out high byte first on any host.
inline void PutBE16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void PutBE32(Bytes& b, uint32_t v)
{
    PutBE16(b, uint16_t(v >> 16));
    PutBE16(b, uint16_t(v));
}
// Writes the string's full length without a terminator, so a zero inside the text is kept.
inline void PutText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
// The array type admits only literals of four characters. Each passes through uint8_t so that a
// negative char can't spread its sign over the higher bits; "KVTp" gives 0x4B565470.
inline uint32_t Code(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}
// Does no bounds check: four bytes must exist from the given position.
inline uint32_t GetBE32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// 80-bit extended form of a positive integer rate, built bit by bit.
inline Bytes ExtendedRate(uint32_t rate)
{
    Bytes b(10, 0);
    // Zero has no highest set bit, so the search below would never end well; ten zero bytes are
    // its extended form.
    if (rate == 0)
        return b;
    int msb = 31;
    while (!(rate >> msb))
        --msb;
    // For 44100 the highest set bit is 15, so the exponent is 16398 = 0x400E.
    const uint16_t exponent = uint16_t(16383 + msb);
    // This format stores the leading one explicitly, so the highest set bit is moved up to bit 63:
    // 44100 gives a mantissa that starts 0xAC44.
    const uint64_t mantissa = uint64_t(rate) << (63 - msb);
    b[0] = uint8_t(exponent >> 8);
    b[1] = uint8_t(exponent);
    for (int i = 0; i < 8; ++i)
        b[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
    return b;
}

struct CChunk
{
    // Not explicit, so tests can write a chunk as a braced id, data and optional size.
    CChunk(std::string id, Bytes data, std::optional<uint32_t> declaredSize = std::nullopt)
        : fId(std::move(id)), fData(std::move(data)), fDeclaredSize(declaredSize)
    {}
    std::string fId;
    Bytes fData;
    std::optional<uint32_t> fDeclaredSize; // a size field that lies about the data
};

// FORM of the given type holding the chunks, each padded to even length.
inline Bytes BuildForm(const std::vector<CChunk>& chunks, const std::string& type = "AIFF",
                       std::optional<uint32_t> formSize = std::nullopt)
{
    // Starts with the form type, because the FORM size counts it but not the 8 bytes before it. A
    // form without chunks has size 4 and is 12 bytes long.
    Bytes body;
    PutText(body, type);
    for (const CChunk& chunk : chunks) {
        PutText(body, chunk.fId);
        // A false size changes only this field. The bytes written and the padding below follow the
        // real data, and the pad byte is not counted.
        PutBE32(body, chunk.fDeclaredSize.value_or(uint32_t(chunk.fData.size())));
        body.insert(body.end(), chunk.fData.begin(), chunk.fData.end());
        if (chunk.fData.size() & 1)
            body.push_back(0);
    }
    Bytes file;
    PutText(file, "FORM");
    PutBE32(file, formSize.value_or(uint32_t(body.size())));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Gives 18 bytes, or 24 with a four-character compression type. Channels are signed so that a test
// can store -1 as 0xFFFF.
inline CChunk Comm(int16_t channels, uint32_t frames, uint16_t bits, uint32_t rate = 44100,
                   std::optional<std::string> compression = std::nullopt)
{
    Bytes d;
    PutBE16(d, uint16_t(channels));
    PutBE32(d, frames);
    PutBE16(d, bits);
    const Bytes ext = ExtendedRate(rate);
    d.insert(d.end(), ext.begin(), ext.end());
    if (compression) {
        PutText(d, *compression);
        d.push_back(0); // empty counted name
        d.push_back(0);
    }
    return {"COMM", d};
}

// The chunk's size covers the two 4-byte fields, the filler and the samples. The filler is not
// zero, so a reader that ignored the offset would return it as loud samples, not silence.
inline CChunk Ssnd(const Bytes& samples, uint32_t offset = 0)
{
    Bytes d;
    PutBE32(d, offset);
    PutBE32(d, 0);
    d.insert(d.end(), offset, 0xEE);
    d.insert(d.end(), samples.begin(), samples.end());
    return {"SSND", d};
}

inline CChunk Inst(uint8_t baseNote, int8_t detune, uint8_t low, uint8_t high, uint16_t playMode, uint16_t beginId,
                   uint16_t endId)
{
    // After the notes come the velocities 1 to 127 and a gain of 0. The sustain loop follows, and
    // the release loop stays all zero.
    Bytes d = {baseNote, uint8_t(detune), low, high, 1, 127, 0, 0};
    PutBE16(d, playMode);
    PutBE16(d, beginId);
    PutBE16(d, endId);
    PutBE16(d, 0);
    PutBE16(d, 0);
    PutBE16(d, 0);
    return {"INST", d};
}

struct CMarkerSpec
{
    uint16_t fId;
    uint32_t fPosition;
    std::string fName;
};

// The count and each marker take an even number of bytes, so testing the whole length is enough to
// pad a single name: "a" with its length byte takes 2 bytes and needs none, "ab" takes 3 and gets
// one.
inline CChunk Mark(const std::vector<CMarkerSpec>& markers)
{
    Bytes d;
    PutBE16(d, uint16_t(markers.size()));
    for (const CMarkerSpec& m : markers) {
        PutBE16(d, m.fId);
        PutBE32(d, m.fPosition);
        d.push_back(uint8_t(m.fName.size()));
        PutText(d, m.fName);
        if (d.size() & 1)
            d.push_back(0);
    }
    return {"MARK", d};
}

// The signature must have four characters for the data to start where a reader looks for it.
inline CChunk Appl(const std::string& signature, const Bytes& data)
{
    Bytes d;
    PutText(d, signature);
    d.insert(d.end(), data.begin(), data.end());
    return {"APPL", d};
}

// A byte source over memory. It can be told to answer a code instead of reading, and it keeps
// the largest count asked for.
class CMemoryReader : public NSPelvo::IByteReader
{
public:
    explicit CMemoryReader(Bytes bytes) : fBytes(std::move(bytes)) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // Counted before the checks, so refused reads count as well.
        ++fReads;
        fLargestRead = std::max(fLargestRead, count);
        // Looks at the end of the read: one that stops exactly at the limit still succeeds. It
        // comes before the range check, so the chosen code wins over the read error.
        if (fFailFrom && position + count > *fFailFrom)
            return fFailCode;
        if (position < 0 || count < 0 || position + count > int64_t(fBytes.size()))
            return NSPelvo::kPelvoReadError;
        std::memcpy(buffer, fBytes.data() + position, size_t(count));
        return NSPelvo::kPelvoNoError;
    }
    int64_t Size() const { return int64_t(fBytes.size()); }
    void FailFrom(int64_t position, uint32_t code)
    {
        fFailFrom = position;
        fFailCode = code;
    }

    // Open to the tests, which shorten it after building a file to cut off a pad byte.
    Bytes fBytes;
    int64_t fLargestRead = 0;
    int64_t fReads = 0;

private:
    std::optional<int64_t> fFailFrom;
    uint32_t fFailCode = NSPelvo::kPelvoNoError;
};

// A byte sink over memory; it grows as written and can be told to fail past a size.
class CMemoryWriter : public NSPelvo::IByteWriter
{
public:
    uint32_t WriteAt(int64_t position, int64_t count, const void* data) override
    {
        // A refused write leaves the bytes as they were.
        if (fFailFrom && position + count > *fFailFrom)
            return fFailCode;
        if (position < 0 || count < 0)
            return NSPelvo::kPelvoInvalidArgument;
        // Grows but never shrinks. A write beyond the end fills the gap with zeros.
        if (size_t(position + count) > fBytes.size())
            fBytes.resize(size_t(position + count));
        if (count)
            std::memcpy(fBytes.data() + position, data, size_t(count));
        return NSPelvo::kPelvoNoError;
    }
    uint32_t GetSize(int64_t* size) override
    {
        *size = int64_t(fBytes.size());
        return NSPelvo::kPelvoNoError;
    }
    // Affects writes only; GetSize goes on answering.
    void FailFrom(int64_t position, uint32_t code)
    {
        fFailFrom = position;
        fFailCode = code;
    }

    Bytes fBytes;

private:
    std::optional<int64_t> fFailFrom;
    uint32_t fFailCode = NSPelvo::kPelvoNoError;
};

// The chunks of a written file in order: id and declared size, walking the pad bytes.
struct CChunkEntry
{
    std::string fId;
    uint32_t fSize;
    size_t fDataAt;
};
inline std::vector<CChunkEntry> ListChunks(const Bytes& file)
{
    std::vector<CChunkEntry> chunks;
    // The first chunk follows the 12 bytes of "FORM", its size and the form type.
    size_t at = 12;
    // Stops when no whole chunk header is left.
    while (at + 8 <= file.size()) {
        const uint32_t size = GetBE32(file, at + 4);
        chunks.push_back({std::string(file.begin() + long(at), file.begin() + long(at) + 4), size, at + 8});
        // The stated size leaves out the pad byte, so a chunk of 5 bytes moves on by 8 + 5 + 1 =
        // 14.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Fields not set here stay zero, so the format has no instrument until a test adds one.
inline NSPelvo::CFormat MakeFormat(uint32_t channels, uint32_t formatCode, uint32_t rate = 44100)
{
    NSPelvo::CFormat f = {};
    f.fChannels = channels;
    f.fFormatCode = formatCode;
    f.fSampleRate = rate;
    f.fLoopKind = NSPelvo::kLoopKindNone;
    f.fLoopDirection = NSPelvo::kLoopForward;
    return f;
}

} // namespace NSPelvoTest
