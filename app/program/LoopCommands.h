#pragma once
// Document commands that need the document window: Export Sound opens the export save dialog
// with the document's window as its listener.
namespace NSTavorin {

class CTavorinDocument;

// Asks for a loop length when there is none (XSilentAbort when refused), alert 2202 and
// XSilentAbort when nothing sounds between the locators; then the save dialog.
void ExportSound(CTavorinDocument& document);

} // namespace NSTavorin
