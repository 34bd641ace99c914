#pragma once

// The document base of the command framework: a command target tied to a file
// (none for an untitled document), a file type and a title.

#include "libs/arkel/Arkel.h"

#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class CCommandTarget;

using TRecentDocumentFiles = std::vector<std::shared_ptr<NSArkel::IFileSpec>>;

class CABCDocument
{
public:
    // The title is the file's name without its extension.
    CABCDocument(const std::shared_ptr<NSArkel::IFileSpec>& file, const NSArkel::TFileType& fileType,
                 bool rememberInRecentFiles);
    CABCDocument(const std::u16string& title, const NSArkel::TFileType& fileType, bool rememberInRecentFiles);
    CABCDocument(const CABCDocument&) = delete;
    CABCDocument& operator=(const CABCDocument&) = delete;
    // Records the file in the recent document files when asked to.
    virtual ~CABCDocument();

    virtual const CCommandTarget& GetCommandTarget() const = 0;
    virtual CCommandTarget& GetCommandTarget() = 0;

    const std::u16string& GetTitle() const { return fTitle; }
    std::shared_ptr<NSArkel::IFileSpec> GetFile() const { return fFile; }
    const NSArkel::TFileType& GetFileType() const { return fFileType; }
    bool HasFile() const { return fFile != nullptr; }
    bool IsUntitled() const { return fFile == nullptr; }
    bool NeedsSaving() const;
    // The title becomes the file's full name.
    void SetFile(const std::shared_ptr<NSArkel::IFileSpec>& file);

private:
    std::shared_ptr<NSArkel::IFileSpec> fFile;
    NSArkel::TFileType fFileType;
    std::u16string fTitle;
    bool fRememberInRecentFiles;
};

// The process-wide list of recent document files, most recent first.
TRecentDocumentFiles& GetRecentDocumentFiles();
// Removes entries equal to the file, keeps at most seven, then puts the file first.
void AddRecentDocumentFile(TRecentDocumentFiles& list, const std::shared_ptr<NSArkel::IFileSpec>& file);

// The file spec's name, and the same without its extension.
std::u16string GetSpecName(const NSArkel::IFileSpec& file);
std::u16string GetSpecBaseName(const NSArkel::IFileSpec& file);

} // namespace NSTrasko
