#include "engine/WorkStop.h"

namespace NSEngine {

CWorkStop::CWorkStop(std::function<bool()> ask) : fAsk(std::move(ask)), fOwner(std::this_thread::get_id()) {}

bool CWorkStop::Check()
{
    if (!IsStopped() && std::this_thread::get_id() == fOwner && fAsk())
        fStopped.store(true, std::memory_order_relaxed);
    return IsStopped();
}

} // namespace NSEngine
