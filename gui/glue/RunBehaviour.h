#pragma once
// A base for the application's side of the library's loop: each operation calls a protected
// handler behind a result-code barrier. Subclasses override handlers, never the operations.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvGlue {

class CABCRunBehaviour : public NSSkarv::ISkarvRunBehavior
{
public:
    uint32_t Startup() override;
    uint32_t Shutdown() override;
    uint32_t QuitRequested() override;
    uint32_t OpenApplication(int32_t launchCode) override;
    uint32_t OpenDocuments(const char* const* urls, uint32_t count) override;
    uint32_t Reserved5() override;
    uint32_t UpdateMenus(NSSkarv::IMenu* menu) override;
    uint32_t DoCommand(const NSSkarv::TCommandEvent* event, uint32_t* handled) override;
    uint32_t GetCommandStatus(uint32_t command, uint32_t* flag) override;
    uint32_t Idle(uint64_t* delay) override;
    uint32_t BeginDraw(NSSkarv::IDrawTools* tools) override;
    uint32_t EndDraw(NSSkarv::IDrawTools* tools) override;
    uint32_t ActivationChanged(uint32_t state) override;
    uint32_t SystemSettingsChanged() override;
    uint32_t Reserved14() override;
    uint32_t Reserved15() override;
    uint32_t PostedMessage(int32_t message, uint64_t value) override;
    // Swallows whatever the handler throws.
    void ReportResult(uint32_t code) override;

protected:
    virtual void OnStartup() {}
    virtual void OnShutdown() {}
    // Asks the library to quit.
    virtual void OnQuitRequested();
    virtual void OnOpenApplication(int32_t) {}
    virtual void OnOpenDocuments(const char* const*, uint32_t) {}
    virtual void OnReserved5() {}
    virtual void OnUpdateMenus(NSSkarv::IMenu*) {}
    virtual bool OnDoCommand(const NSSkarv::TCommandEvent&) { return false; }
    virtual bool OnGetCommandStatus(uint32_t) { return false; }
    // Milliseconds until the next idle call.
    virtual uint64_t OnIdle() { return 10000; }
    virtual void OnBeginDraw(NSSkarv::IDrawTools*) {}
    virtual void OnEndDraw(NSSkarv::IDrawTools*) {}
    virtual void OnActivationChanged(bool) {}
    virtual void OnSystemSettingsChanged() {}
    virtual void OnReserved14() {}
    virtual void OnReserved15() {}
    virtual void OnPostedMessage(int32_t, uint64_t) {}
    virtual void OnReportResult(uint32_t) {}
};

} // namespace NSSkarvGlue
