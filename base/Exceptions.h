/*
 * Defines the exception classes that failures are thrown as, each pairing a standard exception
 * base with a shared body mixin. A caller can therefore catch by standard type or by family class,
 * and the body travels inside the thrown object. Macros generate nearly all of the classes and are
 * undefined again further down, so a new class made with them belongs before that point.
 * ThrowExceptionOfKind goes from a failure kind to a class and ClassifyException from the dynamic
 * type back to a kind, so a change to the family has to keep both in step.
 */
#pragma once

// The exception family: one class per failure kind, each a standard exception type with a body.

#include "base/CExceptionBodyRef.h"
#include "base/CExceptionBodyRefMixin.h"
#include "base/EFailureCode.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace NSCorvel {

// A class of the family, derived from a standard exception that keeps the message.
#define TAVORIN_CORVEL_EXCEPTION(Name, Base)                                                                           \
    class Name : public Base, public NSCorvelDetails::CExceptionBodyRefMixin                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name(const std::string& message) : Base(message) {}                                                   \
        Name(const CExceptionBodyRef& body, const std::string& message)                                                \
            : Base(message), NSCorvelDetails::CExceptionBodyRefMixin(body)                                             \
        {}                                                                                                             \
    }

// Variant for classes declared inside NSCorvelDetails, where the mixin name needs no
// qualification. It generates no message-only constructor, so these classes cannot be built from a
// text without a body reference.
#define TAVORIN_CORVEL_DETAIL_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base, public CExceptionBodyRefMixin                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(const CExceptionBodyRef& body, const std::string& message)                                                \
            : Base(message), CExceptionBodyRefMixin(body) {}                                                           \
    }

// A class whose standard base keeps no message: std::exception plus an own message.
#define TAVORIN_CORVEL_OWN_MESSAGE_EXCEPTION(Name, MixinPrefix)                                                        \
    class Name : public std::exception, public MixinPrefix CExceptionBodyRefMixin                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(const CExceptionBodyRef& body, const std::string& message)                                                \
            : MixinPrefix CExceptionBodyRefMixin(body), fMessage(message)                                              \
        {}                                                                                                             \
        const char* what() const noexcept override { return fMessage.c_str(); }                                        \
                                                                                                                       \
    private:                                                                                                           \
        std::string fMessage;                                                                                          \
    }

namespace NSCorvelDetails {

// The empty second argument leaves the mixin name unqualified, which resolves because the class is
// declared inside NSCorvelDetails. The standard base is std::exception alone, so handlers for
// std::runtime_error or std::logic_error pass this class by.
TAVORIN_CORVEL_OWN_MESSAGE_EXCEPTION(XStdException, );
TAVORIN_CORVEL_OWN_MESSAGE_EXCEPTION(XTunneledError, );
// The relations between the standard types are not repeated among these classes: a handler for
// std::logic_error also catches XStdDomainError, but a handler for XStdLogicError does not. Type
// tests must try std::domain_error before std::logic_error, or the general type hides the specific
// one.
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdLogicError, std::logic_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdDomainError, std::domain_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdInvalidArgument, std::invalid_argument);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdLengthError, std::length_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdOutOfRange, std::out_of_range);
// As with the logic errors, the overflow, underflow and range types derive from
// std::runtime_error, so they have to be tested before it.
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdRuntimeError, std::runtime_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdOverflowError, std::overflow_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdUnderflowError, std::underflow_error);
TAVORIN_CORVEL_DETAIL_EXCEPTION(XStdRangeError, std::range_error);

// std::bad_alloc has no standard constructor that takes a message, so the macros above do not fit
// this class.
class XStdBadAlloc : public std::bad_alloc, public CExceptionBodyRefMixin
{
public:
    // Only the body is accepted, so a message handed to ThrowExceptionOfKind has no place in this
    // class.
    explicit XStdBadAlloc(const CExceptionBodyRef& body) : CExceptionBodyRefMixin(body) {}
    // A literal needs no storage of its own, so reporting a failed allocation does not require
    // another one.
    const char* what() const noexcept override { return "bad allocation"; }
};

} // namespace NSCorvelDetails

// From here on the classes are members of NSCorvel and can also be built from a message alone, in
// which case the mixin is default-constructed.
TAVORIN_CORVEL_EXCEPTION(XIllegalCallSequence, std::logic_error);
TAVORIN_CORVEL_EXCEPTION(XInvariantCorrupt, std::logic_error);
// From here to XSilentAbort the base is std::runtime_error. A handler for that base placed ahead
// of one for, say, XTimeout takes the timeout first.
TAVORIN_CORVEL_EXCEPTION(XUnsupportedFormat, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XFormatViolation, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XVersionTooOld, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XVersionTooNew, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XRead, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XWrite, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XOutOfSpace, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XOutOfItems, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XCreate, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XOpen, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XClose, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XDelete, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XResolve, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XNotFound, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XAlreadyExists, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XPermission, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XLocked, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XReadOnly, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XNotReady, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XTimeout, std::runtime_error);
TAVORIN_CORVEL_EXCEPTION(XAbort, std::runtime_error);
// Not derived from XAbort, so a handler for XAbort does not catch it.
TAVORIN_CORVEL_EXCEPTION(XSilentAbort, std::runtime_error);

// Neither a runtime error nor a logic error.
class XUnitTestFailure : public std::exception, public NSCorvelDetails::CExceptionBodyRefMixin
{
public:
    // Leaves the mixin default-constructed, since no body is given.
    explicit XUnitTestFailure(const std::string& message) : fMessage(message) {}
    XUnitTestFailure(const CExceptionBodyRef& body, const std::string& message)
        : NSCorvelDetails::CExceptionBodyRefMixin(body), fMessage(message)
    {}
    // The pointer refers to fMessage and is valid only while this exception object lives; copy the
    // text to keep it longer.
    const char* what() const noexcept override { return fMessage.c_str(); }

private:
    std::string fMessage;
};

#undef TAVORIN_CORVEL_EXCEPTION
#undef TAVORIN_CORVEL_DETAIL_EXCEPTION
#undef TAVORIN_CORVEL_OWN_MESSAGE_EXCEPTION

// The failure kind of a caught exception by its dynamic type, and its what() text.
// A null pointer gives kind 5 and a null text.
std::pair<EFailureCode, const char*> ClassifyException(const std::exception* exception);

// Throws the kind's class carrying the body; kinds without a class throw the integer 5.
[[noreturn]] void ThrowExceptionOfKind(EFailureCode kind, const CExceptionBodyRef& body, const char* message);

} // namespace NSCorvel
