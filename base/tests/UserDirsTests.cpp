/*
 * Checks the two steps of finding a user's folder: ReadUserDirs loads user-dirs.dirs from a given
 * folder up to a fixed size, and FindUserDir picks one key's path out of that text. Both answer
 * with an empty string when there is nothing usable.
 */
#include "base/UserDirs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace NSUserDirs;

TEST(UserDirs, ReadsTheKeysLinesAsData)
{
    // $HOME is replaced only as a whole word, so "$HOMEY" makes a line bad, and a bad line leaves
    // an earlier good one in force.
    const struct
    {
        std::string fText;
        std::string fFolder;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/u/Docs"},
        {"  \tXDG_DOCUMENTS_DIR=\"/data/my docs\"", "/data/my docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},  // the last one counts
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"rel\"\n", "/a"}, // a bad line is skipped
        {"XDG_DOCUMENTS_DIR=\"/a\\\"b\\\\c\"", "/a\"b\\c"},              // escapes
        {"XDG_DOCUMENTS_DIR=\"/unclosed\n", ""},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"\n", ""},
        {"XDG_DOCUMENTS_DIRX=\"/other\"\nXDG_DOCUMENTS_DI=\"/short\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEY/x\"\nXDG_DOCUMENTS_DIR=\"$(rm -rf /)\"", ""}, // nothing is run
        {"XDG_DOCUMENTS_DIR=\"\"", ""},
        {"XDG_DOCUMENTS_DIR=", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fText);
        EXPECT_EQ(FindUserDir(c.fText, "XDG_DOCUMENTS_DIR", "/home/u"), c.fFolder);
    }
    // Without a home folder "$HOME" names nothing.
    EXPECT_EQ(FindUserDir("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "XDG_DOCUMENTS_DIR", ""), "");
}

TEST(UserDirs, ReadsABoundedFileAndNothingElse)
{
    char folder[] = "/tmp/userdirs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/user-dirs.dirs";
    EXPECT_EQ(ReadUserDirs(folder), "");
    // A line past the bound is not read.
    std::string text(kMaxUserDirsBytes - 1, '#');
    // The newline lands exactly on the last byte within the bound, so the key's line starts just
    // past it and is cut off completely.
    text += "\nXDG_DOCUMENTS_DIR=\"/late\"\n";
    std::ofstream(file) << text;
    const std::string read = ReadUserDirs(std::string(folder) + "/");
    EXPECT_EQ(read.size(), kMaxUserDirsBytes);
    EXPECT_EQ(FindUserDir(read, "XDG_DOCUMENTS_DIR", "/h"), "");
    // mkfifo fails on a path that exists, so the ordinary file has to go first.
    std::remove(file.c_str());
    // A pipe in its place gives nothing and does not wait.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(ReadUserDirs(folder), "");
    std::remove(file.c_str());
    rmdir(folder);
}
