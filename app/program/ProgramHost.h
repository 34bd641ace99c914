#pragma once
// The program's side of the services the lower layers ask for: texts, alerts and lengthy
// operations through the window library, and the loop documents' host (preferences, questions,
// recent documents, the busy cursor, and the engine's audio output).
#include "document/DocumentHost.h"
#include "gui/glue/GlueProgramServices.h"

namespace NSTavorin {

class CTavorinProgramServices final : public NSSkarvGlue::CGlueProgramServices
{
public:
    // The busy cursor at once, the progress window with its stop button once the work has run
    // for a while (through the installed lengthy-operation user interface).
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override;
    void IdleScheduleChanged() override;
};

class CTavorinDocumentHost final : public CEngineAudioHost
{
public:
    bool IsDefaultBarsToOne() override;
    bool IsCropToLoop() override;
    // The no-length dialog.
    bool AskForLoopLength(uint32_t& bars) override;
    void AddRecentDocument(const NSArkel::IFileSpec& file) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
};

} // namespace NSTavorin
