/*
 * Exercises the path lists, the items built from them and the special folders against a real
 * directory tree. The ShellIDLists tests need no disk: they turn text, lists and result codes into
 * one another and compare the outcome. The ShellItems tests start from a small tree in a scratch
 * folder, turn its paths into items with FromPath, and compare what the items report with what was
 * written there. Some tests also depend on state outside that tree: the XDG folders and variables
 * of the process, the mount at /proc, and the installed window library with its icon cache. Order
 * matters within a test, as several remove or add files midway.
 */
#include "framework/services/ShellFolders.h"
#include "framework/services/ShellItems.h"

#include "framework/FileKinds.h"
#include "framework/services/ServicesSupport.h"
#include "framework/services/tests/ServicesTestKit.h"

#include "base/tests/TestCommands.h"

#include "platform/skarv/Skarv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace NSTrasko;
using NSServicesTest::ThrowsWithType;

namespace {

// Widens byte by byte, which is right for ASCII text alone: a multi-byte UTF-8 character would
// come out as several wrong units. Names added to these tests should stay ASCII.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Names of the direct children, sorted because a directory is read in no promised order. IsDone is
// asked before the first item is taken, so an empty folder gives an empty vector.
std::vector<std::u16string> Children(const CShellItem& container)
{
    std::vector<std::u16string> names;
    for (CShellContainerIterator it(container); !it.IsDone(); it.Next())
        names.push_back(it.GetCurrentItem().GetDisplayName());
    std::sort(names.begin(), names.end());
    return names;
}

class ShellItems : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so a test may remove or add entries without disturbing
    // the next one.
    void SetUp() override
    {
        fRoot = fScratch.Path();
        mkdir((fRoot + "/Loops").c_str(), 0755);
        std::ofstream(fRoot + "/Loops/BEAT.WAV") << "RIFF0000WAVE";
        std::ofstream(fRoot + "/Loops/.hidden") << "x";
        // The dot belongs to the folder's name and the file inside has none, which catches an
        // extension search that runs past the last slash.
        mkdir((fRoot + "/dir.v").c_str(), 0755);
        std::ofstream(fRoot + "/dir.v/file") << "";
        symlink((fRoot + "/Loops").c_str(), (fRoot + "/to-loops").c_str());
        // The target is never created, so this link exists as an entry but cannot be resolved.
        symlink((fRoot + "/nowhere").c_str(), (fRoot + "/dangling").c_str());
    }
    NSServicesTest::CScratchFolder fScratch;
    std::string fRoot;
};

} // namespace

TEST(ShellIDLists, ListsSplitJoinAndCompareByTheirBytes)
{
    // Empty and "." parts are dropped and ".." takes away the part before it: a, b, c, then c is
    // removed and d added, leaving /a/b/d.
    const TIDList list = IDListOfPath("/a//b/./c/../d/");
    EXPECT_EQ(PathOfIDList(list.data()), "/a/b/d");
    EXPECT_EQ(CountIDListItems(list.data()), 3u);
    // Each one-letter item takes three bytes and the end of the list two, so three items make 11.
    EXPECT_EQ(GetIDListSize(list.data()), 3u * 3 + 2);
    EXPECT_EQ(PathOfIDList(CloneParentIDList(list.data()).data()), "/a/b");
    const TIDList root = IDListOfPath("/");
    EXPECT_EQ(CountIDListItems(root.data()), 0u);
    // The root's list has no items, so its last item is the list's own start, and its parent is an
    // equal list. Code climbing parents must therefore stop at the root by itself.
    EXPECT_EQ(FindLastIDListItem(root.data()), root.data());
    EXPECT_TRUE(IDListsEqual(CloneParentIDList(root.data()).data(), root.data()));
    const TIDList child = IDListOfPath("/e");
    EXPECT_EQ(PathOfIDList(CombineIDLists(list.data(), child.data()).data()), "/a/b/d/e");
    EXPECT_FALSE(IDListsEqual(list.data(), child.data()));
}

TEST(ShellIDLists, WindowsPathRulesAndNames)
{
    // The pairs sit on either side of each rule: a drive needs a letter, a colon and a backslash,
    // and a server name needs a backslash after it. A part of 256 characters passes while one of
    // 257 fails. Control characters are not refused as one range: 0x19 and 0x1f fail, yet 0x1a
    // passes.
    const std::pair<std::u16string, bool> paths[] = {
        {u"C:\\Loops\\beat.wav", true},
        {u"c:\\", true},
        {u"C:\\Lo*ops\\beat.wav", false},
        {u"C:\\Loops\\be|at.wav", false},
        {u"C:\\" + std::u16string(256, u'a'), true},
        {u"C:\\" + std::u16string(257, u'a') + u"\\x", false},
        {u"\\\\server\\", true},
        {u"\\\\server", false},
        {u"C:\\a\u001a", true},
        {u"C:\\a\u0019", false},
        {u"C:\\a\u001f", false},
        {u"1:\\a", false},
        {u"CX\\a", false},
        {u"C:", false},
        {u"C:\\a\\\\b", true},
    };
    for (const auto& [path, valid] : paths)
        EXPECT_EQ(IsValidWinPath(path), valid) << std::string(path.begin(), path.end());
    // Each refused character becomes one underscore, so the length is kept, and 0x1a stays as it
    // does in the path rules. Only the length limit shortens a name, from 300 to 256 below.
    EXPECT_EQ(ReplaceIllegalFileNameCharacters(u"a:b*c?d\u0001\u001a"), u"a_b_c_d_\u001a");
    EXPECT_EQ(ReplaceIllegalFileNameCharacters(std::u16string(300, u'x')).size(), 256u);
    EXPECT_TRUE(ExtensionListContains(u".aif;.WAV", u".wav"));
    // An empty entry ends the walk through the list, so a leading separator hides everything after
    // it.
    EXPECT_FALSE(ExtensionListContains(u";.wav", u".wav"));
    EXPECT_TRUE(ExtensionListContains(u".wav", u".WAV"));
}

TEST(ShellIDLists, FailuresArriveWithTheirObjectTypes)
{
    // The codes have their top bit set, so the cast makes them negative, which marks a failure.
    // Each gets its own exception class, and the network case also names a different object type.
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XPermission>([] { ThrowIfShellFailure(int32_t(0x80070005)); }, "shell_item"));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([] { ThrowIfShellFailure(int32_t(0x80070035)); }, "network"));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotReady>([] { ThrowIfShellFailure(int32_t(0x80070015)); }, "shell_item"));
    EXPECT_TRUE(ThrowsWithType<std::bad_alloc>([] { ThrowIfShellFailure(int32_t(0x8007000E)); }));
    // A failure code without a class of its own still throws, as a domain_error.
    EXPECT_TRUE(ThrowsWithType<std::domain_error>([] { ThrowIfShellFailure(int32_t(0x80001234)); }, "shell_item"));
    // A positive code is a success; an exception escaping here would fail the test.
    ThrowIfShellFailure(1);
}

TEST_F(ShellItems, KindsFollowWhatIsOnDisk)
{
    const CShellItem root;
    EXPECT_EQ(root.GetKind(), kShellItemDesktop);
    EXPECT_FALSE(root.HasParent());
    EXPECT_TRUE(root.IsContainer());
    EXPECT_EQ(root.GetParent(), root);
    // The default item is the root of the file system, and it is its own parent, so HasParent is
    // what ends a climb.
    EXPECT_EQ(CShellItem(IDListOfPath("/").data()), root);

    const CShellItem loops = CShellItem::FromPath(U16(fRoot + "/Loops"));
    EXPECT_EQ(loops.GetKind(), kShellItemFolder);
    EXPECT_EQ(loops.GetPath(), U16(fRoot + "/Loops"));
    const CShellItem beat = CShellItem::FromPath(U16(fRoot + "/Loops/BEAT.WAV"));
    EXPECT_EQ(beat.GetKind(), kShellItemFile);
    EXPECT_EQ(beat.GetParent(), loops);
    const CShellItem link = CShellItem::FromPath(U16(fRoot + "/to-loops"));
    // The link is described as itself and not as its target: although it points to a folder it
    // counts as a file, is no container and differs from the Loops item.
    EXPECT_EQ(link.GetKind(), kShellItemFile);
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_FALSE(link.IsContainer());
    EXPECT_NE(link, loops);
    EXPECT_EQ(CShellItem::FromPath(U16("/proc")).GetKind(), kShellItemVolume); // a mount point
    EXPECT_EQ(CShellItem::FromPath(U16(fRoot + "/Loops/../Loops")), loops);    // made twice, equal

    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([&] { CShellItem::FromPath(U16(fRoot + "/none")); }, "shell_item"));
    // A name of 5000 characters is longer than the file system accepts, and that failure must
    // arrive as the same XNotFound as a plain missing entry.
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>(
        [&] { CShellItem::FromPath(U16(fRoot + "/" + std::string(5000, 'a'))); }, "shell_item"));

    // A copy lives on its own; an assigned item forgets the specs of what it was.
    CShellItem copy = beat;
    EXPECT_EQ(copy, beat);
    CShellItem other = CShellItem::FromPath(U16(fRoot + "/dir.v/file"));
    // Asking for the spec before the assignment gives the item something to forget; without this
    // call the check after it would prove less.
    EXPECT_EQ(PathOfFile(*other.GetFileSpec()), U16(fRoot + "/dir.v/file"));
    other = beat;
    EXPECT_EQ(PathOfFile(*other.GetFileSpec()), U16(fRoot + "/Loops/BEAT.WAV"));
}

TEST_F(ShellItems, FilesSpecsSizesTypesAndShortcuts)
{
    CShellItem beat = CShellItem::FromPath(U16(fRoot + "/Loops/BEAT.WAV"));
    CShellItem loops = CShellItem::FromPath(U16(fRoot + "/Loops"));
    CShellItem file = CShellItem::FromPath(U16(fRoot + "/dir.v/file"));
    EXPECT_TRUE(beat.HasFileType(u".aif;.wav"));
    EXPECT_FALSE(beat.HasFileType(u".aif;;.wav")); // the list's walk ends at two separators
    EXPECT_FALSE(file.HasFileType(u".v"));
    EXPECT_FALSE(loops.HasFileType(u".wav"));
    // The 12 characters of RIFF0000WAVE. A folder answers -1, which keeps it apart from an empty
    // file's 0.
    EXPECT_EQ(beat.GetFileSize(), 12);
    EXPECT_EQ(loops.GetFileSize(), -1);
    EXPECT_EQ(beat.GetName(), u"BEAT.WAV");
    EXPECT_EQ(loops.GetName(), u"Loops");
    EXPECT_EQ(beat.GetTypeName(), u"WAV audio");
    EXPECT_EQ(loops.GetTypeName(), u"Folder");
    // Each kind hands out its own spec: asking a folder for a file spec, or a file for a folder
    // spec, throws instead of returning null.
    EXPECT_TRUE(ThrowsWithType<std::domain_error>([&] { loops.GetFileSpec(); }, "shell_item"));
    EXPECT_TRUE(ThrowsWithType<std::domain_error>([&] { beat.GetDirSpec(); }, "shell_item"));
    EXPECT_EQ(PathOfDir(*loops.GetDirSpec()), U16(fRoot + "/Loops/"));
    CShellItem proc = CShellItem::FromPath(u"/proc");
    EXPECT_EQ(PathOfVolume(*proc.GetVolumeSpec()), u"/proc/");
    EXPECT_TRUE(proc.Exists());

    auto read = beat.OpenFileForReading();
    ASSERT_NE(read, nullptr);
    uint64_t size = 0;
    read->GetSize(&size);
    EXPECT_EQ(size, 12u);
    // Opening a folder gives null and does not throw, so callers must check the pointer.
    EXPECT_EQ(loops.OpenFileForReading(), nullptr);
    read.reset(); // the file library keeps a file read elsewhere from being written
    EXPECT_NE(beat.OpenFileForReadWrite(0x57415645, 0x5461766F), nullptr);

    EXPECT_EQ(CShellItem::FromPath(U16(fRoot + "/to-loops")).ResolveShortcut(), loops);
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XResolve>(
        [&] { CShellItem::FromPath(U16(fRoot + "/dangling")).ResolveShortcut(); }, "shell_item"));
    std::remove((fRoot + "/Loops/BEAT.WAV").c_str());
    EXPECT_EQ(CShellItem::FromPath(U16(fRoot + "/dir.v/file")).GetFileSize(), 0);
    EXPECT_FALSE(beat.Exists());
    // The copy reports the file as gone, although the item it was made from gave 12 earlier.
    EXPECT_EQ(CShellItem(beat).GetFileSize(), -1);
}

// A file's type name is the kind's name the file library's binding gives: from the extension as the
// file library splits the name. A file that is gone has none yet, and one made later has it.
TEST_F(ShellItems, AFilesTypeNameIsItsKindsName)
{
    // The extension is what follows the last dot, in either case: notes.Tar.gz is a GZ file. An
    // unknown one is put in capitals before the word file, and a trailing dot counts as no
    // extension.
    const struct
    {
        const char* fName;
        std::u16string fTypeName;
    } cases[] = {
        {"Kick.aiff", u"AIFF audio"},  {"take.Wave", u"WAV audio"},
        {"song.mid", u"MIDI audio"},   {"bank.SF2", u"SoundFont bank"},
        {"loop.tvr", u"Tavorin loop"}, {"notes.abc", u"ABC file"},
        {"notes.Tar.gz", u"GZ file"},  {"plain", u"File"},
        {"trailing.", u"File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fName);
        std::ofstream(fRoot + "/" + c.fName) << "x";
        CShellItem item = CShellItem::FromPath(U16(fRoot + "/" + c.fName));
        EXPECT_EQ(item.GetTypeName(), c.fTypeName);
        EXPECT_EQ(item.GetTypeName(), c.fTypeName); // kept
    }

    const std::string later = fRoot + "/later.wav";
    std::ofstream(later) << "x";
    CShellItem item = CShellItem::FromPath(U16(later));
    ASSERT_NE(item.GetFileSpec(), nullptr); // the item keeps its file's spec
    std::remove(later.c_str());
    EXPECT_ANY_THROW(item.GetTypeName());
    std::ofstream(later) << "x";
    // The failed call above left nothing behind in the item, so the same item finds the name once
    // the file is back.
    EXPECT_EQ(item.GetTypeName(), u"WAV audio");
}

TEST_F(ShellItems, IterationLeavesOutHiddenEntriesAndTheTrash)
{
    // The special folders are looked up once, on the first iteration.
    const std::string data = NSTestSupport::EnvironmentFolder("XDG_DATA_HOME");
    // The first Children call below triggers the lookup, so the trash has to exist by then.
    std::filesystem::create_directories(data + "/Trash");
    std::filesystem::create_directories(data + "/Kept");
    // Capitals sort before small letters, hence Loops first. The dangling link is listed too,
    // since listing does not need its target.
    EXPECT_EQ(Children(CShellItem::FromPath(U16(fRoot))),
              (std::vector<std::u16string>{u"Loops", u"dangling", u"dir.v", u"to-loops"}));
    EXPECT_EQ(Children(CShellItem::FromPath(U16(fRoot + "/Loops"))), (std::vector<std::u16string>{u"BEAT.WAV"}));
    mkdir((fRoot + "/empty").c_str(), 0755);
    CShellContainerIterator empty(CShellItem::FromPath(U16(fRoot + "/empty")));
    EXPECT_TRUE(empty.IsDone());
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XOpen>(
        [&] { CShellContainerIterator(CShellItem::FromPath(U16(fRoot + "/dir.v/file"))); }, "shell_item"));
    if (geteuid() != 0) { // the superuser reads every folder
        // Mode 0 bars reading the folder but not finding it, so FromPath succeeds and the iterator
        // is what throws.
        mkdir((fRoot + "/locked").c_str(), 0);
        EXPECT_TRUE(ThrowsWithType<NSCorvel::XPermission>(
            [&] { CShellContainerIterator(CShellItem::FromPath(U16(fRoot + "/locked"))); }, "shell_item"));
    }
    // The trash is the deleted-items folder: never listed among its folder's children.
    const auto names = Children(CShellItem::FromPath(U16(data)));
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Trash"), 0);
    // Shows that the folder really was listed; an empty listing would also have no Trash in it.
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Kept"), 1);
    EXPECT_EQ(GetMyComputerItem(), GetDesktopItem());
}

TEST_F(ShellItems, UserFoldersComeFromTheXdgFolders)
{
    const std::string home = NSTestSupport::EnvironmentFolder("HOME");
    const std::string config = NSTestSupport::EnvironmentFolder("XDG_CONFIG_HOME");
    mkdir(config.c_str(), 0755);
    mkdir((home + "/Docs").c_str(), 0755);
    mkdir((fRoot + "/Down").c_str(), 0755);
    const std::string marker = fRoot + "/ran";
    // One entry for each form: $HOME is expanded, an absolute path is taken as it stands, and the
    // two command forms would create the marker if a shell ever read them.
    std::ofstream(config + "/user-dirs.dirs") << "# written by the test\n"
                                              << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                              << "XDG_MUSIC_DIR=\"$(touch " << marker << ")\"\n"
                                              << "XDG_DESKTOP_DIR=`touch " << marker << "`\n"
                                              << "XDG_DOWNLOAD_DIR=\"" << fRoot << "/Down\"\n";
    EXPECT_EQ(GetDocumentsFolderItem().GetPath(), U16(home + "/Docs"));
    bool found = false;
    EXPECT_EQ(GetDownloadsFolderItem(&found).GetPath(), U16(fRoot + "/Down"));
    EXPECT_TRUE(found);
    EXPECT_EQ(GetUserFilesFolderItem().GetPath(), U16(home));
    // found is still true from the downloads lookup, so the false checked next must have been
    // written by this call. A folder that can't be found falls back to the desktop item.
    EXPECT_EQ(GetLibrariesFolderItem(&found), GetDesktopItem());
    EXPECT_FALSE(found);
    EXPECT_EQ(GetDocumentsLibraryItem(&found), GetDesktopItem());
    EXPECT_FALSE(found);
    // The value is neither an absolute path nor one under $HOME, so the entry counts as unset.
    EXPECT_EQ(GetXdgUserFolder("XDG_MUSIC_DIR"), "");
    struct stat info
    {};
    EXPECT_NE(stat(marker.c_str(), &info), 0); // the file is data: nothing in it ran

    // Without the file, a variable of the same name holding an absolute path is taken.
    std::remove((config + "/user-dirs.dirs").c_str());
    setenv("XDG_DOWNLOAD_DIR", (fRoot + "/Down").c_str(), 1);
    EXPECT_EQ(GetDownloadsFolderItem().GetPath(), U16(fRoot + "/Down"));
    unsetenv("XDG_DOWNLOAD_DIR");
    EXPECT_EQ(GetDownloadsFolderItem(&found), GetDesktopItem());
    EXPECT_FALSE(found);

    const CSpecialVirtualFolder docs{EKnownFolder::kUsersFiles};
    const TIDList parent = CloneParentIDList(docs.GetIDList().data());
    EXPECT_TRUE(docs.Matches(parent.data(), FindLastIDListItem(docs.GetIDList().data())));
    const TIDList elsewhere = IDListOfPath(fRoot);
    // The last item alone is not enough: the same name under another parent does not match.
    EXPECT_FALSE(docs.Matches(elsewhere.data(), FindLastIDListItem(docs.GetIDList().data())));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([] { CSpecialVirtualFolder{int(kCSIDLControls)}; }));
}

TEST_F(ShellItems, IconsAreCachedPerKindExceptForVolumes)
{
    // Declared before the icons so that it is destroyed after them; the icons must be released
    // while their library still lives.
    NSServicesTest::CHeadlessSkarv skarv;
    ASSERT_NE(skarv.Get(), nullptr);
    ForgetCachedShellIcons(); // icons an earlier test cached, with a library that is gone
    const size_t before = CountCachedShellIcons();
    std::unique_ptr<NSSkarv::IIcon> a(CShellItem::FromPath(U16(fRoot + "/Loops/BEAT.WAV")).GetIcon());
    std::unique_ptr<NSSkarv::IIcon> b(CShellItem::FromPath(U16(fRoot + "/dir.v/file")).GetIcon());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both files share one cache entry, yet each call hands out a separate icon that the caller
    // owns.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(CountCachedShellIcons(), before + 1); // one entry for both files
    std::unique_ptr<NSSkarv::IIcon> link(CShellItem::FromPath(U16(fRoot + "/to-loops")).GetIcon());
    EXPECT_EQ(CountCachedShellIcons(), before + 2); // a shortcut has an entry of its own
    std::unique_ptr<NSSkarv::IIcon> volume(CShellItem::FromPath(u"/proc").GetIcon());
    EXPECT_NE(volume, nullptr);
    EXPECT_EQ(CountCachedShellIcons(), before + 2); // never cached
}
