// The real audio card library behind a client whose next Idle can be scripted: it delivers a
// format change and then a driver failure, in the order the library itself reports them, and
// answers a chosen code. Everything else goes to the real library.
#include <dlfcn.h>

#include <cstdint>

#include "libs/ljudra/Ljudra.h"

using namespace NSLjudra2;

namespace {

// Wraps the real library at two levels: Ljudra_Create loads it and wraps its ILjudra, and clients
// opened through that wrapper come back wrapped as well. ScriptedLjudra_NextIdle fills one global
// script, which the next Idle of whichever client runs first consumes. Calls other than Idle and
// the opening of clients pass straight through with their codes and output values. The wrappers
// own the real objects, so deleting an outer object ends the inner one. The script has no lock, so
// set it on the thread that runs Idle.
struct TScript
{
    // Success means "no override": a script cannot turn a real failure into a success.
    uint32_t code{kLjudraSuccess};
    bool notices{false};
};
// A test that opens this same file with dlopen gets the copy the binding uses, not a second one,
// so a script set there reaches the clients here.
TScript gNextIdle;

// The real client was opened with the same renderer, so its own notices go there directly and name
// the real client, while the scripted ones name this wrapper.
class CScriptedClient final : public IClient
{
public:
    CScriptedClient(IClient* real, IRenderer* renderer) : fReal(real), fRenderer(renderer) {}
    ~CScriptedClient() override { delete fReal; }

    uint32_t SetDriverSpec(const IDriverSpec* spec, uint32_t* working) override
    {
        return fReal->SetDriverSpec(spec, working);
    }
    uint32_t SetDriverSpecWithSettings(const IDriverSpec* spec, const CDriverSettings* settings,
                                       uint32_t* working) override
    {
        return fReal->SetDriverSpecWithSettings(spec, settings, working);
    }
    IDriverSpec* GetDriverSpec(uint32_t* code) override { return fReal->GetDriverSpec(code); }
    IVector<uint32_t>* GetSampleRates(uint32_t* code) override { return fReal->GetSampleRates(code); }
    IVector<const char16_t*>* GetInputChannelNames(uint32_t* code) override
    {
        return fReal->GetInputChannelNames(code);
    }
    IVector<const char16_t*>* GetOutputChannelNames(uint32_t* code) override
    {
        return fReal->GetOutputChannelNames(code);
    }
    IVector<uint32_t>* GetBufferSizes(uint32_t* code) override { return fReal->GetBufferSizes(code); }
    IVector<const char16_t*>* GetClockSourceNames(uint32_t* code) override { return fReal->GetClockSourceNames(code); }
    uint32_t SetSettings(const CDriverSettings* settings, uint32_t* working) override
    {
        return fReal->SetSettings(settings, working);
    }
    uint32_t GetSettings(CDriverSettings* out) override { return fReal->GetSettings(out); }
    uint32_t GetInputLatency(uint64_t* out) override { return fReal->GetInputLatency(out); }
    uint32_t GetOutputLatency(uint64_t* out) override { return fReal->GetOutputLatency(out); }
    uint32_t CanMonitorInputs(uint8_t* out) override { return fReal->CanMonitorInputs(out); }
    uint32_t HasHardwareControls(uint8_t* out) override { return fReal->HasHardwareControls(out); }
    uint32_t GetGainSafePaddedChannel(uint32_t channel, uint32_t* out) override
    {
        return fReal->GetGainSafePaddedChannel(channel, out);
    }
    uint32_t GetGainSafePaddingDB(uint32_t channel, float* out) override
    {
        return fReal->GetGainSafePaddingDB(channel, out);
    }
    uint32_t SetGainSafeRoutingEnable(uint32_t channel, uint32_t enable) override
    {
        return fReal->SetGainSafeRoutingEnable(channel, enable);
    }
    uint32_t SetGainSafeIndicator(uint32_t mode) override { return fReal->SetGainSafeIndicator(mode); }
    uint32_t SetChannelActiveIndicator(uint32_t channel, uint32_t active) override
    {
        return fReal->SetChannelActiveIndicator(channel, active);
    }
    uint32_t DisableDirectMonitoring() override { return fReal->DisableDirectMonitoring(); }
    uint32_t ReleaseDriver() override { return fReal->ReleaseDriver(); }
    uint32_t ReopenDriver(uint32_t* working) override { return fReal->ReopenDriver(working); }
    uint32_t Idle() override
    {
        // The real Idle runs first, so notices it delivers itself come before the scripted ones.
        const uint32_t real = fReal->Idle();
        const TScript script = gNextIdle;
        // Cleared before the callbacks, so the script works once even if a callback should run
        // Idle again.
        gNextIdle = {};
        if (script.notices) {
            // Starts from the driver's current settings and changes only the rate. 48000 tells
            // this notice apart from the 44100 the tests see from the default driver.
            CDriverSettings settings{};
            fReal->GetSettings(&settings);
            settings.fSampleRate = 48000;
            fRenderer->OnDriverFormatChanged(this, &settings);
            fRenderer->OnDriverFailed(this);
        }
        // The scripted code wins over the real one. After NextIdle(kLjudraRuntimeError, 1) both
        // notices go out and the caller then gets the runtime error; with a success code the real
        // answer stands.
        return script.code != kLjudraSuccess ? script.code : real;
    }
    uint32_t ShowControlPanel() override { return fReal->ShowControlPanel(); }
    uint32_t HasControlPanel(uint32_t* out) override { return fReal->HasControlPanel(out); }
    uint32_t IsValid() const override { return fReal->IsValid(); }

private:
    IClient* fReal;
    // Borrowed, not deleted here; it has to outlive the client.
    IRenderer* fRenderer;
};

// Driver specs are handed out unwrapped, so callers can pass them back and the real library
// receives its own objects.
class CScriptedLjudra final : public ILjudra
{
public:
    explicit CScriptedLjudra(ILjudra* real) : fReal(real) {}
    ~CScriptedLjudra() override { delete fReal; }

    uint32_t Ping() override { return fReal->Ping(); }
    IVector<const IDriverSpec*>* GetDriverSpecs(uint32_t* code) override { return fReal->GetDriverSpecs(code); }
    IClient* OpenClient(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec, uint32_t* working,
                        uint32_t* code) override
    {
        IClient* real = fReal->OpenClient(renderer, buttons, spec, working, code);
        // A null client stays null, with the real library's code already in place; wrapped, it
        // would crash at the first forwarded call.
        return real ? new CScriptedClient(real, renderer) : nullptr;
    }
    IClient* OpenClientWithSettings(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                    const CDriverSettings* settings, uint32_t* working, uint32_t* code) override
    {
        IClient* real = fReal->OpenClientWithSettings(renderer, buttons, spec, settings, working, code);
        return real ? new CScriptedClient(real, renderer) : nullptr;
    }
    uint32_t WriteDriverSpec(const IDriverSpec* spec, IByteWriter* writer, uint64_t* position) override
    {
        return fReal->WriteDriverSpec(spec, writer, position);
    }
    IDriverSpec* ReadDriverSpec(IByteReader* reader, uint64_t* position, uint32_t* code) override
    {
        return fReal->ReadDriverSpec(reader, position, code);
    }
    uint32_t IsValid() const override { return fReal->IsValid(); }

private:
    ILjudra* fReal;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) ILjudra* Ljudra_Create(const char* name, const CCreateParams* params,
                                                              uint32_t* code)
{
    using TCreate = ILjudra* (*)(const char*, const CCreateParams*, uint32_t*);
    // RTLD_LOCAL keeps the real library's symbols out of the global scope, where its Ljudra_Create
    // shares this function's name. The handle stays open because the code of the returned objects
    // lives in that library.
    void* real = dlopen(REAL_LJUDRA_PATH, RTLD_NOW | RTLD_LOCAL);
    auto create = real ? reinterpret_cast<TCreate>(dlsym(real, "Ljudra_Create")) : nullptr;
    // A library that does not load and one without the entry point give the same answer.
    if (create == nullptr) {
        *code = kLjudraOpenFailed;
        return nullptr;
    }
    ILjudra* library = create(name, params, code);
    return library ? new CScriptedLjudra(library) : nullptr;
}

// The next Idle of any client answers the code and, when asked, delivers the two notices.
__attribute__((visibility("default"))) void ScriptedLjudra_NextIdle(uint32_t code, int notices)
{
    // Replaces a script that has not been consumed yet; scripts do not queue.
    gNextIdle = {code, notices != 0};
}
}
