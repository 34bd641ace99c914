#pragma once

// The documents named when the program was started: its command line, as the
// kernel keeps it, turned into file URLs for OpenDocuments.

#include <string>
#include <vector>

namespace NSSkarvImpl {

// The command line is read up to this many bytes; what lies beyond is ignored.
constexpr size_t kMaxCommandLineBytes = 1 << 20;

// The arguments after the program's name, from NUL-separated bytes (/proc/self/cmdline).
std::vector<std::string> SplitCommandLine(const std::string& bytes);
// The arguments of this process after its name; none when they cannot be read.
std::vector<std::string> ReadOwnArguments();
// File URLs of the arguments that name files: options (a leading '-') are skipped until "--";
// a relative path is taken from the current folder (skipped when that is unknown). Every other
// argument goes on, whatever bytes it holds: a path over the system's limit too, so that the
// application says it cannot open it.
std::vector<std::string> LaunchDocumentUrls(const std::vector<std::string>& arguments,
                                            const std::string& currentFolder);
// The process's current folder; empty when it cannot be had.
std::string CurrentFolder();

} // namespace NSSkarvImpl
