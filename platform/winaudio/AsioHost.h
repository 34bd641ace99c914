// An ASIO-shaped host layer: one process-wide current driver driven through C-style calls
// (ASIOInit ... ASIOOutputReady), a driver list read from a small key-value file in the user's
// config folder, and the records, sample types, callbacks, selectors and result codes the
// audio card library relies on. The numeric result codes are this layer's own.
//
// A driver is an object of a registered class. The layer has one class of its own, the
// built-in driver ("builtin"), which runs the double-buffer protocol over the audio-device
// layer (SDL2 audio, a null sink or a capture sink); tests register classes of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NSWinAudio {

using ASIOError = int32_t;
constexpr ASIOError ASE_OK = 0;
constexpr ASIOError ASE_SUCCESS = 1; // the answer of ASIOFuture for a handled request
constexpr ASIOError ASE_NotPresent = -1;
constexpr ASIOError ASE_HWMalfunction = -2;
constexpr ASIOError ASE_InvalidParameter = -3;
constexpr ASIOError ASE_InvalidMode = -4;
constexpr ASIOError ASE_SPNotAdvancing = -5;
constexpr ASIOError ASE_NoClock = -6;
constexpr ASIOError ASE_NoMemory = -7;

// Message selectors of the host's message callback.
constexpr int32_t kAsioSelectorSupported = 1;
constexpr int32_t kAsioEngineVersion = 2;
constexpr int32_t kAsioResetRequest = 3;
constexpr int32_t kAsioBufferSizeChange = 4;
constexpr int32_t kAsioResyncRequest = 5;
constexpr int32_t kAsioLatenciesChanged = 6;
constexpr int32_t kAsioSupportsTimeInfo = 7;
constexpr int32_t kAsioSupportsTimeCode = 8;

// ASIOFuture selectors.
constexpr int32_t kAsioEnableTimeCodeRead = 1;
constexpr int32_t kAsioDisableTimeCodeRead = 2;
constexpr int32_t kAsioSetInputMonitor = 3;
constexpr int32_t kAsioTransport = 4;
constexpr int32_t kAsioSetInputGain = 5;
constexpr int32_t kAsioGetInputMeter = 6;
constexpr int32_t kAsioSetOutputGain = 7;
constexpr int32_t kAsioGetOutputMeter = 8;
constexpr int32_t kAsioCanInputMonitor = 9;

// Time-info flags.
constexpr uint32_t kSystemTimeValid = 1;
constexpr uint32_t kSamplePositionValid = 2;
constexpr uint32_t kSampleRateValid = 4;
constexpr uint32_t kSpeedValid = 8;
constexpr uint32_t kSampleRateChanged = 16;

struct ASIODriverInfo
{
    int32_t asioVersion;
    int32_t driverVersion;
    char name[32];
    char errorMessage[124];
    void* sysRef;
};

// 64-bit values as two 32-bit halves.
struct ASIOSamples
{
    uint32_t hi;
    uint32_t lo;
};
using ASIOTimeStamp = ASIOSamples;

struct ASIOClockSource
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    int32_t isCurrentSource;
    char name[32];
};

struct ASIOChannelInfo
{
    int32_t channel;
    int32_t isInput;
    int32_t isActive;
    int32_t channelGroup;
    uint32_t type; // sample type
    char name[32];
};

struct ASIOBufferInfo
{
    int32_t isInput;
    int32_t channelNum;
    void* buffers[2];
};

struct ASIOTimeInfo
{
    double speed;
    ASIOTimeStamp systemTime;
    ASIOSamples samplePosition;
    double sampleRate;
    uint32_t flags;
};

struct ASIOInputMonitor
{
    int32_t input;
    int32_t output;
    int32_t gain;
    int32_t state;
    int32_t pan;
};

struct ASIOCallbacks
{
    void (*bufferSwitch)(int32_t doubleBufferIndex, int32_t directProcess);
    void (*sampleRateDidChange)(double rate);
    int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* options);
    ASIOTimeInfo* (*bufferSwitchTimeInfo)(ASIOTimeInfo* info, int32_t doubleBufferIndex, int32_t directProcess);
};

// A driver object, as the host layer drives it. Every call comes from the host layer.
class IASIODriver
{
public:
    virtual ~IASIODriver() = default;
    virtual bool Init(void* sysRef) = 0;
    virtual int32_t GetDriverVersion() = 0;
    virtual ASIOError Start() = 0;
    virtual ASIOError Stop() = 0;
    virtual ASIOError GetChannels(int32_t* inputs, int32_t* outputs) = 0;
    virtual ASIOError GetLatencies(int32_t* input, int32_t* output) = 0;
    virtual ASIOError GetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) = 0;
    virtual ASIOError CanSampleRate(double rate) = 0;
    virtual ASIOError GetSampleRate(double* rate) = 0;
    virtual ASIOError SetSampleRate(double rate) = 0;
    virtual ASIOError GetClockSources(ASIOClockSource* sources, int32_t* count) = 0;
    virtual ASIOError SetClockSource(int32_t index) = 0;
    virtual ASIOError GetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) = 0;
    virtual ASIOError GetChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames,
                                    const ASIOCallbacks* callbacks) = 0;
    virtual ASIOError DisposeBuffers() = 0;
    virtual ASIOError ControlPanel() = 0;
    virtual ASIOError Future(int32_t selector, void* options) = 0;
    virtual ASIOError OutputReady() = 0;
    // The optional identity interface: false when the driver has none; otherwise `result` is
    // 0 on success and `identifier` the hardware device's identifier.
    virtual bool GetDeviceIdentifier(int32_t* result, std::u16string* identifier)
    {
        (void)result;
        (void)identifier;
        return false;
    }
};

using TASIODriverFactory = std::function<std::unique_ptr<IASIODriver>()>;

// Classes of driver objects, by class name. "builtin" is always registered.
void RegisterASIODriverClass(const std::string& className, TASIODriverFactory factory);
void UnregisterASIODriverClass(const std::string& className);
std::unique_ptr<IASIODriver> CreateASIODriverObject(const std::string& className);

// The installed drivers: name and class of each, in file order.
struct TASIODriverEntry
{
    std::u16string fName;
    std::string fClass;
};

// Reads the driver list file ($XDG_CONFIG_HOME/tavorin/asio-drivers, else
// ~/.config/tavorin/asio-drivers): lines "name = class", '#' starts a comment. Without the file
// the list holds the built-in driver alone. The file is outside input: it is read up to
// kMaxASIOListBytes, at most kMaxASIODrivers entries are kept, and a line whose name or class
// is empty or too long is skipped.
constexpr size_t kMaxASIOListBytes = 65536;
constexpr size_t kMaxASIODrivers = 200;
constexpr size_t kMaxASIONameBytes = 127;
constexpr size_t kMaxASIOClassBytes = 63;
std::vector<TASIODriverEntry> ParseASIODriverList(const char* text, size_t size);
std::vector<TASIODriverEntry> ReadASIODriverList();
std::string GetASIODriverListPath();

extern const char16_t kBuiltinASIODriverName[];
extern const char kBuiltinASIODriverClass[];

// The host layer's driver list. Loading a driver makes it the current driver of the ASIO
// calls below; only one driver is current at a time.
class CAsioDrivers
{
public:
    CAsioDrivers();
    ~CAsioDrivers();
    CAsioDrivers(const CAsioDrivers&) = delete;
    CAsioDrivers& operator=(const CAsioDrivers&) = delete;

    // Up to `maximum` names, in list order.
    std::vector<std::u16string> GetDriverNames(size_t maximum) const;
    bool LoadDriver(const std::u16string& name);
    void RemoveCurrentDriver();
    // The list position of the current driver, -1 when none is loaded.
    int32_t GetCurrentDriverIndex() const { return fCurrent; }
    const std::vector<TASIODriverEntry>& Entries() const { return fEntries; }

private:
    std::vector<TASIODriverEntry> fEntries;
    int32_t fCurrent{-1};
};

// Calls on the current driver; ASE_NotPresent when there is none.
ASIOError ASIOInit(ASIODriverInfo* info);
ASIOError ASIOExit();
ASIOError ASIOStart();
ASIOError ASIOStop();
ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs);
ASIOError ASIOGetLatencies(int32_t* input, int32_t* output);
ASIOError ASIOGetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity);
ASIOError ASIOCanSampleRate(double rate);
ASIOError ASIOGetSampleRate(double* rate);
ASIOError ASIOSetSampleRate(double rate);
ASIOError ASIOGetClockSources(ASIOClockSource* sources, int32_t* count);
ASIOError ASIOSetClockSource(int32_t index);
ASIOError ASIOGetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp);
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info);
ASIOError ASIOCreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, const ASIOCallbacks* callbacks);
ASIOError ASIODisposeBuffers();
ASIOError ASIOControlPanel();
ASIOError ASIOFuture(int32_t selector, void* options);
ASIOError ASIOOutputReady();

// The current driver object, for the identity query; null when none is loaded.
IASIODriver* GetCurrentASIODriver();

} // namespace NSWinAudio
