/*
 * Stores lists of file handles on a medium and reads them back, and serves the list of recent
 * files. The stored form is a version, a one-byte count and then one record per file, so reading
 * must follow the same order. The recent-file functions work on the list passed in, leaving its
 * order and limit to the framework.
 */
#include "bindings/arkel/FileSpecLists.h"

#include "bindings/arkel/StoredFileSpecs.h"

#include "framework/extras/CABCDocument.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>

namespace NSArkelSupport {

namespace {

constexpr size_t kMaxStoredEntries = 255;

const TFileSpecPtr& EntryAt(TFileSpecList& list, uint16_t index)
{
    if (index >= list.size())
        NSCorvel::ThrowWithObjectType(std::out_of_range("invalid vector<T> subscript"));
    return list[index];
}

} // namespace

void WriteFileSpecList(const TFileSpecList& list, NSTrasko::CMedia& media)
{
    // Checked before the first write, so a refusal leaves the medium untouched. Without it, 256
    // entries would be stored as a count of 0.
    if (list.size() > kMaxStoredEntries)
        NSCorvel::ThrowWithObjectType(std::length_error(""));
    kFileSpecListVersion.WriteTo(media);
    media.WriteUInt8(uint8_t(list.size()));
    for (const TFileSpecPtr& file : list)
        WriteFileSpec(file.get(), media);
}

TFileSpecList ReadFileSpecList(NSTrasko::CMedia& media)
{
    const NSTrasko::CVersionNumber version(media);
    // Only the major number must match: a list stamped 1.3 is read, one stamped 2.0 is refused.
    if (!version.HasSameMajor(kFileSpecListVersion))
        NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(""));
    const uint8_t count = media.ReadUInt8();
    TFileSpecList list;
    for (uint8_t i = 0; i < count; ++i) {
        try {
            list.push_back(ReadFileSpec(media, false));
        } catch (const NSCorvel::XNotFound&) {
            // The file is gone; its record was read whole, so the next one follows.
        }
    }
    return list;
}

TFileSpecList& GetRecentFileSpecs() { return NSTrasko::GetRecentDocumentFiles(); }

void AddRecentFileSpec(TFileSpecList& list, const TFileSpecPtr& file) { NSTrasko::AddRecentDocumentFile(list, file); }

// Later entries move down when one is removed, so an index taken before this call may then name
// another file.
bool RemoveMissingRecentFileSpecs(TFileSpecList& list)
{
    return std::erase_if(list, [](const TFileSpecPtr& file) { return !FileInfoAvailable(file.get()); }) != 0;
}

bool RecentFileSpecExists(TFileSpecList& list, uint16_t index) { return FileInfoAvailable(EntryAt(list, index).get()); }

TFileSpecPtr GetRecentFileSpec(TFileSpecList& list, uint16_t index) { return EntryAt(list, index); }

} // namespace NSArkelSupport
