#pragma once
// Opening a file the user named, as every command that opens files does it: the program's Open,
// the files it is handed at launch or dropped on it, and loopctl. One lengthy operation serves all
// of the reading, every format passes the same readability check, and a file that cannot be opened
// is answered with the alert that says what happened.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "bindings/arkel/CRobustFileSpec.h"
#include "framework/TResourceID.h"

class CSoundFileReader;
class CTavorinLengthyOperation;

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

class CTavorinDocument;

// Why a file was not opened, as the alerts of the program's lists say it.
inline const NSTrasko::TResourceID kOpenOutOfMemoryAlert = NSTrasko::AlertResourceID(129, 0);
inline const NSTrasko::TResourceID kOpenDamagedFileAlert = NSTrasko::AlertResourceID(129, 6);   // "Bad Format"
inline const NSTrasko::TResourceID kOpenNotASoundFileAlert = NSTrasko::AlertResourceID(129, 7); // "Unsupported Format"
inline const NSTrasko::TResourceID kOpenReadProblemAlert = NSTrasko::AlertResourceID(129, 8);
inline const NSTrasko::TResourceID kOpenFileLockedAlert = NSTrasko::AlertResourceID(129, 13);
inline const NSTrasko::TResourceID kOpenLinkLoopAlert = NSTrasko::AlertResourceID(129, 14); // "Unable to resolve Alias"
inline const NSTrasko::TResourceID kOpenNotFoundAlert = NSTrasko::AlertResourceID(129, 20);
inline const NSTrasko::TResourceID kOpenFolderAlert = NSTrasko::AlertResourceID(129, 2018);      // "Not a File"
inline const NSTrasko::TResourceID kOpenSpecialFileAlert = NSTrasko::AlertResourceID(129, 2019); // "Not a File"
inline const NSTrasko::TResourceID kOpenNameTooLongAlert = NSTrasko::AlertResourceID(129, 2020); // "Name Too Long"
inline const NSTrasko::TResourceID kOpenAccessDeniedAlert = NSTrasko::AlertResourceID(1997, 4);
inline const NSTrasko::TResourceID kOpenInternalErrorAlert = NSTrasko::AlertResourceID(129, 2300);
// Said, naming the file, before an older loop file cut short in its sound data opens as the sound
// that is left: its slices and settings could not be read.
inline const NSTrasko::TResourceID kOpenCutShortLoopFileAlert = NSTrasko::AlertResourceID(129, 2016);

// A file read into a document, or the reason it was not.
struct TOpenedFile
{
    NSArkelSupport::TFileSpecPtr fFile;          // the file, once found
    std::unique_ptr<NSTrasko::CMedia> fMedia;    // the file's bytes, which the reader reads
    std::unique_ptr<CSoundFileReader> fReader;   // what the file was read with, for its queries
                                                 // (no longer serving the operation)
    std::unique_ptr<CTavorinDocument> fDocument; // null when the file was not opened
    std::optional<NSTrasko::TResourceID> fAlert; // why not; none when the user stopped the reading
};

// A support library that could not be opened is no failure of the file: its exception (see
// NSProgramLibraries::FindLibraryFailure) passes to the caller, which names the library.
TOpenedFile OpenDocumentFile(const NSArkelSupport::CRobustFileSpec& file, const std::u16string& name,
                             CTavorinLengthyOperation& operation);
// The same over bytes the caller has opened; the result takes them over.
TOpenedFile OpenDocumentMedia(std::unique_ptr<NSTrasko::CMedia> media, const std::u16string& name,
                              CTavorinLengthyOperation& operation);

// What a name stands for where no file was found under it.
enum class ENamedObject {
    kNothing,     // nothing, or a file
    kFolder,      // a folder
    kSpecialFile, // a named pipe, a socket or a device
    kTooLong,     // a name, or the whole path, longer than the system takes
    kLinkLoop,    // links that go round in a loop
};

// The alert for a failure to open a file: `recognised` when its bytes were told to be a sound or
// loop file (a format failure after that means a damaged file, before it a file of no kind the
// program reads), `named` what the name stands for when no file was found. None for the user's
// stop.
std::optional<NSTrasko::TResourceID> ChooseOpenFailureAlert(const std::exception* failure, bool recognised,
                                                            ENamedObject named = ENamedObject::kNothing);

} // namespace NSTavorin
