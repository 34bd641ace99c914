#include "bindings/ljudra/LjudraLibrary.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "bindings/codes/LjudraFailureCodes.h"
#include "framework/services/ProgramLibraries.h"
#include "framework/ProgramServices.h"
#include "platform/sessionlock/InhibitorLock.h"

namespace NSLjudraUtils {

using namespace NSLjudra2;

namespace {

constexpr char kLibraryName[] = "libljudra.so";
constexpr char kOpenFailure[] = "Failed to open AudioCard support library";
constexpr char kPowerNote[] = "Your computer can not hibernate or stand-by while Tavorin is running.\n"
                              "Please close Tavorin if you want to use these power management tools.";

using TCreate = ILjudra* (*)(const char*, const CCreateParams*, uint32_t*);

// Stands in for the hidden window the library is created with: the drivers that attach to a
// window get this token. Where that window refuses the end of the session and suspend, this one
// holds the login manager's lock against both for as long as the library is open, with the note
// that the desktop shows to whoever asks.
class CHiddenWindow
{
public:
    void* GetHandle() { return this; }

private:
    NSSessionLock::CInhibitorLock fPowerLock{"sleep:shutdown", "Tavorin", kPowerNote, "block"};
};

ILjudra* gLjudra = nullptr;
CHiddenWindow* gHiddenWindow = nullptr;
bool gFailureShown = false;
std::string gLibraryFileName;

// The module stays loaded for the life of the process: its threads and statics may outlive
// the library object by a little while at exit.
TCreate LoadCreateFunction()
{
    void* create = NSProgramLibraries::FindLibraryFunction(
        gLibraryFileName.empty() ? kLibraryName : gLibraryFileName.c_str(), "Ljudra_Create");
    if (create == nullptr)
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen(""), "dll");
    return reinterpret_cast<TCreate>(create);
}

} // namespace

void SetLjudraLibraryFileName(const std::string& fileName) { gLibraryFileName = fileName; }

ILjudra* GetLjudra()
{
    if (gLjudra != nullptr)
        return gLjudra;
    try {
        // A library that cannot be loaded asks the login manager for nothing.
        const TCreate create = LoadCreateFunction();
        gHiddenWindow = new CHiddenWindow();
        const CCreateParams params{gHiddenWindow->GetHandle(), 0};
        uint32_t code = kLjudraSuccess;
        gLjudra = create("ILjudra2", &params, &code);
        if (code != kLjudraSuccess)
            ThrowLjudraFailure(code);
        if (gLjudra == nullptr)
            ThrowLjudraFailure(kLjudraLogicError);
        return gLjudra;
    } catch (...) {
        ReleaseLjudra();
        if (!gFailureShown) {
            gFailureShown = true;
            ShowErrorMessageBox("Application", kOpenFailure, "Application can not run");
        }
        NSCorvel::ThrowWithObjectType(NSCorvel::XAbort(kOpenFailure));
    }
}

void ReleaseLjudra()
{
    delete gLjudra;
    gLjudra = nullptr;
    delete gHiddenWindow;
    gHiddenWindow = nullptr;
}

bool IsLjudraOpen() { return gLjudra != nullptr; }

void ShowErrorMessageBox(const std::string& caption, const std::string& text, const std::string& details)
{
    NSTrasko::GetProgramServices().ShowErrorMessage(caption, details.empty() ? text : text + "\r\n" + details);
}

TDriverSpecPtr CloneDriverSpec(const IDriverSpec& spec)
{
    uint32_t code = kLjudraLogicError;
    TDriverSpecPtr clone(spec.Clone(&code));
    if (code != kLjudraSuccess)
        ThrowLjudraFailure(code);
    return clone;
}

bool IsSameDriverSpec(const IDriverSpec* a, const IDriverSpec* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    uint32_t equal = 0;
    ThrowIfLjudraFailure(a->IsEqual(b, &equal));
    return equal != 0;
}

TDriverSpecPtr GetDefaultDriverSpec()
{
    uint32_t code = kLjudraSuccess;
    std::unique_ptr<IVector<const IDriverSpec*>> specs(GetLjudra()->GetDriverSpecs(&code));
    ThrowIfLjudraFailure(code);
    if (!specs || specs->GetCount() == 0)
        ThrowLjudraFailure(kLjudraInvariantCorrupt);
    return CloneDriverSpec(*specs->GetData()[0]);
}

bool IsDefaultDriverSpec(const IDriverSpec* spec) { return IsSameDriverSpec(GetDefaultDriverSpec().get(), spec); }

} // namespace NSLjudraUtils
