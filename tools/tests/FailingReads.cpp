// Preloaded into loopctl by its tests: a disk whose reads fail. Reads of 4096 bytes or more succeed
// FAILING_READS_AFTER times and then all fail with EIO; each failure adds the number of the thread
// it failed on, a line each, to the file FAILING_READS_REPORT names.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using TPread = ssize_t (*)(int, void*, size_t, off_t);

std::atomic<long> gReads{0};

bool Fails(size_t count)
{
    static const long after = [] {
        const char* text = std::getenv("FAILING_READS_AFTER");
        return text != nullptr ? std::atol(text) : 0;
    }();
    if (count < 4096 || gReads.fetch_add(1) < after)
        return false;
    if (const char* report = std::getenv("FAILING_READS_REPORT")) {
        const int file = ::open(report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) {
            char line[32];
            const int length = std::snprintf(line, sizeof line, "%ld\n", long(::syscall(SYS_gettid)));
            [[maybe_unused]] const ssize_t written = ::write(file, line, size_t(length));
            ::close(file);
        }
    }
    errno = EIO;
    return true;
}

TPread Next(const char* name) { return reinterpret_cast<TPread>(::dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pread(int file, void* bytes, size_t count, off_t at)
{
    static const TPread next = Next("pread");
    return Fails(count) ? -1 : next(file, bytes, count, at);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int file, void* bytes, size_t count, off_t at)
{
    static const TPread next = Next("pread64");
    return Fails(count) ? -1 : next(file, bytes, count, at);
}
