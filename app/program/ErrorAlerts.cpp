/*
 * Maps an exception to an alert number or a start-up message by testing its class and, for some
 * classes, the object it concerns. A library failure is tried first, since its alert carries its
 * own words, and the numbered alerts follow. Failures while an alert is being shown are swallowed,
 * so reporting an error raises no new one.
 */
#include "app/program/ErrorAlerts.h"

#include "app/shell/ResourceIDs.h"

#include "gui/glue/Alerts.h"

#include "base/CExceptionBodyRef.h"
#include "base/CallScopes.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "framework/services/ProgramLibraries.h"

#include <new>
#include <stdexcept>

namespace NSTavorin {

using namespace NSCorvel;

namespace {

bool HasTarget(const std::exception& exception, const char* objectType)
{
    return IsTargetObjectType(GetBodyOfException(&exception), objectType);
}

// The cast also matches derived classes, so the order of the tests below matters: a base class
// moved up would take the failures of its derived ones.
template <class T>
bool Is(const std::exception& exception)
{
    return dynamic_cast<const T*>(&exception) != nullptr;
}

} // namespace

std::optional<int32_t> ChooseErrorAlert(const std::exception* exception)
{
    if (!exception)
        return 2300;
    const std::exception& e = *exception;
    if (Is<XAbort>(e) || Is<XSilentAbort>(e))
        return std::nullopt;
    if (Is<XVersionTooNew>(e))
        return 7;
    // The same class can lead to different alerts: a missing "audio_driver" gives 1110, anything
    // else not found gives 20.
    if (Is<XNotFound>(e))
        return HasTarget(e, "audio_driver") ? 1110 : 20;
    if (Is<XResolve>(e))
        return 14;
    if (Is<XLocked>(e))
        return 13;
    if (Is<XNotReady>(e))
        return HasTarget(e, "audio_driver") ? 1110 : 2300;
    if (Is<XCreate>(e))
        return 10;
    if (Is<XOpen>(e)) {
        if (HasTarget(e, "audio_driver"))
            return 1110;
        return HasTarget(e, "help_window") ? 22 : 2300;
    }
    if (Is<XFormatViolation>(e))
        return 6;
    if (Is<XWrite>(e))
        return 9;
    if (Is<XRead>(e))
        return 8;
    if (Is<XOutOfSpace>(e))
        return HasTarget(e, "disk") ? 3 : 2300;
    if (Is<XUnsupportedFormat>(e))
        return 7;
    if (Is<XIllegalCallSequence>(e) || Is<XInvariantCorrupt>(e))
        return 2300;
    // Tested after the program's own classes, so that one derived from std::runtime_error would
    // already have been given its more exact alert.
    if (Is<std::runtime_error>(e))
        return HasTarget(e, "undo_step") ? 2306 : 2300;
    // Zero is a real alert entry, unlike the empty optional of the aborts; callers must test the
    // optional, not its number.
    if (Is<std::bad_alloc>(e))
        return 0;
    return 2300;
}

bool ShowLibraryFailureAlert(const std::exception* exception)
{
    const std::optional<NSProgramLibraries::TLibraryFailure> failure =
        NSProgramLibraries::FindLibraryFailure(exception);
    if (!failure)
        return false;
    try {
        const std::u16string words = NSTextPackage::UTF8ToUnicode(failure->fWords);
        const std::u16string reason = NSTextPackage::UTF8ToUnicode(failure->fReason);
        // Without a reason the words move from the title to the message, so the alert's text is
        // not left blank.
        if (reason.empty())
            NSSkarvUtils::RunAlert(u"[STOP]^0[OK]", {words}, false);
        else
            NSSkarvUtils::RunAlert(u"[STOP][^0]^1[OK]", {words, reason}, false);
    } catch (...) {}
    // True even when showing the alert failed: the result says the failure was recognised, and
    // ShowErrorAlert then adds no second alert.
    return true;
}

void ShowErrorAlert(const std::exception* exception)
{
    if (ShowLibraryFailureAlert(exception))
        return;
    try {
        CCallScope scope("ShowErrorAlert");
        const std::optional<int32_t> alert = ChooseErrorAlert(exception);
        if (!alert)
            return;
        // Alert 1110 names the device as ^0; an empty text stands in when the failure does not
        // carry one, so that no raw placeholder is shown.
        NSSkarvUtils::ShowAlertWithArgument(AppAlert(*alert), u"");
    } catch (...) {}
}

TFatalMessage ChooseFatalMessage(const std::exception* exception)
{
    static const char* const kUnexpected = "Tavorin cannot run because of an unexpected error.";
    if (exception && (Is<XSilentAbort>(*exception) || Is<XAbort>(*exception)))
        return {};
    // Class and target must both match; an unsupported format of another kind gets the general
    // message, as does a null exception.
    if (exception && Is<XUnsupportedFormat>(*exception) &&
        (HasTarget(*exception, "interface") || HasTarget(*exception, "api")))
        return {"Tavorin requires Windows XP in order to run.", "Please upgrade your operating system."};
    return {kUnexpected, ""};
}

} // namespace NSTavorin
