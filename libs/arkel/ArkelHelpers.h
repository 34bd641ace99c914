// Small helpers shared by the interface layer and the POSIX functions.
#pragma once

#include "libs/arkel/Arkel.h"

#include "base/UTF8.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace NSArkelInternals {

// Byte access through a caller's reader or writer at *position, which advances.
uint8_t ReadByte(NSArkel::IByteReader* reader, int64_t* position);
void WriteByte(NSArkel::IByteWriter* writer, int64_t* position, uint8_t value);
uint32_t ReadUInt32BE(NSArkel::IByteReader* reader, int64_t* position);
void WriteUInt32BE(NSArkel::IByteWriter* writer, int64_t* position, uint32_t value);

// The 5-byte version record: 188, bits 16-23, 8-15, 0-7, then 0.
void WriteVersion(NSArkel::IByteWriter* writer, int64_t* position, uint32_t version);
uint32_t ReadVersion(NSArkel::IByteReader* reader, int64_t* position);
bool IsSameMajorVersion(uint32_t a, uint32_t b);

uint64_t MakeInt64(uint32_t high, uint32_t low);
void SplitInt64(uint64_t value, uint32_t& high, uint32_t& low);

// File times count 100 ns units since 1601-01-01 UTC.
uint64_t FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(uint64_t fileTime);

// Names and paths on disk are strict UTF-8: unpaired surrogates, overlong forms and stray bytes
// are refused.
using NSTextPackage::TryUTF16ToUTF8;
using NSTextPackage::TryUTF8ToUTF16;

// Copies text and a terminating zero into a buffer of bufferUnits units, cut to fit.
void CopyToBuffer(const std::u16string& text, char16_t* buffer, size_t bufferUnits);
// Length of a zero-terminated 16-bit text, at most limit (limit means "too long").
size_t BoundedLength(const char16_t* text, size_t limit);

} // namespace NSArkelInternals
