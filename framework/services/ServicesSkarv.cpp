/*
 * Holds the process-wide pointer to the window library instance and turns that library's result
 * codes into exceptions. The pointer is atomic, so installing and reading need no lock, but the
 * instance stays the property of whoever installed it and must outlive its use here.
 */
#include "framework/services/ServicesSkarv.h"

#include "framework/services/ServicesSupport.h"

#include "platform/skarv/SkarvTypes.h"

#include "base/EFailureCode.h"

#include <atomic>
#include <vector>

namespace NSTrasko {

namespace {

std::atomic<NSSkarv::ISkarv*> gSkarv{nullptr};

// Narrower failure codes stand before the general one they belong to, and the rows with an object
// type before the plain row for the same failure. The table is static because the caller gets a
// bare pointer into it.
const NSCorvel::CFailureCodeTableRow* SkarvFailureCodeTable()
{
    using namespace NSCorvel;
    static const std::vector<CFailureCodeTableRow> kTable = {
        {kFailureCode_BadAlloc, NSSkarv::kSkarvOutOfMemory},
        {kFailureCode_LogicError_InvalidArgument, NSSkarv::kSkarvInvalidArgument},
        {kFailureCode_LogicError_InvariantCorrupt, NSSkarv::kSkarvInvariantCorrupt},
        {kFailureCode_LogicError_IllegalCallSequence, NSSkarv::kSkarvIllegalCallSequence},
        {kFailureCode_LogicError, NSSkarv::kSkarvLogicError},
        {kFailureCode_RuntimeError_FormatViolation, NSSkarv::kSkarvFormatViolation},
        {kFailureCode_RuntimeError_UnsupportedFormat, "interface", NSSkarv::kSkarvUnsupportedInterface},
        {kFailureCode_RuntimeError_UnsupportedFormat, "api", NSSkarv::kSkarvUnsupportedApi},
        {kFailureCode_RuntimeError_UnsupportedFormat, NSSkarv::kSkarvUnsupportedFormat},
        {kFailureCode_RuntimeError, NSSkarv::kSkarvRuntimeError},
        {kFailureCodeTableEnd, NSSkarv::kSkarvSuccess},
    };
    return kTable.data();
}

} // namespace

NSSkarv::ISkarv* InstallServicesSkarv(NSSkarv::ISkarv* skarv) { return gSkarv.exchange(skarv); }

NSSkarv::ISkarv* FindServicesSkarv() { return gSkarv.load(); }

NSSkarv::ISkarv& GetServicesSkarv()
{
    NSSkarv::ISkarv* skarv = gSkarv.load();
    if (!skarv)
        ThrowEmpty<NSCorvel::XNotReady>("interface");
    return *skarv;
}

// Success has to return first, since the code is otherwise handed to ThrowFailureCode as a
// failure.
void ThrowIfSkarvFailure(uint32_t code)
{
    if (code == NSSkarv::kSkarvSuccess)
        return;
    NSCorvel::ThrowFailureCode(code, {NSSkarv::kSkarvTunnelFirst, 0xFFFFFFFFu}, SkarvFailureCodeTable(),
                               NSCorvel::CSourceLocation());
}

} // namespace NSTrasko
