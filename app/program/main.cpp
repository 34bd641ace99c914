// tavorin [FILE...]: the program. Sound and loop files named on the command line open in windows
// of their own; without any the program starts with its Open dialog.
#include "app/program/ProgramEntry.h"

#include <cstdlib>

int main()
{
    // Real windows only: without a display the window library cannot open and the program ends
    // with its message. SKARV_BACKEND=headless still selects the headless backend.
    setenv("SKARV_BACKEND", "sdl", 0);
    return NSTavorin::RunProgram();
}
