// A file that may not exist yet: a "file://" URL resolved each time it is asked, or a folder
// handle with a leaf name. Every writer names its target with one.
#pragma once

#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CMediaBridge.h"

#include <memory>
#include <string>

namespace NSArkelSupport {

class CRobustFileSpec
{
public:
    explicit CRobustFileSpec(const std::string& url);
    // The folder handle is cloned.
    CRobustFileSpec(const NSArkel::IDirSpec* directory, const std::u16string& name);
    // The file's folder and name.
    explicit CRobustFileSpec(const NSArkel::IFileSpec* file);

    TDirSpecPtr GetDirectory() const;
    // A URL whose folder is missing: a plain exception.
    std::u16string GetName() const;
    bool Exists() const;
    bool IsReachable() const;
    // A file that does not exist: XNotFound.
    TFileSpecPtr GetFileSpec() const;
    std::string GetURL() const;

private:
    bool IsURLForm() const { return !fDirectory; }
    // The URL's folder and leaf; answers the library's code, throwing for codes other than
    // success and "not found".
    int Interpret(TDirSpecPtr& directory, std::u16string& leaf) const;

    std::string fURL;
    TDirSpecPtr fDirectory;
    std::u16string fName;
};

std::shared_ptr<CRobustFileSpec> MakeRobustFileSpec(const NSArkel::IFileSpec* file);

// Safe files written into one folder as one job: one sweep of leftovers, and one flush of the
// disk at Finish for every file committed through it (destruction finishes quietly). A file
// replacing an older one still reaches the disk before it takes the name.
class CSafeFileBatch
{
public:
    explicit CSafeFileBatch(const NSArkel::IDirSpec* directory);
    CSafeFileBatch(const CSafeFileBatch&) = delete;
    CSafeFileBatch& operator=(const CSafeFileBatch&) = delete;
    ~CSafeFileBatch();

    // Every file committed so far, and the folder, on the disk.
    void Finish();
    // Every file committed so far on the disk, none of them under its name yet: a Finish right
    // after only gives the names.
    void WriteOut();
    // After a failure as a new name was taken meanwhile (kArkelNameTaken): that name.
    std::u16string GetNameTaken() const;
    // Every file committed and not yet in place is dropped: its name keeps its old file or stays
    // absent. Never throws.
    void Discard() noexcept;
    NSArkel::ISafeFileBatch& Get() { return *fBatch; }

private:
    std::unique_ptr<NSArkel::ISafeFileBatch> fBatch;
};

// One safe replacement of a file: writes go to a new file beside the target, which replaces
// the target only at Commit; destroyed without Commit, the target stays as it was.
class CSafeFile
{
public:
    CSafeFile(const CRobustFileSpec& target, uint32_t creator, uint32_t fileType);
    // The file of that name in the batch's folder, flushed by the batch.
    CSafeFile(CSafeFileBatch& batch, const std::u16string& name, uint32_t creator, uint32_t fileType);
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;
    ~CSafeFile();

    NSTrasko::CMedia& GetMedia() { return *fBridge; }
    void Commit();

private:
    std::unique_ptr<NSArkel::ISafeOpenReadWriteFile> fFile;
    std::unique_ptr<CMediaBridge> fBridge;
};

} // namespace NSArkelSupport
