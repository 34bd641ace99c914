#pragma once
// Where the pointer and the modifiers are now, and sending a command as a menu choice would:
// from the focus view through its ancestors to the window and last the application.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvGlue {

class CABCWindow;

// Zeroes the record, then fills it for the window (window-local pointer position).
NSSkarv::TEventState& GetEventStateRecord(NSSkarv::TEventState& state, const CABCWindow* window);
// Nothing is sent to a window that accepts no commands. modifiers may be null: the event then
// carries the current modifier word and the word after it.
void DispatchWindowCommand(CABCWindow* window, uint32_t command, const uint64_t* modifiers);

} // namespace NSSkarvGlue
