// The tempo map as sound files carry it: the "TEMPOMAP" form, big-endian,
//   "TEMPOMAP", u16 major 1, u16 minor 0, i32 value (not negative), u32 N (at least 1),
//   N entries of an i32 position and an i32 tempo in thousandths of a beat per minute.
#pragma once

#include "framework/CMedia.h"
#include "framework/CTempoMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace NSTempoMapUtils {

using TTempoEntry = NSTempoMap::TTempoEntry;
using TTempoEntries = std::vector<TTempoEntry>;

// A tempo map and the value the form carries beside it.
struct CTempoMapWithValue
{
    NSTempoMap::CTempoMap fMap;
    int32_t fValue;
};

constexpr size_t kTempoMapFormHeaderBytes = 20;
constexpr int32_t kMinTempo = 1000;
constexpr int32_t kMaxTempo = 999999;

std::vector<uint8_t> WriteTempoMapForm(const NSTempoMap::CTempoMap& map, int32_t value);

struct TTempoMapForm
{
    TTempoEntries fEntries;
    int32_t fValue;
};
// Refuses, before anything is built: fewer than 8 bytes or another name (XUnsupportedFormat); a
// newer major version (XVersionTooNew); a short form, a negative value, no entries, negative or
// falling positions, a tempo outside 1000..999999, or three entries in a row at one position or
// with one tempo (XFormatViolation). Bytes after the entries are ignored.
TTempoMapForm ReadTempoMapForm(const uint8_t* bytes, size_t size);

// The map of the form at the given sample rate.
std::shared_ptr<CTempoMapWithValue> ReadTempoMap(const uint8_t* bytes, size_t size, uint32_t sampleRate);

// Runs of three or more equal positions or equal tempos shrink to their first and last
// entries; a last entry repeating the tempo before it goes.
void RemoveRedundantEntries(TTempoEntries& entries);

double GetSecondsAtPosition(const NSTempoMap::CTempoMap& map, int32_t position);
double GetSecondsAtPosition(const NSTempoMap::CTempoMap& map, double position);

// The form of the map in a new heap block the caller frees with FreeTempoMapBlock; its
// address as the libraries' 64-bit data field.
uint64_t MakeTempoMapBlock(const NSTempoMap::CTempoMap& map, int32_t value, uint32_t& size);
void FreeTempoMapBlock(uint64_t block);

// The map of the form stored at the medium's position; a place outside the medium is
// XFormatViolation, checked before anything is allocated.
std::shared_ptr<CTempoMapWithValue> ReadTempoMapAt(NSTrasko::CMedia& media, uint64_t position, uint32_t size,
                                                   uint32_t sampleRate);

} // namespace NSTempoMapUtils
