#pragma once
// The running program or library as the framework sees it: its folder, file name, display
// name and module handle. The first code module made becomes the current one, and the thread
// that made it is the main thread.
#include "framework/BuildInfo.h"
#include "framework/CVersionNumber.h"

#include "libs/arkel/Arkel.h"

#include <memory>
#include <string>

namespace NSTrasko {

struct TCodeModuleInfo
{
    TCodeModuleInfo(std::shared_ptr<NSArkel::IDirSpec> folder, std::u16string fileName, std::u16string name,
                    TModuleHandle handle)
        : fFolder(std::move(folder)), fFileName(std::move(fileName)), fName(std::move(name)), fHandle(handle)
    {}

    std::shared_ptr<NSArkel::IDirSpec> fFolder;
    std::u16string fFileName;
    std::u16string fName;
    TModuleHandle fHandle;
};

class CABCCodeModule
{
public:
    explicit CABCCodeModule(const TCodeModuleInfo& info);
    // Clears the current module, whichever module this is.
    virtual ~CABCCodeModule();
    CABCCodeModule(const CABCCodeModule&) = delete;
    CABCCodeModule& operator=(const CABCCodeModule&) = delete;

    static CABCCodeModule* GetCurrent();
    const TCodeModuleInfo& GetInfo() const { return fInfo; }

private:
    TCodeModuleInfo fInfo;
};

// The running program: its file from /proc/self/exe, named by the given display name.
class CApplicationTarget final : public CABCCodeModule
{
public:
    explicit CApplicationTarget(const std::u16string& name);
};

// The folder and file name of the running program.
TCodeModuleInfo GetExecutableModuleInfo(const std::u16string& name);

TModuleHandle GetCodeModuleHandle(const CABCCodeModule& module);
TModuleHandle GetCurrentModuleHandle();
std::u16string GetCodeModuleName(const CABCCodeModule& module);
std::u16string GetCurrentModuleName();
std::shared_ptr<NSArkel::IDirSpec> GetCodeModuleFolder(const CABCCodeModule& module);
// The version and build kind stamped into the module's file.
CVersionNumber GetCodeModuleVersion(const CABCCodeModule& module);
CVersionNumber GetCurrentModuleVersion();
EBuildKind GetCodeModuleBuildKind(const CABCCodeModule& module);
// The module's file as a native path.
std::u16string GetCodeModuleFilePath(const CABCCodeModule& module);
// True before any module exists, and on the thread that made the current one.
bool IsOnCreatingThread();

} // namespace NSTrasko
