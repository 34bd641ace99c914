// Build information of program files named by file-library handles.
#pragma once

#include "bindings/arkel/ArkelHandles.h"

#include "framework/BuildInfo.h"

#include <string>

namespace NSTrasko {

// As the path forms of framework/BuildInfo.h, for the file behind the handle.
std::u16string ReadVersionResource(const NSArkel::IFileSpec* file, uint16_t& major, uint16_t& minor, uint16_t& revision,
                                   uint16_t& build, uint32_t& stage, uint32_t& stageNumber);
CVersionNumber GetModuleVersionNumber(const NSArkel::IFileSpec* file);
std::u16string ReadSpecialBuildText(const NSArkel::IFileSpec* file);
EBuildKind GetSpecialBuildKind(const NSArkel::IFileSpec* file);
// The file the module was loaded from (null for the running program).
NSArkelSupport::TFileSpecPtr GetModuleFileSpec(TModuleHandle module);

} // namespace NSTrasko
