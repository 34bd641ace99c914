#pragma once

// The library's own small windows (alerts, popup menus, the file chooser):
// drawn and driven by the library, shown modally by a backend that has no
// such windows of its own.

#include <cstdint>

#include "platform/skarv/SkarvBackend.h"

namespace NSSkarvImpl {

class CSmallWindow
{
public:
    virtual ~CSmallWindow() = default;
    virtual void Paint(const PixelSurface& surface) = 0;
    virtual void Mouse(const CInputEvent& event) = 0;
    virtual void Key(const CInputEvent& event) = 0;

    bool Done() const { return fDone; }
    // -1 until answered.
    int32_t Answer() const { return fAnswer; }
    // A press outside closes it unanswered (popup menus); elsewhere it only beeps.
    bool ClosesOnOutsidePress() const { return fClosesOnOutsidePress; }
    void Dismiss() { fDone = true; }

protected:
    explicit CSmallWindow(bool closesOnOutsidePress = false) : fClosesOnOutsidePress(closesOnOutsidePress) {}
    void Finish(int32_t answer)
    {
        fAnswer = answer;
        fDone = true;
    }
    // Unanswered again, to be shown once more.
    void Reopen()
    {
        fAnswer = -1;
        fDone = false;
    }

private:
    bool fClosesOnOutsidePress;
    bool fDone{false};
    int32_t fAnswer{-1};
};

} // namespace NSSkarvImpl
