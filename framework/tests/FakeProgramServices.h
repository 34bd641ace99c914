#pragma once
// Program services for tests: records what lower layers show and lets a test answer stops.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ProgramServices.h"

namespace NSTestSupport {

class CFakeProgramServices final : public NSTrasko::IProgramServices
{
public:
    // What the last lengthy operation showed.
    struct CRecord
    {
        std::u16string fTitle;
        bool fStopEnabled{false};
        std::u16string fText;
        std::vector<uint32_t> fProgress;
        bool fCompleted{false};
        bool fClosed{false};
        bool fCommitting{false}; // within the point of no return's look at the stop
        bool fPastPointOfNoReturn{false};
    };

    CFakeProgramServices() : fPrevious(NSTrasko::InstallProgramServices(this)) {}
    ~CFakeProgramServices() override { NSTrasko::InstallProgramServices(fPrevious); }
    CFakeProgramServices(const CFakeProgramServices&) = delete;
    CFakeProgramServices& operator=(const CFakeProgramServices&) = delete;

    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override
    {
        fLast = CRecord{};
        fLast.fTitle = title;
        fLast.fStopEnabled = stopEnabled;
        fLast.fProgress.push_back(0);
        if (fOperationMaker)
            return fOperationMaker(title, stopEnabled);
        return std::make_unique<CProgress>(*this);
    }
    std::u16string LoadResourceText(const NSTrasko::TResourceID& id) override
    {
        for (const auto& [key, text] : fTexts)
            if (key == id)
                return text;
        return {};
    }
    uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool) override
    {
        fAlerts.push_back(id);
        fAlertArguments.emplace_back();
        return Answer(id);
    }
    uint32_t ShowAlertWithArguments(const NSTrasko::TResourceID& id,
                                    const std::vector<std::u16string>& arguments) override
    {
        fAlerts.push_back(id);
        fAlertArguments.push_back(arguments);
        return Answer(id);
    }

    void IdleScheduleChanged() override
    {
        ++fScheduleChanges;
        if (fScheduleChangeFailure)
            fScheduleChangeFailure();
    }
    void ShowErrorMessage(const std::string& caption, const std::string& text) override
    {
        fErrorMessages.push_back(caption + "|" + text);
    }
    uint32_t ShowMarkupAlert(const std::u16string& markup) override
    {
        fMarkupAlerts.push_back(markup);
        return fAlertAnswer;
    }

    void AddText(const NSTrasko::TResourceID& id, std::u16string text) { fTexts.emplace_back(id, std::move(text)); }
    // The button every later alert answers (0 until set).
    void SetAlertAnswer(uint32_t answer) { fAlertAnswer = answer; }
    // Decides each later answer while set (the alert's id in, the button out).
    void SetAlertAnswerer(std::function<uint32_t(const NSTrasko::TResourceID&)> answerer)
    {
        fAlertAnswerer = std::move(answerer);
    }
    // Makes every later lengthy operation while set (a real one, say), instead of the recording one.
    using TOperationMaker = std::function<std::unique_ptr<NSTrasko::IProgressReporter>(const std::u16string&, bool)>;
    void SetOperationMaker(TOperationMaker maker) { fOperationMaker = std::move(maker); }
    // Decides the answer of every IsStopped call while set; empty answers false.
    void SetStopRequester(std::function<bool()> requester) { fStopRequester = std::move(requester); }
    const CRecord& GetLastRecord() const { return fLast; }
    const std::vector<NSTrasko::TResourceID>& GetShownAlerts() const { return fAlerts; }
    void ClearShownAlerts()
    {
        fAlerts.clear();
        fAlertArguments.clear();
    }
    // "caption|text" of every error message box.
    const std::vector<std::string>& GetErrorMessages() const { return fErrorMessages; }
    int GetScheduleChangeCount() const { return fScheduleChanges; }
    // Alerts shown from their markup text, in order.
    const std::vector<std::u16string>& GetMarkupAlerts() const { return fMarkupAlerts; }
    // Runs (and may throw) at every schedule-change notice while set.
    void SetScheduleChangeFailure(std::function<void()> failure) { fScheduleChangeFailure = std::move(failure); }
    // The texts each shown alert was given, in the same order (empty for plain alerts).
    const std::vector<std::vector<std::u16string>>& GetAlertArguments() const { return fAlertArguments; }

private:
    uint32_t Answer(const NSTrasko::TResourceID& id) const
    {
        return fAlertAnswerer ? fAlertAnswerer(id) : fAlertAnswer;
    }

    class CProgress final : public NSTrasko::IProgressReporter
    {
    public:
        explicit CProgress(CFakeProgramServices& owner) : fOwner(owner) {}
        ~CProgress() override { fOwner.fLast.fClosed = true; }
        void SetProgressText(const std::u16string& text) override { fOwner.fLast.fText = text; }
        void SetProgress(uint32_t progress) override { fOwner.fLast.fProgress.push_back(progress); }
        void SetProgressComplete() override
        {
            fOwner.fLast.fProgress.push_back(1000);
            fOwner.fLast.fCompleted = true;
        }
        bool IsStopped() override
        {
            if (!fStopped && fOwner.fStopRequester && fOwner.fStopRequester())
                fStopped = true;
            return fStopped;
        }
        void Stop() override { fStopped = true; }
        // The last look, which the stop requester can tell from the others.
        bool BeginCommit() override
        {
            fOwner.fLast.fCommitting = true;
            const bool stopped = IsStopped();
            fOwner.fLast.fCommitting = false;
            fOwner.fLast.fPastPointOfNoReturn = !stopped;
            return !stopped;
        }

    private:
        CFakeProgramServices& fOwner;
        bool fStopped{false};
    };

    NSTrasko::IProgramServices* fPrevious;
    CRecord fLast;
    std::vector<std::pair<NSTrasko::TResourceID, std::u16string>> fTexts;
    std::vector<NSTrasko::TResourceID> fAlerts;
    std::vector<std::vector<std::u16string>> fAlertArguments;
    std::function<uint32_t(const NSTrasko::TResourceID&)> fAlertAnswerer;
    std::function<bool()> fStopRequester;
    TOperationMaker fOperationMaker;
    uint32_t fAlertAnswer{0};
    std::vector<std::string> fErrorMessages;
    int fScheduleChanges{0};
    std::vector<std::u16string> fMarkupAlerts;
    std::function<void()> fScheduleChangeFailure;
};

} // namespace NSTestSupport
