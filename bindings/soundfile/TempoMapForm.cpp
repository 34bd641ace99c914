/*
 * Turns a tempo map into the bytes that sound files carry, and back. Writing lays the map's
 * segment table out in a memory medium and copies the bytes out; MakeTempoMapBlock puts the same
 * bytes in a heap block. Reading goes from ReadTempoMapAt, which checks the place in the medium,
 * through ReadTempoMap to ReadTempoMapForm, which checks the bytes; the map is built after both
 * checks. RemoveRedundantEntries thins a list until it has no run of three that the reader would
 * refuse.
 */
#include "bindings/soundfile/TempoMapForm.h"

#include "framework/CMemoryMedia.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace NSTempoMapUtils {

using namespace NSCorvel;

namespace {

constexpr char kFormName[8] = {'T', 'E', 'M', 'P', 'O', 'M', 'A', 'P'};
constexpr uint16_t kMajorVersion = 1;
constexpr uint16_t kMinorVersion = 0;
constexpr size_t kEntryBytes = 8;

[[noreturn]] void Refuse() { ThrowWithObjectType(XFormatViolation("")); }

} // namespace

std::vector<uint8_t> WriteTempoMapForm(const NSTempoMap::CTempoMap& map, int32_t value)
{
    // Without a segment table the tempo at 0 stands for the map, as a single entry. The count is
    // then 1, the least the reader takes, and the form has 20 + 8 = 28 bytes.
    TTempoEntries entries;
    if (const NSTempoMap::TTempoTable* table = map.GetSegmentTable())
        entries = *table;
    else
        entries.push_back({0, map.GetTempoAtPosition(0)});

    NSTrasko::CMemoryMedia media(int64_t(kTempoMapFormHeaderBytes + kEntryBytes * entries.size()));
    for (char letter : kFormName)
        media.WriteUInt8(uint8_t(letter));
    media.WriteUInt16BE(kMajorVersion);
    media.WriteUInt16BE(kMinorVersion);
    media.WriteUInt32BE(uint32_t(value));
    media.WriteUInt32BE(uint32_t(entries.size()));
    for (const TTempoEntry& entry : entries) {
        media.WriteUInt32BE(uint32_t(entry.position));
        media.WriteUInt32BE(uint32_t(entry.tempo));
    }
    const uint8_t* start = media.GetBuffer();
    return std::vector<uint8_t>(start, start + media.GetSize());
}

TTempoMapForm ReadTempoMapForm(const uint8_t* bytes, size_t size)
{
    if (size < sizeof kFormName || std::memcmp(bytes, kFormName, sizeof kFormName) != 0)
        ThrowWithObjectType(XUnsupportedFormat(""));
    if (size < kTempoMapFormHeaderBytes + kEntryBytes)
        Refuse();
    NSTrasko::CMemoryMedia media(int64_t(size), bytes);
    media.SetPosition(sizeof kFormName);
    if (media.ReadUInt16BE() > kMajorVersion)
        ThrowWithObjectType(XVersionTooNew(""));
    media.ReadUInt16BE(); // minor version
    TTempoMapForm form;
    form.fValue = int32_t(media.ReadUInt32BE());
    if (form.fValue < 0)
        Refuse();
    const uint32_t count = media.ReadUInt32BE();
    // 64-bit: a huge count must not wrap round to a small size.
    if (count == 0 || uint64_t(size) < kTempoMapFormHeaderBytes + uint64_t(count) * kEntryBytes)
        Refuse();
    // Reserving waits for the size check: a count of 4294967295 would need 34359738380 bytes and
    // is refused before memory is asked for.
    form.fEntries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t position = int32_t(media.ReadUInt32BE());
        const TTempoEntries& read = form.fEntries;
        // Two entries may share a position, a third may not. As positions can't fall, equality
        // with the entry two back means the one between is equal too: 0, 480, 480 passes, another
        // 480 is refused.
        if (position < 0 || (i > 0 && position < read[i - 1].position) || (i >= 2 && position == read[i - 2].position))
            Refuse();
        const int32_t tempo = int32_t(media.ReadUInt32BE());
        if (tempo < kMinTempo || tempo > kMaxTempo ||
            (i >= 2 && tempo == read[i - 1].tempo && tempo == read[i - 2].tempo))
            Refuse();
        form.fEntries.push_back({position, tempo});
    }
    return form;
}

std::shared_ptr<CTempoMapWithValue> ReadTempoMap(const uint8_t* bytes, size_t size, uint32_t sampleRate)
{
    const TTempoMapForm form = ReadTempoMapForm(bytes, size);
    return std::make_shared<CTempoMapWithValue>(
        CTempoMapWithValue{NSTempoMap::CTempoMap(form.fEntries, sampleRate), form.fValue});
}

void RemoveRedundantEntries(TTempoEntries& entries)
{
    // Positions go first, since dropping a middle entry can bring equal tempos together for the
    // second pass. After an erase i stays, because the next entry has moved into its place. Tempos
    // 120, 120, 120, 90, 90 become 120, 120, 90.
    for (size_t i = 1; i + 1 < entries.size();) {
        if (entries[i - 1].position == entries[i].position && entries[i + 1].position == entries[i].position)
            entries.erase(entries.begin() + ptrdiff_t(i));
        else
            ++i;
    }
    for (size_t i = 1; i < entries.size();) {
        const bool last = i + 1 == entries.size();
        if (entries[i - 1].tempo == entries[i].tempo && (last || entries[i + 1].tempo == entries[i].tempo))
            entries.erase(entries.begin() + ptrdiff_t(i));
        else
            ++i;
    }
}

double GetSecondsAtPosition(const NSTempoMap::CTempoMap& map, int32_t position)
{
    return map.GetTimeAtPosition(position) / map.GetSampleRate();
}

double GetSecondsAtPosition(const NSTempoMap::CTempoMap& map, double position)
{
    return map.GetTimeAtPosition(position) / map.GetSampleRate();
}

uint64_t MakeTempoMapBlock(const NSTempoMap::CTempoMap& map, int32_t value, uint32_t& size)
{
    const std::vector<uint8_t> form = WriteTempoMapForm(map, value);
    // Taken with malloc because FreeTempoMapBlock returns it with free.
    void* block = std::malloc(form.size());
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, form.data(), form.size());
    size = uint32_t(form.size());
    return uint64_t(reinterpret_cast<uintptr_t>(block));
}

void FreeTempoMapBlock(uint64_t block) { std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(block))); }

std::shared_ptr<CTempoMapWithValue> ReadTempoMapAt(NSTrasko::CMedia& media, uint64_t position, uint32_t size,
                                                   uint32_t sampleRate)
{
    const uint64_t available = uint64_t(std::max<int64_t>(media.GetSize(), 0));
    // The subtraction can't wrap after the first test, while position + size could. With 100 bytes
    // available, position 90 and size 20 fail, as 20 > 10.
    if (position > available || size > available - position)
        Refuse();
    std::vector<uint8_t> bytes(size);
    media.SeekAndRead(int64_t(position), size, bytes.data());
    return ReadTempoMap(bytes.data(), bytes.size(), sampleRate);
}

} // namespace NSTempoMapUtils
