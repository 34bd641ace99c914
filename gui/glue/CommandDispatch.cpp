/*
 * Builds a command event from the current event state and offers it along a chain that ends at the
 * first taker. The modifiers come from the caller or from the state just read, and the event value
 * comes from the library.
 */
#include "gui/glue/CommandDispatch.h"

#include "gui/glue/CABCView.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowKinds.h"

#include <cstring>

namespace NSSkarvGlue {

using namespace NSSkarv;
using NSSkarvUtils::CheckSkarvResult;

TEventState& GetEventStateRecord(TEventState& state, const CABCWindow* window)
{
    state = TEventState{};
    CheckSkarvResult(NSSkarvUtils::GetSkarv()->GetEventState(&state, window ? window->GetIWindow() : nullptr));
    return state;
}

namespace {

bool OfferToWindow(CABCWindow* window, const TCommandEvent& event)
{
    // The base class has no HandleCommand, so each kind is tried by cast. A further window kind
    // needs its own branch, or its commands pass straight to the application.
    if (auto* document = dynamic_cast<CABCDocumentWindow*>(window))
        return document->HandleCommand(event);
    if (auto* modeless = dynamic_cast<CABCModelessDialog*>(window))
        return modeless->HandleCommand(event);
    if (auto* modal = dynamic_cast<CABCModalDialog*>(window))
        return modal->HandleCommand(event);
    if (auto* floating = dynamic_cast<CABCFloatingWindow*>(window))
        return floating->HandleCommand(event);
    return false;
}

} // namespace

void DispatchWindowCommand(CABCWindow* window, uint32_t command, const uint64_t* modifiers)
{
    if (!window->AcceptsCommands())
        return;
    TEventState state;
    GetEventStateRecord(state, window);
    TCommandEvent event{};
    event.fKind = kEventCommand;
    event.fCommand = command;
    // The fallback copies raw bytes from offset 12 of the state, so it depends on the layout of
    // TEventState. Offset 12 is no multiple of 8, hence memcpy rather than a 64-bit read.
    if (modifiers)
        event.fModifiers = *modifiers;
    else
        std::memcpy(&event.fModifiers, reinterpret_cast<const uint8_t*>(&state) + 12, sizeof event.fModifiers);
    event.fValue = 0;
    ISkarv* skarv = NSSkarvUtils::GetSkarv();
    CheckSkarvResult(skarv->GetCurrentEventValue(&event.fValue));

    for (CABCView* view = window->GetFocusView(); view; view = view->GetParentView())
        if (view->HandleCommand(event))
            return;
    if (OfferToWindow(window, event))
        return;
    ISkarvRunBehavior* application = nullptr;
    CheckSkarvResult(skarv->GetRunBehavior(&application));
    // DoCommand needs somewhere to put the flag, but nobody is left to ask, so it is not looked
    // at.
    uint32_t handled = 0;
    CheckSkarvResult(application->DoCommand(&event, &handled));
}

} // namespace NSSkarvGlue
