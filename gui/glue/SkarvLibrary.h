#pragma once
// The one GUI library object of the process: opening, release and the small calls the program
// makes on it directly.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvUtils {

// Opens the library (by absolute path) and keeps it in the process-wide global. On failure the
// library is released, the fatal box is shown once per run, and XOpen is thrown.
NSSkarv::ISkarv* BindSkarv();
// Deletes the library object, if any; the global becomes null.
void ReleaseSkarv();
// The global; null before BindSkarv and after ReleaseSkarv.
NSSkarv::ISkarv* GetSkarv();
// Puts an already open library object into the global (tests that open a backend themselves);
// answers the previous one, which the caller releases.
NSSkarv::ISkarv* SetSkarv(NSSkarv::ISkarv* skarv);

void UpdateMenus();
// Whether the key event is the plain key with this code (the library decides about modifiers).
bool IsKeyCharacter(const NSSkarv::TKeyEvent& event, uint16_t keyCode);
bool KeySpecsEqual(const NSSkarv::TKeyRecord& a, const NSSkarv::TKeyRecord& b);
// Pixels of one scroll line: wheel lines and scroll-bar line steps.
constexpr float GetScrollLineStep() { return 20.0f; }

// Running blocking file dialogs; each counts itself in and out, also when it throws.
void EnterModalDialog();
void LeaveModalDialog();
bool IsModalDialogOpen();

class CModalDialogCounter
{
public:
    CModalDialogCounter() { EnterModalDialog(); }
    ~CModalDialogCounter() { LeaveModalDialog(); }
    CModalDialogCounter(const CModalDialogCounter&) = delete;
    CModalDialogCounter& operator=(const CModalDialogCounter&) = delete;
};

} // namespace NSSkarvUtils
