// Ljudra: audio card access. The one header a host includes.
//
// The host opens the library with Ljudra_Create("ILjudra2", ...) and gets an ILjudra. Every
// object the library hands out is deleted by the host through its virtual destructor; the
// host's own objects (renderer, byte streams) are only borrowed. No exception crosses this
// boundary: every operation answers a result code, kLjudraSuccess (991) on success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSLjudra2 {

// Result codes.
constexpr uint32_t kLjudraSuccess = 991;
constexpr uint32_t kLjudraBadAlloc = 992;
constexpr uint32_t kLjudraInvalidArgument = 993;
constexpr uint32_t kLjudraInvariantCorrupt = 994;
constexpr uint32_t kLjudraIllegalCallSequence = 995;
constexpr uint32_t kLjudraLogicError = 996;
constexpr uint32_t kLjudraOpenFailed = 998;
constexpr uint32_t kLjudraNotFound = 999;
constexpr uint32_t kLjudraReadFailure = 1000;
constexpr uint32_t kLjudraWriteFailure = 1001;
constexpr uint32_t kLjudraFormatViolation = 1002;
constexpr uint32_t kLjudraOutOfSpace = 1003;
constexpr uint32_t kLjudraRuntimeError = 1004;
constexpr uint32_t kLjudraNotReady = 1005;
// Codes from here up carry a tunnelled failure code of the base library.
constexpr uint32_t kLjudraTunnelBase = 100000;

// A driver specification as a plain record: four UTF-16 texts of at most 255 units with a
// NUL, and four flags (plays, records, two family capabilities).
struct CDriverSpecRecord
{
    char16_t fFamily[256];
    char16_t fDevice[256];
    char16_t fVersion[256];
    char16_t fMaker[256];
    uint32_t fFlags[4];
};
static_assert(sizeof(CDriverSpecRecord) == 2064);

// Direct-monitoring setting of one input channel.
struct CChannelSetting
{
    uint32_t fOn;         // 1 = monitored
    float fPan;           // -1 left .. +1 right
    uint32_t fOutputPair; // output pair the input is monitored on
    float fGainDB;
};
static_assert(sizeof(CChannelSetting) == 16);

// Driver settings as a plain record. Channels come in stereo pairs: pair p holds 2p and 2p+1.
struct CDriverSettings
{
    uint32_t fSampleRate;
    uint32_t fBufferSize;        // frames
    uint32_t fClockSource;       // index into GetClockSourceNames
    uint8_t fInputEnables[256];  // one byte per input pair, 1 = enabled
    uint8_t fOutputEnables[256]; // one byte per output pair
    CChannelSetting fChannelSettings[512];
    uint32_t fApplyDirectMonitoring;
};
static_assert(sizeof(CDriverSettings) == 8720);
static_assert(offsetof(CDriverSettings, fChannelSettings) == 524);
static_assert(offsetof(CDriverSettings, fApplyDirectMonitoring) == 8716);

// Time of a buffer as the driver reports it; both 0 when the driver reports none.
struct CTimeInfo
{
    uint64_t fSamplePosition;
    uint64_t fSystemTimeNs;
};
static_assert(sizeof(CTimeInfo) == 16);

// Optional parameters of Ljudra_Create.
struct CCreateParams
{
    void* fHostWindow; // null, or the host's window token
    uint32_t fFlags;   // 0, or 2 to ask for hardware control
};

// Byte streams the host implements for the stored driver specification.
class IByteWriter
{
public:
    virtual uint32_t WriteAt(uint64_t position, uint64_t count, const void* bytes) = 0;
    virtual uint64_t GetSize() = 0;

protected:
    ~IByteWriter() = default;
};

class IByteReader
{
public:
    virtual uint32_t ReadAt(uint64_t position, uint64_t count, void* bytes) = 0;

protected:
    ~IByteReader() = default;
};

class IDriverSpec
{
public:
    virtual ~IDriverSpec() = default;
    virtual uint32_t GetRecord(CDriverSpecRecord* out) const = 0;
    virtual uint32_t IsEqual(const IDriverSpec* other, uint32_t* equal) const = 0;
    virtual IDriverSpec* Clone(uint32_t* code) const = 0;
    virtual uint32_t IsValid() const = 0;
};

// A read-only vector handed out by the library; the pointers stay valid while it lives.
template <class T>
class IVector
{
public:
    virtual ~IVector() = default;
    virtual uint32_t GetCount() const = 0;
    virtual const T* GetData() const = 0;
    virtual uint32_t IsValid() const = 0;
};

class IClient;

// The host's render callback. Render runs on the driver's audio thread and must not throw;
// the notices are delivered from IClient::Idle on the host's thread.
class IRenderer
{
public:
    virtual void Render(IClient* client, uint32_t frames, float** inputs, uint32_t inputCount,
                        const CTimeInfo* inputTime, float** outputs, uint32_t outputCount,
                        const CTimeInfo* outputTime) = 0;
    virtual void OnDriverFailed(IClient* client) = 0;
    virtual void OnDriverFormatChanged(IClient* client, const CDriverSettings* settings) = 0;
    virtual void OnDriverListChanged(IClient* client) = 0;

protected:
    ~IRenderer() = default;
};

// Hardware buttons of the makers' own interfaces (only with hardware control).
class IButtonListener
{
public:
    virtual void OnHardwareButton(uint32_t button) = 0;

protected:
    ~IButtonListener() = default;
};

class IClient
{
public:
    virtual ~IClient() = default;
    virtual uint32_t SetDriverSpec(const IDriverSpec* spec, uint32_t* driverWorking) = 0;
    virtual uint32_t SetDriverSpecWithSettings(const IDriverSpec* spec, const CDriverSettings* settings,
                                               uint32_t* driverWorking) = 0;
    virtual IDriverSpec* GetDriverSpec(uint32_t* code) = 0;
    virtual IVector<uint32_t>* GetSampleRates(uint32_t* code) = 0;
    virtual IVector<const char16_t*>* GetInputChannelNames(uint32_t* code) = 0;
    virtual IVector<const char16_t*>* GetOutputChannelNames(uint32_t* code) = 0;
    virtual IVector<uint32_t>* GetBufferSizes(uint32_t* code) = 0;
    virtual IVector<const char16_t*>* GetClockSourceNames(uint32_t* code) = 0;
    virtual uint32_t SetSettings(const CDriverSettings* settings, uint32_t* driverWorking) = 0;
    virtual uint32_t GetSettings(CDriverSettings* out) = 0;
    virtual uint32_t GetInputLatency(uint64_t* microseconds) = 0;
    virtual uint32_t GetOutputLatency(uint64_t* microseconds) = 0;
    virtual uint32_t CanMonitorInputs(uint8_t* out) = 0;
    virtual uint32_t HasHardwareControls(uint8_t* out) = 0;
    virtual uint32_t GetGainSafePaddedChannel(uint32_t channel, uint32_t* out) = 0;
    virtual uint32_t GetGainSafePaddingDB(uint32_t channel, float* out) = 0;
    virtual uint32_t SetGainSafeRoutingEnable(uint32_t channel, uint32_t enable) = 0;
    virtual uint32_t SetGainSafeIndicator(uint32_t mode) = 0;
    virtual uint32_t SetChannelActiveIndicator(uint32_t channel, uint32_t active) = 0;
    virtual uint32_t DisableDirectMonitoring() = 0;
    virtual uint32_t ReleaseDriver() = 0;
    virtual uint32_t ReopenDriver(uint32_t* driverWorking) = 0;
    virtual uint32_t Idle() = 0;
    virtual uint32_t ShowControlPanel() = 0;
    virtual uint32_t HasControlPanel(uint32_t* out) = 0;
    virtual uint32_t IsValid() const = 0;
};

class ILjudra
{
public:
    virtual ~ILjudra() = default;
    virtual uint32_t Ping() = 0;
    virtual IVector<const IDriverSpec*>* GetDriverSpecs(uint32_t* code) = 0;
    virtual IClient* OpenClient(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                uint32_t* driverWorking, uint32_t* code) = 0;
    virtual IClient* OpenClientWithSettings(IRenderer* renderer, IButtonListener* buttons, const IDriverSpec* spec,
                                            const CDriverSettings* settings, uint32_t* driverWorking,
                                            uint32_t* code) = 0;
    virtual uint32_t WriteDriverSpec(const IDriverSpec* spec, IByteWriter* writer, uint64_t* position) = 0;
    virtual IDriverSpec* ReadDriverSpec(IByteReader* reader, uint64_t* position, uint32_t* code) = 0;
    virtual uint32_t IsValid() const = 0;
};

} // namespace NSLjudra2

extern "C" {
void* Ljudra_New(size_t size);
void Ljudra_Delete(void* memory);
NSLjudra2::ILjudra* Ljudra_Create(const char* interfaceName, const NSLjudra2::CCreateParams* params, uint32_t* code);
}
