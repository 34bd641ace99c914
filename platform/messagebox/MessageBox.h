#pragma once
// The system's plain message box, for failures that happen before (or without) the window library.

#include <string>

namespace NSMessageBox {

// Shows a modal box with the stop icon and one OK button, no owner window, and waits for the
// user. The text always goes to standard error as well; without a display it only goes there.
void ShowStopBox(const std::string& caption, const std::string& text);

// Replaces the box (tests); null restores it. Answers the previous replacement.
using TStopBoxHandler = void (*)(const std::string& caption, const std::string& text);
TStopBoxHandler SetStopBoxHandler(TStopBoxHandler handler);

} // namespace NSMessageBox
