#include "engine/EngineSupport.h"

#include "framework/FrameworkErrors.h"

namespace NSEngine {

void ThrowFormatViolation() { NSTrasko::NSFrameworkErrors::ThrowFormatViolation(); }

} // namespace NSEngine
