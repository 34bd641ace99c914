/*
 * Runs a list of sub-commands as a unit. fDoneCount splits the list: commands below it are done,
 * the others are not. Do and Undo move that boundary one command at a time, so after a failure it
 * shows what has to be reversed.
 */
#include "framework/extras/CGroupCommand.h"

#include "framework/extras/ExtrasErrors.h"

#include <stdexcept>

namespace NSTrasko {

CGroupCommand::CGroupCommand() { fCommands.reserve(20); }

CGroupCommand::~CGroupCommand() { Clear(); }

void CGroupCommand::Do()
{
    try {
        while (fDoneCount < fCommands.size()) {
            fCommands[fDoneCount]->Do();
            // Raised only after Do returns, so a command that throws is not among those undone
            // below.
            ++fDoneCount;
        }
    } catch (const std::domain_error&) {
        throw;
    } catch (...) {
        try {
            // If the third of three commands fails, fDoneCount is 2, and the second and then the
            // first are undone.
            while (fDoneCount > 0) {
                fCommands[fDoneCount - 1]->Undo();
                --fDoneCount;
            }
        } catch (...) {
            NSExtrasErrors::ThrowCommandDomainError();
        }
        throw;
    }
}

void CGroupCommand::RedoRest()
{
    try {
        while (fDoneCount < fCommands.size()) {
            fCommands[fDoneCount]->Do();
            ++fDoneCount;
        }
    } catch (...) {
        NSExtrasErrors::ThrowCommandDomainError();
    }
}

void CGroupCommand::Undo() { UndoDownTo(0); }

void CGroupCommand::RollBackTo(uint64_t count)
{
    UndoDownTo(count);
    // Reached only when the undo succeeded; after a failure no sub-command is dropped.
    while (fCommands.size() > fDoneCount)
        fCommands.pop_back();
}

void CGroupCommand::UndoDownTo(uint64_t count)
{
    try {
        while (fDoneCount > count) {
            fCommands[fDoneCount - 1]->Undo();
            --fDoneCount;
        }
    } catch (const std::domain_error&) {
        throw;
    } catch (...) {
        // The command that failed to undo still counts as done, so redoing starts with the one
        // above it.
        RedoRest();
        throw;
    }
}

bool CGroupCommand::CanMerge(const CABCCommand& other) const
{
    // Only a group of one can accept a merge. Whether the group is open is not tested here;
    // callers check IsOpen first.
    if (fCommands.size() != 1)
        return false;
    const auto* group = dynamic_cast<const CGroupCommand*>(&other);
    if (group != nullptr && group->fCommands.size() == 1)
        return fCommands[0]->CanMerge(*group->fCommands[0]);
    return fCommands[0]->CanMerge(other);
}

void CGroupCommand::Merge(CABCCommand& other)
{
    auto* group = dynamic_cast<CGroupCommand*>(&other);
    if (fCommands.size() == 1) {
        if (group != nullptr && group->fCommands.size() == 1)
            fCommands[0]->Merge(*group->fCommands[0]);
        else
            fCommands[0]->Merge(other);
        return;
    }
    if (group != nullptr) {
        fCommands.insert(fCommands.end(), group->fCommands.begin(), group->fCommands.end());
        // The commands taken over are already done. Emptying the other group leaves it nothing to
        // undo a second time.
        fDoneCount = fCommands.size();
        group->fCommands.clear();
        group->fDoneCount = 0;
    }
}

bool CGroupCommand::IsTransparent() const
{
    // An empty group counts as transparent, and ModifiesDocument gives false for it.
    for (const auto& command : fCommands) {
        if (!command->IsTransparent())
            return false;
    }
    return true;
}

bool CGroupCommand::ModifiesDocument() const
{
    for (const auto& command : fCommands) {
        if (command->ModifiesDocument())
            return true;
    }
    return false;
}

void CGroupCommand::AddCommand(std::shared_ptr<CABCCommand> command)
{
    fCommands.push_back(std::move(command));
    ++fDoneCount;
}

void CGroupCommand::Clear()
{
    while (!fCommands.empty())
        fCommands.pop_back();
    fDoneCount = 0;
}

} // namespace NSTrasko
