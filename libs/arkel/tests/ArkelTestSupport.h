// Shared fixture of the black-box tests: a library object from the factory and a fresh
// folder under TMPDIR, reached through the library's own specs.
#pragma once

#include "libs/arkel/Arkel.h"

#include "base/UTF8.h"
#include "base/tests/UnnamedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace NSArkelTest {

using namespace NSArkel;

// The call operator is a template, so one stateless deleter serves the differing interface types.
// Deleting through an interface pointer needs a virtual destructor there, or the implementing
// object is not destroyed properly.
struct CDeleter
{
    template <class T>
    void operator()(T* object) const
    {
        delete object;
    }
};
template <class T>
using Owned = std::unique_ptr<T, CDeleter>;

// A path's bytes as the library's text holds them.
inline std::u16string U16(const std::string& bytes) { return NSTextPackage::PathBytesToUTF16(bytes); }

inline std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The default-made iterator marks the end of the stream. A file that can't be opened reads as
    // an empty string, so a missing file and an empty one look alike here.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the next read
    // sees the bytes. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether the folder's file system has files without a name, as the save temporaries are there.
inline bool HasUnnamedFiles(const std::filesystem::path& folder)
{
    // O_TMPFILE takes a folder, not a file name, and fails where the file system lacks support.
    // The probe leaves nothing behind, as the file vanishes on close.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

class ArkelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int result = 0;
        fArkel.reset(Arkel_Create("IArkel", &result));
        ASSERT_EQ(result, kArkelSuccess);
        ASSERT_TRUE(fArkel);
        const char* tmp = std::getenv("TMPDIR");
        std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
        // The process id keeps parallel test runs apart; a leftover folder of the same name is
        // removed below.
        fFolder = base / ("arkel-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        fDir = MakeDir(fFolder);
    }

    void TearDown() override
    {
        // The spec came from the library object, so it is released first.
        fDir.reset();
        fArkel.reset();
        std::error_code ignored;
        // A test may have taken rights away from the folder, which would block its removal. The
        // error_code forms keep teardown from throwing, even when SetUp stopped before fFolder was
        // set.
        std::filesystem::permissions(fFolder, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(fFolder, ignored);
    }

    IArkelWinExtensions* Win() { return fArkel->GetWinExtensions(); }

    Owned<IDirSpec> MakeDir(const std::filesystem::path& path)
    {
        int result = 0;
        Owned<IDirSpec> dir(Win()->CreateDirSpec(U16(path.string()).c_str(), &result));
        EXPECT_EQ(result, kArkelSuccess) << path;
        return dir;
    }

    // A test of a refused path passes the error code it expects.
    Owned<IFileSpec> MakeFile(const std::filesystem::path& path, int expected = kArkelSuccess)
    {
        int result = 0;
        Owned<IFileSpec> file(Win()->CreateFileSpec(U16(path.string()).c_str(), &result));
        EXPECT_EQ(result, expected) << path;
        return file;
    }

    std::u16string PathOf(const IFileSpec* file)
    {
        char16_t buffer[kPathBufferUnits];
        Win()->GetWinPathOfFile(file, buffer);
        return buffer;
    }

    std::u16string PathOf(const IDirSpec* dir)
    {
        char16_t buffer[kPathBufferUnits];
        Win()->GetWinPathOfDir(dir, buffer);
        return buffer;
    }

    Owned<IArkel> fArkel;
    std::filesystem::path fFolder;
    Owned<IDirSpec> fDir;
};

} // namespace NSArkelTest
