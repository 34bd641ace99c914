#pragma once

// Push buttons: kind 96 wraps a kit "BUTTON", kind 97 is a flat button the
// window library draws and this library animates (hover, press, capture).

#include "libs/tindra/Tindra.h"

namespace NSViewPackage {

NSTindra::IPushButtonView* CreatePushButtonGlue(NSSkarv::IView* parent, NSTindra::IPushButtonViewHandler* handler,
                                                const NSTindra::SPushButtonState* state, uint32_t role,
                                                uint32_t sizeStyle, uint32_t kind, const char* name);
NSTindra::SSize GetPushButtonSize(const char16_t* title, const NSTindra::SSize* iconSize, uint32_t sizeStyle,
                                  uint32_t kind);

} // namespace NSViewPackage
