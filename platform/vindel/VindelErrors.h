// The library's failures and their result codes. Exceptions never leave the library: every
// interface method turns them into a code at the boundary.
#pragma once

#include <cstdint>
#include <exception>

namespace NSVindelInternal {

// A failure code answered by the host's byte stream, carried back out unchanged.
class XHostCode : public std::exception
{
public:
    explicit XHostCode(uint32_t code) : fCode(code) {}
    uint32_t GetCode() const { return fCode; }

private:
    uint32_t fCode;
};

uint32_t ResultFromException(const std::exception& caught);

// Returns for 991; other codes of the host's streams leave the library as they came, except
// codes no stream may answer, which are the host's programming error.
void ThrowIfHostFailure(uint32_t code);

[[noreturn]] void ThrowBadFormat();
[[noreturn]] void ThrowUnsupportedFormat();
[[noreturn]] void ThrowInvalidArgument();
[[noreturn]] void ThrowIllegalCallSequence();

// Runs work at the interface boundary: answers its code, or the code of what it threw.
template <typename Work>
uint32_t CallGuarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::exception& caught) {
        return ResultFromException(caught);
    } catch (...) {
        return 1002; // kVindelUnknownError
    }
}

} // namespace NSVindelInternal
