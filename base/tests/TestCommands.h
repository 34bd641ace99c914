#pragma once
// Running outside tools (sox, nm, the project's own programs) from tests.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace NSTestSupport {

// The command's standard output, bytes as they come; empty when it cannot be started.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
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

// The lines sndfile-info prints for a WAV file's "fmt " chunk: the chunk's own line and the
// indented ones below it. All it printed when there is no such chunk.
inline std::string SndfileFormatChunk(const std::string& path)
{
    const std::string info = RunCommand("sndfile-info '" + path + "' 2>&1");
    const size_t start = info.find("\nfmt  :");
    if (start == std::string::npos)
        return info;
    size_t end = info.find('\n', start + 1);
    while (end != std::string::npos && end + 1 < info.size() && info[end + 1] == ' ')
        end = info.find('\n', end + 1);
    return info.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// A folder the test binary's environment names (HOME, XDG_CONFIG_HOME, TMPDIR…), which every test
// binary is started with; a missing one throws naming it, so that the test fails instead of
// writing somewhere else.
inline std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0)
        throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// Whether the program can be found on the PATH.
inline bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Without a display, runs the test program again inside a private X server (xvfb-run with the
// server arguments given); returns only when that cannot be done or is not needed.
inline void RestartUnderXvfbWithoutDisplay(int argc, char** argv, const char* serverArguments = nullptr)
{
    if (std::getenv("DISPLAY") || std::getenv("SKARV_UNDER_XVFB") || !HaveProgram("xvfb-run") || !HaveProgram("Xvfb") ||
        !HaveProgram("xauth"))
        return;
    setenv("SKARV_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    if (serverArguments) {
        args.push_back(const_cast<char*>("-s"));
        args.push_back(const_cast<char*>(serverArguments));
    }
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
}

} // namespace NSTestSupport
