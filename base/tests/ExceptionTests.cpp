/*
 * Checks the exception classes and the bodies they carry. The first group throws and classifies
 * exceptions of each kind and looks at how the classes relate to one another. The second follows a
 * body from storage through CExceptionBodyRef and CExceptionBodyBuilder to the entries read back
 * from it, including how later entries add to earlier ones. These tests share the installed
 * storage of the StorageTest fixture, so a test that removes it has to put it back. The last test
 * needs no storage and checks plain values.
 */
#include "StorageFixture.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/ObjectTypes.h"

#include <cmath>
#include <typeinfo>

using namespace NSCorvel;

using ExceptionKinds = StorageTest;

// Kinds 6 to 43 throw a class derived from std::exception. The numbers on either side, 0 to 5 and
// 44 to 45, are tried as well and throw the int 5 instead.
TEST_F(ExceptionKinds, EveryKindRoundTripsThroughThrowAndClassify)
{
    for (uint32_t k = 0; k <= 45; ++k) {
        SCOPED_TRACE(k);
        CExceptionBodyRef body(CSourceLocation{});
        try {
            ThrowExceptionOfKind(static_cast<EFailureCode>(k), body, "message");
            FAIL() << "returned";
        } catch (const std::exception& e) {
            ASSERT_GE(k, 6u);
            ASSERT_LE(k, 43u);
            auto [kind, text] = ClassifyException(&e);
            // Two kinds do not come back as they went in: 6 is classified as
            // kFailureCode_Exception, and 16 reports "bad allocation" in place of the message
            // passed.
            EXPECT_EQ(kind, k == 6 ? kFailureCode_Exception : static_cast<EFailureCode>(k));
            EXPECT_STREQ(text, k == 16 ? "bad allocation" : "message");
            EXPECT_EQ(GetBodyOfException(&e).GetHandle(), body.GetHandle());
        } catch (int value) {
            EXPECT_TRUE(k < 6 || k > 43);
            EXPECT_EQ(value, 5);
        }
    }
}

TEST_F(ExceptionKinds, StandardExceptionsClassifyLikeTheirMirrors)
{
    struct Case
    {
        // A pointer to the base class, so that classification has to go by the dynamic type of the
        // object.
        std::exception* e;
        EFailureCode kind;
    };
    std::out_of_range outOfRange("oor");
    std::runtime_error runtime("rt");
    std::logic_error logic("lg");
    std::bad_cast badCast;
    std::exception plain;
    std::bad_alloc badAlloc;
    XSilentAbort silent("s");
    XRead read("r");
    const Case cases[] = {
        {&outOfRange, kFailureCode_LogicError_OutOfRange},
        {&runtime, kFailureCode_RuntimeError},
        {&logic, kFailureCode_LogicError},
        {&badCast, kFailureCode_NonCorvelException},
        {&plain, kFailureCode_Exception},
        {&badAlloc, kFailureCode_BadAlloc},
        {&silent, kFailureCode_RuntimeError_SilentAbort},
        {&read, kFailureCode_RuntimeError_ReadFailure},
    };
    for (const Case& c : cases) {
        auto [kind, text] = ClassifyException(c.e);
        EXPECT_EQ(kind, c.kind) << typeid(*c.e).name();
        EXPECT_STREQ(text, c.e->what());
    }
    // A null pointer is accepted input; its text is a null pointer too, not an empty string.
    auto [kind, text] = ClassifyException(nullptr);
    EXPECT_EQ(kind, kFailureCode_UndefinedException);
    EXPECT_EQ(text, nullptr);
}

// Handlers must name the exact class: XAbort does not catch XSilentAbort, and XUnitTestFailure is
// no std::runtime_error. The std::runtime_error handler stands first below, so it would win if
// that changed.
TEST_F(ExceptionKinds, FamilyIsFlat)
{
    EXPECT_THROW(
        {
            try {
                throw XSilentAbort("quiet");
            } catch (const XAbort&) {
                FAIL() << "XSilentAbort caught as XAbort";
            }
        },
        XSilentAbort);
    try {
        ThrowExceptionOfKind(kFailureCode_UnitTestFailure, CExceptionBodyRef(), "t");
    } catch (const std::runtime_error&) {
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(dynamic_cast<const XUnitTestFailure*>(&e), nullptr);
    }
    EXPECT_EQ(XRead("m").GetBodyRef().GetHandle(), CExceptionBodyRef::kNoBody);
}

TEST_F(ExceptionKinds, NamesOfKinds)
{
    EXPECT_STREQ(GetFailureCodeName(kFailureCode_RuntimeError_ReadFailure).GetName(),
                 "kFailureCode_RuntimeError_ReadFailure");
    EXPECT_TRUE(GetFailureCodeName(static_cast<EFailureCode>(44)).IsEmpty());
    EFailureCode kind{};
    EXPECT_TRUE(GetFailureCodeFromName("kFailureCode_RuntimeError_Open", &kind));
    EXPECT_EQ(kind, kFailureCode_RuntimeError_Open);
    EXPECT_FALSE(GetFailureCodeFromName("kFailureCode_Nothing", &kind));
}

using ExceptionBodies = StorageTest;

// The first handle is 3. After 3 is released the next body still gets 5, so an old handle does not
// come to name a newer body.
TEST_F(ExceptionBodies, HandlesCountUpAndAreNotReused)
{
    uint32_t a = Storage().StoreBody({});
    uint32_t b = Storage().StoreBody({});
    Storage().Release(a);
    uint32_t c = Storage().StoreBody({});
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
    EXPECT_EQ(c, 5u);
    Storage().AddRef(c);
    Storage().Release(c);
    EXPECT_EQ(Storage().GetRefCount(c), 1u);
    Storage().Release(b);
    Storage().Release(c);
}

// One reference belongs to body itself, one to each live exception: 1, then 2, then 3, and back to
// 1 when the block ends.
TEST_F(ExceptionBodies, CopiesOfExceptionsShareOneCountedBody)
{
    CExceptionBodyRef body(CSourceLocation{});
    {
        XRead first(body, "m");
        EXPECT_EQ(Storage().GetRefCount(body.GetHandle()), 2u);
        XRead copy(first);
        EXPECT_EQ(Storage().GetRefCount(body.GetHandle()), 3u);
    }
    EXPECT_EQ(Storage().GetRefCount(body.GetHandle()), 1u);
}

TEST_F(ExceptionBodies, WithoutStorageCopyingDropsTheBodyAndStoringThrows)
{
    CExceptionBodyRef body(CSourceLocation{});
    SetExceptionBodyStorage(nullptr);
    {
        CExceptionBodyRef copy(body);
        EXPECT_FALSE(copy.HasBody());
        EXPECT_THROW(CExceptionBodyRef(CSourceLocation{}), std::exception);
    }
    // Reinstalled before body goes out of scope, so that its destructor finds the storage that
    // holds its reference.
    SetExceptionBodyStorage(fStorage.get());
}

// AttachException takes over kind and text and clears the fields set so far, so "disk" is lost and
// only "file" remains. Callers attach first and set fields afterwards.
TEST_F(ExceptionBodies, BuilderAttachKeepsOnlyLaterFields)
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.SetTargetObjectType("disk");
    builder.AttachException(XRead("M"));
    EXPECT_TRUE(builder.GetEntry().fFields.empty());
    builder.SetTargetObjectType(ObjectTypeFile());
    const CExceptionBodyEntry& entry = builder.GetEntry();
    EXPECT_EQ(entry.fFailureCode, kFailureCode_RuntimeError_ReadFailure);
    EXPECT_EQ(entry.fText, "M");
    ASSERT_EQ(entry.fFields.size(), 1u);
    EXPECT_EQ(entry.fFields[0], TargetObjectTypeField("file"));
}

// An entry of the undefined kind with no text is an annotation: its fields go to the entry before
// it. A field with a key already present replaces the old value and stands last, so {file}, then
// error code 3, then {disk} gives {3, disk}.
TEST_F(ExceptionBodies, AnnotationsCollapseIntoTheEntryTheyFollow)
{
    CExceptionBodyRef body(CSourceLocation{});
    body.AddEntry({{}, kFailureCode_RuntimeError_ReadFailure, "M", {TargetObjectTypeField("file")}});
    body.AddEntry({{}, kFailureCode_UndefinedException, "", {ErrorCodeField(3)}});
    body.AddEntry({{}, kFailureCode_UndefinedException, "", {TargetObjectTypeField("disk")}});
    CExceptionBodyEntry latest = GetLatestEntry(body);
    EXPECT_EQ(latest.fFailureCode, kFailureCode_RuntimeError_ReadFailure);
    EXPECT_EQ(latest.fText, "M");
    std::vector<CField> expected{ErrorCodeField(3), TargetObjectTypeField("disk")};
    EXPECT_EQ(latest.fFields, expected);
    EXPECT_TRUE(IsTargetObjectType(body, "disk"));

    // An entry with a kind of its own starts a new group, so four stored entries collapse into
    // two. The target "disk" belongs to the first group and no longer counts.
    body.AddEntry({{}, kFailureCode_RuntimeError_FormatViolation, "F", {}});
    EXPECT_EQ(CollapseEntries(body).size(), 2u);
    EXPECT_EQ(GetLatestFailureCode(body), kFailureCode_RuntimeError_FormatViolation);
    EXPECT_FALSE(IsTargetObjectType(body, "disk"));
}

// The type of the value matters: "file" stored as ordinary text does not equal the short name that
// TargetObjectTypeField stores.
TEST_F(ExceptionBodies, TargetAsTextIsNotAnObjectType)
{
    CExceptionBodyRef body(CSourceLocation{});
    body.AddEntry(
        {{}, kFailureCode_RuntimeError_ReadFailure, "", {CField(FieldKeyTargetObjectType(), CValue("file"))}});
    EXPECT_FALSE(IsTargetObjectType(body, "file"));
}

// The second builder gets the failure only as std::exception, yet ThrowException throws XRead
// again. The body then holds two entries, and the target from the first still counts because the
// second adds only the error code.
TEST_F(ExceptionBodies, ThrowExceptionAnnotatesAndKeepsTheFirstClass)
{
    try {
        try {
            CExceptionBodyBuilder builder{CSourceLocation()};
            builder.AttachException(XRead("lost")).SetTargetObjectType("file");
            ThrowException(builder);
        } catch (const std::exception& e) {
            CExceptionBodyBuilder builder{CSourceLocation()};
            builder.AttachException(e).SetField(ErrorCodeField(7));
            ThrowException(builder);
        }
    } catch (const XRead& e) {
        EXPECT_STREQ(e.what(), "lost");
        EXPECT_TRUE(IsTargetObjectType(e.GetBodyRef(), "file"));
        EXPECT_TRUE(HasFieldValue(e.GetBodyRef(), FieldKeyErrorCode(), CValue(int64_t{7})));
        EXPECT_EQ(GetAllEntries(e.GetBodyRef()).size(), 2u);
    }
}

TEST(BodyValues, ValueTextAndEquality)
{
    // The text of an integer shows its low 32 bits: 4294967296 is 2 to the power 32, which leaves
    // 0.
    EXPECT_EQ(ValueToText(CValue(int64_t{4294967296})), u"0");
    EXPECT_EQ(ValueToText(CValue()), u"<nil>");
    // Bytes are widened with their sign, so 0xE9 becomes 0xFFE9.
    EXPECT_EQ(ValueToText(CValue("\xE9")), std::u16string(1, char16_t(0xFFE9)));
    EXPECT_NE(CValue(std::nanf("")), CValue(std::nanf("")));
    EXPECT_EQ(CValue(), CValue());
    // Values of different types are unequal even when the numbers match.
    EXPECT_NE(CValue(int64_t{1}), CValue(1.0f));
    CValue name = CValue::MakeShortName("file");
    CValue copy = name;
    // A copy holds its own short name, so the addresses differ while the contents compare equal.
    EXPECT_NE(&copy.GetShortName(), &name.GetShortName());
    EXPECT_EQ(copy, name);
    EXPECT_TRUE(IsBaseObjectType("file_handle"));
    EXPECT_FALSE(IsBaseObjectType("File"));
    // Short names are cut at 64 characters, so longer names that agree up to there are equal.
    EXPECT_EQ(CShortName(std::string(100, 'x').c_str()), CShortName(std::string(64, 'x').c_str()));
}
