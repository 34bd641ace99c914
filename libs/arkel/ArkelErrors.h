// Throwing inside the library: every failure is an exception of the base family with a body,
// started from an empty source location.
#pragma once

#include "base/CExceptionBodyBuilder.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <new>
#include <stdexcept>
#include <string>

namespace NSArkelInternals {

template <class X>
[[noreturn]] void Throw(const std::string& message, const char* objectType = nullptr)
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(X(message));
    if (objectType)
        builder.SetTargetObjectType(NSCorvel::CShortName(objectType));
    NSCorvel::ThrowException(builder);
}

[[noreturn]] inline void ThrowBadAlloc()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(std::bad_alloc());
    NSCorvel::ThrowException(builder);
}

// Throws the exception that a known errno value stands for; returns for any other value,
// so that the caller throws its own class.
void ThrowExceptionForKnownErrno(int error);

template <class X>
[[noreturn]] void ThrowErrno(int error, const std::string& message, const char* objectType = nullptr)
{
    ThrowExceptionForKnownErrno(error);
    Throw<X>(message, objectType);
}

} // namespace NSArkelInternals
