/*
 * Finds shared libraries on disk, opens them and looks up their functions, and also describes the
 * library or program this code itself sits in. A loader is made from an absolute file or from a
 * bare name searched in a list of folders, and opens nothing until Open is called. Open first
 * inspects the file, then calls dlopen, and sorts failures into memory, format and open errors,
 * with a separate object type when a needed library is missing. The object it returns owns the
 * handle and closes it on destruction.
 */
#include "framework/services/DLLLoader.h"

#include "framework/services/ServicesSupport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NSTrasko {

namespace NSTraskoInternal {

namespace {

[[noreturn]] void ThrowOpenFailure(const char* objectType) { ThrowEmpty<NSCorvel::XOpen>(objectType); }

// Looks at the file before the loader does, so that its failures can be told apart.
void CheckLibraryFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOMEM || errno == EMFILE || errno == ENFILE)
            ThrowEmpty<std::bad_alloc>();
        ThrowOpenFailure("dll");
    }
    unsigned char magic[4] = {};
    const ssize_t n = ::read(fd, magic, sizeof magic);
    struct stat info
    {};
    // A directory can be opened read-only but not read. Testing the file type before the magic
    // reports it as an open failure, not as a bad format.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        ThrowOpenFailure("dll");
    // A file shorter than 4 bytes fails here too. The literal is split because \x7FE would be read
    // as one hex escape, E being a hex digit.
    if (n != 4 || std::memcmp(magic,
                              "\x7F"
                              "ELF",
                              4) != 0)
        ThrowEmpty<NSCorvel::XFormatViolation>();
}

// Sole owner of a dlopen handle; a copy would close it twice. Pointers from GetFunction must not
// be used once this object is gone.
class COpenDLLPosix final : public IOpenDLL
{
public:
    explicit COpenDLLPosix(void* handle) : fHandle(handle) {}
    ~COpenDLLPosix() override
    {
        if (fHandle)
            dlclose(fHandle);
        fHandle = nullptr;
    }
    COpenDLLPosix(const COpenDLLPosix&) = delete;
    COpenDLLPosix& operator=(const COpenDLLPosix&) = delete;

    void* GetFunction(const char* name) override
    {
        void* function = name ? dlsym(fHandle, name) : nullptr;
        if (!function)
            ThrowPlainException();
        return function;
    }
    bool HasFunction(const char* name) override { return name && dlsym(fHandle, name) != nullptr; }

private:
    void* fHandle;
};

class CDLLLoaderPosix final : public IDLLLoaderImp
{
public:
    explicit CDLLLoaderPosix(std::u16string path) : fPath(std::move(path)) {}

    std::unique_ptr<IDLLLoaderImp> Clone() const override { return std::make_unique<CDLLLoaderPosix>(fPath); }
    CVersionNumber GetVersion(CVersionNumber& version) const override
    {
        GetFileSpec();
        version = GetModuleVersionNumber(std::filesystem::path(ToNativePath(fPath)));
        return version;
    }
    EBuildKind GetSpecialBuildKind() const override
    {
        GetFileSpec();
        return NSTrasko::GetSpecialBuildKind(std::filesystem::path(ToNativePath(fPath)));
    }
    std::shared_ptr<NSArkel::IFileSpec> GetFileSpec() const override { return FileSpecOfPath(fPath); }

    std::unique_ptr<IOpenDLL> Open() const override
    {
        const std::string path = ToNativePath(fPath);
        CheckLibraryFile(path);
        // Drops any older error, so that the message read below belongs to this dlopen.
        dlerror();
        // RTLD_NOW resolves undefined functions during the call, so a missing one fails here and
        // not at first use; RTLD_LOCAL keeps the library's symbols out of lookups by libraries
        // loaded later.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* raw = dlerror();
            const std::string message = raw ? raw : "";
            // dlopen gives no error code, just text, so the cause is found by matching the C
            // library's wording; unmatched messages fall through to the plain "dll" open failure.
            if (message.find("cannot allocate memory") != std::string::npos)
                ThrowEmpty<std::bad_alloc>();
            if (message.find("invalid ELF header") != std::string::npos ||
                message.find("file too short") != std::string::npos ||
                message.find("wrong ELF class") != std::string::npos)
                ThrowEmpty<NSCorvel::XFormatViolation>();
            // "libneeded.so: cannot open shared object file": another library than this one.
            const size_t colon = message.find(": cannot open shared object file");
            if (colon != std::string::npos && message.substr(0, colon) != path)
                ThrowOpenFailure("dll_dependants");
            ThrowOpenFailure("dll");
        }
        try {
            return std::make_unique<COpenDLLPosix>(handle);
        } catch (...) {
            // No COpenDLLPosix took the handle, so it has to be closed here.
            dlclose(handle);
            throw;
        }
    }

private:
    std::u16string fPath;
};

} // namespace

} // namespace NSTraskoInternal

namespace {

// Folders in search order: the current module's own first, or the executable's when there is no
// current module or it has no folder. Each has to end in a slash because the file name is appended
// directly.
std::vector<std::string> LibraryFolders()
{
    std::vector<std::string> folders;
    if (CABCCodeModule* module = CABCCodeModule::GetCurrent(); module && GetCodeModuleFolder(*module))
        folders.push_back(ToNativePath(PathOfDir(*GetCodeModuleFolder(*module))));
    else
        folders.push_back(ToNativePath(PathOfDir(*GetExecutableModuleInfo(u"").fFolder)));
    for (const char* folder : {"/usr/local/lib/", "/usr/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/",
                               "/lib/x86_64-linux-gnu/", "/lib/aarch64-linux-gnu/", "/usr/lib/", "/lib/"})
        folders.push_back(folder);
    return folders;
}

} // namespace

CDLLLoader::CDLLLoader(std::unique_ptr<NSTraskoInternal::IDLLLoaderImp> imp, std::string path)
    : fImp(std::move(imp)), fPath(std::move(path))
{}

CDLLLoader::CDLLLoader(const CDLLLoader& other) : fImp(other.fImp->Clone()), fPath(other.fPath) {}

CDLLLoader& CDLLLoader::operator=(const CDLLLoader& other)
{
    if (this != &other) {
        auto clone = other.fImp->Clone();
        fImp = std::move(clone);
        fPath = other.fPath;
    }
    return *this;
}

CDLLLoader::~CDLLLoader() = default;

CDLLLoader CDLLLoader::CreateForFile(const std::shared_ptr<NSArkel::IFileSpec>& file)
{
    if (!file)
        ThrowEmpty<std::invalid_argument>();
    const std::u16string path = PathOfFile(*file);
    // dlopen does its own search when a path has no slash, so only absolute paths get through.
    // Whether the file exists is not checked here, unlike in CreateForName.
    if (path.empty() || path[0] != u'/')
        ThrowEmpty<NSCorvel::XNotFound>("dll");
    return CDLLLoader(std::make_unique<NSTraskoInternal::CDLLLoaderPosix>(path), ToNativePath(path));
}

CDLLLoader CDLLLoader::CreateForName(const std::u16string& name)
{
    if (name.empty() || name.find(u'/') != std::u16string::npos || name == u"." || name == u"..")
        ThrowEmpty<NSCorvel::XNotFound>();
    std::string file = ToNativePath(name);
    // "foo" becomes "foo.so" while "foo.so.2" stays as given; no "lib" prefix is added.
    if (file.find('.') == std::string::npos)
        file += ".so";
    for (const std::string& folder : LibraryFolders()) {
        const std::string path = folder + file;
        struct stat info
        {};
        // stat follows symbolic links, so a link to a regular file counts. The first folder with a
        // match wins.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return CDLLLoader(std::make_unique<NSTraskoInternal::CDLLLoaderPosix>(FromNativePath(path)), path);
    }
    ThrowEmpty<NSCorvel::XNotFound>();
}

std::unique_ptr<NSTraskoInternal::IOpenDLL> CDLLLoader::Open() const { return fImp->Open(); }

CVersionNumber CDLLLoader::GetVersion() const
{
    CVersionNumber version;
    return fImp->GetVersion(version);
}

EBuildKind CDLLLoader::GetSpecialBuildKind() const { return fImp->GetSpecialBuildKind(); }

std::shared_ptr<NSArkel::IFileSpec> CDLLLoader::GetFileSpec() const { return fImp->GetFileSpec(); }

// The same text Open passes with XOpen for a missing dependency; the two have to match.
NSCorvel::CShortName ObjectTypeDLLDependants() { return NSCorvel::CShortName("dll_dependants"); }

// Asks which loaded object contains this very function. The result is that object's base address,
// not a dlopen handle, so it cannot be given to dlsym or dlclose.
TModuleHandle GetDLLModuleHandle()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&GetDLLModuleHandle), &info))
        return nullptr;
    return info.dli_fbase;
}

std::unique_ptr<CDLLTarget> CreateDLLTarget()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&GetDLLModuleHandle), &info) || !info.dli_fname || !info.dli_fname[0])
        ThrowPlainException();
    std::string path = info.dli_fname;
    if (path[0] != '/') { // the program itself may be named as started: take its real path
        char resolved[PATH_MAX];
        // realpath resolves a relative name against the current directory, so this has to run
        // before the program changes it.
        if (!::realpath(path.c_str(), resolved))
            ThrowPlainException();
        path = resolved;
    }
    const size_t slash = path.rfind('/');
    const std::u16string folder = FromNativePath(path.substr(0, slash + 1));
    const std::u16string file = FromNativePath(path.substr(slash + 1));
    return std::make_unique<CDLLTarget>(TCodeModuleInfo(DirSpecOfPath(folder), file, file, info.dli_fbase));
}

} // namespace NSTrasko
