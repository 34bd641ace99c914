#pragma once

#include "framework/CVersionNumber.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace NSTrasko {

struct TVersionRecord;

enum EBuildKind : uint32_t {
    kBuildKind_Debugging = 55,
    kBuildKind_Testing = 56,
    kBuildKind_Deployment = 57,
    kBuildKind_Other = 58,
};

// A module: an address inside a loaded program or library; null for the
// running program itself.
using TModuleHandle = const void*;

struct TVersionResourceValues
{
    std::u16string productVersion;
    uint16_t major{0};
    uint16_t minor{0};
    uint16_t revision{0};
    uint16_t build{0};
    uint32_t stage{kVersionStage_Release};
    uint32_t stageNumber{0};
};

// Reads the version record stamped into a program file. A missing file is
// XNotFound with object type "file"; a file without a record, a plain exception.
// The bindings offer the same for file-library handles (bindings/arkel/ModuleFiles.h).
TVersionResourceValues ReadVersionResource(const std::filesystem::path& file);
std::u16string ReadVersionResource(const std::filesystem::path& file, uint16_t& major, uint16_t& minor,
                                   uint16_t& revision, uint16_t& build, uint32_t& stage, uint32_t& stageNumber);
// The same from a record already in memory.
TVersionResourceValues ReadVersionRecord(const TVersionRecord& record);

CVersionNumber GetModuleVersionNumber(const std::filesystem::path& file);
void GetModuleVersionNumber(TModuleHandle module, CVersionNumber& version);
// The file the module was loaded from.
std::filesystem::path GetModulePath(TModuleHandle module);
CVersionNumber GetLoadedModuleVersionNumber(TModuleHandle module);

std::u16string ReadSpecialBuildText(const std::filesystem::path& file);
EBuildKind GetSpecialBuildKind(const std::filesystem::path& file);
EBuildKind GetLoadedModuleSpecialBuildKind(TModuleHandle module);
EBuildKind SpecialBuildKindOfText(const std::u16string& text);

bool DecodeVersionStageWord(uint16_t word, uint32_t& stage, uint32_t& stageNumber);
// A string value of the record by its key ("ProductVersion", "Product Version",
// "Build Number", "SpecialBuild"); empty when absent.
std::u16string GetVersionStringValue(const TVersionRecord& record, const std::string& key);
constexpr uint32_t GetMaxBuildNumber() { return 65535; }
// The record stamped into the program this code is linked into.
const TVersionRecord& GetProgramVersionRecord();

} // namespace NSTrasko
