#pragma once
// A pipe that a write waits on.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace NSTestSupport {

// A pipe as full as it gets, its read end open and never read: a write to it waits.
inline bool FullPipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const char byte = 'f';
    while (::write(fds[1], &byte, 1) == 1) {}
    return errno == EAGAIN && ::fcntl(fds[1], F_SETFL, 0) == 0;
}

} // namespace NSTestSupport
