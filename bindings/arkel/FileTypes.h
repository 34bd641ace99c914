// File kinds: names split at their extension, files of a kind and the display names of kinds.
#pragma once

#include "framework/FileKinds.h"

#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSArkelSupport {

// The record, its stored form and the extension lists are the framework's.
using NSTrasko::ExtensionListContains;
using NSTrasko::FileTypesEqual;
using NSTrasko::FileTypesMatch;
using NSTrasko::GetExtensionList;
using NSTrasko::GetFirstExtension;
using NSTrasko::kExtensionSeparator;
using NSTrasko::kMaxExtensionListLength;
using NSTrasko::MakeFileType;
using NSTrasko::ReadFileType;
using NSTrasko::SplitExtensionList;
using NSTrasko::WriteFileType;

// ".tmp", type code 0.
extern const NSArkel::TFileType kTemporaryFileType;

// The file library's split at the last dot, the extension keeping its dot.
void SplitFileNameExtension(const std::u16string& name, std::u16string& base, std::u16string& extension);
bool FileNameHasExtensionOf(const std::u16string& list, const std::u16string& name);
// The file's name without its extension.
std::u16string GetSpecBaseName(const NSArkel::IFileSpec* file);
bool IsFileOfType(const NSArkel::TFileType& type, const NSArkel::IFileSpec* file);

// The display name of the kind of the list's first extension; XNotFound
// "AssocQueryStringByKey failed" for a kind the program does not know.
std::u16string GetDocumentTypeName(const std::u16string& list);
// The display name of an item's kind (a file's from its extension, the framework's
// GetFileKindName); a plain exception when the item is gone.
std::u16string GetShellTypeName(const NSArkel::IFileSpec* file);
std::u16string GetShellTypeName(const NSArkel::IDirSpec* directory);
std::u16string GetShellTypeName(const NSArkel::IVolumeSpec* volume);

} // namespace NSArkelSupport
