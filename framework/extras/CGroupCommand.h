#pragma once

#include "framework/extras/Commands.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

// Sub-commands that behave as one command. When a sub-command fails the group
// restores what it had done and rethrows; std::domain_error (the document may be
// inconsistent) passes unchanged, and so does a failed restore, as a
// domain_error with object type "command".
class CGroupCommand : public CABCCommand
{
public:
    CGroupCommand();
    // Releases the sub-commands from the last to the first.
    ~CGroupCommand() override;

    void Do() override;
    void Undo() override;
    bool CanMerge(const CABCCommand& other) const override;
    void Merge(CABCCommand& other) override;
    bool IsTransparent() const override;
    bool ModifiesDocument() const override;

    // Takes an already-done command.
    void AddCommand(std::shared_ptr<CABCCommand> command);
    // Undoes sub-commands down to position count and drops them.
    void RollBackTo(uint64_t count);
    bool IsEmpty() const { return fCommands.empty(); }
    // The only sub-command, or null.
    CABCCommand* GetSingleCommand() const { return fCommands.size() == 1 ? fCommands[0].get() : nullptr; }
    size_t GetCommandCount() const { return fCommands.size(); }
    uint64_t GetDoneCount() const { return fDoneCount; }
    bool IsOpen() const { return fOpen; }
    // A closed group is never merged into.
    void Close() { fOpen = false; }
    // Releases the sub-commands without doing or undoing them.
    void Clear();

private:
    void UndoDownTo(uint64_t count);
    void RedoRest();

    std::vector<std::shared_ptr<CABCCommand>> fCommands;
    uint64_t fDoneCount{0};
    bool fOpen{true};
};

} // namespace NSTrasko
