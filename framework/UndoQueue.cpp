/*
 * Performs reversible changes and keeps them as a history that can be walked both ways. A
 * transaction runs each change as it is added; Submit moves the changes into the queue, and
 * whatever was not submitted is undone when the transaction is destroyed. Step indexes are
 * absolute: those from fFirstIndex up to, not including, fCurrentIndex are done, and the later
 * ones can be redone. MoveTo gathers the changes between two positions and runs them through
 * ExecuteUndo or ExecuteDo.
 */
#include "framework/UndoQueue.h"

#include "framework/FrameworkErrors.h"

#include <utility>

namespace NSUndoPackage {

using NSTrasko::NSFrameworkErrors::ThrowRuntimeError;

const char* ObjectTypeUndoStep() { return "undo_step"; }

void VTransaction::Add(CABCChange* change)
{
    std::shared_ptr<CABCChange> owned(change);
    // The list grows in a copy before Redo runs, so running out of memory cannot strand a change
    // already performed. After Redo only a swap remains, which does not throw.
    TChangeList changes = fChanges;
    changes.push_back(owned);
    owned->Redo();
    fChanges.swap(changes);
}

VTransaction::~VTransaction()
{
    // Roll back an action that was never submitted, newest change first.
    try {
        while (!fChanges.empty()) {
            std::shared_ptr<CABCChange> change = fChanges.back();
            // Taken off the list before Undo, so a change whose Undo fails is not tried again.
            fChanges.pop_back();
            try {
                change->Undo();
                change.reset();
            } catch (...) {
                // This exception goes no further than the outer catch; one leaving a destructor
                // would terminate the program.
                ThrowRuntimeError("Rollback due to exception in ~VTransaction() failed", ObjectTypeUndoStep());
            }
        }
    } catch (...) {
        // The rollback stops at the first failure; what remains is released.
    }
    try {
        fChanges.clear();
    } catch (...) {}
}

void ExecuteUndo(const TChangeList& changes)
{
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        try {
            (*it)->Undo();
        } catch (...) {
            ThrowRuntimeError("Exception in ExecuteUndo()", ObjectTypeUndoStep());
        }
    }
}

void ExecuteDo(const TChangeList& changes)
{
    for (size_t k = 0; k < changes.size(); ++k) {
        try {
            changes[k]->Redo();
        } catch (...) {
            // Put back what was redone before the failure, newest first.
            try {
                // Starts at k - 1, because change k failed and is not counted as done: a failure
                // at k = 2 undoes 1, then 0.
                for (size_t i = k; i-- > 0;)
                    changes[i]->Undo();
            } catch (...) {
                ThrowRuntimeError("Rollback due to exception in ExecuteDo() failed", ObjectTypeUndoStep());
            }
            throw;
        }
    }
}

// With a limit of 0, Submit would drop the very step it had just added.
CUndoQueue::CUndoQueue(uint64_t stepLimit) : fStepLimit(stepLimit < 1 ? 1 : stepLimit) {}

void CUndoQueue::Swap(CUndoQueue& other)
{
    fSteps.swap(other.fSteps);
    fPendingName.swap(other.fPendingName);
    std::swap(fHasPendingName, other.fHasPendingName);
    std::swap(fFirstIndex, other.fFirstIndex);
    std::swap(fCurrentIndex, other.fCurrentIndex);
    std::swap(fStepLimit, other.fStepLimit);
}

void CUndoQueue::Submit(VTransaction& transaction, const std::u16string& name, const std::u16string& key)
{
    // An empty transaction changes nothing: the steps that can be redone and the pending key both
    // stay.
    if (transaction.GetChanges().empty())
        return;
    CUndoQueue copy(*this);
    // A new action discards the undone steps. With first index 0, current index 2 and five steps,
    // the last three go.
    copy.fSteps.resize(size_t(copy.fCurrentIndex - copy.fFirstIndex));
    // A run of submissions with one key becomes one step; there must be a
    // done step to merge into.
    const bool merge = copy.fHasPendingName && copy.fPendingName == key && !copy.fSteps.empty();
    if (!merge) {
        copy.fSteps.push_back(std::make_shared<VUndoStep>(name, transaction.GetChanges()));
        ++copy.fCurrentIndex;
        // Dropping the oldest step raises the first index instead of renumbering: with limit 3, a
        // fourth step makes the first index 1 and leaves the current index at 4.
        while (copy.fSteps.size() > copy.fStepLimit) {
            copy.fSteps.erase(copy.fSteps.begin());
            ++copy.fFirstIndex;
        }
    } else {
        TChangeList changes = copy.fSteps.back()->GetChanges();
        changes.insert(changes.end(), transaction.GetChanges().begin(), transaction.GetChanges().end());
        // The step is replaced, not altered, because the copied queue shares its step objects with
        // this one. The merged step takes the newest name.
        copy.fSteps.back() = std::make_shared<VUndoStep>(name, changes);
    }
    copy.fPendingName = key;
    copy.fHasPendingName = true;
    Swap(copy);
    // Comes last so that, if anything above throws, the transaction still holds its changes and
    // its destructor undoes them.
    transaction.Clear();
}

void CUndoQueue::SubmitClosed(VTransaction& transaction, const std::u16string& name)
{
    CUndoQueue copy(*this);
    // Clearing before and after keeps this step from merging with the one before it or the one
    // after it, whatever their keys.
    copy.ClearPendingName();
    copy.Submit(transaction, name, u"<SubmitClosed>");
    copy.ClearPendingName();
    Swap(copy);
}

void CUndoQueue::MoveTo(uint64_t target)
{
    if (target == fCurrentIndex)
        return;
    // Both ends are allowed: the first index means everything undone, first index plus step count
    // everything done.
    if (target < fFirstIndex || target > fFirstIndex + fSteps.size())
        NSTrasko::NSFrameworkErrors::ThrowIllegalCallSequence();
    CUndoQueue copy(*this);
    copy.ClearPendingName();
    TChangeList changes;
    if (target < copy.fCurrentIndex) {
        // Going from 5 to 3 collects steps 3 and 4, oldest first; ExecuteUndo walks the list
        // backwards, so step 4 is undone before step 3.
        for (uint64_t index = target; index < copy.fCurrentIndex; ++index) {
            const TChangeList& step = copy.fSteps[size_t(index - copy.fFirstIndex)]->GetChanges();
            changes.insert(changes.end(), step.begin(), step.end());
        }
        copy.fCurrentIndex = target;
        ExecuteUndo(changes);
    } else {
        for (uint64_t index = copy.fCurrentIndex; index < target; ++index) {
            const TChangeList& step = copy.fSteps[size_t(index - copy.fFirstIndex)]->GetChanges();
            changes.insert(changes.end(), step.begin(), step.end());
        }
        copy.fCurrentIndex = target;
        ExecuteDo(changes);
    }
    // Reached only when all changes ran, so an exception leaves the recorded position and the
    // pending key as they were.
    Swap(copy);
}

std::vector<std::u16string> CUndoQueue::GetStepNames() const
{
    std::vector<std::u16string> names;
    names.reserve(fSteps.size());
    // Undone steps are listed too; the name at position i belongs to step fFirstIndex + i.
    for (const auto& step : fSteps)
        names.push_back(step->GetName());
    return names;
}

} // namespace NSUndoPackage
