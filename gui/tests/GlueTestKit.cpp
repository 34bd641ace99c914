/*
 * Fills a test view's bounds with its colour, or with grey while it is disabled; the alpha byte is
 * dropped, so 0xFFFF0000 becomes red 255, green 0, blue 0.
 */
#include "gui/tests/GlueTestKit.h"

#include "gui/glue/SkarvCalls.h"

namespace NSGlueTest {

void CColourView::Draw(NSSkarv::IDrawTools* tools)
{
    NSSkarvUtils::CDeviceContextScope dc(tools);
    const NSTrasko::CRect b = GetBounds();
    const uint32_t argb = IsEnabled() ? fColour : 0xFF808080;
    const gdi::TColorRef colour = gdi::MakeColorRef(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
    gdi::FillSolidRect(dc.GetHandle(), {int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom)}, colour);
}

} // namespace NSGlueTest
