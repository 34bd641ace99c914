// The library's layer over the ASIO host calls: one process-wide host state that orders the
// calls, thin wrappers that turn host results into exceptions, and the readers of what a driver
// offers (rates, buffer sizes, clock sources, channel names). Everything a driver reports is
// bounded here before the engine uses it.
#pragma once

#include "libs/ljudra/SoundDriver.h"
#include "platform/winaudio/AsioHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {

enum EASIOHostState : uint32_t {
    kASIOHostIdle = 900,
    kASIOHostListed = 901,
    kASIOHostInitialised = 902,
    kASIOHostPrepared = 903,
    kASIOHostRunning = 904,
};

// Driver-reported limits the engine accepts.
constexpr int32_t kMaxASIOChannels = 512;
constexpr int32_t kMaxASIOFrames = 65536;
constexpr size_t kMaxASIOBufferSizes = 256;
constexpr int32_t kMaxASIOClockSources = 100;

EASIOHostState GetASIOHostState();

// Driver list.
std::vector<std::u16string> ListASIODriverNames();
void ReleaseASIODriverList();
bool FindASIODriverClassID(const std::u16string& driverName, std::string* classID);

// Wrappers over the current driver.
void ExitASIODriver();
void DisposeASIOBuffers();
void StopASIODriver();
void StartASIODriver();
void CreateASIOBuffers(NSWinAudio::ASIOBufferInfo* infos, int32_t count, int32_t frames,
                       const NSWinAudio::ASIOCallbacks* callbacks);
void GetASIOChannelCounts(int32_t* inputs, int32_t* outputs);
NSWinAudio::ASIOChannelInfo GetASIOChannelInfo(int32_t channel, bool isInput);
int32_t GetASIOPreferredBufferSize();
int32_t GetASIOInputLatency();
int32_t GetASIOOutputLatency();
void SelectASIOClockSource(int32_t index);
uint32_t GetASIOSampleRate();
uint32_t SetASIOSampleRate(uint32_t rate);
void OpenASIOControlPanel();

// Loads and initialises a driver of the list; answers its version.
int32_t LoadASIODriver(const std::u16string& driverName, bool hardwareControl, std::string* deviceIdentifier);
bool QueryASIODeviceIdentifier(const std::u16string& driverName, std::u16string* identifier);

std::vector<uint32_t> ProbeASIOSampleRates();
uint32_t DefaultASIOSampleRate(const std::vector<uint32_t>& rates);
uint32_t NearestASIOSampleRate(const std::vector<uint32_t>& rates, uint32_t rate);
std::vector<uint32_t> ListASIOBufferSizes();
// The list rules over one driver answer (exposed for tests).
std::vector<uint32_t> MakeASIOBufferSizes(int32_t minimum, int32_t maximum, int32_t preferred, int32_t granularity);
std::vector<NSWinAudio::ASIOClockSource> ListASIOClockSources();
// A name a driver hands over in a fixed field (channels, clock sources): at most 32 bytes up to
// the first zero, in the ANSI code page; false, and no name, when the bytes are no text there.
bool ReadDriverSuppliedName(const char* field, size_t fieldSize, std::u16string& name);
std::vector<std::u16string> GetASIOClockSourceNames(const std::vector<NSWinAudio::ASIOClockSource>& sources);
uint32_t CurrentASIOClockSource(const std::vector<NSWinAudio::ASIOClockSource>& sources);
std::vector<std::u16string> ListASIOInputChannelNames(int32_t count);
std::vector<std::u16string> ListASIOOutputChannelNames(int32_t count);

CPairMask BuildPairMask(const CPairMask& mask, uint32_t pairCount);
void EnsureOneInputPair(CPairMask& mask);
void EnsureOneOutputPair(CPairMask& mask);

// Plain failures of the host wrappers.
[[noreturn]] void ThrowPlainException();
[[noreturn]] void ThrowPlainRuntimeError();

} // namespace NSTrasko
