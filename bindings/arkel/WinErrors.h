// Errors of the program's own system calls, in the numbers of the platform the file library's
// interface was made for, and the exceptions they stand for.
#pragma once

#include <cstdint>

namespace NSArkelSupport {

// Returns for 0; otherwise throws the exception the error stands for, with an empty message.
void WinThrowExceptionForError(uint32_t error);

// The number that stands for an errno value of a failed POSIX call (0 for 0).
uint32_t WinErrorFromErrno(int error);

} // namespace NSArkelSupport
