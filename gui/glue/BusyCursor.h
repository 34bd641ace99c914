#pragma once
// The library's wait cursor while the program works without returning to the loop. Scopes nest;
// an alert suspends the cursor so that its buttons get the ordinary pointer.
#include <cstdint>

namespace NSSkarvUtils {

void BeginBusyCursor();
void EndBusyCursor();
// Throws when the library fails to clear the cursor; the suspension is then not counted.
void SuspendBusyCursor();
void ResumeBusyCursor();
uint32_t GetBusyCursorDepth();
// The system's simple beep.
void Beep();

class CBusyCursor
{
public:
    CBusyCursor() { BeginBusyCursor(); }
    ~CBusyCursor() { EndBusyCursor(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

class CBusyCursorSuspender
{
public:
    CBusyCursorSuspender() { SuspendBusyCursor(); }
    ~CBusyCursorSuspender() { ResumeBusyCursor(); }
    CBusyCursorSuspender(const CBusyCursorSuspender&) = delete;
    CBusyCursorSuspender& operator=(const CBusyCursorSuspender&) = delete;
};

} // namespace NSSkarvUtils
