#pragma once
// The export's questions and failure alerts (alert list 129). A failure table names the alerts
// for an unknown reason, a full disk, a locked file, a file that cannot be created, a missing
// permission, a read-only disk, a name the name rules refuse, a WAV file larger than it holds,
// a folder in the file's place and a path too long; 40 entries on, an AIFF file or a SoundFont bank
// larger than it holds, a link that leads nowhere, a name another program took meanwhile and a
// named pipe, a socket or a device in the file's place, and (46 on) no free name for the file's
// temporary; and what the rarer failures show.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace NSTavorin {

enum EExportAlert : int32_t {
    kAlertExportUnknown = 2110,
    kAlertExportWriteProtected = 2115,
    kAlertExportFolderInTheWay = 2118,
    kAlertExportNameTooLong = 2119,
    kAlertProgramSliceUnknown = 2120,
    kAlertCompanionMIDINameTaken = 2155, // the sound files written, the MIDI file's name taken meanwhile
    kAlertItemNothingWrittenUnknown = 2130,
    kAlertItemUnknown = 2140,
    kAlertReplaceFile = 2200,
    kAlertReplaceMIDIFile = 2201,
    kAlertReplaceOneFile = 2203,
    kAlertTooManySlices = 2204,
    kAlertTooManyMIDINotes = 2205,
    kAlertReplaceChosenFile = 2206, // the chosen file and the folder it is in
    kAlertReplaceLinkedFile = 2207, // the chosen name, a link, and the file it leads to
    kAlertInternalError = 2300,
    kAlertOutOfMemory = 2302,
};

// Answers of an alert, counted from its last button.
enum EAlertAnswer : uint32_t {
    kAnswerLastButton = 33,
    kAnswerSecondLastButton = 34,
    kAnswerThirdLastButton = 35,
};

struct TExportFailureAlerts
{
    enum EFallback {
        kShowUnknown,  // the table's own "reason unknown" alert, naming the file
        kShowInternal, // 2300 without a file name
        kShowMemory,   // 2302 without a file name
        kPassOn,       // rethrown to the caller
    };
    int32_t fUnknown; // then full disk, locked, cannot create, no permission, read-only, invalid name,
                      // too large for WAV, a folder in the way and a name too long, in order; 40 on,
                      // too large for AIFF, too large for a bank, a link that leads nowhere and a
                      // name taken meanwhile and a named pipe, a socket or a device in the way; 46 on,
                      // no name free for the temporary
    EFallback fOtherOutOfSpace;
    EFallback fBadAlloc;
    EFallback fNotStandard;
};

extern const TExportFailureAlerts kSoundExportFailureAlerts;        // around a whole sound export
extern const TExportFailureAlerts kMIDIExportFailureAlerts;         // around a MIDI file
extern const TExportFailureAlerts kExportFailureAlerts;             // around the whole export
extern const TExportFailureAlerts kItemFailureAlerts;               // the slices of a WAV or AIFF export
extern const TExportFailureAlerts kItemNothingWrittenFailureAlerts; // the same, before any slice is in place
extern const TExportFailureAlerts kOneFileFailureAlerts;            // a WAV or AIFF export of the loop as one file
extern const TExportFailureAlerts kProgramSliceFailureAlerts;       // the WAV files of a program

// Shows the table's alert for the failure (none for a stop), naming the file by `name` (or by the
// name a refused file carries).
void ReportExportFailure(const std::exception_ptr& failure, const TExportFailureAlerts& alerts,
                         const std::u16string& name);

// An alert of list 129 with texts for ^0, ^1, ...; answers the button.
uint32_t ShowExportAlert(int32_t entry, const std::vector<std::u16string>& arguments);

} // namespace NSTavorin
