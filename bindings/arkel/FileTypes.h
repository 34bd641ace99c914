// File kinds: the file-type record, its stored form, extension lists and names split at their
// extension.
#pragma once

#include "framework/CMedia.h"

#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSArkelSupport {

// Extension lists hold at most this many characters; longer ones are cut.
constexpr size_t kMaxExtensionListLength = 1024;
constexpr char16_t kExtensionSeparator = u';';

// ".tmp", type code 0.
extern const NSArkel::TFileType kTemporaryFileType;

NSArkel::TFileType MakeFileType(const std::u16string& extensions, uint32_t typeCode);
// An empty text, the extension list as a text, then the type code, big-endian.
void WriteFileType(const NSArkel::TFileType& type, NSTrasko::CMedia& media);
NSArkel::TFileType ReadFileType(NSTrasko::CMedia& media);
// The same code and the same extension list.
bool FileTypesEqual(const NSArkel::TFileType& a, const NSArkel::TFileType& b);

std::u16string GetExtensionList(const NSArkel::TFileType& type);
// The list up to its first separator, or the whole list.
std::u16string GetFirstExtension(const std::u16string& list);
// The entries in order. A list that starts with a separator has none; two separators in a row
// end the walk; a separator at the very end gives one last empty entry.
std::vector<std::u16string> SplitExtensionList(const std::u16string& list);
// Compared ignoring case and width; the dot counts.
bool ExtensionListContains(const std::u16string& list, const std::u16string& extension);
// Equal non-zero type codes, or an extension of b's list in a's.
bool FileTypesMatch(const NSArkel::TFileType& a, const NSArkel::TFileType& b);

// The file library's split at the last dot, the extension keeping its dot.
void SplitFileNameExtension(const std::u16string& name, std::u16string& base, std::u16string& extension);
bool FileNameHasExtensionOf(const std::u16string& list, const std::u16string& name);
// The file's name without its extension.
std::u16string GetSpecBaseName(const NSArkel::IFileSpec* file);
bool IsFileOfType(const NSArkel::TFileType& type, const NSArkel::IFileSpec* file);

// The display name of the kind of the list's first extension; XNotFound
// "AssocQueryStringByKey failed" for a kind the program does not know.
std::u16string GetDocumentTypeName(const std::u16string& list);
// The display name of an item's kind; a plain exception when the item is gone.
std::u16string GetShellTypeName(const NSArkel::IFileSpec* file);
std::u16string GetShellTypeName(const NSArkel::IDirSpec* directory);
std::u16string GetShellTypeName(const NSArkel::IVolumeSpec* volume);

} // namespace NSArkelSupport
