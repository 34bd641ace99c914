/*
 * Builds the library object, which registers the driver families, lists their drivers, opens
 * clients on them and stores or reads driver specifications. Public operations open a call scope
 * and turn exceptions into result codes, and opening with or without settings runs through one
 * shared path. Construction goes registry user, hardware control, driver families; teardown
 * unregisters the families before it lets go of the other two. The host window is a global that
 * lasts from construction to teardown.
 */
#include "libs/ljudra/LjudraImpl.h"

#include "libs/ljudra/AsioSoundDriver.h"
#include "libs/ljudra/AudioCardClient.h"
#include "libs/ljudra/DXSoundDriver.h"
#include "libs/ljudra/HevoLibHandler.h"
#include "base/Exceptions.h"
#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/MMESoundDriver.h"

namespace NSLjudra2 {

namespace {

// One value for the whole process, set from the creation parameters and cleared by TearDown.
void* gHostWindow = nullptr;

} // namespace

void SetHostWindow(void* window) { gHostWindow = window; }

void* GetHostWindow() { return gHostWindow; }

CLjudraImpl::CLjudraImpl(const CCreateParams* params)
    : fRegistryUser(std::make_unique<NSTrasko::CSoundDriverRegistryUser>())
{
    // A constructor that throws gets no destructor call, so the catch below has to undo the
    // finished steps itself.
    try {
        if (params != nullptr && params->fHostWindow != nullptr) {
            SetHostWindow(params->fHostWindow);
        }
        if (params != nullptr && (params->fFlags & 2) != 0) {
            // Hardware control keeps the makers' hardware library open; when another user holds
            // it, the library goes on without.
            try {
                // Only XAlreadyExists is tolerated; another exception goes to the outer catch and
                // fails the construction.
                fHevo = std::make_unique<CHevoLibHandler>();
            } catch (const NSCorvel::XAlreadyExists&) {
                fHevo.reset();
            }
        }
        fInitialized = true;
        // The ASIO and DirectSound families need a host window for their drivers. The order of
        // registration is the order of the driver list: ASIO, DirectSound, MME.
        if (params != nullptr && params->fHostWindow != nullptr) {
            NSTrasko::RegisterASIODrivers(fHevo != nullptr);
            // Each flag is set only after its registration has returned, so TearDown undoes just
            // the families that got that far.
            fASIORegistered = true;
            NSTrasko::RegisterDirectSoundDrivers();
            fDXRegistered = true;
        }
        NSTrasko::RegisterMMEDrivers();
        fMMERegistered = true;
    } catch (...) {
        TearDown();
        throw;
    }
}

// The inner block ends the call scope before the storage under it is removed; leaving the scope
// afterwards would work on a deleted storage.
CLjudraImpl::~CLjudraImpl()
{
    {
        CLjudraCallScope scope;
        TearDown();
    }
    UninstallExceptionStorage();
}

// Serves both the destructor and a failed constructor, so it must cope with a half-built object.
// Each flag is cleared before its call, so a family is not unregistered twice. An exception ends
// the unregistering, but the handler, window and registry user are still released. The registry
// user was created first and goes last.
void CLjudraImpl::TearDown() noexcept
{
    try {
        if (fASIORegistered) {
            fASIORegistered = false;
            NSTrasko::UnregisterASIODrivers();
        }
        if (fDXRegistered) {
            fDXRegistered = false;
            NSTrasko::UnregisterDirectSoundDrivers();
        }
        if (fMMERegistered) {
            fMMERegistered = false;
            NSTrasko::UnregisterMMEDrivers();
        }
    } catch (...) {}
    fInitialized = false;
    fHevo.reset();
    SetHostWindow(nullptr);
    fRegistryUser.reset();
}

uint32_t CLjudraImpl::Ping()
{
    CLjudraCallScope scope;
    return kLjudraSuccess;
}

IVector<const IDriverSpec*>* CLjudraImpl::GetDriverSpecs(uint32_t* code)
{
    CLjudraCallScope scope;
    try {
        // Descriptions are gathered into a local vector first; a failure halfway frees them and
        // the host gets null with a code.
        std::vector<CDriverSpecImpl> specs;
        for (const auto& driver : fRegistryUser->Registry().GetDrivers()) {
            specs.push_back(MakeDriverSpec(driver->GetInfo()));
        }
        auto* vector = new CDriverSpecVector(std::move(specs));
        if (code != nullptr) {
            *code = kLjudraSuccess;
        }
        return vector;
    } catch (...) {
        if (code != nullptr) {
            *code = LjudraResultFromException();
        }
        return nullptr;
    }
}

// Shared path of both open calls; null settings mean that none were given. Checks run from
// renderer to live client to settings to specification, and the first that fails decides the code.
// A driver that fails to start is no error here: the client is still returned with success, and
// driverWorking is 0.
IClient* CLjudraImpl::Open(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                           const CDriverSettings* settings, uint32_t* driverWorking, uint32_t* code)
{
    uint32_t answer = kLjudraRuntimeError;
    IClient* result = nullptr;
    CLjudraCallScope scope;
    try {
        if (renderer == nullptr) {
            answer = kLjudraInvalidArgument;
        } else if (fHevo != nullptr && GetLiveClientCount() > 0) {
            // With hardware control one client lives at a time: its device has the buttons.
            answer = kLjudraIllegalCallSequence;
        } else if (settings != nullptr && !IsValidSettingsRecord(*settings)) {
            answer = kLjudraInvalidArgument;
        } else {
            // Reports its outcome through answer, which therefore has to be tested before driver
            // is used.
            auto driver = FindRegisteredDriver(spec, &answer);
            if (answer == kLjudraSuccess) {
                // Lives only to the end of this block, so the pointer passed on is good for the
                // constructor call.
                std::unique_ptr<NSTrasko::CSoundDriverSettings> converted;
                if (settings != nullptr) {
                    converted = std::make_unique<NSTrasko::CSoundDriverSettings>(ConvertSettingsRecord(*settings));
                }
                auto* client = new CAudioCardClient(this, renderer, std::move(driver), converted.get());
                if (driverWorking != nullptr) {
                    *driverWorking = client->Handle().IsFailed() ? 0 : 1;
                }
                // Buttons are connected only to a client whose driver works.
                if (fHevo != nullptr && !client->Handle().IsFailed()) {
                    fHevo->SetButtonListener(buttons);
                }
                result = client;
            }
        }
    } catch (...) {
        answer = LjudraResultFromException();
    }
    if (code != nullptr) {
        *code = answer;
    }
    return result;
}

IClient* CLjudraImpl::OpenClient(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                 uint32_t* driverWorking, uint32_t* code)
{
    return Open(renderer, buttons, spec, nullptr, driverWorking, code);
}

IClient* CLjudraImpl::OpenClientWithSettings(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                             const CDriverSettings* settings, uint32_t* driverWorking, uint32_t* code)
{
    // Refused here because Open would take null as a request without settings and quietly succeed.
    if (settings == nullptr) {
        if (code != nullptr) {
            *code = kLjudraInvalidArgument;
        }
        return nullptr;
    }
    return Open(renderer, buttons, spec, settings, driverWorking, code);
}

uint32_t CLjudraImpl::WriteDriverSpec(const IDriverSpec* spec, IByteWriter* writer, uint64_t* position)
{
    CLjudraCallScope scope;
    try {
        // The cast gives null both for a null specification and for an object of another class, so
        // one test covers both.
        const auto* mine = dynamic_cast<const CDriverSpecImpl*>(spec);
        if (mine == nullptr || writer == nullptr || position == nullptr) {
            return kLjudraInvalidArgument;
        }
        WriteStoredDriverSpec(*mine, *writer, *position);
        return kLjudraSuccess;
    } catch (...) {
        return LjudraResultFromException();
    }
}

IDriverSpec* CLjudraImpl::ReadDriverSpec(IByteReader* reader, uint64_t* position, uint32_t* code)
{
    CLjudraCallScope scope;
    uint32_t answer = kLjudraSuccess;
    IDriverSpec* result = nullptr;
    try {
        if (reader == nullptr || position == nullptr) {
            answer = kLjudraInvalidArgument;
        } else {
            result = ReadStoredDriverSpec(*reader, *position);
        }
    } catch (...) {
        answer = LjudraResultFromException();
    }
    if (code != nullptr) {
        *code = answer;
    }
    return result;
}

} // namespace NSLjudra2
