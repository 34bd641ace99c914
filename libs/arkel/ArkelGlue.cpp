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
// Raised by the CArkelGlue constructor and lowered by its destructor. When it falls back to zero,
// the storage above is taken out and deleted; a later Arkel_Create installs a new one.
int gLibraryObjects = 0;

// The extra byte is for the terminating zero. CopyURL copies without a length check and relies on
// this relation, so neither constant can change alone.
static_assert(kURLBufferBytes == NSFileURL::kMaxFileURLBytes + 1, "a URL buffer holds the longest file URL");

// Ties leaving the call scope to the end of a C++ block, so early returns and exceptions leave it
// too. Copying is deleted because a copy would leave the same scope a second time.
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
    // The exception handlers are the reason operations can throw freely inside: they report
    // failure by throwing, and the code they return is used when nothing was thrown.
    try {
        // Declared inside the try block, so unwinding leaves the scope before a handler runs.
        // ResultFromException therefore works after LeaveCallScope, not within the scope.
        CScope scope;
        return body();
    } catch (const std::exception& exception) {
        return ResultFromException(exception);
    } catch (...) {
        // Something thrown that is no std::exception carries nothing to translate, so it gets the
        // general failure code.
        return kArkelFailure;
    }
}

// A name: not null, not empty, fewer than 1024 units.
bool IsName(const char16_t* name)
{
    // Null is tested before the first unit is read. The length must stay below the buffer size so
    // that the terminator fits too: 1023 units pass, while 1024 units without a terminator are
    // refused.
    return name && name[0] != 0 && BoundedLength(name, kNameBufferUnits) < kNameBufferUnits;
}

// Copies a caller's text into a string the implementation can keep. The pointer must not be null;
// callers test that first. An empty text gives an empty string, which some operations accept and
// IsName does not.
std::u16string Text(const char16_t* text) { return std::u16string(text, BoundedLength(text, kNameBufferUnits)); }

// Native paths given at the boundary: anything that does not fit a path buffer cannot be a path here.
bool IsPathArgument(const char16_t* path)
{
    // Checks form only: the path is not looked up on disk here, so a handle can be asked for with
    // a path where nothing exists, and the implementation decides about it.
    return path && path[0] != 0 && BoundedLength(path, kPathBufferUnits) < kPathBufferUnits;
}

// A file URL given at the boundary: "file://" and more, shorter than a URL buffer.
bool IsFileURLArgument(const char* url)
{
    if (!url)
        return false;
    // The bounded count stops at the buffer size, so a text without a terminator is not read past
    // that point and then fails the length test below.
    const size_t length = strnlen(url, kURLBufferBytes);
    return length > 7 && length < kURLBufferBytes && std::strncmp(url, "file://", 7) == 0;
}

// A volume handle is nothing but an immutable path. fPath is public because ComparePaths,
// CloneSpec and the library object read it directly once Glue has confirmed the handle's type.
// Being const, it needs no locking between readers.
class CVolumeSpecGlue final : public IVolumeSpec
{
public:
    explicit CVolumeSpecGlue(std::u16string path) : fPath(std::move(path)) {}
    IVolumeSpec* Clone(int* result) const override;
    int IsEqual(const IVolumeSpec* other, int* equal) const override;
    bool IsValid() const override { return true; }
    const std::u16string fPath;
};

// Same shape as the volume handle, with a name added. The name is derived from the path at each
// call and not stored, so the two cannot disagree.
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

// A file handle holds a path, not an open file: deleting the handle closes nothing, and the file
// may vanish while the handle lives.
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

// The library's own valid handle behind an interface pointer, or null.
template <class TGlue, class TSpec>
const TGlue* GlueOf(const TSpec* spec)
{
    // dynamic_cast gives null for a null pointer and for an object of another class, so one test
    // covers a missing handle, a foreign implementation of the interface and an invalid handle.
    auto* glue = dynamic_cast<const TGlue*>(spec);
    return glue && glue->IsValid() ? glue : nullptr;
}
// These overloads map each interface to its glue class. Templates such as RunOn and ComparePaths
// call Glue(spec) and get the right class from the argument's type; a new handle kind needs an
// overload here.
const CVolumeSpecGlue* Glue(const IVolumeSpec* spec) { return GlueOf<CVolumeSpecGlue>(spec); }
const CDirSpecGlue* Glue(const IDirSpec* spec) { return GlueOf<CDirSpecGlue>(spec); }
const CFileSpecGlue* Glue(const IFileSpec* spec) { return GlueOf<CFileSpecGlue>(spec); }

// Makes an independent handle on the same path; the original can be deleted first. The result
// pointer is written without a test, so it must not be null.
template <class TGlue, class TSpec>
TSpec* CloneSpec(const TGlue* self, int* result)
{
    // Stays null if the allocation or the string copy throws, because the assignment comes after
    // both. The caller then gets null together with the code from Guard.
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

// Handles are equal when their paths are; each kind names the code it answers for an other that
// is no handle of its kind.
template <class TGlue, class TSpec>
int ComparePaths(const TGlue* self, const TSpec* other, int* equal, int refusal)
{
    // The overload chosen by TSpec returns the same class as TGlue, so only handles of one kind
    // are compared.
    const TGlue* that = Glue(other);
    // On refusal *equal is left as it was, so callers must look at the code before they read it.
    // Otherwise paths are compared unit by unit: "/a" and "/A" differ, and so do "/a" and "/a/".
    if (!that)
        return refusal;
    *equal = self->fPath == that->fPath ? 1 : 0;
    return kArkelSuccess;
}

int CVolumeSpecGlue::IsEqual(const IVolumeSpec* other, int* equal) const
{
    return ComparePaths(this, other, equal, kArkelBadArgument);
}
int CDirSpecGlue::IsEqual(const IDirSpec* other, int* equal) const
{
    return ComparePaths(this, other, equal, kArkelBadArgument);
}
// Answers kArkelInvalidObject for a foreign or null other, where the volume and directory handles
// answer kArkelBadArgument. Callers can see this difference.
int CFileSpecGlue::IsEqual(const IFileSpec* other, int* equal) const
{
    return ComparePaths(this, other, equal, kArkelInvalidObject);
}

// Shared end of both GetName methods. The caller's buffer must have room for kNameBufferUnits
// units, since its real size is not passed in.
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
    // The split yields both halves of the path, but the name is just the leaf; the directory half
    // is dropped.
    std::u16string directory, leaf;
    SplitPath(fPath, directory, leaf);
    return WriteName(leaf, name);
}

// Owns the volume handles it lists. GetVolume lends a pointer that dies with the list, so a caller
// who needs a volume for longer clones it.
class CVolumesGlue final : public IVolumes
{
public:
    size_t GetCount() const override { return fVolumes.size(); }
    // The index must be below GetCount(); with three volumes, 0 to 2 are valid. There is no result
    // code here to report a bad one.
    const IVolumeSpec* GetVolume(uint32_t index) const override { return fVolumes[index].get(); }
    bool IsValid() const override { return true; }
    // Filled by CArkelGlue::GetVolumes before the list is handed out and not changed by the
    // methods of this class, so lent pointers stay good while the list lives.
    std::vector<std::unique_ptr<CVolumeSpecGlue>> fVolumes;
};

// Steps through a directory. The expected loop is: while IsDone gives 0, call GetCurrent, then
// Next. Calling either of the last two once the scan is done gives kArkelOutOfOrder.
class CDirScannerGlue final : public IDirScanner
{
public:
    explicit CDirScannerGlue(std::unique_ptr<CDirScannerImpl> scanner) : fImpl(std::move(scanner)) {}
    int IsDone() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        // The answer shares the return value with kArkelInvalidObject, so callers compare it with
        // 0 and 1 instead of testing it as a truth value.
        return fImpl->IsDone() ? 1 : 0;
    }
    int GetCurrent(char16_t* name, TChildInfo* info) override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        // The end of the scan is tested before the arguments: on a finished scanner, null buffers
        // still give kArkelOutOfOrder, not kArkelBadArgument.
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
        // Moving past the end is refused here, so the implementation's Next is not called on a
        // finished scan.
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

// A count of 0 is accepted, but a null buffer is refused even then.
bool IsBadRange(int64_t position, int64_t count, const void* buffer) { return position < 0 || count < 0 || !buffer; }

// Positioned reads and writes of every open-file kind, as result codes.
template <class Impl>
int ReadThrough(bool valid, Impl* impl, int64_t position, int64_t count, void* buffer)
{
    // An invalid object gives the same code as a bad range. The validity flag comes first and the
    // pointer is not touched when it is false, because impl may then be null.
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
    // Same checks as for reading. Nothing is written when they fail, and a failure during the
    // write arrives as an exception that Guard turns into a code.
    if (!valid || IsBadRange(position, count, data))
        return kArkelBadArgument;
    return Guard([&] {
        impl->Write(position, count, data);
        return int(kArkelSuccess);
    });
}

// The size of every open-file kind; each kind names the code it answers for an invalid object.
template <class Impl>
int SizeThrough(bool valid, int invalidCode, Impl* impl, uint64_t* size)
{
    // Returns before impl is used, as it may be null for an invalid object. The size pointer is
    // not tested here.
    if (!valid)
        return invalidCode;
    // The caller's value is replaced after GetSize has returned, so an exception leaves there
    // whatever was stored before the call.
    return Guard([&] {
        *size = impl->GetSize();
        return int(kArkelSuccess);
    });
}

// The open file is its own byte reader. GetByteReader returns a second view of this object, not a
// new one, so the reader must not be used after the file object is deleted, nor deleted
// separately.
class COpenReadFileGlue final : public IOpenReadFile, public IByteReader
{
public:
    explicit COpenReadFileGlue(std::unique_ptr<COpenReadFileImpl> file) : fImpl(std::move(file)) {}
    IByteReader* GetByteReader() override { return this; }
    int GetSize(uint64_t* size) override
    {
        // Marks the size as unset before the attempt, so a failed query is not mistaken for a real
        // size. On an invalid object *size is not touched.
        if (IsValid())
            *size = kArkelUnsetValue;
        return SizeThrough(IsValid(), kArkelInvalidObject, fImpl.get(), size);
    }
    // Both parts matter: there must be an implementation, and it must itself still be valid. The
    // safe-save file further down tests the first part only.
    bool IsValid() const override { return fImpl && fImpl->IsValid(); }
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        return ReadThrough(IsValid(), fImpl.get(), position, count, buffer);
    }

private:
    // Sole owner of the implementation; deleting the glue object destroys it.
    std::unique_ptr<COpenReadFileImpl> fImpl;
};

// Reader, writer and file are one object here, so data written through GetByteWriter and read
// through GetByteReader goes to the same implementation, and both pointers end with the file
// object.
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
        if (IsValid())
            *size = kArkelUnsetValue;
        // Answers kArkelBadArgument for an invalid object, unlike the read-only file, which
        // answers kArkelInvalidObject.
        return SizeThrough(IsValid(), kArkelBadArgument, fImpl.get(), size);
    }

private:
    std::unique_ptr<COpenReadWriteFileImpl> fImpl;
};

// The file whose changes are settled by Commit. The glue keeps no state of its own about that:
// whether a call is still allowed afterwards is decided by the implementation, and its exception
// becomes the code.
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
    // Holds after Commit as well, because only the presence of the implementation is tested. That
    // keeps GetFolderSyncResult callable once the file is closed.
    bool IsValid() const override { return fImpl != nullptr; }
    int GetFolderSyncResult() const override
    {
        // The outcome of the folder sync is asked for separately and is not part of Commit's own
        // code. The cast gives both branches of the conditional the type int.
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
    // No unset marker is stored first, unlike in the two plain open files: after a failure *size
    // still holds what the caller had there.
    int GetSize(uint64_t* size) override { return SizeThrough(IsValid(), kArkelBadArgument, fImpl.get(), size); }

private:
    std::unique_ptr<CSafeOpenReadWriteFileImpl> fImpl;
};

// Groups several replacement files in one directory. Files come from OpenFile, are committed one
// by one, and the batch ends with Finish or Discard. A batch that is simply deleted is finished,
// not discarded, so giving up needs an explicit Discard.
class CSafeFileBatchGlue final : public ISafeFileBatch
{
public:
    explicit CSafeFileBatchGlue(std::unique_ptr<CSafeFileBatchImpl> batch) : fImpl(std::move(batch)) {}
    // Finish goes through Guard, which keeps exceptions from leaving the destructor; its result
    // code is lost here. Callers who must know the outcome call Finish themselves.
    ~CSafeFileBatchGlue() override
    {
        // Also puts in place replacements committed after an earlier Finish.
        if (fImpl && (!fFinished || fImpl->IsHolding()))
            Finish();
    }
    // The two numbers are accepted for the interface and ignored.
    ISafeOpenReadWriteFile* OpenFile(const char16_t* name, uint32_t, uint32_t, int* result) override
    {
        if (!result)
            return nullptr;
        ISafeOpenReadWriteFile* object = nullptr;
        *result = Guard([&] {
            // Validity and name are tested inside Guard, so *result is set on every path past the
            // null test above.
            if (!IsValid())
                return int(kArkelInvalidObject);
            if (!IsName(name))
                return int(kArkelBadArgument);
            object = new CSafeOpenReadWriteFileGlue(fImpl->OpenFile(Text(name)));
            return int(kArkelSuccess);
        });
        return object;
    }
    int Finish() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        // Set before the work, so a Finish that fails still counts as done. The destructor tries
        // again only if the implementation is still holding something.
        fFinished = true;
        return Guard([&] {
            fImpl->Finish();
            return int(kArkelSuccess);
        });
    }
    bool IsValid() const override { return fImpl != nullptr; }
    int Discard() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        // Keeps the destructor from putting in place what was just given up, unless the
        // implementation still reports that it holds replacements.
        fFinished = true;
        return Guard([&] {
            fImpl->Discard();
            return int(kArkelSuccess);
        });
    }
    int WriteOut() override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        // Leaves fFinished alone: writing out does not end the batch, so Finish is still due
        // afterwards, by the caller or by the destructor.
        return Guard([&] {
            fImpl->WriteOut();
            return int(kArkelSuccess);
        });
    }
    int GetNameTaken(char16_t* name) override
    {
        if (!IsValid())
            return kArkelInvalidObject;
        if (!name)
            return kArkelBadArgument;
        return Guard([&] {
            CopyToBuffer(fImpl->GetNameTaken(), name, kNameBufferUnits);
            return int(kArkelSuccess);
        });
    }

private:
    std::unique_ptr<CSafeFileBatchImpl> fImpl;
    // True once Finish or Discard was called on a valid batch, whatever came of it.
    bool fFinished{false};
};

// The library object behind both interfaces. Most operations are one line: a frame (Run, RunOn,
// Make, MakeFrom or RunObject) supplies the scope, validity test, argument refusal and error
// translation, and a small lambda calls fImpl. Returned objects belong to the caller.
class CArkelGlue final : public IArkel, public IArkelWinExtensions
{
public:
    // Members are constructed before this body runs, so if fImpl throws the count has not moved
    // and the destructor does not run.
    CArkelGlue() { ++gLibraryObjects; }
    ~CArkelGlue() override
    {
        if (--gLibraryObjects == 0 && gStorage) {
            // The storage is unregistered before it is deleted; the other order would leave the
            // exception code holding a pointer to freed memory for a moment.
            NSCorvel::SetExceptionBodyStorage(nullptr);
            delete gStorage;
            gStorage = nullptr;
        }
    }

    // Depends on the shared storage, not on this object's own state, so all library objects are
    // valid or invalid together.
    bool IsValid() const override { return gStorage != nullptr; }
    int GetStatus() const override { return IsValid() ? kArkelSuccess : kArkelInvalidObject; }

    // The frame of an operation that gives a code.
    template <class F>
    int Run(F&& body) const
    {
        // Validity is tested before the body runs, so an invalid library object gives
        // kArkelInvalidObject even when the arguments are bad as well.
        return Guard([&] { return IsValid() ? body() : int(kArkelInvalidObject); });
    }

    // The frame of an operation that gives a new object: body(object) makes it as its last step.
    template <class T, class F>
    T* RunObject(int* result, F&& body) const
    {
        // The body receives this pointer by reference, which lets the frame see an object that was
        // made before a failure.
        T* object = nullptr;
        *result = Run([&] { return body(object); });
        // On failure the caller gets null and nothing to delete. Deleting is harmless when the
        // body never got as far as making the object.
        if (*result != kArkelSuccess) {
            delete object;
            return nullptr;
        }
        return object;
    }

    // The frame of an operation on a valid handle whose other arguments passed their checks
    // (othersValid): body(path) works on the handle's path.
    template <class TSpec, class F>
    int RunOn(const TSpec* spec, bool othersValid, F&& body) const
    {
        // othersValid was computed by the caller before this frame was entered, outside the
        // catch-all. Such expressions must therefore test pointers in order, as in position &&
        // *position >= 0, and must not throw.
        return Run([&] {
            if (!Glue(spec) || !othersValid)
                return int(kArkelBadArgument);
            // Whatever the body returns is ignored; it can report failure only by throwing.
            body(Glue(spec)->fPath);
            return int(kArkelSuccess);
        });
    }

    // The frame of an operation that makes a new object of glue TGlue out of what make() gives,
    // once the arguments passed their checks (argumentsValid).
    template <class T, class TGlue, class F>
    T* Make(bool argumentsValid, int* result, F&& make) const
    {
        return RunObject<T>(result, [&](T*& object) {
            if (!argumentsValid)
                return int(kArkelBadArgument);
            // The memory is allocated before make() is evaluated, as C++17 orders it. If the
            // allocation fails, make() has not run, so no file or directory was created that
            // nobody would own.
            object = new TGlue(make());
            return int(kArkelSuccess);
        });
    }

    // The same out of what make(path) gives for a valid handle.
    template <class T, class TGlue, class TSpec, class F>
    T* MakeFrom(const TSpec* spec, bool othersValid, int* result, F&& make) const
    {
        // make is wrapped in a lambda so that Glue(spec)->fPath is evaluated after Make has
        // accepted the handle; evaluated here directly, a null handle would be dereferenced.
        return Make<T, TGlue>(Glue(spec) && othersValid, result, [&] { return make(Glue(spec)->fPath); });
    }

    IVolumeSpec* LoadVolumeSpec(IByteReader* reader, int64_t* position, int* result) override
    {
        // The position is passed as a pointer, so the implementation can move it along; a negative
        // start is refused before the reader is touched.
        return Make<IVolumeSpec, CVolumeSpecGlue>(reader && position && *position >= 0, result,
                                                  [&] { return fImpl.LoadVolumeSpec(reader, position); });
    }

    int SaveVolumeSpec(IByteWriter* writer, int64_t* position, const IVolumeSpec* volume) override
    {
        // The volume handle is checked by RunOn, the writer and position here. Either fault gives
        // kArkelBadArgument.
        return RunOn(volume, writer && position && *position >= 0,
                     [&](const auto& path) { fImpl.SaveVolumeSpec(writer, position, path); });
    }

    IDirSpec* InterpretURL(const char* url, char16_t* leafName, int* result) override
    {
        // The std::string is built inside the lambda because url may be null until the check has
        // passed. The leaf name goes straight into the caller's buffer.
        return Make<IDirSpec, CDirSpecGlue>(leafName && IsFileURLArgument(url), result,
                                            [&] { return fImpl.InterpretURL(std::string(url), leafName); });
    }

    // Every path's URL fits the caller's buffer of kURLBufferBytes.
    int GetFileURL(const IFileSpec* file, char* url) override
    {
        return RunOn(file, url != nullptr, [&](const auto& path) { CopyURL(fImpl.GetFileURL(path), url); });
    }

    int GetDirURL(const IDirSpec* dir, char* url) override
    {
        return RunOn(dir, url != nullptr, [&](const auto& path) { CopyURL(fImpl.GetDirURL(path), url); });
    }

    // The added byte is the terminating zero: a URL of 12 characters copies 13 bytes.
    static void CopyURL(const std::string& text, char* url) { std::memcpy(url, text.c_str(), text.size() + 1); }

    static std::u16string Extensions(const TFileType* type)
    {
        // Reads at most one unit less than the array holds, so a completely filled array is cut at
        // its last unit instead of being read past its end.
        return std::u16string(type->fExtensions, BoundedLength(type->fExtensions, std::size(type->fExtensions) - 1));
    }

    int IsFileOfType(const TFileType* type, const IFileSpec* file, int* isOfType) override
    {
        // The unset marker stays in *isOfType if the implementation throws, so a failure does not
        // look like a plain no. A refused call leaves the variable alone.
        return RunOn(file, type && isOfType, [&](const auto& path) {
            *isOfType = kArkelUnsetValue;
            *isOfType = fImpl.IsFileOfType(Extensions(type), path) ? 1 : 0;
        });
    }

    int IsFileNameOfType(const TFileType* type, uint32_t, const char16_t* name, int* isOfType) override
    {
        return Run([&] {
            // Tests the length but not for emptiness, so unlike IsName it lets an empty name
            // through. Null has to be excluded first, since the length test reads the text.
            if (!name || !type || !isOfType || BoundedLength(name, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            *isOfType = kArkelUnsetValue;
            *isOfType = fImpl.IsFileNameOfType(Extensions(type), Text(name)) ? 1 : 0;
            return int(kArkelSuccess);
        });
    }

    IOpenReadFile* OpenReadFile(const IFileSpec* file, int* result) override
    {
        return MakeFrom<IOpenReadFile, COpenReadFileGlue>(file, true, result,
                                                          [&](const auto& path) { return fImpl.OpenReadFile(path); });
    }

    IOpenReadWriteFile* OpenReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t, uint32_t,
                                          int* result) override
    {
        // The name is checked before Text copies it; the two numbers are ignored, as in the other
        // operations that open files for writing.
        return MakeFrom<IOpenReadWriteFile, COpenReadWriteFileGlue>(
            dir, IsName(name), result, [&](const auto& path) { return fImpl.OpenReadWriteFile(path, Text(name)); });
    }

    ISafeOpenReadWriteFile* OpenSafeReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t, uint32_t,
                                                  int* result) override
    {
        // Differs from OpenReadWriteFile in what comes back: changes made through this object are
        // settled by its Commit.
        return MakeFrom<ISafeOpenReadWriteFile, CSafeOpenReadWriteFileGlue>(
            dir, IsName(name), result, [&](const auto& path) { return fImpl.OpenSafeReadWriteFile(path, Text(name)); });
    }

    // Rewrites a name in the caller's buffer. That buffer must hold kNameBufferUnits units, not
    // just the current name, because the result may be longer than the input.
    template <class F>
    int RewriteName(char16_t* name, F&& rule)
    {
        return Run([&] {
            if (!name || BoundedLength(name, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            // The rule works on a copy, and the buffer is overwritten after it has returned; if it
            // throws, the caller's name is unchanged.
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
        // Directory names follow the same rule as file names; only volume names have one of their
        // own.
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
            // Both parts are computed into local strings before either buffer is written. A
            // failure in the split leaves both buffers unchanged, and base may be the same buffer
            // as name.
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
            // Held by a unique_ptr while it is filled, so an exception halfway frees the list and
            // the handles already in it.
            auto list = std::unique_ptr<CVolumesGlue>(new CVolumesGlue);
            for (const std::u16string& path : fImpl.GetVolumes())
                list->fVolumes.emplace_back(new CVolumeSpecGlue(path));
            // Ownership passes to the frame as the last step, after nothing more can throw.
            object = list.release();
            return int(kArkelSuccess);
        });
    }

    IVolumeSpec* GetSystemVolume(int* result) override
    {
        // There is nothing to check, so the argument flag is simply true; the library object's
        // validity is still tested.
        return Make<IVolumeSpec, CVolumeSpecGlue>(true, result, [&] { return fImpl.GetSystemVolume(); });
    }

    int GetVolumeProperties(const IVolumeSpec* volume, TVolumeProperties* properties) override
    {
        // The structure is assigned after the implementation has returned, so a failure leaves the
        // caller's copy as it was.
        return RunOn(volume, properties != nullptr,
                     [&](const auto& path) { *properties = fImpl.GetVolumeProperties(path); });
    }

    int GetVolumeKind(const IVolumeSpec* volume, int* kind) override
    {
        // Uses the unset marker because the kind is a plain number; the calls that fill a
        // structure do without one.
        return RunOn(volume, kind != nullptr, [&](const auto& path) {
            *kind = kArkelUnsetValue;
            *kind = fImpl.GetVolumeKind(path);
        });
    }

    int GetVolumeInfo(const IVolumeSpec* volume, TVolumeInfo* info) override
    {
        return RunOn(volume, info != nullptr, [&](const auto& path) { *info = fImpl.GetVolumeInfo(path); });
    }

    IDirSpec* GetRootDirectory(const IVolumeSpec* volume, int* result) override
    {
        return MakeFrom<IDirSpec, CDirSpecGlue>(volume, true, result,
                                                [&](const auto& path) { return fImpl.GetRootDirectory(path); });
    }

    int GetChildInfo(const IDirSpec* dir, const char16_t* name, TChildInfo* info) override
    {
        return Run([&] {
            if (!Glue(dir) || !IsName(name) || !info)
                return int(kArkelBadArgument);
            // A missing child is an ordinary answer here: it gives kArkelNotFound without an
            // exception being thrown.
            return fImpl.GetChildInfo(Glue(dir)->fPath, Text(name), *info) ? int(kArkelSuccess) : int(kArkelNotFound);
        });
    }

    int GetDirInfo(const IDirSpec* dir, TDirInfo* info) override
    {
        return RunOn(dir, info != nullptr, [&](const auto& path) { *info = fImpl.GetDirInfo(path); });
    }

    IDirSpec* CreateChildDirectory(const IDirSpec* dir, const char16_t* name, int* result) override
    {
        return MakeFrom<IDirSpec, CDirSpecGlue>(
            dir, IsName(name), result, [&](const auto& path) { return fImpl.CreateChildDirectory(path, Text(name)); });
    }

    int DeleteDirectory(const IDirSpec* dir) override
    {
        // The handle is left as it is: afterwards it still reports itself valid and keeps its
        // path, although the directory is gone.
        return RunOn(dir, true, [&](const auto& path) { fImpl.DeleteDirectory(path); });
    }

    // Shared by both existence queries. The test receives the directory's path and the child's
    // name and answers yes or no; an absent child is a success with *exists at 0, not an error.
    template <class F>
    int Exists(const IDirSpec* dir, const char16_t* name, int* exists, F&& test)
    {
        // Cleared before anything else is tested, so a refusal, an invalid library object or an
        // exception all read as "does not exist". The type queries above store the unset marker
        // instead.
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
            // The implementation says no by returning false, and the throw below leaves through
            // the frame, which turns it into a code. GetChildInfo and GetParentDirectory return
            // their code directly.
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
            // Same route as in GetChildFile: the handle is made only for a child that was found.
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
            // Having no parent is an expected end when a caller walks upwards, so it is a plain
            // code and no exception is raised.
            if (!fImpl.GetParentDirectory(Glue(dir)->fPath, parent))
                return int(kArkelNotFound);
            object = new CDirSpecGlue(parent);
            return int(kArkelSuccess);
        });
    }

    IDirScanner* CreateDirScanner(const IDirSpec* dir, int* result) override
    {
        return MakeFrom<IDirScanner, CDirScannerGlue>(dir, true, result,
                                                      [&](const auto& path) { return fImpl.CreateDirScanner(path); });
    }

    int ExchangeFiles(const IFileSpec* first, const IFileSpec* second) override
    {
        return Run([&] {
            // Both handles are checked before anything happens, so a bad second handle leaves the
            // first file untouched. The handles keep their paths.
            if (!Glue(first) || !Glue(second))
                return int(kArkelBadArgument);
            fImpl.ExchangeFiles(Glue(first)->fPath, Glue(second)->fPath);
            return int(kArkelSuccess);
        });
    }

    int DeleteFile(const IFileSpec* file) override
    {
        return RunOn(file, true, [&](const auto& path) { fImpl.DeleteFile(path); });
    }

    int GetFileInfo(const IFileSpec* file, TFileInfo* info) override
    {
        return RunOn(file, info != nullptr, [&](const auto& path) { *info = fImpl.GetFileInfo(path); });
    }

    int SetFileInfo(const IFileSpec* file, const TFileInfoUpdate* update) override
    {
        // The hidden flag must be exactly 0 or 1; a value such as 2 is refused instead of being
        // taken as true.
        return RunOn(file, update && (update->fHidden == 0 || update->fHidden == 1),
                     [&](const auto& path) { fImpl.SetFileInfo(path, *update); });
    }

    IDirSpec* GetFileDirectory(const IFileSpec* file, int* result) override
    {
        return MakeFrom<IDirSpec, CDirSpecGlue>(file, true, result,
                                                [&](const auto& path) { return fImpl.GetFileDirectory(path); });
    }

    int ResolvePossibleAlias(const IFileSpec* alias, IVolumeSpec** volume, IDirSpec** dir, IFileSpec** file) override
    {
        // All three outputs are required, since the caller cannot know beforehand which kind the
        // target is. They are cleared first, so a failure leaves them null.
        return RunOn(alias, volume && dir && file, [&](const auto& path) {
            *volume = nullptr;
            *dir = nullptr;
            *file = nullptr;
            std::u16string v, d, f;
            fImpl.ResolvePossibleAlias(path, v, d, f);
            // At most one output is set, in this order: a volume path wins over a directory path,
            // and the file is the remaining case. The caller owns the handle that was set.
            if (!v.empty())
                *volume = new CVolumeSpecGlue(v);
            else if (!d.empty())
                *dir = new CDirSpecGlue(d);
            else
                *file = new CFileSpecGlue(f);
        });
    }

    template <class F>
    IDirSpec* Folder(int* result, F&& get)
    {
        // The common form of the well-known folders: no arguments to check, one path to wrap in a
        // directory handle.
        return Make<IDirSpec, CDirSpecGlue>(true, result, get);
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
        // Both folder names are required; null or empty for either one refuses the call. Text runs
        // inside the lambda, after that check.
        return Make<IDirSpec, CDirSpecGlue>(IsName(folder1) && IsName(folder2), result,
                                            [&] { return fImpl.GetUserDataDirectory(Text(folder1), Text(folder2)); });
    }

    IDirSpec* GetCommonDataDirectory(const char16_t* folder1, const char16_t* folder2, int* result) override
    {
        return Make<IDirSpec, CDirSpecGlue>(IsName(folder1) && IsName(folder2), result,
                                            [&] { return fImpl.GetCommonDataDirectory(Text(folder1), Text(folder2)); });
    }

    IDirSpec* GetApplicationDirectory(char16_t* fileName, int* result) override
    {
        // fileName is an output that the implementation fills, so only null is refused and its
        // previous content does not matter.
        return Make<IDirSpec, CDirSpecGlue>(fileName != nullptr, result,
                                            [&] { return fImpl.GetApplicationDirectory(fileName); });
    }

    int ReservedCall() override { return kArkelLogicError; }
    void* ReservedGetter() override { return nullptr; }
    // The extensions are this same object seen through its other interface, so the pointer ends
    // with the library object and must not be deleted by itself.
    IArkelWinExtensions* GetWinExtensions() override { return this; }

    IVolumeSpec* GetVolumeOfRootDirectory(const IDirSpec* dir, int* result) override
    {
        return RunObject<IVolumeSpec>(result, [&](IVolumeSpec*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            std::u16string volume;
            // A directory that is not the root of a volume is a normal case and gives
            // kArkelNotFound.
            if (!fImpl.GetVolumeOfRootDirectory(Glue(dir)->fPath, volume))
                return int(kArkelNotFound);
            object = new CVolumeSpecGlue(volume);
            return int(kArkelSuccess);
        });
    }

    IOpenReadWriteFile* CreateUniqueTempFile(const IDirSpec* dir, uint32_t, uint32_t, const char16_t* extension,
                                             IFileSpec** file, int* result) override
    {
        // Kept outside the lambda because RunObject can return one object only, while this call
        // hands out two: the open file and the handle naming it.
        IFileSpec* spec = nullptr;
        // Tells a refused call from one that started and then failed. After a refusal file may be
        // null, so it must not be written through.
        bool accepted = false;
        IOpenReadWriteFile* open = RunObject<IOpenReadWriteFile>(result, [&](IOpenReadWriteFile*& object) {
            if (!Glue(dir) || !file || !extension || BoundedLength(extension, kNameBufferUnits) >= kNameBufferUnits)
                return int(kArkelBadArgument);
            accepted = true;
            std::u16string path;
            // From here a file exists on disk, and the steps after it can still throw. The inner
            // try block exists to undo that.
            auto impl = fImpl.CreateUniqueTempFile(Glue(dir)->fPath, Text(extension), path);
            try {
                spec = new CFileSpecGlue(path);
                // If this allocation fails, impl has not been moved from yet and is still
                // non-null. That is how the handler knows that the disk file has no owner.
                object = new COpenReadWriteFileGlue(std::move(impl));
            } catch (...) {
                delete spec;
                spec = nullptr;
                if (impl)
                    DeleteQuietly(path); // the new file goes again with its open file
                // Passes the original exception on to Guard, so the caller gets the code for the
                // real cause.
                throw;
            }
            return int(kArkelSuccess);
        });
        // A refused call writes only *result; otherwise *file is written once, at the end.
        if (accepted)
            *file = open ? spec : nullptr;
        // Both results agree: either the open file and its handle are handed out together, or both
        // are null.
        return open;
    }

    IDirSpec* CreateUniqueDirectory(const IDirSpec* dir, int* result) override
    {
        return MakeFrom<IDirSpec, CDirSpecGlue>(dir, true, result,
                                                [&](const auto& path) { return fImpl.CreateUniqueDirectory(path); });
    }

    ISafeFileBatch* CreateSafeFileBatch(const IDirSpec* dir, int* result) override
    {
        return RunObject<ISafeFileBatch>(result, [&](ISafeFileBatch*& object) {
            if (!Glue(dir))
                return int(kArkelBadArgument);
            // The batch starts unfinished, so deleting it later without another call runs Finish
            // on it.
            object = new CSafeFileBatchGlue(fImpl.CreateSafeFileBatch(Glue(dir)->fPath));
            return int(kArkelSuccess);
        });
    }

    // IArkelWinExtensions

    IVolumeSpec* CreateVolumeSpec(const char16_t* path, int* result) override
    {
        // The path can be passed on as it is, because IsPathArgument has already established that
        // it ends within a path buffer.
        return Make<IVolumeSpec, CVolumeSpecGlue>(IsPathArgument(path), result,
                                                  [&] { return fImpl.CreateVolumeSpec(path); });
    }

    IDirSpec* CreateDirSpec(const char16_t* path, int* result) override
    {
        return Make<IDirSpec, CDirSpecGlue>(IsPathArgument(path), result, [&] { return fImpl.CreateDirSpec(path); });
    }

    IFileSpec* CreateFileSpec(const char16_t* path, int* result) override
    {
        return Make<IFileSpec, CFileSpecGlue>(IsPathArgument(path), result, [&] { return fImpl.CreateFileSpec(path); });
    }

    // The path getters neither enter a call scope nor fail: every path fits a path buffer.
    void GetWinPathOfVolume(const IVolumeSpec* volume, char16_t* path) override
    {
        // A null or foreign handle gives an empty string, since there is no code to return;
        // callers test for that. The path is copied as stored in the handle, without conversion.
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
            // Two handles of different kinds and a name have to be checked together, which is more
            // than MakeFrom covers, so the check is written out.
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
        // If the path cannot be turned into disk bytes there is nothing to remove. The result of
        // unlink is ignored, because this runs while another exception is being handled and that
        // one is to be reported.
        if (TryToDiskBytes(path, disk))
            ::unlink(disk.c_str());
    }

    CArkelImpl fImpl;
};

} // namespace

} // namespace NSArkelInternals

extern "C" {

// Takes raw memory from the library's side. A block from here goes back through Arkel_Delete, so
// that both halves use the same operator pair.
__attribute__((visibility("default"))) void* Arkel_New(size_t size) { return ::operator new(size); }

// Releases memory only and runs no destructor, so an object in the block must be destroyed first.
// Null is allowed and does nothing.
__attribute__((visibility("default"))) void Arkel_Delete(void* block) { ::operator delete(block); }

// Creates the library object for a caller who names the interface. A null name gives
// kArkelInvalidObject, "" gives kArkelBadArgument, "Other" gives kArkelUnsupportedFormat, and only
// "IArkel", in this exact spelling, leads to an object, which the caller then owns.
__attribute__((visibility("default"))) IArkel* Arkel_Create(const char* interfaceName, int* result)
{
    using namespace NSArkelInternals;
    // Without a place for the code nothing is attempted, not even installing the storage.
    if (!result)
        return nullptr;
    *result = kArkelLogicError;
    // Remembers whether this very call installed the storage, so that the outer handler does not
    // remove one that was there before.
    bool installed = false;
    try {
        // One storage serves every library object; the last one to go removes it.
        if (!gStorage) {
            // Comes before the scope is entered and the object is built: exceptions thrown from
            // then on have a place for their bodies, and CArkelGlue::IsValid depends on it.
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
        // This inner block translates the exception while the call scope is still open, unlike
        // Guard, which does so after leaving it. What is no std::exception goes on to the outer
        // handler.
        try {
            IArkel* arkel = new CArkelGlue();
            *result = kArkelSuccess;
            return arkel;
        } catch (const std::exception& exception) {
            *result = ResultFromException(exception);
            return nullptr;
        }
    } catch (...) {
        // Takes back the installation only if this call made it and no library object exists that
        // would still need it.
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
