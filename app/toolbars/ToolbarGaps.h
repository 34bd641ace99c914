#pragma once
// The gaps between the items of a toolbar row, one object each for the whole run: four pixels
// after a separator, four between an effect's value text and its next heading, two between a
// knob and its value text.
#include "libs/tindra/Tindra.h"

namespace NSTavorin {

NSTindra::ILayoutable& GetFourPixelGap();
NSTindra::ILayoutable& GetEffectFourPixelGap();
NSTindra::ILayoutable& GetTwoPixelGap();

} // namespace NSTavorin
