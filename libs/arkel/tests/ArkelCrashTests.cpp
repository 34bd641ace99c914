// A process killed in the middle of a safe save leaves the old file whole (or no file at a new
// name) and, where the file system has files without a name, nothing else; what it left beside
// elsewhere goes at the next save into that folder.
#include "libs/arkel/tests/ArkelTestSupport.h"

#include <chrono>
#include <csignal>
#include <linux/capability.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace NSArkelTest {
namespace {

namespace fs = std::filesystem;

class ArkelCrash : public ArkelFixture
{
protected:
    // Every version of the file is its size of one repeated byte.
    static std::string Version(char fill, size_t size) { return std::string(size, fill); }

    static bool IsWholeVersion(const std::string& bytes, size_t size)
    {
        return bytes.size() == size && bytes.find_first_not_of(bytes[0]) == std::string::npos;
    }

    // Everything in the folder but the files named.
    std::set<std::string> Others(const std::set<std::string>& named)
    {
        std::set<std::string> others;
        for (const auto& entry : fs::directory_iterator(fFolder))
            if (!named.count(entry.path().filename().string()))
                others.insert(entry.path().filename().string());
        return others;
    }

    // Forks a child that opens a safe file, writes two chunks of 'B', says so and waits to be
    // killed; kills it.
    void KillWhileWriting(const char16_t* name)
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int result = 0;
            ISafeOpenReadWriteFile* file = fArkel->OpenSafeReadWriteFile(fDir.get(), name, 0, 0, &result);
            if (!file)
                ::_exit(1);
            const std::string chunk = Version('B', 1 << 20);
            for (int i = 0; i < 2; ++i)
                file->GetByteWriter()->Write(int64_t(i) * int64_t(chunk.size()), int64_t(chunk.size()), chunk.data());
            const char ready = 'r';
            if (::write(pipeFds[1], &ready, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        char ready = 0;
        ASSERT_EQ(::read(pipeFds[0], &ready, 1), 1);
        ::close(pipeFds[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    int Save(const char16_t* name, const std::string& bytes)
    {
        int result = 0;
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), name, 0, 0, &result));
        if (result != kArkelSuccess)
            return result;
        if ((result = file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data())) != kArkelSuccess)
            return result;
        return file->Commit();
    }

    std::string ReadThroughLibrary(const fs::path& path)
    {
        int result = 0;
        Owned<IFileSpec> file = MakeFile(path);
        Owned<IOpenReadFile> open(fArkel->OpenReadFile(file.get(), &result));
        EXPECT_EQ(result, kArkelSuccess);
        if (!open)
            return {};
        uint64_t size = 0;
        EXPECT_EQ(open->GetSize(&size), kArkelSuccess);
        std::string bytes(size, '\0');
        EXPECT_EQ(open->GetByteReader()->Read(0, int64_t(size), bytes.data()), kArkelSuccess);
        return bytes;
    }
};

TEST_F(ArkelCrash, KillDuringWritingLeavesTheOriginal)
{
    const fs::path target = fFolder / "loop.vk2";
    const std::string original = Version('A', 64 << 10);
    WriteBytes(target, original);
    KillWhileWriting(u"loop.vk2");

    EXPECT_EQ(Bytes(target), original);
    EXPECT_EQ(ReadThroughLibrary(target), original);
    // The save left nothing where the file system has files without a name, else its temporary
    // beside the target; the next save works as usual and takes that away.
    EXPECT_EQ(Others({"loop.vk2"}).size(), HasUnnamedFiles(fFolder) ? 0u : 1u);
    EXPECT_EQ(Save(u"loop.vk2", "new"), kArkelSuccess);
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Others({"loop.vk2"}), std::set<std::string>());
}

TEST_F(ArkelCrash, KillWhileWritingANewFileLeavesNothingUnderItsName)
{
    // A file of the user's own that looks like a temporary name without being one stays.
    WriteBytes(fFolder / "TMP12.wav", "mine");
    KillWhileWriting(u"new.vk2");
    EXPECT_FALSE(fs::exists(fFolder / "new.vk2"));
    EXPECT_EQ(Others({"TMP12.wav"}).size(), HasUnnamedFiles(fFolder) ? 0u : 1u);
    // Any later save into the folder removes what the killed one left.
    EXPECT_EQ(Save(u"other.wav", "other"), kArkelSuccess);
    EXPECT_EQ(Others({"other.wav", "TMP12.wav"}), std::set<std::string>());
    EXPECT_EQ(Bytes(fFolder / "TMP12.wav"), "mine");
}

TEST_F(ArkelCrash, SaveLeavesATemporaryThatAnotherWriterHoldsAlone)
{
    // Two saves into one folder at once: the second must not take the first's temporary for a
    // stale one.
    int result = 0;
    Owned<ISafeOpenReadWriteFile> first(fArkel->OpenSafeReadWriteFile(fDir.get(), u"a.wav", 0, 0, &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(first->GetByteWriter()->Write(0, 5, "first"), kArkelSuccess);
    EXPECT_EQ(Save(u"b.wav", "second"), kArkelSuccess);
    EXPECT_EQ(first->Commit(), kArkelSuccess);
    EXPECT_EQ(Bytes(fFolder / "a.wav"), "first");
    EXPECT_EQ(Others({"a.wav", "b.wav"}), std::set<std::string>());
}

TEST_F(ArkelCrash, KillAtAnyMomentLeavesOneWholeVersion)
{
    const fs::path target = fFolder / "song.wav";
    constexpr size_t kSize = 256 << 10;
    WriteBytes(target, Version('a', kSize));
    const auto next = [](char fill) { return fill == 'z' ? 'b' : char(fill + 1); };
    std::mt19937 random(12345);
    char current = 'a';
    for (int round = 0; round < 16; ++round) {
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            // Each save tells the parent its fill once Commit has returned.
            for (char fill = 'b';; fill = next(fill)) {
                int result = 0;
                ISafeOpenReadWriteFile* file = fArkel->OpenSafeReadWriteFile(fDir.get(), u"song.wav", 0, 0, &result);
                if (!file)
                    ::_exit(1);
                const std::string bytes = Version(fill, kSize);
                for (size_t at = 0; at < kSize; at += 16 << 10)
                    file->GetByteWriter()->Write(int64_t(at), 16 << 10, bytes.data() + at);
                if (file->Commit() != kArkelSuccess)
                    ::_exit(2);
                delete file;
                if (::write(reports[1], &fill, 1) != 1)
                    ::_exit(3);
            }
        }
        ::close(reports[1]);
        // Even rounds kill at once, mostly during the first save; odd ones after one to three
        // reported commits, wherever the next save has got to.
        char lastReported = 0;
        if (round % 2 == 1) {
            for (int commits = 1 + round / 2 % 3; commits > 0; --commits)
                ASSERT_EQ(::read(reports[0], &lastReported, 1), 1) << "round " << round;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 5000)(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        for (char fill = 0; ::read(reports[0], &fill, 1) == 1;)
            lastReported = fill;
        ::close(reports[0]);

        const std::string bytes = Bytes(target);
        ASSERT_TRUE(IsWholeVersion(bytes, kSize)) << "round " << round << ": " << bytes.size() << " bytes";
        EXPECT_TRUE(IsWholeVersion(ReadThroughLibrary(target), kSize));
        // The file holds the last save that reported its commit, or the one killed between its
        // commit and its report; with no report, the earlier round's version or the first save's.
        const char before = lastReported ? lastReported : current;
        const char after = lastReported ? next(lastReported) : 'b';
        EXPECT_TRUE(bytes[0] == before || bytes[0] == after) << "round " << round << ": file holds '" << bytes[0]
                                                             << "', expected '" << before << "' or '" << after << "'";
        current = bytes[0];
    }
    // At most the last killed save's temporary is left, and the next save takes it away.
    EXPECT_LE(Others({"song.wav"}).size(), 1u);
    EXPECT_EQ(Save(u"song.wav", "final"), kArkelSuccess);
    EXPECT_EQ(Others({"song.wav"}), std::set<std::string>());
}

// A write that fails part way (here the file size limit, as a full disk would) leaves the old
// file byte-identical and no temporary file beside it.
TEST_F(ArkelCrash, FailedWriteLeavesTheOriginalAndNoTemporaryFile)
{
    const fs::path target = fFolder / "take.aif";
    const std::string original = Version('A', 1000);
    WriteBytes(target, original);
    for (const bool commitAfterFailure : {false, true}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 << 10, 16 << 10};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(10);
            int result = 0;
            ISafeOpenReadWriteFile* file = fArkel->OpenSafeReadWriteFile(fDir.get(), u"take.aif", 0, 0, &result);
            if (!file)
                ::_exit(11);
            const std::string bytes = Version('B', 256 << 10);
            int failures = 0;
            for (size_t at = 0; at < bytes.size(); at += 32 << 10)
                failures += file->GetByteWriter()->Write(int64_t(at), 32 << 10, bytes.data() + at) != kArkelSuccess;
            const int commit = commitAfterFailure ? file->Commit() : kArkelSuccess;
            delete file;
            if (commitAfterFailure && commit == kArkelSuccess)
                ::_exit(12); // a failed write reported as a saved file
            ::_exit(failures > 0 || commitAfterFailure ? 0 : 13);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "commit after failure " << commitAfterFailure;
        EXPECT_EQ(Bytes(target), original);
        for (const auto& entry : fs::directory_iterator(fFolder))
            EXPECT_EQ(entry.path(), target) << "left behind";
    }
}

// A batch's files, replacements and new names alike, take their names only after a flush that
// succeeded: here the flush cannot open the folder (no longer readable; renames need no more than
// writing and searching), and every old file stays whole and no new name comes while the
// temporaries go.
TEST_F(ArkelCrash, BatchFilesWaitForTheirFlush)
{
    const std::string original = Version('A', 4096);
    const std::vector<std::string> names = {"kick.wav", "clap.wav", "snare.wav", "hat.wav"};
    for (const std::string& name : names)
        if (name != "clap.wav")
            WriteBytes(fFolder / name, original);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int result = 0;
        ISafeFileBatch* batch = fArkel->CreateSafeFileBatch(fDir.get(), &result);
        if (!batch)
            ::_exit(10);
        const std::string bytes = Version('B', 8192);
        for (const std::string& name : names) {
            ISafeOpenReadWriteFile* file = batch->OpenFile(U16(name).c_str(), 0, 0, &result);
            if (!file || file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data()) != kArkelSuccess ||
                file->Commit() != kArkelSuccess)
                ::_exit(11);
            delete file;
        }
        // Without the powers to pass over permissions, as a user account has none.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct powers[2]{};
        if (::syscall(SYS_capget, &header, powers) != 0)
            ::_exit(12);
        powers[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &header, powers) != 0 || ::chmod(fFolder.c_str(), 0300) != 0)
            ::_exit(13);
        const int finish = batch->Finish();
        delete batch;
        ::_exit(finish == kArkelSuccess ? 14 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(fFolder, fs::perms(0755));
    for (const std::string& name : names) {
        if (name != "clap.wav") {
            EXPECT_EQ(Bytes(fFolder / name), original) << name;
        }
    }
    EXPECT_FALSE(fs::exists(fFolder / "clap.wav"));
    EXPECT_EQ(Others({names.begin(), names.end()}), std::set<std::string>());
}

} // namespace
} // namespace NSArkelTest
