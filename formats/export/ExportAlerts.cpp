/*
 * Turns a caught export failure into one alert. ReportExportFailure has the exception classified,
 * adds the offset for that reason to the first entry of the caller's table and shows the result
 * with the file's name. Failures without an entry of their own take the fallback the table holds
 * for them, a general alert or a rethrow. Apart from the constant tables no state is kept.
 */
#include "formats/export/ExportAlerts.h"

#include "formats/export/ExportErrors.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

constexpr int32_t kAlertList = 129;
// Each offset is added to a table's fUnknown, and 0 is that alert itself: 2110 + 5 gives 2115,
// which is also named kAlertExportWriteProtected, so offsets and named entries have to change
// together.
constexpr int32_t kDiskFullOffset = 1;
constexpr int32_t kLockedOffset = 2;
constexpr int32_t kCannotCreateOffset = 3;
constexpr int32_t kNoPermissionOffset = 4;
constexpr int32_t kWriteProtectedOffset = 5;
constexpr int32_t kInvalidNameOffset = 6;
constexpr int32_t kTooLargeOffset = 7;
constexpr int32_t kFolderInTheWayOffset = 8;
// Tables start 10 entries apart (2110 to 2140), so 9 is the last offset before the next table. The
// second block begins at 40 because 2110 + 40 = 2150 lies past the last table's 2149.
constexpr int32_t kNameTooLongOffset = 9;
// The second block of a table's alerts.
constexpr int32_t kTooLargeForAIFFOffset = 40;
constexpr int32_t kTooLargeForBankOffset = 41;
constexpr int32_t kLinkLeadsNowhereOffset = 42;
constexpr int32_t kNameTakenOffset = 43;
constexpr int32_t kSpecialFileInTheWayOffset = 44;
// 45 on is the companion MIDI file's own alert in the first table.
constexpr int32_t kNoTemporaryNameOffset = 46;

using E = TExportFailureAlerts;

// Only kShowUnknown names the file; the memory and internal alerts take no arguments. With kPassOn
// the original exception leaves through ReportExportFailure.
void ShowFallback(E::EFallback fallback, const TExportFailureAlerts& alerts, const std::u16string& name,
                  const std::exception_ptr& failure)
{
    switch (fallback) {
    case E::kShowUnknown:
        ShowExportAlert(alerts.fUnknown, {name});
        break;
    case E::kShowInternal:
        ShowExportAlert(kAlertInternalError, {});
        break;
    case E::kShowMemory:
        ShowExportAlert(kAlertOutOfMemory, {});
        break;
    case E::kPassOn:
        std::rethrow_exception(failure);
    }
}

// A refused file's alert in a table, by the reason.
int32_t RefusedFileOffset(EExportFailure reason)
{
    switch (reason) {
    case EExportFailure::kTooLarge:
        return kTooLargeOffset;
    case EExportFailure::kFolderInTheWay:
        return kFolderInTheWayOffset;
    case EExportFailure::kNameTooLong:
        return kNameTooLongOffset;
    case EExportFailure::kTooLargeForAIFF:
        return kTooLargeForAIFFOffset;
    case EExportFailure::kTooLargeForBank:
        return kTooLargeForBankOffset;
    case EExportFailure::kLinkLeadsNowhere:
        return kLinkLeadsNowhereOffset;
    case EExportFailure::kSpecialFileInTheWay:
        return kSpecialFileInTheWayOffset;
    case EExportFailure::kReadOnlyFile:
        return kNoPermissionOffset;
    default: // no refused file's reason: the table's alert for an unknown reason
        return 0;
    }
}

// The name a refused file carries.
std::u16string RefusedName(const std::exception_ptr& failure, const std::u16string& name)
{
    // An exception_ptr is read by rethrowing it. The name is returned as a copy, so it outlives
    // the exception; a failure of another type, such as XPermission, keeps the caller's name.
    try {
        std::rethrow_exception(failure);
    } catch (const XExportFileRefused& refused) {
        return refused.GetName().empty() ? name : refused.GetName();
    } catch (...) {
        return name;
    }
}

} // namespace

// The fallbacks stand in the order other out of space, bad_alloc, not a std::exception. A
// bad_alloc shows 2110 with the name here, but 2302 without it under the MIDI table.
const TExportFailureAlerts kSoundExportFailureAlerts{kAlertExportUnknown, E::kShowUnknown, E::kShowUnknown,
                                                     E::kShowUnknown};
const TExportFailureAlerts kMIDIExportFailureAlerts{kAlertExportUnknown, E::kShowUnknown, E::kShowMemory,
                                                    E::kShowInternal};
// The one table with kPassOn: a report made with it rethrows a failure classified as kOther, so
// its caller must expect that.
const TExportFailureAlerts kExportFailureAlerts{kAlertExportUnknown, E::kShowUnknown, E::kShowUnknown, E::kPassOn};
const TExportFailureAlerts kItemFailureAlerts{kAlertItemUnknown, E::kShowInternal, E::kShowMemory, E::kShowInternal};
const TExportFailureAlerts kItemNothingWrittenFailureAlerts{kAlertItemNothingWrittenUnknown, E::kShowInternal,
                                                            E::kShowMemory, E::kShowInternal};
const TExportFailureAlerts kOneFileFailureAlerts{kAlertExportUnknown, E::kShowInternal, E::kShowMemory,
                                                 E::kShowInternal};
const TExportFailureAlerts kProgramSliceFailureAlerts{kAlertProgramSliceUnknown, E::kShowInternal, E::kShowMemory,
                                                      E::kShowInternal};

// An empty list shows the alert without arguments, while a list holding one empty name still
// passes that name on. Failure reports drop the returned button.
uint32_t ShowExportAlert(int32_t entry, const std::vector<std::u16string>& arguments)
{
    const NSTrasko::TResourceID id = NSTrasko::AlertResourceID(kAlertList, entry);
    NSTrasko::IProgramServices& services = NSTrasko::GetProgramServices();
    return arguments.empty() ? services.ShowAlert(id, false) : services.ShowAlertWithArguments(id, arguments);
}

// The failure must not be null, since it is rethrown to be classified.
void ReportExportFailure(const std::exception_ptr& failure, const TExportFailureAlerts& alerts,
                         const std::u16string& name)
{
    const EExportFailure reason = ClassifyExportFailure(failure);
    // There is no default, so a reason added to EExportFailure needs a case here or the user sees
    // no alert for it.
    switch (reason) {
    case EExportFailure::kAbort:
        return;
    case EExportFailure::kOutOfSpaceDisk:
        ShowExportAlert(alerts.fUnknown + kDiskFullOffset, {name});
        return;
    case EExportFailure::kOutOfSpaceOther:
        ShowFallback(alerts.fOtherOutOfSpace, alerts, name, failure);
        return;
    case EExportFailure::kNotReady:
    case EExportFailure::kLocked:
        ShowExportAlert(alerts.fUnknown + kLockedOffset, {name});
        return;
    case EExportFailure::kWriteProtected: // also a refused file on a read-only disk, named so
        ShowExportAlert(alerts.fUnknown + kWriteProtectedOffset, {RefusedName(failure, name)});
        return;
    case EExportFailure::kPermission: // also a refused file this user may not replace, named so
        ShowExportAlert(alerts.fUnknown + kNoPermissionOffset, {RefusedName(failure, name)});
        return;
    case EExportFailure::kCreate:
        ShowExportAlert(alerts.fUnknown + kCannotCreateOffset, {name});
        return;
    case EExportFailure::kInvalidName:
        ShowExportAlert(alerts.fUnknown + kInvalidNameOffset, {name});
        return;
    case EExportFailure::kNameTaken:
        ShowExportAlert(alerts.fUnknown + kNameTakenOffset, {name});
        return;
    case EExportFailure::kNoTemporaryName:
        ShowExportAlert(alerts.fUnknown + kNoTemporaryNameOffset, {name});
        return;
    case EExportFailure::kBadAlloc:
        ShowFallback(alerts.fBadAlloc, alerts, name, failure);
        return;
    case EExportFailure::kOtherStd:
        ShowExportAlert(alerts.fUnknown, {name});
        return;
    case EExportFailure::kOther:
        ShowFallback(alerts.fNotStandard, alerts, name, failure);
        return;
    case EExportFailure::kTooLarge:
    case EExportFailure::kFolderInTheWay:
    case EExportFailure::kNameTooLong:
    case EExportFailure::kTooLargeForAIFF:
    case EExportFailure::kTooLargeForBank:
    case EExportFailure::kLinkLeadsNowhere:
    case EExportFailure::kSpecialFileInTheWay:
    case EExportFailure::kReadOnlyFile:
        // For example, kTooLargeForAIFF under kItemFailureAlerts shows 2140 + 40 = 2180.
        ShowExportAlert(alerts.fUnknown + RefusedFileOffset(reason), {RefusedName(failure, name)});
        return;
    }
}

} // namespace NSTavorin
