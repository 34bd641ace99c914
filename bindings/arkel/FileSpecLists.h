// Lists of file handles: their stored form (a version stamp, a one-byte count and file
// references) and the recently used files.
#pragma once

#include "bindings/arkel/ArkelHandles.h"

#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"

#include <cstdint>
#include <vector>

namespace NSArkelSupport {

using TFileSpecList = std::vector<TFileSpecPtr>;

inline constexpr NSTrasko::CVersionNumber kFileSpecListVersion(1, 0);

// More than 255 entries cannot be counted in the stored form: std::length_error.
void WriteFileSpecList(const TFileSpecList& list, NSTrasko::CMedia& media);
// Another major version is XFormatViolation; entries whose files are gone are dropped.
TFileSpecList ReadFileSpecList(NSTrasko::CMedia& media);

// The process-wide list of recent files, newest first, at most eight.
TFileSpecList& GetRecentFileSpecs();
// Puts the file first, dropping its older entry and the oldest beyond eight.
void AddRecentFileSpec(TFileSpecList& list, const TFileSpecPtr& file);
// True when an entry was removed.
bool RemoveMissingRecentFileSpecs(TFileSpecList& list);
// An index past the end is std::out_of_range.
bool RecentFileSpecExists(TFileSpecList& list, uint16_t index);
TFileSpecPtr GetRecentFileSpec(TFileSpecList& list, uint16_t index);

} // namespace NSArkelSupport
