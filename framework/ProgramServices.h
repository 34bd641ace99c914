#pragma once
// Services that only the program can give, declared here so that the layers below it can use
// them: the progress and stop of a lengthy operation, resource texts and alerts. The program
// installs its implementation at start-up; tests install a fake. Without one, a quiet default
// answers: no progress is shown, texts are empty, alerts report their first button and error
// messages go to the standard error stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/TResourceID.h"

namespace NSTrasko {

// One lengthy operation as the work sees it: progress in thousandths, a text under the title,
// and a stop the user may have asked for. Destroying it closes its progress window.
class IProgressReporter
{
public:
    virtual ~IProgressReporter() = default;
    virtual void SetProgressText(const std::u16string& text) = 0;
    virtual void SetProgress(uint32_t thousandths) = 0;
    virtual void SetProgressComplete() = 0;
    virtual bool IsStopped() = 0;
    virtual void Stop() = 0;
    // The work's point of no return (a commit that cannot be taken back half way): the stop is
    // looked at a last time, with every press the user gave so far. False when the work was
    // stopped: it then ends as at any stop. True otherwise, and the stop is off from then on: the
    // window shows its stop button disabled and takes no stop.
    virtual bool BeginCommit() { return !IsStopped(); }
};

class IProgramServices
{
public:
    virtual ~IProgramServices() = default;
    virtual std::unique_ptr<IProgressReporter> BeginLengthyOperation(const std::u16string& title, bool stopEnabled) = 0;
    virtual std::u16string LoadResourceText(const TResourceID& id) = 0;
    // Shows an alert of the program's resources and answers the index of the button pressed.
    virtual uint32_t ShowAlert(const TResourceID& id, bool substitute) = 0;
    // An alert given by its markup text ("[STOP]message[OK]") rather than a resource.
    virtual uint32_t ShowMarkupAlert(const std::u16string& markup);
    // The idle schedule changed: the program asks the idle scheduler for its next delay again.
    virtual void IdleScheduleChanged() {}
    // A message box of its own, for failures before the program's resources can be used.
    virtual void ShowErrorMessage(const std::string& caption, const std::string& text);
    // The same with texts for the alert's ^0, ^1, ... (by default shown without them).
    virtual uint32_t ShowAlertWithArguments(const TResourceID& id, const std::vector<std::u16string>& arguments);
};

// Installs the services (not owned; null restores the quiet default) and answers the previous.
IProgramServices* InstallProgramServices(IProgramServices* services);
IProgramServices& GetProgramServices();

} // namespace NSTrasko
