// The glue to the makers' hardware-control library: a loader that finds the library beside
// this one (by absolute path only, preferring a newer copy in the common folder), loads it and
// resolves its entry points by name; one glue
// object at a time that registers the call-backs; open devices that keep the glue alive; and
// one function per entry point that turns a non-zero status into an exception.
#pragma once

#include "base/LibraryVersion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSHevoGlue {

class IConnectionHandler
{
public:
    virtual void OnConnectionChanged() = 0;
    virtual ~IConnectionHandler() = default;
};

class IButtonHandler
{
public:
    virtual void OnButton(uint64_t deviceHandle, uint32_t button) = 0;
    virtual ~IButtonHandler() = default;
};

namespace NSPrivate {
class CGlueImpl;
class CSharedDeviceImpl;
} // namespace NSPrivate

using CGluePtr = std::shared_ptr<NSPrivate::CGlueImpl>;
using CDevicePtr = std::shared_ptr<NSPrivate::CSharedDeviceImpl>;

// Library file names, in order of preference, looked for in this library's own folder.
extern const char* const kHevoLibraryNames[3];

CGluePtr CreateGlue(IConnectionHandler* connection, IButtonHandler* button);
CDevicePtr OpenSharedDevice(const CGluePtr& glue, const std::string& identifier);
const std::string& GetDeviceId(const CDevicePtr& device);
uint64_t GetDeviceHandle(const CDevicePtr& device);
void GetCurrentDevices(const CGluePtr& glue, std::vector<std::string>& list);

uint32_t GetDeviceChannelCount(const CDevicePtr& device);
uint32_t GetDeviceChannelGainSafePaddedChannel(const CDevicePtr& device, uint32_t channel);
float GetDeviceChannelGainSafePaddingDB(const CDevicePtr& device, uint32_t channel);
void SetDeviceChannelGainSafeRoutingEnable(const CDevicePtr& device, uint32_t channel, bool enable);
void SetDeviceGainSafeIndicator(const CDevicePtr& device, uint32_t value);
void SetDeviceChannelActiveIndicator(const CDevicePtr& device, uint32_t channel, bool active);
uint32_t GetPreferredSampleRate(const CDevicePtr& device);
uint32_t GetPreferredBufferSize(const CDevicePtr& device);
void SetDirectMonitoring(const CDevicePtr& device, bool on);
bool HasControlPanel(const CDevicePtr& device);
uint32_t TestCommand(uint32_t command, uint64_t a, uint64_t b, uint64_t c, int32_t d);
void GetHevoVersion(uintptr_t first, uintptr_t second);

// Raises the exception a status stands for (returns for 0).
void ThrowHevoStatus(uint32_t status);
// The status for the exception in flight; call only inside a catch clause.
uint32_t HevoStatusFromException() noexcept;

// The folder this library was loaded from (no trailing slash).
std::string GetOwnModuleFolder();

// The second place a copy of the hardware library is looked for: "/opt/Brannvik Software/Hevo".
std::string GetHevoCommonFolder();

// A library file's version, read from its real name (base/LibraryVersion.h): XNotFound ("file")
// when the file is not there, a std::runtime_error when its name carries no version.
using THevoFileVersion = NSCorvel::TLibraryFileVersion;
THevoFileVersion GetFileVersion(const std::string& path);

// Finds and loads the library: the first of kHevoLibraryNames in ownFolder (XNotFound "dll" when
// there is none), unless the first of them in commonFolder has a higher version, compared as
// (major * 1000 + minor) * 1000 + third. A failed load raises ThrowHevoLoadFailure's exception for
// its system reason.
void* LoadHevoLibrary(const std::string& ownFolder, const std::string& commonFolder);

// The exception of a failed load for the system's reason (an errno value, 0 for none): XOutOfSpace
// for no descriptors or memory; XRead "dll" for a file that cannot be read or is no library
// (EIO, ENOEXEC); XNotFound "dll" for a file not there, such as a library it needs (ENOENT,
// ENOTDIR); else XOpen "dll". All with an empty message.
[[noreturn]] void ThrowHevoLoadFailure(int systemError);
// The system's reason the loader's message ends in (its words for an errno value), or 0.
int LoadFailureReason(const char* loaderMessage);

} // namespace NSHevoGlue
