/*
 * Performs commands as they arrive and keeps them in fGroup until Commit submits the group or the
 * destructor undoes it. A null fGroup means the group was handed over: Commit and the destructor
 * then do nothing, but Do must not be called any more. When memory runs out, the target's history
 * is dropped and the step is tried once more.
 */
#include "framework/extras/ChangeList.h"

#include "framework/extras/CABCDocument.h"
#include "framework/extras/ExtrasErrors.h"

#include <new>
#include <stdexcept>

namespace NSTrasko {

CChangeListImplementation::CChangeListImplementation(TChangeListHolder* holder, CCommandTarget& target,
                                                     const std::u16string& name, std::unique_ptr<CGroupCommand> group)
    : fName(name), fHolder(holder), fTarget(&target),
      fGroup(group ? std::move(group) : std::make_unique<CGroupCommand>())
{
    fTarget->PushChangeList(fHolder);
}

CChangeListImplementation::~CChangeListImplementation()
{
    if (!fGroup)
        return;
    // The holder's address must leave the target's stack, or a later nested Submit would follow it
    // to a list that is gone.
    fTarget->PopChangeList(fHolder);
    try {
        if (!fGroup->IsEmpty())
            fGroup->Undo();
    } catch (...) {
        try {
            fTarget->ResetAfterFailure();
        } catch (...) {}
    }
    fGroup.reset();
}

bool CChangeListImplementation::FreeHistory()
{
    // Both calls are made before the ||, which would skip the second once the first had freed
    // something.
    const bool clearedRedo = fTarget->ClearAllRedo();
    const bool clearedUndo = fTarget->ClearUndo();
    return clearedRedo || clearedUndo;
}

void CChangeListImplementation::Record(const std::shared_ptr<CABCCommand>& command)
{
    if (fGroup->IsOpen() && fGroup->CanMerge(*command))
        fGroup->Merge(*command);
    else
        fGroup->AddCommand(command);
}

void CChangeListImplementation::Do(std::unique_ptr<CABCCommand> owned)
{
    const std::shared_ptr<CABCCommand> command(std::move(owned));
    try {
        try {
            command->Do();
        } catch (const std::bad_alloc&) {
            // If nothing was freed, a second try would meet the same shortage. The retry relies on
            // a Do that ran out of memory having left nothing done.
            if (!FreeHistory())
                NSExtrasErrors::ThrowBadAlloc();
            command->Do();
        }
    } catch (const std::domain_error&) {
        fTarget->ResetAfterFailure();
        throw;
    }

    // The command is done: from here a failure must take it back, never do it again.
    try {
        try {
            Record(command);
        } catch (const std::bad_alloc&) {
            if (!FreeHistory())
                NSExtrasErrors::ThrowBadAlloc();
            Record(command);
        }
    } catch (const std::domain_error&) {
        TakeBack(*command);
        fTarget->ResetAfterFailure();
        throw;
    } catch (...) {
        TakeBack(*command);
        throw;
    }
}

void CChangeListImplementation::TakeBack(CABCCommand& command)
{
    try {
        command.Undo();
    } catch (...) {
        fTarget->ResetAfterFailure();
        NSExtrasErrors::ThrowCommandDomainError();
    }
}

void CChangeListImplementation::Commit()
{
    if (!fGroup)
        return;
    if (fGroup->IsEmpty()) {
        try {
            // The list keeps its place on the target's stack, and further commands go into the new
            // group.
            fGroup = std::make_unique<CGroupCommand>();
        } catch (...) {
            fTarget->ResetAfterFailure();
            NSExtrasErrors::ThrowCommandDomainError();
        }
        return;
    }
    try {
        // The move leaves fGroup null, so the destructor will not undo these commands again. If
        // Submit fails before placing the group, Submit undoes it itself.
        fTarget->Submit(fHolder, std::move(fGroup), fName);
    } catch (const std::domain_error&) {
        fTarget->ResetAfterFailure();
        throw;
    }
}

void OpenChangeList(TChangeListHolder& holder, CCommandTarget& target, const std::u16string& name,
                    std::unique_ptr<CGroupCommand> group)
{
    // The old list must end first: its destructor removes this same holder address from the stack,
    // and the new list then pushes it again.
    holder.reset();
    holder = std::make_unique<CChangeListImplementation>(&holder, target, name, std::move(group));
}

void OpenChangeList(TChangeListHolder& holder, CCommandTarget& target, const std::u16string& name)
{
    OpenChangeList(holder, target, name, nullptr);
}

void OpenChangeList(TChangeListHolder& holder, CABCDocument& document, const std::u16string& name)
{
    OpenChangeList(holder, document.GetCommandTarget(), name, nullptr);
}

} // namespace NSTrasko
