/*
 * Tests writing, reading and dumping trees of IFF and RIFF chunks in memory media. Three
 * interfaces are covered: first-generation reader and writer, second-generation ones that hand
 * chunk records to nested readers and writers, and level-stack ones that track a current chunk.
 * One sample tree is written through the last two, compared byte for byte with golden files and
 * read back. Other tests lay out bytes by hand to pin down padding, container sizes, damaged
 * headers and calls without an open level. A container's size is settled when it is closed, so
 * children must be written between its opening and closing.
 */
#include "framework/CIFFFileReader.h"
#include "framework/CIFFFileWriter.h"
#include "framework/CIFFReader.h"
#include "framework/CIFFReader2.h"
#include "framework/CIFFWriter.h"
#include "framework/CIFFWriter2.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CPartialMedia.h"
#include "framework/FourCharCode.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace NSTrasko;

namespace {

using TBytes = std::vector<uint8_t>;

// A code holds its first character in the top byte. WalkTree depends on that when it shifts a code
// back into text.
constexpr uint32_t kTuta = MakeFourCharCode("Tuta");
constexpr uint32_t kLst1 = MakeFourCharCode("Lst1");
constexpr uint32_t kLst2 = MakeFourCharCode("Lst2");
constexpr uint32_t kLst3 = MakeFourCharCode("Lst3");
constexpr uint32_t kCnk1 = MakeFourCharCode("Cnk1");
constexpr uint32_t kCnk2 = MakeFourCharCode("Cnk2");
constexpr uint32_t kCnk3 = MakeFourCharCode("Cnk3");
constexpr uint32_t kCnk4 = MakeFourCharCode("Cnk4");

// Returns a whole data file as bytes. Binary mode keeps line-end bytes unchanged on every
// platform. A file that cannot be opened yields an empty vector, so a wrong path shows up as a
// failed comparison and not as an exception.
TBytes Golden(const char* name)
{
    std::ifstream file(std::string(TAVORIN_SOURCE_DIR) + "/framework/tests/data/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

// Copies the media from offset 0 to its current size. A level-stack writer must be closed or
// destroyed first, or the sizes of its open levels may not be final in the copy.
TBytes Bytes(const CMedia& media)
{
    TBytes bytes(size_t(media.GetSize()));
    media.ReadAt(0, media.GetSize(), bytes.data());
    return bytes;
}

// Reads one chunk through the reader that found it. The buffer is sized by GetContentSize, which
// leaves out the pad byte and, for a container, the four-byte type.
TBytes Content(CIFFReader2& reader, const CIFFChunkInfo& chunk)
{
    TBytes bytes(size_t(chunk.GetContentSize()));
    reader.ReadChunkContent(chunk, bytes.data());
    return bytes;
}

// The tree of the chunk self-test, written with the second-generation writer
// as a caller does: sub-writers for the FORM and the first LIST, the third
// LIST written directly on its parent.
template <class TWriter>
void WriteTutaTree(CMedia& media, uint32_t byteOrder, bool riff)
{
    // The one-argument construction is why CIFFRoot exists: the byte order is fixed by the writer
    // type, and the byteOrder parameter plays no part here.
    TWriter root(media);
    (void)byteOrder;
    (void)riff;
    CIFFChunkInfo form;
    // The branch is chosen at compile time, so a writer type has to offer only the Begin call it
    // really uses.
    if constexpr (std::is_same_v<TWriter, CRIFFWriter2>)
        form = root.BeginRIFF(kTuta);
    else
        form = root.BeginForm(kTuta);
    {
        TWriter a(root, form);
        // The returned record must be kept until EndChunk, which needs it to know which header the
        // final size belongs to.
        const CIFFChunkInfo list1 = a.BeginList(kLst1);
        int64_t written = 0;
        {
            // The sub-writer works inside list1 on the same media. Its WriteChunk calls return the
            // bytes they used, and their sum is what the parent needs to close the list.
            TWriter b(a, list1);
            const uint8_t one[] = {1, 2}, two[] = {3, 4, 5}, three[] = {6, 7, 8, 9};
            written += b.WriteChunk(kCnk1, 2, one);
            written += b.WriteChunk(kCnk2, 3, two);
            written += b.WriteChunk(kCnk3, 4, three);
        }
        // Each chunk takes an 8-byte header, its content and a pad byte if the content is odd: 10
        // + (8 + 3 + 1) + 12 = 34.
        EXPECT_EQ(written, 34);
        a.EndChunk(list1, written);
        // An empty LIST still takes 12 bytes, namely id, size and type, and its stored size is 4
        // because the type counts.
        a.EndChunk(a.BeginList(kLst2), 0);
        const CIFFChunkInfo list3 = a.BeginList(kLst3);
        const uint8_t four[] = {10, 11, 12, 13, 14};
        // The argument is evaluated before the call, so the chunk is written before its list is
        // closed. WriteChunk returns 8 + 5 + 1 = 14, which gives the list a stored size of 18.
        a.EndChunk(list3, a.WriteChunk(kCnk4, 5, four));
    }
    // EndChunk takes the content size without the type. The media ends at 96 bytes, so 96 - 0 - 12
    // = 84 is passed and 84 + 4 = 88 is stored.
    root.EndChunk(form, media.GetSize() - form.GetStart() - form.GetHeaderSize());
}

// Big-endian IFF writer with the constructors WriteTutaTree expects: one from a media for the
// root, one from a parent and a chunk record for a sub-writer. It adds no state or behaviour of
// its own.
struct CIFFRoot : CIFFWriter2
{
    explicit CIFFRoot(CMedia& media) : CIFFWriter2(media, kIFFByteOrder_BigEndian) {}
    CIFFRoot(CIFFWriter2& parent, const CIFFChunkInfo& chunk) : CIFFWriter2(parent, chunk) {}
};

// Reads the tree back with the searching reader and checks every content.
template <class TReader>
void CheckTutaTree(CMedia& media, bool riff)
{
    media.SetPosition(0);
    TReader root(media);
    CIFFChunkInfo form, list, chunk;
    // The three lookups by name use ASSERT because the later steps would work on a record that was
    // never filled in.
    ASSERT_TRUE(root.FindForm(kTuta, form));
    // The stored size covers the type and the three lists with their headers: 4 + 46 + 12 + 26 =
    // 88.
    EXPECT_EQ(form.GetSize(), 88);
    TReader r1(root, form);
    EXPECT_EQ(r1.CountChunks(), 3u);
    ASSERT_TRUE(r1.FindList(kLst1, list));
    // GetSize includes the four type bytes, so this is the 34 bytes of chunks plus 4.
    EXPECT_EQ(list.GetSize(), 38);
    {
        TReader r2(r1, list);
        ASSERT_TRUE(r2.FindChunk(kCnk1, chunk));
        EXPECT_EQ(Content(r2, chunk), (TBytes{1, 2}));
        ASSERT_TRUE(r2.FindChunk(kCnk2, chunk));
        EXPECT_EQ(Content(r2, chunk), (TBytes{3, 4, 5}));
        ASSERT_TRUE(r2.FindChunk(kCnk3, chunk));
        EXPECT_EQ(Content(r2, chunk), (TBytes{6, 7, 8, 9}));
        // Cnk4 does exist in the tree, but under Lst3. A search must stay within the level of its
        // reader.
        EXPECT_FALSE(r2.FindChunk(kCnk4, chunk));
    }
    ASSERT_TRUE(r1.FindList(kLst2, list));
    EXPECT_EQ(list.GetContentSize(), 0);
    ASSERT_TRUE(r1.FindList(kLst3, list));
    TReader r3(r1, list);
    ASSERT_TRUE(r3.FindChunk(kCnk4, chunk));
    EXPECT_EQ(Content(r3, chunk), (TBytes{10, 11, 12, 13, 14}));
    (void)riff;
}

// Reading counterpart of CIFFRoot: it fixes the byte order so that CheckTutaTree can build its
// readers the same way for IFF and RIFF.
struct CIFFReaderBE : CIFFReader2
{
    explicit CIFFReaderBE(CMedia& media) : CIFFReader2(media, kIFFByteOrder_BigEndian) {}
    CIFFReaderBE(CIFFReader2& parent, const CIFFChunkInfo& chunk) : CIFFReader2(parent, chunk) {}
};

// Every chunk of a tree in file order, with its depth, read through the level stack.
std::vector<std::string> WalkTree(CMedia& media, uint32_t byteOrder)
{
    std::vector<std::string> lines;
    CIFFFileReader reader(media, byteOrder);
    // Media without any chunk gives an empty list.
    if (!reader.EnterFirstChunk())
        return lines;
    // Depth-first walk without recursion. Each pass records the current chunk, then goes down if
    // it can, otherwise on to the next sibling, climbing as far as needed.
    for (;;) {
        const CIFFChunkInfo& chunk = reader.GetCurrentChunk();
        const uint32_t id = chunk.GetId();
        // Entering a top-level chunk makes the level count 1, so subtracting 1 gives no indent at
        // the top and one space for each level below.
        std::string line(reader.GetLevelCount() - 1, ' ');
        line += std::string{char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
        // Content is printed for plain chunks; a container's content shows up as the lines of its
        // children.
        if (chunk.GetKind() == CIFFChunkInfo::kKind_Chunk) {
            TBytes content(size_t(reader.GetCurrentContentSize()));
            reader.ReadCurrentChunk(content.data());
            for (uint8_t byte : content) {
                line += ' ';
                line += std::to_string(byte);
            }
        }
        lines.push_back(line);
        // For an empty container EnterFirstChunk returns false and leaves the reader on that
        // container, so the loop below moves on from it. Lst2 takes this path and is followed by
        // Lst3.
        if (chunk.IsContainer() && reader.EnterFirstChunk())
            continue;
        // When no sibling is left, EnterNextChunk returns false and has already gone up to the
        // parent, so calling it again looks for the parent's sibling. After Cnk3 the first call
        // fails and leaves Lst1 current, and the second enters Lst2. A level count of 0 means the
        // top level is used up. That test must come before the next call, which throws when no
        // level is open.
        while (!reader.EnterNextChunk()) {
            if (reader.GetLevelCount() == 0)
                return lines;
        }
    }
}

// What WalkTree must return for the sample tree. Leading spaces give the depth, and the numbers
// are content bytes without padding.
const std::vector<std::string> kTutaLines = {"Tuta",           " Lst1", "  Cnk1 1 2", "  Cnk2 3 4 5",
                                             "  Cnk3 6 7 8 9", " Lst2", " Lst3",      "  Cnk4 10 11 12 13 14"};

} // namespace

// The written bytes are compared with the golden file first; then the searching reader and the
// level-stack reader each have to find the same tree in them.
TEST(IFF, SecondGenerationWritesGoldenTree)
{
    COwnedMemoryMedia media(10);
    WriteTutaTree<CIFFRoot>(media, kIFFByteOrder_BigEndian, false);
    EXPECT_EQ(Bytes(media), Golden("TutaTree.iff"));
    CheckTutaTree<CIFFReaderBE>(media, false);
    EXPECT_EQ(WalkTree(media, kIFFByteOrder_BigEndian), kTutaLines);
}

// The same tree with little-endian sizes and a RIFF root. CheckTutaTree still asks for it with
// FindForm, so for CRIFFReader2 that call has to match the RIFF container.
TEST(IFF, RIFFWritesGoldenTree)
{
    COwnedMemoryMedia media(10);
    WriteTutaTree<CRIFFWriter2>(media, kIFFByteOrder_LittleEndian, true);
    EXPECT_EQ(Bytes(media), Golden("TutaTree.riff"));
    CheckTutaTree<CRIFFReader2>(media, true);
    EXPECT_TRUE(CRIFFReader2::LooksLikeRIFF(media));
    EXPECT_FALSE(CIFFReader2::LooksLikeIFF(media, kIFFByteOrder_BigEndian));
    // The IFF reader in little-endian mode sees "RIFF" as a plain chunk.
    CIFFReader2 iffReader(media, kIFFByteOrder_LittleEndian);
    CIFFChunkInfo chunk;
    EXPECT_FALSE(iffReader.FindForm(kTuta, chunk));
    EXPECT_TRUE(iffReader.FindChunk(kRIFFID, chunk));
}

// Writes the tree with one writer and a stack of open levels, without sizes or records in the
// caller's hands. The result must equal the golden file that the second-generation writer also has
// to match.
TEST(IFF, LevelStackWritesGoldenTree)
{
    COwnedMemoryMedia media;
    {
        // The block ends the writer's life before the bytes are compared, because its destructor
        // closes the levels still open.
        CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
        writer.OpenForm(kTuta);
        writer.OpenList(kLst1);
        const TBytes contents[] = {{1, 2}, {3, 4, 5}, {6, 7, 8, 9}};
        const uint32_t ids[] = {kCnk1, kCnk2, kCnk3};
        for (int i = 0; i < 3; ++i) {
            writer.OpenChunk(ids[i]);
            // Content goes straight to the media of the open chunk, so its length is known only at
            // CloseLevel. For the 3-byte chunk, closing must also add the pad byte.
            writer.GetMedia()->Write(int64_t(contents[i].size()), contents[i].data());
            writer.CloseLevel();
        }
        writer.CloseLevel();
        writer.OpenList(kLst2);
        writer.CloseLevel();
        writer.OpenList(kLst3);
        writer.OpenChunk(kCnk4);
        const uint8_t four[] = {10, 11, 12, 13, 14};
        writer.GetMedia()->Write(5, four);
        // The destructor closes Cnk4, Lst3 and the FORM.
    }
    EXPECT_EQ(Bytes(media), Golden("TutaTree.iff"));
}

// Uses the golden bytes as input, so the reader is tested apart from the writers. The second half
// checks where the reader stands after lookups that succeed and lookups that fail.
TEST(IFF, GoldenTreeReadsBackWithLevelStack)
{
    TBytes golden = Golden("TutaTree.iff");
    CMemoryMedia media(int64_t(golden.size()), golden.data());
    EXPECT_EQ(WalkTree(media, kIFFByteOrder_BigEndian), kTutaLines);

    CIFFFileReader reader(media, kIFFByteOrder_BigEndian);
    reader.RequireForm(kTuta);
    ASSERT_TRUE(reader.EnterList(kLst1));
    EXPECT_EQ(reader.CountChunks(), 3u);
    CMedia* listMedia = reader.GetChunkMedia();
    // Enter calls answer a missing chunk with false and Require calls with an exception. Either
    // way the reader must stay in the list, as the unchanged media pointer and the later reads
    // show.
    EXPECT_FALSE(reader.EnterChunk(kCnk4));
    EXPECT_EQ(reader.GetChunkMedia(), listMedia);
    EXPECT_THROW(reader.RequireChunk(kCnk4), NSCorvel::XFormatViolation);
    uint8_t three[3];
    // Reads the content in one step and leaves the reader in the list, so the following lookups
    // still search Lst1.
    reader.ReadRequiredChunk(kCnk2, three);
    EXPECT_EQ(three[2], 5);
    // The caller owns the returned media, hence the unique_ptr. It spans the content alone, 4
    // bytes here, and a missing chunk gives a null pointer.
    std::unique_ptr<CPartialMedia> found(reader.FindChunkMedia(kCnk3));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetSize(), 4);
    EXPECT_EQ(reader.FindChunkMedia(kCnk4), nullptr);

    // Walking the LIST: the call that returns false leaves the reader in the LIST.
    ASSERT_TRUE(reader.EnterFirstChunk());
    // Starts again at Cnk1, whatever was looked up before. This first chunk is already counted, so
    // the loop adds the other two.
    int visited = 1;
    while (reader.EnterNextChunk())
        ++visited;
    EXPECT_EQ(visited, 3);
    // The two levels are the FORM and Lst1.
    EXPECT_EQ(reader.GetLevelCount(), 2u);
    EXPECT_EQ(reader.GetCurrentChunk().GetId(), kLst1);
}

// A CAT of two FORMs, as the preferences file is stored: bytes laid out by hand, then read
// back as a CAT (and as no FORM or LIST of the same type).
TEST(IFF, CatContainerWritesAndReadsBack)
{
    // Codes used in this test alone: the CAT's type, the types of its two FORMs and the ids of
    // their chunks.
    const uint32_t kPref = MakeFourCharCode("PREF"), kItm1 = MakeFourCharCode("Itm1"), kItm2 = MakeFourCharCode("Itm2"),
                   kName = MakeFourCharCode("name"), kValu = MakeFourCharCode("valu");
    // Sizes count the type and the padded children. The first FORM stores 4 + 8 + 3 + 1 = 16 and
    // the second 4 + 8 + 2 = 14. With their 8-byte headers they take 24 and 22 bytes in the CAT.
    const TBytes expected = {
        'C', 'A', 'T', ' ', 0, 0, 0, 50, 'P', 'R', 'E', 'F', // 4 + 24 + 22 bytes
        'F', 'O', 'R', 'M', 0, 0, 0, 16, 'I', 't', 'm', '1', //
        'n', 'a', 'm', 'e', 0, 0, 0, 3,  'a', 'b', 'c', 0,   // odd content, pad byte
        'F', 'O', 'R', 'M', 0, 0, 0, 14, 'I', 't', 'm', '2', //
        'v', 'a', 'l', 'u', 0, 0, 0, 2,  1,   2,             //
    };
    COwnedMemoryMedia media;
    {
        CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
        writer.OpenCat(kPref);
        writer.OpenForm(kItm1);
        writer.OpenChunk(kName);
        writer.GetMedia()->Write(3, "abc");
        writer.CloseLevel();
        writer.CloseLevel();
        writer.OpenForm(kItm2);
        writer.OpenChunk(kValu);
        const uint8_t value[] = {1, 2};
        writer.GetMedia()->Write(2, value);
        writer.CloseLevel();
        writer.CloseLevel();
        writer.CloseLevel();
    }
    ASSERT_EQ(Bytes(media), expected);

    CIFFReader2 root(media, kIFFByteOrder_BigEndian);
    CIFFChunkInfo found;
    // The type alone is not enough for a match: the container's own id has to fit as well, so PREF
    // is found as a CAT only.
    EXPECT_FALSE(root.FindForm(kPref, found));
    EXPECT_FALSE(root.FindList(kPref, found));
    ASSERT_TRUE(root.FindCat(kPref, found));
    EXPECT_EQ(found.GetKind(), CIFFChunkInfo::kKind_Cat);
    // The stored 50 less the four type bytes.
    EXPECT_EQ(found.GetContentSize(), 46);

    CIFFFileReader reader(media, kIFFByteOrder_BigEndian);
    // The failed call must not enter anything, since RequireCat next searches the same top level.
    EXPECT_THROW(reader.RequireForm(kPref), NSCorvel::XFormatViolation);
    reader.RequireCat(kPref);
    EXPECT_EQ(reader.CountChunks(), 2u);
    // The second FORM is entered before the first to show that lookups do not depend on file
    // order. LeaveChunk goes back to the CAT, from where Itm1 is found although it lies earlier.
    reader.RequireForm(kItm2);
    uint8_t two[2] = {};
    reader.ReadRequiredChunk(kValu, two);
    EXPECT_EQ(two[1], 2);
    reader.LeaveChunk();
    reader.RequireForm(kItm1);
    char three[3] = {};
    reader.ReadRequiredChunk(kName, three);
    EXPECT_EQ(std::string(three, 3), "abc");

    COwnedMemoryMedia output;
    DumpIFFTree(media, output, 0);
    const TBytes listing = Bytes(output);
    // The first 48 characters are exactly the line for the CAT without what follows it. The size
    // printed is the content size, 46, not the stored 50.
    EXPECT_EQ(std::string(listing.begin(), listing.end()).substr(0, 48),
              "Dumping contents of 'CAT ' chunk (PREF), size 46");
}

// Runs once per byte order. Only the sizes differ between the two; ids and types keep their byte
// sequence.
TEST(IFF, FirstGenerationRoundTrip)
{
    for (bool littleEndian : {false, true}) {
        COwnedMemoryMedia media;
        CIFFWriter writer(media);
        if (littleEndian)
            writer.SetLittleEndian();
        // Containers are opened by id and type and closed explicitly before the bytes are
        // compared.
        writer.OpenContainer(kIFFFormID, kTuta);
        const uint8_t one[] = {1, 2, 3}, two[] = {4, 5};
        writer.WriteChunk(kCnk1, one, 3);
        writer.WriteChunk(kCnk2, two, 2);
        writer.CloseContainer();
        // The container size is 4 + (8 + 3 + 1) + (8 + 2) = 26. The 3-byte chunk stores size 3,
        // and its pad byte counts in the container only.
        TBytes expected = {'F', 'O', 'R', 'M', 0, 0, 0, 26,  'T', 'u', 't', 'a', 'C', 'n', 'k', '1', 0,
                           0,   0,   3,   1,   2, 3, 0, 'C', 'n', 'k', '2', 0,   0,   0,   2,   4,   5};
        if (littleEndian) {
            // Swapping the outer bytes is enough to reverse a size here, because every size is
            // below 256 and the two middle bytes are zero. The size fields start at offsets 4, 16
            // and 28.
            std::swap(expected[4], expected[7]);
            std::swap(expected[16], expected[19]);
            std::swap(expected[28], expected[31]);
        }
        EXPECT_EQ(Bytes(media), expected);

        CIFFReader reader(media, kIFFFormID);
        if (littleEndian)
            reader.SetLittleEndian();
        uint8_t buffer[3] = {};
        uint64_t size = 0;
        // The two numbers are the offset in the chunk and the byte count; the last argument
        // receives the full chunk size.
        ASSERT_TRUE(reader.ReadChunk(kCnk2, buffer, 0, 2, size));
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(buffer[1], 5);
        // Starts at offset 1, so it reads 2 and 3. Cnk1 lies before the chunk just read, so the
        // search cannot simply go on from there.
        ASSERT_TRUE(reader.ReadChunk(kCnk1, buffer, 1, 2));
        EXPECT_EQ(buffer[0], 2);
        EXPECT_FALSE(reader.FindChunk(kCnk3, size));
        // Asking for 3 bytes of a 2-byte chunk throws; the read is not shortened.
        EXPECT_THROW(reader.ReadChunk(kCnk2, buffer, 0, 3), NSCorvel::XFormatViolation);

        // The second generation reads the same bytes.
        CIFFReader2 reader2(media, littleEndian ? kIFFByteOrder_LittleEndian : kIFFByteOrder_BigEndian);
        CIFFChunkInfo form, chunk;
        ASSERT_TRUE(reader2.FindForm(kTuta, form));
        CIFFReader2 inner(reader2, form);
        ASSERT_TRUE(inner.FindChunk(kCnk1, chunk));
        EXPECT_EQ(Content(inner, chunk), (TBytes{1, 2, 3}));
    }
}

// The first-generation reader knows one container and treats what lies in it as plain chunks. The
// nested LIST is therefore found by its id, with the stored size 38 that includes the type. The
// position is left after the LIST's 8-byte header: 12 + 8 = 20, where its type begins.
TEST(IFF, FirstGenerationReadsNestedTreeFlat)
{
    TBytes golden = Golden("TutaTree.iff");
    CMemoryMedia media(int64_t(golden.size()), golden.data());
    CIFFReader reader(media, kIFFFormID);
    uint64_t size = 0;
    ASSERT_TRUE(reader.FindChunk(kIFFListID, size));
    EXPECT_EQ(size, 38u);
    EXPECT_EQ(media.GetPosition(), 20);
}

// Each case looks for Cnk1 in a damaged or unusual container. A bad container header must throw,
// while a bad chunk size inside it must just end the search without a match.
TEST(IFF, FirstGenerationBadInput)
{
    // Returns its argument unchanged; it serves to turn a braced list into TBytes within the
    // table.
    auto header = [](TBytes bytes) { return bytes; };
    struct Case
    {
        const char* name;
        TBytes bytes;
        int expected; // 1 found, 0 not found, -1 XFormatViolation
        // False makes the loop call DisablePadding before the search.
        bool padding;
    };
    // In "clamped" the container claims 0xFFFFFFF0 bytes but the media has 30, and Cnk1 at offset
    // 20 is still reached. In "size -8" a 32-bit step would be 8 + 0xFFFFFFF8 = 0, so the walk
    // would stay at offset 12 for good; the search has to stop there instead.
    const Case cases[] = {
        {"too short", header({'F', 'O', 'R', 'M', 0, 0, 0, 4, 'T', 'u', 't'}), -1, true},
        {"other container",
         header({'L', 'I', 'S', 'T', 0, 0, 0, 12, 'T', 'u', 't', 'a', 'C', 'n', 'k', '1', 0, 0, 0, 0}), -1, true},
        {"container size below 4",
         header({'F', 'O', 'R', 'M', 0, 0, 0, 3, 'T', 'u', 't', 'a', 'C', 'n', 'k', '1', 0, 0, 0, 0}), -1, true},
        // The container claims far more than the media: clamped, the chunk is found.
        {"clamped", header({'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xF0, 'T', 'u', 't', 'a', 'X', 'x', 'x',
                            'x', 0,   0,   0,   0,    'C',  'n',  'k',  '1', 0,   0,   0,   2,   1,   2}),
         1, true},
        // A zero-size chunk whose header ends exactly at the container's end is not found.
        {"zero size at end", header({'F', 'O', 'R', 'M', 0, 0, 0,   20,  'T', 'u', 't', 'a', 'X', 'x',
                                     'x', 'x', 0,   0,   0, 0, 'C', 'n', 'k', '1', 0,   0,   0,   0}),
         0, true},
        // Sizes that would wrap a 32-bit walk back or hold it in place end the walk.
        {"size -8", header({'F', 'O', 'R',  'M',  0,    0,    0,   40,  'T', 'u', 't', 'a', 'X', 'x',
                            'x', 'x', 0xFF, 0xFF, 0xFF, 0xF8, 'C', 'n', 'k', '1', 0,   0,   0,   0}),
         0, true},
        {"size -1", header({'F', 'O', 'R',  'M',  0,    0,    0,   40,  'T', 'u', 't', 'a', 'X', 'x',
                            'x', 'x', 0xFF, 0xFF, 0xFF, 0xFF, 'C', 'n', 'k', '1', 0,   0,   0,   0}),
         0, true},
        {"cut first header", header({'F', 'O', 'R', 'M', 0, 0, 0, 4, 'T', 'u', 't', 'a', 'C', 'n', 'k'}), -1, true},
        // Without padding the next header follows a 3-byte chunk 11 bytes after its start.
        {"no padding", header({'F', 'O', 'R', 'M', 0, 0, 0,   29,  'T', 'u', 't', 'a', 'X', 'x', 'x', 'x', 0,
                               0,   0,   3,   1,   2, 3, 'C', 'n', 'k', '1', 0,   0,   0,   2,   1,   2}),
         1, false},
    };
    for (const Case& c : cases) {
        TBytes bytes = c.bytes;
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        // Built outside the EXPECT_THROW below, so the constructor must accept bad media. The
        // header is judged when the first search runs.
        CIFFReader reader(media, kIFFFormID);
        if (!c.padding)
            reader.DisablePadding();
        uint64_t size = 0;
        if (c.expected < 0) {
            EXPECT_THROW(reader.FindChunk(kCnk1, size), NSCorvel::XFormatViolation) << c.name;
        } else {
            EXPECT_EQ(reader.FindChunk(kCnk1, size), c.expected == 1) << c.name;
        }
    }
}

// After the first, headers are read a block at a time: a container of many empty chunks is
// walked in a few reads, and the chunk after them is found where it is.
TEST(IFF, FirstGenerationWalksAFloodOfEmptyChunksInAFewReads)
{
    // Counts the reads that go through ReadAt and passes them on unchanged. The counter is mutable
    // because ReadAt is const.
    class CCountingMedia final : public COwnedMemoryMedia
    {
    public:
        void ReadAt(int64_t position, int64_t count, void* destination) const override
        {
            ++fReads;
            COwnedMemoryMedia::ReadAt(position, count, destination);
        }
        mutable int64_t fReads{0};
    };
    CCountingMedia media;
    CIFFWriter writer(media);
    writer.OpenContainer(kIFFFormID, kTuta);
    for (int i = 0; i < 100000; ++i)
        writer.WriteChunk(kCnk1, nullptr, 0);
    const uint8_t data[] = {7, 8, 9};
    writer.WriteChunk(kCnk2, data, 3);
    writer.CloseContainer();
    // Reset after writing, so that the limit below applies to the reader's calls alone.
    media.fReads = 0;
    CIFFReader reader(media, kIFFFormID);
    uint64_t size = 0;
    ASSERT_TRUE(reader.FindChunk(kCnk2, size));
    EXPECT_EQ(size, 3u);
    // The position is that of the chunk's content: the 12-byte container header, 100000 empty
    // chunks of 8 bytes and Cnk2's own header, 800020 in total.
    EXPECT_EQ(media.GetPosition(), 12 + 100000 * 8 + 8);
    EXPECT_FALSE(reader.FindChunk(kCnk3, size));
    // Covers both searches, the second of which walks the whole container in vain. Reading header
    // by header would take more than 200000 reads.
    EXPECT_LT(media.fReads, 50);
}

// Checks that returned and stored sizes agree on what they include: WriteChunk returns header,
// content and padding, while a container's stored size adds the type to the size given to
// EndChunk.
TEST(IFF, SecondGenerationSizes)
{
    COwnedMemoryMedia media;
    CIFFWriter2 writer(media, kIFFByteOrder_BigEndian);
    const uint8_t data[34] = {};
    EXPECT_EQ(writer.WriteChunk(kCnk1, 3, data), 12);
    EXPECT_EQ(writer.WriteChunk(kCnk2, 2, data), 10);
    EXPECT_EQ(media.GetSize(), 22);
    const CIFFChunkInfo list = writer.BeginList(kLst1);
    writer.EndChunk(list, 0);
    media.SetPosition(list.GetStart() + 4);
    EXPECT_EQ(media.ReadUInt32BE(), 4u);
    // The check above moved the position into the list's header. It goes back to the end so that
    // the FORM is appended and does not overwrite the list.
    media.SetPosition(media.GetSize());
    const CIFFChunkInfo form = writer.BeginForm(kTuta);
    media.Write(34, data);
    writer.EndChunk(form, 34);
    media.SetPosition(form.GetStart() + 4);
    EXPECT_EQ(media.ReadUInt32BE(), 38u);
    CIFFReader2 reader(media, kIFFByteOrder_BigEndian);
    CIFFChunkInfo found, next;
    ASSERT_TRUE(reader.FindForm(kTuta, found));
    media.SetPosition(media.GetSize());
    // Written after the reader was built and the FORM was found. The reader must still see it, so
    // it cannot rely on a media size taken earlier.
    writer.WriteChunk(kCnk3, 1, data);
    ASSERT_TRUE(reader.GetNextChunk(found, next));
    // Header plus stored size: 8 + 38 = 46.
    EXPECT_EQ(next.GetStart() - found.GetStart(), 46);
}

// Each case is read twice, as big-endian IFF and, with the size bytes reversed, as RIFF. The exact
// message is checked for IFF; for RIFF only whether the call throws.
TEST(IFF, SecondGenerationBadInput)
{
    struct Case
    {
        const char* name;
        TBytes bytes;
        const char* violation; // null: valid; otherwise what the format violation says
        bool riffValid;        // with the size bytes reversed; FORM is a plain chunk there
    };
    // Messages show a byte outside the printable range as a question mark: the tab, 0x7F and the
    // zero in the container type. The two container rows pass as RIFF, where FORM has no type to
    // check. The last row is the opposite: RIFF is a plain chunk for the IFF reader but a
    // container with a cut type for the RIFF reader.
    const Case cases[] = {
        {"valid 1abc", {'1', 'a', 'b', 'c', 0, 0, 0, 0}, nullptr, true},
        {"leading space", {' ', 'a', 'b', 'c', 0, 0, 0, 0}, "invalid chunk id ' abc'", false},
        {"tab inside", {'a', '\t', 'b', 'c', 0, 0, 0, 0}, "invalid chunk id 'a?bc'", false},
        {"byte above 126", {'a', 'b', 0x7F, 'c', 0, 0, 0, 0}, "invalid chunk id 'ab?c'", false},
        {"size exactly to the end", {'a', 'b', 'c', 'd', 0, 0, 0, 2, 1, 2}, nullptr, true},
        {"size one past the end",
         {'a', 'b', 'c', 'd', 0, 0, 0, 3, 1, 2},
         "chunk 'abcd' is larger than what holds it",
         false},
        {"huge size",
         {'a', 'b', 'c', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
         "chunk 'abcd' is larger than what holds it",
         false},
        {"header cut", {'a', 'b', 'c', 'd', 0, 0}, nullptr, true},
        {"container type cut", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'a', 'b'}, "type of container 'FORM' cut short", true},
        {"container type invalid",
         {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'a', 'b', 'c', 0},
         "invalid container type 'abc?'",
         true},
        {"RIFF type cut", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'a', 'b'}, nullptr, false},
    };
    for (const Case& c : cases) {
        TBytes bytes = c.bytes;
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        CIFFReader2 reader(media, kIFFByteOrder_BigEndian);
        CIFFChunkInfo chunk;
        if (!c.violation) {
            // Only the absence of an exception is checked. For "header cut" the 6 bytes cannot
            // hold a header, and this must not count as a violation.
            EXPECT_NO_THROW(reader.GetFirstChunk(chunk)) << c.name;
        } else {
            try {
                reader.GetFirstChunk(chunk);
                ADD_FAILURE() << c.name << ": no format violation";
            } catch (const NSCorvel::XFormatViolation& error) {
                EXPECT_STREQ(error.what(), c.violation) << c.name;
            }
        }
        TBytes little = c.bytes;
        // Reverses the size field at offsets 4 to 7. Shorter input has no complete size field and
        // is used as it is.
        if (little.size() >= 8)
            std::reverse(little.begin() + 4, little.begin() + 8);
        CMemoryMedia littleMedia(int64_t(little.size()), little.data());
        CRIFFReader2 riff(littleMedia);
        if (c.riffValid)
            EXPECT_NO_THROW(riff.GetFirstChunk(chunk)) << c.name;
        else
            EXPECT_ANY_THROW(riff.GetFirstChunk(chunk)) << c.name;
    }
}

// Checks where a level ends cleanly and where leftover bytes are a violation.
TEST(IFF, SecondGenerationLevelEnds)
{
    // 7 bytes: no chunk; 9 bytes with a one-byte chunk: found.
    TBytes seven = {'a', 'b', 'c', 'd', 0, 0, 0};
    CMemoryMedia sevenMedia(7, seven.data());
    CIFFChunkInfo chunk, next;
    // Fewer than 8 bytes at the start of a level mean that it has no chunk.
    EXPECT_FALSE(CIFFReader2(sevenMedia, 0).GetFirstChunk(chunk));
    TBytes nine = {'a', 'b', 'c', 'd', 0, 0, 0, 1, 9};
    CMemoryMedia nineMedia(9, nine.data());
    CIFFReader2 reader(nineMedia, 0);
    ASSERT_TRUE(reader.GetFirstChunk(chunk));
    // The odd last chunk has no pad byte at the media's end: the level ends.
    EXPECT_FALSE(reader.GetNextChunk(chunk, next));

    TBytes stray = {'a', 'b', 'c', 'd', 0, 0, 0, 0, 1, 2, 3};
    CMemoryMedia strayMedia(int64_t(stray.size()), stray.data());
    CIFFReader2 strayReader(strayMedia, 0);
    ASSERT_TRUE(strayReader.GetFirstChunk(chunk));
    // After the empty chunk 3 bytes remain, too few for a header. Behind a chunk that is a
    // violation, unlike the 7 bytes at the start above. CountChunks walks the same way and so
    // throws too.
    EXPECT_THROW(strayReader.GetNextChunk(chunk, next), NSCorvel::XFormatViolation);
    EXPECT_THROW(strayReader.CountChunks(), NSCorvel::XFormatViolation);

    // A FORM with stored size 2 reads as a header but has no content.
    TBytes small = {'F', 'O', 'R', 'M', 0, 0, 0, 2, 'T', 'u', 't', 'a'};
    CMemoryMedia smallMedia(int64_t(small.size()), small.data());
    CIFFReader2 smallReader(smallMedia, 0);
    ASSERT_TRUE(smallReader.GetFirstChunk(chunk));
    EXPECT_EQ(chunk.GetKind(), CIFFChunkInfo::kKind_Form);
    // The content size would be 2 - 4 = -2, so building a reader for the inside of the FORM has to
    // fail although its header could be read.
    EXPECT_THROW(CIFFReader2(smallReader, chunk), NSCorvel::XFormatViolation);

    // "FORM" is a plain chunk in a RIFF file.
    TBytes form = {'F', 'O', 'R', 'M', 4, 0, 0, 0, 'T', 'u', 't', 'a'};
    CMemoryMedia formMedia(int64_t(form.size()), form.data());
    CRIFFReader2 riff(formMedia);
    ASSERT_TRUE(riff.GetFirstChunk(chunk));
    EXPECT_EQ(chunk.GetKind(), CIFFChunkInfo::kKind_Chunk);
}

// Checks the arithmetic of a chunk record by itself. A default record has kind -1 and no header
// size to report.
TEST(IFF, ChunkInfoRecords)
{
    const CIFFChunkInfo none;
    EXPECT_EQ(none.GetKind(), -1);
    EXPECT_ANY_THROW(none.GetHeaderSize());
    // A container's content is its stored size less the 4-byte type: 3 cannot hold the type and
    // throws, 40 leaves 36. A plain chunk of size 40 takes 48 bytes with its header.
    EXPECT_THROW(CIFFChunkInfo(1, kTuta, 0, 3).GetContentSize(), NSCorvel::XFormatViolation);
    EXPECT_EQ(CIFFChunkInfo(1, kTuta, 0, 40).GetContentSize(), 36);
    EXPECT_EQ(CIFFChunkInfo(0, kCnk1, 0, 40).GetTotalSize(), 48);
    CIFFChunkInfo info;
    const uint8_t header[] = {'C', 'n', 'k', '1', 0, 0, 1, 2};
    info.SetFromHeaderBytes(header);
    EXPECT_TRUE(info.HasId(kCnk1));
    // The size bytes are read as big-endian: 1 * 256 + 2 = 258.
    EXPECT_EQ(info.GetContentSize(), 258);
    COwnedMemoryMedia media;
    CRIFFWriter2 writer(media);
    const CIFFChunkInfo riff = writer.BeginRIFF(kTuta);
    EXPECT_EQ(riff.GetKind(), CIFFChunkInfo::kKind_TypedContainer);
    EXPECT_TRUE(riff.IsTypedContainer(kRIFFID));
    // For a typed container GetId returns the type, not RIFF; the outer id is tested with
    // IsTypedContainer.
    EXPECT_EQ(riff.GetId(), kTuta);
    // The size stays 0 in the record, since nothing has closed the container yet.
    EXPECT_EQ(riff.GetSize(), 0);
}

// Writes the same chunk twice, once closing both levels by hand and once leaving that to the
// destructor at the end of the loop body. Both ways must give the same bytes, pad byte and sizes
// included.
TEST(IFF, LevelStackChunkInForm)
{
    COwnedMemoryMedia closed, dropped;
    for (COwnedMemoryMedia* media : {&closed, &dropped}) {
        CIFFFileWriter writer(*media, kIFFByteOrder_BigEndian);
        writer.OpenForm(kTuta);
        writer.OpenChunk(kCnk1);
        const uint8_t three[] = {1, 2, 3};
        writer.GetMedia()->Write(3, three);
        if (media == &closed) {
            writer.CloseLevel();
            writer.CloseLevel();
        }
    }
    const TBytes expected = {'F', 'O', 'R', 'M', 0, 0, 0, 16, 'T', 'u', 't', 'a',
                             'C', 'n', 'k', '1', 0, 0, 0, 3,  1,   2,   3,   0};
    EXPECT_EQ(Bytes(closed), expected);
    EXPECT_EQ(Bytes(dropped), expected);
}

// Checks the exact listing: one line per chunk, four more spaces per level, and content sizes. The
// LIST holds 8 + 2 = 10 bytes, and the FORM holds the LIST's 12 header bytes and those 10, so 22.
TEST(IFF, DumpListsTheTree)
{
    COwnedMemoryMedia media;
    {
        CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
        writer.OpenForm(kTuta);
        writer.OpenList(kLst1);
        writer.OpenChunk(kCnk1);
        const uint8_t two[] = {1, 2};
        writer.GetMedia()->Write(2, two);
    }
    COwnedMemoryMedia output;
    DumpIFFTree(media, output, 0);
    const TBytes bytes = Bytes(output);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Dumping contents of 'FORM' chunk (Tuta), size 22\n"
                                                       "    Dumping contents of 'LIST' chunk (Lst1), size 10\n"
                                                       "        Simple chunk, type: Cnk1, size: 2\n");

    COwnedMemoryMedia empty, emptyOutput;
    // Media without chunks gives no output and no exception.
    DumpIFFTree(empty, emptyOutput, 0);
    EXPECT_EQ(emptyOutput.GetSize(), 0);
}

TEST(IFF, DeepTreeIsBounded)
{
    // 5000 nested LISTs: reading and dumping stay linear and lines stay short.
    constexpr int kDepth = 5000;
    COwnedMemoryMedia media;
    {
        CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
        // No level is closed by hand, so the destructor has to close all 5000 and set each size.
        for (int i = 0; i < kDepth; ++i)
            writer.OpenList(kLst1);
    }
    COwnedMemoryMedia output;
    DumpIFFTree(media, output, 0);
    // At four spaces per level without a limit, the indents alone would add up to 4 * 5000 * 4999
    // / 2, about 50 million bytes. The bound of 1.5 million holds only if the dump limits its
    // indent.
    EXPECT_LE(output.GetSize(), int64_t(kDepth) * 300);
    EXPECT_EQ(WalkTree(media, kIFFByteOrder_BigEndian).size(), size_t(kDepth));
}

// Closing, leaving or querying a level when none is open is a caller error and has its own
// exception type, apart from bad file contents. The refused calls must leave the media empty.
TEST(IFF, LevelOperationsWithoutALevel)
{
    COwnedMemoryMedia media;
    CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
    EXPECT_THROW(writer.CloseLevel(), NSCorvel::XIllegalCallSequence);
    CIFFFileReader reader(media, kIFFByteOrder_BigEndian);
    EXPECT_THROW(reader.LeaveChunk(), NSCorvel::XIllegalCallSequence);
    EXPECT_THROW(reader.EnterNextChunk(), NSCorvel::XIllegalCallSequence);
    EXPECT_THROW(reader.GetCurrentChunk(), NSCorvel::XIllegalCallSequence);
    CIFFWriter first(media);
    EXPECT_THROW(first.CloseChunk(), NSCorvel::XIllegalCallSequence);
    EXPECT_EQ(media.GetSize(), 0);
}
