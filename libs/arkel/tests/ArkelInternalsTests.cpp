// The rules and readers inside the library: name rules, the code table, the stored path form.
#include "libs/arkel/ArkelErrors.h"
#include "libs/arkel/ArkelHelpers.h"
#include "libs/arkel/ArkelResultCodes.h"
#include "libs/arkel/EndSignalsHeld.h"
#include "libs/arkel/FileFunctionsPosix.h"
#include "libs/arkel/FileNames.h"

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"
#include "base/tests/WithoutReadOverride.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace NSArkelInternals {
namespace {

using namespace NSArkel;

// The tunnelled codes below outlive the handler they were made in, so an exception body storage is
// registered before the first test runs. GoogleTest takes ownership of the environment and deletes
// it, which is why it is created with new.
class CStorageEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { NSCorvel::SetExceptionBodyStorage(&fStorage); }
    // The registered pointer leads into this object, so it is cleared here, before GoogleTest
    // deletes the environment.
    void TearDown() override { NSCorvel::SetExceptionBodyStorage(nullptr); }
    CThreadSafeExceptionBodyStorage fStorage;
};
// Initialising a namespace-scope variable registers the environment before main runs the tests;
// registering it after that would be too late for SetUp.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CStorageEnvironment);

TEST(ArkelNames, ValidityFollowsTheWindowsRules)
{
    // Near misses of the reserved names pass: COM10 has one digit too many, and CONSOLE merely
    // begins with CON. The literals are split after a hex escape because b is itself a hex digit,
    // so \x7Eb would be read as one character.
    const std::u16string valid[] = {u"COM10",
                                    u"CONSOLE",
                                    u"$Extended",
                                    u"LPT",
                                    u" leading",
                                    u"a\x7E"
                                    u"b",
                                    u"a\xA0"
                                    u"b",
                                    u"song.wav"};
    // A device name is refused in either case, with an extension, and with a space before the dot,
    // as in "Con .doc". Of the characters above ASCII, 0x80 to 0x9F are refused at both ends while
    // 0xA0 in the valid list passes.
    const std::u16string invalid[] = {u"CON",
                                      u"con",
                                      u"cOn.txt",
                                      u"COM9.log",
                                      u"$Extend",
                                      u"Con .doc",
                                      u"trailing.",
                                      u"trailing ",
                                      u"a\x1A"
                                      u"b",
                                      u"a\x1B"
                                      u"b",
                                      u"a\x7F"
                                      u"b",
                                      u"a\x80"
                                      u"b",
                                      u"a\x9B"
                                      u"b",
                                      u"a\x9F"
                                      u"b",
                                      u"a:b",
                                      u"a/b",
                                      u"",
                                      std::u16string(257, u'x')};
    for (const auto& name : valid)
        EXPECT_TRUE(WinIsValidName(name)) << std::string(name.begin(), name.end());
    for (const auto& name : invalid)
        EXPECT_FALSE(WinIsValidName(name)) << std::string(name.begin(), name.end());
}

TEST(ArkelNames, MakeValidSplitAndTruncate)
{
    // Leading spaces are dropped here although WinIsValidName accepts " leading". At the other end
    // dots and spaces go together, so ". " leaves nothing behind, and each forbidden character
    // becomes one underscore.
    EXPECT_EQ(WinMakeValidName(u"  my:file?.txt. "), u"my_file_.txt");
    // The reserved part ends at the first dot, so the underscore goes after aux and not before the
    // last extension.
    EXPECT_EQ(WinMakeValidName(u"aux.tar.gz"), u"aux_.tar.gz");
    EXPECT_EQ(WinMakeValidName(u"ctl\x01\x1A\x1F\x7F\x80\x9B\x9F\xA0.wav"), u"ctl_______\xA0.wav");
    // A name made only of dots is stripped to nothing, so a caller has to be ready for an empty
    // result, which WinIsValidName refuses.
    EXPECT_EQ(WinMakeValidName(u"..."), u"");
    // The name is 296 + 4 = 300 units. The extension is kept whole and the base is cut to 256 - 4
    // = 252.
    const std::u16string longName = std::u16string(296, u'b') + u".wav";
    EXPECT_EQ(WinMakeValidName(longName), std::u16string(252, u'b') + u".wav");

    // The extension takes 4 of the 256 units and leaves 252 for the base. Unit 252 would be the
    // first half of the pair, so the cut moves back to 251 and the result is 255 units long.
    std::u16string withPair = std::u16string(251, u'c') + u"\xD83C\xDFB5" + u"tail.wav";
    const std::u16string cut = WinTruncateFileName(withPair, 256);
    EXPECT_EQ(cut, std::u16string(251, u'c') + u".wav"); // never half a surrogate pair

    // With its dot the extension is 256 units, the whole limit, so no unit is left for the base
    // and truncation throws instead of cutting into the extension.
    const std::u16string hugeExtension = u"x." + std::u16string(255, u'e');
    EXPECT_THROW(WinTruncateFileName(u"a" + hugeExtension, 256), NSCorvel::XOutOfSpace);
    std::u16string base, extension;
    // One unit more, 257 with the dot, and the tail no longer counts as an extension at all.
    WinSplitFileName(u"n." + std::u16string(256, u'e'), base, extension);
    EXPECT_TRUE(extension.empty());
    WinSplitFileName(u".profile", base, extension);
    EXPECT_EQ(base, u"");
    EXPECT_EQ(extension, u".profile");

    // Entries are separated by semicolons and compared whole, without regard to case: .wa does not
    // match .wav. An empty list accepts even README, which has no extension.
    EXPECT_TRUE(WinIsExtensionInList(u".aif;.aiff", u"Loop.AIFF"));
    EXPECT_FALSE(WinIsExtensionInList(u".aif;.aiff", u"Loop.aifc"));
    EXPECT_FALSE(WinIsExtensionInList(u".wav", u"x.wa"));
    EXPECT_TRUE(WinIsExtensionInList(u"", u"README"));
}

TEST(ArkelResultCodes, ExceptionsAndCodesConvertBothWays)
{
    struct Case
    {
        // Held as a callable so that the throw happens inside the try block of the loop, not while
        // the table is being built.
        std::function<void()> raise;
        int code;
    };
    // The second argument of Throw can decide the code within one exception type: XLocked alone
    // gives kArkelLocked, with "disk" it gives kArkelWriteProtected. For std::range_error both
    // forms give the same code. An exception not raised through Throw falls back to kArkelFailure.
    const Case cases[] = {
        {[] { Throw<NSCorvel::XNotFound>("x"); }, kArkelNotFound},
        {[] { Throw<std::range_error>("x", "file_handle"); }, kArkelOutOfRange},
        {[] { Throw<std::range_error>("x"); }, kArkelOutOfRange},
        {[] { Throw<NSCorvel::XOutOfSpace>("x", "volume"); }, kArkelOutOfSpace},
        {[] { Throw<NSCorvel::XResolve>("x", "reference"); }, kArkelNotAnAlias},
        {[] { Throw<NSCorvel::XResolve>("x"); }, kArkelCannotResolve},
        {[] { Throw<std::invalid_argument>("x"); }, kArkelBadArgument},
        {[] { Throw<NSCorvel::XLocked>("x"); }, kArkelLocked},
        {[] { Throw<NSCorvel::XLocked>("x", "disk"); }, kArkelWriteProtected},
        {[] { Throw<NSCorvel::XCreate>("x", "name"); }, kArkelInvalidName},
        {[] { Throw<NSCorvel::XCreate>("x", "link"); }, kArkelLinkLeadsNowhere},
        {[] { Throw<NSCorvel::XCreate>("x", "file"); }, kArkelNameTaken},
        {[] { Throw<NSCorvel::XCreate>("x", "temporary"); }, kArkelNoTemporaryName},
        {[] { Throw<NSCorvel::XCreate>("x"); }, kArkelCannotCreate},
        {[] { throw std::runtime_error("plain"); }, kArkelFailure},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_EQ(ResultFromException(e), c.code) << e.what();
        }
    }
    // Two different codes lead back to the same exception type, so the way from code to exception
    // does not preserve which of them it was.
    EXPECT_THROW(ThrowIfFailure(kArkelNotFoundByCaller), NSCorvel::XNotFound);
    EXPECT_THROW(ThrowIfFailure(kArkelNotFound), NSCorvel::XNotFound);
    EXPECT_NO_THROW(ThrowIfFailure(kArkelSuccess));

    // XDelete has no code of its own here, so it travels as one at or above kArkelTunnelBase.
    // ThrowIfFailure is called after the handler has ended, so the type has to be recovered from
    // the number alone, without the original exception object.
    int tunnelled = 0;
    try {
        Throw<NSCorvel::XDelete>("x");
    } catch (const std::exception& e) {
        tunnelled = ResultFromException(e);
    }
    EXPECT_GE(tunnelled, kArkelTunnelBase);
    EXPECT_THROW(ThrowIfFailure(tunnelled), NSCorvel::XDelete);
    // A code neither in the table nor tunnelled is a plain failure, not one of the table's kinds.
    for (int undefined : {5008, 99999})
        EXPECT_THROW(ThrowIfFailure(undefined), NSCorvel::NSCorvelDetails::XStdException);
}

// An in-memory reader that gives all the bytes asked for or none: a request reaching past the end
// copies nothing and returns kArkelReadFailure.
class CBytes : public IByteReader
{
public:
    explicit CBytes(std::string bytes) : fBytes(std::move(bytes)) {}
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        // The sign tests come first, so the casts keep the values. Two non-negative 64-bit numbers
        // added as unsigned cannot wrap, so a huge count is refused rather than slipping under the
        // size.
        if (position < 0 || count < 0 || uint64_t(position) + uint64_t(count) > fBytes.size())
            return kArkelReadFailure;
        std::memcpy(buffer, fBytes.data() + position, size_t(count));
        return kArkelSuccess;
    }
    std::string fBytes;
};

// Builds a record as it is stored: four magic bytes, then a four-byte length unless counted is
// false, then the body. Both numbers go highest byte first, so a body of "/x" is preceded by 00 00
// 00 02 and the record is 10 bytes long.
std::string Stored(uint32_t magic, const std::string& body, bool counted = true)
{
    std::string out = {char(magic >> 24), char(magic >> 16), char(magic >> 8), char(magic)};
    if (counted) {
        const uint32_t n = uint32_t(body.size());
        out += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    }
    return out + body;
}

TEST(ArkelStoredPath, ReadsAllThreeFormsWithinBounds)
{
    struct Case
    {
        std::string bytes;
        std::u16string path;
    };
    // The UTF-8 form drops a leading byte-order mark. The ANSI form reads 0x80 as the euro sign
    // and stops at the zero, ignoring "junk" although the count of 8 covers it. The uncounted form
    // ends at its zero and carries 0xE9 as 0xFFE9. In the UTF-8 form a stray byte becomes 0xDC00
    // plus the byte, so 0xE9 gives 0xDCE9.
    const Case cases[] = {
        {Stored(kStoredPathMagicUTF8, "/home/a"), u"/home/a"},
        {Stored(kStoredPathMagicUTF8, "\xEF\xBB\xBF/x"), u"/x"},
        {Stored(kStoredPathMagicANSI, std::string("/\x80z\0junk", 8)), u"/\x20ACz"},
        {Stored(kStoredPathMagicBytes, std::string("/\xE9\0", 3), false), u"/\xFFE9"},
        // A path's bytes as they were on disk, UTF-8 or not: each stray byte carried alone.
        {Stored(kStoredPathMagicUTF8, "/latin\xE9.wav"), u"/latin\xDCE9.wav"},
        {Stored(kStoredPathMagicUTF8, "/\xC0\xAF"), u"/\xDCC0\xDCAF"},
    };
    for (const Case& c : cases) {
        CBytes reader(c.bytes);
        int64_t position = 0;
        EXPECT_EQ(LoadPath(&reader, &position), c.path);
    }
    // 259 units of a three-byte character: 777 bytes, more than the old 259-byte limit.
    std::string wide;
    // With the leading slash the text is 1 + 258 x 3 = 775 bytes, which decode to 259 units.
    for (int i = 0; i < 258; ++i)
        wide += "\xE6\x97\xA5";
    CBytes reader(Stored(kStoredPathMagicUTF8, "/" + wide));
    int64_t position = 0;
    EXPECT_EQ(LoadPath(&reader, &position).size(), 259u);

    // The first record claims 0x1003 = 4099 bytes and 4100 follow, so it is the count itself that
    // is refused and not a short read. Malformed records give XFormatViolation, apart from the
    // read error tested below.
    const std::string refused[] = {
        std::string("\xF1\x1E\x54\xEE\0\0\x10\x03", 8) + std::string(4100, 'a'), // count above the limit
        Stored(kStoredPathMagicUTF8, "\xFF\xFE/"),                               // another byte-order mark
        Stored(0xF11E54EF, "/x"),                                                // unknown form
        Stored(kStoredPathMagicANSI, std::string(260, 'a')),                     // too long for this form
        Stored(kStoredPathMagicBytes, std::string(4100, 'a'), false),            // no end within a path
    };
    for (const std::string& bytes : refused) {
        CBytes bad(bytes);
        int64_t at = 0;
        EXPECT_THROW(LoadPath(&bad, &at), NSCorvel::XFormatViolation);
    }
    // Nine bytes hold the eight-byte header and one of the four counted characters. The reader's
    // kArkelReadFailure comes out as XRead, which keeps a failed read distinct from a bad format.
    CBytes truncated(Stored(kStoredPathMagicUTF8, "/abc").substr(0, 9));
    int64_t at = 0;
    EXPECT_THROW(LoadPath(&truncated, &at), NSCorvel::XRead);
}

// Takes bytes until it holds `room`, then answers `full` for any further write.
class CSink : public IByteWriter
{
public:
    CSink(size_t room, int full) : fRoom(room), fFull(full) {}
    int Write(int64_t position, int64_t count, const void* data) override
    {
        // The test comes before the resize, so a refused write leaves the bytes already held as
        // they were.
        if (uint64_t(position) + uint64_t(count) > fRoom)
            return fFull;
        // The buffer only grows: rewriting an earlier range keeps what lies behind it, and a write
        // beyond the end leaves zeros in the gap.
        if (fBytes.size() < size_t(position + count))
            fBytes.resize(size_t(position + count));
        std::memcpy(fBytes.data() + position, data, size_t(count));
        return kArkelSuccess;
    }
    int GetSize(uint64_t* size) override
    {
        *size = fBytes.size();
        return kArkelSuccess;
    }
    size_t fRoom;
    int fFull;
    std::string fBytes;
};

TEST(ArkelStoredPath, TextGoesThroughTheCallersStreamAndItsCodesComeBackAsExceptions)
{
    CSink sink(1024, kArkelOutOfSpace);
    int64_t position = 0;
    SavePath(&sink, &position, u"/home/\x00E9t\x00E9");
    EXPECT_EQ(position, int64_t(sink.fBytes.size()));
    CTextByteWriter writer(&sink);
    // Starts at -1, a value no size can have, so a GetSize that failed to set it would show.
    int64_t size = -1;
    writer.GetSize(&size);
    EXPECT_EQ(size, int64_t(sink.fBytes.size()));
    CBytes reader(sink.fBytes);
    // LoadPath reads from the position it is given, and SavePath has moved it to the end, so it
    // must go back to the start.
    position = 0;
    EXPECT_EQ(LoadPath(&reader, &position), u"/home/\x00E9t\x00E9");

    // The header fits, the text does not: the writer's own failure, not a made-up one.
    for (int code : {kArkelOutOfSpace, kArkelLocked, kArkelWriteFailure}) {
        // Eight bytes are room for the magic and the count. The text would end at byte 12, so its
        // write is answered with the chosen code, and that code must survive the trip through an
        // exception and back.
        CSink tight(8, code);
        int64_t at = 0;
        try {
            SavePath(&tight, &at, u"/a/b");
            ADD_FAILURE() << code;
        } catch (const std::exception& e) {
            EXPECT_EQ(ResultFromException(e), code);
        }
    }
}

TEST(ArkelStoredPath, AliasDataMustHoldAnAbsolutePath)
{
    const std::string good = Stored(kStoredPathMagicUTF8, "/music/loop.wav");
    EXPECT_EQ(ParseAliasData(good.data(), good.size()), u"/music/loop.wav");
    // The last record has a zero inside its counted text. Here that is an error, unlike in the
    // ANSI form above, where the zero simply ends the path.
    for (const std::string& bad : {Stored(kStoredPathMagicUTF8, "relative"), Stored(kStoredPathMagicUTF8, "/a/../b"),
                                   Stored(kStoredPathMagicUTF8, std::string("/a\0b", 4))})
        EXPECT_THROW(ParseAliasData(bad.data(), bad.size()), NSCorvel::XFormatViolation);
}

TEST(ArkelVersion, ReadsTheFiveByteRecord)
{
    // The first byte marks the record and the next three form the value, highest first: 01 02 03
    // gives 0x010203. The position still moves past all five bytes.
    CBytes good(std::string("\xBC\x01\x02\x03\x00", 5));
    int64_t position = 0;
    EXPECT_EQ(ReadVersion(&good, &position), 0x010203u);
    EXPECT_EQ(position, 5);
    CBytes bad(std::string("\xBB\x01\x02\x03\x00", 5));
    position = 0;
    EXPECT_THROW(ReadVersion(&bad, &position), NSCorvel::XFormatViolation);
    // Only the top byte, 0x01 in both, has to agree; the lower two differ.
    EXPECT_TRUE(IsSameMajorVersion(0x010203, 0x01FFFF));
}

TEST(ArkelVolumes, ADriveLetterIsTestedOnTheCharactersLowByte)
{
    for (char16_t letter : {u'a', u'c', u'z', u'A', u'Z', u'\u0141', u'\u0161'}) // 0x141 and 0x161 end in A and a
        EXPECT_TRUE(IsDriveLetter(letter)) << int(letter);
    // The first four are the neighbours of A to Z and a to z. The last three have the low bytes
    // 0xC1, 0xE9 and 0x00, none of them an ASCII letter.
    for (char16_t other : {u'@', u'[', u'`', u'{', u'1', u':', u'\u00C1', u'\u00E9', u'\u0100'})
        EXPECT_FALSE(IsDriveLetter(other)) << int(other);
}

TEST(ArkelPaths, ExistingPathsFollowPosixRules)
{
    // A colon, an asterisk or the name con, which the Windows name rules refuse, are fine in an
    // existing path. What is refused is an empty, relative or dotted form, a doubled slash, or a
    // lone surrogate such as 0xD800.
    EXPECT_TRUE(IsValidPath(u"/"));
    EXPECT_TRUE(IsValidDirPath(u"/a:b/con/"));
    EXPECT_TRUE(IsValidFilePath(u"/x/a*b?.txt"));
    for (const std::u16string bad : {u"", u"relative", u"/a//b", u"/a/./b", u"/a/../b", u"/\xD800"})
        EXPECT_FALSE(IsValidPath(bad));
    EXPECT_FALSE(IsValidPath(u"/" + std::u16string(256, u'n')));
    EXPECT_FALSE(IsValidPath(u"/" + std::u16string(300, u'n')));
    EXPECT_TRUE(IsValidPath(u"/" + std::u16string(255, u'n')));
    // The whole path: up to 4095 bytes of UTF-8, however few UTF-16 units that is.
    std::u16string deep;
    // Each turn adds 256 units. The loop stops after 15 turns at 3840, since one more would make
    // 4096.
    while (deep.size() + 256 <= 4095) {
        deep += u'/';
        deep.append(255, u'n');
    }
    // A last component of 254 letters makes exactly 4095 and passes. The next line has 255, still
    // legal for one component, so its refusal at 4096 comes from the total length.
    EXPECT_TRUE(IsValidPath(deep + u"/" + std::u16string(4095 - deep.size() - 1, u'f')));
    EXPECT_FALSE(IsValidPath(deep + u"/" + std::u16string(4096 - deep.size() - 1, u'f')));
    const std::u16string wide = u"/" + std::u16string(86, u'\x65E5'); // 258 bytes: one component too long
    EXPECT_FALSE(IsValidPath(wide));
    std::u16string wideDeep;
    for (int i = 0; i < 16; ++i)
        wideDeep += u"/" + std::u16string(84, u'\x65E5'); // 16 x 253 bytes, 1360 units
    EXPECT_TRUE(IsValidPath(wideDeep));
    // The 16 components take 4048 bytes. The slash and 20 characters add 61, making 4109, over the
    // limit although the path has only 1381 units.
    EXPECT_FALSE(IsValidPath(wideDeep + u"/" + std::u16string(20, u'\x65E5')));
    // Directory paths keep their closing slash, in the argument and in the parent returned, while
    // GetDirName gives the bare name. The root has no parent, so HasDirParentDirectory is the
    // question to ask first.
    EXPECT_EQ(GetDirParentDirectory(u"/a/b/"), u"/a/");
    EXPECT_EQ(GetDirParentDirectory(u"/a/"), u"/");
    EXPECT_FALSE(HasDirParentDirectory(u"/"));
    EXPECT_EQ(GetDirName(u"/a/b/"), u"b");
}

TEST(ArkelSaves, OnlyTheLibrarysOwnTemporariesCountAsSuch)
{
    // Accepted names have capital TMP at the very start, one to four digits such as 1A2B, then
    // .arkel-save followed by the end or a dot. No digit, five digits, a small letter or
    // ".arkel-saved" fails, so a user's own TMP1A2B.wav is not mistaken for a temporary.
    const struct
    {
        const char* fName;
        bool fOurs;
    } cases[] = {
        {"TMP1A2B.arkel-save.wav", true}, {"TMPF.arkel-save", true},         {"TMP0.arkel-save.tar.gz", true},
        {"TMP1A2B.wav", false},           {"TMP.arkel-save.wav", false},     {"TMP12345.arkel-save", false},
        {"TMP1a.arkel-save", false},      {"TMP1.arkel-saved", false},       {"tmp1.arkel-save", false},
        {"xTMP1.arkel-save", false},      {"TMP1.arkel-save.wav.lnk", true}, {"loop.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSaveTemporaryName(c.fName), c.fOurs) << c.fName;
}

namespace {

// Ends the child with 0 when the condition holds, else with the line that failed.
#define CHILD_EXPECT(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            _exit(__LINE__ % 250 + 1);                                                                                 \
    } while (false)

// Written from a signal handler that can run on any thread, hence atomic. The handler is installed
// only inside the EXPECT_EXIT children, so the parent's count stays zero and each child starts
// from zero.
std::atomic<int> gHeardCount{0};
std::atomic<int> gHeard[8];
extern "C" void HearSignal(int number)
{
    // fetch_add hands each call its own slot, even when two threads take signals at once. Signals
    // beyond the eighth are counted but not recorded.
    const int at = gHeardCount.fetch_add(1);
    if (at < 8)
        gHeard[at].store(number);
}

// The three end signals handled by HearSignal and not blocked here, whatever the runner did.
void HearEndSignals()
{
    // A child inherits the signal mask and handling of the runner. The handlers are installed
    // before the signals are unblocked, so one already pending reaches HearSignal and not the
    // default action.
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        signal(number, HearSignal);
        sigaddset(&set, number);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool WaitHeard(int count)
{
    // Delivery may happen on another thread, so the count is polled, for about 20 seconds at most.
    // The result asks for equality, so a signal delivered twice fails as well as a missing one.
    for (int i = 0; i < 20000 && gHeardCount.load() < count; ++i)
        ::usleep(1000);
    return gHeardCount.load() == count;
}

} // namespace

// While a hold lives (nested ones too), end signals are only noted, also one that lands on another
// thread; when the last hold ends, each is handed to the handling that was there, in the order
// they came, and that handling is back. A signal the process ignores stays ignored; one whose
// handling ends the process ends it only then.
TEST(ArkelSaves, EndSignalsWaitForTheHoldAndComeInTheirOrder)
{
    // Signal handling belongs to the whole process, so each scenario runs in a child and reports
    // through its exit status. The end of the inner hold must deliver nothing, and the join makes
    // sure SIGHUP was sent before the count is checked.
    EXPECT_EXIT(
        {
            HearEndSignals();
            {
                const CEndSignalsHeld held;
                raise(SIGINT);
                {
                    const CEndSignalsHeld inner;
                    raise(SIGTERM);
                }
                // Sent to the process from another thread, which may take it.
                std::thread([] { kill(getpid(), SIGHUP); }).join();
                CHILD_EXPECT(gHeardCount.load() == 0);
            }
            CHILD_EXPECT(WaitHeard(3));
            CHILD_EXPECT(gHeard[0] == SIGINT && gHeard[1] == SIGTERM && gHeard[2] == SIGHUP);
            struct sigaction now
            {};
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                CHILD_EXPECT(sigaction(number, nullptr, &now) == 0 && now.sa_handler == HearSignal);
            raise(SIGTERM);
            CHILD_EXPECT(WaitHeard(4));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Blocked on the holding thread: another thread takes them, and they wait all the same; handed
    // on to the process, which gives them to a thread that takes them.
    EXPECT_EXIT(
        {
            HearEndSignals();
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGTERM);
            std::atomic<bool> done{false};
            std::thread taker([&] {
                // Keeps a thread alive with SIGTERM unblocked. It has to be started before the
                // mask below is set, because a new thread inherits the mask of its creator and
                // would otherwise block the signal too.
                while (!done.load())
                    ::usleep(1000);
            });
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
            {
                const CEndSignalsHeld held;
                kill(getpid(), SIGTERM);
                ::usleep(20000);
                CHILD_EXPECT(gHeardCount.load() == 0);
            }
            CHILD_EXPECT(WaitHeard(1) && gHeard[0] == SIGTERM);
            done.store(true);
            taker.join();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // SIGTERM has its default action here, so the end of the hold must kill the child; reaching
    // _exit(1) means it did not. The text on stderr proves the child outlived the raise, and
    // signal returning SIG_IGN shows the hold left an ignored signal's handling in place.
    EXPECT_EXIT(
        {
            HearEndSignals();
            signal(SIGHUP, SIG_IGN);
            signal(SIGTERM, SIG_DFL);
            {
                const CEndSignalsHeld held;
                raise(SIGHUP);
                raise(SIGTERM);
                CHILD_EXPECT(signal(SIGHUP, SIG_IGN) == SIG_IGN);
                raise(SIGHUP);
                // Still here: the signal waits.
                if (::write(STDERR_FILENO, "held\n", 5) != 5)
                    _exit(2);
            }
            _exit(1);
        },
        ::testing::KilledBySignal(SIGTERM), "held");
}

TEST(ArkelMounts, ParsesTheMountTable)
{
    // The table writes a space in a mount point as octal 040, which must be decoded. The line
    // without the expected fields is skipped, so four lines give three entries in their original
    // order.
    const auto table = ParseMountTable("/dev/sda1 / ext4 rw 0 0\n"
                                       "server:/share /mnt/my\\040music nfs4 rw 0 0\n"
                                       "garbage\n"
                                       "proc /proc proc rw 0 0\n");
    // An ASSERT and not an EXPECT, because the lines below index the table and must not run on a
    // shorter one.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].fMountPoint, "/mnt/my music");
    EXPECT_EQ(table[1].fType, "nfs4");
    EXPECT_EQ(table[0].fMountPoint, "/");
}

TEST(ArkelExchange, RenamingSwapsAndPutsNamesBackOnFailure)
{
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps runs side by side apart, and a folder left by an earlier process with
    // the same id is removed first.
    const std::filesystem::path folder =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("arkel-exchange-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any renaming starts.
    auto write = [](const std::filesystem::path& p, const char* text) { std::ofstream(p) << text; };
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto path = [&](const char* name) { return FromDiskBytes((folder / name).string()); };
    write(folder / "a.wav", "A");
    write(folder / "b.wav", "B");
    ExchangeFilesByRenaming(path("a.wav"), path("b.wav"));
    EXPECT_EQ(read(folder / "a.wav"), "B");
    EXPECT_EQ(read(folder / "b.wav"), "A");

    // The second rename fails (b is gone): a gets its own data back and nothing is left over.
    std::filesystem::remove(folder / "b.wav");
    EXPECT_THROW(ExchangeFilesByRenaming(path("a.wav"), path("b.wav")), NSCorvel::XNotFound);
    // "B" is what the successful swap left in a.wav, so the failed attempt changed nothing.
    EXPECT_EQ(read(folder / "a.wav"), "B");
    size_t entries = 0;
    // Counting the regular files would reveal a temporary left behind under any name; only a.wav
    // may remain.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    std::filesystem::remove_all(folder);
}

// TMPDIR names the temporary folder when it is a folder the program can look into; else /tmp.
TEST(ArkelFolders, TheTemporaryFolderIsOneThatCanBeLookedInto)
{
    const char* tmp = std::getenv("TMPDIR");
    // setenv may invalidate the pointer from getenv, so the value is copied now. Afterwards tmp
    // serves only to tell a variable that was unset from one that was set, possibly to nothing.
    const std::string saved = tmp ? tmp : "";
    const std::filesystem::path folder =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("arkel-temp-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "usable");
    std::filesystem::create_directories(folder / "locked" / "inside");
    std::ofstream(folder / "file") << "x";
    // Each link names the other, relative to the folder they share, so following either one does
    // not end and the lookup fails.
    std::filesystem::create_symlink("looped-b", folder / "looped-a");
    std::filesystem::create_symlink("looped-a", folder / "looped-b");
    // Locked only after the inner folder exists, since nothing can be created inside once the
    // permissions are gone.
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::none);
    struct Case
    {
        const char* fName;
        std::optional<std::string> fTMPDIR; // unset when empty
        std::string fExpected;
        bool fBehindALock{false};
    };
    const std::string usable = (folder / "usable").string();
    const Case cases[] = {
        {"a folder", usable, usable + "/"},
        {"a folder, with its slash", usable + "/", usable + "/"},
        {"unset", std::nullopt, "/tmp/"},
        {"empty", std::string(), "/tmp/"},
        {"missing", (folder / "missing").string(), "/tmp/"},
        {"a file", (folder / "file").string(), "/tmp/"},
        {"a loop of links", (folder / "looped-a").string(), "/tmp/"},
        {"behind a folder that may not be searched", (folder / "locked" / "inside").string(), "/tmp/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        if (c.fTMPDIR)
            ::setenv("TMPDIR", c.fTMPDIR->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // Lives until the end of the turn, so it covers the check below as well as the call to
        // GetTempPath.
        NSTestSupport::CWithoutReadOverride asUser;
        struct stat info;
        // A privileged process can pass folder permissions, and the case would then prove nothing.
        // Looking at the inner folder first turns that into a clear failure and skips the
        // comparison.
        if (c.fBehindALock && ::stat((folder / "locked" / "inside").c_str(), &info) == 0) {
            ADD_FAILURE() << "this thread still looks into a folder that may not be searched";
            continue;
        }
        // Declared outside the macro so it can be compared afterwards; if GetTempPath throws, it
        // stays empty and the comparison fails too.
        std::u16string path;
        EXPECT_NO_THROW(path = GetTempPath());
        EXPECT_EQ(path, FromDiskBytes(c.fExpected));
    }
    if (tmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The permissions must come back before the removal, which could not otherwise enter the
    // locked folder to delete what is inside.
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}

TEST(ArkelTimes, FileTimesCount100NanosecondsFrom1601)
{
    // From 1601 to 1970 there are 11644473600 seconds, and each holds ten million units of 100
    // nanoseconds, which gives this constant for the Unix epoch.
    EXPECT_EQ(FileTimeFromTimespec({0, 0}), 116444736000000000ull);
    // The nanoseconds are a multiple of 100, exactly 1234567 units, so the round trip loses
    // nothing; a finer value could not come back whole.
    const timespec back = TimespecFromFileTime(FileTimeFromTimespec({1700000000, 123456700}));
    EXPECT_EQ(back.tv_sec, 1700000000);
    EXPECT_EQ(back.tv_nsec, 123456700);
}

} // namespace
} // namespace NSArkelInternals
