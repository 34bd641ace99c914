// The library object: registers the driver families for its life and opens clients.
#pragma once

#include "Ljudra.h"
#include "libs/ljudra/DriverSpec.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <memory>

namespace NSLjudra2 {

class CHevoLibHandler;

class CLjudraImpl final : public ILjudra, public CLjudraAllocated
{
public:
    explicit CLjudraImpl(const CCreateParams* params);
    ~CLjudraImpl() override;

    uint32_t Ping() override;
    IVector<const IDriverSpec*>* GetDriverSpecs(uint32_t* code) override;
    IClient* OpenClient(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec, uint32_t* driverWorking,
                        uint32_t* code) override;
    IClient* OpenClientWithSettings(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                    const CDriverSettings* settings, uint32_t* driverWorking, uint32_t* code) override;
    uint32_t WriteDriverSpec(const IDriverSpec* spec, IByteWriter* writer, uint64_t* position) override;
    IDriverSpec* ReadDriverSpec(IByteReader* reader, uint64_t* position, uint32_t* code) override;
    uint32_t IsValid() const override { return 1; }

    // The hardware-control handler, or null when hardware control is off.
    CHevoLibHandler* GetHevoHandler() const { return fHevo.get(); }

private:
    IClient* Open(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                  const CDriverSettings* settings, uint32_t* driverWorking, uint32_t* code);
    void TearDown() noexcept;

    bool fInitialized{false};
    std::unique_ptr<NSTrasko::CSoundDriverRegistryUser> fRegistryUser;
    bool fMMERegistered{false};
    bool fASIORegistered{false};
    bool fDXRegistered{false};
    std::unique_ptr<CHevoLibHandler> fHevo;
};

// The host window given to Ljudra_Create, kept for the driver families that need one.
void SetHostWindow(void* window);
void* GetHostWindow();

} // namespace NSLjudra2
