#pragma once

// Tooltips: after the pointer rests over a view (or a kit control's part) with a tooltip text, a
// small window by the pointer shows the text; it goes when the pointer leaves, a button is
// pressed or a key typed, and comes back only once the pointer is over something else.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

class CSkarvImpl;
class CViewImpl;
class CWindowImpl;

class CToolTips
{
public:
    // How long the pointer rests before the tip shows.
    static constexpr uint32_t kRestMs = 500;

    explicit CToolTips(CSkarvImpl& skarv) : fSkarv(skarv) {}
    CToolTips(const CToolTips&) = delete;
    CToolTips& operator=(const CToolTips&) = delete;

    // The pointer moved to window-local (x, y) of window, over view (null: none).
    void PointerMoved(CWindowImpl* window, CViewImpl* view, int32_t x, int32_t y, bool buttonsHeld);
    // A press, a key or the wheel: the tip goes, and stays away while the pointer stays where it is.
    void Dismiss();
    // The tip goes and nothing waits: the pointer left, a window opened, the program went to the back.
    void Cancel();
    void Forget(const CViewImpl* view);
    void Forget(const CWindowImpl* window);
    // The pointer rested long enough.
    void Rested();

private:
    void Hide();
    void Arm();
    void Disarm();

    CSkarvImpl& fSkarv;
    // What the pointer is over: the window, the view and the text that would show.
    CWindowImpl* fWindow{nullptr};
    CViewImpl* fView{nullptr};
    std::u16string fText;
    NSSkarv::TIntPoint fPointer{}; // global
    bool fShown{false};
    bool fDismissed{false};
    uint32_t fTimer{0};
};

// The tooltip's picture: the text on pale yellow in black, in a one-pixel black frame. Lines
// break at line feeds.
NSSkarv::TIntPoint ToolTipSize(const std::u16string& text);
void PaintToolTip(const PixelSurface& surface, const std::u16string& text);
// Where a tip of the size goes for the pointer at a global point: below the pointer, or above it
// where the screen ends, and moved sideways to stay on the screen; never under the pointer.
NSSkarv::TIntRect PlaceToolTip(NSSkarv::TIntPoint size, NSSkarv::TIntPoint pointer, const NSSkarv::TIntRect& screen);

} // namespace NSSkarvImpl
