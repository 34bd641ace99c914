/*
 * Holds the process's one pixel library object, opened by the first GetBrokka and deleted by
 * ReleaseBrokka, after which references to it are dead. SetBrokka swaps the object without
 * deleting either one.
 */
#include "gui/graphics/PixelLibrary.h"

#include "bindings/codes/BrokkaFailureCodes.h"

#include "framework/services/ProgramLibraries.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSTrasko {

namespace {

NSBrokka::IBrokka* gBrokka = nullptr;

} // namespace

NSBrokka::IBrokka& GetBrokka()
{
    if (gBrokka)
        return *gBrokka;
    try {
        const auto create = NSProgramLibraries::OpenLibraryFunction<decltype(&Brokka_Create)>(
            "libbrokka.so", "Brokka_Create", "Failed to open Pixel support library");
        uint32_t code = NSBrokka::kBrokkaOK;
        // Stored at once, so the handler below can delete an object that came with a failure code.
        gBrokka = create("IBrokka", &code);
        ThrowIfBrokkaFailure(code);
        if (!gBrokka)
            ThrowBrokkaFailure(NSBrokka::kBrokkaRuntimeError);
    } catch (...) {
        // Leaves the global null, so a later call tries again.
        ReleaseBrokka();
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen("Failed to open Pixel support library"), "dll");
    }
    return *gBrokka;
}

void ReleaseBrokka()
{
    delete gBrokka;
    gBrokka = nullptr;
}

NSBrokka::IBrokka* SetBrokka(NSBrokka::IBrokka* brokka)
{
    NSBrokka::IBrokka* previous = gBrokka;
    gBrokka = brokka;
    return previous;
}

void ThrowIfBrokkaFailure(uint32_t code)
{
    if (code != NSBrokka::kBrokkaOK)
        ThrowBrokkaFailure(code);
}

} // namespace NSTrasko
