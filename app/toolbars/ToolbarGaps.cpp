/*
 * Hands out shared pad layoutables, each a function-local static built on the first call and
 * returned by reference, so callers must not delete them.
 */
#include "app/toolbars/ToolbarGaps.h"

#include "gui/glue/StaticLayoutables.h"

namespace NSTavorin {

NSTindra::ILayoutable& GetFourPixelGap()
{
    static NSTindraUtils::CPadLayoutable gap(4, 0);
    return gap;
}

NSTindra::ILayoutable& GetEffectFourPixelGap()
{
    static NSTindraUtils::CPadLayoutable gap(4, 0);
    return gap;
}

NSTindra::ILayoutable& GetTwoPixelGap()
{
    static NSTindraUtils::CPadLayoutable gap(2, 0);
    return gap;
}

} // namespace NSTavorin
