// The program side of the glue tests: the library's headless backend bound as the program binds
// it, a recording run behaviour and exception responder, and views that record their call-backs.
#pragma once

#include "gui/glue/CABCView.h"
#include "gui/glue/CABCWindow.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/glue/SkarvLibrary.h"

#include "base/CallScopes.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/tests/SkarvTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace NSGlueTest {

using NSSkarvTest::CLog;

// Records what reaches the responder.
class CRecordingResponder final : public NSCorvel::IExceptionResponder
{
public:
    void RespondToException(const std::exception& exception) override { fReports.push_back(exception.what()); }
    void RespondToUnknownException() override { fReports.push_back("unknown"); }
    std::vector<std::string> fReports;
};

class CGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The headless backend, whatever the environment (a display would choose real windows).
        setenv("SKARV_BACKEND", "headless", 1);
        ASSERT_NE(NSSkarvUtils::BindSkarv(), nullptr);
        fSkarv = NSSkarvUtils::GetSkarv();
        uint32_t result = 0;
        fControl = static_cast<NSSkarv::ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        ASSERT_EQ(result, NSSkarv::kSkarvSuccess);
        fRun = NSSkarvTest::NewOwned<NSSkarvTest::CTestRun>(fLog);
        fControl->AttachRunBehavior(fRun);
        fPreviousResponder = NSCorvel::GetExceptionResponder();
        NSCorvel::SetExceptionResponder(&fResponder);
    }
    void TearDown() override
    {
        uint32_t cancelled = 0;
        if (fSkarv) // not when the set-up failed to bind the library
            fSkarv->CloseAllWindows(&cancelled);
        NSSkarvUtils::ReleaseSkarv();
        delete fRun;
        NSCorvel::SetExceptionResponder(fPreviousResponder);
    }
    std::string CallLog()
    {
        std::string text(1 << 20, '\0');
        uint64_t size = 0;
        fControl->GetCallLog(text.data(), text.size(), &size);
        text.resize(size);
        return text;
    }
    size_t CountCalls(const std::string& line)
    {
        std::string log = "\n";
        log += CallLog();
        size_t count = 0;
        for (size_t at = log.find("\n" + line); at != std::string::npos; at = log.find("\n" + line, at + 1))
            ++count;
        return count;
    }

    NSSkarv::ISkarv* fSkarv{nullptr};
    NSSkarv::ISkarvHeadless* fControl{nullptr};
    NSSkarvTest::CTestRun* fRun{nullptr};
    CLog fLog;
    CRecordingResponder fResponder;
    NSCorvel::IExceptionResponder* fPreviousResponder{nullptr};
};

// A view that fills its frame with a colour and records its call-backs in a log.
class CColourView : public NSSkarvGlue::CABCView
{
public:
    CColourView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name, uint32_t colour,
                CLog& log)
        : CABCView(parent, frame, name), fColour(colour), fLog(log), fName(name)
    {}

    void Draw(NSSkarv::IDrawTools* tools) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override
    {
        fLog.push_back("Mouse " + fName + " " + std::to_string(event->fKind));
        if (fOnMouse)
            return fOnMouse(*event);
        return true;
    }
    std::vector<NSTrasko::CRect> GetMouseRects() override
    {
        if (!fMouseRects.empty())
            return fMouseRects;
        return {GetBounds()};
    }
    bool HandleCommand(const NSSkarv::TCommandEvent& event) override
    {
        fLog.push_back("ViewCommand " + fName + " " + std::to_string(event.fCommand));
        return event.fCommand == fHandledCommand;
    }

    uint32_t fColour;
    CLog& fLog;
    std::string fName;
    uint32_t fHandledCommand{0};
    std::vector<NSTrasko::CRect> fMouseRects;
    std::function<bool(const NSSkarv::TMouseEvent&)> fOnMouse;
};

// Plays one step of the user's part each time a nested loop runs dry.
class CScriptedUser final : public NSSkarv::IHeadlessIdleHandler
{
public:
    bool NestedLoopIdle(uint32_t) override
    {
        if (fSteps.empty())
            return false;
        const auto step = fSteps.front();
        fSteps.pop_front();
        step();
        return true;
    }
    std::deque<std::function<void()>> fSteps;
};

// The topmost modal dialog, where a user's keys and clicks go while dialogs run.
inline NSSkarv::IWindow* TopModalDialogWindow()
{
    const auto dialogs = NSSkarvUtils::GetModalDialogs();
    if (dialogs.empty())
        return nullptr;
    NSSkarv::IWindow* window = nullptr;
    dialogs.back()->GetWindow(&window);
    return window;
}

template <class TDialog>
TDialog& TopModalDialog()
{
    auto* dialog = dynamic_cast<TDialog*>(NSSkarvGlue::WindowFromIWindow(TopModalDialogWindow()));
    if (!dialog)
        throw std::logic_error("no such dialog open");
    return *dialog;
}

} // namespace NSGlueTest
