// Real files in a fresh folder, reached only through the factory's object.
#include "libs/arkel/tests/ArkelTestSupport.h"

#include "base/FileURL.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace NSArkelTest {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCreator = 0x5461766F;  // 'Tavo'
constexpr uint32_t kWaveType = 0x57415645; // 'WAVE'

// The writing helpers hand back the library's code instead of checking it, so that a test can also
// expect a refusal. Scan and the tests themselves do the checking.
class ArkelFiles : public ArkelFixture
{
protected:
    // The file closes when the helper returns. That matters because an open read-write file is
    // held exclusively: a test may reopen the name straight after the call.
    int WriteNew(const char16_t* name, const std::string& bytes)
    {
        int result = 0;
        Owned<IOpenReadWriteFile> file(fArkel->OpenReadWriteFile(fDir.get(), name, kCreator, kWaveType, &result));
        if (result != kArkelSuccess)
            return result;
        return file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data());
    }

    // Without commit the safe file is simply destroyed on return, which is how the tests get an
    // abandoned save. A write that fails skips Commit, and its code is the one returned.
    int SafeWrite(const char16_t* name, const std::string& bytes, bool commit)
    {
        int result = 0;
        Owned<ISafeOpenReadWriteFile> file(
            fArkel->OpenSafeReadWriteFile(fDir.get(), name, kCreator, kWaveType, &result));
        if (result != kArkelSuccess)
            return result;
        result = file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data());
        if (result == kArkelSuccess && commit)
            result = file->Commit();
        return result;
    }

    // The temporaries in the folder: those under a name, and the files without a name made there
    // that this process holds open.
    std::set<std::string> Leftovers()
    {
        std::set<std::string> names;
        // rfind with position 0 can match only at the start, so this is a prefix test. It counts
        // whatever begins with "TMP", including files that a test planted itself.
        for (const auto& entry : fs::directory_iterator(fFolder))
            if (entry.path().filename().string().rfind("TMP", 0) == 0)
                names.insert(entry.path().filename().string());
        // Files without a name have nothing to tell them apart in a set, so each gets a number;
        // otherwise several would collapse into one entry and the tests' counts would be too low.
        for (size_t i = 0; i < NSTestSupport::UnnamedFileSizes(fFolder).size(); ++i)
            names.insert("(without a name " + std::to_string(i) + ")");
        return names;
    }

    // Walks the scanner in the order it needs: IsDone, then GetCurrent, then Next. The map drops
    // the listing order, so tests look entries up by name and rely on no order.
    std::map<std::u16string, TChildInfo> Scan(const IDirSpec* dir)
    {
        int result = 0;
        Owned<IDirScanner> scanner(fArkel->CreateDirScanner(dir, &result));
        EXPECT_EQ(result, kArkelSuccess);
        std::map<std::u16string, TChildInfo> entries;
        while (scanner->IsDone() == 0) {
            char16_t name[kNameBufferUnits];
            TChildInfo info{};
            EXPECT_EQ(scanner->GetCurrent(name, &info), kArkelSuccess);
            entries[name] = info;
            EXPECT_EQ(scanner->Next(), kArkelSuccess);
        }
        // With the scan at its end both calls must be refused as out of order, and every test that
        // scans through this helper checks that along the way.
        char16_t name[kNameBufferUnits];
        TChildInfo info{};
        EXPECT_EQ(scanner->GetCurrent(name, &info), kArkelOutOfOrder);
        EXPECT_EQ(scanner->Next(), kArkelOutOfOrder);
        return entries;
    }
};

TEST_F(ArkelFiles, CreatesWritesAndReadsBack)
{
    const std::string bytes = "RIFF\x10\0\0\0WAVEdata";
    ASSERT_EQ(WriteNew(u"loop.wav", bytes), kArkelSuccess);
    EXPECT_EQ(Bytes(fFolder / "loop.wav"), bytes);

    int result = 0;
    Owned<IFileSpec> file(fArkel->GetChildFile(fDir.get(), u"loop.wav", &result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IOpenReadFile> read(fArkel->OpenReadFile(file.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    uint64_t size = 0;
    EXPECT_EQ(read->GetSize(&size), kArkelSuccess);
    EXPECT_EQ(size, bytes.size());
    std::string back(bytes.size(), '\0');
    EXPECT_EQ(read->GetByteReader()->Read(0, int64_t(back.size()), back.data()), kArkelSuccess);
    EXPECT_EQ(back, bytes);
    char tail[10];
    // A read that starts inside the file and runs past its end fails as a whole. A file opened
    // only for reading calls this a read failure; the reader of a read-write file answers out of
    // range for the same mistake, as the next test shows.
    EXPECT_EQ(read->GetByteReader()->Read(int64_t(size) - 5, 10, tail), kArkelReadFailure);
    // A negative position and a null buffer are wrong in the call itself, so they get the
    // bad-argument code and not the one for a failed read.
    EXPECT_EQ(read->GetByteReader()->Read(-1, 1, tail), kArkelBadArgument);
    EXPECT_EQ(read->GetByteReader()->Read(0, 1, nullptr), kArkelBadArgument);

    TFileInfo info{};
    EXPECT_EQ(fArkel->GetFileInfo(file.get(), &info), kArkelSuccess);
    EXPECT_EQ(info.fSize, bytes.size());
    EXPECT_EQ(info.fIsAlias, 0);
}

TEST_F(ArkelFiles, ReadWriteFileGrowsAndRefusesReadsPastItsEnd)
{
    int result = 0;
    Owned<IOpenReadWriteFile> file(fArkel->OpenReadWriteFile(fDir.get(), u"data.bin", 0, 0, &result));
    ASSERT_EQ(result, kArkelSuccess);
    IByteWriter* writer = file->GetByteWriter();
    IByteReader* reader = file->GetByteReader();
    EXPECT_EQ(writer->Write(0, 5, "abcde"), kArkelSuccess);
    // Writing at position 5 starts exactly where the first five bytes end, so the file grows to
    // nine bytes without a gap.
    EXPECT_EQ(writer->Write(5, 4, "fghi"), kArkelSuccess);
    uint64_t size = 0;
    EXPECT_EQ(writer->GetSize(&size), kArkelSuccess);
    EXPECT_EQ(size, 9u);
    char buffer[10];
    // Bytes 4 to 13 are asked for and only nine exist, so the read is refused.
    EXPECT_EQ(reader->Read(4, 10, buffer), kArkelOutOfRange);
    // Reading nothing at exactly the end is allowed: position 9 plus count 0 still lies within
    // nine bytes.
    EXPECT_EQ(reader->Read(9, 0, buffer), kArkelSuccess);
    EXPECT_EQ(reader->Read(2, 3, buffer), kArkelSuccess);
    EXPECT_EQ(std::string(buffer, 3), "cde");

    // The file is held exclusively while it is open, and opening again must not empty it.
    Owned<IOpenReadWriteFile> second(fArkel->OpenReadWriteFile(fDir.get(), u"data.bin", 0, 0, &result));
    EXPECT_EQ(result, kArkelLocked);
    // The refused open must fail before it truncates. A library that emptied the file first and
    // asked for the lock afterwards would leave 0 bytes here.
    EXPECT_EQ(fs::file_size(fFolder / "data.bin"), 9u);

    // Releases the exclusive hold. The next open then succeeds, and opening an existing file this
    // way empties it, hence the size of 0.
    file.reset();
    Owned<IOpenReadWriteFile> again(fArkel->OpenReadWriteFile(fDir.get(), u"data.bin", 0, 0, &result));
    EXPECT_EQ(result, kArkelSuccess);
    EXPECT_EQ(fs::file_size(fFolder / "data.bin"), 0u);
}

TEST_F(ArkelFiles, SafeReplacementTouchesTheTargetOnlyAtCommit)
{
    WriteBytes(fFolder / "song.aif", "old contents");
    // An unusual mode, so that the check after the save can tell a mode carried over from the old
    // file from one that a new file happens to get.
    fs::permissions(fFolder / "song.aif", fs::perms(0640));
    int result = 0;
    {
        // The block ends without a Commit, so destroying the file has to throw the new bytes away.
        // The checks after the block look for the old contents and for no leftover.
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), u"song.aif", 0, 0, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
        EXPECT_EQ(Bytes(fFolder / "song.aif"), "old contents");
        // The data goes to a file in the target's folder, one without a name where the file
        // system has such files.
        EXPECT_EQ(Leftovers().size(), 1u);
        // The left side is true when the one leftover has no "TMP" name. It must agree with what
        // the file system offers: a file without a name where there are such files, a named
        // temporary elsewhere.
        EXPECT_EQ(Leftovers().begin()->rfind("TMP", 0) != 0, HasUnnamedFiles(fFolder));
        char back[3] = {};
        EXPECT_EQ(file->GetByteReader()->Read(0, 3, back), kArkelSuccess);
        EXPECT_EQ(std::string(back, 3), "new"); // reads see the data being written
    }
    EXPECT_EQ(Bytes(fFolder / "song.aif"), "old contents");
    EXPECT_TRUE(Leftovers().empty());

    ASSERT_EQ(SafeWrite(u"song.aif", "new", true), kArkelSuccess);
    EXPECT_EQ(Bytes(fFolder / "song.aif"), "new");
    EXPECT_TRUE(Leftovers().empty());
    // The replacement is a different file that took the name, so the old file's mode has to be
    // carried over to it.
    EXPECT_EQ(fs::status(fFolder / "song.aif").permissions() & fs::perms::all, fs::perms(0640));

    // A new name too is written beside and appears only at Commit.
    {
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), u"fresh.aif", 0, 0, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 5, "bytes"), kArkelSuccess);
        EXPECT_FALSE(fs::exists(fFolder / "fresh.aif"));
        EXPECT_EQ(Leftovers().size(), 1u);
        // Before Commit there has been no flush of the folder to report on, so asking is out of
        // order.
        EXPECT_EQ(file->GetFolderSyncResult(), kArkelOutOfOrder);
    }
    EXPECT_FALSE(fs::exists(fFolder / "fresh.aif"));
    EXPECT_TRUE(Leftovers().empty());
    {
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), u"fresh.aif", 0, 0, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 5, "bytes"), kArkelSuccess);
        // Someone else takes the name meanwhile: the save fails, saying so, and leaves that file alone.
        WriteBytes(fFolder / "fresh.aif", "theirs");
        // The name was free when the file was opened, so the save counts as a new name. Commit
        // must notice that it exists by now, and must neither overwrite the other file nor pass it
        // off as the one being replaced.
        EXPECT_EQ(file->Commit(), kArkelNameTaken);
    }
    EXPECT_EQ(Bytes(fFolder / "fresh.aif"), "theirs");
    EXPECT_TRUE(Leftovers().empty());
    // Frees the name again, so that the last round shows the plain case: a new name, committed and
    // flushed.
    fs::remove(fFolder / "fresh.aif");
    {
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), u"fresh.aif", 0, 0, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 5, "bytes"), kArkelSuccess);
        EXPECT_EQ(file->Commit(), kArkelSuccess);
        EXPECT_EQ(file->GetFolderSyncResult(), kArkelSuccess);
    }
    EXPECT_EQ(Bytes(fFolder / "fresh.aif"), "bytes");
    EXPECT_TRUE(Leftovers().empty());
}

// A batch sweeps the leftovers of earlier crashes once, when it is made, not for each file; its
// files, new names and replacements alike, take their names together at Finish (after the flush),
// and another save into the folder meanwhile takes none of the held files for a leftover.
TEST_F(ArkelFiles, SafeFileBatchSweepsOnceAndFlushesAtFinish)
{
    // Planted before the batch is made, under a name that the library takes for its own temporary;
    // the sweep at creation has to remove it.
    WriteBytes(fFolder / "TMP1A.arkel-save.wav", "crash");
    WriteBytes(fFolder / "take 002.wav", "old take");
    int result = 0;
    Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_TRUE(Leftovers().empty());
    // Planted after the batch's one sweep. It therefore has to survive the opening of all three
    // files, which shows that OpenFile does not sweep again.
    WriteBytes(fFolder / "TMP2B.arkel-save.wav", "a crash meanwhile");
    for (const char16_t* name : {u"take 001.wav", u"take 002.wav", u"take 003.wav"}) {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(name, kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
        // In a batch, Commit only hands the file over to be held. The names stay as they were
        // until Finish, as the checks after the loop show.
        EXPECT_EQ(file->Commit(), kArkelSuccess);
        EXPECT_EQ(file->GetFolderSyncResult(), kArkelOutOfOrder); // the batch flushes
    }
    EXPECT_FALSE(fs::exists(fFolder / "take 001.wav"));
    EXPECT_EQ(Bytes(fFolder / "take 002.wav"), "old take");
    EXPECT_FALSE(fs::exists(fFolder / "take 003.wav"));
    EXPECT_EQ(Leftovers().size(), 4u); // the crash's, and the three held files
    // A single save sweeps the folder for itself. It takes the planted file away, so the count
    // falls from 4 to 3, and it must recognise the three held files as still in use.
    EXPECT_EQ(SafeWrite(u"other.wav", "other", true), kArkelSuccess);
    EXPECT_EQ(Leftovers().size(), 3u);
    // The batch stays usable after Finish: the blocks below open more files through the same
    // object.
    EXPECT_EQ(batch->Finish(), kArkelSuccess);
    EXPECT_TRUE(Leftovers().empty());
    for (const char* name : {"take 001.wav", "take 002.wav", "take 003.wav"})
        EXPECT_EQ(Bytes(fFolder / name), "new") << name;
    // Names the library refuses, and a file left uncommitted, leave nothing behind.
    EXPECT_EQ(batch->OpenFile(u"", kCreator, kWaveType, &result), nullptr);
    EXPECT_EQ(result, kArkelBadArgument);
    {
        // Left uncommitted on purpose. Destroying the file drops its data, and the batch keeps
        // nothing that it could put in place later.
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(u"take 004.wav", kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
    }
    EXPECT_FALSE(fs::exists(fFolder / "take 004.wav"));
    EXPECT_TRUE(Leftovers().empty());
    // A replacement committed after Finish still takes its name, at the latest when the batch goes.
    {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(u"take 003.wav", kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 5, "third"), kArkelSuccess);
        EXPECT_EQ(file->Commit(), kArkelSuccess);
    }
    // Deleting the batch puts in place what was committed and is still held, so no second Finish
    // is needed for "third" to appear.
    batch.reset();
    EXPECT_EQ(Bytes(fFolder / "take 003.wav"), "third");
    EXPECT_TRUE(Leftovers().empty());
}

// Discard drops the files held, new names and replacements alike (also one over a link, which
// stays the link it was), and nothing of them stays; files put in place by an earlier Finish stay,
// and deleting the batch then puts nothing more.
TEST_F(ArkelFiles, SafeFileBatchDiscardLeavesTheHeldNamesAsTheyWere)
{
    // The four names cover the different outcomes: "take 001" is finished before the discard,
    // "take 002" replaces a file, "take 003" is new, and "take 004" is a link to a file in another
    // folder.
    WriteBytes(fFolder / "take 002.wav", "old take");
    fs::create_directories(fFolder / "elsewhere");
    WriteBytes(fFolder / "elsewhere" / "linked.wav", "old linked");
    fs::create_symlink(fFolder / "elsewhere" / "linked.wav", fFolder / "take 004.wav");
    int result = 0;
    Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    // An ASSERT inside a lambda returns from the lambda alone. The calls are therefore wrapped in
    // ASSERT_NO_FATAL_FAILURE, which stops the test as well.
    auto write = [&](const char16_t* name, const std::string& bytes) {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(name, kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data()), kArkelSuccess);
        EXPECT_EQ(file->Commit(), kArkelSuccess);
    };
    ASSERT_NO_FATAL_FAILURE(write(u"take 001.wav", "first"));
    // Puts the first file in place before the others are opened, so the later Discard has a
    // finished file that it must not take back.
    EXPECT_EQ(batch->Finish(), kArkelSuccess);
    ASSERT_NO_FATAL_FAILURE(write(u"take 002.wav", "new take"));
    ASSERT_NO_FATAL_FAILURE(write(u"take 003.wav", "new"));
    ASSERT_NO_FATAL_FAILURE(write(u"take 004.wav", "new linked"));
    EXPECT_EQ(Bytes(fFolder / "elsewhere" / "linked.wav"), "old linked");
    // Only the three files written since Finish are held; the first one already has its name.
    EXPECT_EQ(Leftovers().size(), 3u);
    EXPECT_EQ(batch->Discard(), kArkelSuccess);
    EXPECT_TRUE(Leftovers().empty());
    // Deleting a batch puts in place whatever it still holds. After Discard it must hold nothing,
    // so the names are checked only once the batch is gone.
    batch.reset();
    EXPECT_EQ(Bytes(fFolder / "take 001.wav"), "first");
    EXPECT_EQ(Bytes(fFolder / "take 002.wav"), "old take");
    EXPECT_FALSE(fs::exists(fFolder / "take 003.wav"));
    EXPECT_EQ(Bytes(fFolder / "elsewhere" / "linked.wav"), "old linked");
    EXPECT_EQ(fs::read_symlink(fFolder / "take 004.wav"), fFolder / "elsewhere" / "linked.wav");
    // A temporary for the linked name could also have been made beside the link's target, where
    // Leftovers does not look, so that folder is counted separately.
    EXPECT_EQ(std::distance(fs::directory_iterator(fFolder / "elsewhere"), fs::directory_iterator()), 1);
    EXPECT_TRUE(Leftovers().empty());
}

// A batch writes the names its caller made into its own folder: a symbolic link of such a name is
// the file in the way and is replaced itself, wherever it leads (to a file elsewhere, nowhere yet,
// to a folder, round a loop); nothing is written where it leads.
TEST_F(ArkelFiles, SafeFileBatchReplacesALinkItselfNeverWhereItLeads)
{
    const fs::path elsewhere = fFolder / "elsewhere";
    fs::create_directories(elsewhere / "folder");
    WriteBytes(elsewhere / "outside.wav", "outside");
    // The relative targets are resolved from the folder that holds the link, so
    // "elsewhere/planted.txt" names a file that does not exist yet in an existing folder. The last
    // link names itself and can never be resolved.
    const std::vector<std::pair<std::string, fs::path>> links = {
        {"to a file.wav", elsewhere / "outside.wav"},
        {"to nothing yet.wav", "elsewhere/planted.txt"},
        {"to a folder.wav", elsewhere / "folder"},
        {"round a loop.wav", "round a loop.wav"},
    };
    for (const auto& [name, target] : links)
        fs::create_symlink(target, fFolder / name);
    // Another user's link, where one may be made: its owner is not the new file's.
    if (::geteuid() == 0) {
        // lchown changes the link itself and not the file it leads to. Giving a link to another
        // account takes root, so the step is left out for other users.
        ASSERT_EQ(::lchown((fFolder / "to a file.wav").c_str(), 65534, 65534), 0);
    }
    int result = 0;
    Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    for (const auto& [name, target] : links) {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(U16(name).c_str(), kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess) << name;
        EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
        EXPECT_EQ(file->Commit(), kArkelSuccess);
        EXPECT_TRUE(fs::is_symlink(fFolder / name)) << name; // held until Finish
    }
    EXPECT_EQ(batch->Finish(), kArkelSuccess);
    // A new file, as any other: the mode the user's mask leaves, the user's own (a link's 0777
    // and owner are no model).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& [name, target] : links) {
        // Comes before the stat below, which follows links: only once the name is known to be no
        // link do the mode and the owner belong to the new file.
        EXPECT_FALSE(fs::is_symlink(fFolder / name)) << name;
        EXPECT_EQ(Bytes(fFolder / name), "new") << name;
        struct stat made;
        ASSERT_EQ(::stat((fFolder / name).c_str(), &made), 0);
        // A new file asks for 0666 less the mask: a mask of 022 gives 0644. A mode taken over from
        // the link would show up as 0777.
        EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask) << name;
        EXPECT_EQ(made.st_uid, ::geteuid()) << name;
    }
    EXPECT_EQ(Bytes(elsewhere / "outside.wav"), "outside");
    // Writing through the link "to nothing yet" would have created this file.
    EXPECT_FALSE(fs::exists(elsewhere / "planted.txt"));
    EXPECT_TRUE(fs::is_empty(elsewhere / "folder"));
    EXPECT_TRUE(Leftovers().empty());
}

// WriteOut puts a batch's files on the disk and gives none its name: after it, Finish gives the
// names, or Discard leaves every name as it was, with no temporary either way.
TEST_F(ArkelFiles, SafeFileBatchWrittenOutTakesItsNamesOnlyAtFinish)
{
    // Both ways out of the same state are tried. In the round that finishes, the names change; in
    // the round that discards, they do not.
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "Finish" : "Discard");
        // Sets the starting state anew, because the first round leaves "new" in one file and
        // creates the other. Removing a file that is not there is no error.
        WriteBytes(fFolder / "kit 001.wav", "old");
        fs::remove(fFolder / "kit 002.wav");
        int result = 0;
        Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
        ASSERT_EQ(result, kArkelSuccess);
        for (const char16_t* name : {u"kit 001.wav", u"kit 002.wav"}) {
            Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(name, kCreator, kWaveType, &result));
            ASSERT_EQ(result, kArkelSuccess);
            EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
            EXPECT_EQ(file->Commit(), kArkelSuccess);
        }
        // The data is now on the disk but still under no final name: the old contents, the missing
        // second name and the two leftovers below show that state.
        EXPECT_EQ(batch->WriteOut(), kArkelSuccess);
        EXPECT_EQ(Bytes(fFolder / "kit 001.wav"), "old");
        EXPECT_FALSE(fs::exists(fFolder / "kit 002.wav"));
        EXPECT_EQ(Leftovers().size(), 2u);
        EXPECT_EQ(finish ? batch->Finish() : batch->Discard(), kArkelSuccess);
        EXPECT_EQ(Bytes(fFolder / "kit 001.wav"), finish ? "new" : "old");
        EXPECT_EQ(fs::exists(fFolder / "kit 002.wav"), finish);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Another program that makes one of a group's new names while the group is held: no name of the
// group changes (the new names taken before it are given back, the replacements wait), the other
// program's file stays, no temporary is left, and the failure says the name was taken.
TEST_F(ArkelFiles, SafeFileBatchWhoseNewNameIsTakenMeanwhileChangesNoName)
{
    WriteBytes(fFolder / "take 002.wav", "old take");
    int result = 0;
    Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    // "take 002.wav" replaces a file and the other three are new names. The clash comes at the
    // third, so there is a new name before it to give back and one after it that must not appear.
    for (const char16_t* name : {u"take 001.wav", u"take 002.wav", u"take 003.wav", u"take 004.wav"}) {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(name, kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
        EXPECT_EQ(file->Commit(), kArkelSuccess);
    }
    // Made only after every file is committed, so no call before Finish can have seen the clash.
    WriteBytes(fFolder / "take 003.wav", "theirs");
    EXPECT_EQ(batch->Finish(), kArkelNameTaken);
    char16_t taken[kNameBufferUnits] = {};
    // The code alone does not say which of the four names was in the way; this call gives it.
    EXPECT_EQ(batch->GetNameTaken(taken), kArkelSuccess);
    EXPECT_EQ(std::u16string(taken), u"take 003.wav");
    EXPECT_FALSE(fs::exists(fFolder / "take 001.wav"));
    EXPECT_EQ(Bytes(fFolder / "take 002.wav"), "old take");
    EXPECT_EQ(Bytes(fFolder / "take 003.wav"), "theirs");
    EXPECT_FALSE(fs::exists(fFolder / "take 004.wav"));
    EXPECT_TRUE(Leftovers().empty());
    // Deleting the batch must not try the failed group again. Two entries remain in the folder:
    // the old take and the other program's file.
    batch.reset();
    EXPECT_EQ(std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()), 2);
}

// Replacing more files than a batch holds open at once: each takes its new bytes, no temporary
// stays, and the batch never holds a descriptor for every file.
TEST_F(ArkelFiles, SafeFileBatchReplacesManyFilesInGroups)
{
    // Far more files than the batch may keep open at once, so it has to deal with earlier ones
    // while later ones are still being written.
    constexpr int kFiles = 600;
    auto name = [](int n) { return "slice " + std::to_string(n) + ".wav"; };
    for (int n = 0; n < kFiles; ++n)
        WriteBytes(fFolder / name(n), "old " + std::to_string(n));
    // The iterator's own descriptor is counted in every call, so it drops out of the difference
    // taken below.
    auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = openDescriptors();
    int result = 0;
    Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    auto most = before;
    for (int n = 0; n < kFiles; ++n) {
        Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(U16(name(n)).c_str(), kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        const std::string bytes = "new " + std::to_string(n);
        EXPECT_EQ(file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data()), kArkelSuccess);
        ASSERT_EQ(file->Commit(), kArkelSuccess);
        // Measured while the current file object is still alive and after its Commit, so both that
        // object and everything the batch holds are counted.
        most = std::max(most, openDescriptors());
    }
    // A batch that held one descriptor per file would be about 600 above the start; the growth has
    // to stay below 300. The exact size of a group is left open.
    EXPECT_LT(most - before, kFiles / 2);
    EXPECT_EQ(batch->Finish(), kArkelSuccess);
    for (int n = 0; n < kFiles; ++n)
        ASSERT_EQ(Bytes(fFolder / name(n)), "new " + std::to_string(n));
    EXPECT_TRUE(Leftovers().empty());
}

// The replacement keeps the old file's extended attributes and access list.
TEST_F(ArkelFiles, SafeReplacementKeepsExtendedAttributesAndAccessLists)
{
    const fs::path target = fFolder / "tagged.wav";
    WriteBytes(target, "old");
    const std::string note = "kept";
    // The attribute is the point of the test, so a file system that refuses it ends the test as
    // skipped and not as failed.
    if (::setxattr(target.c_str(), "user.tavorin.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    // An access list granting user 1234 read access: version 2, then (tag, permissions, id)
    // entries for the owner, that user, the group, the mask and others.
    std::string acl = {2, 0, 0, 0};
    // Packs one entry of eight bytes, low byte first: two for the tag, two for the permissions and
    // four for the id. User 1234 is 0x04D2, so the second entry is 02 00 04 00 D2 04 00 00.
    auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
        const char bytes[8] = {char(tag), char(tag >> 8), char(permissions), char(permissions >> 8),
                               char(id),  char(id >> 8),  char(id >> 16),    char(id >> 24)};
        acl.append(bytes, 8);
    };
    // The entries go in ascending order of tag, as the kernel demands, and a list that names a
    // user needs a mask entry as well. The id 0xFFFFFFFF stands in entries that name nobody.
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, 1234);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    // A file system may keep user attributes and yet refuse access lists. In that case only the
    // attribute is checked and the rest of the test still counts.
    const bool hasAcl = ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    ASSERT_EQ(SafeWrite(u"tagged.wav", "new", true), kArkelSuccess);
    EXPECT_EQ(Bytes(target), "new");
    char value[64];
    const ssize_t size = ::getxattr(target.c_str(), "user.tavorin.note", value, sizeof value);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::string(value, size_t(size)), note);
    if (hasAcl) {
        char back[128];
        const ssize_t aclSize = ::getxattr(target.c_str(), "system.posix_acl_access", back, sizeof back);
        ASSERT_GT(aclSize, 0);
        // Compared byte for byte; the list has 4 + 5 * 8 = 44 bytes, so it fits the buffer.
        EXPECT_EQ(std::string(back, size_t(aclSize)), acl);
    }
}

// A folder that cannot be flushed after the rename: the save is done and says so.
TEST_F(ArkelFiles, FolderThatCannotBeFlushedIsReportedNotAFailedSave)
{
    // A folder others may write into but not read: the rename works, opening it to flush does not.
    const fs::path folder = fFolder / "drop box";
    fs::create_directories(folder);
    WriteBytes(folder / "take.wav", "old");
    // Another account has to reach the folder by path, so the test folder is opened for searching,
    // and the loop below checks that its parents up to the root allow the same.
    fs::permissions(fFolder, fs::perms(0755));
    for (fs::path p = fFolder.parent_path(); p != p.root_path(); p = p.parent_path())
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << "the test folder is not reachable for other accounts";
    // Handing files to another account takes root, so an ordinary user's run is skipped here.
    if (::chown(folder.c_str(), 65534, 65534) != 0 || ::chown((folder / "take.wav").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "the test cannot hand the folder to another account";
    // Write and search for everyone and read for nobody, the owner included. The child runs as
    // that owner, so being the owner gives it no way round the mode.
    fs::permissions(folder, fs::perms(0333));
    // Made before the fork, so the child inherits a finished spec and tests only the save.
    Owned<IDirSpec> dir = MakeDir(folder);
    // Dropping to another account cannot be undone, so a child does it. It leaves through _exit,
    // which skips the fixture's teardown and the buffers copied from the parent, and its code
    // tells which step went wrong; 77 stands for a skipped test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first: after setuid the process no longer has the right to change
        // it.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(77);
        if (::access(folder.c_str(), R_OK) == 0)
            ::_exit(77); // nothing binds this account
        int result = 0;
        Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(dir.get(), u"take.wav", 0, 0, &result));
        if (result != kArkelSuccess || file->GetByteWriter()->Write(0, 3, "new") != kArkelSuccess)
            ::_exit(10);
        // Commit must report success, since the rename took place; the flush that could not be
        // done is reported by GetFolderSyncResult alone.
        if (file->Commit() != kArkelSuccess)
            ::_exit(11);
        ::_exit(file->GetFolderSyncResult() == kArkelAccessDenied ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot run as an account that file modes bind";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Makes the folder readable again, so that the parent can count its entries and the fixture
    // can clear it away.
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(Bytes(folder / "take.wav"), "new");
    // Only the saved file may be there; a temporary left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A save through a link, as desktop programs save: the file the link leads to is replaced, or made
// where nothing is there yet, and the link stays. A link that leads nowhere (into a missing folder,
// round a loop) is said to, and stays as it was; so does one whose save is never committed.
TEST_F(ArkelFiles, SafeReplacementThroughALinkWritesWhereItLeads)
{
    fs::create_directories(fFolder / "real");
    struct Case
    {
        const char* fLabel;
        std::vector<std::pair<std::string, std::string>> fLinks; // name, where it leads
        // When this is false, the save has to create the file at the place the link leads to.
        bool fOld;                                               // an old file at real/take.wav
        bool fCommit;
        int fResult;
        const char* fTake; // what real/take.wav holds after, or nullptr for no file
    };
    // An absolute target; other cases use relative ones, so both forms of link are followed.
    const std::string take = (fFolder / "real" / "take.wav").string();
    const Case cases[] = {
        {"to a file", {{"link.wav", take}}, true, true, kArkelSuccess, "new"},
        {"to nothing yet", {{"link.wav", "real/take.wav"}}, false, true, kArkelSuccess, "new"},
        {"to a link to nothing yet", {{"link.wav", "hop.wav"}, {"hop.wav", take}}, false, true, kArkelSuccess, "new"},
        {"uncommitted, to nothing yet", {{"link.wav", take}}, false, false, kArkelSuccess, nullptr},
        {"into a missing folder", {{"link.wav", "gone/take.wav"}}, false, true, kArkelLinkLeadsNowhere, nullptr},
        {"round a loop",
         {{"link.wav", "hop.wav"}, {"hop.wav", "link.wav"}},
         false,
         true,
         kArkelLinkLeadsNowhere,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // Every case shares the one target, so what the previous case saved is removed before the
        // old contents are put back where the case wants them.
        fs::remove(fFolder / "real" / "take.wav");
        if (c.fOld)
            WriteBytes(fFolder / "real" / "take.wav", "old");
        for (const auto& [name, target] : c.fLinks) {
            fs::remove(fFolder / name);
            fs::create_symlink(target, fFolder / name);
        }
        // For the uncommitted case success only means that opening and writing worked; whether a
        // file appeared is checked separately below.
        EXPECT_EQ(SafeWrite(u"link.wav", "new", c.fCommit), c.fResult);
        for (const auto& [name, target] : c.fLinks)
            EXPECT_EQ(fs::read_symlink(fFolder / name), target) << name;
        // Compares existence in both directions, so a file that turns up where none belongs fails
        // as surely as a missing one.
        EXPECT_EQ(fs::exists(fFolder / "real" / "take.wav"), c.fTake != nullptr);
        if (c.fTake) {
            EXPECT_EQ(Bytes(fFolder / "real" / "take.wav"), c.fTake);
        }
        EXPECT_TRUE(Leftovers().empty());
        // Leftovers looks only in the test folder, while the data of a save through a link may be
        // kept beside the link's target. At most the target itself may be there.
        EXPECT_LE(std::distance(fs::directory_iterator(fFolder / "real"), fs::directory_iterator()), 1);
        // Clears the links away, so that "hop.wav" of one case cannot lead the next one somewhere.
        // fs::remove takes the link and not its target.
        for (const auto& [name, target] : c.fLinks)
            fs::remove(fFolder / name);
    }
}

// A save through a link in a folder with the sticky bit, shared by all (1777) or by a group (1775,
// 1770), where members may not replace each other's entries: the link is followed only when it is
// the user's own or the folder owner's; another member's is refused as access denied, nothing
// written where it leads nor beside the link. Without the bit every link is followed.
TEST_F(ArkelFiles, ASaveFollowsALinkInAStickyFolderOnlyWhenItIsTheUsersOrTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users are made as root";
    // Three different accounts, so that the link's owner can be the user, the folder's owner or
    // neither of them; only the last is refused under the sticky bit.
    constexpr uid_t kFolderOwner = 2, kMember = 1, kUser = 0;
    struct Case
    {
        mode_t fMode;
        uid_t fLinkOwner;
        bool fFollowed;
    };
    // The three modes with the bit are refused for the member's link. The same link under 0775 is
    // followed, which shows that the bit decides, and the last two cases show that the owner does.
    const Case cases[] = {
        {01777, kMember, false}, {01775, kMember, false},     {01770, kMember, false},
        {0775, kMember, true},   {01775, kFolderOwner, true}, {01770, kUser, true},
    };
    fs::create_directories(fFolder / "elsewhere");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const fs::path shared = fFolder / ("shared " + std::to_string(i));
        const fs::path target = fFolder / "elsewhere" / ("kit " + std::to_string(i) + ".akp");
        fs::create_directories(shared);
        ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
        // Set by chmod and not at creation, because a mode given at creation is cut down by the
        // user's mask.
        ASSERT_EQ(::chmod(shared.c_str(), c.fMode), 0);
        WriteBytes(target, "old");
        fs::create_symlink(target, shared / "kit.akp");
        ASSERT_EQ(::lchown((shared / "kit.akp").c_str(), c.fLinkOwner, c.fLinkOwner), 0);
        const Owned<IDirSpec> dir = MakeDir(shared);
        int result = 0;
        Owned<ISafeOpenReadWriteFile> file(
            fArkel->OpenSafeReadWriteFile(dir.get(), u"kit.akp", kCreator, kWaveType, &result));
        if (c.fFollowed) {
            ASSERT_EQ(result, kArkelSuccess);
            EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
            EXPECT_EQ(file->Commit(), kArkelSuccess);
        } else {
            // The refusal comes when the file is opened, so nothing has been written by then and
            // no file object exists.
            EXPECT_EQ(result, kArkelAccessDenied);
        }
        // Closes the file before the folders are counted, so a temporary that lives only as long
        // as the object is not mistaken for one left behind.
        file.reset();
        EXPECT_EQ(Bytes(target), c.fFollowed ? "new" : "old");
        EXPECT_EQ(fs::read_symlink(shared / "kit.akp"), target);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
        // The folder gathers one target per case, so after case i it holds i + 1 files; one more
        // would be a temporary beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(fFolder / "elsewhere"), fs::directory_iterator()),
                  std::ptrdiff_t(i + 1));
    }
}

// A link used as a folder on the way to a save's folder, in a folder with the sticky bit: followed
// only when it is the user's own or the folder owner's, as a link at the name is, whatever the
// system's protected-link setting. Another member's is refused as access denied for a safe file
// (a new one, or one replacing a file there), a batch and an alias, also where a link in an
// ordinary folder leads through it, and nothing is written where it leads. Without the bit every
// link is followed.
TEST_F(ArkelFiles, ASaveReachesItsFolderThroughALinkInAStickyFolderOnlyWhenItIsTheUsersOrTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users are made as root";
    constexpr uid_t kFolderOwner = 2, kMember = 1, kUser = 0;
    struct Case
    {
        mode_t fMode;
        uid_t fLinkOwner;
        bool fFollowed;
    };
    // The same rule as for a link at the file's own name: a member's link is refused under three
    // sticky modes, followed without the bit, and links of the folder's owner and of the user are
    // followed with it.
    const Case cases[] = {
        {01777, kMember, false}, {01775, kMember, false},     {01770, kMember, false},
        {0775, kMember, true},   {01777, kFolderOwner, true}, {01777, kUser, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path shared = fFolder / ("shared " + std::to_string(i)),
                       plain = fFolder / ("plain " + std::to_string(i));
        const fs::path mine = fFolder / ("mine " + std::to_string(i));
        // "shared" holds the link under test, "plain" the ordinary link that leads through it, and
        // "mine" is where both end.
        for (const fs::path& folder : {shared, plain, mine})
            fs::create_directories(folder);
        ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.fMode), 0);
        fs::create_symlink(mine, shared / "sub");
        ASSERT_EQ(::lchown((shared / "sub").c_str(), c.fLinkOwner, c.fLinkOwner), 0);
        // The user's own link in an ordinary folder, leading through the other one.
        fs::create_symlink(shared / "sub", plain / "via");
        WriteBytes(fFolder / "source.wav", "source");
        const Owned<IFileSpec> source = MakeFile(fFolder / "source.wav");
        // The second route starts at a harmless link of the user's own. It must still be judged by
        // the member's link it passes through, so both routes expect the same answer.
        for (const fs::path& route : {shared / "sub", plain / "via"}) {
            SCOPED_TRACE(std::to_string(i) + " " + route.string());
            WriteBytes(mine / "old.akp", "old");
            // Joins each name with its contents, so one comparison notices a new file, a missing
            // one and a changed one.
            const auto listing = [&] {
                std::set<std::string> names;
                for (const auto& entry : fs::directory_iterator(mine))
                    names.insert(entry.path().filename().string() + " " + Bytes(entry.path()));
                return names;
            };
            const std::set<std::string> before = listing();
            // Making the spec succeeds on the refused routes too; the refusal is expected from the
            // calls that write through it.
            const Owned<IDirSpec> dir = MakeDir(route);
            const int expected = c.fFollowed ? kArkelSuccess : kArkelAccessDenied;
            // One name that is new and one that replaces a file, since a save treats the two
            // differently and both have to refuse.
            for (const char16_t* name : {u"new.akp", u"old.akp"}) {
                int result = 0;
                Owned<ISafeOpenReadWriteFile> file(
                    fArkel->OpenSafeReadWriteFile(dir.get(), name, kCreator, kWaveType, &result));
                EXPECT_EQ(result, expected);
                if (file) {
                    EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
                    EXPECT_EQ(file->Commit(), kArkelSuccess);
                }
            }
            int result = 0;
            Owned<ISafeFileBatch> batch(fArkel->CreateSafeFileBatch(dir.get(), &result));
            EXPECT_EQ(result, expected);
            // A refused batch is a null pointer, so there is nothing further to try with it.
            if (batch) {
                Owned<ISafeOpenReadWriteFile> file(batch->OpenFile(u"take 001.wav", kCreator, kWaveType, &result));
                ASSERT_EQ(result, kArkelSuccess);
                EXPECT_EQ(file->GetByteWriter()->Write(0, 3, "new"), kArkelSuccess);
                EXPECT_EQ(file->Commit(), kArkelSuccess);
                EXPECT_EQ(batch->Finish(), kArkelSuccess);
            }
            Owned<IFileSpec> alias(Win()->CreateAlias(source.get(), dir.get(), u"alias", &result));
            EXPECT_EQ(result, expected);
            if (c.fFollowed) {
                for (const char* made : {"new.akp", "old.akp", "take 001.wav"})
                    EXPECT_EQ(Bytes(mine / made), "new") << made;
                // The alias is a file of its own in the folder the route leads to, with ".lnk"
                // added to the name given.
                EXPECT_TRUE(fs::is_regular_file(mine / "alias.lnk"));
            } else {
                // Three kinds of write were refused, and none may have left a trace in the folder
                // behind the link.
                EXPECT_EQ(listing(), before);
            }
            // Both routes end in this one folder, so it is emptied before the second route takes
            // its listing.
            for (const auto& entry : fs::directory_iterator(mine))
                fs::remove(entry.path());
        }
    }
}

TEST_F(ArkelFiles, SafeFileRefusesUseAfterCommit)
{
    int result = 0;
    Owned<ISafeOpenReadWriteFile> file(fArkel->OpenSafeReadWriteFile(fDir.get(), u"x.bin", 0, 0, &result));
    ASSERT_EQ(result, kArkelSuccess);
    // Nothing was written; an empty file may be committed as well.
    EXPECT_EQ(file->Commit(), kArkelSuccess);
    // Commit ends the file's use. A late write has to be refused, because the file now stands
    // under its final name, and a second Commit is refused likewise. The object itself remains
    // valid until it is deleted.
    EXPECT_EQ(file->GetByteWriter()->Write(0, 1, "a"), kArkelOutOfOrder);
    EXPECT_EQ(file->Commit(), kArkelOutOfOrder);
    EXPECT_TRUE(file->IsValid());
}

TEST_F(ArkelFiles, ReadOnlyTargetIsLockedAndLeavesNoTemporaryFile)
{
    WriteBytes(fFolder / "ro.wav", "keep");
    // A rename needs write permission on the folder and none on the file it replaces, so the
    // system alone would let this save through. The refusal has to come from a look at the
    // target's mode.
    fs::permissions(fFolder / "ro.wav", fs::perms(0444));
    EXPECT_EQ(SafeWrite(u"ro.wav", "lost", true), kArkelLocked);
    EXPECT_EQ(Bytes(fFolder / "ro.wav"), "keep");
    EXPECT_TRUE(Leftovers().empty());
    int result = 0;
    Owned<IFileSpec> file(fArkel->GetChildFile(fDir.get(), u"ro.wav", &result));
    TFileInfo info{};
    EXPECT_EQ(fArkel->GetFileInfo(file.get(), &info), kArkelSuccess);
    EXPECT_EQ(info.fReadOnly, 1);
}

TEST_F(ArkelFiles, ScansOneLevelWithKindsAndSizes)
{
    WriteBytes(fFolder / "a.wav", "12345");
    WriteBytes(fFolder / ".hidden", "");
    fs::create_directories(fFolder / "sub" / "deeper");
    WriteBytes(fFolder / "sub" / "inner.wav", "x");
    const auto entries = Scan(fDir.get());
    // Three entries: the file, the hidden file and the folder. What lies inside "sub" is not
    // listed, nor are "." and "..".
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at(u"a.wav").fKind, kChildKindFile);
    EXPECT_EQ(entries.at(u"a.wav").fFileInfo.fSize, 5u);
    // Hidden follows from the leading dot of the name.
    EXPECT_EQ(entries.at(u".hidden").fFileInfo.fHidden, 1);
    EXPECT_EQ(entries.at(u"sub").fKind, kChildKindDirectory);

    int result = 0;
    Owned<IDirSpec> empty(fArkel->CreateChildDirectory(fDir.get(), u"empty", &result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IDirScanner> scanner(fArkel->CreateDirScanner(empty.get(), &result));
    // An empty folder is done from the start, so a caller has to ask IsDone before the first
    // GetCurrent, which is refused here.
    EXPECT_EQ(scanner->IsDone(), 1);
    char16_t name[kNameBufferUnits];
    TChildInfo info{};
    EXPECT_EQ(scanner->GetCurrent(name, &info), kArkelOutOfOrder);

    TChildInfo child{};
    EXPECT_EQ(fArkel->GetChildInfo(fDir.get(), u"sub", &child), kArkelSuccess);
    EXPECT_EQ(child.fKind, kChildKindDirectory);
    EXPECT_EQ(fArkel->GetChildInfo(fDir.get(), u"a.wav", &child), kArkelSuccess);
    EXPECT_EQ(child.fKind, kChildKindFile);
    EXPECT_EQ(fArkel->GetChildInfo(fDir.get(), u"missing", &child), kArkelNotFound);
    // ".." exists in every folder on disk but is no child of it, so it is answered like a missing
    // name.
    EXPECT_EQ(fArkel->GetChildInfo(fDir.get(), u"..", &child), kArkelNotFound);
}

TEST_F(ArkelFiles, ExchangesRenamesAndDeletes)
{
    WriteBytes(fFolder / "one", "first");
    WriteBytes(fFolder / "two", "second");
    Owned<IFileSpec> one = MakeFile(fFolder / "one");
    Owned<IFileSpec> two = MakeFile(fFolder / "two");
    EXPECT_EQ(fArkel->ExchangeFiles(one.get(), two.get()), kArkelSuccess);
    // The paths stay and the contents change places, so each spec now leads to the other one's
    // bytes.
    EXPECT_EQ(Bytes(fFolder / "one"), "second");
    EXPECT_EQ(Bytes(fFolder / "two"), "first");
    EXPECT_TRUE(Leftovers().empty());

    EXPECT_EQ(fArkel->DeleteFile(one.get()), kArkelSuccess);
    EXPECT_FALSE(fs::exists(fFolder / "one"));
    // The spec outlives its file. It holds a path and does not keep the file alive, so the second
    // delete finds nothing.
    EXPECT_EQ(fArkel->DeleteFile(one.get()), kArkelNotFound);
    int result = 0;
    Owned<IFileSpec> gone(fArkel->GetChildFile(fDir.get(), u"one", &result));
    EXPECT_EQ(result, kArkelNotFound);
    EXPECT_EQ(gone, nullptr);

    Owned<IDirSpec> sub(fArkel->CreateChildDirectory(fDir.get(), u"sub", &result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> duplicate(fArkel->CreateChildDirectory(fDir.get(), u"sub", &result));
    // An existing folder is not handed back as if it were newly made; the caller learns that the
    // name could not be created.
    EXPECT_EQ(result, kArkelCannotCreate);
    Owned<IDirSpec> parent(fArkel->GetParentDirectory(sub.get(), &result));
    int equal = 0;
    EXPECT_EQ(parent->IsEqual(fDir.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(fArkel->DeleteDirectory(sub.get()), kArkelSuccess);
    EXPECT_FALSE(fs::exists(fFolder / "sub"));
}

TEST_F(ArkelFiles, MissingThingsAnswerNotFound)
{
    int result = 0;
    // MakeFile is told which code to expect, so the failure counts as a pass and the spec is null.
    Owned<IFileSpec> file = MakeFile(fFolder / "nothing.wav", kArkelNotFound);
    EXPECT_EQ(file, nullptr);
    Owned<IDirSpec> dir(Win()->CreateDirSpec(U16((fFolder / "nowhere").string()).c_str(), &result));
    EXPECT_EQ(result, kArkelNotFound);
    Owned<IDirSpec> child(fArkel->GetChildDirectory(fDir.get(), u"nowhere", &result));
    EXPECT_EQ(result, kArkelNotFound);
    Owned<IDirSpec> root(Win()->CreateDirSpec(u"/", &result));
    ASSERT_EQ(result, kArkelSuccess);
    // At the root the library answers not found, although the system itself would lead ".." back
    // to the root. The same holds for the child name ".." below, while "." gives the root itself.
    Owned<IDirSpec> above(fArkel->GetParentDirectory(root.get(), &result));
    EXPECT_EQ(result, kArkelNotFound);
    EXPECT_EQ(above, nullptr);
    Owned<IDirSpec> same(fArkel->GetChildDirectory(root.get(), u".", &result));
    EXPECT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> dotdot(fArkel->GetChildDirectory(root.get(), u"..", &result));
    EXPECT_EQ(result, kArkelNotFound);
    // A file that vanishes under its spec fails on use.
    WriteBytes(fFolder / "brief", "x");
    Owned<IFileSpec> brief = MakeFile(fFolder / "brief");
    fs::remove(fFolder / "brief");
    Owned<IOpenReadFile> open(fArkel->OpenReadFile(brief.get(), &result));
    EXPECT_EQ(result, kArkelNotFound);
    TFileInfo info{};
    EXPECT_EQ(fArkel->GetFileInfo(brief.get(), &info), kArkelNotFound);
}

TEST_F(ArkelFiles, FreeSpaceMatchesStatvfs)
{
    int result = 0;
    Owned<IVolumeSpec> volume(fArkel->GetSystemVolume(&result));
    ASSERT_EQ(result, kArkelSuccess);
    TVolumeInfo info{};
    ASSERT_EQ(fArkel->GetVolumeInfo(volume.get(), &info), kArkelSuccess);
    // The word struct is needed because a function of the same name hides the type.
    struct statvfs vfs
    {};
    ASSERT_EQ(::statvfs("/", &vfs), 0);
    // Sizes are counted in units of 64 KiB, hence the shift by 16: 1 GiB is 16384. The block count
    // has to be multiplied by f_frsize, the unit in which statvfs counts blocks.
    const uint64_t total = (uint64_t(vfs.f_blocks) * vfs.f_frsize) >> 16;
    // f_bfree includes the blocks kept for the superuser, which f_bavail would leave out; the
    // library's figure is compared with the former.
    const uint64_t free = (uint64_t(vfs.f_bfree) * vfs.f_frsize) >> 16;
    EXPECT_EQ(info.fTotalSize, total);
    // Other processes write meanwhile: allow 64 MiB, far less than the blocks kept for the superuser.
    EXPECT_NEAR(double(info.fFreeSize), double(free), 1024.0);

    int kind = 0;
    EXPECT_EQ(fArkel->GetVolumeKind(volume.get(), &kind), kArkelSuccess);
    // The kind depends on the machine the test runs on, so only the range of values can be
    // checked.
    EXPECT_GE(kind, kVolumeKindFloppy);
    EXPECT_LE(kind, kVolumeKindOther);

    Owned<IVolumes> volumes(fArkel->GetVolumes(&result));
    ASSERT_EQ(result, kArkelSuccess);
    ASSERT_GE(volumes->GetCount(), 1u);
    int equal = 0;
    EXPECT_EQ(volumes->GetVolume(0)->IsEqual(volume.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);
    // GetVolume lends a volume that belongs to the list, so it is not wrapped in Owned. The clone
    // has to go on working after the list is deleted on the next line.
    Owned<IVolumeSpec> clone(volumes->GetVolume(0)->Clone(&result));
    volumes.reset();
    Owned<IDirSpec> root(fArkel->GetRootDirectory(clone.get(), &result));
    EXPECT_EQ(result, kArkelSuccess);
    EXPECT_EQ(PathOf(root.get()), u"/");
    Owned<IVolumeSpec> back(fArkel->GetVolumeOfRootDirectory(root.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(back->IsEqual(volume.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);
    Owned<IVolumeSpec> none(fArkel->GetVolumeOfRootDirectory(fDir.get(), &result));
    // An ordinary folder is no volume's root, which makes the argument wrong. A path that is no
    // mount point is answered as not found when a volume spec is made from it.
    EXPECT_EQ(result, kArkelBadArgument);
    Owned<IVolumeSpec> notMounted(Win()->CreateVolumeSpec(U16(fFolder.string()).c_str(), &result));
    EXPECT_EQ(result, kArkelNotFound);
}

// Existing paths open up to the system's limit of 4095 bytes, far past 259 UTF-16 units.
TEST_F(ArkelFiles, LongExistingPathsOpenUpToTheSystemLimit)
{
    const fs::path folder = fFolder / std::string(200, 'd');
    fs::create_directories(folder);
    WriteBytes(folder / "take one.wav", "long");
    Owned<IDirSpec> dir = MakeDir(folder);
    ASSERT_TRUE(dir);
    int exists = 0;
    EXPECT_EQ(fArkel->DoesChildFileExist(dir.get(), u"take one.wav", &exists), kArkelSuccess);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(Scan(dir.get()).count(u"take one.wav"), 1u);
    int result = 0;
    Owned<IFileSpec> file(fArkel->GetChildFile(dir.get(), u"take one.wav", &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(PathOf(file.get()), U16((folder / "take one.wav").string()));
    // Opens and writes a safe file beside the long path without committing, so the old contents
    // stay.
    ASSERT_EQ(SafeWrite(u"take one.wav", "ignored", false), kArkelSuccess);

    // Components of 250 bytes down to a file whose path has exactly 4095 bytes.
    fs::path deep = fFolder;
    // Adds parts of 250 bytes, each with its slash, for as long as more than 250 bytes remain. The
    // last part is thus at most 250 bytes long and stays below the file system's 255 for one name.
    while (4095 - deep.string().size() - 1 > 250)
        deep /= std::string(250, 'n');
    fs::create_directories(deep);
    const fs::path longest = deep / std::string(4095 - deep.string().size() - 1, 'f');
    // Guards the test itself: 4095 bytes plus the terminator are the 4096 the system allows, and a
    // path one byte off would test something else.
    ASSERT_EQ(longest.string().size(), 4095u);
    WriteBytes(longest, "deepest");
    Owned<IFileSpec> deepFile = MakeFile(longest);
    ASSERT_TRUE(deepFile);
    EXPECT_EQ(PathOf(deepFile.get()), U16(longest.string()));
    Owned<IOpenReadFile> open(fArkel->OpenReadFile(deepFile.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    char bytes[7];
    EXPECT_EQ(open->GetByteReader()->Read(0, 7, bytes), kArkelSuccess);
    EXPECT_EQ(std::string(bytes, 7), "deepest");
    // One byte more is no path on this system.
    MakeFile(longest.string() + "x", kArkelBadArgument);
}

TEST_F(ArkelFiles, NonASCIINamesRoundTrip)
{
    // The literal is split before the "e", because a hex escape takes in every hex digit that
    // follows it. The name mixes characters of one to four bytes in UTF-8; the last of them needs
    // a surrogate pair in UTF-16.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5.wav";
    const std::u16string name = U16(utf8);
    ASSERT_EQ(SafeWrite(name.c_str(), "tune", true), kArkelSuccess);
    EXPECT_EQ(Bytes(fFolder / utf8), "tune"); // UTF-8 on disk

    const auto entries = Scan(fDir.get());
    ASSERT_EQ(entries.count(name), 1u);
    int result = 0;
    Owned<IFileSpec> file(fArkel->GetChildFile(fDir.get(), name.c_str(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    char16_t leaf[kNameBufferUnits];
    EXPECT_EQ(file->GetName(leaf), kArkelSuccess);
    EXPECT_EQ(std::u16string(leaf), name);
    EXPECT_EQ(file->GetName(nullptr), kArkelBadArgument);
    int unset = 7;
    // A file spec and a folder spec answer a null partner with different codes. Neither may touch
    // the output, so the value set above has to survive both calls.
    EXPECT_EQ(file->IsEqual(nullptr, &unset), kArkelInvalidObject);
    EXPECT_EQ(fDir->IsEqual(nullptr, &unset), kArkelBadArgument);
    EXPECT_EQ(unset, 7);

    char url[kURLBufferBytes];
    ASSERT_EQ(fArkel->GetFileURL(file.get(), url), kArkelSuccess);
    EXPECT_EQ(std::string(url), NSFileURL::EncodeFileURL((fFolder / utf8).string()));
    // The comparison above uses the encoder from the base library; this literal checks that the
    // encoder itself escapes each byte of the UTF-8 form.
    EXPECT_NE(std::string(url).find("/Gr%C3%BC%C3%9Fe%20%E6%97%A5%E6%9C%AC%20%F0%9F%8E%B5.wav"), std::string::npos);
    Owned<IDirSpec> dir(fArkel->InterpretURL(url, leaf, &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(std::u16string(leaf), name);
    int equal = 0;
    EXPECT_EQ(dir->IsEqual(fDir.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);

    // Existing names are not held to the rules for new names.
    WriteBytes(fFolder / "con", "device-like");
    WriteBytes(fFolder / "a:b*c", "colon");
    EXPECT_NE(MakeFile(fFolder / "con"), nullptr);
    EXPECT_NE(MakeFile(fFolder / "a:b*c"), nullptr);
    // The name breaks the rules for new names with ':' and '*'. Because the file exists, the save
    // replaces it and does not refuse the name.
    EXPECT_EQ(SafeWrite(u"a:b*c", "replaced", true), kArkelSuccess);
    EXPECT_EQ(Bytes(fFolder / "a:b*c"), "replaced");
    // New names are.
    EXPECT_EQ(SafeWrite(u"new:name", "x", true), kArkelInvalidName);
    // The slash would lead out of the folder. The check on the next line looks in the parent,
    // where the file would have landed.
    EXPECT_EQ(SafeWrite(u"../escape", "x", true), kArkelCannotCreate);
    EXPECT_FALSE(fs::exists(fFolder.parent_path() / "escape"));
}

// Old archives carry Latin-1 names, and a name may hold any byte but '/': each is listed,
// opened, replaced and named in a URL or an alias as the very bytes on disk.
TEST_F(ArkelFiles, NamesOfAnyBytesRoundTrip)
{
    // The folder's own name holds a byte that is no UTF-8, so every path in this test carries one,
    // even for the file whose name is plain text.
    const fs::path folder = fFolder / "caf\xE9";
    fs::create_directories(folder);
    Owned<IDirSpec> dir = MakeDir(folder);
    ASSERT_TRUE(dir);
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    // A byte that is not part of valid UTF-8 becomes the single unit 0xDC00 plus the byte: 0xE9
    // gives 0xDCE9. A broken sequence is carried over byte by byte, so it can be turned back into
    // the same bytes.
    const Case cases[] = {
        {"latin\xE9.wav", u"latin\xDCE9.wav"},
        {"cut \xE6\x97.wav", u"cut \xDCE6\xDC97.wav"},   // a sequence cut short
        {"over\xC0\xAF.wav", u"over\xDCC0\xDCAF.wav"},   // an overlong slash is no slash
        {"one\x01\ttab.wav", u"one\x01\ttab.wav"},       // control characters
        {"caf\xC3\xA9.wav", u"caf\u00E9.wav"},           // UTF-8 stays text
        {"\xED\xB2\xA9.wav", u"\xDCED\xDCB2\xDCA9.wav"}, // an encoded surrogate is three bytes
    };
    // Each file holds its own name as its contents, so the read below proves that the right file
    // was opened and not one with a similar name.
    for (const Case& c : cases)
        WriteBytes(folder / c.bytes, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(U16(c.bytes), c.text);
        int result = 0;
        Owned<IFileSpec> file(fArkel->GetChildFile(dir.get(), c.text.c_str(), &result));
        ASSERT_EQ(result, kArkelSuccess);
        Owned<IOpenReadFile> open(fArkel->OpenReadFile(file.get(), &result));
        ASSERT_EQ(result, kArkelSuccess);
        std::string read(c.bytes.size(), '\0');
        EXPECT_EQ(open->GetByteReader()->Read(0, int64_t(read.size()), read.data()), kArkelSuccess);
        EXPECT_EQ(read, c.bytes);
        // Closes the reader before the safe save below replaces the same file.
        open.reset();

        // Its URL escapes the bytes and leads back to the same name.
        char url[kURLBufferBytes];
        ASSERT_EQ(fArkel->GetFileURL(file.get(), url), kArkelSuccess);
        EXPECT_EQ(std::string(url), NSFileURL::EncodeFileURL((folder / c.bytes).string()));
        char16_t leaf[kNameBufferUnits];
        Owned<IDirSpec> back(fArkel->InterpretURL(url, leaf, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(std::u16string(leaf), c.text);
        EXPECT_EQ(PathOf(back.get()), U16(folder.string() + "/"));

        // A safe save replaces the file under its own name.
        Owned<ISafeOpenReadWriteFile> save(
            fArkel->OpenSafeReadWriteFile(dir.get(), c.text.c_str(), kCreator, kWaveType, &result));
        ASSERT_EQ(result, kArkelSuccess);
        ASSERT_EQ(save->GetByteWriter()->Write(0, 5, "saved"), kArkelSuccess);
        ASSERT_EQ(save->Commit(), kArkelSuccess);
        save.reset();
        EXPECT_EQ(Bytes(folder / c.bytes), "saved");

        // An alias keeps the target's bytes.
        Owned<IFileSpec> alias(Win()->CreateAlias(file.get(), fDir.get(), u"alias", &result));
        ASSERT_EQ(result, kArkelSuccess);
        IVolumeSpec* volume = nullptr;
        IDirSpec* aliasDir = nullptr;
        IFileSpec* target = nullptr;
        ASSERT_EQ(fArkel->ResolvePossibleAlias(alias.get(), &volume, &aliasDir, &target), kArkelSuccess);
        // The resolved spec belongs to the caller, so it is wrapped at once, before a check can
        // leave the test.
        Owned<IFileSpec> resolved(target);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(PathOf(resolved.get()), U16((folder / c.bytes).string()));
    }
    int result = 0;
    Owned<IDirScanner> scanner(fArkel->CreateDirScanner(dir.get(), &result));
    std::set<std::u16string> listed;
    for (; scanner->IsDone() == 0; scanner->Next()) {
        char16_t name[kNameBufferUnits];
        TChildInfo info{};
        scanner->GetCurrent(name, &info);
        listed.insert(name);
    }
    for (const Case& c : cases)
        EXPECT_EQ(listed.count(c.text), 1u) << c.bytes;
    // With each expected name found once and the sizes equal, the listing holds these six names
    // and nothing else; two names mapped to one text would make the set too small.
    EXPECT_EQ(listed.size(), std::size(cases));
    // A surrogate that carries no byte has no form on disk.
    Owned<IFileSpec> none(fArkel->GetChildFile(dir.get(), u"x\xD800.wav", &result));
    EXPECT_NE(result, kArkelSuccess);
}

// The file dialogs and the library share one URL form: whatever name a file has, its URL
// leads back to it, and a URL escaped by the dialog opens the file.
TEST_F(ArkelFiles, FileURLsRoundTripAnyName)
{
    fs::path deep = fFolder;
    // Stops 4000 bytes short of nothing but the last part: parts of 200 bytes are added while more
    // than 250 remain, and the final name fills the path up to exactly 4000 bytes.
    while (4000 - deep.string().size() - 1 > 250)
        deep /= std::string(200, 'u');
    fs::create_directories(deep);
    const fs::path paths[] = {
        fFolder / "My Loops 100% #2.wav",
        fFolder / "%41%2F%25.wav", // escapes in the name itself stay the name's bytes
        fFolder / "caf\xC3\xA9 \xE6\x97\xA5.aif",
        deep / (std::string(4000 - deep.string().size() - 1, 'f')),
    };
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string().substr(0, 200));
        WriteBytes(path, "x");
        Owned<IFileSpec> file = MakeFile(path);
        ASSERT_TRUE(file);
        char url[kURLBufferBytes];
        ASSERT_EQ(fArkel->GetFileURL(file.get(), url), kArkelSuccess);
        // A raw space would end the URL in many readers and a raw '#' would begin a fragment, so
        // both have to be escaped.
        EXPECT_EQ(std::string(url).find_first_of(" #"), std::string::npos);
        int result = 0;
        char16_t leaf[kNameBufferUnits];
        Owned<IDirSpec> dir(fArkel->InterpretURL(url, leaf, &result));
        ASSERT_EQ(result, kArkelSuccess);
        Owned<IFileSpec> back(fArkel->GetChildFile(dir.get(), leaf, &result));
        ASSERT_EQ(result, kArkelSuccess);
        EXPECT_EQ(PathOf(back.get()), U16(path.string()));
        char dirURL[kURLBufferBytes];
        ASSERT_EQ(fArkel->GetDirURL(dir.get(), dirURL), kArkelSuccess);
        // The folder's URL has to be the exact beginning of the file's URL; the two calls must
        // escape the shared part alike.
        EXPECT_EQ(std::string(url).rfind(dirURL, 0), 0u);
    }
    int result = 0;
    char16_t leaf[kNameBufferUnits];
    // Written out by hand, as a dialog would hand it over: "%20" is a space, "%25" the percent
    // sign and "%23" the '#'.
    const std::string escaped = "file://" + fFolder.string() + "/My%20Loops%20100%25%20%232.wav";
    Owned<IDirSpec> dir(fArkel->InterpretURL(escaped.c_str(), leaf, &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(std::u16string(leaf), u"My Loops 100% #2.wav");
    // Three faults of form: an escape that is not hexadecimal, an escaped zero byte, which no path
    // can hold, and a host name, where a local file has none.
    for (const std::string bad : {"file:///tmp/%zz", "file:///tmp/a%00b", "file://server/share/x"}) {
        Owned<IDirSpec> none(fArkel->InterpretURL(bad.c_str(), leaf, &result));
        EXPECT_EQ(result, kArkelFormatViolation) << bad;
    }
    const std::string tooLong = "file:///" + std::string(kURLBufferBytes, 'a');
    // A URL that exceeds the buffer size is refused as a bad argument, a different code from the
    // one for a malformed URL.
    Owned<IDirSpec> none(fArkel->InterpretURL(tooLong.c_str(), leaf, &result));
    EXPECT_EQ(result, kArkelBadArgument);
}

TEST_F(ArkelFiles, AliasesResolveToTheirTarget)
{
    WriteBytes(fFolder / "target.wav", "t");
    Owned<IFileSpec> target = MakeFile(fFolder / "target.wav");
    int result = 0;
    Owned<IFileSpec> alias(Win()->CreateAlias(target.get(), fDir.get(), u"Song", &result));
    ASSERT_EQ(result, kArkelSuccess);
    // The caller gives the bare name and the library adds ".lnk".
    EXPECT_EQ(PathOf(alias.get()), U16((fFolder / "Song.lnk").string()));
    TFileInfo info{};
    EXPECT_EQ(fArkel->GetFileInfo(alias.get(), &info), kArkelSuccess);
    EXPECT_EQ(info.fIsAlias, 1);

    IVolumeSpec* volume = nullptr;
    IDirSpec* dir = nullptr;
    IFileSpec* file = nullptr;
    ASSERT_EQ(fArkel->ResolvePossibleAlias(alias.get(), &volume, &dir, &file), kArkelSuccess);
    // One of the three outputs is set, according to what the alias leads to, and the caller owns
    // it. Here it is the file, and the other two have to be null.
    Owned<IFileSpec> resolved(file);
    EXPECT_EQ(volume, nullptr);
    EXPECT_EQ(dir, nullptr);
    int equal = 0;
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->IsEqual(target.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);

    // The variable file still holds the address of the spec that resolved owns. The check on the
    // next line shows that a refused call clears all three outputs, so no old pointer can be taken
    // for a new answer.
    EXPECT_EQ(fArkel->ResolvePossibleAlias(target.get(), &volume, &dir, &file), kArkelNotAnAlias);
    EXPECT_TRUE(!volume && !dir && !file);
    fs::remove(fFolder / "target.wav");
    // The alias itself is intact and its target is gone, which has a code of its own, apart from a
    // file that is no alias at all.
    EXPECT_EQ(fArkel->ResolvePossibleAlias(alias.get(), &volume, &dir, &file), kArkelCannotResolve);
    // A file with the right ending and no meaningful contents, large enough that a reader trusting
    // whatever length it finds would run into trouble.
    WriteBytes(fFolder / "garbage.lnk", std::string(100000, 'x'));
    Owned<IFileSpec> garbage = MakeFile(fFolder / "garbage.lnk");
    EXPECT_EQ(fArkel->ResolvePossibleAlias(garbage.get(), &volume, &dir, &file), kArkelNotFound);
}

TEST_F(ArkelFiles, UniqueTempFilesAndDirectories)
{
    int result = 0;
    IFileSpec* raw = nullptr;
    Owned<IOpenReadWriteFile> open(fArkel->CreateUniqueTempFile(fDir.get(), 0, 0, u".wav", &raw, &result));
    // Takes over the spec that the call returned through raw, so this line has to stay below the
    // call; placed above, it would own nothing.
    Owned<IFileSpec> spec(raw);
    ASSERT_EQ(result, kArkelSuccess);
    ASSERT_NE(spec, nullptr);
    char16_t name[kNameBufferUnits];
    EXPECT_EQ(spec->GetName(name), kArkelSuccess);
    const std::u16string text = name;
    EXPECT_EQ(text.rfind(u"TMP", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 4), u".wav");
    EXPECT_EQ(Leftovers().size(), 1u);
    EXPECT_EQ(open->GetByteWriter()->Write(0, 2, "ok"), kArkelSuccess);

    Owned<IDirSpec> unique(fArkel->CreateUniqueDirectory(fDir.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> other(fArkel->CreateUniqueDirectory(fDir.get(), &result));
    // Starts at 1, so the 0 expected below has to come from IsEqual. The two folders differ
    // although both calls had the same arguments.
    int equal = 1;
    EXPECT_EQ(unique->IsEqual(other.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 0);

    // The ending is attached to the made-up name, so one with slashes could lead out of the folder
    // and is refused.
    Owned<IOpenReadWriteFile> bad(fArkel->CreateUniqueTempFile(fDir.get(), 0, 0, u"/../x", &raw, &result));
    EXPECT_EQ(result, kArkelBadArgument);
}

TEST_F(ArkelFiles, SpecialFoldersFollowTheXDGFolders)
{
    int result = 0;
    Owned<IDirSpec> temp(fArkel->GetTempDirectory(&result));
    ASSERT_EQ(result, kArkelSuccess);
    if (const char* tmpdir = std::getenv("TMPDIR")) {
        // Folder paths come back with exactly one slash at the end, whether or not the variable
        // already had one. Without TMPDIR there is no fixed expectation, so the check is left out.
        EXPECT_EQ(PathOf(temp.get()), U16(fs::path(tmpdir).string() + (std::string(tmpdir).back() == '/' ? "" : "/")));
    }

    const fs::path config = fFolder / "config";
    fs::create_directories(fFolder / "My Docs");
    fs::create_directories(config);
    // Follows the form of the desktop's own file: a comment line that has to be skipped, then a
    // quoted path, here with a space in it.
    WriteBytes(config / "user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"" + (fFolder / "My Docs").string() + "\"\n");
    // The environment belongs to the whole process, so the old value is kept for the end of the
    // test. The checks in between are EXPECT and do not leave early, so the value is put back even
    // when one fails.
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Owned<IDirSpec> documents(fArkel->GetDocumentsDirectory(&result));
    EXPECT_EQ(result, kArkelSuccess);
    EXPECT_EQ(PathOf(documents.get()), U16((fFolder / "My Docs").string() + "/"));

    Owned<IDirSpec> data(fArkel->GetUserDataDirectory(u"Maker", u"Tavorin", &result));
    EXPECT_EQ(result, kArkelSuccess);
    // The call makes the missing folders itself; asking a second time has to accept the ones
    // already there.
    EXPECT_TRUE(fs::is_directory(config / "Maker" / "Tavorin"));
    Owned<IDirSpec> again(fArkel->GetUserDataDirectory(u"Maker", u"Tavorin", &result));
    EXPECT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> escape(fArkel->GetUserDataDirectory(u"..", u"x", &result));
    // The two names become folders below the configuration folder, so ".." would climb out of it.
    EXPECT_EQ(result, kArkelBadArgument);
    ::setenv("XDG_CONFIG_DIRS", (fFolder.string() + ":/etc/xdg").c_str(), 1);
    Owned<IDirSpec> common(fArkel->GetCommonDataDirectory(u"Maker", u"Tavorin", &result));
    EXPECT_EQ(result, kArkelSuccess);
    // The variable lists several folders separated by colons, and the first one is used.
    EXPECT_TRUE(fs::is_directory(fFolder / "Maker" / "Tavorin"));
    ::unsetenv("XDG_CONFIG_DIRS");
    if (savedConfig.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    char16_t program[kNameBufferUnits];
    Owned<IDirSpec> application(fArkel->GetApplicationDirectory(program, &result));
    EXPECT_EQ(result, kArkelSuccess);
    // The name of the running program, so this check holds only while the test binary is called
    // arkel_tests.
    EXPECT_EQ(std::u16string(program), u"arkel_tests");
}

// Permission errors need an account that the file modes bind: run as root, the check drops
// to "nobody" in a child process.
TEST_F(ArkelFiles, PermissionErrorsAreAccessDenied)
{
    WriteBytes(fFolder / "secret", "s");
    fs::permissions(fFolder / "secret", fs::perms::none);
    // The folder may be read and searched by others but not written, so making or replacing a file
    // in it fails, though the file inside can be seen.
    fs::create_directories(fFolder / "closed");
    WriteBytes(fFolder / "closed" / "inside", "i");
    fs::permissions(fFolder / "closed", fs::perms(0755));
    // A folder that may not be searched: what is in it is there, but cannot be looked at.
    fs::create_directories(fFolder / "shut" / "sub");
    WriteBytes(fFolder / "shut" / "in.wav", "w");
    fs::permissions(fFolder / "shut", fs::perms::none);
    fs::permissions(fFolder, fs::perms(0755));
    for (fs::path p = fFolder.parent_path(); p != p.root_path(); p = p.parent_path())
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << "the test folder is not reachable for other accounts";

    // The specs are made while the process still has its own rights; the child then tests what
    // using them answers and not how they are made.
    Owned<IFileSpec> secret = MakeFile(fFolder / "secret");
    Owned<IDirSpec> closed = MakeDir(fFolder / "closed");
    Owned<IDirSpec> shut = MakeDir(fFolder / "shut");
    const std::u16string shutFile = U16((fFolder / "shut" / "in.wav").string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is given up first, since after setuid the process has no right left to change
        // it. Code 77 marks a run that cannot test anything, and each other code names the step
        // that failed.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(77);
        if (::access((fFolder / "secret").c_str(), R_OK) == 0)
            ::_exit(77); // nothing binds this account
        int result = 0;
        Owned<IOpenReadFile> open(fArkel->OpenReadFile(secret.get(), &result));
        if (result != kArkelAccessDenied)
            ::_exit(10);
        Owned<IOpenReadWriteFile> write(fArkel->OpenReadWriteFile(closed.get(), u"new", 0, 0, &result));
        if (result != kArkelAccessDenied)
            ::_exit(11);
        // A replacement is written beside the target, so it needs write permission on the folder,
        // and the refusal already comes on opening.
        Owned<ISafeOpenReadWriteFile> safe(fArkel->OpenSafeReadWriteFile(closed.get(), u"inside", 0, 0, &result));
        if (result != kArkelAccessDenied)
            ::_exit(12);
        // Every question about what the shut folder holds is answered "access denied", never
        // "not there"; what is truly missing in a folder that may be searched is still no error.
        int exists = 1;
        // Also checks the output: exists starts at 1 and has to be 0 after the refusal, so a
        // caller that overlooks the code does not go on with a file it cannot reach.
        if (fArkel->DoesChildFileExist(shut.get(), u"in.wav", &exists) != kArkelAccessDenied || exists != 0)
            ::_exit(13);
        if (fArkel->DoesChildDirectoryExist(shut.get(), u"sub", &exists) != kArkelAccessDenied)
            ::_exit(14);
        Owned<IFileSpec> inside(fArkel->GetChildFile(shut.get(), u"in.wav", &result));
        if (result != kArkelAccessDenied)
            ::_exit(15);
        Owned<IFileSpec> byPath(Win()->CreateFileSpec(shutFile.c_str(), &result));
        if (result != kArkelAccessDenied)
            ::_exit(16);
        if (fArkel->DoesChildFileExist(fDir.get(), u"nothing.wav", &exists) != kArkelSuccess || exists != 0)
            ::_exit(17);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Put back before the outcome is judged, because a check that ends the test early would
    // otherwise leave a folder that cannot be cleared away.
    fs::permissions(fFolder / "shut", fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot run as an account that file modes bind";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes(fFolder / "closed" / "inside"), "i");
}

TEST_F(ArkelFiles, InformationIsReadAndSet)
{
    WriteBytes(fFolder / "take.aiff", "data");
    fs::create_directories(fFolder / ".cache");
    Owned<IFileSpec> file = MakeFile(fFolder / "take.aiff");
    TFileInfo info{};
    ASSERT_EQ(fArkel->GetFileInfo(file.get(), &info), kArkelSuccess);
    // File times count 100 ns from 1601: set one a day earlier and read it back.
    const uint64_t earlier = info.fModificationTime - 864000000000ull;
    // The amount taken off above is one day: 86,400 seconds of 10,000,000 units each. The creation
    // time is passed back as it was read.
    TFileInfoUpdate update{0, info.fCreationTime, earlier};
    EXPECT_EQ(fArkel->SetFileInfo(file.get(), &update), kArkelSuccess);
    TFileInfo after{};
    ASSERT_EQ(fArkel->GetFileInfo(file.get(), &after), kArkelSuccess);
    // Exact equality, so the part below a second has to survive being set and read back.
    EXPECT_EQ(after.fModificationTime, earlier);
    struct stat status
    {};
    ASSERT_EQ(::stat((fFolder / "take.aiff").c_str(), &status), 0);
    // Checks the time against the system's own view: dividing by 10,000,000 gives seconds since
    // 1601, and 11,644,473,600 seconds lie between 1601 and 1970, where the system starts
    // counting.
    EXPECT_EQ(int64_t(earlier / 10000000ull) - 11644473600, int64_t(status.st_mtim.tv_sec));

    TFileType aiff{};
    const std::u16string list = u".aif;.aiff";
    std::copy(list.begin(), list.end(), aiff.fExtensions);
    int isOfType = 0;
    EXPECT_EQ(fArkel->IsFileOfType(&aiff, file.get(), &isOfType), kArkelSuccess);
    EXPECT_EQ(isOfType, 1);

    int result = 0;
    Owned<IDirSpec> hidden(fArkel->GetChildDirectory(fDir.get(), u".cache", &result));
    ASSERT_EQ(result, kArkelSuccess);
    TDirInfo dirInfo{};
    EXPECT_EQ(fArkel->GetDirInfo(hidden.get(), &dirInfo), kArkelSuccess);
    EXPECT_EQ(dirInfo.fHidden, 1);
    EXPECT_EQ(dirInfo.fReadOnly, 0);
    char url[kURLBufferBytes];
    EXPECT_EQ(fArkel->GetDirURL(hidden.get(), url), kArkelSuccess);
    // A folder's URL ends in a slash.
    EXPECT_EQ(std::string(url), "file://" + (fFolder / ".cache").string() + "/");
    char16_t leaf[kNameBufferUnits];
    Owned<IDirSpec> back(fArkel->InterpretURL(url, leaf, &result));
    EXPECT_EQ(result, kArkelSuccess);
    // Because of that slash the whole URL names a folder, so there is no file name left over and
    // the buffer holds an empty text.
    EXPECT_EQ(std::u16string(leaf), u"");

    Owned<IVolumeSpec> volume(fArkel->GetSystemVolume(&result));
    TVolumeProperties properties{};
    EXPECT_EQ(fArkel->GetVolumeProperties(volume.get(), &properties), kArkelSuccess);
    EXPECT_EQ(properties.fReady, 1);
    // There are no drive letters on this system, so the field stays 0.
    EXPECT_EQ(properties.fDriveLetter, 0);

    Owned<IDirSpec> profile(fArkel->GetUserProfileDirectory(&result));
    EXPECT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> desktop(fArkel->GetDesktopDirectory(&result));
    EXPECT_EQ(result, kArkelSuccess);

    // A folder that vanishes under its spec scans as empty.
    fs::create_directories(fFolder / "brief");
    Owned<IDirSpec> brief = MakeDir(fFolder / "brief");
    fs::remove(fFolder / "brief");
    Owned<IDirScanner> scanner(fArkel->CreateDirScanner(brief.get(), &result));
    EXPECT_EQ(result, kArkelSuccess);
    EXPECT_EQ(scanner->IsDone(), 1);
}

TEST_F(ArkelFiles, VolumeSpecStoresAndLoads)
{
    // A file in memory that serves as both reader and writer, so the exact bytes that are stored
    // can be inspected and damaged ones can be loaded.
    struct CBuffer : IByteReader, IByteWriter
    {
        int Read(int64_t position, int64_t count, void* buffer) override
        {
            // Refuses a read that is not wholly inside the bytes, as a real file would, so a
            // loader that asks for too much gets a failure.
            if (position < 0 || count < 0 || uint64_t(position + count) > fBytes.size())
                return kArkelReadFailure;
            std::copy_n(fBytes.data() + position, count, static_cast<char*>(buffer));
            return kArkelSuccess;
        }
        int Write(int64_t position, int64_t count, const void* data) override
        {
            // Grows to the end of the write and never shrinks; a gap before the position would be
            // filled with zero bytes.
            if (fBytes.size() < size_t(position + count))
                fBytes.resize(size_t(position + count));
            std::copy_n(static_cast<const char*>(data), count, fBytes.data() + position);
            return kArkelSuccess;
        }
        int GetSize(uint64_t* size) override
        {
            *size = fBytes.size();
            return kArkelSuccess;
        }
        std::string fBytes;
    } buffer;
    int result = 0;
    Owned<IVolumeSpec> volume(fArkel->GetSystemVolume(&result));
    int64_t position = 0;
    ASSERT_EQ(fArkel->SaveVolumeSpec(&buffer, &position, volume.get()), kArkelSuccess);
    // Four fixed bytes, then the length of the path as four bytes with the highest first, here 1,
    // then the path itself. The string's size is given because a plain literal would end at the
    // first zero byte.
    EXPECT_EQ(buffer.fBytes, std::string("\xF1\x1E\x54\xEE\0\0\0\x01/", 9));
    position = 0;
    Owned<IVolumeSpec> loaded(fArkel->LoadVolumeSpec(&buffer, &position, &result));
    ASSERT_EQ(result, kArkelSuccess);
    // The position is moved on past what was read, so that a caller can store several things one
    // after another: 4 + 4 + 1 = 9.
    EXPECT_EQ(position, 9);
    int equal = 0;
    EXPECT_EQ(loaded->IsEqual(volume.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);
    // The length 0x1003 is 4099 and just as many bytes follow, so nothing is missing from the data
    // and only the limit on the length can be the reason for the refusal.
    buffer.fBytes = std::string("\xF1\x1E\x54\xEE\0\0\x10\x03", 8) + std::string(4099, '/'); // above the limit
    position = 0;
    Owned<IVolumeSpec> bad(fArkel->LoadVolumeSpec(&buffer, &position, &result));
    EXPECT_EQ(result, kArkelFormatViolation);
    // A negative position is the caller's mistake and not a fault in the stored bytes, so its code
    // differs from the one above.
    position = -1;
    Owned<IVolumeSpec> negative(fArkel->LoadVolumeSpec(&buffer, &position, &result));
    EXPECT_EQ(result, kArkelBadArgument);
}

} // namespace
} // namespace NSArkelTest
