/*
 * Loads the file library on first demand, keeps its one object in a global and hands that same
 * pointer to later callers. A failure at any step clears the global and surfaces as one and the
 * same exception.
 */
#include "bindings/arkel/ArkelLibrary.h"

#include "bindings/codes/ArkelFailureCodes.h"
#include "framework/services/ProgramLibraries.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

using TArkelCreate = IArkel* (*)(const char* interfaceName, int* result);

IArkel* gArkel = nullptr;

} // namespace

IArkel* GetArkel()
{
    if (gArkel)
        return gArkel;
    try {
        const auto create =
            reinterpret_cast<TArkelCreate>(NSProgramLibraries::FindLibraryFunction("libarkel.so", "Arkel_Create"));
        if (!create)
            NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound(""), "dll");
        int result = kArkelSuccess;
        gArkel = create("IArkel", &result);
        ThrowIfArkelFailure(result);
        if (!gArkel)
            ThrowIfArkelFailure(kArkelFailure);
        return gArkel;
    } catch (...) {
        // The create call may have stored an object along with a failure code; without this, the
        // early return would hand it out next time.
        ReleaseArkel();
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen("Failed to open File support library"), "dll");
    }
}

void ReleaseArkel()
{
    delete gArkel;
    gArkel = nullptr;
}

} // namespace NSArkelSupport
