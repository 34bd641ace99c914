#pragma once
// Walking a container's children, and the well-known folders: the user's documents, downloads
// and profile from the XDG user folders, the deleted-items folder (the XDG trash), which
// iteration leaves out, and the root as the computer.
#include "framework/services/ShellItems.h"

#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

// The children of a container in the order the system lists them; hidden entries (names
// starting with '.') and the special folders are left out.
class CShellContainerIterator
{
public:
    explicit CShellContainerIterator(const CShellItem& container);
    virtual ~CShellContainerIterator();
    CShellContainerIterator(const CShellContainerIterator&) = delete;
    CShellContainerIterator& operator=(const CShellContainerIterator&) = delete;

    bool IsDone() const { return fDone; }
    const uint8_t* GetContainerIDList() const { return fContainer.data(); }
    const uint8_t* GetChildIDList() const { return fChild.data(); }
    CShellItem GetCurrentItem() const;
    void Next();

private:
    void End();

    TIDList fContainer;
    TIDList fChild;
    DIR* fDirectory{nullptr};
    bool fDone{false};
};

// Folders by the old numeric ids this namespace can show.
enum ESpecialFolderId : int {
    kCSIDLDesktop = 0,
    kCSIDLControls = 3,
    kCSIDLPrinters = 4,
    kCSIDLPersonal = 5,
    kCSIDLBitBucket = 10,
    kCSIDLDesktopDirectory = 0x10,
    kCSIDLDrives = 17,
    kCSIDLProfile = 0x28,
};

// Folders by the newer names; each is an XDG user folder or is missing here.
enum class EKnownFolder {
    kDocuments,
    kDownloads,
    kDesktop,
    kMusic,
    kUsersFiles,
    kLibraries,
    kDocumentsLibrary,
};

class CSpecialVirtualFolder
{
public:
    // XNotFound ("shell_item") when the folder does not exist here.
    explicit CSpecialVirtualFolder(int csidl);
    // An absolute path, or the documents folder's class name "::{450d8fba-...}".
    explicit CSpecialVirtualFolder(const std::u16string& parsingName);
    explicit CSpecialVirtualFolder(EKnownFolder folder);

    bool Matches(const uint8_t* parentList, const uint8_t* childList) const;
    CShellItem GetItem() const;
    const TIDList& GetIDList() const { return fIDList; }

private:
    void Init(const std::string& path);

    TIDList fIDList;
    TIDList fParentList;
    std::u16string fDisplayName;
};

// The folder named in $XDG_CONFIG_HOME/user-dirs.dirs ("XDG_DOCUMENTS_DIR" and the like, read
// as data: "$HOME/..." or an absolute path), else the variable of that name when it holds an
// absolute path; empty when neither names one.
std::string GetXdgUserFolder(const std::string& key);
std::string GetHomeFolder();

void BuildSpecialFolderList(std::vector<std::shared_ptr<CSpecialVirtualFolder>>& list);
bool IsSpecialFolder(const uint8_t* parentList, const uint8_t* childList);

CShellItem GetDocumentsFolderItem();
CShellItem GetUserFilesFolderItem();
CShellItem GetLibrariesFolderItem(bool* found);
CShellItem GetDocumentsLibraryItem(bool* found);
CShellItem GetDownloadsFolderItem(bool* found);
CShellItem GetDownloadsFolderItem();
CShellItem GetMyComputerItem();

} // namespace NSTrasko
