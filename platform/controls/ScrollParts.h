#pragma once

// Inside the kit: the parts of a scroll bar (arrows, track, thumb), their
// drawing and the mouse gesture over them, shared by "SCROLLBAR" and the
// controls that carry a scroll bar of their own.

#include <cstdint>
#include <functional>

#include "platform/controls/Control.h"

namespace NSControls {

struct TScrollModel
{
    int32_t fMin{0};
    int32_t fMax{100};
    uint32_t fPage{0};
    int32_t fPos{0};
    int32_t fTrackPos{0};
};

// The largest position the thumb can take: max - page + 1 (with a page), else max.
int32_t MaxScrollPos(const TScrollModel& model);
// Whether there is anything to scroll.
bool CanScroll(const TScrollModel& model);
// Page and position brought inside the range.
void ClampScrollModel(TScrollModel& model);

enum class EScrollHit { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

// A scroll bar in a rectangle of a control, drawn and driven through the gesture below.
class CScrollArea
{
public:
    // code: a scroll code; position: the track position for SB_THUMBTRACK and SB_THUMBPOSITION.
    using TNotify = std::function<void(uint32_t code, int32_t position)>;

    CScrollArea(bool vertical, TNotify notify) : fVertical(vertical), fNotify(std::move(notify)) {}

    TScrollModel fModel;
    gdi::TRect fRect{};
    uint32_t fDisabledArrows{ESB_ENABLE_BOTH};
    bool fVertical;

    void Paint(gdi::HDC dc, bool enabled) const;
    EScrollHit HitTest(int32_t x, int32_t y) const;
    bool IsTracking() const { return fHit != EScrollHit::kNone; }
    // A press inside the rectangle: true when it began a gesture (the caller captures the mouse
    // and starts the repeat timer for the arrows and the track).
    bool Press(int32_t x, int32_t y, bool enabled);
    void Move(int32_t x, int32_t y);
    // The repeat of a held arrow or track part.
    void Repeat();
    // Release or loss of the capture: ends the gesture with SB_ENDSCROLL.
    void End();
    // The keyboard: arrows, pages, Home and End report their code going down and SB_ENDSCROLL
    // going up; false for other keys.
    bool KeyDown(uint32_t key);
    bool KeyUp(uint32_t key);

    static constexpr uint32_t kRepeatTimer = 0x5C01;
    static constexpr uint32_t kFirstRepeatMs = 400;
    static constexpr uint32_t kRepeatMs = 50;

private:
    struct TParts
    {
        int32_t fStart;  // along the bar
        int32_t fLength; // along the bar
        int32_t fArrow;
        int32_t fThumbStart; // from fStart
        int32_t fThumbLength;
        bool fHasThumb;
    };
    TParts Layout(int32_t shownPos) const;
    int32_t Along(int32_t x, int32_t y) const { return fVertical ? y : x; }
    EScrollHit HitAlong(const TParts& parts, int32_t along) const;
    bool ArrowEnabled(bool up) const;
    void Step();

    TNotify fNotify;
    EScrollHit fHit{EScrollHit::kNone};
    bool fInside{false};
    int32_t fGrab{0};
    int32_t fLastAlong{0};
};

} // namespace NSControls
