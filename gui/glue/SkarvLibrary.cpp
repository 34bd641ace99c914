/*
 * Owns the process-wide library pointer and keeps the copy given to the program's services in step
 * with it. BindSkarv must succeed before the calls that use the pointer, since they do not test it
 * for null. A separate counter tracks open modal dialogs.
 */
#include "gui/glue/SkarvLibrary.h"

#include "gui/glue/FatalErrorBox.h"
#include "gui/glue/ResourceText.h"

#include "bindings/codes/SkarvFailureCodes.h"
#include "framework/services/ProgramLibraries.h"

#include "framework/services/ServicesSkarv.h"

#include "base/Exceptions.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

using TSkarvCreate = void* (*)(const char* interfaceName, uint32_t* result);

ISkarv* gSkarv = nullptr;
bool gFatalBoxShown = false;
// A count, not a flag, so that closing an inner dialog (2 to 1) still leaves one reported as open.
int32_t gModalDialogs = 0;

void Check(uint32_t code)
{
    if (code != kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

} // namespace

ISkarv* BindSkarv()
{
    try {
        const auto create =
            reinterpret_cast<TSkarvCreate>(NSProgramLibraries::FindLibraryFunction("libskarv.so", "Skarv_Create"));
        if (!create)
            NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound(""), "dll");
        uint32_t result = kSkarvSuccess;
        // Stored in the global before the code is checked, so that the handler below can delete an
        // object returned along with a failure.
        gSkarv = static_cast<ISkarv*>(create("ISkarv", &result));
        Check(result);
        if (!gSkarv)
            Check(kSkarvRuntimeError);
        Check(gSkarv->SetResourceProvider(&GetProgramResourceProvider()));
        NSTrasko::InstallServicesSkarv(gSkarv);
        return gSkarv;
    } catch (...) {
        // Each failure above ends here, including the missing function, so callers see XOpen and
        // not the original exception.
        ReleaseSkarv();
        if (!gFatalBoxShown) {
            gFatalBoxShown = true;
            ShowFatalError("Application", "Failed to open GUI support library", "Application can not run");
        }
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen("Failed to open GUI support library"), "dll");
    }
}

void ReleaseSkarv()
{
    if (gSkarv) {
        // The services lose their pointer before the object is deleted, so they never hold a
        // dangling one.
        NSTrasko::InstallServicesSkarv(nullptr);
        gSkarv->Delete(1);
    }
    gSkarv = nullptr;
}

ISkarv* GetSkarv() { return gSkarv; }

ISkarv* SetSkarv(ISkarv* skarv)
{
    ISkarv* previous = gSkarv;
    gSkarv = skarv;
    NSTrasko::InstallServicesSkarv(skarv);
    return previous;
}

void UpdateMenus() { Check(gSkarv->UpdateMenus()); }

bool IsKeyCharacter(const TKeyEvent& event, uint16_t keyCode)
{
    TKeySpec spec{};
    // Only the first text character is filled in; the rest of the spec stays zero, which describes
    // the key without anything added.
    spec.fText[0] = keyCode;
    uint32_t matches = 0;
    Check(gSkarv->KeyEventMatches(&event, &event.fKey, &spec, &matches));
    return matches != 0;
}

bool KeySpecsEqual(const TKeyRecord& a, const TKeyRecord& b)
{
    uint32_t equal = 0;
    Check(gSkarv->KeySpecsEqual(&a, &b, &equal));
    return equal != 0;
}

void EnterModalDialog() { ++gModalDialogs; }
void LeaveModalDialog() { --gModalDialogs; }
bool IsModalDialogOpen() { return gModalDialogs > 0; }

} // namespace NSSkarvUtils
