// Small helpers shared by the interface layer and the POSIX functions.
#pragma once

#include "libs/arkel/Arkel.h"

#include "base/IByteReader.h"
#include "base/IByteWriter.h"
#include "base/UTF8.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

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

// A caller's reader or writer as the base library's, for its text routines: a code other than
// 5000 is thrown as the exception it stands for. Made on the stack around one text.
class CTextByteReader final : public NSCorvel::IByteReader
{
public:
    explicit CTextByteReader(NSArkel::IByteReader* reader) : fReader(reader) {}
    void ReadAt(int64_t position, int64_t count, void* destination) override;

private:
    NSArkel::IByteReader* fReader;
};

class CTextByteWriter final : public NSCorvel::IByteWriter
{
public:
    explicit CTextByteWriter(NSArkel::IByteWriter* writer) : fWriter(writer) {}
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    void GetSize(int64_t* size) override;

private:
    NSArkel::IByteWriter* fWriter;
};

uint64_t MakeInt64(uint32_t high, uint32_t low);
void SplitInt64(uint64_t value, uint32_t& high, uint32_t& low);

// Whether the character, cut to its low 8 bits, is a letter A to Z in either case.
bool IsDriveLetter(char16_t character);

// File times count 100 ns units since 1601-01-01 UTC.
uint64_t FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(uint64_t fileTime);

// Names and paths on disk are any bytes; in their text a byte that is no part of valid UTF-8
// is carried by a lone surrogate (base/UTF8.h), so every name read writes back the same. Only
// an unpaired surrogate that carries no byte has no form on disk.
inline std::u16string FromDiskBytes(std::string_view bytes) { return NSTextPackage::PathBytesToUTF16(bytes); }
inline bool TryToDiskBytes(std::u16string_view text, std::string& disk)
{
    return NSTextPackage::TryUTF16ToPathBytes(text, disk);
}

// Copies text and a terminating zero into a buffer of bufferUnits units, cut to fit.
void CopyToBuffer(const std::u16string& text, char16_t* buffer, size_t bufferUnits);
// Length of a zero-terminated 16-bit text, at most limit (limit means "too long").
size_t BoundedLength(const char16_t* text, size_t limit);

} // namespace NSArkelInternals
