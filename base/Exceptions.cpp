/*
 * Maps between three forms of a failure: an exception object, its EFailureCode and the code's
 * text. ClassifyException goes from object to code by testing dynamic types, and
 * ThrowExceptionOfKind goes back from code to a typed exception that carries a body. The name
 * functions search one table built from the enumerators. A new kind therefore needs a table row, a
 * test in KindOf and a case in the throwing switch, all in agreement.
 */
#include "base/Exceptions.h"

#include <cstring>
#include <typeinfo>

namespace NSCorvel {

namespace {

// Pairs the text of an enumerator with its value; the text is a literal, so a name taken from it
// needs no cleanup.
struct TKindName
{
    const char* fText;
    EFailureCode fKind;
};

// Makes the text from the enumerator itself, so the two can't drift apart.
#define KIND_ROW(name)                                                                                                 \
    {                                                                                                                  \
#name, name                                                                                                    \
    }
const TKindName kKindNames[] = {
    KIND_ROW(kFailureCode_UndefinedException),
    KIND_ROW(kFailureCode_NonCorvelException),
    KIND_ROW(kFailureCode_Exception),
    KIND_ROW(kFailureCode_TunneledError),
    KIND_ROW(kFailureCode_LogicError),
    KIND_ROW(kFailureCode_LogicError_Domain),
    KIND_ROW(kFailureCode_LogicError_InvalidArgument),
    KIND_ROW(kFailureCode_LogicError_Length),
    KIND_ROW(kFailureCode_LogicError_OutOfRange),
    KIND_ROW(kFailureCode_LogicError_IllegalCallSequence),
    KIND_ROW(kFailureCode_LogicError_InvariantCorrupt),
    KIND_ROW(kFailureCode_BadAlloc),
    KIND_ROW(kFailureCode_RuntimeError),
    KIND_ROW(kFailureCode_RuntimeError_Overflow),
    KIND_ROW(kFailureCode_RuntimeError_Underflow),
    KIND_ROW(kFailureCode_RuntimeError_RangeError),
    KIND_ROW(kFailureCode_RuntimeError_UnsupportedFormat),
    KIND_ROW(kFailureCode_RuntimeError_FormatViolation),
    KIND_ROW(kFailureCode_RuntimeError_VersionTooOld),
    KIND_ROW(kFailureCode_RuntimeError_VersionTooNew),
    KIND_ROW(kFailureCode_RuntimeError_ReadFailure),
    KIND_ROW(kFailureCode_RuntimeError_WriteFailure),
    KIND_ROW(kFailureCode_RuntimeError_OutOfSpace),
    KIND_ROW(kFailureCode_RuntimeError_OutOfItems),
    KIND_ROW(kFailureCode_RuntimeError_Create),
    KIND_ROW(kFailureCode_RuntimeError_Open),
    KIND_ROW(kFailureCode_RuntimeError_Close),
    KIND_ROW(kFailureCode_RuntimeError_Delete),
    KIND_ROW(kFailureCode_RuntimeError_ResolveFailure),
    KIND_ROW(kFailureCode_RuntimeError_NotFound),
    KIND_ROW(kFailureCode_RuntimeError_AlreadyExists),
    KIND_ROW(kFailureCode_RuntimeError_Permission),
    KIND_ROW(kFailureCode_RuntimeError_Locked),
    KIND_ROW(kFailureCode_RuntimeError_ReadOnly),
    KIND_ROW(kFailureCode_RuntimeError_NotReady),
    KIND_ROW(kFailureCode_RuntimeError_Timeout),
    KIND_ROW(kFailureCode_RuntimeError_Abort),
    KIND_ROW(kFailureCode_RuntimeError_SilentAbort),
    KIND_ROW(kFailureCode_UnitTestFailure),
};
#undef KIND_ROW
// Kinds 5 to 43 make 43 - 5 + 1 = 39 rows. This catches a forgotten row, but not one entered twice
// in place of another.
static_assert(sizeof kKindNames / sizeof kKindNames[0] == 39);

// The pointer form of the cast gives null on a mismatch instead of throwing. It also matches
// derived classes, so a test for a base class must come after the tests for its subclasses, or
// stand around them.
template <typename T>
bool Is(const std::exception* e)
{
    return dynamic_cast<const T*>(e) != nullptr;
}

// Needs a non-null pointer, which ClassifyException ensures; the typeid at the end would throw on
// null.
EFailureCode KindOf(const std::exception* e)
{
    using namespace NSCorvelDetails;
    // Classes derived from std::bad_alloc, such as std::bad_array_new_length, count as kind 16
    // too.
    if (Is<XStdBadAlloc>(e) || Is<std::bad_alloc>(e))
        return kFailureCode_BadAlloc;
    // The outer test narrows to the family and the inner ones find the member. An XRead passes
    // std::runtime_error, fails the earlier tests and ends as kind 25. Classes tested in here are
    // recognised only if they derive from std::runtime_error.
    if (Is<std::runtime_error>(e)) {
        if (Is<std::overflow_error>(e))
            return kFailureCode_RuntimeError_Overflow;
        if (Is<std::underflow_error>(e))
            return kFailureCode_RuntimeError_Underflow;
        if (Is<std::range_error>(e))
            return kFailureCode_RuntimeError_RangeError;
        if (Is<XUnsupportedFormat>(e))
            return kFailureCode_RuntimeError_UnsupportedFormat;
        if (Is<XFormatViolation>(e))
            return kFailureCode_RuntimeError_FormatViolation;
        if (Is<XVersionTooOld>(e))
            return kFailureCode_RuntimeError_VersionTooOld;
        if (Is<XVersionTooNew>(e))
            return kFailureCode_RuntimeError_VersionTooNew;
        if (Is<XRead>(e))
            return kFailureCode_RuntimeError_ReadFailure;
        if (Is<XWrite>(e))
            return kFailureCode_RuntimeError_WriteFailure;
        if (Is<XOutOfSpace>(e))
            return kFailureCode_RuntimeError_OutOfSpace;
        if (Is<XOutOfItems>(e))
            return kFailureCode_RuntimeError_OutOfItems;
        if (Is<XCreate>(e))
            return kFailureCode_RuntimeError_Create;
        if (Is<XOpen>(e))
            return kFailureCode_RuntimeError_Open;
        if (Is<XClose>(e))
            return kFailureCode_RuntimeError_Close;
        if (Is<XDelete>(e))
            return kFailureCode_RuntimeError_Delete;
        if (Is<XResolve>(e))
            return kFailureCode_RuntimeError_ResolveFailure;
        if (Is<XNotFound>(e))
            return kFailureCode_RuntimeError_NotFound;
        if (Is<XAlreadyExists>(e))
            return kFailureCode_RuntimeError_AlreadyExists;
        if (Is<XPermission>(e))
            return kFailureCode_RuntimeError_Permission;
        if (Is<XLocked>(e))
            return kFailureCode_RuntimeError_Locked;
        if (Is<XReadOnly>(e))
            return kFailureCode_RuntimeError_ReadOnly;
        if (Is<XNotReady>(e))
            return kFailureCode_RuntimeError_NotReady;
        if (Is<XTimeout>(e))
            return kFailureCode_RuntimeError_Timeout;
        if (Is<XAbort>(e))
            return kFailureCode_RuntimeError_Abort;
        if (Is<XSilentAbort>(e))
            return kFailureCode_RuntimeError_SilentAbort;
        // Reached by runtime errors without a kind of their own, such as std::system_error, which
        // become kind 17. Moving this up would hide the specific kinds.
        return kFailureCode_RuntimeError;
    }
    // Works like the runtime branch, with kind 9 for other logic errors such as std::future_error.
    if (Is<std::logic_error>(e)) {
        if (Is<std::domain_error>(e))
            return kFailureCode_LogicError_Domain;
        if (Is<std::invalid_argument>(e))
            return kFailureCode_LogicError_InvalidArgument;
        if (Is<std::length_error>(e))
            return kFailureCode_LogicError_Length;
        if (Is<std::out_of_range>(e))
            return kFailureCode_LogicError_OutOfRange;
        if (Is<XIllegalCallSequence>(e))
            return kFailureCode_LogicError_IllegalCallSequence;
        if (Is<XInvariantCorrupt>(e))
            return kFailureCode_LogicError_InvariantCorrupt;
        return kFailureCode_LogicError;
    }
    // From here on the exception belongs to neither standard family, so these classes are tested
    // one by one.
    if (Is<XStdException>(e))
        return kFailureCode_Exception;
    if (Is<XTunneledError>(e))
        return kFailureCode_TunneledError;
    if (Is<XUnitTestFailure>(e))
        return kFailureCode_UnitTestFailure;
    // Compares the exact type, because a cast to std::exception would succeed for everything. A
    // plain std::exception is kind 7; a std::bad_cast differs in type and becomes kind 6.
    return typeid(*e) == typeid(std::exception) ? kFailureCode_Exception : kFailureCode_NonCorvelException;
}

} // namespace

// Matches by value, so the order of rows doesn't matter. A number outside the table, such as 44,
// gives an empty name.
CShortName GetFailureCodeName(EFailureCode kind)
{
    for (const TKindName& row : kKindNames)
        if (row.fKind == kind)
            return row.fText;
    return {};
}

bool GetFailureCodeFromName(const char* text, EFailureCode* kind)
{
    // strcmp must not receive null, so a null text counts as not found.
    if (text == nullptr)
        return false;
    for (const TKindName& row : kKindNames) {
        if (std::strcmp(row.fText, text) == 0) {
            *kind = row.fKind;
            return true;
        }
    }
    return false;
}

// The text pointer comes from what() and belongs to the exception, so copy it before the exception
// goes away. For null the text is null too, and callers have to substitute something before making
// a string of it.
std::pair<EFailureCode, const char*> ClassifyException(const std::exception* exception)
{
    if (exception == nullptr)
        return {kFailureCode_UndefinedException, nullptr};
    return {KindOf(exception), exception->what()};
}

// Leaves by throwing on every path, so code after a call doesn't run. The body is attached as
// given: its latest entry is not checked against the kind, so a caller has to keep the two
// consistent.
void ThrowExceptionOfKind(EFailureCode kind, const CExceptionBodyRef& body, const char* message)
{
    using namespace NSCorvelDetails;
    // A std::string can't be built from null, so a null message becomes empty text.
    std::string text = message != nullptr ? message : "";
    switch (kind) {
    // Two kinds share one class, so the round trip is not exact: kind 6 is thrown as XStdException
    // and classifies as kind 7 afterwards.
    case kFailureCode_NonCorvelException:
    case kFailureCode_Exception:
        throw XStdException(body, text);
    case kFailureCode_TunneledError:
        throw XTunneledError(body, text);
    case kFailureCode_LogicError:
        throw XStdLogicError(body, text);
    case kFailureCode_LogicError_Domain:
        throw XStdDomainError(body, text);
    case kFailureCode_LogicError_InvalidArgument:
        throw XStdInvalidArgument(body, text);
    case kFailureCode_LogicError_Length:
        throw XStdLengthError(body, text);
    case kFailureCode_LogicError_OutOfRange:
        throw XStdOutOfRange(body, text);
    case kFailureCode_LogicError_IllegalCallSequence:
        throw XIllegalCallSequence(body, text);
    case kFailureCode_LogicError_InvariantCorrupt:
        throw XInvariantCorrupt(body, text);
    // This class takes the body alone, so the message is dropped.
    case kFailureCode_BadAlloc:
        throw XStdBadAlloc(body);
    case kFailureCode_RuntimeError:
        throw XStdRuntimeError(body, text);
    case kFailureCode_RuntimeError_Overflow:
        throw XStdOverflowError(body, text);
    case kFailureCode_RuntimeError_Underflow:
        throw XStdUnderflowError(body, text);
    case kFailureCode_RuntimeError_RangeError:
        throw XStdRangeError(body, text);
    case kFailureCode_RuntimeError_UnsupportedFormat:
        throw XUnsupportedFormat(body, text);
    case kFailureCode_RuntimeError_FormatViolation:
        throw XFormatViolation(body, text);
    case kFailureCode_RuntimeError_VersionTooOld:
        throw XVersionTooOld(body, text);
    case kFailureCode_RuntimeError_VersionTooNew:
        throw XVersionTooNew(body, text);
    case kFailureCode_RuntimeError_ReadFailure:
        throw XRead(body, text);
    case kFailureCode_RuntimeError_WriteFailure:
        throw XWrite(body, text);
    case kFailureCode_RuntimeError_OutOfSpace:
        throw XOutOfSpace(body, text);
    case kFailureCode_RuntimeError_OutOfItems:
        throw XOutOfItems(body, text);
    case kFailureCode_RuntimeError_Create:
        throw XCreate(body, text);
    case kFailureCode_RuntimeError_Open:
        throw XOpen(body, text);
    case kFailureCode_RuntimeError_Close:
        throw XClose(body, text);
    case kFailureCode_RuntimeError_Delete:
        throw XDelete(body, text);
    case kFailureCode_RuntimeError_ResolveFailure:
        throw XResolve(body, text);
    case kFailureCode_RuntimeError_NotFound:
        throw XNotFound(body, text);
    case kFailureCode_RuntimeError_AlreadyExists:
        throw XAlreadyExists(body, text);
    case kFailureCode_RuntimeError_Permission:
        throw XPermission(body, text);
    case kFailureCode_RuntimeError_Locked:
        throw XLocked(body, text);
    case kFailureCode_RuntimeError_ReadOnly:
        throw XReadOnly(body, text);
    case kFailureCode_RuntimeError_NotReady:
        throw XNotReady(body, text);
    case kFailureCode_RuntimeError_Timeout:
        throw XTimeout(body, text);
    case kFailureCode_RuntimeError_Abort:
        throw XAbort(body, text);
    case kFailureCode_RuntimeError_SilentAbort:
        throw XSilentAbort(body, text);
    case kFailureCode_UnitTestFailure:
        throw XUnitTestFailure(body, text);
    // Kind 5, the table end 44 and numbers outside the enumeration land here. They throw the int
    // 5, which a handler for std::exception doesn't catch; a handler for int or for everything is
    // needed.
    default:
        throw static_cast<int>(kFailureCode_UndefinedException);
    }
}

} // namespace NSCorvel
