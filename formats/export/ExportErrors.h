#pragma once
// How the export's own failures are thrown, and how a failure caught in an export is sorted
// for its alert.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace NSArkelSupport {
class CRobustFileSpec;
class CSafeFileBatch;
} // namespace NSArkelSupport

namespace NSTavorin {

// XAbort "user pressed stop": the user stopped the lengthy operation.
[[noreturn]] void ThrowUserStop();
// XAbort with the message.
[[noreturn]] void ThrowExportAbort(const char* message);

enum class EExportFailure {
    kAbort,           // stop button, Cancel in a question: no alert
    kOutOfSpaceDisk,  // XOutOfSpace naming the object type "disk"
    kOutOfSpaceOther, // XOutOfSpace naming anything else
    kNotReady,
    kLocked,         // XLocked naming anything but the disk
    kWriteProtected, // XLocked naming the object type "disk": a read-only disk
    kPermission,     // XPermission
    kCreate,
    kInvalidName, // XCreate naming the object type "name": a new file's name the name rules refuse
    kBadAlloc,
    kOtherStd, // any other std::exception
    kOther,    // not a std::exception
    // XExportFileRefused: a file of the export that cannot be written where and as it is named.
    kFolderInTheWay, // a folder has the file's name
    kNameTooLong,    // the name, or the path with it, is longer than the system takes
    kTooLarge,       // the sound data would take a WAV file past the 4 GiB it holds
    // Further reasons, each with an alert of its own in a second block of a table's alerts.
    kTooLargeForAIFF,     // the sound data would take an AIFF file past the 2 GiB it holds
    kTooLargeForBank,     // the samples would take a SoundFont bank past the 4 GiB it holds
    kLinkLeadsNowhere,    // a symbolic link in the file's place leads into a missing folder or round a loop
    kNameTaken,           // XCreate naming the object type "file": another program took a new name meanwhile
    kSpecialFileInTheWay, // a named pipe, a socket or a device has the file's name (or a link there leads to one)
    kReadOnlyFile,        // a file there that no one may write: told as a permission the user lacks
    kNoTemporaryName,     // XCreate naming the object type "temporary": every name the file's temporary could
                          // take in its folder is taken
};

EExportFailure ClassifyExportFailure(const std::exception_ptr& failure);

// The name a failure of the batch's files speaks of: for kNameTaken, the name another program made
// meanwhile where the batch knows it; otherwise `name`.
std::u16string NameOfBatchFailure(const std::exception_ptr& failure, const NSArkelSupport::CSafeFileBatch& batch,
                                  const std::u16string& name);

// A file of the export refused before it is written (or asked about), with the reason and the
// file's name, which the alert names.
class XExportFileRefused : public std::runtime_error
{
public:
    XExportFileRefused(EExportFailure reason, std::u16string name);
    EExportFailure GetReason() const { return fReason; }
    const std::u16string& GetName() const { return fName; }

private:
    EExportFailure fReason;
    std::u16string fName;
};

// Where the file would be saved, through a symbolic link where it leads: a link that leads nowhere
// throws XExportFileRefused (kLinkLeadsNowhere), one another user put in a folder with the sticky
// bit (NSSavePlaces::MayFollowLink), at the name or anywhere on the way to its folder, kPermission;
// a name, or the
// save's temporary name beside it, longer than the system takes, or either with its folder's path,
// throws kNameTooLong.
void CheckExportFileName(const NSArkelSupport::CRobustFileSpec& file);
// The file a save of `file` writes: the file itself, or the place a symbolic link of its name
// leads to (XExportFileRefused kLinkLeadsNowhere or kPermission as above).
NSArkelSupport::CRobustFileSpec GetSavePlace(const NSArkelSupport::CRobustFileSpec& file);
// What holds the file's name (links followed) cannot be replaced by it: a folder throws
// XExportFileRefused (kFolderInTheWay), a named pipe, a socket or a device kSpecialFileInTheWay, a
// file no one may write (which the file library will not replace) kReadOnlyFile.
void CheckNothingInTheWay(const NSArkelSupport::CRobustFileSpec& file);
// Both, for the file the user chose, about to be written or asked about, where this user may not
// replace the file its link leads to (NSSavePlaces::MayReplaceEntryAt) with the reason found: on a
// read-only disk kWriteProtected (before kReadOnlyFile), else kPermission.
void CheckExportFilePlace(const NSArkelSupport::CRobustFileSpec& file);
// The same for a file whose name the export made (an item, a program's sample, the companion MIDI
// file), about to be written or asked about: it is written in its folder under that name, never
// through a link: a folder itself, a named pipe, a socket or a device itself, or a file no one may
// write is in the way (a link there is replaced, whatever it leads to); a file or a link on a
// read-only disk is kWriteProtected; an entry this user may not replace (another user's in a folder
// with the sticky bit, or a file the user may not write), or a folder reached through another
// user's link in a folder with the sticky bit, is kPermission.
void CheckMadeFilePlace(const NSArkelSupport::CRobustFileSpec& file);
// A file or a symbolic link (whatever it leads to, or nowhere) has the made name: it is the file in
// the way, which a replacement replaces.
bool IsMadeFileInTheWay(const NSArkelSupport::CRobustFileSpec& file);

// The most bytes of sound data an exported AIFF file, or a RIFF file (WAV, SoundFont), holds, its
// headers left room.
constexpr uint64_t kMaxAIFFSoundBytes = (uint64_t{1} << 31) - 1 - 65536;
constexpr uint64_t kMaxRIFFSoundBytes = (uint64_t{1} << 32) - 1 - 65536;
// Throws XExportFileRefused (kTooLargeForAIFF, or kTooLarge for WAV) when that many bytes of sound
// data would take the file `name` past its format's size.
void CheckSoundFileSize(bool aiff, uint64_t soundBytes, const std::u16string& name);
// The same for the sample data of a SoundFont bank (kTooLargeForBank).
void CheckSoundFontBankSize(uint64_t soundBytes, const std::u16string& name);

} // namespace NSTavorin
