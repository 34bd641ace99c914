// The library's boundary: the exported factory and allocator pair, the library object and the
// handles it hands out. Every operation enters a call scope, checks its arguments, lets the
// implementation work and turns any exception into a result code.
#include "libs/arkel/Arkel.h"

#include "libs/arkel/ArkelErrors.h"
#include "libs/arkel/ArkelHelpers.h"
#include "libs/arkel/ArkelImplPosix.h"
#include "libs/arkel/ArkelResultCodes.h"
#include "libs/arkel/FileFunctionsPosix.h"

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/FileURL.h"
#include "base/CallScopes.h"
#include "base/IExceptionBodyStorage.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace NSArkel;

namespace NSArkelInternals {

namespace {

// The storage this library installed and the number of library objects that use it.
NSCorvel::IExceptionBodyStorage* gStorage = nullptr;
int gLibraryObjects = 0;

static_assert(kURLBufferBytes == NSFileURL::kMaxFileURLBytes + 1, "a URL buffer holds the longest file URL");

class CScope
{
public:
    CScope() { NSCorvel::EnterCallScope(); }
    ~CScope() { NSCorvel::LeaveCallScope(); }
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;
};

// Runs an operation's body inside a call scope and a catch-all; the body returns its code.
template <class F>
int Guard(F&& body)
{
    try {
        CScope scope;
        return body();
    } catch (const std::exception& exception) {
        return ResultFromException(exception);
    } catch (...) {
        return kArkelFailure;
    }
}

// A name: not null, not empty, fewer than 1024 units.
bool IsName(const char16_t* name)
{
    return name && name[0] != 0 && BoundedLength(name, kNameBufferUnits) < kNameBufferUnits;
}

std::u16string Text(const char16_t* text) { return std::u16string(text, BoundedLength(text, kNameBufferUnits)); }

// Native paths given at the boundary: anything that does not fit a path buffer cannot be a path here.
bool IsPathArgument(const char16_t* path)
{
    return path && path[0] != 0 && BoundedLength(path, kPathBufferUnits) < kPathBufferUnits;
}

class CVolumeSpecGlue final : public IVolumeSpec
{
public:
    explicit CVolumeSpecGlue(std::u16string path) : fPath(std::move(path)) {}
    IVolumeSpec* Clone(int* result) const override;
    int IsEqual(const IVolumeSpec* other, int* equal) const override;
    bool IsValid() const override { return true; }
    const std::u16string fPath;
};

class CDirSpecGlue final : public IDirSpec
{
public:
    explicit CDirSpecGlue(std::u16string path) : fPath(std::move(path)) {}
    int GetName(char16_t* name) const override;
    IDirSpec* Clone(int* result) const override;
    int IsEqual(const IDirSpec* other, int* equal) const override;
    bool IsValid() const override { return true; }
    const std::u16string fPath;
};

class CFileSpecGlue final : public IFileSpec
{
public:
    explicit CFileSpecGlue(std::u16string path) : fPath(std::move(path)) {}
    int GetName(char16_t* name) const override;
    IFileSpec* Clone(int* result) const override;
    int IsEqual(const IFileSpec* other, int* equal) const override;
    bool IsValid() const override { return true; }
    const std::u16string fPath;
};

const CVolumeSpecGlue* Glue(const IVolumeSpec* spec)
{
    auto* glue = dynamic_cast<const CVolumeSpecGlue*>(spec);
    return glue && glue->IsValid() ? glue : nullptr;
}
const CDirSpecGlue* Glue(const IDirSpec* spec)
{
    auto* glue = dynamic_cast<const CDirSpecGlue*>(spec);
    return glue && glue->IsValid() ? glue : nullptr;
}
const CFileSpecGlue* Glue(const IFileSpec* spec)
{
    auto* glue = dynamic_cast<const CFileSpecGlue*>(spec);
    return glue && glue->IsValid() ? glue : nullptr;
}

template <class TGlue, class TSpec>
TSpec* CloneSpec(const TGlue* self, int* result)
{
    TSpec* clone = nullptr;
    *result = Guard([&] {
        clone = new TGlue(self->fPath);
        return int(kArkelSuccess);
    });
    return clone;
}

IVolumeSpec* CVolumeSpecGlue::Clone(int* result) const { return CloneSpec<CVolumeSpecGlue, IVolumeSpec>(this, result); }
IDirSpec* CDirSpecGlue::Clone(int* result) const { return CloneSpec<CDirSpecGlue, IDirSpec>(this, result); }
IFileSpec* CFileSpecGlue::Clone(int* result) const { return CloneSpec<CFileSpecGlue, IFileSpec>(this, result); }

int CVolumeSpecGlue::IsEqual(const IVolumeSpec* other, int* equal) const
{
    const CVolumeSpecGlue* that = Glue(other);
    if (!that)
        return kArkelBadArgument;
    *equal = fPath == that->fPath ? 1 : 0;
    return kArkelSuccess;
}

int CDirSpecGlue::IsEqual(const IDirSpec* other, int* equal) const
{
    const CDirSpecGlue* that = Glue(other);
    if (!that)
        return kArkelBadArgument;
    *equal = fPath == that->fPath ? 1 : 0;
    return kArkelSuccess;
}

int CFileSpecGlue::IsEqual(const IFileSpec* other, int* equal) const
{
    const CFileSpecGlue* that = Glue(other);
    if (!that)
        return kArkelInvalidObject;
    *equal = fPath == that->fPath ? 1 : 0;
    return kArkelSuccess;
}

int WriteName(const std::u16string& text, char16_t* name)
{
    if (!name)
        return kArkelBadArgument;
    CopyToBuffer(u"666", name, kNameBufferUnits);
    CopyToBuffer(text, name, kNameBufferUnits);
    return kArkelSuccess;
}

int CDirSpecGlue::GetName(char16_t* name) const { return WriteName(GetDirName(fPath), name); }

int CFileSpecGlue::GetName(char16_t* name) const
{
    std::u16string directory, leaf;
    SplitPath(fPath, directory, leaf);
    return WriteName(leaf, name);
}

class CVolumesGlue final : public IVolumes
{
public:
    size_t GetCount() const override { return fVolumes.size(); }
    const IVolumeSpec* GetVolume(uint32_t index) const override { return fVolumes[index].get(); }
    bool IsValid() const override { return true; }
    std::vector<std::unique_ptr<CVolumeSpecGlue>> fVolumes;
};

class CDirScannerGlue final : public IDirScanner
{
public:
    explicit CDirScannerGlue(std::unique_ptr<CDirScannerImpl> scanner) : fImpl(std::move(scanner)) {}
    int IsDone() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        return fImpl->IsDone() ? 1 : 0;
    }
    int GetCurrent(char16_t* name, TChildInfo* info) override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        if (fImpl->IsDone())
            return kArkelOutOfOrder;
        if (!name || !info)
            return kArkelBadArgument;
        return Guard([&] {
            fImpl->GetCurrent(name, info);
            return int(kArkelSuccess);
        });
    }
    int Next() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        if (fImpl->IsDone())
            return kArkelOutOfOrder;
        return Guard([&] {
            fImpl->Next();
            return int(kArkelSuccess);
        });
    }
    bool IsValid() const override { return fImpl && fImpl->IsValid(); }

private:
    std::unique_ptr<CDirScannerImpl> fImpl;
};

bool IsBadRange(int64_t position, int64_t count, const void* buffer) { return position < 0 || count < 0 || !buffer; }

// Positioned reads and writes of every open-file kind, as result codes.
template <class Impl>
int ReadThrough(bool valid, Impl* impl, int64_t position, int64_t count, void* buffer)
{
    if (!valid || IsBadRange(position, count, buffer))
        return kArkelBadArgument;
    return Guard([&] {
        impl->Read(position, count, buffer);
        return int(kArkelSuccess);
    });
}

template <class Impl>
int WriteThrough(bool valid, Impl* impl, int64_t position, int64_t count, const void* data)
{
    if (!valid || IsBadRange(position, count, data))
        return kArkelBadArgument;
    return Guard([&] {
        impl->Write(position, count, data);
        return int(kArkelSuccess);
    });
}

class COpenReadFileGlue final : public IOpenReadFile, public IByteReader
{
public:
    explicit COpenReadFileGlue(std::unique_ptr<COpenReadFileImpl> file) : fImpl(std::move(file)) {}
    IByteReader* GetByteReader() override { return this; }
    int GetSize(uint64_t* size) override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        *size = kArkelUnsetValue;
        return Guard([&] {
            *size = fImpl->GetSize();
            return int(kArkelSuccess);
        });
    }
    bool IsValid() const override { return fImpl && fImpl->IsValid(); }
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        return ReadThrough(IsValid(), fImpl.get(), position, count, buffer);
    }

private:
    std::unique_ptr<COpenReadFileImpl> fImpl;
};

class COpenReadWriteFileGlue final : public IOpenReadWriteFile, public IByteReader, public IByteWriter
{
public:
    explicit COpenReadWriteFileGlue(std::unique_ptr<COpenReadWriteFileImpl> file) : fImpl(std::move(file)) {}
    IByteReader* GetByteReader() override { return this; }
    IByteWriter* GetByteWriter() override { return this; }
    bool IsValid() const override { return fImpl && fImpl->IsValid(); }
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        return ReadThrough(IsValid(), fImpl.get(), position, count, buffer);
    }
    int Write(int64_t position, int64_t count, const void* data) override
    {
        return WriteThrough(IsValid(), fImpl.get(), position, count, data);
    }
    int GetSize(uint64_t* size) override
    {
        if (!IsValid())
            return kArkelBadArgument;
        *size = kArkelUnsetValue;
        return Guard([&] {
            *size = fImpl->GetSize();
            return int(kArkelSuccess);
        });
    }

private:
    std::unique_ptr<COpenReadWriteFileImpl> fImpl;
};

class CSafeOpenReadWriteFileGlue final : public ISafeOpenReadWriteFile, public IByteReader, public IByteWriter
{
public:
    explicit CSafeOpenReadWriteFileGlue(std::unique_ptr<CSafeOpenReadWriteFileImpl> file) : fImpl(std::move(file)) {}
    IByteReader* GetByteReader() override { return this; }
    IByteWriter* GetByteWriter() override { return this; }
    int Commit() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        return Guard([&] {
            fImpl->Commit();
            return int(kArkelSuccess);
        });
    }
    bool IsValid() const override { return fImpl != nullptr; }
    int GetFolderSyncResult() const override
    {
        return IsValid() ? fImpl->GetFolderSyncResult() : int(kArkelInvalidObject);
    }
    // After Commit the file is closed: the implementation refuses reads and writes (5004).
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        return ReadThrough(IsValid(), fImpl.get(), position, count, buffer);
    }
    int Write(int64_t position, int64_t count, const void* data) override
    {
        return WriteThrough(IsValid(), fImpl.get(), position, count, data);
    }
    int GetSize(uint64_t* size) override
    {
        if (!IsValid())
            return kArkelBadArgument;
        return Guard([&] {
            *size = fImpl->GetSize();
            return int(kArkelSuccess);
        });
    }

private:
    std::unique_ptr<CSafeOpenReadWriteFileImpl> fImpl;
};

class CArkelGlue final : public IArkel, public IArkelWinExtensions
{
public:
    CArkelGlue() { ++gLibraryObjects; }
    ~CArkelGlue() override
    {
        if (--gLibraryObjects == 0 && gStorage) {
            NSCorvel::SetExceptionBodyStorage(nullptr);
            delete gStorage;
            gStorage = nullptr;
        }
    }

    bool IsValid() const override { return gStorage != nullptr; }
    int GetStatus() const override { return IsValid() ? kArkelSuccess : kArkelInvalidObject; }

    // The frame of an operation that gives a code.
    template <class F>
    int Run(F&& body) const
    {
        return Guard([&] { return IsValid() ? body() : int(kArkelInvalidObject); });
    }

    // The frame of an operation that gives a new object: body(object) makes it as its last step.
    template <class T, class F>
    T* RunObject(int* result, F&& body) const
    {
        T* object = nullptr;
        *result = Run([&] { return body(object); });
        if (*result != kArkelSuccess) {
            delete object;
            return nullptr;
        }
        return object;
    }

    IVolumeSpec* LoadVolumeSpec(IByteReader* reader, int64_t* position, int* result) override
    {
        return RunObject<IVolumeSpec>(result, [&](IVolumeSpec*& object) {
            if (!reader || !position || *position < 0)
                return int(kArkelBadArgument);
            object = new CVolumeSpecGlue(fImpl.LoadVolumeSpec(reader, position));
            return int(kArkelSuccess);
        });
    }

    int SaveVolumeSpec(IByteWriter* writer, int64_t* position, const IVolumeSpec* volume) override
    {
        return Run([&] {
            if (!Glue(volume) || !writer || !position || *position < 0)
                return int(kArkelBadArgument);
            fImpl.SaveVolumeSpec(writer, position, Glue(volume)->fPath);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* InterpretURL(const char* url, char16_t* leafName, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!leafName || !url)
                return int(kArkelBadArgument);
            const size_t length = strnlen(url, kURLBufferBytes);
            if (length <= 7 || length >= kURLBufferBytes || std::strncmp(url, "file://", 7) != 0)
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.InterpretURL(std::string(url, length), leafName));
            return int(kArkelSuccess);
        });
    }

    // Every path's URL fits the caller's buffer of kURLBufferBytes.
    int GetFileURL(const IFileSpec* file, char* url) override
    {
        return Run([&] {
            if (!Glue(file) || !url)
                return int(kArkelBadArgument);
            const std::string text = fImpl.GetFileURL(Glue(file)->fPath);
            std::memcpy(url, text.c_str(), text.size() + 1);
            return int(kArkelSuccess);
        });
    }

    int GetDirURL(const IDirSpec* dir, char* url) override
    {
        return Run([&] {
            if (!Glue(dir) || !url)
                return int(kArkelBadArgument);
            const std::string text = fImpl.GetDirURL(Glue(dir)->fPath);
            std::memcpy(url, text.c_str(), text.size() + 1);
            return int(kArkelSuccess);
        });
    }

    static std::u16string Extensions(const TFileType* type)
    {
        return std::u16string(type->fExtensions, BoundedLength(type->fExtensions, std::size(type->fExtensions) - 1));
    }

    int IsFileOfType(const TFileType* type, const IFileSpec* file, int* isOfType) override
    {
        return Run([&] {
            if (!Glue(file) || !type || !isOfType)
                return int(kArkelBadArgument);
            *isOfType = kArkelUnsetValue;
            *isOfType = fImpl.IsFileOfType(Extensions(type), Glue(file)->fPath) ? 1 : 0;
            return int(kArkelSuccess);
        });
    }

    int IsFileNameOfType(const TFileType* type, uint32_t, const char16_t* name, int* isOfType) override
    {
        return Run([&] {
            if (!name || !type || !isOfType || BoundedLength(name, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            *isOfType = kArkelUnsetValue;
            *isOfType = fImpl.IsFileNameOfType(Extensions(type), Text(name)) ? 1 : 0;
            return int(kArkelSuccess);
        });
    }

    IOpenReadFile* OpenReadFile(const IFileSpec* file, int* result) override
    {
        return RunObject<IOpenReadFile>(result, [&](IOpenReadFile*& object) {
            if (!Glue(file))
                return int(kArkelBadArgument);
            object = new COpenReadFileGlue(fImpl.OpenReadFile(Glue(file)->fPath));
            return int(kArkelSuccess);
        });
    }

    IOpenReadWriteFile* OpenReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t, uint32_t,
                                          int* result) override
    {
        return RunObject<IOpenReadWriteFile>(result, [&](IOpenReadWriteFile*& object) {
            if (!Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            object = new COpenReadWriteFileGlue(fImpl.OpenReadWriteFile(Glue(dir)->fPath, Text(name)));
            return int(kArkelSuccess);
        });
    }

    ISafeOpenReadWriteFile* OpenSafeReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t, uint32_t,
                                                  int* result) override
    {
        return RunObject<ISafeOpenReadWriteFile>(result, [&](ISafeOpenReadWriteFile*& object) {
            if (!Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            object = new CSafeOpenReadWriteFileGlue(fImpl.OpenSafeReadWriteFile(Glue(dir)->fPath, Text(name)));
            return int(kArkelSuccess);
        });
    }

    template <class F>
    int RewriteName(char16_t* name, F&& rule)
    {
        return Run([&] {
            if (!name || BoundedLength(name, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            CopyToBuffer(rule(Text(name)), name, kNameBufferUnits);
            return int(kArkelSuccess);
        });
    }

    int MakeValidVolumeName(char16_t* name) override
    {
        return RewriteName(name, [&](const std::u16string& text) { return fImpl.MakeValidVolumeName(text); });
    }
    int MakeValidDirName(char16_t* name) override
    {
        return RewriteName(name, [&](const std::u16string& text) { return fImpl.MakeValidFileName(text); });
    }
    int MakeValidFileName(char16_t* name) override
    {
        return RewriteName(name, [&](const std::u16string& text) { return fImpl.MakeValidFileName(text); });
    }

    int SplitFileName(const char16_t* name, char16_t* base, char16_t* extension) override
    {
        return Run([&] {
            if (!name || BoundedLength(name, kNameBufferUnits) >= kNameBufferUnits || !base || !extension)
                return int(kArkelBadArgument);
            std::u16string b, e;
            fImpl.SplitFileName(Text(name), b, e);
            CopyToBuffer(b, base, kNameBufferUnits);
            CopyToBuffer(e, extension, kNameBufferUnits);
            return int(kArkelSuccess);
        });
    }

    IVolumes* GetVolumes(int* result) override
    {
        return RunObject<IVolumes>(result, [&](IVolumes*& object) {
            auto list = std::unique_ptr<CVolumesGlue>(new CVolumesGlue);
            for (const std::u16string& path : fImpl.GetVolumes())
                list->fVolumes.emplace_back(new CVolumeSpecGlue(path));
            object = list.release();
            return int(kArkelSuccess);
        });
    }

    IVolumeSpec* GetSystemVolume(int* result) override
    {
        return RunObject<IVolumeSpec>(result, [&](IVolumeSpec*& object) {
            object = new CVolumeSpecGlue(fImpl.GetSystemVolume());
            return int(kArkelSuccess);
        });
    }

    int GetVolumeProperties(const IVolumeSpec* volume, TVolumeProperties* properties) override
    {
        return Run([&] {
            if (!Glue(volume) || !properties)
                return int(kArkelBadArgument);
            *properties = fImpl.GetVolumeProperties(Glue(volume)->fPath);
            return int(kArkelSuccess);
        });
    }

    int GetVolumeKind(const IVolumeSpec* volume, int* kind) override
    {
        return Run([&] {
            if (!Glue(volume) || !kind)
                return int(kArkelBadArgument);
            *kind = kArkelUnsetValue;
            *kind = fImpl.GetVolumeKind(Glue(volume)->fPath);
            return int(kArkelSuccess);
        });
    }

    int GetVolumeInfo(const IVolumeSpec* volume, TVolumeInfo* info) override
    {
        return Run([&] {
            if (!Glue(volume) || !info)
                return int(kArkelBadArgument);
            *info = fImpl.GetVolumeInfo(Glue(volume)->fPath);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* GetRootDirectory(const IVolumeSpec* volume, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(volume))
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.GetRootDirectory(Glue(volume)->fPath));
            return int(kArkelSuccess);
        });
    }

    int GetChildInfo(const IDirSpec* dir, const char16_t* name, TChildInfo* info) override
    {
        return Run([&] {
            if (!Glue(dir) || !IsName(name) || !info)
                return int(kArkelBadArgument);
            return fImpl.GetChildInfo(Glue(dir)->fPath, Text(name), *info) ? int(kArkelSuccess) : int(kArkelNotFound);
        });
    }

    int GetDirInfo(const IDirSpec* dir, TDirInfo* info) override
    {
        return Run([&] {
            if (!Glue(dir) || !info)
                return int(kArkelBadArgument);
            *info = fImpl.GetDirInfo(Glue(dir)->fPath);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* CreateChildDirectory(const IDirSpec* dir, const char16_t* name, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.CreateChildDirectory(Glue(dir)->fPath, Text(name)));
            return int(kArkelSuccess);
        });
    }

    int DeleteDirectory(const IDirSpec* dir) override
    {
        return Run([&] {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            fImpl.DeleteDirectory(Glue(dir)->fPath);
            return int(kArkelSuccess);
        });
    }

    template <class F>
    int Exists(const IDirSpec* dir, const char16_t* name, int* exists, F&& test)
    {
        if (exists)
            *exists = 0;
        return Run([&] {
            if (!Glue(dir) || !IsName(name) || !exists)
                return int(kArkelBadArgument);
            *exists = test(Glue(dir)->fPath, Text(name)) ? 1 : 0;
            return int(kArkelSuccess);
        });
    }

    int DoesChildFileExist(const IDirSpec* dir, const char16_t* name, int* exists) override
    {
        return Exists(dir, name, exists,
                      [&](const std::u16string& d, const std::u16string& n) { return fImpl.DoesChildFileExist(d, n); });
    }

    int DoesChildDirectoryExist(const IDirSpec* dir, const char16_t* name, int* exists) override
    {
        return Exists(dir, name, exists, [&](const std::u16string& d, const std::u16string& n) {
            return fImpl.DoesChildDirectoryExist(d, n);
        });
    }

    IFileSpec* GetChildFile(const IDirSpec* dir, const char16_t* name, int* result) override
    {
        return RunObject<IFileSpec>(result, [&](IFileSpec*& object) {
            if (!Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            std::u16string file;
            if (!fImpl.GetChildFile(Glue(dir)->fPath, Text(name), file))
                Throw<NSCorvel::XNotFound>("fImpl.GetChildFile child file does not exist");
            object = new CFileSpecGlue(file);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* GetChildDirectory(const IDirSpec* dir, const char16_t* name, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            std::u16string child;
            if (!fImpl.GetChildDirectory(Glue(dir)->fPath, Text(name), child))
                Throw<NSCorvel::XNotFound>("fImpl.GetChildDirectory child directory does not exist");
            object = new CDirSpecGlue(child);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* GetParentDirectory(const IDirSpec* dir, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            std::u16string parent;
            if (!fImpl.GetParentDirectory(Glue(dir)->fPath, parent))
                return int(kArkelNotFound);
            object = new CDirSpecGlue(parent);
            return int(kArkelSuccess);
        });
    }

    IDirScanner* CreateDirScanner(const IDirSpec* dir, int* result) override
    {
        return RunObject<IDirScanner>(result, [&](IDirScanner*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            object = new CDirScannerGlue(fImpl.CreateDirScanner(Glue(dir)->fPath));
            return int(kArkelSuccess);
        });
    }

    int ExchangeFiles(const IFileSpec* first, const IFileSpec* second) override
    {
        return Run([&] {
            if (!Glue(first) || !Glue(second))
                return int(kArkelBadArgument);
            fImpl.ExchangeFiles(Glue(first)->fPath, Glue(second)->fPath);
            return int(kArkelSuccess);
        });
    }

    int DeleteFile(const IFileSpec* file) override
    {
        return Run([&] {
            if (!Glue(file))
                return int(kArkelBadArgument);
            fImpl.DeleteFile(Glue(file)->fPath);
            return int(kArkelSuccess);
        });
    }

    int GetFileInfo(const IFileSpec* file, TFileInfo* info) override
    {
        return Run([&] {
            if (!Glue(file) || !info)
                return int(kArkelBadArgument);
            *info = fImpl.GetFileInfo(Glue(file)->fPath);
            return int(kArkelSuccess);
        });
    }

    int SetFileInfo(const IFileSpec* file, const TFileInfoUpdate* update) override
    {
        return Run([&] {
            if (!Glue(file) || !update || (update->fHidden != 0 && update->fHidden != 1))
                return int(kArkelBadArgument);
            fImpl.SetFileInfo(Glue(file)->fPath, *update);
            return int(kArkelSuccess);
        });
    }

    IDirSpec* GetFileDirectory(const IFileSpec* file, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(file))
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.GetFileDirectory(Glue(file)->fPath));
            return int(kArkelSuccess);
        });
    }

    int ResolvePossibleAlias(const IFileSpec* alias, IVolumeSpec** volume, IDirSpec** dir, IFileSpec** file) override
    {
        return Run([&] {
            if (!Glue(alias) || !volume || !dir || !file)
                return int(kArkelBadArgument);
            *volume = nullptr;
            *dir = nullptr;
            *file = nullptr;
            std::u16string v, d, f;
            fImpl.ResolvePossibleAlias(Glue(alias)->fPath, v, d, f);
            if (!v.empty())
                *volume = new CVolumeSpecGlue(v);
            else if (!d.empty())
                *dir = new CDirSpecGlue(d);
            else
                *file = new CFileSpecGlue(f);
            return int(kArkelSuccess);
        });
    }

    template <class F>
    IDirSpec* Folder(int* result, F&& get)
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            object = new CDirSpecGlue(get());
            return int(kArkelSuccess);
        });
    }

    IDirSpec* GetTempDirectory(int* result) override
    {
        return Folder(result, [&] { return fImpl.GetTempDirectory(); });
    }
    IDirSpec* GetDesktopDirectory(int* result) override
    {
        return Folder(result, [&] { return fImpl.GetDesktopDirectory(); });
    }
    IDirSpec* GetDocumentsDirectory(int* result) override
    {
        return Folder(result, [&] { return fImpl.GetDocumentsDirectory(); });
    }
    IDirSpec* GetUserProfileDirectory(int* result) override
    {
        return Folder(result, [&] { return fImpl.GetUserProfileDirectory(); });
    }

    IDirSpec* GetUserDataDirectory(const char16_t* folder1, const char16_t* folder2, int* result) override
    {
        if (!IsName(folder1) || !IsName(folder2))
            return RunObject<IDirSpec>(result, [](IDirSpec*&) { return int(kArkelBadArgument); });
        return Folder(result, [&] { return fImpl.GetUserDataDirectory(Text(folder1), Text(folder2)); });
    }

    IDirSpec* GetCommonDataDirectory(const char16_t* folder1, const char16_t* folder2, int* result) override
    {
        if (!IsName(folder1) || !IsName(folder2))
            return RunObject<IDirSpec>(result, [](IDirSpec*&) { return int(kArkelBadArgument); });
        return Folder(result, [&] { return fImpl.GetCommonDataDirectory(Text(folder1), Text(folder2)); });
    }

    IDirSpec* GetApplicationDirectory(char16_t* fileName, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!fileName)
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.GetApplicationDirectory(fileName));
            return int(kArkelSuccess);
        });
    }

    int ReservedCall() override { return kArkelLogicError; }
    void* ReservedGetter() override { return nullptr; }
    IArkelWinExtensions* GetWinExtensions() override { return this; }

    IVolumeSpec* GetVolumeOfRootDirectory(const IDirSpec* dir, int* result) override
    {
        return RunObject<IVolumeSpec>(result, [&](IVolumeSpec*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            std::u16string volume;
            if (!fImpl.GetVolumeOfRootDirectory(Glue(dir)->fPath, volume))
                return int(kArkelNotFound);
            object = new CVolumeSpecGlue(volume);
            return int(kArkelSuccess);
        });
    }

    IOpenReadWriteFile* CreateUniqueTempFile(const IDirSpec* dir, uint32_t, uint32_t, const char16_t* extension,
                                             IFileSpec** file, int* result) override
    {
        IFileSpec* spec = nullptr;
        bool accepted = false;
        IOpenReadWriteFile* open = RunObject<IOpenReadWriteFile>(result, [&](IOpenReadWriteFile*& object) {
            if (!Glue(dir) || !file || !extension || BoundedLength(extension, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            accepted = true;
            std::u16string path;
            auto impl = fImpl.CreateUniqueTempFile(Glue(dir)->fPath, Text(extension), path);
            try {
                spec = new CFileSpecGlue(path);
                object = new COpenReadWriteFileGlue(std::move(impl));
            } catch (...) {
                delete spec;
                spec = nullptr;
                if (impl)
                    DeleteQuietly(path); // the new file goes again with its open file
                throw;
            }
            return int(kArkelSuccess);
        });
        // A refused call writes only *result; otherwise *file is written once, at the end.
        if (accepted)
            *file = open ? spec : nullptr;
        return open;
    }

    IDirSpec* CreateUniqueDirectory(const IDirSpec* dir, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.CreateUniqueDirectory(Glue(dir)->fPath));
            return int(kArkelSuccess);
        });
    }

    // IArkelWinExtensions

    IVolumeSpec* CreateVolumeSpec(const char16_t* path, int* result) override
    {
        return RunObject<IVolumeSpec>(result, [&](IVolumeSpec*& object) {
            if (!IsPathArgument(path))
                return int(kArkelBadArgument);
            object = new CVolumeSpecGlue(fImpl.CreateVolumeSpec(path));
            return int(kArkelSuccess);
        });
    }

    IDirSpec* CreateDirSpec(const char16_t* path, int* result) override
    {
        return RunObject<IDirSpec>(result, [&](IDirSpec*& object) {
            if (!IsPathArgument(path))
                return int(kArkelBadArgument);
            object = new CDirSpecGlue(fImpl.CreateDirSpec(path));
            return int(kArkelSuccess);
        });
    }

    IFileSpec* CreateFileSpec(const char16_t* path, int* result) override
    {
        return RunObject<IFileSpec>(result, [&](IFileSpec*& object) {
            if (!IsPathArgument(path))
                return int(kArkelBadArgument);
            object = new CFileSpecGlue(fImpl.CreateFileSpec(path));
            return int(kArkelSuccess);
        });
    }

    // The path getters neither enter a call scope nor fail: every path fits a path buffer.
    void GetWinPathOfVolume(const IVolumeSpec* volume, char16_t* path) override
    {
        if (path)
            CopyToBuffer(Glue(volume) ? Glue(volume)->fPath : std::u16string(), path, kPathBufferUnits);
    }
    void GetWinPathOfDir(const IDirSpec* dir, char16_t* path) override
    {
        if (path)
            CopyToBuffer(Glue(dir) ? Glue(dir)->fPath : std::u16string(), path, kPathBufferUnits);
    }
    void GetWinPathOfFile(const IFileSpec* file, char16_t* path) override
    {
        if (path)
            CopyToBuffer(Glue(file) ? Glue(file)->fPath : std::u16string(), path, kPathBufferUnits);
    }

    IFileSpec* CreateAlias(const IFileSpec* target, const IDirSpec* dir, const char16_t* name, int* result) override
    {
        return RunObject<IFileSpec>(result, [&](IFileSpec*& object) {
            if (!Glue(target) || !Glue(dir) || !IsName(name))
                return int(kArkelBadArgument);
            object = new CFileSpecGlue(fImpl.CreateAlias(Glue(target)->fPath, Glue(dir)->fPath, Text(name)));
            return int(kArkelSuccess);
        });
    }

private:
    static void DeleteQuietly(const std::u16string& path)
    {
        std::string disk;
        if (TryUTF16ToUTF8(path, disk))
            ::unlink(disk.c_str());
    }

    CArkelImpl fImpl;
};

} // namespace

} // namespace NSArkelInternals

extern "C" {

__attribute__((visibility("default"))) void* Arkel_New(size_t size) { return ::operator new(size); }

__attribute__((visibility("default"))) void Arkel_Delete(void* block) { ::operator delete(block); }

__attribute__((visibility("default"))) IArkel* Arkel_Create(const char* interfaceName, int* result)
{
    using namespace NSArkelInternals;
    if (!result)
        return nullptr;
    *result = kArkelLogicError;
    bool installed = false;
    try {
        // One storage serves every library object; the last one to go removes it.
        if (!gStorage) {
            gStorage = new CThreadSafeExceptionBodyStorage();
            NSCorvel::SetExceptionBodyStorage(gStorage);
            installed = true;
        }
        CScope scope;
        if (!interfaceName) {
            *result = kArkelInvalidObject;
            return nullptr;
        }
        if (interfaceName[0] == 0) {
            *result = kArkelBadArgument;
            return nullptr;
        }
        if (std::strcmp(interfaceName, "IArkel") != 0) {
            *result = kArkelUnsupportedFormat;
            return nullptr;
        }
        try {
            IArkel* arkel = new CArkelGlue();
            *result = kArkelSuccess;
            return arkel;
        } catch (const std::exception& exception) {
            *result = ResultFromException(exception);
            return nullptr;
        }
    } catch (...) {
        if (installed && gLibraryObjects == 0) {
            NSCorvel::SetExceptionBodyStorage(nullptr);
            delete gStorage;
            gStorage = nullptr;
        }
        *result = kArkelFailure;
        return nullptr;
    }
}

} // extern "C"
