/*
 * Checks how failures become 32-bit result codes and turn back into exceptions at a call boundary.
 * A code comes either from a table row or from packing kind, object type group, index and marker
 * into four bytes and adding the start of the range. The tests go from the packing alone, through
 * table lookups, to whole round trips with FailureCodeFromException on one side and
 * ThrowFailureCode or ThrowTunneledFailureCode on the other. The later tests cover per-thread
 * storage, call scopes, responders and tracing; these set global hooks, which each test clears
 * again before it ends.
 */
#include "StorageFixture.h"

#include "base/CallScopes.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/ObjectTypes.h"

#include <thread>
#include <vector>

using namespace NSCorvel;

namespace {
// Packed codes are offset by the first number, so 100000 is added on the way out and taken off on
// the way in.
const TFailureCodeRange kRange{100000, 0xFFFFFFFF};

// Builds the expected code without the range offset; 186 is the marker that IsPackedFailureCode
// asks for in the lowest byte.
uint32_t Packed(uint32_t kind, uint32_t group, uint32_t index) { return JoinFailureCode({kind, group, index, 186}); }

// Throws the exception through the body path with a target object type.
template <typename X>
[[noreturn]] void Raise(const char* objectType)
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.AttachException(X(""));
    // The type is set after attaching, since attaching clears the fields set before it.
    if (objectType != nullptr)
        builder.SetTargetObjectType(objectType);
    ThrowException(builder);
}

} // namespace

using FailureCodes = StorageTest;

TEST_F(FailureCodes, SplitJoinAndMarker)
{
    uint32_t code = 22u << 24 | 2u << 16 | 29u << 8 | 186u;
    TFailureCodeParts parts = SplitFailureCode(code);
    EXPECT_EQ(parts.fKind, 22u);
    EXPECT_EQ(parts.fGroup, 2u);
    EXPECT_EQ(parts.fIndex, 29u);
    EXPECT_EQ(parts.fMarker, 186u);
    EXPECT_EQ(JoinFailureCode(parts), code);
    EXPECT_TRUE(IsPackedFailureCode(code));
    // The top bit must be clear, and adding 1 below turns the marker into 187; either change alone
    // makes the code an ordinary number.
    EXPECT_FALSE(IsPackedFailureCode(code | 0x80000000u));
    EXPECT_FALSE(IsPackedFailureCode(code + 1));
}

// Group 0 means no object type, group 1 the base names and group 2 the application's names. A name
// found in neither table, such as "nowhere", packs like an empty one, so the kind survives and the
// name is lost.
TEST_F(FailureCodes, PackingFindsBaseAndApplicationNames)
{
    CShortName application[] = {"A", "B"};
    TObjectTypeTable table{application, 2};
    TFailureDescription unicode{kFailureCode_RuntimeError_FormatViolation, "unicode"};
    EXPECT_EQ(PackFailureCode(unicode, table), Packed(22, 1, 29));
    EXPECT_EQ(PackFailureCode({kFailureCode_RuntimeError_ReadFailure, ""}, table), Packed(25, 0, 0));
    EXPECT_EQ(PackFailureCode({kFailureCode_RuntimeError_ReadFailure, "nowhere"}, table), Packed(25, 0, 0));
    EXPECT_EQ(PackFailureCode({kFailureCode_RuntimeError_Open, "B"}, table), Packed(30, 2, 1));
    TFailureDescription back = DecodeFailureCode(Packed(30, 2, 1), table);
    EXPECT_EQ(back.fKind, kFailureCode_RuntimeError_Open);
    EXPECT_EQ(back.fObjectType, CShortName("B"));
}

TEST_F(FailureCodes, DecodingRefusesBadKindsGroupsAndIndices)
{
    CShortName application[] = {"A", "B"};
    TObjectTypeTable table{application, 2};
    struct Case
    {
        uint32_t code;
        const char* message;
    };
    // Kinds 4 and 44 lie just outside what can be decoded. Group 3 does not exist, index 32 is
    // past the base names, and index 2 is past the two application names.
    const Case cases[] = {
        {Packed(44, 0, 0), "Illegal Corvel failure_code!"},
        {Packed(4, 0, 0), "Illegal Corvel failure_code!"},
        {Packed(25, 3, 0), "Unknown group for target object type!"},
        // Indices from a peer are checked against their table.
        {Packed(25, 1, 32), "Unknown group for target object type!"},
        {Packed(25, 2, 2), "Unknown group for target object type!"},
    };
    for (const Case& c : cases) {
        try {
            DecodeFailureCode(c.code, table);
            ADD_FAILURE() << c.code;
        } catch (const NSCorvelDetails::XStdDomainError& e) {
            EXPECT_EQ(GetLatestEntry(e.GetBodyRef()).fText, c.message);
        }
    }
}

// The row of kind 44 ends a table. Its own code, 991, is never a match, so looking it up gives the
// undefined kind.
TEST_F(FailureCodes, TableSearchesStopAtTheEndRow)
{
    const CFailureCodeTableRow rows[] = {{17, 1004}, {17, "audio_driver", 1004}, {44, 991}};
    uint32_t code = 0;
    EXPECT_TRUE(FindResultCode({kFailureCode_RuntimeError, "audio_driver"}, rows, &code));
    EXPECT_EQ(code, 1004u);
    // No row names "disk", so the row of the same kind without an object type answers for it. The
    // read failure has no row of its kind at all and finds nothing.
    EXPECT_TRUE(FindResultCode({kFailureCode_RuntimeError, "disk"}, rows, &code));
    EXPECT_FALSE(FindResultCode({kFailureCode_RuntimeError_ReadFailure, ""}, rows, &code));
    EXPECT_EQ(LookUpFailureCodeTable(991, rows).fKind, kFailureCode_UndefinedException);
    EXPECT_EQ(LookUpFailureCodeTable(1004, rows).fKind, kFailureCode_RuntimeError);

    // Without an end row among the 200 rows the table is invalid; an end row in the very last
    // place is enough.
    std::vector<CFailureCodeTableRow> many(200, CFailureCodeTableRow(17, 1));
    EXPECT_FALSE(IsValidFailureCodeTable(many.data()));
    many[199] = CFailureCodeTableRow(44, 991);
    EXPECT_TRUE(IsValidFailureCodeTable(many.data()));
}

TEST_F(FailureCodes, PackedCodeCrossesABoundaryAsTheSameClassAndTarget)
{
    uint32_t code = 0;
    try {
        Raise<XRead>("file");
    } catch (const std::exception& e) {
        code = FailureCodeFromException(&e, kRange, nullptr, CSourceLocation());
    }
    // Kind 25, group 1, index 9 and marker 186 give 25 * 16777216 + 65536 + 9 * 256 + 186 =
    // 419498426, and the range start brings it to 419598426. The literal below pins the layout,
    // which both sides of a boundary must share.
    EXPECT_EQ(code, 100000 + Packed(25, 1, 9));
    EXPECT_EQ(code, 419598426u);
    try {
        ThrowFailureCode(code, kRange, nullptr, CSourceLocation());
    } catch (const XRead& e) {
        EXPECT_STREQ(e.what(), "");
        EXPECT_EQ(GetLatestFailureCode(e.GetBodyRef()), kFailureCode_RuntimeError_ReadFailure);
        EXPECT_TRUE(IsTargetObjectType(e.GetBodyRef(), "file"));
    }
}

// The failure could be packed as well, but a matching row is used first and gives 7. On the way
// back, the row restores both the class and the object type "dll".
TEST_F(FailureCodes, TableRowsWinOverPacking)
{
    const CFailureCodeTableRow rows[] = {{30, "dll", 7}, {34, 8}, {44, 5000}};
    uint32_t code = 0;
    try {
        Raise<XOpen>("dll");
    } catch (const std::exception& e) {
        code = FailureCodeFromException(&e, kRange, rows, CSourceLocation());
    }
    EXPECT_EQ(code, 7u);
    // A row naming an object type is not taken for another one.
    EXPECT_FALSE(FindResultCode({kFailureCode_RuntimeError_Open, "file"}, rows, &code));
    EXPECT_THROW(
        {
            try {
                ThrowFailureCode(7, kRange, rows, CSourceLocation());
            } catch (const XOpen& e) {
                EXPECT_TRUE(IsTargetObjectType(e.GetBodyRef(), "dll"));
                // Thrown on so that EXPECT_THROW sees it; had another class arrived, the handler
                // and its check would have been skipped unnoticed.
                throw;
            }
        },
        XOpen);
    EXPECT_THROW(ThrowFailureCode(8, kRange, rows, CSourceLocation()), XNotFound);
}

TEST_F(FailureCodes, UnknownCodesArrivePlainException)
{
    // One below the start of the range, and there is no table to look in.
    EXPECT_THROW(ThrowFailureCode(99999, kRange, nullptr, CSourceLocation()), NSCorvelDetails::XStdException);
    // A packed code of the undefined kind counts as unknown.
    EXPECT_THROW(ThrowFailureCode(100000 + Packed(5, 0, 0), kRange, nullptr, CSourceLocation()),
                 NSCorvelDetails::XStdException);
}

// Tunnelling carries a code through as it is when no row knows it. 100007 lies in the range but is
// not packed; the exception keeps its offset, 7, as the error code, and converting back adds
// 100000 again.
TEST_F(FailureCodes, TunnelledCodesComeBackUnchanged)
{
    const CFailureCodeTableRow rows[] = {{34, 8}, {44, 991}};
    try {
        ThrowTunneledFailureCode(100007, kRange, rows, CSourceLocation());
    } catch (const NSCorvelDetails::XTunneledError& e) {
        EXPECT_TRUE(HasFieldValue(e.GetBodyRef(), FieldKeyErrorCode(), CValue(int64_t{7})));
        EXPECT_EQ(FailureCodeFromException(&e, kRange, rows, CSourceLocation()), 100007u);
    }
    // A code the program packed travels back untouched for its own binding to decode.
    uint32_t packed = 100000 + Packed(25, 1, 9);
    try {
        ThrowTunneledFailureCode(packed, kRange, rows, CSourceLocation());
    } catch (const std::exception& e) {
        EXPECT_EQ(FailureCodeFromException(&e, kRange, rows, CSourceLocation()), packed);
    }
    // A code with a row is thrown as the row's class. 12 has no row and lies below the range, so
    // it becomes a plain exception.
    EXPECT_THROW(ThrowTunneledFailureCode(8, kRange, rows, CSourceLocation()), XNotFound);
    EXPECT_THROW(ThrowTunneledFailureCode(12, kRange, rows, CSourceLocation()), NSCorvelDetails::XStdException);
}

// The conversions are given no name table here; they find the names through
// SetApplicationObjectTypes. "audio_driver" is the second name, hence group 2, index 1.
TEST_F(FailureCodes, ApplicationNamesTravelInGroupTwo)
{
    static const CShortName names[] = {"vek_file", "audio_driver"};
    SetApplicationObjectTypes(names, 2);
    uint32_t code = 0;
    try {
        Raise<XCreate>("audio_driver");
    } catch (const std::exception& e) {
        code = FailureCodeFromException(&e, kRange, nullptr, CSourceLocation());
    }
    EXPECT_EQ(code, 100000 + Packed(29, 2, 1));
    try {
        ThrowFailureCode(code, kRange, nullptr, CSourceLocation());
    } catch (const XCreate& e) {
        EXPECT_TRUE(IsTargetObjectType(e.GetBodyRef(), "audio_driver"));
    }
    // Later tests must not see these names.
    SetApplicationObjectTypes(nullptr, 0);
}

TEST(ThreadSafeStorage, BodiesAndDepthsArePerThread)
{
    CThreadSafeExceptionBodyStorage storage;
    SetExceptionBodyStorage(&storage);
    // Sized before the threads start; each thread writes only its own element, so no lock is
    // needed.
    std::vector<uint32_t> first(2);
    auto work = [&](int slot) {
        uint32_t handle = storage.StoreBody({});
        first[slot] = handle;
        storage.EnterCallScope();
        storage.EnterCallScope();
        EXPECT_EQ(storage.GetCallDepth(), 2u);
        storage.Release(handle);
        storage.LeaveCallScope();
        storage.LeaveCallScope();
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    // Both threads get handle 3 because numbering is per thread, whichever of them runs first.
    EXPECT_EQ(first[0], 3u);
    EXPECT_EQ(first[1], 3u);
    EXPECT_EQ(storage.GetCallDepth(), 0u);

    // Call scopes alone do not give a thread a body store: the depth counts to 2 while
    // HasThreadData stays false.
    std::thread scopesOnly([&] {
        EnterCallScope();
        EnterCallScope();
        EnterCallScope();
        LeaveCallScope();
        EXPECT_EQ(storage.GetCallDepth(), 2u);
        EXPECT_FALSE(storage.HasThreadData());
        LeaveCallScope();
        LeaveCallScope();
    });
    scopesOnly.join();

    uint32_t h3 = storage.StoreBody({}), h4 = storage.StoreBody({}), h5 = storage.StoreBody({});
    storage.Release(h4);
    EXPECT_EQ(storage.GetHandles(), (std::vector<uint32_t>{3, 5}));
    // A thread that ends leaves its store to the next new thread, which starts at handle 3 again.
    auto leave = [&] {
        std::thread leaver([&] {
            EXPECT_EQ(storage.StoreBody({}), 3u);
            storage.StoreBody({});
        });
        leaver.join();
    };
    leave();
    // Counted after the first leaver, which may add a store; the five that follow take over an
    // existing one, so the number stays.
    size_t stores = storage.GetThreadStoreCount();
    for (int i = 0; i < 5; ++i)
        leave();
    EXPECT_EQ(storage.GetThreadStoreCount(), stores);
    (void)h3;
    (void)h5;
    // The storage is a local object, so the global pointer has to be cleared before it goes.
    SetExceptionBodyStorage(nullptr);
}

TEST(CallScopes, LeavingWithoutStorageReturnsAndEnteringThrows)
{
    SetExceptionBodyStorage(nullptr);
    LeaveCallScope();
    EXPECT_THROW(EnterCallScope(), std::exception);
}

TEST(CallScopes, AssertionWithoutDebuggerThrowsUnitTestFailure)
{
    try {
        OnAssertionFailed(CSourceLocation(), "x");
        FAIL();
    } catch (const XUnitTestFailure& e) {
        // The text of the exception is the fixed name, not the "x" passed in, and no body is
        // attached.
        EXPECT_STREQ(e.what(), "OnAssertionFailed");
        EXPECT_FALSE(e.GetBodyRef().HasBody());
    }
}

namespace {
// Copies each text into a string, since the pointer from what() need not outlive the exception.
struct CRecordingResponder : IExceptionResponder
{
    void RespondToException(const std::exception& e) override { fKnown.push_back(e.what()); }
    void RespondToUnknownException() override { ++fUnknown; }
    std::vector<std::string> fKnown;
    int fUnknown{0};
};

struct CRecordingDebugger : IDebugger
{
    void Trace(const CSourceLocation&, const char* text) override
    {
        // The line is recorded before the optional throw, so a trace that fails still shows up in
        // fLines.
        fLines.push_back(text);
        if (fThrow)
            throw std::runtime_error("trace");
    }
    void OnExceptionThrown(const CSourceLocation&) override {}
    void OnAssertionFailed(const CSourceLocation&, const char*) override {}
    void Indent() override { fLog += '+'; }
    void Outdent() override { fLog += '-'; }
    std::vector<std::string> fLines;
    std::string fLog;
    bool fThrow{false};
};
} // namespace

TEST(CallScopes, ResponderGetsTheCurrentException)
{
    CRecordingResponder responder;
    SetExceptionResponder(&responder);
    try {
        throw XRead("r");
    } catch (...) {
        RespondToCurrentException();
    }
    try {
        throw 5;
    } catch (...) {
        RespondToCurrentException();
    }
    // A null exception pointer is passed on as unknown, which together with the int thrown above
    // makes 2.
    RespondToException(static_cast<const std::exception*>(nullptr));
    SetExceptionResponder(nullptr);
    EXPECT_EQ(responder.fKnown, std::vector<std::string>{"r"});
    EXPECT_EQ(responder.fUnknown, 2);
}

TEST(CallScopes, NoResponderEndsTheProcess)
{
    // GoogleTest runs the statement in a child process, so the exit with code 255 does not end the
    // test program.
    EXPECT_EXIT(RespondToUnknownException(), ::testing::ExitedWithCode(255), "");
}

TEST(CallScopes, TraceCutsAndRestoresIndentation)
{
    CRecordingDebugger debugger;
    // With no debugger set, tracing returns without effect.
    TraceF(CSourceLocation(), "%s", "nobody listens");
    SetDebugger(&debugger);
    TraceF(CSourceLocation(), "%s", std::string(2000, 'a').c_str());
    ASSERT_EQ(debugger.fLines.size(), 1u);
    // Of the 2000 characters formatted, 1023 reach the debugger.
    EXPECT_EQ(debugger.fLines[0].size(), 1023u);
    debugger.fThrow = true;
    EXPECT_THROW(TraceUnindentedF(CSourceLocation(), "x"), std::runtime_error);
    // The outdent is undone although Trace threw in between; otherwise one failed trace would
    // shift all later output.
    EXPECT_EQ(debugger.fLog, "-+");
    SetDebugger(nullptr);
}
