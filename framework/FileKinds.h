// File kinds: the file-type record, its stored form, extension lists and the display name of a
// kind. The file library's binding and the platform services share these.
#pragma once

#include "framework/CMedia.h"

#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {

// Extension lists hold at most this many characters; longer ones are cut.
constexpr size_t kMaxExtensionListLength = 1024;
constexpr char16_t kExtensionSeparator = u';';

NSArkel::TFileType MakeFileType(const std::u16string& extensions, uint32_t typeCode);
std::u16string GetExtensionList(const NSArkel::TFileType& type);
// An empty text, the extension list as a text, then the type code, big-endian. Reading drops the
// first text and cuts a longer list as the record does.
void WriteFileType(const NSArkel::TFileType& type, CMedia& media);
NSArkel::TFileType ReadFileType(CMedia& media);
// The same code and the same extension list.
bool FileTypesEqual(const NSArkel::TFileType& a, const NSArkel::TFileType& b);

// The list up to its first separator, or the whole list.
std::u16string GetFirstExtension(const std::u16string& list);
// The entries in order. A list that starts with a separator has none; two separators in a row
// end the walk; a separator at the very end gives one last empty entry.
std::vector<std::u16string> SplitExtensionList(const std::u16string& list);
// Compared ignoring case and width; the dot counts.
bool ExtensionListContains(const std::u16string& list, const std::u16string& extension);
// Equal non-zero type codes, or an extension of b's list in a's.
bool FileTypesMatch(const NSArkel::TFileType& a, const NSArkel::TFileType& b);

// The display name of a kind the program knows by one of its extensions (with the dot), or null.
const char16_t* FindFileKindName(const std::u16string& extension);
// The display name of a file's kind from its extension as the file library splits a name (with
// the dot, empty for none): the known kind's name, else the extension in capitals and " file",
// else "File".
std::u16string GetFileKindName(const std::u16string& extension);

} // namespace NSTrasko
