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
    // No progress window is shown: the busy cursor stands for the operation, which is never stopped.
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override;
    void IdleScheduleChanged() override;
};

class CTavorinDocumentHost final : public CEngineAudioHost
{
public:
    bool IsDefaultBarsToOne() override;
    bool IsCropToLoop() override;
    // The loop-length dialog is not part of the program yet: the question is answered Cancel.
    bool AskForLoopLength(uint32_t& bars) override;
    void AddRecentDocument(const NSArkel::IFileSpec& file) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
};

} // namespace NSTavorin
