// The exception boundary: which exception answers which result code, and back.
#include "TestSupport.h"

#include "Ljudra.h"
#include "base/CExceptionBodyBuilder.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <functional>

using namespace NSLjudraTest;
using namespace NSLjudra2;

namespace {

// Turns whatever the callable throws into a result code. LjudraResultFromException takes no
// argument and works on the exception in flight, so it has to be called inside the handler. The
// catch-all lets a thrown int reach it as well as the exception classes.
uint32_t CodeOf(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return LjudraResultFromException();
    }
    return kLjudraSuccess;
}

// Attaches the exception to a builder and adds the object type when one is given; a null type
// leaves it unset. The builder form is needed because the type is not part of the exception class
// itself.
[[noreturn]] void ThrowWithType(const std::exception& e, const char* objectType)
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(e);
    if (objectType != nullptr) {
        builder.SetTargetObjectType(objectType);
    }
    NSCorvel::ThrowException(builder);
}

} // namespace

using ResultCodes = CLjudraFixture;

TEST_F(ResultCodes, ExceptionsBecomeTheTablesCodes)
{
    struct Case
    {
        const char* fName;
        std::function<void()> fThrow;
        uint32_t fCode;
    };
    // Several rows guard the order of the checks. std::invalid_argument derives from
    // std::logic_error, so testing the base class first would give it kLjudraLogicError.
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, kLjudraBadAlloc},
        {"invalid_argument", [] { throw std::invalid_argument("x"); }, kLjudraInvalidArgument},
        {"call sequence", [] { ThrowIllegalCallSequence(); }, kLjudraIllegalCallSequence},
        {"logic_error", [] { throw std::logic_error("x"); }, kLjudraLogicError},
        {"XOpen audio_driver", [] { ThrowAudioDriverOpenFailure(); }, kLjudraOpenFailed},
        {"XNotReady audio_driver", [] { ThrowAudioDriverNotReady(); }, kLjudraNotReady},
        {"runtime audio_driver", [] { ThrowAudioDriverRuntimeError(); }, kLjudraRuntimeError},
        {"runtime_error", [] { throw std::runtime_error("x"); }, kLjudraRuntimeError},
        {"XFormatViolation", [] { ThrowFormatViolation(); }, kLjudraFormatViolation},
        {"XRead", [] { throw NSCorvel::XRead("x"); }, kLjudraReadFailure},
        {"XOutOfSpace disk", [] { ThrowWithType(NSCorvel::XOutOfSpace(""), "disk"); }, kLjudraOutOfSpace},
        {"not an exception class", [] { throw 42; }, kLjudraRuntimeError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf(c.fThrow), c.fCode) << c.fName;
    }
    // Without a row of its own an exception travels as a packed code above 100000.
    const uint32_t open = CodeOf([] { throw NSCorvel::XOpen("x"); });
    // The table above expects kLjudraOpenFailed for an open failure of an audio driver, so the
    // class alone does not decide the code: a bare XOpen lands in the packed range.
    EXPECT_GE(open, kLjudraTunnelBase);
    EXPECT_GE(CodeOf([] { ThrowNotFoundFailure("no hardware device"); }), kLjudraTunnelBase);
}

TEST_F(ResultCodes, CodesComeBackUnchangedThroughTheThrower)
{
    const uint32_t open = CodeOf([] { throw NSCorvel::XOpen("x"); });
    // The list mixes codes of the table, an arbitrary packed number and a packed code taken from a
    // real exception, so both ways of carrying a code are sent out and back.
    for (uint32_t code : {kLjudraBadAlloc, kLjudraInvalidArgument, kLjudraOpenFailed, kLjudraNotFound,
                          kLjudraReadFailure, kLjudraWriteFailure, kLjudraFormatViolation, kLjudraOutOfSpace,
                          kLjudraRuntimeError, kLjudraNotReady, uint32_t{100042}, open}) {
        EXPECT_EQ(CodeOf([code] { ThrowLjudraFailure(code); }), code) << code;
    }
}
