#pragma once

// The library's alert window: icon, title, message and up to three buttons.

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CAlertWindow final : public CSmallWindow
{
public:
    // buttons: 1..3; the answer is the button pressed, 1 = the alert's button 1.
    CAlertWindow(const NSSkarv::TAlertSpec& spec, uint32_t buttons) : fSpec(spec), fButtons(buttons) {}

    static constexpr int32_t kWidth = 440;
    static constexpr int32_t kHeight = 150;

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

private:
    NSSkarv::TIntRect ButtonRect(uint32_t index) const; // index 0 = button 1, rightmost
    const char16_t* Label(uint32_t index) const;

    NSSkarv::TAlertSpec fSpec;
    uint32_t fButtons;
};

} // namespace NSSkarvImpl
