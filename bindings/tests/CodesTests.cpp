// Every code of every library's table turned into an exception and back.
#include "bindings/tests/BindingsTestSupport.h"

#include "bindings/codes/ArkelFailureCodes.h"
#include "bindings/codes/BrokkaFailureCodes.h"
#include "bindings/codes/LjudraFailureCodes.h"
#include "bindings/codes/LumsoFailureCodes.h"
#include "bindings/codes/PelvoFailureCodes.h"
#include "bindings/codes/SkarvFailureCodes.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "bindings/codes/VindelFailureCodes.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include "platform/brokka/Brokka.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NSCorvel;
using NSBindingsTest::ObjectTypeOf;

namespace {

// Checks the conversion between numeric result codes and exceptions in both directions for eight
// libraries. Libraries() supplies one table per library with two adapters: one raises a code as an
// exception, the other turns the exception being handled back into a code, and the round-trip test
// walks the tables row by row. Further tests cover success codes, kinds that have no row and
// travel as packed codes, thrown values outside std::exception, and a scoped canvas state driven
// by a recording canvas. The back-conversions work on the exception in flight, so they have to run
// inside a catch handler.
struct Row
{
    uint32_t code;
    uint32_t kind;    // of the exception thrown for the code
    const char* type; // its target object type, "" for none
    uint32_t back;    // the code the exception turns back into
};

// The two adapters hide the libraries' differing signatures, so one loop can drive all the tables.
// raise has to throw for each code listed in rows, so a success code does not belong there.
struct Library
{
    const char* name;
    std::function<void(uint32_t)> raise;
    std::function<uint32_t()> catchAll; // called inside a catch handler
    std::vector<Row> rows;
};

// Codes whose rows carry this kind lose their number on the way: they come back as kPlainBack, not
// as themselves.
constexpr uint32_t kPlain = kFailureCode_Exception;
// A plain exception has no row: it leaves as a tunnelled packed code.
constexpr uint32_t kPlainBack = 100000 + (uint32_t(kFailureCode_Exception) << 24 | 186);

// Takes only the kind out of the pair that ClassifyException returns, as the number the rows are
// written in.
uint32_t Kind(const std::exception& caught) { return ClassifyException(&caught).first; }

// Adapts a converter that wants a const std::exception& to the argument-free catchAll form. It
// rethrows the exception in flight to get a typed reference to it, so calling it with no exception
// being handled ends the program through std::terminate. A thrown value outside std::exception
// passes straight through to the caller.
template <typename F>
uint32_t CatchStandard(F&& convert)
{
    try {
        throw;
    } catch (const std::exception& caught) {
        return convert(caught);
    }
}

std::vector<Library> Libraries()
{
    // Used for both Pelvo and Vindel, whose codes share numbers, kinds and types; a change here
    // alters what is expected of both.
    const std::vector<Row> soundFileRows = {
        {992, 16, "", 992},       {993, 11, "", 993},   {994, 15, "", 994},   {995, 14, "", 995},
        {996, 9, "", 996},        {997, 25, "", 997},   {998, 26, "", 998},   {999, 22, "", 999},
        {1000, 27, "disk", 1000}, {1001, 21, "", 1001}, {1002, 17, "", 1002}, {1003, kPlain, "", kPlainBack},
    };
    const std::vector<Row> skarvRows = {
        {12001, 16, "", 12001},    {12002, 11, "", 12002},          {12003, 14, "", 12003},
        {12004, 9, "", 12004},     {12005, 22, "", 12005},          {12006, 21, "", 12006},
        {12007, 17, "", 12007},    {12008, 15, "", 12008},          {12009, 21, "interface", 12009},
        {12010, 21, "api", 12010}, {12011, kPlain, "", kPlainBack},
    };
    // The change goes by position: index 9 is the tenth row, code 12010, so a row inserted earlier
    // in skarvRows would make this overwrite the wrong one. With Tindra that code raises a plain
    // exception and comes back packed.
    std::vector<Row> tindraRows = skarvRows;
    tindraRows[9] = {12010, kPlain, "", kPlainBack}; // no "api" row
    // Codes may share a kind, and then the target type decides the way back: 5017 and 5018 are
    // both kind 33 and differ by "reference". Where kind and type both agree the number is lost,
    // so 5019 raises the same pair as 5020 and comes back as 5020.
    return {
        {"Arkel",
         [](uint32_t c) { NSArkelSupport::ThrowIfArkelFailure(int(c)); },
         [] { return uint32_t(NSArkelSupport::ArkelResultFromException()); },
         {{5001, 16, "", 5001},
          {5002, 11, "", 5002},
          {5003, 15, "", 5003},
          {5004, 14, "", 5004},
          {5005, 9, "", 5005},
          {5006, 27, "disk", 5006},
          {5007, 29, "", 5007},
          {5008, kPlain, "", kPlainBack},
          {5009, kPlain, "", kPlainBack},
          {5010, 37, "", 5010},
          {5011, 39, "", 5011},
          {5012, 36, "", 5012},
          {5013, 25, "", 5013},
          {5014, 26, "", 5014},
          {5015, 22, "", 5015},
          {5016, 21, "", 5016},
          {5017, 33, "", 5017},
          {5018, 33, "reference", 5018},
          {5019, 34, "", 5020},
          {5020, 34, "", 5020},
          {5021, 28, "file_handle", 5021},
          {5022, 20, "file_handle", 5022},
          {5023, 17, "", 5023},
          {5024, 37, "disk", 5024}}},
        {"Ljudra",
         [](uint32_t c) { NSLjudraUtils::ThrowLjudraFailure(c); },
         [] { return NSLjudraUtils::LjudraResultFromException(); },
         {{992, 16, "", 992},
          {993, 11, "", 993},
          {994, 15, "", 994},
          {995, 14, "", 995},
          {996, 9, "", 996},
          {997, kPlain, "", kPlainBack},
          {998, 30, "audio_driver", 998},
          {999, 34, "audio_driver", 999},
          {1000, 25, "", 1000},
          {1001, 26, "", 1001},
          {1002, 22, "", 1002},
          {1003, 27, "disk", 1003},
          {1004, 17, "", 1004},
          {1005, 39, "audio_driver", 1005}}},
        {"Pelvo", [](uint32_t c) { NSPelvoUtils::ThrowIfPelvoFailure(c); },
         [] { return CatchStandard(NSPelvoUtils::PelvoResultFromException); }, soundFileRows},
        {"Vindel", [](uint32_t c) { NSVindelUtils::ThrowIfVindelFailure(c); },
         [] { return CatchStandard(NSVindelUtils::VindelResultFromException); }, soundFileRows},
        {"Brokka",
         [](uint32_t c) { NSTrasko::ThrowBrokkaFailure(c); },
         [] { return NSTrasko::BrokkaResultFromException(); },
         {{992, 16, "", 992},
          {993, 11, "", 993},
          {994, 15, "", 994},
          {995, 14, "", 995},
          {996, 9, "", 996},
          {997, 21, "", 997},
          {1002, 17, "", 1002},
          {998, kPlain, "", kPlainBack}}},
        {"Lumso",
         [](uint32_t c) { NSLumsoUtils::ThrowIfLumsoFailure(c); },
         [] { return CatchStandard(NSLumsoUtils::LumsoResultFromException); },
         {{731, 16, "", 731},
          {732, 22, "", 732},
          {733, 21, "", 733},
          {734, 25, "", 734},
          {735, 26, "", 735},
          {736, 11, "", 736},
          {737, 15, "", 737},
          {738, 14, "", 738},
          {739, 9, "", 739},
          {740, 17, "", 740},
          {741, kPlain, "", kPlainBack}}},
        {"Skarv", [](uint32_t c) { NSSkarvGlue::ThrowSkarvResult(c); },
         [] { return NSSkarvGlue::SkarvResultFromCurrentException(); }, skarvRows},
        {"Tindra", [](uint32_t c) { NSTindraSupport::ThrowTindraResult(c); },
         [] { return NSTindraSupport::TindraResultFromCurrentException(); }, tindraRows},
    };
}

} // namespace

TEST(ResultCodes, EveryCodeOfEveryLibraryRoundTrips)
{
    for (const Library& library : Libraries()) {
        for (const Row& row : library.rows) {
            SCOPED_TRACE(std::string(library.name) + " " + std::to_string(row.code));
            // No row expects 0, so a raise that returns without throwing also fails the comparison
            // after the handler.
            uint32_t back = 0;
            try {
                library.raise(row.code);
                // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave
                // the test at the first bad code.
                ADD_FAILURE() << "no exception";
            } catch (const std::exception& caught) {
                EXPECT_EQ(Kind(caught), row.kind);
                EXPECT_EQ(ObjectTypeOf(caught), row.type);
                // Has to stay inside the handler, because the conversion reads the exception that
                // is being handled.
                back = library.catchAll();
            }
            EXPECT_EQ(back, row.back);
        }
    }
}

// Each number lies one below the first row of its library's table, for example 5000 before Arkel's
// 5001 and 730 before Lumso's 731.
TEST(ResultCodes, TestingThrowersReturnOnSuccess)
{
    EXPECT_NO_THROW(NSArkelSupport::ThrowIfArkelFailure(5000));
    EXPECT_NO_THROW(NSPelvoUtils::ThrowIfPelvoFailure(991));
    EXPECT_NO_THROW(NSVindelUtils::ThrowIfVindelFailure(991));
    EXPECT_NO_THROW(NSLumsoUtils::ThrowIfLumsoFailure(730));
}

TEST(ResultCodes, KindsWithoutRowsTunnelThroughAndComeBack)
{
    // Arkel has no row for an abort: it travels as a packed code and is an abort again.
    int code = 0;
    try {
        throw XAbort("stop");
    } catch (...) {
        code = NSArkelSupport::ArkelResultFromException();
    }
    // In a packed code the kind sits in the top byte and the marker 186 in the low byte, with
    // 100000 added to the whole, as kPlainBack spells out. That keeps it clear of the tables' own
    // numbers, the largest of which is 12011.
    EXPECT_GE(code, 100000);
    try {
        NSArkelSupport::ThrowIfArkelFailure(code);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        FAIL();
    } catch (const XAbort&) {}

    // An open failure without the driver type has no Ljudra row either.
    uint32_t ljudra = 0;
    try {
        throw XOpen("");
    } catch (...) {
        ljudra = NSLjudraUtils::LjudraResultFromException();
    }
    EXPECT_GE(ljudra, 100000u);

    // A code past 100000 whose low byte is not the marker is just an unknown code.
    try {
        // Taking off the 100000 leaves 5, whose low byte is 5 and not 186, so it is not unpacked
        // into a kind.
        NSArkelSupport::ThrowIfArkelFailure(100000 + 5);
        FAIL();
    } catch (const std::exception& caught) {
        EXPECT_EQ(Kind(caught), kPlain);
    }
}

TEST(ResultCodes, ExceptionsOutsideTheStandardFamilyGetTheFallback)
{
    // Throws an int, which no handler for std::exception would catch, and runs the conversion
    // while that int is in flight. The expected answers are the codes that the tables list under
    // kind 17.
    const auto fallback = [](auto catchAll) {
        try {
            throw 42;
        } catch (...) {
            return catchAll();
        }
    };
    EXPECT_EQ(fallback([] { return uint32_t(NSArkelSupport::ArkelResultFromException()); }), 5023u);
    EXPECT_EQ(fallback([] { return NSLjudraUtils::LjudraResultFromException(); }), 1004u);
    EXPECT_EQ(fallback([] { return NSSkarvGlue::SkarvResultFromCurrentException(); }), 12007u);
    EXPECT_EQ(fallback([] { return NSTindraSupport::TindraResultFromCurrentException(); }), 12007u);
    EXPECT_EQ(fallback([] { return NSTrasko::BrokkaResultFromException(); }), 1002u);
}

TEST(ResultCodes, DriverRuntimeErrorLeavesThroughTheFirstRuntimeRow)
{
    uint32_t code = 0;
    try {
        CExceptionBodyBuilder builder{CSourceLocation()};
        // The attached runtime error gets the type "audio_driver", yet the expected code is 1004,
        // whose own row has no type. The type alone therefore doesn't lead to a driver code such
        // as 1005.
        builder.AttachException(std::runtime_error(""));
        builder.SetTargetObjectType(CShortName("audio_driver"));
        ThrowException(builder);
    } catch (...) {
        code = NSLjudraUtils::LjudraResultFromException();
    }
    EXPECT_EQ(code, 1004u);
}

namespace {

// Logs only the save and restore calls, in order. The other members give neutral answers, 991 or a
// null pointer, so that the class can be instantiated.
class CRecordingCanvas : public NSBrokka::ICanvas
{
public:
    uint32_t SaveState() override
    {
        // Logged before the answer is given, so a refused save shows up in fCalls too.
        fCalls += "save;";
        return fSaveAnswer;
    }
    uint32_t RestoreState() override
    {
        fCalls += "restore;";
        // A failure code on purpose, listed in the Brokka table under kind 17: leaving the scope
        // must not turn it into an exception.
        return 1002;
    }
    uint32_t ClipToRect(const NSBrokka::TRect*) override { return 991; }
    uint32_t GetClipBounds(NSBrokka::TRect*) override { return 991; }
    uint32_t GetOrigin(NSBrokka::TPoint*) override { return 991; }
    uint32_t DrawTextInRect(const NSBrokka::TRect*, const char16_t*, const NSBrokka::TFontRecord*, uint32_t,
                            const NSBrokka::TColor*) override
    {
        return 991;
    }
    uint32_t DrawTextTruncated(const NSBrokka::TPoint*, const char16_t*, float, uint32_t, const NSBrokka::TFontRecord*,
                               const NSBrokka::TColor*) override
    {
        return 991;
    }
    uint32_t DrawTextItems(const NSBrokka::TTextItem*, uint32_t, const NSBrokka::TFontRecord*,
                           const NSBrokka::TColor*) override
    {
        return 991;
    }
    uint32_t FillRects(const NSBrokka::TRect*, uint32_t, const NSBrokka::TColor*) override { return 991; }
    uint32_t DrawLines(const NSBrokka::TPoint*, uint32_t, const NSBrokka::TColor*, float) override { return 991; }
    uint32_t GetTextMeasurer(NSBrokka::ITextMeasurer**) override { return 991; }
    NSBrokka::IPixelLock* LockPixels(uint32_t*) override { return nullptr; }
    NSBrokka::IDeviceContext* GetDeviceContext(uint32_t*) override { return nullptr; }

    std::string fCalls;
    uint32_t fSaveAnswer = 991;
};

} // namespace

TEST(ResultCodes, ScopedCanvasStateSavesAndRestoresIgnoringTheRestoreCode)
{
    CRecordingCanvas canvas;
    {
        NSTrasko::CScopedCanvasState state(canvas);
        EXPECT_EQ(canvas.fCalls, "save;");
    }
    EXPECT_EQ(canvas.fCalls, "save;restore;");

    canvas.fCalls.clear();
    canvas.fSaveAnswer = 997;
    // 997 makes the constructor throw. An object whose constructor throws is never destroyed, so
    // no restore follows and the log stays at "save;".
    EXPECT_THROW(NSTrasko::CScopedCanvasState state(canvas), XUnsupportedFormat);
    EXPECT_EQ(canvas.fCalls, "save;");
}
