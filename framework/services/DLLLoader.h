#pragma once
// Finding, inspecting and loading a shared library at run time. A loader names one library
// file by its absolute path; each Open loads it once more and the open library unloads it when
// destroyed. Failures: XFormatViolation for a file that is no library, XOpen "dll_dependants"
// when a library it needs is missing, XOpen "dll" otherwise.
#include "framework/BuildInfo.h"
#include "framework/CVersionNumber.h"
#include "framework/services/CodeModule.h"

#include "libs/arkel/Arkel.h"

#include "base/CShortName.h"

#include <memory>
#include <string>

namespace NSTrasko {

namespace NSTraskoInternal {

class IOpenDLL
{
public:
    virtual ~IOpenDLL() = default;
    // A plain exception when the library has no such export.
    virtual void* GetFunction(const char* name) = 0;
    virtual bool HasFunction(const char* name) = 0;
};

class IDLLLoaderImp
{
public:
    virtual ~IDLLLoaderImp() = default;
    virtual std::unique_ptr<IDLLLoaderImp> Clone() const = 0;
    virtual CVersionNumber GetVersion(CVersionNumber& version) const = 0;
    virtual EBuildKind GetSpecialBuildKind() const = 0;
    virtual std::shared_ptr<NSArkel::IFileSpec> GetFileSpec() const = 0;
    virtual std::unique_ptr<IOpenDLL> Open() const = 0;
};

} // namespace NSTraskoInternal

class CDLLLoader
{
public:
    static CDLLLoader CreateForFile(const std::shared_ptr<NSArkel::IFileSpec>& file);
    // A plain library name (no '/'; ".so" is added when it has no extension), searched in the
    // program's folder and then in the system's library folders, never in the current folder
    // or a folder the environment names. XNotFound when none holds it.
    static CDLLLoader CreateForName(const std::u16string& name);

    CDLLLoader(const CDLLLoader& other);
    CDLLLoader& operator=(const CDLLLoader& other);
    ~CDLLLoader();

    std::unique_ptr<NSTraskoInternal::IOpenDLL> Open() const;
    CVersionNumber GetVersion() const;
    EBuildKind GetSpecialBuildKind() const;
    std::shared_ptr<NSArkel::IFileSpec> GetFileSpec() const;
    // The library's absolute path.
    const std::string& GetPath() const { return fPath; }

private:
    explicit CDLLLoader(std::unique_ptr<NSTraskoInternal::IDLLLoaderImp> imp, std::string path);

    std::unique_ptr<NSTraskoInternal::IDLLLoaderImp> fImp;
    std::string fPath;
};

NSCorvel::CShortName ObjectTypeDLLDependants();

// The code module of the shared library this code is built into.
class CDLLTarget final : public CABCCodeModule
{
public:
    explicit CDLLTarget(const TCodeModuleInfo& info) : CABCCodeModule(info) {}
};

// The base address of the shared object (or program) that holds this code.
TModuleHandle GetDLLModuleHandle();
std::unique_ptr<CDLLTarget> CreateDLLTarget();

} // namespace NSTrasko
