/*
 * Loads the hardware-control library at run time and wraps its C entry points in functions that
 * throw. CreateGlue fills gLoaderSlot with the loaded library and registers the call-backs;
 * devices opened after that hold the glue they were given, so it outlives them. Calls into the
 * library fetch their function through Entry, which refuses while gLoaderSlot is empty, and
 * returned statuses go through ThrowHevoStatus. In the other direction, the call-backs turn
 * exceptions into statuses with the same table. GetHevoVersion needs no glue, because it holds the
 * library loaded for its own duration.
 */
#include "libs/ljudra/HevoGlue.h"

#include "libs/ljudra/AsioHostLayer.h"
#include "libs/ljudra/LjudraFailure.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/LibraryVersion.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace NSHevoGlue {

const char* const kHevoLibraryNames[3] = {"HevoLib.so", "HevoLibTesting.so", "HevoLibDebugging.so"};

namespace {

using namespace NSCorvel;

// Largest array GetCurrentDevices offers the library: a reported count of 1000 still gives 256
// places.
constexpr uint32_t kMaxDevices = 256;

// The values index both kEntryNames and the loader's pointer cache, so the order here must match
// the order of the names. kEntryCount stays last because it sizes both arrays.
enum EEntry : size_t {
    kGetVersion,
    kCreate,
    kDispose,
    kGetCurrentDevices,
    kDeviceOpen,
    kDeviceClose,
    kGetDeviceChannelCount,
    kGetDeviceChannelGainSafePaddedChannel,
    kGetDeviceChannelGainSafePaddingDB,
    kSetDeviceChannelGainSafeRoutingEnable,
    kSetDeviceGainSafeIndicator,
    kSetDeviceChannelActiveIndicator,
    kGetPreferredSampleRate,
    kGetPreferredBufferSize,
    kSetDirectMonitoring,
    kHasControlPanel,
    kTestCommand,
    kEntryCount
};

const char* const kEntryNames[kEntryCount] = {
    "Hevo_GetVersion",
    "Hevo_Create",
    "Hevo_Dispose",
    "Hevo_GetCurrentDevices",
    "Hevo_DeviceOpen",
    "Hevo_DeviceClose",
    "Hevo_GetDeviceChannelCount",
    "Hevo_GetDeviceChannelGainSafePaddedChannel",
    "Hevo_GetDeviceChannelGainSafePaddingDB",
    "Hevo_SetDeviceChannelGainSafeRoutingEnable",
    "Hevo_SetDeviceGainSafeIndicator",
    "Hevo_SetDeviceChannelActiveIndicator",
    "Hevo_GetPreferredSampleRate",
    "Hevo_GetPreferredBufferSize",
    "Hevo_SetDirectMonitoring",
    "Hevo_HasControlPanel",
    "Hevo_TestCommand",
};

using TConnectionCallback = uint32_t (*)(void* context);
using TButtonCallback = uint32_t (*)(uint64_t handle, uint32_t button, void* context);

// Used in both directions, from status to exception and back. Invalid argument has two rows: 2
// when the object type is "handle", 4 without one. The table is passed on as a bare pointer with
// no length, so the end row must stay last; being static keeps that pointer valid after the
// return.
const CFailureCodeTableRow* StatusTable()
{
    static const std::vector<CFailureCodeTableRow> table = {
        {kFailureCode_RuntimeError_AlreadyExists, 1}, {kFailureCode_LogicError_InvalidArgument, "handle", 2},
        {kFailureCode_RuntimeError_Open, 3},          {kFailureCode_LogicError_InvalidArgument, 4},
        {kFailureCode_RuntimeError_VersionTooOld, 5}, {kFailureCode_LogicError_IllegalCallSequence, 6},
        {kFailureCode_LogicError_OutOfRange, 7},      {kFailureCode_BadAlloc, 8},
        {kFailureCode_NonCorvelException, 9},         {kFailureCodeTableEnd, 0},
    };
    return table.data();
}

// Statuses below fBase must have a row in StatusTable; those from fBase up skip that check in
// ThrowHevoStatus.
constexpr TFailureCodeRange kStatusRange{1000, 0xFFFFFFFF};

// stat follows links, so a link to a regular file counts; a folder or a failed stat does not.
bool FileExists(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends one part to a path, or XOutOfSpace ("path") when the result would not fit.
void AppendToPath(std::string& path, const std::string& part)
{
    // The extra 1 is for the closing null. With a PATH_MAX of 4096, a result of 4094 characters
    // passes and one of 4095 throws, leaving path unchanged.
    if (path.size() + part.size() + 1 >= PATH_MAX) {
        ThrowWithObjectType(XOutOfSpace(""), "path");
    }
    path += part;
}

std::string ErrorText(int error)
{
    char buffer[256];
    // This form of strerror_r may return a fixed text and leave the buffer untouched, so the
    // returned pointer is used and not the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

// The file must open, read and start as a shared object before the loader sees it: the reasons
// for a failure there are the system's own.
void CheckLibraryFile(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        ThrowHevoLoadFailure(errno);
    }
    unsigned char header[64] = {};
    ssize_t got = 0;
    // Only a read interrupted by a signal is repeated; a short file ends the loop and is refused
    // by the size test below.
    do {
        got = ::read(file, header, sizeof header);
    } while (got < 0 && errno == EINTR);
    // Kept before the close, which may change errno.
    const int error = got < 0 ? errno : 0;
    ::close(file);
    if (error != 0) {
        ThrowHevoLoadFailure(error);
    }
    // The smallest header (32-bit) is 52 bytes.
    if (got < 52 || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
        ThrowHevoLoadFailure(ENOEXEC);
    }
}

uint32_t CombinedVersion(const THevoFileVersion& version)
{
    // Version 2.13.5 gives (2 * 1000 + 13) * 1000 + 5 = 2013005. The order is right only while
    // minor and third stay below 1000.
    return (version.major * 1000u + version.minor) * 1000u + version.third;
}

// The first library name that exists in the common folder, or empty.
std::string FindCommonCopy(const std::string& commonFolder)
{
    for (const char* name : kHevoLibraryNames) {
        // The try is inside the loop so that a path too long for one name skips that name only,
        // and LoadHevoLibrary can still use the copy it already found.
        try {
            std::string candidate = commonFolder;
            AppendToPath(candidate, "/");
            AppendToPath(candidate, name);
            if (FileExists(candidate)) {
                return candidate;
            }
        } catch (...) {
            // the next name
        }
    }
    return {};
}

} // namespace

std::string GetHevoCommonFolder() { return "/opt/Brannvik Software/Hevo"; }

void ThrowHevoLoadFailure(int systemError)
{
    // No case needs a break, because each one leaves by an exception. A reason of 0, meaning none
    // was recognised, takes the default.
    switch (systemError) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        ThrowWithObjectType(XOutOfSpace(""), nullptr);
    case EIO:
    case ENOEXEC:
        ThrowWithObjectType(XRead(""), "dll");
    case ENOENT:
    case ENOTDIR:
        ThrowWithObjectType(XNotFound(""), "dll");
    default:
        ThrowWithObjectType(XOpen(""), "dll");
    }
}

int LoadFailureReason(const char* loaderMessage)
{
    const std::string text = loaderMessage != nullptr ? loaderMessage : "";
    // The loader reports text and no errno, so the end of its message is compared with the
    // system's own words. A message ending in ": No such file or directory" gives ENOENT. The
    // colon and space keep the words from matching the tail of a longer phrase.
    for (const int error : {EMFILE, ENFILE, ENOMEM, EIO, ENOENT, ENOTDIR}) {
        const std::string words = ": " + ErrorText(error);
        if (text.size() >= words.size() && text.compare(text.size() - words.size(), words.size(), words) == 0) {
            return error;
        }
    }
    return 0;
}

THevoFileVersion GetFileVersion(const std::string& path) { return GetLibraryFileVersion(path); }

void* LoadHevoLibrary(const std::string& ownFolder, const std::string& commonFolder)
{
    std::string chosen;
    for (const char* name : kHevoLibraryNames) {
        const std::string candidate = ownFolder + "/" + name;
        if (FileExists(candidate)) {
            chosen = candidate;
            break;
        }
    }
    // Not beside this library: the common folder is not searched either.
    if (chosen.empty()) {
        NSLjudra2::ThrowDllNotFound();
    }
    // A newer copy in the common folder is the one loaded.
    const std::string common = FindCommonCopy(commonFolder);
    if (!common.empty()) {
        try {
            // Equal versions keep the copy beside this library. A version that cannot be read, on
            // either side, ends in the catch with the same result.
            if (CombinedVersion(GetFileVersion(common)) > CombinedVersion(GetFileVersion(chosen))) {
                chosen = common;
            }
        } catch (...) {
            // the copy beside this library
        }
    }
    // The check comes after the choice, so a damaged newer copy in the common folder fails the
    // load; there is no return to the other copy.
    CheckLibraryFile(chosen);
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols from resolving references in others loaded later.
    void* module = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ThrowHevoLoadFailure(LoadFailureReason(::dlerror()));
    }
    return module;
}

namespace {

// Owns the dlopen handle. It cannot be copied, since each copy would close the same handle, and
// the cached entry pointers are good only while it lives.
class CHevoLoader
{
public:
    CHevoLoader() : fModule(LoadHevoLibrary(GetOwnModuleFolder(), GetHevoCommonFolder())) {}
    ~CHevoLoader() { ::dlclose(fModule); }
    CHevoLoader(const CHevoLoader&) = delete;
    CHevoLoader& operator=(const CHevoLoader&) = delete;

    void* Entry(EEntry entry)
    {
        // Looked up on first use, so a library without one of the entry points still loads, and
        // only the call that needs it throws.
        if (fEntries[entry] == nullptr) {
            fEntries[entry] = ::dlsym(fModule, kEntryNames[entry]);
            if (fEntries[entry] == nullptr) {
                ThrowWithObjectType(XNotFound(kEntryNames[entry]), "symbol");
            }
        }
        return fEntries[entry];
    }

private:
    void* fModule;
    void* fEntries[kEntryCount]{};
};

// The one loaded library. Entry reads it, and CGlueImpl takes a filled slot as the sign that
// another instance exists.
std::shared_ptr<CHevoLoader> gLoaderSlot;

class CScopedHevoLoader
{
public:
    CScopedHevoLoader()
    {
        if (!gLoaderSlot) {
            gLoaderSlot = std::make_shared<CHevoLoader>();
        }
        fLoader = gLoaderSlot;
    }
    ~CScopedHevoLoader()
    {
        // The own reference must go before the count is read. With a single scope the count falls
        // from 2 to 1, which means only the slot is left and the library can be unloaded; with a
        // second scope alive it falls from 3 to 2 and the library stays.
        fLoader.reset();
        if (gLoaderSlot && gLoaderSlot.use_count() == 1) {
            gLoaderSlot.reset(); // unloads the library
        }
    }
    CScopedHevoLoader(const CScopedHevoLoader&) = delete;
    CScopedHevoLoader& operator=(const CScopedHevoLoader&) = delete;

private:
    std::shared_ptr<CHevoLoader> fLoader;
};

// Does not load anything itself: a CScopedHevoLoader must be alive. The cast is unchecked, so T
// must be the exact signature of the library's function.
template <class T>
T Entry(EEntry entry)
{
    if (!gLoaderSlot) {
        NSLjudra2::ThrowIllegalCallSequence();
    }
    return reinterpret_cast<T>(gLoaderSlot->Entry(entry));
}

uint32_t ConnectionCallback(void* context);
uint32_t ButtonCallback(uint64_t handle, uint32_t button, void* context);

} // namespace

namespace NSPrivate {

class CGlueImpl
{
public:
    CGlueImpl(IConnectionHandler* connection, IButtonHandler* button) : fConnection(connection), fButton(button)
    {
        if (gLoaderSlot) {
            ThrowWithObjectType(XIllegalCallSequence("Only one instance of CGlueImpl is allowed at any time!"),
                                nullptr);
        }
        // Must come before the first Entry call, which needs the filled slot.
        fLoader = std::make_shared<CScopedHevoLoader>();
        try {
            using TCreate = uint32_t (*)(uint8_t, uint32_t, TConnectionCallback, TButtonCallback, void*);
            // A missing handler is passed as a null call-back. The address of this object is the
            // context both call-backs cast back, so the object must stay where it is until
            // Hevo_Dispose.
            ThrowHevoStatus(Entry<TCreate>(kCreate)(1, 0, connection != nullptr ? &ConnectionCallback : nullptr,
                                                    button != nullptr ? &ButtonCallback : nullptr, this));
        } catch (...) {
            // A constructor that throws gets no destructor call, so Hevo_Dispose is not run after
            // a failed Hevo_Create; the library is released here.
            fLoader.reset();
            throw;
        }
    }

    ~CGlueImpl()
    {
        // Dispose has to run while the loader is still held, or Entry would find an empty slot.
        // Exceptions stop here because a destructor must not let them out.
        try {
            using TDispose = void (*)();
            Entry<TDispose>(kDispose)();
        } catch (...) {}
        fLoader.reset();
    }

    // The handlers are not owned; the call-backs use these pointers, so both objects must outlive
    // the glue.
    IConnectionHandler* fConnection;
    IButtonHandler* fButton;

private:
    std::shared_ptr<CScopedHevoLoader> fLoader;
};

class CSharedDeviceImpl
{
public:
    CSharedDeviceImpl(CGluePtr glue, std::string identifier)
        : fGlue(std::move(glue)), fIdentifier(std::move(identifier))
    {
        using TOpen = uint32_t (*)(const char*, uint64_t*);
        // When opening fails the constructor throws, and Hevo_DeviceClose is not called for the
        // handle.
        ThrowHevoStatus(Entry<TOpen>(kDeviceOpen)(fIdentifier.c_str(), &fHandle));
    }
    ~CSharedDeviceImpl()
    {
        try {
            using TClose = void (*)(uint64_t);
            Entry<TClose>(kDeviceClose)(fHandle);
        } catch (...) {}
    }

    // Members are destroyed after the destructor's body, so the library is still loaded when the
    // handle is closed.
    CGluePtr fGlue;
    std::string fIdentifier;
    uint64_t fHandle{~0ULL};
};

} // namespace NSPrivate

namespace {

// Exceptions must not pass through the library's own frames, so both call-backs catch them and
// answer with a status; 0 means success.
uint32_t ConnectionCallback(void* context)
{
    try {
        auto* glue = static_cast<NSPrivate::CGlueImpl*>(context);
        if (glue->fConnection != nullptr) {
            glue->fConnection->OnConnectionChanged();
        }
        return 0;
    } catch (...) {
        return HevoStatusFromException();
    }
}

uint32_t ButtonCallback(uint64_t handle, uint32_t button, void* context)
{
    try {
        auto* glue = static_cast<NSPrivate::CGlueImpl*>(context);
        if (glue->fButton != nullptr) {
            glue->fButton->OnButton(handle, button);
        }
        return 0;
    } catch (...) {
        return HevoStatusFromException();
    }
}

} // namespace

std::string GetOwnModuleFolder()
{
    Dl_info info{};
    // Asking for the address of a function defined here gives the file that contains this code,
    // whichever program loaded it.
    if (::dladdr(reinterpret_cast<void*>(&GetOwnModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        ThrowWithObjectType(XOpen(""), nullptr);
    }
    std::string path = info.dli_fname;
    // dladdr names the file as it was loaded; only an absolute name gives a folder we trust.
    if (path.empty() || path[0] != '/') {
        char resolved[4096];
        // readlink adds no closing null, so the returned length decides how much of the buffer is
        // used.
        const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
        if (length <= 0) {
            ThrowWithObjectType(XOpen(""), nullptr);
        }
        // Only the program itself is loaded by a relative name.
        path.assign(resolved, static_cast<size_t>(length));
    }
    const size_t slash = path.find_last_of('/');
    // "/opt/x/a.so" gives "/opt/x"; for a file directly in the root the slash itself is kept,
    // since the folder would otherwise be empty.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

CGluePtr CreateGlue(IConnectionHandler* connection, IButtonHandler* button)
{
    return std::make_shared<NSPrivate::CGlueImpl>(connection, button);
}

CDevicePtr OpenSharedDevice(const CGluePtr& glue, const std::string& identifier)
{
    return std::make_shared<NSPrivate::CSharedDeviceImpl>(glue, identifier);
}

const std::string& GetDeviceId(const CDevicePtr& device) { return device->fIdentifier; }

uint64_t GetDeviceHandle(const CDevicePtr& device) { return device->fHandle; }

void GetCurrentDevices(const CGluePtr&, std::vector<std::string>& list)
{
    using TGet = uint32_t (*)(const char**, uint32_t*);
    const TGet get = Entry<TGet>(kGetCurrentDevices);
    uint32_t count = 0;
    // The first call passes no array and only asks for the count.
    ThrowHevoStatus(get(nullptr, &count));
    std::vector<std::string> found;
    if (count != 0) {
        // The library is outside code: its count is bounded, and the second answer never reads
        // past the array it was given.
        const uint32_t capacity = std::min(count, kMaxDevices);
        std::vector<const char*> array(capacity, nullptr);
        uint32_t second = capacity;
        ThrowHevoStatus(get(array.data(), &second));
        // Going in, second holds the room available; coming out, the number delivered. A count of
        // 300 gives a capacity of 256: a second answer of 280 reads 256 entries, one of 3 reads 3.
        // Names are copied into strings, and a null name becomes an empty one.
        for (uint32_t i = 0; i < std::min(second, capacity); ++i) {
            found.emplace_back(array[i] != nullptr ? array[i] : "");
        }
    }
    // Swapped in only at the end, so the caller's list is unchanged when one of the calls throws.
    list.swap(found);
}

// Expects a parameter called device in the function using it. The commas in a function type sit
// inside its parentheses, so the type still counts as one macro argument.
#define TAVORIN_HEVO_DEVICE_CALL(entry, type, ...) ThrowHevoStatus(Entry<type>(entry)(device->fHandle, __VA_ARGS__))

uint32_t GetDeviceChannelCount(const CDevicePtr& device)
{
    uint32_t out = 0;
    TAVORIN_HEVO_DEVICE_CALL(kGetDeviceChannelCount, uint32_t(*)(uint64_t, uint32_t*), &out);
    return out;
}

uint32_t GetDeviceChannelGainSafePaddedChannel(const CDevicePtr& device, uint32_t channel)
{
    uint32_t out = 0;
    TAVORIN_HEVO_DEVICE_CALL(kGetDeviceChannelGainSafePaddedChannel, uint32_t(*)(uint64_t, uint32_t, uint32_t*),
                             channel, &out);
    return out;
}

float GetDeviceChannelGainSafePaddingDB(const CDevicePtr& device, uint32_t channel)
{
    float out = 0.0f;
    TAVORIN_HEVO_DEVICE_CALL(kGetDeviceChannelGainSafePaddingDB, uint32_t(*)(uint64_t, uint32_t, float*), channel,
                             &out);
    return out;
}

void SetDeviceChannelGainSafeRoutingEnable(const CDevicePtr& device, uint32_t channel, bool enable)
{
    TAVORIN_HEVO_DEVICE_CALL(kSetDeviceChannelGainSafeRoutingEnable, uint32_t(*)(uint64_t, uint32_t, uint8_t), channel,
                             enable ? 1 : 0);
}

void SetDeviceGainSafeIndicator(const CDevicePtr& device, uint32_t value)
{
    TAVORIN_HEVO_DEVICE_CALL(kSetDeviceGainSafeIndicator, uint32_t(*)(uint64_t, uint32_t), value);
}

void SetDeviceChannelActiveIndicator(const CDevicePtr& device, uint32_t channel, bool active)
{
    TAVORIN_HEVO_DEVICE_CALL(kSetDeviceChannelActiveIndicator, uint32_t(*)(uint64_t, uint32_t, uint8_t), channel,
                             active ? 1 : 0);
}

uint32_t GetPreferredSampleRate(const CDevicePtr& device)
{
    uint32_t out = 0;
    TAVORIN_HEVO_DEVICE_CALL(kGetPreferredSampleRate, uint32_t(*)(uint64_t, uint32_t*), &out);
    return out;
}

uint32_t GetPreferredBufferSize(const CDevicePtr& device)
{
    uint32_t out = 0;
    TAVORIN_HEVO_DEVICE_CALL(kGetPreferredBufferSize, uint32_t(*)(uint64_t, uint32_t*), &out);
    return out;
}

void SetDirectMonitoring(const CDevicePtr& device, bool on)
{
    TAVORIN_HEVO_DEVICE_CALL(kSetDirectMonitoring, uint32_t(*)(uint64_t, uint8_t), on ? 1 : 0);
}

bool HasControlPanel(const CDevicePtr& device)
{
    uint8_t out = 0;
    TAVORIN_HEVO_DEVICE_CALL(kHasControlPanel, uint32_t(*)(uint64_t, uint8_t*), &out);
    // Only exactly 1 counts as yes; any other value gives false.
    return out == 1;
}

#undef TAVORIN_HEVO_DEVICE_CALL

uint32_t TestCommand(uint32_t command, uint64_t a, uint64_t b, uint64_t c, int32_t d)
{
    using TTest = uint32_t (*)(uint32_t, uint64_t, uint64_t, uint64_t, int32_t);
    const uint32_t status = Entry<TTest>(kTestCommand)(command, a, b, c, d);
    // A non-zero status leaves here as an exception, so a normal return means the status was 0.
    ThrowHevoStatus(status);
    return status;
}

void GetHevoVersion(uintptr_t first, uintptr_t second)
{
    // With a glue alive this shares its loaded library and leaves it loaded; without one, the
    // library is loaded for this call and unloaded at the end.
    CScopedHevoLoader loader;
    using TVersion = uint32_t (*)(uintptr_t, uintptr_t);
    ThrowHevoStatus(Entry<TVersion>(kGetVersion)(first, second));
}

void ThrowHevoStatus(uint32_t status)
{
    if (status == 0) {
        return;
    }
    // A status below 1000 with no row, such as 500, becomes a plain exception. One with a row,
    // such as 3 for a failed open, goes on to ThrowFailureCode, as do those from 1000 up.
    if (status < kStatusRange.fBase &&
        LookUpFailureCodeTable(status, StatusTable()).fKind == kFailureCode_UndefinedException) {
        NSTrasko::ThrowPlainException();
    }
    ThrowFailureCode(status, kStatusRange, StatusTable(), CSourceLocation());
}

uint32_t HevoStatusFromException() noexcept
{
    try {
        // Throwing the current exception again lets the clauses below sort it by type; with none
        // in flight this would end the program.
        throw;
    } catch (const std::exception& caught) {
        try {
            // The conversion may itself throw, and nothing may leave a noexcept function, so 9,
            // the table's row for foreign exceptions, is the answer then too.
            return FailureCodeFromException(&caught, kStatusRange, StatusTable(), CSourceLocation());
        } catch (...) {
            return 9;
        }
    } catch (...) {
        return 9;
    }
}

} // namespace NSHevoGlue
