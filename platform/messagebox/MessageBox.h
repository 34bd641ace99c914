#pragma once
// The system's plain message box, for failures that happen before (or without) the window library.

#include <cstdint>
#include <string>

namespace NSMessageBox {

// Shows a modal box with the stop icon and one OK button, no owner window, and waits for the
// user: a small window of our own (the alerts' stop sign; a key held since before it showed does
// not answer it), or the system's box (SDL's) where that window cannot open and no other thread of
// the process runs (SDL draws its box in a forked child).
// The text always goes to standard error as well; without a display, with SDL's video named to a
// driver that shows nothing (SDL_VIDEODRIVER=dummy, offscreen or evdev: no box waits there for an
// answer nobody can give), or once a signal asked the program to end (NSEndSignals), it only goes
// there.
void ShowStopBox(const std::string& caption, const std::string& text);

// Replaces the box (tests); null restores it. Answers the previous replacement.
using TStopBoxHandler = void (*)(const std::string& caption, const std::string& text);
TStopBoxHandler SetStopBoxHandler(TStopBoxHandler handler);

// The system's box, shown where our own window cannot open (tests replace it): answers whether it
// was shown. Null restores SDL's.
using TSystemBox = bool (*)(const std::string& caption, const std::string& text);
TSystemBox SetSystemBox(TSystemBox box);

// Called once our own window is on screen, with its SDL window id (tests). Null: nothing.
using TOwnBoxShown = void (*)(uint32_t windowId);
TOwnBoxShown SetOwnBoxShownHook(TOwnBoxShown hook);

} // namespace NSMessageBox
