// File, folder and volume references stored in a medium: tag 0xF11E54ED, a byte count and the
// item's native path in UTF-8, all numbers big-endian. Also the folders of "file://" URLs.
#pragma once

#include "bindings/arkel/ArkelHandles.h"

#include "framework/CMedia.h"

#include <cstdint>
#include <string>

namespace NSArkelSupport {

constexpr uint32_t kStoredSpecTag = 0xF11E54ED;

void WriteFileSpec(const NSArkel::IFileSpec* file, NSTrasko::CMedia& media);
void WriteDirSpec(const NSArkel::IDirSpec* directory, NSTrasko::CMedia& media);
// The reference of the volume's root folder.
void WriteVolumeSpec(const NSArkel::IVolumeSpec* volume, NSTrasko::CMedia& media);

// A record without the tag is XFormatViolation after its first four bytes. An item that is gone
// is XNotFound, or an empty handle when allowMissing is set; either way the whole record is
// consumed.
TFileSpecPtr ReadFileSpec(NSTrasko::CMedia& media, bool allowMissing);
TDirSpecPtr ReadDirSpec(NSTrasko::CMedia& media, bool allowMissing);
// The volume that holds the stored folder.
TVolumeSpecPtr ReadVolumeSpec(NSTrasko::CMedia& media, bool allowMissing);

TVolumeSpecPtr GetVolumeOfDirectory(const NSArkel::IDirSpec* directory);

std::string GetFileURL(const NSArkel::IFileSpec* file);
std::string GetDirURL(const NSArkel::IDirSpec* directory);
// A URL that names a file rather than a folder is std::invalid_argument.
TDirSpecPtr GetDirectoryFromURL(const std::string& url);

} // namespace NSArkelSupport
