/*
 * Wraps calls to the widget library for toolbars, turning its result codes into exceptions so that
 * callers get plain values.
 */
#include "app/shell/ToolbarHelpers.h"

#include "bindings/codes/TindraFailureCodes.h"
#include "gui/tindra/TindraState.h"

namespace NSTindraSupport {

TLayoutItem MakeLayoutItem(NSTindra::ILayoutable& view)
{
    NSTindra::SLayoutInfo info{};
    if (const uint32_t code = view.GetLayoutInfo(&info); code != NSTindra::kTindraSuccess)
        ThrowTindraResult(code);
    return {&view, info.width, info.height, 1};
}

} // namespace NSTindraSupport

namespace NSTavorin {

void MakeCheckButtonIconScaled(NSTindra::ICheckButtonView& view)
{
    // The state is read, changed in one field and written back whole, so the button's other
    // settings survive.
    NSTindra::SCheckButtonState state = NSTindraSupport::GetCheckButtonState(view);
    state.scaleIcon = 1;
    NSTindraSupport::SetCheckButtonState(view, state);
}

float GetToolbarHeight()
{
    uint32_t height = 0;
    const uint32_t code = NSTindraSupport::Library().GetToolbarHeight(NSTindraSupport::kSizeRegular, &height);
    if (code != NSTindra::kTindraSuccess)
        NSTindraSupport::ThrowTindraResult(code);
    // A library height of 30 gives 38.
    return float(height) + 8.0f;
}

} // namespace NSTavorin
