/*
 * Answers requests from the document and framework layers with the program's preferences, dialogs,
 * recent list and window library. Where one of these may not exist yet, the answer tests for it
 * and falls back to false or to doing nothing.
 */
#include "app/program/ProgramHost.h"

#include "app/dialogs/NoLengthSpecifiedDialog.h"
#include "app/shell/CPreferences.h"
#include "app/shell/RecentlyUsedDocuments.h"

#include "document/CTavorinLengthyOperation.h"

#include "gui/glue/BusyCursor.h"
#include "gui/glue/SkarvLibrary.h"

namespace NSTavorin {

std::unique_ptr<NSTrasko::IProgressReporter> CTavorinProgramServices::BeginLengthyOperation(const std::u16string& title,
                                                                                            bool stopEnabled)
{
    return std::make_unique<CTavorinLengthyOperation>(title, stopEnabled);
}

void CTavorinProgramServices::IdleScheduleChanged()
{
    // RunProgram installs these services before the window library is bound, so a change can come
    // while there is no library to tell.
    if (NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv())
        skarv->IdleScheduleChanged();
}

bool CTavorinDocumentHost::IsDefaultBarsToOne() { return HasPreferences() && GetPreferences()->GetDefaultBarsToOne(); }

bool CTavorinDocumentHost::IsCropToLoop() { return HasPreferences() && GetPreferences()->GetCropToLoopOnTransmit(); }

bool CTavorinDocumentHost::AskForLoopLength(uint32_t& bars)
{
    int32_t entered = 0;
    if (!CNoLengthSpecifiedDialog::Run(&entered))
        return false;
    // Written only after an accepted dialog; a false answer leaves the caller's value as it was.
    bars = uint32_t(entered);
    return true;
}

void CTavorinDocumentHost::AddRecentDocument(const NSArkel::IFileSpec& file)
{
    if (CRecentlyUsedDocuments* recent = GetRecentlyUsedDocuments())
        recent->AddDocument(file);
}

void CTavorinDocumentHost::BeginBusyCursor() { NSSkarvUtils::BeginBusyCursor(); }

void CTavorinDocumentHost::EndBusyCursor() { NSSkarvUtils::EndBusyCursor(); }

} // namespace NSTavorin
