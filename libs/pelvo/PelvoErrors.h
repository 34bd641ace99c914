// The library's exceptions and their conversion to and from result codes. Exceptions never
// leave the library: every interface method turns them into a code at the boundary.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>

namespace NSPelvoInternal {
namespace NSTrasko {

class XBase : public std::exception
{};
class XMedia : public XBase
{};
class XBadFormat : public XMedia
{};
class XUnsupportedFormat : public XMedia
{};
class XPosition : public XMedia
{};
class XRead : public XMedia
{};
class XWrite : public XMedia
{};

} // namespace NSTrasko

class XApplicationError : public std::exception
{
public:
    explicit XApplicationError(uint32_t code) : fCode(code) {}
    uint32_t GetCode() const { return fCode; }

private:
    uint32_t fCode;
};

class XDiskFull : public std::runtime_error
{
public:
    XDiskFull() : std::runtime_error("disk full") {}
};

class XIllegalCallSequence : public std::runtime_error
{
public:
    XIllegalCallSequence() : std::runtime_error("illegal call sequence") {}
};

class XInvariantCorrupt : public std::runtime_error
{
public:
    XInvariantCorrupt() : std::runtime_error("invariant corrupt") {}
};

class XMyInvalidArgmuent : public std::logic_error
{
public:
    XMyInvalidArgmuent() : std::logic_error("invalid argument") {}
};

uint32_t ResultFromException(const std::exception& e);

// Turns a code from the host's byte source or sink back into the exception it stands for,
// so that it leaves the library as the same code.
void ThrowIfFailure(uint32_t code);

// Runs work at the interface boundary: answers its code, or the code of what it threw.
template <typename Work>
uint32_t CallGuarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::exception& e) {
        return ResultFromException(e);
    } catch (...) {
        return 1002; // kPelvoUnknownError
    }
}

} // namespace NSPelvoInternal
