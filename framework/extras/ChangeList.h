#pragma once

// A change list performs each command at once and collects it into a group;
// committing hands the group to the target as one history entry, and a change
// list destroyed without commit takes back what it did.

#include "framework/extras/CommandTarget.h"

#include <memory>
#include <string>

namespace NSTrasko {

class CABCDocument;

class IChangeList
{
public:
    // Performs the command and records it; takes ownership.
    virtual void Do(std::unique_ptr<CABCCommand> command) = 0;

protected:
    ~IChangeList() = default;
};

class CChangeListImplementation final : public IChangeList
{
public:
    CChangeListImplementation(TChangeListHolder* holder, CCommandTarget& target, const std::u16string& name,
                              std::unique_ptr<CGroupCommand> group);
    CChangeListImplementation(const CChangeListImplementation&) = delete;
    CChangeListImplementation& operator=(const CChangeListImplementation&) = delete;
    // Undoes and discards whatever was not committed; lets nothing out.
    ~CChangeListImplementation();

    void Do(std::unique_ptr<CABCCommand> command) override;
    // Hands the collected commands to the target; an empty list stays open.
    void Commit();

    CGroupCommand* GetGroup() const { return fGroup.get(); }

private:
    void Record(const std::shared_ptr<CABCCommand>& command);
    // Undoes a command that is done but could not be recorded; a failure there leaves the target reset.
    void TakeBack(CABCCommand& command);
    bool FreeHistory();

    std::u16string fName;
    TChangeListHolder* fHolder;
    CCommandTarget* fTarget;
    std::unique_ptr<CGroupCommand> fGroup;
};

// Creates a change list into the holder (ending the one it held first).
void OpenChangeList(TChangeListHolder& holder, CCommandTarget& target, const std::u16string& name);
void OpenChangeList(TChangeListHolder& holder, CABCDocument& document, const std::u16string& name);
// Continues with an existing group.
void OpenChangeList(TChangeListHolder& holder, CCommandTarget& target, const std::u16string& name,
                    std::unique_ptr<CGroupCommand> group);

} // namespace NSTrasko
