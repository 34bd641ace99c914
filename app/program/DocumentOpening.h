#pragma once
// Documents come into being: the blank placeholder, the Open command, and the files the window
// library hands over (named at launch or dropped).
#include "bindings/arkel/CRobustFileSpec.h"

#include <string>

namespace NSTavorin {

// The blank document (44100 Hz, one mono 16-bit frame, loop 0..1, "Untitled") in its window.
void CreateEmptyDocumentWindow();
// Shows the open dialog and opens every chosen file; does nothing while it already runs.
void RunOpenDocumentCommand();
// Reads the file into a document and opens its window; every failure is reported here with one
// alert that says what happened and names the file, and nothing passes on.
void OpenDocumentFromFile(const NSArkelSupport::CRobustFileSpec& file);
bool IsOpenCommandRunning();

} // namespace NSTavorin
