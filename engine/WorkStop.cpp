/*
 * Latches the owner's wish to stop in one atomic flag: the constructing thread asks for it, other
 * threads just read it, and nothing here clears it.
 */
#include "engine/WorkStop.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSEngine {

CWorkStop::CWorkStop(std::function<bool()> ask, std::function<bool()> commit)
    : fAsk(std::move(ask)), fCommit(std::move(commit)), fOwner(std::this_thread::get_id())
{}

bool CWorkStop::Check()
{
    if (!IsStopped() && std::this_thread::get_id() == fOwner && fAsk())
        fStopped.store(true, std::memory_order_relaxed);
    return IsStopped();
}

void CWorkStop::EndIfStopped()
{
    if (Check())
        NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
}

bool CWorkStop::Commit()
{
    if (!fCommit)
        return !Check();
    // After an earlier stop fCommit is not called; its refusal is latched like any other stop.
    if (!IsStopped() && std::this_thread::get_id() == fOwner && !fCommit())
        fStopped.store(true, std::memory_order_relaxed);
    return !IsStopped();
}

} // namespace NSEngine
