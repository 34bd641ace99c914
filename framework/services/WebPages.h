#pragma once
// Showing web pages in the user's browser (through xdg-open) and starting program files.
// The address is the browser's one argument: only http, https and mailto addresses of printable
// characters are passed on, and none that starts with '-'.
#include "libs/arkel/Arkel.h"

#include <string>
#include <vector>

namespace NSTrasko {

bool IsAcceptableWebAddress(const std::u16string& url);
// True when the browser opener started.
bool OpenURLInBrowser(const std::u16string& url);
// Whether there is an opener for web pages.
bool HasHttpHandler();
// Starts the program (a path, or a name on the PATH) with the arguments, each one argument.
bool LaunchProcess(const std::u16string& program, const std::vector<std::u16string>& arguments);
// Starts argv[0] with the rest as arguments, in the folder.
bool LaunchProcessInFolder(const std::vector<std::u16string>& argv, const std::u16string& folder);
// Starts the file as a program in its own folder; file library failures throw.
void LaunchFile(const NSArkel::IFileSpec& file);

} // namespace NSTrasko
