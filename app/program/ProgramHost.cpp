#include "app/program/ProgramHost.h"

#include "app/shell/CPreferences.h"
#include "app/shell/RecentlyUsedDocuments.h"

#include "gui/glue/BusyCursor.h"
#include "gui/glue/SkarvLibrary.h"

namespace NSTavorin {

namespace {

class CBusyCursorReporter final : public NSTrasko::IProgressReporter
{
public:
    CBusyCursorReporter() { NSSkarvUtils::BeginBusyCursor(); }
    ~CBusyCursorReporter() override
    {
        try {
            NSSkarvUtils::EndBusyCursor();
        } catch (...) {}
    }
    void SetProgressText(const std::u16string&) override {}
    void SetProgress(uint32_t) override {}
    void SetProgressComplete() override {}
    bool IsStopped() override { return fStopped; }
    void Stop() override { fStopped = true; }

private:
    bool fStopped{false};
};

} // namespace

std::unique_ptr<NSTrasko::IProgressReporter> CTavorinProgramServices::BeginLengthyOperation(const std::u16string&, bool)
{
    return std::make_unique<CBusyCursorReporter>();
}

void CTavorinProgramServices::IdleScheduleChanged()
{
    if (NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv())
        skarv->IdleScheduleChanged();
}

bool CTavorinDocumentHost::IsDefaultBarsToOne() { return HasPreferences() && GetPreferences()->GetDefaultBarsToOne(); }

bool CTavorinDocumentHost::IsCropToLoop() { return HasPreferences() && GetPreferences()->GetCropToLoopOnTransmit(); }

bool CTavorinDocumentHost::AskForLoopLength(uint32_t&) { return false; }

void CTavorinDocumentHost::AddRecentDocument(const NSArkel::IFileSpec& file)
{
    if (CRecentlyUsedDocuments* recent = GetRecentlyUsedDocuments())
        recent->AddDocument(file);
}

void CTavorinDocumentHost::BeginBusyCursor() { NSSkarvUtils::BeginBusyCursor(); }

void CTavorinDocumentHost::EndBusyCursor() { NSSkarvUtils::EndBusyCursor(); }

} // namespace NSTavorin
