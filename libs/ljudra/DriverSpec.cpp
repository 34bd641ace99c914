/*
 * Describes audio drivers to the host in a form that can be compared, cloned, stored and matched
 * again with a registered driver. A spec pairs the registry key with a fixed-size record of texts
 * and flags built from the driver's info. The vector classes own their elements and hand out plain
 * pointer arrays. Finding a driver tries the key first and then the record. The stored form is a
 * sequence of little-endian numbers and counted texts; writer and reader share one position that
 * advances with each successful step, so both must keep the same field order.
 */
#include "libs/ljudra/DriverSpec.h"

#include "libs/ljudra/LjudraFailure.h"

#include "base/NumericHelpers.h"
#include "base/TextConversion.h"

#include <algorithm>
#include <cstring>

namespace NSLjudra2 {

// Objects derived from this class use the library's own allocation functions. The two operators
// belong together: memory from one must be freed by the other.
void* CLjudraAllocated::operator new(size_t size) { return Ljudra_New(size); }

void CLjudraAllocated::operator delete(void* memory) noexcept { Ljudra_Delete(memory); }

// Specs

CDriverSpecImpl::CDriverSpecImpl(std::u16string key, const CDriverSpecRecord& record)
    : fKey(std::move(key)), fRecord(record)
{}

CDriverSpecImpl::~CDriverSpecImpl() = default;

uint32_t CDriverSpecImpl::GetRecord(CDriverSpecRecord* out) const
{
    if (out == nullptr) {
        return kLjudraInvalidArgument;
    }
    // Copies the whole record, including the part of each text field after its NUL. That is why
    // records are zeroed before they are filled.
    std::memcpy(out, &fRecord, sizeof(fRecord));
    return kLjudraSuccess;
}

uint32_t CDriverSpecImpl::IsEqual(const IDriverSpec* other, uint32_t* equal) const
{
    if (equal == nullptr) {
        return kLjudraInvalidArgument;
    }
    // Two specs are equal when their keys are, whatever their records say. A null argument or
    // another class's IDriverSpec fails the cast and gives 0 with a success code.
    const auto* mine = dynamic_cast<const CDriverSpecImpl*>(other);
    *equal = other == this || (mine != nullptr && mine->fKey == fKey) ? 1 : 0;
    return kLjudraSuccess;
}

// The caller owns the copy. Exceptions are turned into a result code and a null return, and code
// may be null for a caller that only looks at the pointer.
IDriverSpec* CDriverSpecImpl::Clone(uint32_t* code) const
{
    CLjudraCallScope scope;
    try {
        auto* copy = new CDriverSpecImpl(fKey, fRecord);
        if (code != nullptr) {
            *code = kLjudraSuccess;
        }
        return copy;
    } catch (...) {
        if (code != nullptr) {
            *code = LjudraResultFromException();
        }
        return nullptr;
    }
}

// Vectors

CVectorU32::~CVectorU32() = default;

CStringVector::CStringVector(std::vector<std::u16string> texts) : fTexts(std::move(texts))
{
    // The pointers are taken after the texts have reached their final place. fTexts must not
    // change afterwards: a short string may keep its characters inside the string object, so
    // moving it would leave a dangling pointer.
    fPointers.reserve(fTexts.size());
    for (const auto& text : fTexts) {
        fPointers.push_back(text.c_str());
    }
}

CStringVector::~CStringVector() = default;

const char16_t* const* CStringVector::GetData() const { return fPointers.empty() ? nullptr : fPointers.data(); }

CDriverSpecVector::CDriverSpecVector(std::vector<CDriverSpecImpl> specs) : fSpecs(std::move(specs))
{
    // These pointers lead into fSpecs itself, so that vector must not grow or be reordered once
    // they are taken.
    fPointers.reserve(fSpecs.size());
    for (const auto& spec : fSpecs) {
        fPointers.push_back(&spec);
    }
}

CDriverSpecVector::~CDriverSpecVector() = default;

const IDriverSpec* const* CDriverSpecVector::GetData() const { return fPointers.empty() ? nullptr : fPointers.data(); }

// Records

namespace {

void CopyRecordText(char16_t (&field)[256], const std::u16string& text)
{
    // Text beyond 255 units is cut to leave room for the NUL. The rest of the field is left alone,
    // so the caller zeroes the record first.
    const size_t n = std::min<size_t>(text.size(), 255);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

size_t RecordTextLength(const char16_t (&field)[256])
{
    size_t n = 0;
    // Bounded by the field size, so a field without a NUL yields 256 instead of reading on into
    // the next field.
    while (n < 256 && field[n] != 0) {
        ++n;
    }
    return n;
}

// Folds full-width forms to their ordinary forms, so that width differences do not count.
char16_t FoldWidth(char16_t c)
{
    // U+FF21, the full-width A, becomes 0xFF21 - 0xFF01 + 0x21 = 0x41, the ordinary A. The
    // full-width space lies outside this range and has its own case below.
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return static_cast<char16_t>(c - 0xFF01 + 0x21);
    }
    if (c == 0x3000) {
        return u' ';
    }
    return c;
}

} // namespace

bool TextsMatch(const char16_t* a, const char16_t* b)
{
    // One leading byte order mark is skipped on either side, so a text with it matches the same
    // text without it.
    if (*a == 0xFEFF) {
        ++a;
    }
    if (*b == 0xFEFF) {
        ++b;
    }
    while (*a != 0 && *b != 0) {
        if (FoldWidth(*a) != FoldWidth(*b)) {
            return false;
        }
        ++a;
        ++b;
    }
    // At least one text has ended here. They are equal only if both have, so "Card" doesn't match
    // "Card 2".
    return *a == *b;
}

CDriverSpecRecord MakeDriverSpecRecord(const NSTrasko::CRegisteredSoundDriverInfo& info)
{
    CDriverSpecRecord record;
    std::memset(&record, 0, sizeof(record));
    CopyRecordText(record.fFamily, info.fFamily);
    CopyRecordText(record.fDevice, info.fDeviceName);
    CopyRecordText(record.fVersion, info.fVersion);
    CopyRecordText(record.fMaker, info.fMaker);
    record.fFlags[0] = info.fCanPlay ? 1 : 0;
    record.fFlags[1] = info.fCanRecord ? 1 : 0;
    record.fFlags[2] = info.fFlag3 ? 1 : 0;
    record.fFlags[3] = info.fFlag4 ? 1 : 0;
    return record;
}

CDriverSpecImpl MakeDriverSpec(const NSTrasko::CRegisteredSoundDriverInfo& info)
{
    return CDriverSpecImpl(info.fKey, MakeDriverSpecRecord(info));
}

NSTrasko::CRegisteredDriverPtr FindRegisteredDriver(const IDriverSpec* spec, uint32_t* code)
{
    // Only specs made by this library carry a key, so a null pointer or a foreign implementation
    // is refused. code is written without a check and must not be null.
    const auto* mine = dynamic_cast<const CDriverSpecImpl*>(spec);
    if (mine == nullptr) {
        *code = kLjudraInvalidArgument;
        return nullptr;
    }
    NSTrasko::CSoundDriverRegistryUser user;
    const auto drivers = user.Registry().GetDrivers();
    // All drivers are tried by key before any is tried by record, so an exact match wins wherever
    // it stands in the list.
    for (const auto& driver : drivers) {
        if (driver->GetInfo().fKey == mine->GetKey()) {
            *code = kLjudraSuccess;
            return driver;
        }
    }
    const CDriverSpecRecord& wanted = mine->Record();
    for (const auto& driver : drivers) {
        const CDriverSpecRecord record = MakeDriverSpecRecord(driver->GetInfo());
        // The fallback for a key that is no longer registered. Version and the last two flags
        // aren't compared, so a driver whose version text has changed is still found. If several
        // fit, the first in registry order is taken.
        if (TextsMatch(record.fFamily, wanted.fFamily) && TextsMatch(record.fDevice, wanted.fDevice) &&
            TextsMatch(record.fMaker, wanted.fMaker) && record.fFlags[0] == wanted.fFlags[0] &&
            record.fFlags[1] == wanted.fFlags[1]) {
            *code = kLjudraSuccess;
            return driver;
        }
    }
    *code = kLjudraNotFound;
    return nullptr;
}

// Stored form

namespace {

void WriteBytes(IByteWriter& writer, uint64_t& position, const void* bytes, uint64_t count)
{
    const uint32_t code = writer.WriteAt(position, count, bytes);
    if (code != kLjudraSuccess) {
        ThrowLjudraFailure(code);
    }
    // Moves on only after success, so after a failure the position still marks the start of the
    // piece that wasn't written.
    position += count;
}

void WriteU32(IByteWriter& writer, uint64_t& position, uint32_t value)
{
    uint8_t bytes[4];
    NSCorvel::WriteLittleEndian(value, 4, bytes);
    WriteBytes(writer, position, bytes, 4);
}

void WriteText(IByteWriter& writer, uint64_t& position, const char16_t* text, size_t length)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * length + 2);
    for (size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<uint8_t>(text[i]));
        bytes.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
    // The count includes the two NUL bytes: "DX" is stored as the count 6 and then 44 00 58 00 00
    // 00. An empty text thus has a count of 2, never 0.
    bytes.push_back(0);
    bytes.push_back(0);
    if (bytes.size() > 0xFFFFFFFFu) {
        ThrowFormatViolation();
    }
    WriteU32(writer, position, static_cast<uint32_t>(bytes.size()));
    WriteBytes(writer, position, bytes.data(), bytes.size());
}

void ReadBytes(IByteReader& reader, uint64_t& position, void* bytes, uint64_t count)
{
    const uint32_t code = reader.ReadAt(position, count, bytes);
    if (code != kLjudraSuccess) {
        ThrowLjudraFailure(code);
    }
    position += count;
}

uint32_t ReadU32(IByteReader& reader, uint64_t& position)
{
    uint8_t b[4];
    ReadBytes(reader, position, b, 4);
    return NSCorvel::ReadLittleEndian(4, b);
}

// Reads one stored text (count, bytes) of at most `maxBytes` bytes; the text ends at the
// first NUL within the counted bytes. The count is checked before anything is allocated.
std::u16string ReadStoredText(IByteReader& reader, uint64_t& position, bool utf16, uint32_t maxBytes)
{
    const uint32_t count = ReadU32(reader, position);
    // Zero is refused because even an empty text stores its NUL, and an odd count can't be made of
    // 16-bit units.
    if (count == 0 || count > maxBytes || (utf16 && count % 2 != 0)) {
        ThrowFormatViolation();
    }
    std::vector<uint8_t> bytes(count);
    // Reads all counted bytes even if the text ends earlier, so the position lands on the next
    // field either way.
    ReadBytes(reader, position, bytes.data(), count);
    std::u16string text;
    if (utf16) {
        for (uint32_t i = 0; i < count; i += 2) {
            const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
            if (unit == 0) {
                return text;
            }
            text.push_back(unit);
        }
    } else {
        // The other form has one byte per character, read as Windows code page 1252.
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
        if (end != bytes.end()) {
            return NSTextPackage::CP1252ToUnicode(std::string(bytes.begin(), end));
        }
    }
    ThrowFormatViolation(); // no NUL within the counted bytes
}

} // namespace

// Must keep the same order as ReadStoredDriverSpec. A failing write throws, and what was written
// before it stays in the output.
void WriteStoredDriverSpec(const CDriverSpecImpl& spec, IByteWriter& writer, uint64_t& position)
{
    const CDriverSpecRecord& record = spec.Record();
    WriteU32(writer, position, kDriverSpecMagic);
    WriteText(writer, position, spec.GetKey().data(), spec.GetKey().size());
    WriteText(writer, position, record.fFamily, RecordTextLength(record.fFamily));
    WriteText(writer, position, record.fDevice, RecordTextLength(record.fDevice));
    WriteText(writer, position, record.fVersion, RecordTextLength(record.fVersion));
    WriteText(writer, position, record.fMaker, RecordTextLength(record.fMaker));
    WriteU32(writer, position, record.fFlags[0]);
    WriteU32(writer, position, record.fFlags[1]);
    WriteU32(writer, position, 0);
    WriteU32(writer, position, record.fFlags[2]);
    WriteU32(writer, position, record.fFlags[3]);
}

// The caller owns the returned spec. The magic number decides between 16-bit and single-byte text
// for every field that follows. Any violation throws before the spec is created, so no half-filled
// spec gets out.
CDriverSpecImpl* ReadStoredDriverSpec(IByteReader& reader, uint64_t& position)
{
    CDriverSpecRecord record;
    std::memset(&record, 0, sizeof(record));
    const uint32_t magic = ReadU32(reader, position);
    if (magic != kDriverSpecMagic && magic != kDriverSpecMagicANSI) {
        ThrowFormatViolation();
    }
    const bool utf16 = magic == kDriverSpecMagic;
    // A record text holds at most 255 characters and its NUL.
    const uint32_t maxRecordBytes = utf16 ? 512 : 256;
    std::u16string key = ReadStoredText(reader, position, utf16, kMaxStoredKeyBytes);
    // The order of this list is the order in the stored form; the fields carry no names there, so
    // a swap would go unnoticed.
    char16_t(*fields[4])[256] = {&record.fFamily, &record.fDevice, &record.fVersion, &record.fMaker};
    for (auto* field : fields) {
        const std::u16string text = ReadStoredText(reader, position, utf16, maxRecordBytes);
        if (text.size() >= 256) {
            ThrowFormatViolation();
        }
        CopyRecordText(*field, text);
    }
    uint32_t values[5];
    for (uint32_t& value : values) {
        value = ReadU32(reader, position);
        // Each of the five numbers must be 0 or 1, including the third, which is checked but not
        // kept.
        if (value > 1) {
            ThrowFormatViolation();
        }
    }
    record.fFlags[0] = values[0];
    record.fFlags[1] = values[1];
    // The indexes shift by one here because values[2], which the writer stores as 0, has no place
    // in the record.
    record.fFlags[2] = values[3];
    record.fFlags[3] = values[4];
    return new CDriverSpecImpl(std::move(key), record);
}

} // namespace NSLjudra2
