/*
 * Converts between result codes and exceptions in both directions. A host's code becomes an
 * exception in ThrowIfFailure, and when CallGuarded catches that exception at the boundary,
 * ResultFromException turns it back into a number. The two switches must agree on each named code,
 * or a host's code would change on its way through.
 */
#include "libs/pelvo/PelvoErrors.h"

#include <new>

#include "libs/pelvo/Pelvo.h"

namespace NSPelvoInternal {

using namespace NSPelvo;

uint32_t ResultFromException(const std::exception& e)
{
    // Order matters where one class derives from another.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return kPelvoOutOfMemory;
    if (dynamic_cast<const NSTrasko::XRead*>(&e))
        return kPelvoReadError;
    if (dynamic_cast<const NSTrasko::XWrite*>(&e))
        return kPelvoWriteError;
    // Shares 999 with XBadFormat, so a code of 999 comes back as XBadFormat and not as XPosition.
    if (dynamic_cast<const NSTrasko::XPosition*>(&e))
        return kPelvoBadFormat;
    if (dynamic_cast<const XDiskFull*>(&e))
        return kPelvoDiskFull;
    if (dynamic_cast<const NSTrasko::XBadFormat*>(&e))
        return kPelvoBadFormat;
    if (dynamic_cast<const NSTrasko::XUnsupportedFormat*>(&e))
        return kPelvoUnsupportedFormat;
    if (dynamic_cast<const XInvariantCorrupt*>(&e))
        return kPelvoInvariantCorrupt;
    if (dynamic_cast<const XIllegalCallSequence*>(&e))
        return kPelvoIllegalCallSequence;
    if (auto* app = dynamic_cast<const XApplicationError*>(&e))
        return app->GetCode();
    // Derives from std::logic_error, so it must be tested before that class, or 993 would turn
    // into 996.
    if (dynamic_cast<const XMyInvalidArgmuent*>(&e))
        return kPelvoInvalidArgument;
    if (dynamic_cast<const std::logic_error*>(&e))
        return kPelvoProgrammingError;
    // XBase itself and a plain std::runtime_error match no test above and end here.
    return kPelvoUnknownError;
}

void ThrowIfFailure(uint32_t code)
{
    switch (code) {
    case kPelvoNoError:
        return;
    case kPelvoOutOfMemory:
        throw std::bad_alloc();
    case kPelvoInvalidArgument:
        throw XMyInvalidArgmuent();
    case kPelvoInvariantCorrupt:
        throw XInvariantCorrupt();
    case kPelvoIllegalCallSequence:
        throw XIllegalCallSequence();
    case kPelvoProgrammingError:
        throw std::logic_error("programming error");
    case kPelvoReadError:
        throw NSTrasko::XRead();
    case kPelvoWriteError:
        throw NSTrasko::XWrite();
    case kPelvoBadFormat:
        throw NSTrasko::XBadFormat();
    case kPelvoDiskFull:
        throw XDiskFull();
    case kPelvoUnsupportedFormat:
        throw NSTrasko::XUnsupportedFormat();
    case kPelvoUnknownError:
        throw std::exception();
    default:
        // Numbers that name no code, such as 0 or 1003, fail this test and leave as 996.
        if (code >= kPelvoFirstApplicationCode)
            throw XApplicationError(code);
        throw std::logic_error("");
    }
}

} // namespace NSPelvoInternal
