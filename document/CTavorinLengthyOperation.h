#pragma once
// The application's lengthy operation: progress in thousandths, a progress text and a stop button.
//
// Headless stand-in until the framework's progress window and the GUI glue land: progress is
// recorded, no window opens, and a stop can be injected (tests).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTavorinLengthyOperation
{
public:
    CTavorinLengthyOperation(const std::u16string& title, bool stopEnabled);
    ~CTavorinLengthyOperation();
    CTavorinLengthyOperation(const CTavorinLengthyOperation&) = delete;
    CTavorinLengthyOperation& operator=(const CTavorinLengthyOperation&) = delete;

    void SetProgressText(const std::u16string& text);
    void SetProgress(uint32_t progress);
    void SetProgressComplete();
    bool IsStopped();
    void Stop();

    // What the last operation showed, for tests.
    struct CRecord
    {
        std::u16string fTitle;
        bool fStopEnabled{false};
        std::u16string fText;
        std::vector<uint32_t> fProgress;
        bool fCompleted{false};
        bool fClosed{false};
    };
    static const CRecord& GetLastRecord();
    // Decides the answer of every IsStopped call while set (tests); null answers false.
    static void SetStopRequester(std::function<bool()> requester);

private:
    bool fStopped{false};
};
