/*
 * Builds key specifications and tests modifier words from masks that the window library supplies
 * for a modifier id. The masks are asked for on each call, and a failing call throws.
 */
#include "gui/glue/InputEvents.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

uint32_t GetModifierMask(ISkarv* skarv, uint32_t modifierId)
{
    uint32_t mask = 0;
    CheckSkarvResult(skarv->GetModifierMask(&modifierId, &mask));
    return mask;
}

TKeySpec MakeKeySpec(ISkarv* skarv, char16_t key, uint32_t modifierId)
{
    TKeySpec spec{};
    spec.fMask = GetModifierMask(skarv, modifierId);
    spec.fText[0] = key;
    return spec;
}

bool IsModifierPressed(uint32_t modifierWord, uint32_t modifierId)
{
    return modifierWord == GetModifierMask(GetSkarv(), modifierId);
}

} // namespace NSSkarvUtils
