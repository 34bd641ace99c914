#pragma once
// The program's start-up and shut-down around the window library's run: the base library set up
// for the main thread, the libraries that must exist before any window, the application object
// handed to the run, and every library released afterwards in a fixed order.
#include <string>

namespace NSTavorin {

// 0 after a quit or an abort; 1 after a failure that ended start-up or the run (shown in a box).
int RunProgram();

// The stop box's caption: the application name, every character above 127 as "_".
std::string MakeFatalCaption(const std::u16string& applicationName);
// The box of a failure: the text, or the text and the details on two lines.
void ShowFatalErrorMessage(const std::string& text, const std::string& details);

} // namespace NSTavorin
