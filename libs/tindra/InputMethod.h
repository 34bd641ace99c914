#pragma once

// Input-method control for kit controls that take typing. This system offers
// no input method to the controls, so there is nothing to remember, close or
// restore: IsIMEEnabled answers false and the other calls do nothing. The
// calls stay where a focus change or a destroyed control asks for them.

#include "platform/controls/NativeControl.h"

namespace NSViewPackage {

struct SIMEStatus
{
    uint32_t conversionMode{0};
    uint32_t sentenceMode{0};
    bool open{false};
};

inline bool IsIMEEnabled() { return false; }
// On WM_KILLFOCUS.
inline void SaveAndCloseIME(NSControls::HWND) {}
// On WM_SETFOCUS.
inline void RestoreIME(NSControls::HWND) {}
// When the control goes.
inline void CloseIMEIfOpen(NSControls::HWND) {}

} // namespace NSViewPackage
