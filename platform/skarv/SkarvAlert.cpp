#include "platform/skarv/SkarvAlert.h"

#include <algorithm>

#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvRegion.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

TIntRect CAlertWindow::ButtonRect(uint32_t index) const
{
    const int32_t right = kWidth - 12 - int32_t(index) * 96;
    return {right - 88, kHeight - 36, right, kHeight - 12};
}

const char16_t* CAlertWindow::Label(uint32_t index) const
{
    return index == 0 ? fSpec.fButton1 : index == 1 ? fSpec.fButton2 : fSpec.fButton3;
}

void CAlertWindow::Paint(const PixelSurface& s)
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    FrameRect(s, {0, 0, s.width, s.height}, kColorShadow);
    static const uint32_t kIconColors[] = {kColorFace, 0xFFC00000, 0xFF2060C0, 0xFFE0A000};
    const uint32_t icon =
        fSpec.fIcon >= kAlertIconNone && fSpec.fIcon <= kAlertIconWarn ? fSpec.fIcon - kAlertIconNone : 0;
    if (icon)
        FillRect(s, {16, 16, 48, 48}, kIconColors[icon]);
    DrawText(s, 64, 14, FromBuffer(fSpec.fTitle, 1024), kColorText, kWidth - 76);
    // The message wraps by characters: enough for a placeholder look.
    const std::u16string message = FromBuffer(fSpec.fMessage, 1024);
    const size_t perLine = size_t((kWidth - 76) / 7);
    for (size_t line = 0, at = 0; at < message.size() && line < 4; ++line, at += perLine)
        DrawText(s, 64, 36 + int32_t(line) * 16, message.substr(at, perLine), kColorText, kWidth - 76);
    for (uint32_t i = 0; i < fButtons; ++i) {
        const TIntRect r = ButtonRect(i);
        FillRect(s, r, kColorFace);
        DrawBevel(s, r, false);
        if (i == 0)
            FrameRect(s, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kColorText);
        const std::u16string label = FromBuffer(Label(i), 1024);
        DrawText(s, r.left + std::max(4, (r.right - r.left - TextWidth(label)) / 2), r.top + 6, label, kColorText, 80);
    }
}

void CAlertWindow::Mouse(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kMouseUp)
        return;
    for (uint32_t i = 0; i < fButtons; ++i)
        if (RectContains(ButtonRect(i), event.fX, event.fY))
            Finish(int32_t(i + 1));
}

void CAlertWindow::Key(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kKeyDown)
        return;
    if (event.fCode == kKeyReturn || event.fCode == kKeyEnter)
        Finish(1);
    else if (event.fCode == kKeyEscape)
        Finish(int32_t(fButtons)); // the leftmost button is the cancelling one
}

} // namespace NSSkarvImpl
