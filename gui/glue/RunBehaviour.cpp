/*
 * Translates between the library's result codes and the C++ exceptions of the handlers. The
 * library calls a public operation, which runs the matching protected handler inside Barrier; a
 * normal return becomes success and an exception becomes its code. Operations with an output write
 * it after the handler has returned, so a throwing handler leaves the caller's variable unchanged.
 * ReportResult has no code to return and stands outside this scheme.
 */
#include "gui/glue/RunBehaviour.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

namespace NSSkarvGlue {

using namespace NSSkarv;

namespace {

// The conversion must be called inside the catch block, since it examines the exception being
// handled.
template <class TCall>
uint32_t Barrier(TCall&& call)
{
    try {
        call();
        return kSkarvSuccess;
    } catch (...) {
        return SkarvResultFromCurrentException();
    }
}

} // namespace

uint32_t CABCRunBehaviour::Startup()
{
    return Barrier([&] { OnStartup(); });
}
uint32_t CABCRunBehaviour::Shutdown()
{
    return Barrier([&] { OnShutdown(); });
}
uint32_t CABCRunBehaviour::QuitRequested()
{
    return Barrier([&] { OnQuitRequested(); });
}
uint32_t CABCRunBehaviour::OpenApplication(int32_t launchCode)
{
    return Barrier([&] { OnOpenApplication(launchCode); });
}
uint32_t CABCRunBehaviour::OpenDocuments(const char* const* urls, uint32_t count)
{
    return Barrier([&] { OnOpenDocuments(urls, count); });
}
uint32_t CABCRunBehaviour::Reserved5()
{
    return Barrier([&] { OnReserved5(); });
}
uint32_t CABCRunBehaviour::UpdateMenus(IMenu* menu)
{
    return Barrier([&] { OnUpdateMenus(menu); });
}

uint32_t CABCRunBehaviour::DoCommand(const TCommandEvent* event, uint32_t* handled)
{
    return Barrier([&] {
        // The event is dereferenced without a test, so the library must pass a real one; the same
        // goes for the output pointer.
        const bool answer = OnDoCommand(*event);
        *handled = answer ? 1 : 0;
    });
}

uint32_t CABCRunBehaviour::GetCommandStatus(uint32_t command, uint32_t* flag)
{
    return Barrier([&] {
        const bool answer = OnGetCommandStatus(command);
        *flag = answer ? 1 : 0;
    });
}

uint32_t CABCRunBehaviour::Idle(uint64_t* delay)
{
    return Barrier([&] {
        const uint64_t next = OnIdle();
        *delay = next;
    });
}

uint32_t CABCRunBehaviour::BeginDraw(IDrawTools* tools)
{
    return Barrier([&] { OnBeginDraw(tools); });
}
uint32_t CABCRunBehaviour::EndDraw(IDrawTools* tools)
{
    return Barrier([&] { OnEndDraw(tools); });
}
uint32_t CABCRunBehaviour::ActivationChanged(uint32_t state)
{
    // Only state 1 counts as active; 0, 2 or any other value reaches the handler as false.
    return Barrier([&] { OnActivationChanged(state == 1); });
}
uint32_t CABCRunBehaviour::SystemSettingsChanged()
{
    return Barrier([&] { OnSystemSettingsChanged(); });
}
uint32_t CABCRunBehaviour::Reserved14()
{
    return Barrier([&] { OnReserved14(); });
}
uint32_t CABCRunBehaviour::Reserved15()
{
    return Barrier([&] { OnReserved15(); });
}
uint32_t CABCRunBehaviour::PostedMessage(int32_t message, uint64_t value)
{
    return Barrier([&] { OnPostedMessage(message, value); });
}

void CABCRunBehaviour::ReportResult(uint32_t code)
{
    try {
        OnReportResult(code);
    } catch (...) {}
}

// A failing Quit is thrown here and turned back into a result code by the barrier in
// QuitRequested. An override that doesn't call this version or Quit itself leaves the request
// without effect.
void CABCRunBehaviour::OnQuitRequested() { NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->Quit()); }

} // namespace NSSkarvGlue
