#pragma once
// Small helpers of the toolbars: a widget as an item of a toolbar row, and check buttons whose
// icon scales with the button.
#include <cstdint>

#include "libs/tindra/Tindra.h"

namespace NSTindra {
class ICheckButtonView;
}

namespace NSTindraSupport {

// A widget in a toolbar row: not owned, its preferred size, shown.
struct TLayoutItem
{
    NSTindra::ILayoutable* view{nullptr};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t shown{1};
};

// Asks the widget for its preferred size; the library's failure is thrown.
TLayoutItem MakeLayoutItem(NSTindra::ILayoutable& view);

} // namespace NSTindraSupport

namespace NSTavorin {

void MakeCheckButtonIconScaled(NSTindra::ICheckButtonView& view);
// The library's toolbar height for the regular size style, plus 8 pixels; its failure is thrown.
float GetToolbarHeight();

} // namespace NSTavorin
