// A stand-in for the makers' hardware-control library, built only for tests: two devices, call
// counts and statuses a test sets through the FakeHevo_ functions. Built a second time without
// Hevo_SetDirectMonitoring.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using TConnection = uint32_t (*)(void*);
using TButton = uint32_t (*)(uint64_t, uint32_t, void*);

struct TState
{
    TConnection fConnection{nullptr};
    TButton fButton{nullptr};
    void* fContext{nullptr};
    std::vector<std::string> fDevices{"DEV-A", "DEV-B"};
    uint32_t fExtra{0};
    int fGetCurrentCalls{0};
    uint8_t fPanelByte{1};
    uint32_t fLastValue{0};
    std::map<std::string, uint32_t> fStatus;
};

TState& State()
{
    static TState state;
    return state;
}

uint32_t StatusOf(const char* entry)
{
    auto found = State().fStatus.find(entry);
    return found == State().fStatus.end() ? 0 : found->second;
}

bool KnownHandle(uint64_t handle) { return handle >= 101 && handle < 101 + State().fDevices.size(); }

} // namespace

FAKE_EXPORT uint32_t Hevo_GetVersion(uintptr_t first, uintptr_t)
{
    if (first != 0) {
        *reinterpret_cast<uint32_t*>(first) = 0x010203;
    }
    return StatusOf("Hevo_GetVersion");
}

FAKE_EXPORT uint32_t Hevo_Create(uint8_t one, uint32_t zero, TConnection connection, TButton button, void* context)
{
    if (const char* forced = std::getenv("FAKE_HEVO_CREATE_STATUS")) {
        return static_cast<uint32_t>(std::atoi(forced));
    }
    if (one != 1 || zero != 0) {
        return 4;
    }
    State().fConnection = connection;
    State().fButton = button;
    State().fContext = context;
    return 0;
}

FAKE_EXPORT void Hevo_Dispose()
{
    State().fConnection = nullptr;
    State().fButton = nullptr;
}

FAKE_EXPORT uint32_t Hevo_GetCurrentDevices(const char** array, uint32_t* count)
{
    ++State().fGetCurrentCalls;
    const uint32_t n = static_cast<uint32_t>(State().fDevices.size());
    if (array == nullptr) {
        *count = n;
        return 0;
    }
    for (uint32_t i = 0; i < n && i < *count; ++i) {
        array[i] = State().fDevices[i].c_str();
    }
    *count = n + State().fExtra; // a library that answers more than it was given room for
    return 0;
}

FAKE_EXPORT uint32_t Hevo_DeviceOpen(const char* identifier, uint64_t* handle)
{
    for (size_t i = 0; i < State().fDevices.size(); ++i) {
        if (State().fDevices[i] == identifier) {
            *handle = 101 + i;
            return 0;
        }
    }
    return 4;
}

FAKE_EXPORT void Hevo_DeviceClose(uint64_t) {}

FAKE_EXPORT uint32_t Hevo_GetDeviceChannelCount(uint64_t handle, uint32_t* count)
{
    *count = 8;
    return KnownHandle(handle) ? StatusOf("Hevo_GetDeviceChannelCount") : 2;
}

FAKE_EXPORT uint32_t Hevo_GetDeviceChannelGainSafePaddedChannel(uint64_t handle, uint32_t channel, uint32_t* out)
{
    *out = channel + 10;
    return KnownHandle(handle) ? 0 : 2;
}

FAKE_EXPORT uint32_t Hevo_GetDeviceChannelGainSafePaddingDB(uint64_t handle, uint32_t channel, float* out)
{
    *out = -6.0f * static_cast<float>(channel);
    return KnownHandle(handle) ? 0 : 2;
}

FAKE_EXPORT uint32_t Hevo_SetDeviceChannelGainSafeRoutingEnable(uint64_t handle, uint32_t channel, uint8_t enable)
{
    State().fLastValue = channel * 10 + enable;
    return KnownHandle(handle) ? 0 : 2;
}

FAKE_EXPORT uint32_t Hevo_SetDeviceGainSafeIndicator(uint64_t handle, uint32_t value)
{
    State().fLastValue = value;
    return KnownHandle(handle) ? 0 : 2;
}

FAKE_EXPORT uint32_t Hevo_SetDeviceChannelActiveIndicator(uint64_t handle, uint32_t channel, uint8_t active)
{
    State().fLastValue = channel * 10 + active;
    return KnownHandle(handle) ? 0 : 2;
}

FAKE_EXPORT uint32_t Hevo_GetPreferredSampleRate(uint64_t, uint32_t* rate)
{
    *rate = 48000;
    return 0;
}

FAKE_EXPORT uint32_t Hevo_GetPreferredBufferSize(uint64_t, uint32_t* size)
{
    *size = 256;
    return 0;
}

#ifndef FAKE_HEVO_NO_MONITORING
FAKE_EXPORT uint32_t Hevo_SetDirectMonitoring(uint64_t handle, uint8_t on)
{
    State().fLastValue = 500 + on;
    return KnownHandle(handle) ? 0 : 2;
}
#endif

FAKE_EXPORT uint32_t Hevo_HasControlPanel(uint64_t, uint8_t* out)
{
    *out = State().fPanelByte;
    return 0;
}

FAKE_EXPORT uint32_t Hevo_TestCommand(uint32_t command, uint64_t, uint64_t, uint64_t, int32_t) { return command; }

// Test controls.
FAKE_EXPORT void FakeHevo_SetStatus(const char* entry, uint32_t status) { State().fStatus[entry] = status; }
FAKE_EXPORT void FakeHevo_SetDevices(uint32_t count, uint32_t extra)
{
    State().fDevices.clear();
    for (uint32_t i = 0; i < count; ++i) {
        State().fDevices.push_back(std::string("DEV-") + static_cast<char>('A' + i));
    }
    State().fExtra = extra;
}
FAKE_EXPORT void FakeHevo_SetPanelByte(uint8_t value) { State().fPanelByte = value; }
FAKE_EXPORT int FakeHevo_GetCurrentDevicesCalls() { return State().fGetCurrentCalls; }
FAKE_EXPORT uint32_t FakeHevo_LastValue() { return State().fLastValue; }
FAKE_EXPORT uint32_t FakeHevo_FireConnection()
{
    return State().fConnection != nullptr ? State().fConnection(State().fContext) : 0xFFFF;
}
FAKE_EXPORT uint32_t FakeHevo_FireButton(uint64_t handle, uint32_t button)
{
    return State().fButton != nullptr ? State().fButton(handle, button, State().fContext) : 0xFFFF;
}

#ifdef FAKE_HEVO_NEEDS_MISSING
// Built against a library that is not where the loader looks, so loading this copy fails for a
// library it needs.
extern "C" int HevoMissingDependency();
FAKE_EXPORT int FakeHevo_UsesTheMissingLibrary() { return HevoMissingDependency(); }
#endif
