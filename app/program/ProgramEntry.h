#pragma once
// The program's start-up and shut-down around the window library's run: the base library set up
// for the main thread, the libraries that must exist before any window, the application object
// handed to the run, and every library released afterwards in a fixed order.
#include "bindings/arkel/ArkelHandles.h"
#include "platform/skarv/Skarv.h"

#include <functional>
#include <string>

namespace NSTavorin {

// 0 after a quit or an abort; 1 after a failure that ended start-up or the run (shown in a box).
int RunProgram();

// The folder that holds the program, as the file library answers the call given (a buffer for
// the program's path and the result, preset to the logic-error code so that an answer without a
// result fails); the folder is held before a failing result is thrown.
NSArkelSupport::TDirSpecPtr
GetProgramFolder(const std::function<NSArkel::IDirSpec*(char16_t* path, int* result)>& askFileLibrary);
// Zeroes the run record and fills its three texts, each cut at 255 units and ended by a zero unit.
void FillRunRecord(NSSkarv::TRunRecord& record, const std::u16string& makerName, const std::u16string& applicationName,
                   const std::u16string& aboutText);
// Hands the application object to the window library's run. After a successful run the library
// owns it; after a failed one it is deleted here, once, and the library's code is thrown.
void RunApplication(NSSkarv::ISkarv& skarv, NSSkarv::ISkarvRunBehavior* application, const NSSkarv::TRunRecord& record);

// The stop box's caption: the application name, every character above 127 as "_".
std::string MakeFatalCaption(const std::u16string& applicationName);
// The box of a failure: the text, or the text and the details on two lines.
void ShowFatalErrorMessage(const std::string& text, const std::string& details);

} // namespace NSTavorin
