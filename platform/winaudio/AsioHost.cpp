/*
 * Keeps a registry of driver classes, reads the user's driver list, and routes C-style host calls
 * to the one driver object that is current in the process. A list entry maps a display name to a
 * class name, the registry maps the class name to a factory, and the object it makes lands in the
 * holder behind CurrentDriver(). Until a load succeeds the host calls answer ASE_NotPresent. The
 * registry has a mutex but the current driver has none, so callers must serialise loading,
 * unloading and host calls.
 */
#include "platform/winaudio/AsioHost.h"

#include "base/UTF8.h"
#include "platform/winaudio/AudioDevice.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace NSWinAudio {

const char16_t kBuiltinASIODriverName[] = u"ASIO Tavorin Output";
const char kBuiltinASIODriverClass[] = "builtin";

std::unique_ptr<IASIODriver> MakeBuiltinASIODriver();

namespace {

std::mutex gClassesLock;

// Being a function-local static, the map exists on first use, even when another file's static
// initialiser registers a class. Callers hold gClassesLock for as long as they use the returned
// reference.
std::map<std::string, TASIODriverFactory>& Classes()
{
    static std::map<std::string, TASIODriverFactory> classes{
        {kBuiltinASIODriverClass, [] { return MakeBuiltinASIODriver(); }},
    };
    return classes;
}

// The current driver of the host calls. Its holder is never destroyed, so that a driver list
// destroyed at exit after this file's statics still unloads the driver instead of deleting it
// twice.
std::unique_ptr<IASIODriver>& CurrentDriver()
{
    static auto* current = new std::unique_ptr<IASIODriver>;
    return *current;
}

// Carriage return is stripped too, so files with CRLF line ends parse the same. For " a b \r"
// first is 1 and last is 3, giving the three characters "a b".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// A second registration under the same name replaces the factory; objects already made are not
// touched. The factory must be callable, as CreateASIODriverObject runs it without a check.
void RegisterASIODriverClass(const std::string& className, TASIODriverFactory factory)
{
    std::lock_guard<std::mutex> guard(gClassesLock);
    Classes()[className] = std::move(factory);
}

void UnregisterASIODriverClass(const std::string& className)
{
    std::lock_guard<std::mutex> guard(gClassesLock);
    if (className != kBuiltinASIODriverClass) {
        Classes().erase(className);
    }
}

std::unique_ptr<IASIODriver> CreateASIODriverObject(const std::string& className)
{
    TASIODriverFactory factory;
    {
        std::lock_guard<std::mutex> guard(gClassesLock);
        auto found = Classes().find(className);
        if (found == Classes().end()) {
            return nullptr;
        }
        // The factory is copied out and run after the lock is released: it may then use the
        // registry itself without deadlock, and a concurrent unregister cannot destroy it while it
        // runs.
        factory = found->second;
    }
    return factory();
}

std::vector<TASIODriverEntry> ParseASIODriverList(const char* text, size_t size)
{
    std::vector<TASIODriverEntry> entries;
    size = std::min(size, kMaxASIOListBytes);
    size_t position = 0;
    while (position < size && entries.size() < kMaxASIODrivers) {
        size_t end = position;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        const std::string line(text + position, end - position);
        position = end + 1;
        const size_t hash = line.find('#');
        // With no '#', hash is npos and substr keeps the whole line. "Card = cls=2 # x" becomes
        // name "Card" and class "cls=2", as only the first '=' splits.
        const std::string content = line.substr(0, hash);
        const size_t equals = content.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = Trim(content.substr(0, equals));
        const std::string className = Trim(content.substr(equals + 1));
        // Lengths are counted in UTF-8 bytes, before the conversion to UTF-16. The file is read as
        // raw bytes, so embedded NULs can occur and are refused here.
        if (name.empty() || className.empty() || name.size() > kMaxASIONameBytes ||
            className.size() > kMaxASIOClassBytes || name.find('\0') != std::string::npos ||
            className.find('\0') != std::string::npos) {
            continue;
        }
        entries.push_back(TASIODriverEntry{NSTextPackage::UTF8ToUTF16Replacing(name, u'?'), className});
    }
    return entries;
}

std::string GetASIODriverListPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative or empty value counts as unset, here and for HOME; with neither usable the path
    // is empty and ReadASIODriverList acts as if there were no file.
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return {};
        }
        folder = std::string(home) + "/.config";
    }
    return folder + "/tavorin/asio-drivers";
}

std::vector<TASIODriverEntry> ReadASIODriverList()
{
    const std::string path = GetASIODriverListPath();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    std::vector<TASIODriverEntry> entries;
    if (file == nullptr) {
        entries.push_back(TASIODriverEntry{kBuiltinASIODriverName, kBuiltinASIODriverClass});
    } else {
        std::string text(kMaxASIOListBytes, '\0');
        const size_t got = std::fread(text.data(), 1, text.size(), file);
        std::fclose(file);
        // A file that exists but yields no valid line gives an empty list; the built-in driver is
        // not added to it.
        entries = ParseASIODriverList(text.data(), got);
    }
    // The built-in driver plays on the first output device: without one it is not listed.
    if (GetAudioDevices()->ListOutputs().empty()) {
        std::erase_if(entries, [](const TASIODriverEntry& entry) { return entry.fClass == kBuiltinASIODriverClass; });
    }
    return entries;
}

// Driver list

CAsioDrivers::CAsioDrivers() : fEntries(ReadASIODriverList()) {}

// The current driver belongs to the process, so this unloads it whichever list loaded it.
CAsioDrivers::~CAsioDrivers() { RemoveCurrentDriver(); }

std::vector<std::u16string> CAsioDrivers::GetDriverNames(size_t maximum) const
{
    std::vector<std::u16string> names;
    for (size_t i = 0; i < fEntries.size() && names.size() < maximum; ++i) {
        names.push_back(fEntries[i].fName);
    }
    return names;
}

bool CAsioDrivers::LoadDriver(const std::u16string& name)
{
    // The old driver is destroyed before the new one is made, so this call never has both alive;
    // after a failed load no driver is current and fCurrent is -1.
    RemoveCurrentDriver();
    for (size_t i = 0; i < fEntries.size(); ++i) {
        // With duplicate names the first entry decides, even when its class cannot be created.
        if (fEntries[i].fName == name) {
            CurrentDriver() = CreateASIODriverObject(fEntries[i].fClass);
            if (CurrentDriver()) {
                fCurrent = static_cast<int32_t>(i);
                return true;
            }
            return false;
        }
    }
    return false;
}

void CAsioDrivers::RemoveCurrentDriver()
{
    CurrentDriver().reset();
    fCurrent = -1;
}

// The pointer is borrowed: it dangles once a driver is loaded or removed, or a CAsioDrivers is
// destroyed.
IASIODriver* GetCurrentASIODriver() { return CurrentDriver().get(); }

// Host calls

ASIOError ASIOInit(ASIODriverInfo* info)
{
    if (!CurrentDriver()) {
        return ASE_NotPresent;
    }
    // A refused Init gives the same code as no driver, but the driver object stays current.
    if (!CurrentDriver()->Init(info != nullptr ? info->sysRef : nullptr)) {
        return ASE_NotPresent;
    }
    if (info != nullptr) {
        info->driverVersion = CurrentDriver()->GetDriverVersion();
    }
    return ASE_OK;
}

// Leaves the driver loaded; RemoveCurrentDriver is what destroys it.
ASIOError ASIOExit() { return CurrentDriver() ? ASE_OK : ASE_NotPresent; }

// Expands to a complete return statement for members that return ASIOError. Arguments reach the
// driver unchecked, null pointers included.
#define TAVORIN_ASIO_FORWARD(call) return CurrentDriver() ? CurrentDriver()->call : ASE_NotPresent

ASIOError ASIOStart() { TAVORIN_ASIO_FORWARD(Start()); }
ASIOError ASIOStop() { TAVORIN_ASIO_FORWARD(Stop()); }
ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs) { TAVORIN_ASIO_FORWARD(GetChannels(inputs, outputs)); }
ASIOError ASIOGetLatencies(int32_t* input, int32_t* output) { TAVORIN_ASIO_FORWARD(GetLatencies(input, output)); }
ASIOError ASIOGetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity)
{
    TAVORIN_ASIO_FORWARD(GetBufferSize(minimum, maximum, preferred, granularity));
}
ASIOError ASIOCanSampleRate(double rate) { TAVORIN_ASIO_FORWARD(CanSampleRate(rate)); }
ASIOError ASIOGetSampleRate(double* rate) { TAVORIN_ASIO_FORWARD(GetSampleRate(rate)); }
ASIOError ASIOSetSampleRate(double rate) { TAVORIN_ASIO_FORWARD(SetSampleRate(rate)); }
ASIOError ASIOGetClockSources(ASIOClockSource* sources, int32_t* count)
{
    TAVORIN_ASIO_FORWARD(GetClockSources(sources, count));
}
ASIOError ASIOSetClockSource(int32_t index) { TAVORIN_ASIO_FORWARD(SetClockSource(index)); }
ASIOError ASIOGetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp)
{
    TAVORIN_ASIO_FORWARD(GetSamplePosition(position, stamp));
}
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info) { TAVORIN_ASIO_FORWARD(GetChannelInfo(info)); }
ASIOError ASIOCreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, const ASIOCallbacks* callbacks)
{
    TAVORIN_ASIO_FORWARD(CreateBuffers(infos, count, frames, callbacks));
}
ASIOError ASIODisposeBuffers() { TAVORIN_ASIO_FORWARD(DisposeBuffers()); }
ASIOError ASIOControlPanel() { TAVORIN_ASIO_FORWARD(ControlPanel()); }
ASIOError ASIOFuture(int32_t selector, void* options) { TAVORIN_ASIO_FORWARD(Future(selector, options)); }
ASIOError ASIOOutputReady() { TAVORIN_ASIO_FORWARD(OutputReady()); }

#undef TAVORIN_ASIO_FORWARD

} // namespace NSWinAudio
