#pragma once
// Running outside tools (sox, nm, the project's own programs) from tests.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace NSTestSupport {

// The command's standard output; empty when it cannot be started.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

// The number that follows `label` and blanks in `text`; -1 when there is none.
inline double NumberAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1.0;
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

} // namespace NSTestSupport
