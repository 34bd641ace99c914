/*
 * Keeps track of one current code module and answers questions about a module from the
 * TCodeModuleInfo it stores. Constructing a module claims the current slot if it is empty and
 * records the thread. The free functions for the current module read that slot through Current(),
 * which throws while it is empty. Version and build kind are not stored but read from the module's
 * file, found through its path.
 */
#include "framework/services/CodeModule.h"

#include "framework/services/ServicesSupport.h"

#include <atomic>
#include <climits>
#include <thread>
#include <unistd.h>

namespace NSTrasko {

namespace {

std::atomic<CABCCodeModule*> gCurrent{nullptr};
std::atomic<std::thread::id> gCreatingThread{};

CABCCodeModule& Current()
{
    CABCCodeModule* module = gCurrent.load();
    if (!module)
        ThrowEmpty<NSCorvel::XIllegalCallSequence>();
    return *module;
}

std::filesystem::path FileOf(const CABCCodeModule& module)
{
    const std::u16string path = GetCodeModuleFilePath(module);
    return std::filesystem::path(ToNativePath(path));
}

} // namespace

CABCCodeModule::CABCCodeModule(const TCodeModuleInfo& info) : fInfo(info)
{
    CABCCodeModule* expected = nullptr;
    // Succeeds only while the slot is null, so a second module made alongside the first changes
    // neither the pointer nor the thread.
    if (gCurrent.compare_exchange_strong(expected, this))
        gCreatingThread = std::this_thread::get_id();
}

CABCCodeModule::~CABCCodeModule() { gCurrent = nullptr; }

CABCCodeModule* CABCCodeModule::GetCurrent() { return gCurrent.load(); }

TCodeModuleInfo GetExecutableModuleInfo(const std::u16string& name)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        ThrowPlainException();
    // readlink writes no terminator, so the length comes from n. "/opt/app/tool" splits into
    // "/opt/app/" and "tool"; the folder keeps its slash.
    const std::string path(buffer, size_t(n));
    const size_t slash = path.rfind('/');
    const std::u16string folder = FromNativePath(path.substr(0, slash + 1));
    const std::u16string file = FromNativePath(path.substr(slash + 1));
    // The program itself gets a null module handle.
    return TCodeModuleInfo(DirSpecOfPath(folder), file, name, nullptr);
}

CApplicationTarget::CApplicationTarget(const std::u16string& name) : CABCCodeModule(GetExecutableModuleInfo(name)) {}

TModuleHandle GetCodeModuleHandle(const CABCCodeModule& module) { return module.GetInfo().fHandle; }
TModuleHandle GetCurrentModuleHandle() { return Current().GetInfo().fHandle; }
std::u16string GetCodeModuleName(const CABCCodeModule& module) { return module.GetInfo().fName; }
std::u16string GetCurrentModuleName() { return Current().GetInfo().fName; }
std::shared_ptr<NSArkel::IDirSpec> GetCodeModuleFolder(const CABCCodeModule& module)
{
    return module.GetInfo().fFolder;
}

std::u16string GetCodeModuleFilePath(const CABCCodeModule& module)
{
    const TCodeModuleInfo& info = module.GetInfo();
    if (!info.fFolder)
        ThrowEmpty<NSCorvel::XNotFound>("file");
    // Joined without a separator, so PathOfDir has to end in a slash.
    return PathOfDir(*info.fFolder) + info.fFileName;
}

CVersionNumber GetCodeModuleVersion(const CABCCodeModule& module) { return GetModuleVersionNumber(FileOf(module)); }
CVersionNumber GetCurrentModuleVersion() { return GetCodeModuleVersion(Current()); }
EBuildKind GetCodeModuleBuildKind(const CABCCodeModule& module) { return GetSpecialBuildKind(FileOf(module)); }

bool IsOnCreatingThread() { return gCurrent.load() == nullptr || gCreatingThread.load() == std::this_thread::get_id(); }

} // namespace NSTrasko
