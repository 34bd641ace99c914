#pragma once

// Toolbars: the toolbar view (a strip with the classic rebar background and
// side margins), the two-pixel dividers between stacked toolbars, and the
// manager that stacks rows of toolbars and flows their widgets into lines.

#include <cstdint>
#include <vector>

#include "libs/tindra/Tindra.h"

namespace NSViewPackage {

NSTindra::IToolbarView* CreateToolbarGlue(NSSkarv::IView* parent, const NSTindra::SToolbarViewState* state,
                                          uint32_t sizeStyle, const char* name);
NSTindra::IToolbarManager* CreateToolbarManagerGlue(NSSkarv::IView* parent, uint32_t sizeStyle);

// Places the records (layout answers carrying their places' width and height) in lines of the width; answers the line count and one rectangle per record.
uint32_t FlowItems(int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t lineHeight,
                   const std::vector<NSTindra::SLayoutInfo>& records, std::vector<NSSkarv::TIntRect>& placed);

} // namespace NSViewPackage
