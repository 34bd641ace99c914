/*
 * Checks the list of recently used documents: its order and its limit of eight, its listeners, the
 * shortening of paths into names, the stored byte form, and the global instance. An entry carries
 * two texts that travel together: the name, which is for showing and may be shortened or have
 * characters replaced, and the URL, which leads back to the file. The tests that touch the disk
 * share a fixture with a scratch folder, because the list is asked whether its files still exist.
 * The tests of the names, the stored form and the global list work on literal values and need no
 * files.
 */
#include "app/shell/RecentlyUsedDocuments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/tests/shell/ShellTestKit.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "bindings/arkel/ArkelHandles.h"
#include "framework/COwnedMemoryMedia.h"

using namespace NSTavorin;
using TBytes = std::vector<uint8_t>;

namespace {

class CCountingListener final : public IRecentlyUsedDocumentsListener
{
public:
    explicit CCountingListener(bool throws = false) : fThrows(throws) {}
    void RecentlyUsedDocumentsChanged() override
    {
        // Counted before the throw, so a failing listener is counted as well.
        ++fCalls;
        if (fThrows)
            throw std::runtime_error("listener failed");
    }
    int fCalls{0};

private:
    bool fThrows;
};

class RecentDocuments : public ::testing::Test
{
protected:
    // A real file in the scratch folder.
    NSArkelSupport::TFileSpecPtr MakeFile(const std::string& name)
    {
        const std::string path = fScratch.Path() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file exists on disk
        // before a file spec is made for it.
        std::ofstream(path) << "x";
        // Widens the path byte by byte, which is right for ASCII names. The test with the Latin-1
        // name converts with PathToUnicode instead.
        return NSArkelSupport::CreateFileSpecFromWinPath(std::u16string(path.begin(), path.end()));
    }
    // The name an entry shows for the scratch file.
    std::u16string Name(const std::string& name) const { return ShortenDocumentPath(Path16(name)); }
    std::u16string Path16(const std::string& name) const
    {
        const std::string path = fScratch.Path() + "/" + name;
        return std::u16string(path.begin(), path.end());
    }
    NSShellTest::CScratchFolder fScratch;
};

} // namespace

TEST_F(RecentDocuments, KeepsTheEightNewestFirstAndMovesAReAddedOneToTheFront)
{
    CRecentlyUsedDocuments list;
    CCountingListener counting, throwing(true);
    // The throwing listener is registered first, so the nine calls counted below show that its
    // failure neither stops the second listener nor escapes from AddDocument.
    list.AddListener(&throwing);
    list.AddListener(&counting);
    std::vector<NSArkelSupport::TFileSpecPtr> files;
    // One file more than the list holds, so that the oldest one has to fall off.
    for (int i = 0; i < 9; ++i)
        files.push_back(MakeFile("loop" + std::to_string(i) + ".wav"));
    for (const auto& file : files)
        list.AddDocument(*file);
    EXPECT_EQ(counting.fCalls, 9);
    ASSERT_EQ(list.GetDocuments().size(), 8u);
    // Index 0 is loop8 and index 7 is loop1; loop0, added first, is gone.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(list.GetDocumentName(i), Name("loop" + std::to_string(8 - i) + ".wav"));
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(list.GetDocuments()[0].fURL.rfind("file:///", 0), 0u);

    // loop4 stands at index 4 here. Adding it again moves it, which gives 4, 8, 7, 6, 5, 3, 2, 1:
    // still eight entries, and none is pushed out.
    list.AddDocument(*files[4]);
    ASSERT_EQ(list.GetDocuments().size(), 8u);
    EXPECT_EQ(list.GetDocumentName(0), Name("loop4.wav"));
    EXPECT_EQ(list.GetDocumentName(1), Name("loop8.wav"));
    // A named copy, so that begin and end below come from the same vector whether or not the
    // getter returns by value.
    const std::vector<TRecentDocument> documents = list.GetDocuments();
    EXPECT_EQ(std::count_if(documents.begin(), documents.end(),
                            [&](const TRecentDocument& d) { return d.fName == Name("loop4.wav"); }),
              1);

    // Gone files leave; the others stay and can be had.
    std::filesystem::remove(fScratch.Path() + "/loop8.wav");
    std::filesystem::remove(fScratch.Path() + "/loop6.wav");
    // From 4, 8, 7, 6, 5, 3, 2, 1 the entries 8 and 6 leave, so six remain and loop7 moves up to
    // index 1. The result true says that something was removed.
    EXPECT_TRUE(list.RemoveMissingDocuments());
    ASSERT_EQ(list.GetDocuments().size(), 6u);
    EXPECT_EQ(list.GetDocumentName(1), Name("loop7.wav"));
    EXPECT_NO_THROW(list.CheckDocument(0));
    EXPECT_EQ(NSArkelSupport::GetWinPathOfFile(list.GetDocumentFile(0).get()), Path16("loop4.wav"));
    const int before = counting.fCalls;
    EXPECT_FALSE(list.RemoveMissingDocuments());
    EXPECT_EQ(counting.fCalls, before + 1); // notified all the same
    std::filesystem::remove(fScratch.Path() + "/loop4.wav");
    // The entry is still in the list, since nothing has removed it; the check passed a moment ago
    // and fails now because it depends on the file on disk.
    EXPECT_ANY_THROW(list.CheckDocument(0));
}

// A file of an old archive's Latin-1 name: shown with the byte visible, stored, and reached again
// through its URL, which keeps the byte.
TEST_F(RecentDocuments, ANameThatIsNoUTF8IsShownStoredAndReachedAgain)
{
    // The byte E9 would open a three-byte sequence in UTF-8, but a tab follows it, so the name
    // cannot be decoded. The tab also makes it a name with a control character.
    const std::string path = fScratch.Path() + "/latin\xE9\t.wav";
    std::ofstream(path) << "x";
    const auto file = NSArkelSupport::CreateFileSpecFromWinPath(NSTextPackage::PathToUnicode(path));
    CRecentlyUsedDocuments list;
    list.AddDocument(*file);
    // The undecodable byte is shown as U+FFFD and the tab as the two characters backslash and t.
    // Path16 with an empty name gives the folder and its closing slash. The whole goes through the
    // shortening because the length of the scratch folder's path is not known here.
    const std::u16string shown = ShortenDocumentPath(Path16("") + u"latin\uFFFD\\t.wav"); // the folder is ASCII
    EXPECT_EQ(list.GetDocumentName(0), shown);
    // The URL escapes the raw bytes, E9 as %E9 and the tab as %09, so nothing is lost and the file
    // can be found again, which the shown name could not do.
    EXPECT_NE(list.GetDocuments()[0].fURL.find("/latin%E9%09.wav"), std::string::npos);
    EXPECT_EQ(NSArkelSupport::GetWinPathOfFile(list.GetDocumentFile(0).get()), NSTextPackage::PathToUnicode(path));
    NSTrasko::COwnedMemoryMedia written;
    WriteRecentDocuments(list.GetDocuments(), written);
    // Back to the beginning, so that the reader meets the bytes just written.
    written.SetPosition(0);
    const auto read = ReadRecentDocuments(written);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].fName, shown);
    EXPECT_EQ(read[0].fURL, list.GetDocuments()[0].fURL);
}

TEST(RecentDocumentNames, LongPathsAreShortenedInTheMiddle)
{
    // The results are at most 50 characters long. With "/Loop.aif" (9) as the tail and "..." (3),
    // 38 remain for the head. The first 38 characters of the third case end in "Drums/Breaks", so
    // the head is cut back to the slash after "Drums", for 32 + 3 + 9 = 44 in all.
    const std::u16string dir40 = u"/home/someone/Music/Loops/Drums/Breaks/x"; // 40 characters
    ASSERT_EQ(dir40.size(), 40u);
    struct Case
    {
        std::u16string path;
        std::u16string name;
    } cases[] = {
        {u"/a/" + std::u16string(47, u'b'), u"/a/" + std::u16string(47, u'b')},       // 50: unchanged
        {u"/aa/" + std::u16string(47, u'b'), std::u16string(47, u'b')},               // 51: the tail is long
        {dir40 + u"/sub/Loop.aif", u"/home/someone/Music/Loops/Drums/.../Loop.aif"},  // head cut at a '/'
        {dir40 + u"/" + std::u16string(60, u'f'), std::u16string(47, u'f') + u"..."}, // the name alone, cut
        {std::u16string(60, u'p'), std::u16string(47, u'p') + u"..."},                // no separator
        {dir40.substr(0, 20) + u"/ab" + u"/" + std::u16string(30, u'c'),
         u"/home/someone/.../" + std::u16string(30, u'c')},
    };
    // The 60-character example: a file name Loop.aif keeps its tail and the head up to a '/'.
    const std::u16string sixty = u"/" + std::u16string(15, u'a') + u"/" + std::u16string(14, u'b') + u"/" +
                                 std::u16string(19, u'c') + u"/Loop.aif";
    // Guards the hand-counted lengths above, so that a slip in the example fails here and not as a
    // puzzling mismatch below.
    ASSERT_EQ(sixty.size(), 60u);
    // The 38 characters free for the head reach six into the run of c, so it falls back to the
    // slash before them: 32 characters of head, 3 dots and 9 of tail make 44.
    EXPECT_EQ(ShortenDocumentPath(sixty),
              u"/" + std::u16string(15, u'a') + u"/" + std::u16string(14, u'b') + u"/.../Loop.aif");
    for (const Case& c : cases) {
        // Narrowing each character is enough here, as the paths in the table are plain ASCII.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        const std::u16string name = ShortenDocumentPath(c.path);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 50u);
    }
}

TEST(RecentDocumentsForm, StoredFormRoundTripsAndIsBounded)
{
    // The exact bytes the writer must give for the one document below. Two of the reading cases
    // copy them and change a single byte.
    const TBytes vector = {0xbc, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x12, 0x66, 0x69, 0x6c, 0x65, 0x3a,
                           0x2f, 0x2f, 0x2f, 0x74, 0x6d, 0x70, 0x2f, 0x61, 0x2e, 0x77, 0x61, 0x76, 0x00, 0x00, 0x00,
                           0x00, 0x0d, 0xef, 0xbb, 0xbf, 0x2f, 0x74, 0x6d, 0x70, 0x2f, 0x61, 0x2e, 0x77, 0x61, 0x76};
    NSTrasko::COwnedMemoryMedia written;
    WriteRecentDocuments({{u"/tmp/a.wav", "file:///tmp/a.wav"}}, written);
    EXPECT_EQ(TBytes(written.GetBuffer(), written.GetBuffer() + written.GetSize()), vector);

    struct Case
    {
        const char* name;
        TBytes bytes;
        size_t count; // entries read, when it reads
        int failure;  // 0 reads, 1 unsupported, 2 format violation, 3 read past the end
    } cases[] = {
        {"the vector", vector, 1, 0},
        {"version 2.5.0",
         [&] {
             TBytes b = vector;
             b[2] = 5;
             return b;
         }(),
         1, 0},
        {"version 1.0.0",
         [&] {
             TBytes b = vector;
             b[1] = 1;
             return b;
         }(),
         0, 1},
        {"bytes after the URL's zero",
         {0xbc, 2, 0, 0, 0, 1, 0, 0, 0, 5, 'f', 'i', 0, 'x', 'y', 0, 0, 0, 4, 0xef, 0xbb, 0xbf, 'n'},
         1,
         0},
        {"URL length past the end", {0xbc, 2, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 'f'}, 0, 2},
        {"name length past the end", {0xbc, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x7f, 0xff, 0xff, 0xff}, 0, 2},
        {"count past the entries", {0xbc, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 0, 3},
        {"empty", {}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The media is made from the case's size and data; for the empty case the size is 0 and
        // the pointer may be null.
        NSTrasko::COwnedMemoryMedia media(int64_t(c.bytes.size()), c.bytes.data());
        switch (c.failure) {
        case 0: {
            const auto documents = ReadRecentDocuments(media);
            ASSERT_EQ(documents.size(), c.count);
            // The texts are compared for the unchanged bytes alone; the other readable cases check
            // the number of entries.
            if (c.bytes == vector) {
                EXPECT_EQ(documents[0].fURL, "file:///tmp/a.wav");
                EXPECT_EQ(documents[0].fName, u"/tmp/a.wav");
            }
            break;
        }
        case 1:
            EXPECT_THROW(ReadRecentDocuments(media), NSCorvel::XUnsupportedFormat);
            break;
        case 2:
            EXPECT_THROW(ReadRecentDocuments(media), NSCorvel::XFormatViolation);
            break;
        default:
            // Reading past the end has to throw, but the exact type is left open.
            EXPECT_THROW(ReadRecentDocuments(media), std::exception);
        }
    }
    // Picks the case with bytes after the URL's zero by its position, so a case inserted before it
    // in the table would have to move this index.
    NSTrasko::COwnedMemoryMedia after(int64_t(cases[3].bytes.size()), cases[3].bytes.data());
    const auto documents = ReadRecentDocuments(after);
    // The URL ends at its first zero, so x and y are dropped, yet the reader still steps over them
    // and finds the name that follows.
    EXPECT_EQ(documents[0].fURL, "fi");
    EXPECT_EQ(documents[0].fName, u"n");
}

TEST(RecentDocumentsGlobal, ComesAndGoesAndIgnoresLateListeners)
{
    CCountingListener listener;
    RemoveRecentlyUsedDocumentsListener(&listener); // no list: nothing
    EXPECT_FALSE(HasRecentlyUsedDocuments());
    CreateRecentlyUsedDocuments();
    AddRecentlyUsedDocumentsListener(&listener);
    GetRecentlyUsedDocuments()->SetDocuments({{u"a", "file:///a"}, {u"b", "file:///b"}});
    GetRecentlyUsedDocuments()->RemoveDocument(0);
    EXPECT_EQ(GetRecentlyUsedDocuments()->GetDocumentName(0), u"b");
    // An index past the list changes nothing and tells nobody.
    EXPECT_THROW(GetRecentlyUsedDocuments()->RemoveDocument(1), std::out_of_range);
    ASSERT_EQ(GetRecentlyUsedDocuments()->GetDocuments().size(), 1u);
    // One call for SetDocuments, however many entries it brings, and one for the removal that
    // succeeded.
    EXPECT_EQ(listener.fCalls, 2);
    GetRecentlyUsedDocuments()->Clear();
    EXPECT_EQ(listener.fCalls, 3);
    // After this the Clear below must leave the count at 3. It also takes the listener off the
    // list before the test, which owns it, ends.
    RemoveRecentlyUsedDocumentsListener(&listener);
    GetRecentlyUsedDocuments()->Clear();
    EXPECT_EQ(listener.fCalls, 3);
    DeleteRecentlyUsedDocuments();
    EXPECT_FALSE(HasRecentlyUsedDocuments());
    RemoveRecentlyUsedDocumentsListener(&listener);
}
