#pragma once

#include "base/CExceptionBodyRef.h"

namespace NSCorvel::NSCorvelDetails {

// Second base of every exception class: the body reference of the failure.
class CExceptionBodyRefMixin
{
public:
    CExceptionBodyRefMixin() noexcept = default;
    explicit CExceptionBodyRefMixin(const CExceptionBodyRef& body) noexcept : fBodyRef(body) {}
    CExceptionBodyRefMixin(const CExceptionBodyRefMixin& other) noexcept = default;
    CExceptionBodyRefMixin& operator=(const CExceptionBodyRefMixin& other) noexcept = default;
    ~CExceptionBodyRefMixin() = default;

    const CExceptionBodyRef& GetBodyRef() const noexcept { return fBodyRef; }

private:
    CExceptionBodyRef fBodyRef;
};

} // namespace NSCorvel::NSCorvelDetails
