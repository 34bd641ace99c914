/*
 * Exercises log lines, log files, the log folder and debug packages through real files under the
 * temporary folder. The fixture adds a folder of its own and a cleared log owner to the storage
 * set-up it inherits; the tests write through a log or a package, then read the file back and
 * compare its lines. Which thread writes matters: one that is not the owner is kept out of a log
 * unless its write is unrestricted, and its package traces wait until the owner traces.
 */
#include "StorageFixture.h"

#include "base/CLogFile.h"
#include "base/DebugPackage.h"
#include "base/Exceptions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace NSCorvel;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Each step moves start past a CR LF. When the last line is ended properly, start stops
    // exactly at the size; anything left over fails the check below.
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "every line ends in CR LF";
    return lines;
}

class LogTest : public StorageTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StorageTest::SetUp());
        ClearLogOwnerThread();
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        fFolder = fs::temp_directory_path() / ("log-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
    }
    void TearDown() override
    {
        ClearLogOwnerThread();
        fs::remove_all(fFolder);
        StorageTest::TearDown();
    }
    std::string Folder() const { return fFolder.string() + "/"; }

    fs::path fFolder;
};

} // namespace

TEST(LogLines, IndentationAndCutting)
{
    EXPECT_EQ(MakeLogLine(2, "[P]", "abc"), "|  |  [P]abc");
    // Each level takes three bytes, so 750 bytes means that 300 levels are held to 250.
    EXPECT_EQ(MakeLogLine(300, "", "").size(), 750u);
    EXPECT_EQ(MakeLogLine(-4, "", "x"), "x");
    EXPECT_EQ(MakeLogLine(0, "", std::string(2100, 'a').c_str()).size(), 2000u);
    EXPECT_EQ(MakeLogLine(0, "", "caf\xC3\xA9"), "caf");
    // Cut inside a character at 2000 bytes: the partial character goes too.
    std::string text = std::string(1999, 'a') + "\xC3\xA9";
    EXPECT_EQ(MakeLogLine(0, "", text.c_str()), std::string(1999, 'a'));
}

TEST_F(LogTest, WritesIndentedLinesWithCRLF)
{
    std::unique_ptr<CLogFile> log;
    CreateLogFile(log, "Tavorin", "[P]", Folder().c_str(), false);
    std::u16string fileName = log->GetTarget()->GetFileName();
    EXPECT_TRUE(
        std::regex_match(std::string(fileName.begin(), fileName.end()), std::regex("Tavorin \\d{6} \\d{6}\\.log")));
    EXPECT_FALSE(fs::exists(log->GetTarget()->GetPath())) << "the file is made by the first line";
    log->Indent();
    log->Indent();
    log->Write("abc", false);
    log->Outdent();
    log->Outdent();
    log->Write("caf\xC3\xA9!", false);
    // Taken first, because the log is gone after DestroyLogFile.
    std::string path = log->GetTarget()->GetPath();
    DestroyLogFile(log);
    EXPECT_EQ(ReadFile(path), "|  |  [P]abc\r\n[P]caf\xC3\xA9!\r\n");
}

TEST_F(LogTest, OnlyTheOwnerWritesUnlessUnrestricted)
{
    std::unique_ptr<CLogFile> log;
    // SetUp cleared the owner; with true as the last argument this thread counts as the owner,
    // which is why the other thread's first line is missing below.
    CreateLogFile(log, "Own", "", Folder().c_str(), true);
    // Joined before the owner writes, so the order of the lines in the file is fixed.
    std::thread([&] {
        log->Write("restricted", false);
        log->Write("unrestricted", true);
    }).join();
    log->Write("owner", false);
    EXPECT_EQ(Lines(ReadFile(log->GetTarget()->GetPath())), (std::vector<std::string>{"unrestricted", "owner"}));
}

TEST_F(LogTest, TwoLogsOfOneNameInOneSecondShareTheFile)
{
    std::unique_ptr<CLogFile> a, b;
    CreateLogFile(a, "Same", "", Folder().c_str(), false);
    CreateLogFile(b, "Same", "", Folder().c_str(), false);
    if (a->GetTarget()->GetPath() != b->GetTarget()->GetPath())
        GTEST_SKIP() << "the second changed between the two";
    a->Write("one", true);
    b->Write("two", true);
    // Both lines are there only if neither log empties the file when it writes its first line.
    EXPECT_EQ(Lines(ReadFile(a->GetTarget()->GetPath())).size(), 2u);
}

TEST_F(LogTest, LogFolderUnderTheDocumentsFolder)
{
    std::string home = fFolder.string() + "/home";
    std::string config = home + "/.config";
    fs::create_directories(config);
    // Home and configuration folder both point into the fixture's folder, so the lookup stays out
    // of the user's own documents.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(GetLogFolder("Tavorin"), home + "/Documents/Brannvik Logs/Tavorin Logs/");
    EXPECT_TRUE(fs::is_directory(home + "/Documents/Brannvik Logs/Tavorin Logs"));
    // The temporary stream closes at the end of this statement, so the setting is on disk before
    // the next call, which has to read it afresh and put in the value of HOME.
    std::ofstream(config + "/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(GetLogFolder("Tavorin"), home + "/Dokumente/Brannvik Logs/Tavorin Logs/");
    EXPECT_THROW(GetLogFolder("Tav\xC3\xB6rin"), XFormatViolation);
}

TEST_F(LogTest, PackageTracesFromOtherThreadsWaitForTheOwner)
{
    std::string home = fFolder.string() + "/home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    InitDebugPackageSupport();
    RegisterDebugPackage("Pkg", "App");
    SetLogOwnerThread();
    auto package = FindDebugPackage("Pkg");
    ASSERT_TRUE(package);
    std::string path = package->GetLog().GetTarget()->GetPath();
    EXPECT_EQ(path.rfind(home + "/Documents/Brannvik Logs/App Logs/Pkg ", 0), 0u) << path;

    TraceToPackage("Pkg", CSourceLocation(), "first");
    std::thread([&] {
        package->GetAdapter().Indent();
        for (int i = 0; i < 151; ++i)
            TraceToPackage("Pkg", CSourceLocation(), ("other " + std::to_string(i)).c_str());
    }).join();
    EXPECT_EQ(Lines(ReadFile(path)).size(), 1u) << "other threads wait in the ring";
    package->GetAdapter().Outdent();
    // By the end of this call the owner has written the waiting records and then its own.
    // Indentation is counted per thread: the Indent above belongs to the other thread, so the
    // Outdent takes this thread's count from 0 to -1.
    TraceToPackage("Pkg", CSourceLocation(), "last");
    std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 1u + 150u + 1u) << "the 151st waiting record is lost";
    // The sixteen hex digits tell the threads apart: all zeros on the owner's first line,
    // something else on the other thread's.
    std::regex layout("\\[Pkg\\]([0-9A-F]{16}) \\d{8}-\\d{6}\\.\\d{3} (.*)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, layout)) << lines[0];
    EXPECT_EQ(match[1].str(), std::string(16, '0'));
    EXPECT_EQ(match[2].str(), "first");
    ASSERT_TRUE(std::regex_match(lines[1], match, layout)) << lines[1];
    EXPECT_NE(match[1].str(), std::string(16, '0'));
    EXPECT_EQ(match[2].str(), "|  other 0");
    // The records kept are other 0 to other 149, so a full ring turns down the newest record
    // instead of overwriting the oldest.
    ASSERT_TRUE(std::regex_match(lines[150], match, layout));
    EXPECT_EQ(match[2].str(), "|  other 149");
    ASSERT_TRUE(std::regex_match(lines[151], match, layout));
    std::string mostIndented;
    for (int i = 0; i < 100; ++i)
        mostIndented += "|  ";
    EXPECT_EQ(match[2].str(), mostIndented + "last") << "an outdent below zero reads as the most indentation";

    RegisterDebugPackage("Pkg", "Other");
    // A second registration under a known name does not replace the package.
    EXPECT_EQ(FindDebugPackage("Pkg"), package);
    package.reset();
    // The test's own reference is dropped first, so it does not keep the package alive past the
    // shutdown.
    ShutdownDebugPackageSupport();
}
