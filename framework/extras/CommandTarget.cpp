/*
 * Keeps a row of history entries in which those below fDoneCount are done and the rest can be
 * redone. Submit puts a finished group into the enclosing open list, merges it into the newest
 * done entry or inserts it at fDoneCount; Undo and Redo then move that boundary. A mark remembers
 * where transparent entries were put in front of redoable ones, so that Undo and Redo can take
 * them out first. fChangeCount is compared with its value at the last MarkClean to tell whether
 * the document is dirty.
 */
#include "framework/extras/CommandTarget.h"

#include "framework/extras/ChangeList.h"
#include "framework/extras/ExtrasErrors.h"

#include <algorithm>
#include <stdexcept>

namespace NSTrasko {

namespace {

bool IsNamed(const CCommandHistoryEntry& entry) { return !entry.fName.empty(); }

} // namespace

CCommandTarget::CCommandTarget(uint32_t maxUndoSteps) : fMaxUndoSteps(maxUndoSteps) {}

CCommandTarget::~CCommandTarget()
{
    // Releases the newest entry first, an order the vector's own destructor does not promise.
    while (!fHistory.empty())
        fHistory.pop_back();
}

// Done entries without a name do not make an undo available by themselves.
bool CCommandTarget::CanUndo() const { return std::any_of(fHistory.begin(), fHistory.begin() + fDoneCount, IsNamed); }

bool CCommandTarget::CanRedo() const { return std::any_of(fHistory.begin() + fDoneCount, fHistory.end(), IsNamed); }

std::u16string CCommandTarget::GetUndoName() const
{
    // The test comes before the decrement, so the index runs from fDoneCount - 1 to 0 and the loop
    // is skipped when nothing is done.
    for (uint32_t i = fDoneCount; i-- > 0;) {
        if (IsNamed(fHistory[i]))
            return fHistory[i].fName;
    }
    return {};
}

std::u16string CCommandTarget::GetRedoName() const
{
    for (size_t i = fDoneCount; i < fHistory.size(); ++i) {
        if (IsNamed(fHistory[i]))
            return fHistory[i].fName;
    }
    return {};
}

uint32_t CCommandTarget::CountNamedSteps() const
{
    return uint32_t(std::count_if(fHistory.begin(), fHistory.end(), IsNamed));
}

void CCommandTarget::NotifyUndoRedo(bool oldCanUndo, bool oldCanRedo)
{
    const bool canUndo = CanUndo();
    const bool canRedo = CanRedo();
    if (canUndo != oldCanUndo || canRedo != oldCanRedo)
        OnUndoRedoChanged(canUndo, oldCanUndo, canRedo, oldCanRedo);
}

void CCommandTarget::Undo()
{
    // Removes the transparent entries added since the mark, so the undo starts from the position
    // the redoable entries follow on from.
    if (fMarkValid)
        RollBackToMark();
    UndoSteps(true, 1, 0);
}

// With A, B and an unnamed x done, a count of 1 undoes x and B, and goes on to A only if B can
// join it. With byCount false, names are ignored and everything above stopPosition is undone.
void CCommandTarget::UndoSteps(bool byCount, uint32_t count, uint32_t stopPosition)
{
    OnWillUndo(byCount, count, stopPosition);
    const bool oldDirty = IsDirty();
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    const bool hadDone = fDoneCount > 0;
    try {
        uint32_t counted = 0;
        while (fDoneCount > stopPosition) {
            const CCommandHistoryEntry& entry = fHistory[fDoneCount - 1];
            const bool named = IsNamed(entry);
            // A count of 0 undoes only the unnamed entries on top.
            if (named && byCount && count == 0)
                break;
            entry.fCommand->Undo();
            // Undoing counts upwards too: saved at 3, an edit makes 4 and its undo 5, so the
            // document still reads as dirty.
            if (entry.fCommand->ModifiesDocument())
                ++fChangeCount;
            --fDoneCount;
            if (named && byCount && ++counted == count) {
                // fDoneCount is already lowered, so the search for a partner starts just below
                // this entry.
                if (!CanJoinPrevious(entry))
                    break;
                // Taking the step back out of the count lets the joined one be undone as part of
                // it.
                --counted;
            }
        }
    } catch (const std::domain_error&) {
        ResetAfterFailure();
        throw;
    }
    const bool touched = hadDone && SetTouched();
    if (touched)
        OnTouched();
    if (IsDirty() != oldDirty)
        OnDirtyChanged(IsDirty());
    OnDidUndo();
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
}

bool CCommandTarget::CanJoinPrevious(const CCommandHistoryEntry& entry) const
{
    // The earlier entry would be the one merged into, so it must be open, and so must the unnamed
    // entries in between.
    for (uint32_t i = fDoneCount; i-- > 0;) {
        const CCommandHistoryEntry& previous = fHistory[i];
        if (!previous.fCommand->IsOpen())
            return false;
        if (IsNamed(previous))
            return previous.fCommand->CanMerge(*entry.fCommand);
    }
    return false;
}

bool CCommandTarget::CanJoinNext(const CCommandHistoryEntry& entry) const
{
    // Here entry is the earlier of the two, so its own open state matters and that of the next
    // named entry does not.
    if (!entry.fCommand->IsOpen())
        return false;
    for (size_t i = fDoneCount; i < fHistory.size(); ++i) {
        const CCommandHistoryEntry& next = fHistory[i];
        if (IsNamed(next))
            return entry.fCommand->CanMerge(*next.fCommand);
        if (!next.fCommand->IsOpen())
            return false;
    }
    return false;
}

void CCommandTarget::Redo()
{
    if (fMarkValid)
        RollBackToMark();
    OnWillRedo();
    const bool oldDirty = IsDirty();
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    const bool hadRedoable = fDoneCount < fHistory.size();
    try {
        while (fDoneCount < fHistory.size()) {
            const CCommandHistoryEntry& entry = fHistory[fDoneCount];
            entry.fCommand->Do();
            if (entry.fCommand->ModifiesDocument())
                ++fChangeCount;
            ++fDoneCount;
            // From undone entries x (unnamed), A and y (unnamed), one redo does x and A and leaves
            // y for the next.
            if (IsNamed(entry) && !CanJoinNext(entry))
                break;
        }
    } catch (const std::domain_error&) {
        ResetAfterFailure();
        throw;
    }
    const bool touched = hadRedoable && SetTouched();
    if (touched)
        OnTouched();
    if (IsDirty() != oldDirty)
        OnDirtyChanged(IsDirty());
    OnDidRedo();
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
}

void CCommandTarget::MarkClean()
{
    const bool wasDirty = IsDirty();
    fSavedChangeCount = fChangeCount;
    fTouched = false;
    if (wasDirty)
        OnDirtyChanged(false);
}

void CCommandTarget::MarkChanged()
{
    const bool wasDirty = IsDirty();
    ++fChangeCount;
    // The hooks run only on the step from clean to dirty; on a dirty document just the count
    // rises.
    if (!wasDirty) {
        if (SetTouched())
            OnTouched();
        OnDirtyChanged(true);
    }
}

bool CCommandTarget::SetTouched()
{
    const bool wasClear = !fTouched;
    fTouched = true;
    return wasClear;
}

bool CCommandTarget::ClearUndo()
{
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    // Erasing the done entries shifts all positions, so the mark would no longer point at the
    // right place.
    fMarkValid = false;
    const bool deleted = fDoneCount > 0;
    while (fDoneCount > 0) {
        fHistory.erase(fHistory.begin() + (fDoneCount - 1));
        --fDoneCount;
    }
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
    return deleted;
}

bool CCommandTarget::DeleteRedoEntries(uint32_t count)
{
    // Takes the redoable entries nearest to fDoneCount, the farthest of them first. With
    // fDoneCount 2 and a count of 3, indexes 4, 3 and 2 go.
    count = std::min<uint32_t>(count, uint32_t(fHistory.size() - fDoneCount));
    for (uint32_t i = 0; i < count; ++i)
        fHistory.erase(fHistory.begin() + (fDoneCount + count - 1 - i));
    return count > 0;
}

bool CCommandTarget::ClearRedo(uint32_t count)
{
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    const bool deleted = DeleteRedoEntries(count);
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
    return deleted;
}

bool CCommandTarget::ClearAllRedo()
{
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    const bool deleted = DeleteRedoEntries(uint32_t(fHistory.size() - fDoneCount));
    // The mark serves to protect redoable entries, and none are left.
    fMarkValid = false;
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
    return deleted;
}

void CCommandTarget::ClearHistory()
{
    const bool oldCanUndo = CanUndo();
    const bool oldCanRedo = CanRedo();
    fMarkValid = false;
    while (!fHistory.empty())
        fHistory.pop_back();
    fDoneCount = 0;
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
}

void CCommandTarget::RemoveOldestStep()
{
    // Drops entries up to and including the first named one. From x (unnamed), A and B, all done,
    // only B stays and fDoneCount falls from 3 to 1; a mark moves down along with it.
    while (!fHistory.empty()) {
        const bool named = IsNamed(fHistory.front());
        fHistory.erase(fHistory.begin());
        if (fDoneCount > 0)
            --fDoneCount;
        if (fMarkValid && fMarkPosition > 0)
            --fMarkPosition;
        if (named)
            break;
    }
}

void CCommandTarget::ResetAfterFailure()
{
    ClearAllRedo();
    ClearUndo();
    ++fChangeCount;
    fTouched = true;
}

void CCommandTarget::RollBackToMark()
{
    const uint32_t mark = fMarkPosition;
    const uint32_t position = fDoneCount;
    fMarkValid = false;
    try {
        UndoSteps(false, 0, mark);
    } catch (const std::domain_error&) {
        throw; // the history is gone, and the mark with it
    } catch (...) {
        // Puts the mark back so that the next Undo or Redo starts the rollback again.
        fMarkPosition = mark;
        fMarkValid = true;
        throw;
    }
    // With the mark at 3 and five entries done, two were undone and now head the redoable part.
    // Deleting just those two leaves the older redoable entries in place.
    ClearRedo(position > mark ? position - mark : 0);
}

void CCommandTarget::CloseLastStep()
{
    if (fChangeListStack.empty() && !fHistory.empty())
        fHistory.back().fCommand->Close();
}

void CCommandTarget::PushChangeList(TChangeListHolder* holder)
{
    // The front of the stack is the innermost open list.
    fChangeListStack.insert(fChangeListStack.begin(), holder);
}

void CCommandTarget::PopChangeList(TChangeListHolder* holder)
{
    const auto found = std::find(fChangeListStack.begin(), fChangeListStack.end(), holder);
    if (found != fChangeListStack.end())
        fChangeListStack.erase(found);
}

void CCommandTarget::Submit(TChangeListHolder* holder, std::unique_ptr<CGroupCommand> group, const std::u16string& name)
{
    // The submitting list leaves first, so whatever is at the front now is the list around it.
    PopChangeList(holder);
    const bool oldCanRedo = CanRedo();
    const bool oldDirty = IsDirty();
    // Asked now, because the group may be merged or moved away before the answer is used.
    const bool transparent = group->IsTransparent();
    const bool oldCanUndo = CanUndo();

    bool added = false;
    try {
        if (!fChangeListStack.empty()) {
            // Nested: the inner list becomes one done command of the innermost open list.
            CGroupCommand* outer = (*fChangeListStack.front())->GetGroup();
            // From here group is null, so the outer handler will not undo the same commands a
            // second time. If creating the shared pointer throws, group still owns them and that
            // handler does undo them.
            const std::shared_ptr<CABCCommand> inner(std::move(group));
            try {
                outer->AddCommand(inner);
            } catch (...) {
                try {
                    inner->Undo();
                } catch (...) {
                    NSExtrasErrors::ThrowCommandDomainError();
                }
                throw;
            }
            // The history, the change count and the hooks wait until the outermost list is
            // committed.
            return;
        }
        const bool modifies = group->ModifiesDocument();
        CGroupCommand* previous = fDoneCount > 0 ? fHistory[fDoneCount - 1].fCommand.get() : nullptr;
        if (!transparent) {
            // A group that is not transparent ends the chance to redo, while a transparent one
            // leaves the redoable entries alone.
            ClearAllRedo();
            previous = fDoneCount > 0 ? fHistory[fDoneCount - 1].fCommand.get() : nullptr;
            if (previous != nullptr && !previous->IsTransparent() && previous->IsOpen() && previous->CanMerge(*group)) {
                previous->Merge(*group);
                group.reset();
            }
        } else {
            if (previous != nullptr && previous->IsOpen() && previous->CanMerge(*group)) {
                previous->Merge(*group);
                group.reset();
            } else if (oldCanRedo && !fMarkValid) {
                // Only the first transparent entry sets the mark; later ones land above it and are
                // rolled back together with it.
                fMarkPosition = fDoneCount;
                fMarkValid = true;
            }
        }
        if (group) {
            CCommandHistoryEntry entry;
            entry.fName = name;
            // Reserving may throw, so it comes while group still owns the commands and the handler
            // can undo them. The insert then needs no new memory.
            fHistory.reserve(fHistory.size() + 1);
            entry.fCommand = std::move(group);
            fHistory.insert(fHistory.begin() + fDoneCount, std::move(entry));
            ++fDoneCount;
            added = true;
        }
        // A group merged into the previous entry counts as a change as well.
        if (modifies)
            ++fChangeCount;
    } catch (...) {
        // A group still held here is done but not in the history, so it has to be undone. One that
        // was merged has already been released.
        if (group) {
            try {
                group->Undo();
            } catch (...) {
                NSExtrasErrors::ThrowCommandDomainError();
            }
        }
        throw;
    }

    // A submit adds at most one named entry, so one removal is enough: with a limit of 2, adding C
    // to A and B drops A.
    if (CountNamedSteps() > fMaxUndoSteps)
        RemoveOldestStep();
    const bool touched = SetTouched();
    // A merged group extends an existing entry and is not reported as a new step.
    if (added)
        OnStepAdded(transparent);
    if (touched)
        OnTouched();
    if (IsDirty() != oldDirty)
        OnDirtyChanged(IsDirty());
    NotifyUndoRedo(oldCanUndo, oldCanRedo);
}

} // namespace NSTrasko
