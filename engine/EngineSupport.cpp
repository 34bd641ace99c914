#include "engine/EngineSupport.h"

namespace NSEngine {

void ThrowFormatViolation()
{
    throw std::runtime_error("");
}

} // namespace NSEngine
