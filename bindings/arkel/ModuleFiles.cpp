/*
 * Answers version and build questions about a file-library handle by turning it into a native path
 * and calling the path overload of the same name. GetModuleFileSpec goes the other way, from a
 * loaded module's path to a handle.
 */
#include "bindings/arkel/ModuleFiles.h"

#include "base/TextConversion.h"

namespace NSTrasko {

namespace {

std::filesystem::path PathOf(const NSArkel::IFileSpec* file)
{
    return std::filesystem::path(NSTextPackage::UnicodeToPath(NSArkelSupport::GetWinPathOfFile(file)));
}

} // namespace

std::u16string ReadVersionResource(const NSArkel::IFileSpec* file, uint16_t& major, uint16_t& minor, uint16_t& revision,
                                   uint16_t& build, uint32_t& stage, uint32_t& stageNumber)
{
    // PathOf's result picks the path overload, so this does not call itself; the numbers come back
    // through the caller's references.
    return ReadVersionResource(PathOf(file), major, minor, revision, build, stage, stageNumber);
}

CVersionNumber GetModuleVersionNumber(const NSArkel::IFileSpec* file) { return GetModuleVersionNumber(PathOf(file)); }

std::u16string ReadSpecialBuildText(const NSArkel::IFileSpec* file) { return ReadSpecialBuildText(PathOf(file)); }

EBuildKind GetSpecialBuildKind(const NSArkel::IFileSpec* file) { return GetSpecialBuildKind(PathOf(file)); }

NSArkelSupport::TFileSpecPtr GetModuleFileSpec(TModuleHandle module)
{
    return NSArkelSupport::CreateFileSpecFromWinPath(NSTextPackage::PathToUnicode(GetModulePath(module).string()));
}

} // namespace NSTrasko
