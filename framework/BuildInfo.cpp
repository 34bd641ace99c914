/*
 * Finds the version record stamped into an ELF program or library and turns it into version
 * numbers, text and a build kind. A module address goes through GetModulePath to a path,
 * ReadRecordFromFile copies the record out of its section, and ReadVersionRecord or
 * GetVersionStringValue interprets the copy. Nothing is cached, so each lookup by path opens and
 * parses the file again. A record with an impossible build number or stage fails as a format
 * violation.
 */
#include "framework/BuildInfo.h"

#include "framework/FrameworkErrors.h"
#include "framework/VersionRecord.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace NSTrasko {

namespace {

[[noreturn]] void ThrowFileNotFound()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(NSCorvel::XNotFound(std::string()));
    builder.SetTargetObjectType(NSCorvel::CShortName("file"));
    NSCorvel::ThrowException(builder);
}

// Assembles a little-endian number from its highest byte down, so the bytes 34 12 with width 2
// give 0x1234 whatever the host's byte order. The width is at most 8.
uint64_t Load(const uint8_t* bytes, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Reads count bytes at offset, or fails with a plain exception when the file
// does not hold them.
std::vector<uint8_t> ReadBytes(std::ifstream& file, uint64_t fileSize, uint64_t offset, uint64_t count)
{
    // The second test subtracts rather than adds because offset + count could wrap past 64 bits
    // and pass. It runs before the allocation, so a wild count from the file cannot ask for more
    // memory than the file has bytes.
    if (offset > fileSize || count > fileSize - offset)
        NSFrameworkErrors::ThrowPlainException();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    file.seekg(std::streamoff(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    if (!file)
        NSFrameworkErrors::ThrowPlainException();
    return bytes;
}

// Finds the version record section of a 64-bit little-endian ELF file. Every
// offset and size comes from the file and is checked against it first.
TVersionRecord ReadRecordFromFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        ThrowFileNotFound();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        NSFrameworkErrors::ThrowPlainException();
    file.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(file.tellg());
    const std::vector<uint8_t> header = ReadBytes(file, fileSize, 0, 64);
    // The literal is split because an E right after \x7F would be taken as a further hex digit.
    // Byte 4 must be 2 for 64-bit and byte 5 must be 1 for little-endian, the layout that the
    // offsets below assume.
    if (std::memcmp(header.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        header[4] != 2 || header[5] != 1)
        NSFrameworkErrors::ThrowPlainException();
    const uint64_t sectionsOffset = Load(&header[0x28], 8);
    const uint64_t entrySize = Load(&header[0x3A], 2);
    const uint64_t sectionCount = Load(&header[0x3C], 2);
    const uint64_t namesIndex = Load(&header[0x3E], 2);
    // Entries of at least 64 bytes keep the field reads below, which end at byte 40, inside their
    // entry. The index test also turns away a file with no sections, since 0 >= 0 holds.
    if (entrySize < 64 || namesIndex >= sectionCount)
        NSFrameworkErrors::ThrowPlainException();
    const std::vector<uint8_t> sections = ReadBytes(file, fileSize, sectionsOffset, entrySize * sectionCount);
    auto section = [&](uint64_t index) { return &sections[size_t(index * entrySize)]; };
    const std::vector<uint8_t> names =
        ReadBytes(file, fileSize, Load(section(namesIndex) + 24, 8), Load(section(namesIndex) + 32, 8));
    const std::string_view wanted(TVersionRecord::kSectionName);
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const uint64_t nameOffset = Load(section(i), 4);
        // The name needs room for its closing zero as well, hence the <=: with exactly
        // wanted.size() bytes left the entry is skipped.
        if (nameOffset >= names.size() || names.size() - nameOffset <= wanted.size())
            continue;
        if (std::memcmp(&names[size_t(nameOffset)], wanted.data(), wanted.size()) != 0 ||
            names[size_t(nameOffset + wanted.size())] != 0)
            continue;
        // The first section with the wanted name decides: if it is too small or its record does
        // not check out, the search ends in the plain exception below.
        if (Load(section(i) + 32, 8) < sizeof(TVersionRecord))
            break;
        const std::vector<uint8_t> bytes = ReadBytes(file, fileSize, Load(section(i) + 24, 8), sizeof(TVersionRecord));
        TVersionRecord record;
        std::memcpy(&record, bytes.data(), sizeof record);
        if (record.magic != TVersionRecord::kMagic || record.recordSize != sizeof(TVersionRecord))
            break;
        return record;
    }
    NSFrameworkErrors::ThrowPlainException();
}

// Stops at the first zero or at the field's end, so a field filled to its last byte needs no
// terminator.
std::u16string FieldText(const char* field, size_t size)
{
    return NSTextPackage::UTF8ToUnicode(std::string(field, strnlen(field, size)));
}

// A decimal number after optional blanks and sign; false without digits.
bool ReadDecimal(const std::u16string& text, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const size_t digits = i;
    value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Capping at INT64_MAX / 20 keeps the next value * 10 + 9 from overflowing. The cap is far
        // above 65535, so an overlong build number still fails the limit in ReadVersionRecord.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT64_MAX / 20);
        ++i;
    }
    // Text after the digits is ignored: "12 beta" gives 12, while "-" gives false.
    if (i == digits)
        return false;
    if (negative)
        value = -value;
    return true;
}

bool EqualsIgnoringCase(const std::u16string& text, const char* ascii)
{
    const size_t length = std::strlen(ascii);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char16_t a = text[i];
        char16_t b = char16_t(ascii[i]);
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

const TVersionRecord& GetProgramVersionRecord() { return kProgramVersionRecord; }

// Accepts two layouts. In the first the top three bits hold the stage and the low 13 its number:
// 0x6005 has 3 on top, so it is beta 5. In the second the high byte holds the stage: 0x0405 is
// beta 5 too. High bytes 1 to 16 leave the top three bits zero, so the layouts cannot be confused.
// An unknown stage sets release 0 and returns false.
bool DecodeVersionStageWord(uint16_t word, uint32_t& stage, uint32_t& stageNumber)
{
    const uint32_t low13 = word & 0x1FFF;
    switch (word >> 13) {
    case 1:
        stage = kVersionStage_Development;
        stageNumber = low13;
        return true;
    case 2:
        stage = kVersionStage_Alpha;
        stageNumber = low13;
        return true;
    case 3:
        stage = kVersionStage_Beta;
        stageNumber = low13;
        return true;
    case 4:
        stage = kVersionStage_Release;
        stageNumber = low13;
        return true;
    case 5:
        stage = kVersionStage_Release;
        stageNumber = 0;
        return true;
    default:
        break;
    }
    const uint32_t lowByte = word & 0xFF;
    switch (word >> 8) {
    case 1:
        stage = kVersionStage_Development;
        stageNumber = lowByte;
        return true;
    case 2:
        stage = kVersionStage_Alpha;
        stageNumber = lowByte;
        return true;
    case 4:
        stage = kVersionStage_Beta;
        stageNumber = lowByte;
        return true;
    case 8:
        stage = kVersionStage_Release;
        stageNumber = lowByte;
        return true;
    case 16:
        stage = kVersionStage_Release;
        stageNumber = 0;
        return true;
    default:
        break;
    }
    stage = kVersionStage_Release;
    stageNumber = 0;
    return false;
}

// Keys are matched exactly: "ProductVersion" and "Product Version" name two different fields. An
// unknown key gives the same empty string as an empty field.
std::u16string GetVersionStringValue(const TVersionRecord& record, const std::string& key)
{
    if (key == "ProductVersion")
        return FieldText(record.productVersion, sizeof record.productVersion);
    if (key == "Product Version")
        return FieldText(record.productVersionAlternate, sizeof record.productVersionAlternate);
    if (key == "Build Number")
        return FieldText(record.buildNumber, sizeof record.buildNumber);
    if (key == "SpecialBuild")
        return FieldText(record.specialBuild, sizeof record.specialBuild);
    return std::u16string();
}

TVersionResourceValues ReadVersionRecord(const TVersionRecord& record)
{
    TVersionResourceValues values;
    values.major = record.fileVersion[0];
    values.minor = record.fileVersion[1];
    values.revision = record.fileVersion[2];
    int64_t build = 0;
    const std::u16string buildText = GetVersionStringValue(record, "Build Number");
    // A missing or non-numeric build text leaves the build at 0 and a negative one becomes 0, but
    // one above 65535 fails, as it would not fit the uint16_t.
    if (!buildText.empty() && ReadDecimal(buildText, build)) {
        if (build > int64_t(GetMaxBuildNumber()))
            NSFrameworkErrors::ThrowFormatViolation();
        values.build = build < 0 ? 0 : uint16_t(build);
    }
    const uint16_t stageWord = record.fileVersion[3];
    // Word 0 keeps the defaults, release 0; without the first test it would fail to decode and
    // throw.
    if (stageWord != 0 && !DecodeVersionStageWord(stageWord, values.stage, values.stageNumber))
        NSFrameworkErrors::ThrowFormatViolation();
    values.productVersion = GetVersionStringValue(record, "ProductVersion");
    if (values.productVersion.empty())
        values.productVersion = GetVersionStringValue(record, "Product Version");
    return values;
}

TVersionResourceValues ReadVersionResource(const std::filesystem::path& file)
{
    return ReadVersionRecord(ReadRecordFromFile(file));
}

// The outputs are written only after the whole read has succeeded, so on an exception the caller's
// variables keep their values.
std::u16string ReadVersionResource(const std::filesystem::path& file, uint16_t& major, uint16_t& minor,
                                   uint16_t& revision, uint16_t& build, uint32_t& stage, uint32_t& stageNumber)
{
    const TVersionResourceValues values = ReadVersionResource(file);
    major = values.major;
    minor = values.minor;
    revision = values.revision;
    build = values.build;
    stage = values.stage;
    stageNumber = values.stageNumber;
    return values.productVersion;
}

CVersionNumber GetModuleVersionNumber(const std::filesystem::path& file)
{
    const TVersionResourceValues values = ReadVersionResource(file);
    return CVersionNumber(values.major, values.minor, values.revision, values.stage, values.stageNumber, values.build);
}

void GetModuleVersionNumber(TModuleHandle module, CVersionNumber& version)
{
    version = GetModuleVersionNumber(GetModulePath(module));
}

std::filesystem::path GetModulePath(TModuleHandle module)
{
    std::error_code error;
    if (module == nullptr) {
        std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            NSFrameworkErrors::ThrowPlainException();
        return path;
    }
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == 0)
        NSFrameworkErrors::ThrowPlainException();
    // The loader may report a relative name; canonical resolves it against the current directory,
    // follows links and fails if the file is gone.
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        NSFrameworkErrors::ThrowPlainException();
    return path;
}

CVersionNumber GetLoadedModuleVersionNumber(TModuleHandle module)
{
    return GetModuleVersionNumber(GetModulePath(module));
}

// The text counts only when the flag is set; otherwise the result is empty, which
// SpecialBuildKindOfText turns into kBuildKind_Other.
std::u16string ReadSpecialBuildText(const std::filesystem::path& file)
{
    const TVersionRecord record = ReadRecordFromFile(file);
    if ((record.fileFlags & TVersionRecord::kSpecialBuildFlag) == 0)
        return std::u16string();
    return GetVersionStringValue(record, "SpecialBuild");
}

EBuildKind SpecialBuildKindOfText(const std::u16string& text)
{
    if (EqualsIgnoringCase(text, "Debugging"))
        return kBuildKind_Debugging;
    if (EqualsIgnoringCase(text, "Testing"))
        return kBuildKind_Testing;
    if (EqualsIgnoringCase(text, "Deployment"))
        return kBuildKind_Deployment;
    return kBuildKind_Other;
}

EBuildKind GetSpecialBuildKind(const std::filesystem::path& file)
{
    return SpecialBuildKindOfText(ReadSpecialBuildText(file));
}

EBuildKind GetLoadedModuleSpecialBuildKind(TModuleHandle module) { return GetSpecialBuildKind(GetModulePath(module)); }

} // namespace NSTrasko
