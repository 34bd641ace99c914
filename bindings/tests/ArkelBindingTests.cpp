// The file library's binding against real files in a temporary folder.
#include "bindings/tests/BindingsTestSupport.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/arkel/FileSpecLists.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/arkel/MediaByteAdapters.h"
#include "bindings/arkel/StoredFileSpecs.h"
#include "bindings/arkel/WinErrors.h"

#include "framework/CMemoryMedia.h"
#include "framework/FourCharCode.h"
#include "framework/StoredText.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/tests/TestCommands.h"

#include <cstdlib>
#include <stdexcept>

using namespace NSArkelSupport;
using namespace NSBindingsTest;
using namespace NSCorvel;

namespace {

// Takes the whole buffer wherever the medium's position stands, and passes the length on, so that
// zero bytes don't end the string.
std::string MediaBytes(NSTrasko::CMemoryMedia& media)
{
    return std::string(reinterpret_cast<const char*>(media.GetBuffer()), size_t(media.GetSize()));
}

// The mount point of the file system that holds the path, as df finds it, ending in '/'.
std::string MountPointOf(const fs::path& path)
{
    // df prints a heading above its answer, and tail keeps the last line alone. The path stands
    // between single quotes, so it must not contain one itself.
    std::string line = NSTestSupport::RunCommand("df --output=target '" + path.string() + "' | tail -n 1");
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    // The root is "/" already; another mount point gets its slash here, "/mnt/disk" becoming
    // "/mnt/disk/", to compare equal with the library's folder paths.
    return line == "/" ? line : line + "/";
}

// Whether this system lets a test program make a private mount namespace (unshare -rm).
bool CanMountPrivately() { return std::system("unshare -rm true > /dev/null 2>&1") == 0; }

// Runs one test of this program again in a private mount namespace, with a file system in memory
// mounted on `disk`, whose path it finds in TAVORIN_TEST_MOUNT_POINT; answers what the run
// printed, ending with its exit status.
std::string RunWithADiskMounted(const fs::path& disk, const std::string& test)
{
    // The mount needs an existing folder to cover, so it is made before the shell starts.
    fs::create_directories(disk);
    // Resolved here because /proc/self names whichever process asks: inside the shell the link
    // would lead to the shell.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The words after the script reach sh as $0, this program, and $1, the disk folder. unshare -r
    // maps the user to root inside the namespace, which lets mount work without privileges. If the
    // mount fails, && keeps the test from running and the status is not 0. exec puts the program
    // in the shell's place, so the status echoed at the end is the test's own.
    return NSTestSupport::RunCommand(
        "unshare -rm sh -c 'mount -t tmpfs tmpfs \"$1\" && TAVORIN_TEST_MOUNT_POINT=\"$1\" exec \"$0\" "
        "--gtest_filter=" +
        test + "' '" + self + "' '" + disk.string() + "' 2>&1; echo status $?");
}

} // namespace

TEST(ArkelLibrary, OpensOnceAndAgainAfterRelease)
{
    NSArkel::IArkel* first = GetArkel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetArkel(), first);
    ReleaseArkel();
    // The first pointer must not be used after ReleaseArkel. Comparing it with the second would
    // prove nothing, since a new object may get the old address; IsValid is asked instead.
    NSArkel::IArkel* second = GetArkel();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsValid());
}

TEST(WinErrors, TableOfExceptions)
{
    struct Case
    {
        uint32_t error;
        uint32_t kind;
        const char* type;
    };
    // Each row gives an error number, the failure kind its exception must classify as and the
    // object type it must carry. Several numbers share a kind: 5, 19, 32 and 33 all come out as
    // locked. The type is empty except for the not-found rows ("file") and the out-of-space rows
    // ("disk").
    const Case cases[] = {
        {2, kFailureCode_RuntimeError_NotFound, "file"},
        {3, kFailureCode_RuntimeError_NotFound, "file"},
        {15, kFailureCode_RuntimeError_NotFound, "file"},
        {21, kFailureCode_RuntimeError_NotFound, "file"},
        {1235, kFailureCode_RuntimeError_NotFound, "file"},
        {1237, kFailureCode_RuntimeError_NotFound, "file"},
        {4, kFailureCode_RuntimeError_Open, ""},
        {5, kFailureCode_RuntimeError_Locked, ""},
        {19, kFailureCode_RuntimeError_Locked, ""},
        {32, kFailureCode_RuntimeError_Locked, ""},
        {33, kFailureCode_RuntimeError_Locked, ""},
        {8, kFailureCode_BadAlloc, ""},
        {29, kFailureCode_RuntimeError_WriteFailure, ""},
        {30, kFailureCode_RuntimeError_ReadFailure, ""},
        {31, kFailureCode_RuntimeError, ""},
        {39, kFailureCode_RuntimeError_OutOfSpace, "disk"},
        {112, kFailureCode_RuntimeError_OutOfSpace, "disk"},
        {82, kFailureCode_RuntimeError_Create, ""},
        {87, kFailureCode_LogicError_InvalidArgument, ""},
        {6, kFailureCode_Exception, ""},
    };
    // Zero has to return quietly, so callers can pass a result on without testing it first.
    EXPECT_NO_THROW(WinThrowExceptionForError(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            WinThrowExceptionForError(c.error);
            // Reached when nothing was thrown. ADD_FAILURE records that without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "returned";
        } catch (const std::exception& caught) {
            EXPECT_EQ(ClassifyException(&caught).first, c.kind);
            // The message is not checked for these two kinds; the other rows must carry an empty
            // one.
            if (c.kind != kFailureCode_BadAlloc && c.kind != kFailureCode_Exception) {
                EXPECT_STREQ(caught.what(), "");
            }
            EXPECT_EQ(ObjectTypeOf(caught), c.type);
        }
    }
    // The errno numbers land on rows of the table above: ENOENT becomes 2 and so a missing file,
    // ENOSPC becomes 112 and so a full disk, EACCES becomes 5 and so a lock.
    EXPECT_EQ(WinErrorFromErrno(ENOENT), 2u);
    EXPECT_EQ(WinErrorFromErrno(ENOSPC), 112u);
    EXPECT_EQ(WinErrorFromErrno(EACCES), 5u);
}

using ArkelMedia = CFolderTest;

TEST_F(ArkelMedia, OpenFilesReadAndWriteThroughTheLibrary)
{
    {
        // The block closes the file before its bytes are read from disk below. The name has a
        // non-ASCII letter, so creating the file and finding it again also cover the conversion
        // between UTF-8 and UTF-16.
        COpenFile file(fFolder.get(), U16("neu-\xC3\xA9.bin"), NSTrasko::MakeFourCharCode("Tavo"),
                       NSTrasko::MakeFourCharCode("BINA"));
        file.Write(5, "hello");
        file.SeekAndWrite(10, 2, "!!"); // a gap is allowed
        // Five bytes fill 0 to 4, the gap is 5 to 9 and the two marks take 10 and 11, which makes
        // 12.
        EXPECT_EQ(file.GetSize(), 12);
        char back[5];
        file.SeekAndRead(0, 5, back);
        EXPECT_EQ(std::string(back, 5), "hello");
    }
    EXPECT_EQ(ReadBytes(fPath / "neu-\xC3\xA9.bin").size(), 12u);

    const TFileSpecPtr spec = GetChildFile(fFolder.get(), U16("neu-\xC3\xA9.bin"));
    // Opened from an existing spec alone, the file can be read but not written. A read at 12, just
    // behind the last byte, must throw XRead and not come back short.
    COpenFile readOnly(spec.get());
    EXPECT_EQ(readOnly.GetSize(), 12);
    EXPECT_THROW(readOnly.WriteAt(0, 1, "x"), std::exception);
    char byte = 0;
    EXPECT_THROW(readOnly.ReadAt(12, 1, &byte), XRead);
}

TEST_F(ArkelMedia, ReadFileBridgeIgnoresWrites)
{
    const TFileSpecPtr spec = MakeFile("data.bin", "abcdef");
    int result = 0;
    std::shared_ptr<NSArkel::IOpenReadFile> open = HoldArkelObject(GetArkel()->OpenReadFile(spec.get(), &result));
    ASSERT_EQ(result, NSArkel::kArkelSuccess);
    COpenReadFileBridge bridge(open);
    // Drops the test's own hold on the open file. The calls below work because the bridge was
    // given a share in it.
    open.reset();
    EXPECT_EQ(bridge.GetSize(), 6);
    // A write must neither throw nor change anything, so the bytes are compared twice afterwards:
    // through the bridge and straight from disk.
    EXPECT_NO_THROW(bridge.WriteAt(0, 3, "xyz"));
    char back[6];
    bridge.ReadAt(0, 6, back);
    EXPECT_EQ(std::string(back, 6), "abcdef");
    EXPECT_EQ(ReadBytes(fPath / "data.bin"), "abcdef");
}

TEST_F(ArkelMedia, ByteAdaptersAnswerCodesInsteadOfThrowing)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    // The cast to a pointer to const picks the read-only form of the memory medium, on which the
    // refused write at the end depends.
    NSTrasko::CMemoryMedia media(4, static_cast<const uint8_t*>(bytes));
    CCMediaByteReader reader(&media);
    CCMediaByteWriter writer(&media);
    uint8_t back[2] = {};
    // Two bytes from offset 1 are 2 and 3, and the medium is left at 1 + 2 = 3. The next read asks
    // for five bytes where one is left and must answer with a code.
    EXPECT_EQ(reader.Read(1, 2, back), NSArkel::kArkelSuccess);
    EXPECT_EQ(back[1], 3);
    EXPECT_EQ(media.GetPosition(), 3);
    EXPECT_EQ(reader.Read(3, 5, back), NSArkel::kArkelReadFailure);
    // Starts at a wrong value, so that 4 afterwards shows that GetSize filled it in.
    uint64_t size = 99;
    EXPECT_EQ(writer.GetSize(&size), NSArkel::kArkelSuccess);
    EXPECT_EQ(size, 4u);
    // A read-only memory medium refuses writes as an illegal call sequence.
    EXPECT_EQ(writer.Write(0, 1, back), NSArkel::kArkelOutOfOrder);
}

TEST_F(ArkelMedia, TemporaryFilesGoAwayUnlessKept)
{
    // The temporary folder is shared with other programs, so the test compares counts before,
    // during and after, and expects no fixed number.
    const auto temporaryFiles = [&] {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            count += entry.path().extension() == ".tmp";
        return count;
    };
    const size_t before = temporaryFiles();
    {
        COpenTemporaryFile file;
        file.Write(3, "abc");
        EXPECT_EQ(temporaryFiles(), before + 1);
    }
    EXPECT_EQ(temporaryFiles(), before);

    uint8_t source[] = {9, 8, 7, 6, 5};
    NSTrasko::CMemoryMedia media(5, static_cast<const uint8_t*>(source));
    TFileSpecPtr kept;
    {
        // Copying a medium takes its five bytes and leaves the position behind the last one, ready
        // for appending.
        COpenTemporaryFile copy(media);
        EXPECT_EQ(copy.GetSize(), 5);
        EXPECT_EQ(copy.GetPosition(), 5);
        // After KeepFile the destructor leaves the file where it is, and the spec handed out is
        // how the test finds it. Removing it is then the test's task, done in its last line.
        kept = copy.KeepFile();
    }
    const fs::path keptPath = U8(GetWinPathOfFile(kept.get()));
    EXPECT_EQ(ReadBytes(keptPath), std::string("\x09\x08\x07\x06\x05"));
    fs::remove(keptPath);
}

TEST_F(ArkelMedia, SafeFileReplacesOnlyOnCommit)
{
    MakeFile("target.txt", "old");
    const CRobustFileSpec target(fFolder.get(), u"target.txt");
    // The exception leaves the block with Commit not called, as an export that breaks off would.
    // The destructor of safe then has to drop the new bytes and leave the target as it was.
    try {
        CSafeFile safe(target, NSTrasko::MakeFourCharCode("Tavo"), NSTrasko::MakeFourCharCode("TEXT"));
        safe.GetMedia().Write(3, "new");
        throw std::runtime_error("export failed half-way");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(ReadBytes(fPath / "target.txt"), "old");
    // Counts regular files in the folder: one means that the target alone is left there.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(fPath))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";

    {
        // The same steps with Commit. The new text is longer than the old, 7 bytes against 3, and
        // must be there in full once the block has closed.
        CSafeFile safe(target, NSTrasko::MakeFourCharCode("Tavo"), NSTrasko::MakeFourCharCode("TEXT"));
        safe.GetMedia().Write(7, "changed");
        safe.Commit();
    }
    EXPECT_EQ(ReadBytes(fPath / "target.txt"), "changed");
}

using StoredReferences = CFolderTest;

TEST_F(StoredReferences, NonAsciiPathsRoundTripAndMissingFilesAreOptional)
{
    // UTF-8, and the Latin-1 of an old archive: each stored as its bytes.
    for (const std::string name : {"Schlagzeug \xE2\x80\x93 \xC3\xA4\xC3\xB6\xC3\xBC.wav", "Becken \xE9t\xE9.wav"}) {
        SCOPED_TRACE(name);
        const TFileSpecPtr file = MakeFile(name, "x");
        const TFileSpecPtr gone = MakeFile("gone.wav", "y");
        NSTrasko::CMemoryMedia media(0);
        // Three records follow one another in one medium: a file that stays, a file removed before
        // reading, and a folder. The reads below must take them in the same order.
        WriteFileSpec(file.get(), media);
        WriteFileSpec(gone.get(), media);
        WriteDirSpec(fFolder.get(), media);
        fs::remove(fPath / "gone.wav");

        const std::string bytes = MediaBytes(media);
        // A record opens with a four-byte tag and a four-byte length, so the path starts at offset
        // 8. Comparing raw bytes there shows that the Latin-1 name was not turned into UTF-8.
        EXPECT_EQ(bytes.substr(0, 4), "\xF1\x1E\x54\xED");
        const std::string path = (fPath / name).string();
        EXPECT_EQ(bytes.substr(8, path.size()), path);

        media.SetPosition(0);
        const TFileSpecPtr back = ReadFileSpec(media, false);
        EXPECT_TRUE(IsEqual(back.get(), file.get()));
        EXPECT_EQ(U8(GetSpecName(back.get())), name);
        // The record of the missing file is read twice from the same start. With false it throws
        // XNotFound, with true it gives null. The folder record after it reads well, which shows
        // that the second read took the whole record although it found no file.
        const int64_t goneStart = media.GetPosition();
        EXPECT_THROW(ReadFileSpec(media, false), XNotFound);
        media.SetPosition(goneStart);
        EXPECT_EQ(ReadFileSpec(media, true), nullptr);
        const TDirSpecPtr folder = ReadDirSpec(media, false);
        EXPECT_TRUE(IsEqual(folder.get(), fFolder.get()));
        EXPECT_EQ(media.GetPosition(), media.GetSize());
    }
}

TEST_F(StoredReferences, DamagedRecordsFailWithoutBigAllocations)
{
    // The last byte of the tag is EE where a valid one has ED. Allowing a missing file doesn't
    // excuse a wrong tag, and the position of 4 shows that reading stopped right after it.
    const uint8_t badTag[] = {0xF1, 0x1E, 0x54, 0xEE, 0, 0, 0, 1, 'x'};
    NSTrasko::CMemoryMedia bad(sizeof badTag, badTag);
    EXPECT_THROW(ReadFileSpec(bad, true), XFormatViolation);
    EXPECT_EQ(bad.GetPosition(), 4);

    // The tag is right, but the length claims 4294967280 bytes and a single one follows. This has
    // to end as XRead.
    const uint8_t tooLong[] = {0xF1, 0x1E, 0x54, 0xED, 0xFF, 0xFF, 0xFF, 0xF0, '/'};
    NSTrasko::CMemoryMedia huge(sizeof tooLong, tooLong);
    EXPECT_THROW(ReadDirSpec(huge, true), XRead);
}

TEST_F(StoredReferences, VolumeReferenceNamesTheVolumeOfTheRoot)
{
    const TVolumeSpecPtr volume = GetVolumeOfDirectory(fFolder.get());
    // df serves as an independent witness: the root of the folder's volume must be the mount point
    // it reports, with the closing slash.
    EXPECT_EQ(U8(GetWinPathOfDir(GetRootDirectory(volume.get()).get())), MountPointOf(fPath));
    NSTrasko::CMemoryMedia media(0);
    WriteVolumeSpec(volume.get(), media);
    media.SetPosition(0);
    const TVolumeSpecPtr back = ReadVolumeSpec(media, false);
    EXPECT_TRUE(IsEqual(back.get(), volume.get()));
    EXPECT_GT(GetFreeSpace(volume.get()), 0u);

    // The volume of "/" has "/" as its root. That folder has no parent, so asking for one throws
    // and doesn't give the same folder back, which would keep a loop up the tree from ending.
    const TVolumeSpecPtr system = GetVolumeOfDirectory(CreateDirSpecFromWinPath(u"/").get());
    EXPECT_EQ(GetWinPathOfDir(GetRootDirectory(system.get()).get()), u"/");
    EXPECT_THROW(GetParentDirectory(GetRootDirectory(system.get()).get()), XNotFound);
}

// A folder on a disk mounted anywhere but "/" is on that disk's volume, whose root is the mount
// point. The test program runs again in a private mount namespace with a file system in memory
// mounted on a folder of its own, and checks that there.
TEST_F(StoredReferences, AFolderOnAMountedDiskIsOnThatVolume)
{
    // The variable is set in the inner run alone. That run does the checks and returns; the outer
    // run, without it, goes on below to start the inner one.
    if (const char* mounted = std::getenv("TAVORIN_TEST_MOUNT_POINT")) {
        const fs::path disk = mounted;
        const std::string root = disk.string() + "/";
        // Stops here if no disk is mounted: the folder would then lie on the volume around it, and
        // the checks below would test nothing.
        ASSERT_EQ(MountPointOf(disk), root) << "the disk is not mounted";
        fs::create_directories(disk / "Kit" / "Snares");
        const TDirSpecPtr folder = CreateDirSpecFromWinPath(U16(root + "Kit/Snares/"));
        const TVolumeSpecPtr volume = GetVolumeOfDirectory(folder.get());
        EXPECT_EQ(U8(GetWinPathOfDir(GetRootDirectory(volume.get()).get())), root);
        EXPECT_TRUE(IsEqual(volume.get(), CreateVolumeSpecFromWinPath(U16(root)).get()));
        // The parent of the mount point lies on the file system around the disk, so its volume
        // must differ although the path is just one step shorter.
        const TVolumeSpecPtr outside =
            GetVolumeOfDirectory(GetParentDirectory(CreateDirSpecFromWinPath(U16(root)).get()).get());
        EXPECT_FALSE(IsEqual(outside.get(), volume.get())) << "the folder holding the mount point is on another volume";

        // Written and read back: as a volume, and from a folder reference.
        NSTrasko::CMemoryMedia media(0);
        // The volume record keeps the path of the root in the same place as a file record, from
        // offset 8. The second record is a folder's, yet ReadVolumeSpec takes it too and answers
        // with the volume that holds the folder.
        WriteVolumeSpec(volume.get(), media);
        WriteDirSpec(folder.get(), media);
        EXPECT_EQ(MediaBytes(media).substr(8, root.size()), root);
        media.SetPosition(0);
        EXPECT_TRUE(IsEqual(ReadVolumeSpec(media, false).get(), volume.get()));
        EXPECT_TRUE(IsEqual(ReadVolumeSpec(media, false).get(), volume.get()));
        return;
    }
    if (!CanMountPrivately())
        GTEST_SKIP() << "no private mount namespace here (unshare -rm), so no disk can be mounted for the test";
    // The filter repeats this test's full name and must change with it.
    const std::string run = RunWithADiskMounted(fPath / "disk", "StoredReferences.AFolderOnAMountedDiskIsOnThatVolume");
    // The exit status alone is not enough, since a filter that matches no test can also end with
    // 0. The line counting one passed test shows that the checks ran.
    EXPECT_NE(run.find("[  PASSED  ] 1 test."), std::string::npos) << run;
    EXPECT_NE(run.find("status 0"), std::string::npos) << run;
}

// A folder reached through a link is on the volume that the link leads to, whose root is the mount
// point itself: through a link to the mount point, a link higher up the path and a link into the
// disk below its mount point. The folder keeps the path it was reached by.
TEST_F(StoredReferences, AFolderReachedThroughALinkIsOnTheMountedVolume)
{
    if (const char* mounted = std::getenv("TAVORIN_TEST_MOUNT_POINT")) {
        const fs::path disk = mounted;
        const std::string root = disk.string() + "/";
        ASSERT_EQ(MountPointOf(disk), root) << "the disk is not mounted";
        fs::create_directories(disk / "Kit" / "Snares");
        // The links lie in the test's own folder, outside the disk: L leads to the mount point, Up
        // to the folder that holds it, and Into to Kit on the disk. A search for the volume by
        // comparing path beginnings would fail on each of them.
        fs::create_directory_symlink(disk, fPath / "L");
        fs::create_directory_symlink(disk.parent_path(), fPath / "Up");
        fs::create_directory_symlink(disk / "Kit", fPath / "Into");
        const std::string link = (fPath / "L").string() + "/";
        const TVolumeSpecPtr volume = CreateVolumeSpecFromWinPath(U16(root));
        struct TCase
        {
            const char* name;
            std::string folder;
        } const cases[] = {
            {"a link to the mount point", link + "Kit/Snares/"},
            {"the link itself", link},
            {"a link higher up", (fPath / "Up").string() + "/" + disk.filename().string() + "/Kit/Snares/"},
            {"a link into the disk below its mount point", (fPath / "Into").string() + "/Snares/"},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            const TDirSpecPtr folder = CreateDirSpecFromWinPath(U16(c.folder));
            // The spec must keep the path through the link; resolving is left to the search for
            // the volume on the next line.
            EXPECT_EQ(U8(GetWinPathOfDir(folder.get())), c.folder);
            const TVolumeSpecPtr found = GetVolumeOfDirectory(folder.get());
            EXPECT_EQ(U8(GetWinPathOfDir(GetRootDirectory(found.get()).get())), root);
            EXPECT_TRUE(IsEqual(found.get(), volume.get()));
            // Stored as the folder, read back as the volume that holds it.
            NSTrasko::CMemoryMedia media(0);
            WriteDirSpec(folder.get(), media);
            media.SetPosition(0);
            EXPECT_TRUE(IsEqual(ReadVolumeSpec(media, false).get(), volume.get()));
        }
        // The link named as a volume is the disk; the folder that holds the link is not on it.
        EXPECT_TRUE(IsEqual(CreateVolumeSpecFromWinPath(U16(link)).get(), volume.get()));
        // fFolder holds the links but is not on the disk, so a link inside a folder must not draw
        // that folder onto the link's volume.
        EXPECT_FALSE(IsEqual(GetVolumeOfDirectory(fFolder.get()).get(), volume.get()));
        return;
    }
    if (!CanMountPrivately())
        GTEST_SKIP() << "no private mount namespace here (unshare -rm), so no disk can be mounted for the test";
    const std::string run =
        RunWithADiskMounted(fPath / "disk", "StoredReferences.AFolderReachedThroughALinkIsOnTheMountedVolume");
    EXPECT_NE(run.find("[  PASSED  ] 1 test."), std::string::npos) << run;
    EXPECT_NE(run.find("status 0"), std::string::npos) << run;
}

TEST_F(StoredReferences, RobustSpecsFromURLsOfFilesToCome)
{
    // The URL names a file that doesn't exist yet, in a folder that does. That is why the target
    // is reachable without existing, and why GetFileSpec throws while GetName and GetDirectory
    // answer.
    const std::string url = GetDirURL(fFolder.get()) + "Neu-Datei.wav";
    const CRobustFileSpec target(url);
    EXPECT_FALSE(target.Exists());
    EXPECT_TRUE(target.IsReachable());
    EXPECT_EQ(target.GetName(), u"Neu-Datei.wav");
    EXPECT_TRUE(IsEqual(target.GetDirectory().get(), fFolder.get()));
    EXPECT_THROW(target.GetFileSpec(), XNotFound);
    {
        CSafeFile safe(target, NSTrasko::MakeFourCharCode("Tavo"), NSTrasko::MakeFourCharCode("WAVE"));
        safe.GetMedia().Write(4, "RIFF");
        safe.Commit();
    }
    // The target was made before the file, so Exists must look at the disk anew and not keep its
    // first answer.
    EXPECT_TRUE(target.Exists());
    EXPECT_EQ(target.GetURL(), url);

    // Here the folder is missing as well, so the spec is not reachable and neither its folder nor
    // its name can be had.
    const CRobustFileSpec lost(GetDirURL(fFolder.get()) + "nirgends/x.wav");
    EXPECT_FALSE(lost.Exists());
    EXPECT_FALSE(lost.IsReachable());
    EXPECT_THROW(lost.GetDirectory(), XNotFound);
    // Written out because EXPECT_THROW can't look at the failure kind. FAIL leaves the test if
    // GetName returns.
    try {
        lost.GetName();
        FAIL();
    } catch (const std::exception& caught) {
        EXPECT_EQ(ClassifyException(&caught).first, kFailureCode_Exception);
    }

    EXPECT_TRUE(IsEqual(GetDirectoryFromURL(GetDirURL(fFolder.get())).get(), fFolder.get()));
    MakeFile("da.wav", "");
    EXPECT_THROW(GetDirectoryFromURL(GetDirURL(fFolder.get()) + "da.wav"), std::invalid_argument);
    // The check spans both steps: a URL that is not a file's must be refused by the time its
    // folder is asked for.
    EXPECT_THROW(CRobustFileSpec("http://x").GetDirectory(), std::invalid_argument);
}

using FileSpecLists = CFolderTest;

TEST_F(FileSpecLists, StoredFormDropsMissingEntries)
{
    NSTrasko::CMemoryMedia empty(0);
    WriteFileSpecList({}, empty);
    // The length of 6 is given because the bytes hold zeros, and a string made from the bare
    // literal would end at the first.
    EXPECT_EQ(MediaBytes(empty), std::string("\xBC\x01\x00\x00\x00\x00", 6));
    empty.SetPosition(0);
    EXPECT_TRUE(ReadFileSpecList(empty).empty());

    const TFileSpecList list = {MakeFile("a.wav", ""), MakeFile("b.wav", ""), MakeFile("c.wav", "")};
    NSTrasko::CMemoryMedia media(0);
    WriteFileSpecList(list, media);
    // A marker behind the list. Reading it back as the next byte shows that the reader passed over
    // the whole record of the removed b.wav and stopped exactly at the list's end.
    media.WriteUInt8(0x77);
    fs::remove(fPath / "b.wav");
    media.SetPosition(0);
    const TFileSpecList back = ReadFileSpecList(media);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(GetSpecName(back[0].get()), u"a.wav");
    EXPECT_EQ(GetSpecName(back[1].get()), u"c.wav");
    EXPECT_EQ(media.ReadUInt8(), 0x77);

    // 256 entries are one too many for the stored form, and the writer must refuse them rather
    // than cut the list short.
    EXPECT_THROW(WriteFileSpecList(TFileSpecList(256, list[0]), media), std::length_error);
}

TEST_F(FileSpecLists, VersionStampsOfOtherMajorsAreRefused)
{
    // The second byte is the major version: 2 is refused. The other array keeps major 1 with a
    // different byte after it and reads as an empty list.
    const uint8_t v2[] = {0xBC, 0x02, 0x00, 0x00, 0x00, 0x00};
    NSTrasko::CMemoryMedia newer(sizeof v2, v2);
    EXPECT_THROW(ReadFileSpecList(newer), XFormatViolation);
    const uint8_t v15[] = {0xBC, 0x01, 0x50, 0x00, 0x00, 0x00};
    NSTrasko::CMemoryMedia minor(sizeof v15, v15);
    EXPECT_TRUE(ReadFileSpecList(minor).empty());
}

TEST_F(FileSpecLists, RecentFilesKeepEightNewestFirstEachOnce)
{
    TFileSpecList recent;
    // Nine files go in, f0 to f8, and each new one takes the front. The ninth pushes out f0, which
    // leaves f8 first and f1 last.
    for (int i = 0; i < 9; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".wav";
        AddRecentFileSpec(recent, MakeFile(name, ""));
    }
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(GetSpecName(recent.front().get()), u"f8.wav");
    EXPECT_EQ(GetSpecName(recent.back().get()), u"f1.wav");

    // Adding a file already listed moves it to the front, so the count stays at 8 and the order
    // becomes f4, f8, f7, f6, f5, f3, f2, f1.
    AddRecentFileSpec(recent, GetChildFile(fFolder.get(), u"f4.wav"));
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(GetSpecName(recent.front().get()), u"f4.wav");

    fs::remove(fPath / "f8.wav"); // two neighbours, second and third
    fs::remove(fPath / "f7.wav");
    EXPECT_FALSE(RecentFileSpecExists(recent, 1));
    // Both missing files are neighbours, so a loop that steps on after an erase would pass over
    // the second. Six entries stay, at 0 to 5, which is why index 6 is out of range below; a
    // second call finds nothing to remove and answers false.
    EXPECT_TRUE(RemoveMissingRecentFileSpecs(recent));
    EXPECT_EQ(recent.size(), 6u);
    EXPECT_FALSE(RemoveMissingRecentFileSpecs(recent));
    EXPECT_THROW(GetRecentFileSpec(recent, 6), std::out_of_range);
    // Both calls must give the same list object, not a copy each, or changes made through one
    // would be lost to the other.
    EXPECT_EQ(&GetRecentFileSpecs(), &GetRecentFileSpecs());
}

TEST(FileTypes, ExtensionListsFollowTheirWalk)
{
    struct Case
    {
        std::u16string list;
        std::u16string extension;
        bool contained;
    };
    // Letter case doesn't count but the dot does. An empty entry in front or in the middle ends
    // the walk, so ".wav" after it is not found, while an empty entry at the very end counts and
    // matches an empty extension.
    const Case cases[] = {
        {u".aif;.aiff", u".AIFF", true}, {u".aif;.aiff", u"aif", false}, {u".wav", u".wav", true},
        {u";.wav", u".wav", false},      {u".a;;.wav", u".wav", false},  {u".a;;.wav", u".a", true},
        {u".mid;", u"", true},           {u".Ｗav", u".wav", true}, // width is ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionListContains(c.list, c.extension), c.contained) << U8(c.list) << " " << U8(c.extension);

    // Splitting follows the same walk: the closing semicolon yields an empty last entry, and a
    // leading one yields no entries at all.
    EXPECT_EQ(SplitExtensionList(u".mid;"), (std::vector<std::u16string>{u".mid", u""}));
    EXPECT_EQ(SplitExtensionList(u";.x"), std::vector<std::u16string>{});
    EXPECT_EQ(GetFirstExtension(GetExtensionList(kTemporaryFileType)), u".tmp");
    EXPECT_EQ(GetFirstExtension(u".aif;.aiff"), u".aif");
}

TEST(FileTypes, MatchingStoringAndCutting)
{
    const NSArkel::TFileType wave = MakeFileType(u".wav;.wave", NSTrasko::MakeFourCharCode("WAVE"));
    // Either thing makes a match: the same type code with different extensions, or a shared
    // extension with different codes. The AIFF type shares neither with wave.
    EXPECT_TRUE(FileTypesMatch(MakeFileType(u".x", NSTrasko::MakeFourCharCode("WAVE")),
                               MakeFileType(u".y", NSTrasko::MakeFourCharCode("WAVE"))));
    EXPECT_TRUE(FileTypesMatch(MakeFileType(u".wav", 0), wave));
    EXPECT_FALSE(FileTypesMatch(MakeFileType(u".aif", NSTrasko::MakeFourCharCode("AIFF")), wave));

    NSTrasko::CMemoryMedia media(0);
    WriteFileType(wave, media);
    media.SetPosition(0);
    EXPECT_TRUE(FileTypesEqual(ReadFileType(media), wave));

    const std::u16string longList(1500, u'a');
    EXPECT_EQ(GetExtensionList(MakeFileType(longList, 0)).size(), 1024u);
    NSTrasko::CMemoryMedia stored(0);
    NSTrasko::CMemoryMedia raw(0);
    WriteFileType(MakeFileType(longList, 7), raw); // the record cuts on the way in
    // The lambda rewinds the medium before reading, so that the whole check fits in one
    // expression.
    EXPECT_EQ(GetExtensionList([&] {
                  raw.SetPosition(0);
                  return ReadFileType(raw);
              }())
                  .size(),
              1024u);
    // A stored list longer than the record holds is cut on the way in too.
    std::u16string storedList = u".wav;.";
    // Written by hand as two texts and a number, because MakeFileType would cut the list before it
    // was stored. The padding brings it to 1500 characters, of which the reader may keep 1024.
    storedList.resize(1500, u'x');
    NSTrasko::WriteText(stored, u"");
    NSTrasko::WriteText(stored, storedList);
    stored.WriteUInt32BE(7);
    stored.SetPosition(0);
    EXPECT_TRUE(FileTypesEqual(ReadFileType(stored), MakeFileType(storedList.substr(0, 1024), 7)));
    // The cut applies to what is kept, not to what is read: the reader must pass over all 1500
    // characters, or the next record would start in the middle of this one.
    EXPECT_EQ(stored.GetPosition(), stored.GetSize());
}

using FileNames = CFolderTest;

TEST_F(FileNames, SplittingKindsAndShellNames)
{
    std::u16string base, extension;
    // The cut is at the last dot, so "Loop.01" keeps its own; the extension keeps the dot it
    // begins with.
    SplitFileNameExtension(u"Loop.01.wav", base, extension);
    EXPECT_EQ(base, u"Loop.01");
    EXPECT_EQ(extension, u".wav");
    EXPECT_TRUE(FileNameHasExtensionOf(u".wav;.wave", u"drum.WAVE"));
    EXPECT_FALSE(FileNameHasExtensionOf(u".wav;.wave", u"drum"));

    const TFileSpecPtr file = MakeFile("Kick.aiff", "");
    EXPECT_EQ(GetSpecBaseName(file.get()), u"Kick");
    EXPECT_TRUE(IsFileOfType(MakeFileType(u".aif;.aiff", NSTrasko::MakeFourCharCode("AIFF")), file.get()));
    EXPECT_FALSE(IsFileOfType(MakeFileType(u".wav", NSTrasko::MakeFourCharCode("WAVE")), file.get()));

    EXPECT_EQ(GetDocumentTypeName(u".aif;.aiff"), u"AIFF audio");
    // An unknown extension throws here, while GetShellTypeName below makes up a name from it, as
    // "ABC file" for .abc.
    EXPECT_THROW(GetDocumentTypeName(u".xyz"), XNotFound);
    EXPECT_EQ(GetShellTypeName(file.get()), u"AIFF audio");
    EXPECT_EQ(GetShellTypeName(MakeFile("notes.abc", "").get()), u"ABC file");
    EXPECT_EQ(GetShellTypeName(fFolder.get()), u"Folder");
}

using Handles = CFolderTest;

TEST_F(Handles, ScanningIsFlatAndTempSubfoldersAreReused)
{
    struct CVisitor : IDirectoryVisitor
    {
        void VisitFile(const NSArkel::IFileSpec* file) override { files.push_back(GetSpecName(file)); }
        void VisitDirectory(const NSArkel::IDirSpec* directory) override { folders.push_back(GetDirName(directory)); }
        std::vector<std::u16string> files, folders;
    };
    CVisitor empty;
    ScanDirectory(fFolder.get(), empty);
    EXPECT_TRUE(empty.files.empty() && empty.folders.empty());

    MakeFile("one.wav", "");
    // Both the nested folder and inner.wav must stay out of the results: the scan reports sub
    // itself but doesn't enter it.
    fs::create_directories(fPath / "sub" / "deeper");
    WriteBytes(fPath / "sub" / "inner.wav", "");
    CVisitor visitor;
    ScanDirectory(fFolder.get(), visitor);
    EXPECT_EQ(visitor.files, std::vector<std::u16string>{u"one.wav"});
    EXPECT_EQ(visitor.folders, std::vector<std::u16string>{u"sub"});

    // The process number in the name keeps test programs running side by side from sharing, and
    // deleting, one folder.
    const std::u16string name = U16("Unterordner-" + std::to_string(getpid()));
    const TDirSpecPtr first = GetTempSubdirectory(name);
    const TDirSpecPtr second = GetTempSubdirectory(name);
    EXPECT_TRUE(IsEqual(first.get(), second.get()));
    DeleteDirectory(first.get());
}

TEST_F(Handles, ShortcutsLeadToFilesOfTheSameName)
{
    fs::create_directories(fPath / "elsewhere");
    const TDirSpecPtr elsewhere = GetChildDirectory(fFolder.get(), u"elsewhere");
    WriteBytes(fPath / "elsewhere" / "Loop.wav", "target");
    WriteBytes(fPath / "elsewhere" / "Other.wav", "other");
    const TFileSpecPtr target = GetChildFile(elsewhere.get(), u"Loop.wav");
    const TFileSpecPtr other = GetChildFile(elsewhere.get(), u"Other.wav");

    // With neither file nor shortcut there the answer is null, not an exception.
    EXPECT_EQ(FindChildFileThroughShortcut(fFolder.get(), u"Loop.wav"), nullptr);

    int result = 0;
    // "Loop" + ".lnk": the name cut at its last dot.
    HoldArkelObject(GetArkel()->GetWinExtensions()->CreateAlias(target.get(), fFolder.get(), u"Loop", &result));
    ASSERT_EQ(result, NSArkel::kArkelSuccess);
    const TFileSpecPtr found = FindChildFileThroughShortcut(fFolder.get(), u"Loop.wav");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(IsEqual(found.get(), target.get()));
    EXPECT_TRUE(IsAlias(GetChildFile(fFolder.get(), u"Loop.lnk").get()));

    // A shortcut whose target has another name is not taken.
    HoldArkelObject(GetArkel()->GetWinExtensions()->CreateAlias(other.get(), fFolder.get(), u"Snare.wav", &result));
    ASSERT_EQ(result, NSArkel::kArkelSuccess);
    EXPECT_EQ(FindChildFileThroughShortcut(fFolder.get(), u"Snare.wav"), nullptr);

    // The file itself wins over a shortcut.
    MakeFile("Loop.wav", "here");
    EXPECT_TRUE(IsEqual(FindChildFileThroughShortcut(fFolder.get(), u"Loop.wav").get(),
                        GetChildFile(fFolder.get(), u"Loop.wav").get()));
}

TEST_F(Handles, FileInformation)
{
    const TFileSpecPtr file = MakeFile("info.wav", "1234");
    EXPECT_FALSE(IsAlias(file.get()));
    EXPECT_FALSE(IsReadOnly(file.get()));
    EXPECT_TRUE(FileInfoAvailable(file.get()));
    EXPECT_GT(GetModificationTime(file.get()).GetValue(), 0);
    // Leaves the owner with read permission alone. The same spec must now report the new state, so
    // IsReadOnly has to ask the disk at each call.
    fs::permissions(fPath / "info.wav", fs::perms::owner_read);
    EXPECT_TRUE(IsReadOnly(file.get()));
    fs::remove(fPath / "info.wav");
    // The spec outlives its file: asking about it gives false, whereas looking the name up in the
    // folder throws.
    EXPECT_FALSE(FileInfoAvailable(file.get()));
    EXPECT_THROW(GetChildFile(fFolder.get(), u"info.wav"), XNotFound);

    // Nothing by that name exists, and the call must pass over that without throwing.
    DeleteChildFileIfExists(fFolder.get(), u"nothing.wav");
    MakeFile("doomed.wav", "");
    DeleteChildFileIfExists(fFolder.get(), u"doomed.wav");
    EXPECT_FALSE(fs::exists(fPath / "doomed.wav"));
    // The spec being cloned is a temporary that is gone after this statement, so the clone must
    // stand on its own.
    const TFileSpecPtr clone = CloneFileSpec(MakeFile("c.wav", "").get());
    EXPECT_TRUE(IsEqual(clone.get(), GetChildFile(fFolder.get(), u"c.wav").get()));
    EXPECT_FALSE(GetVolumes().empty());
}
