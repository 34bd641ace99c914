#pragma once

// The undo and redo history of a document. Commands reach it through change
// lists (ChangeList.h), whose committed groups become its history entries.

#include "framework/extras/CGroupCommand.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class CChangeListImplementation;

// The caller's variable that owns an open change list; its address identifies
// the list on the target's stack.
using TChangeListHolder = std::unique_ptr<CChangeListImplementation>;

// An entry with a name is one user step; an unnamed entry goes along with the
// named entry before it when undoing and with the one after it when redoing.
struct CCommandHistoryEntry
{
    std::unique_ptr<CGroupCommand> fCommand;
    std::u16string fName;
};

class CCommandTarget
{
public:
    explicit CCommandTarget(uint32_t maxUndoSteps);
    CCommandTarget(const CCommandTarget&) = delete;
    CCommandTarget& operator=(const CCommandTarget&) = delete;
    virtual ~CCommandTarget();

    bool IsDirty() const { return fChangeCount != fSavedChangeCount; }
    bool IsTouched() const { return fTouched; }
    bool CanUndo() const;
    bool CanRedo() const;
    std::u16string GetUndoName() const;
    std::u16string GetRedoName() const;
    uint32_t CountNamedSteps() const;
    bool IsChangeListOpen() const { return !fChangeListStack.empty(); }
    size_t GetHistoryLength() const { return fHistory.size(); }
    uint32_t GetDoneCount() const { return fDoneCount; }

    // One user step, with the unnamed entries that go along and earlier steps
    // that merge with it.
    void Undo();
    void Redo();
    // Undoes down to stopPosition; by count, stops after count named entries.
    void UndoSteps(bool byCount, uint32_t count, uint32_t stopPosition);

    void MarkClean();
    void MarkChanged();
    // True only when the flag was clear.
    bool SetTouched();

    bool ClearUndo();
    bool ClearRedo(uint32_t count);
    bool ClearAllRedo();
    void ClearHistory();
    void RemoveOldestStep();
    // Drops the whole history and counts the document as changed: used when a
    // std::domain_error says the document may be inconsistent.
    void ResetAfterFailure();
    void RollBackToMark();
    // Keeps later submits from merging into the newest entry.
    void CloseLastStep();

    // Called by a change list's Commit; takes the group.
    void Submit(TChangeListHolder* holder, std::unique_ptr<CGroupCommand> group, const std::u16string& name);
    void PushChangeList(TChangeListHolder* holder);
    // Removes that holder's entry (the innermost one when lists end in order).
    void PopChangeList(TChangeListHolder* holder);

protected:
    virtual void OnDirtyChanged(bool dirty) = 0;
    virtual void OnStepAdded(bool transparent) = 0;
    virtual void OnTouched() = 0;
    virtual void OnUndoRedoChanged(bool canUndo, bool oldCanUndo, bool canRedo, bool oldCanRedo) = 0;
    virtual void OnWillUndo(bool byCount, uint32_t count, uint32_t stopPosition) = 0;
    virtual void OnDidUndo() = 0;
    virtual void OnWillRedo() = 0;
    virtual void OnDidRedo() = 0;

private:
    bool CanJoinPrevious(const CCommandHistoryEntry& entry) const;
    bool CanJoinNext(const CCommandHistoryEntry& entry) const;
    bool DeleteRedoEntries(uint32_t count);
    void NotifyUndoRedo(bool oldCanUndo, bool oldCanRedo);

    std::vector<CCommandHistoryEntry> fHistory;
    uint32_t fDoneCount{0};
    uint32_t fChangeCount{0};
    uint32_t fSavedChangeCount{0};
    bool fTouched{false};
    uint32_t fMaxUndoSteps;
    std::vector<TChangeListHolder*> fChangeListStack;
    uint32_t fMarkPosition{0};
    bool fMarkValid{false};
};

} // namespace NSTrasko
