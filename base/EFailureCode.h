/*
 * Numbers the kinds of failure that exception bodies record, so that a kind can be stored, named,
 * looked up by text and turned back into a throwable exception. The values run without gaps from 5
 * to 43, and the name table relies on that count. Names are generated from the enumerators'
 * spelling, so renaming one also changes the text that lookups accept.
 */
#pragma once

#include "base/CShortName.h"

#include <cstdint>

namespace NSCorvel {

// Failure kinds; each kind from 7 to 43 has one exception class.
enum EFailureCode : uint32_t {
    // Marks an entry that adds fields to the entry before it; CollapseEntries merges it there.
    // Throwing this kind raises a plain int.
    kFailureCode_UndefinedException = 5,
    // Given to exceptions of classes that the classifier doesn't recognise; thrown again, it
    // shares the class of kind 7.
    kFailureCode_NonCorvelException = 6,
    kFailureCode_Exception = 7,
    kFailureCode_TunneledError = 8,
    kFailureCode_LogicError = 9,
    kFailureCode_LogicError_Domain = 10,
    kFailureCode_LogicError_InvalidArgument = 11,
    kFailureCode_LogicError_Length = 12,
    kFailureCode_LogicError_OutOfRange = 13,
    kFailureCode_LogicError_IllegalCallSequence = 14,
    kFailureCode_LogicError_InvariantCorrupt = 15,
    // Its exception takes no message, so any text is dropped when it is thrown.
    kFailureCode_BadAlloc = 16,
    kFailureCode_RuntimeError = 17,
    kFailureCode_RuntimeError_Overflow = 18,
    kFailureCode_RuntimeError_Underflow = 19,
    kFailureCode_RuntimeError_RangeError = 20,
    kFailureCode_RuntimeError_UnsupportedFormat = 21,
    kFailureCode_RuntimeError_FormatViolation = 22,
    kFailureCode_RuntimeError_VersionTooOld = 23,
    kFailureCode_RuntimeError_VersionTooNew = 24,
    kFailureCode_RuntimeError_ReadFailure = 25,
    kFailureCode_RuntimeError_WriteFailure = 26,
    kFailureCode_RuntimeError_OutOfSpace = 27,
    kFailureCode_RuntimeError_OutOfItems = 28,
    kFailureCode_RuntimeError_Create = 29,
    kFailureCode_RuntimeError_Open = 30,
    kFailureCode_RuntimeError_Close = 31,
    kFailureCode_RuntimeError_Delete = 32,
    kFailureCode_RuntimeError_ResolveFailure = 33,
    kFailureCode_RuntimeError_NotFound = 34,
    kFailureCode_RuntimeError_AlreadyExists = 35,
    kFailureCode_RuntimeError_Permission = 36,
    kFailureCode_RuntimeError_Locked = 37,
    kFailureCode_RuntimeError_ReadOnly = 38,
    kFailureCode_RuntimeError_NotReady = 39,
    kFailureCode_RuntimeError_Timeout = 40,
    kFailureCode_RuntimeError_Abort = 41,
    kFailureCode_RuntimeError_SilentAbort = 42,
    kFailureCode_UnitTestFailure = 43
};

// Ends a failure-code table; never a kind.
constexpr uint32_t kFailureCodeTableEnd = 44;

// The enumerator's text for 5..43, an empty name otherwise.
CShortName GetFailureCodeName(EFailureCode kind);

// Exact match against the enumerator texts.
bool GetFailureCodeFromName(const char* text, EFailureCode* kind);

} // namespace NSCorvel
