// The test helper that finds a process's save temporaries: a file without a name counts until it
// is given one, and then once, under its name.
#include "base/tests/UnnamedFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(UnnamedFiles, AFileCountsWithoutANameUntilItIsGivenOneThenOnceUnderIt)
{
    const fs::path folder = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "unnamed-files";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        GTEST_SKIP() << "no files without a name here";
    ASSERT_EQ(::write(fd, "data", 4), 4);
    EXPECT_EQ(NSTestSupport::UnnamedFiles(folder).size(), 1u);
    EXPECT_EQ(NSTestSupport::UnnamedFileSizes(folder), std::vector<uint64_t>{4});
    EXPECT_EQ(NSTestSupport::SaveTemporaries(folder).size(), 1u);

    // Named as a save temporary: its descriptor keeps its first path, the file is counted once.
    const fs::path named = folder / "TMP1.arkel-save.wav";
    ASSERT_EQ(
        ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW),
        0);
    EXPECT_TRUE(NSTestSupport::UnnamedFiles(folder).empty());
    EXPECT_EQ(NSTestSupport::SaveTemporaries(folder), std::vector<fs::path>{named});

    // In place under its own name: no temporary at all.
    fs::rename(named, folder / "loop.wav");
    EXPECT_TRUE(NSTestSupport::SaveTemporaries(folder).empty());
    ::close(fd);
    fs::remove_all(folder);
}

} // namespace
