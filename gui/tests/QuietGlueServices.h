// Program services for the tests of windows and dialogs: texts and alerts through the window
// library, lengthy operations that show nothing and are never stopped.
#pragma once

#include "gui/glue/GlueProgramServices.h"

#include <memory>
#include <string>

namespace NSGlueTest {

class CQuietProgress final : public NSTrasko::IProgressReporter
{
public:
    void SetProgressText(const std::u16string&) override {}
    void SetProgress(uint32_t) override {}
    void SetProgressComplete() override {}
    bool IsStopped() override { return false; }
    void Stop() override {}
};

class CQuietGlueServices final : public NSSkarvGlue::CGlueProgramServices
{
public:
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string&, bool) override
    {
        return std::make_unique<CQuietProgress>();
    }
};

} // namespace NSGlueTest
