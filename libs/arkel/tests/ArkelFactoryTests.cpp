// The factory, the library object's lifetime and the codes it answers for bad arguments.
#include "libs/arkel/tests/ArkelTestSupport.h"

#include <filesystem>
#include <iterator>
#include <unistd.h>

namespace NSArkelTest {
namespace {

// The name has to match in full and in case: the cases try one letter too many, one too few and a
// lower-case spelling. Null and empty names have codes of their own, apart from a merely unknown
// name.
TEST(ArkelFactory, AnswersOnlyItsOwnInterfaceName)
{
    struct Case
    {
        const char* name;
        int expected;
    };
    const Case cases[] = {{nullptr, kArkelInvalidObject},       {"", kArkelBadArgument},
                          {"IArkelX", kArkelUnsupportedFormat}, {"IArke", kArkelUnsupportedFormat},
                          {"iarkel", kArkelUnsupportedFormat},  {"IArkel", kArkelSuccess}};
    for (const Case& c : cases) {
        int result = 0;
        Owned<IArkel> arkel(Arkel_Create(c.name, &result));
        // Streaming a null character pointer is undefined, so the null case is given a printable
        // label.
        EXPECT_EQ(result, c.expected) << (c.name ? c.name : "(null)");
        EXPECT_EQ(arkel != nullptr, c.expected == kArkelSuccess);
        if (arkel) {
            EXPECT_TRUE(arkel->IsValid());
            EXPECT_EQ(arkel->GetStatus(), kArkelSuccess);
            EXPECT_EQ(arkel->ReservedCall(), kArkelLogicError);
            EXPECT_EQ(arkel->ReservedGetter(), nullptr);
        }
    }
}

TEST(ArkelFactory, SecondLibraryObjectOutlivesTheFirst)
{
    int result = 0;
    Owned<IArkel> first(Arkel_Create("IArkel", &result));
    Owned<IArkel> second(Arkel_Create("IArkel", &result));
    ASSERT_TRUE(first && second);
    Owned<IDirSpec> temp(second->GetTempDirectory(&result));
    ASSERT_EQ(result, kArkelSuccess);
    first.reset();
    // The second object still has its exception storage: failures still come back as codes.
    Owned<IFileSpec> missing(second->GetChildFile(temp.get(), u"no such file here", &result));
    EXPECT_EQ(result, kArkelNotFound);
    Owned<IDirSpec> again(second->GetTempDirectory(&result));
    EXPECT_EQ(result, kArkelSuccess);
    // Starts at 0, so the 1 expected below can only come from IsEqual.
    int equal = 0;
    EXPECT_EQ(again->IsEqual(temp.get(), &equal), kArkelSuccess);
    EXPECT_EQ(equal, 1);
}

// Counts the entries of /proc/self/fd, which exists on Linux. The iterator's own descriptor is
// among them in each call, so it cancels out when two counts are compared.
size_t OpenDescriptors()
{
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Objects outlive the library object that made them: deleting them later still releases what
// they hold, and a new library object works as the first did.
TEST(ArkelFactory, ObjectsDeletedAfterTheLibraryObjectReleaseWhatTheyHold)
{
    // Taken before the library object exists, so whatever that object opens for itself must be
    // released again too.
    const size_t before = OpenDescriptors();
    int result = 0;
    Owned<IArkel> arkel(Arkel_Create("IArkel", &result));
    Owned<IDirSpec> temp(arkel->GetTempDirectory(&result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IDirSpec> clone(temp->Clone(&result));
    ASSERT_EQ(result, kArkelSuccess);
    // The process id keeps two runs of the tests apart, since the file is made in the shared
    // temporary folder.
    const std::u16string name = u"outlives-" + U16(std::to_string(::getpid()));
    Owned<IOpenReadWriteFile> file(arkel->OpenReadWriteFile(temp.get(), name.c_str(), 0, 0, &result));
    ASSERT_EQ(result, kArkelSuccess);
    Owned<IDirScanner> scanner(arkel->CreateDirScanner(temp.get(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    // Shows that the objects really hold descriptors at this point; without it the equality after
    // the resets could pass with nothing ever held.
    EXPECT_GE(OpenDescriptors(), before + 2);
    char16_t path[kPathBufferUnits];
    arkel->GetWinExtensions()->GetWinPathOfDir(temp.get(), path);
    // The library object goes first on purpose: the specs, the file and the scanner are then
    // deleted with their maker gone.
    arkel.reset();
    temp.reset();
    clone.reset();
    file.reset();
    scanner.reset();
    EXPECT_EQ(OpenDescriptors(), before);

    Owned<IArkel> again(Arkel_Create("IArkel", &result));
    Owned<IDirSpec> tempAgain(again->GetTempDirectory(&result));
    ASSERT_EQ(result, kArkelSuccess);
    char16_t pathAgain[kPathBufferUnits];
    again->GetWinExtensions()->GetWinPathOfDir(tempAgain.get(), pathAgain);
    EXPECT_EQ(std::u16string(pathAgain), std::u16string(path));
    // Closing the read-write file left it on disk under its name, so the second library object
    // finds it here and deletes it, which also cleans the temporary folder.
    Owned<IFileSpec> made(again->GetChildFile(tempAgain.get(), name.c_str(), &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(again->DeleteFile(made.get()), kArkelSuccess);
}

class ArkelArguments : public ArkelFixture
{};

// Each call has one thing wrong with it, and the test pins the code that comes back. Where an
// object is expected, a null pointer must come with the code.
TEST_F(ArkelArguments, RefusesBadArgumentsWithTheirCodes)
{
    int result = 0;
    char16_t name[kNameBufferUnits];
    EXPECT_EQ(fArkel->InterpretURL("FILE:///tmp/x", name, &result), nullptr);
    EXPECT_EQ(result, kArkelBadArgument);
    EXPECT_EQ(fArkel->InterpretURL("file://", name, &result), nullptr);
    EXPECT_EQ(result, kArkelBadArgument);
    EXPECT_EQ(fArkel->InterpretURL("file:///tmp/x", nullptr, &result), nullptr);
    EXPECT_EQ(result, kArkelBadArgument);

    std::u16string exact(1023, u'a');
    std::u16string tooLong(1024, u'a');
    // A vector filled from the string has no terminator, so a zero is added by hand. The two
    // lengths lie on either side of the limit: 1023 units plus the zero are taken, 1024 plus the
    // zero are refused.
    std::vector<char16_t> buffer(tooLong.begin(), tooLong.end());
    buffer.push_back(0);
    EXPECT_EQ(fArkel->MakeValidFileName(buffer.data()), kArkelBadArgument);
    std::vector<char16_t> fits(exact.begin(), exact.end());
    fits.push_back(0);
    EXPECT_EQ(fArkel->MakeValidFileName(fits.data()), kArkelSuccess);
    EXPECT_EQ(std::u16string(fits.data()).size(), 255u); // 256 by the name rules, 255 bytes on disk

    // Starts at a value that is neither answer, so the 0 below proves that the call sets its
    // output even when it refuses.
    int exists = 7;
    EXPECT_EQ(fArkel->DoesChildFileExist(fDir.get(), u"", &exists), kArkelBadArgument);
    EXPECT_EQ(exists, 0);

    std::u16string longPath(kPathBufferUnits + 1, u'x');
    // The leading slash makes the text look like an absolute path, which leaves its length as the
    // reason for the refusal.
    longPath[0] = u'/';
    EXPECT_EQ(Win()->CreateDirSpec(longPath.c_str(), &result), nullptr);
    EXPECT_EQ(result, kArkelBadArgument);

    TFileInfoUpdate update{2, 0, 0};
    int created = 0;
    Owned<IOpenReadWriteFile> open(fArkel->OpenReadWriteFile(fDir.get(), u"f", 0, 0, &created));
    // Opening has created the file; closing it leaves an existing file for the spec, so that the
    // update is what gets refused.
    open.reset();
    Owned<IFileSpec> file(fArkel->GetChildFile(fDir.get(), u"f", &result));
    ASSERT_EQ(result, kArkelSuccess);
    EXPECT_EQ(fArkel->SetFileInfo(file.get(), &update), kArkelBadArgument);
}

TEST_F(ArkelArguments, NamesAreSplitTypedAndMadeValid)
{
    struct Case
    {
        std::u16string text;
        std::u16string valid;
    };
    // In the first case the outer spaces and the final dot go and ':' and '?' become '_'. In the
    // case of six lone halves, 0xDCA0, 0xDCFF and 0xDC9F carry bytes that Windows-1252 defines,
    // 0xDC8D one it does not, and 0xDC7F and 0xDD00 lie outside the range that carries bytes, so
    // they end as '_'.
    const Case cases[] = {{u"  my:file?.txt. ", u"my_file_.txt"},
                          {u"aux.tar.gz", u"aux_.tar.gz"},
                          {u"...", u""},
                          {u"LPT1", u"LPT1_"},
                          {u"song.wav", u"song.wav"},
                          {u"a/b\\c", u"a_b_c"},
                          {u"a\xD800"
                           u"b.wav",
                           u"a_b.wav"}, // half a surrogate pair cannot be stored
                          {u"\xDE00"
                           u"x\xD83D",
                           u"_x_"},
                          {u"\xD83D\xDE00.wav", u"\xD83D\xDE00.wav"},
                          // Bytes of a name that are no UTF-8 as the Windows-1252 characters they
                          // most likely are, the five it leaves undefined as "%81" and the like;
                          // the other lone halves as any illegal character.
                          {u"caf\xDCE9.wav", u"caf\x00E9.wav"},
                          {u"caf\xDCE8.wav", u"caf\x00E8.wav"},
                          {u"x\xDC80.wav", u"x\x20AC.wav"},
                          {u"x\xDC81.wav", u"x%81.wav"},
                          {u"\xDCA0\xDCFF\xDC9F\xDC8D\xDC7F\xDD00", u"\x00A0\x00FF\x0178%8D__"},
                          {u"one\x01\x1B[31m.wav", u"one__[31m.wav"}};
    for (const Case& c : cases) {
        std::vector<char16_t> buffer(c.text.begin(), c.text.end());
        // The name is rewritten in place, so the buffer gets its full size; the zeros also
        // terminate the text.
        buffer.resize(kNameBufferUnits, 0);
        EXPECT_EQ(fArkel->MakeValidFileName(buffer.data()), kArkelSuccess);
        EXPECT_EQ(std::u16string(buffer.data()), c.valid);
        // What it makes, the library takes.
        int result = 0;
        // An empty result is no name that could be opened, so the "..." case stops at the text.
        if (!c.valid.empty()) {
            Owned<IOpenReadWriteFile> made(fArkel->OpenReadWriteFile(fDir.get(), buffer.data(), 0, 0, &result));
            EXPECT_EQ(result, kArkelSuccess);
        }
    }
    // Names also fit the file system's 255 bytes of UTF-8.
    std::u16string wide = std::u16string(300, u'\x65E5') + u".wav";
    // Each of these characters takes three bytes in UTF-8. With 83 of them the name has 253 bytes;
    // one more would make 256, past the limit of 255.
    std::vector<char16_t> wideBuffer(wide.begin(), wide.end());
    wideBuffer.resize(kNameBufferUnits, 0);
    EXPECT_EQ(fArkel->MakeValidFileName(wideBuffer.data()), kArkelSuccess);
    EXPECT_EQ(std::u16string(wideBuffer.data()), std::u16string(83, u'\x65E5') + u".wav"); // 249 + 4 bytes

    char16_t base[kNameBufferUnits], extension[kNameBufferUnits];
    EXPECT_EQ(fArkel->SplitFileName(u"archive.tar.gz", base, extension), kArkelSuccess);
    EXPECT_EQ(std::u16string(base), u"archive.tar");
    EXPECT_EQ(std::u16string(extension), u".gz");

    // Zero-initialised, so the list copied in below is already terminated.
    TFileType aiff{};
    std::u16string list = u".aif;.aiff";
    std::copy(list.begin(), list.end(), aiff.fExtensions);
    int isOfType = 0;
    // The extension is compared without regard to case and as a whole entry, so ".AIFF" matches
    // while ".aifc", which shares its first letters with both entries, does not.
    EXPECT_EQ(fArkel->IsFileNameOfType(&aiff, 0, u"Loop.AIFF", &isOfType), kArkelSuccess);
    EXPECT_EQ(isOfType, 1);
    EXPECT_EQ(fArkel->IsFileNameOfType(&aiff, 0, u"Loop.aifc", &isOfType), kArkelSuccess);
    EXPECT_EQ(isOfType, 0);
}

} // namespace
} // namespace NSArkelTest
