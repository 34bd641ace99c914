#pragma once
// The two barriers around every call-back the program gives the window library: nothing thrown
// in the program ever crosses into the library.
#include "bindings/codes/SkarvFailureCodes.h"

#include "base/CallScopes.h"
#include "platform/skarv/SkarvTypes.h"

#include <cstdint>

namespace NSSkarvGlue {

// Runs the call in a call scope; an exception becomes the library code of the exception.
template <class TCall>
uint32_t CallWithCodeBarrier(TCall&& call)
{
    try {
        NSCorvel::CEntryScope scope;
        try {
            call();
        } catch (...) {
            return SkarvResultFromCurrentException();
        }
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return SkarvResultFromCurrentException();
    }
}

// Runs the call in a call scope; an exception goes to the installed exception responder (after
// beforeReport) and the library is told 12000.
template <class TCall, class TBeforeReport>
uint32_t CallWithReportBarrier(TCall&& call, TBeforeReport&& beforeReport)
{
    try {
        NSCorvel::CEntryScope scope;
        try {
            call();
        } catch (...) {
            beforeReport();
            NSCorvel::RespondToCurrentException();
        }
    } catch (...) {
        // Only entering the scope can get here: nothing ran and nothing is left to report to.
    }
    return NSSkarv::kSkarvSuccess;
}

template <class TCall>
uint32_t CallWithReportBarrier(TCall&& call)
{
    return CallWithReportBarrier(call, [] {});
}

} // namespace NSSkarvGlue
