#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace NSUndoPackage {

// One reversible change. Redo performs it, also the first time.
class CABCChange
{
public:
    virtual ~CABCChange() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;

protected:
    CABCChange() = default;
};

using TChangeList = std::vector<std::shared_ptr<CABCChange>>;

// The changes of one action, performed as they are added and rolled back
// unless the action submits them.
class VTransaction
{
public:
    VTransaction() = default;
    VTransaction(const VTransaction&) = delete;
    VTransaction& operator=(const VTransaction&) = delete;
    ~VTransaction();

    // Takes ownership of the change and performs it; a failing Redo destroys
    // the change and leaves the transaction as it was.
    void Add(CABCChange* change);
    const TChangeList& GetChanges() const { return fChanges; }
    // Releases the changes without undoing them.
    void Clear() { fChanges.clear(); }

private:
    TChangeList fChanges;
};

using CChangeList = VTransaction;

// A named group of changes that is undone and redone as one.
class VUndoStep
{
public:
    VUndoStep(const std::u16string& name, const TChangeList& changes) : fName(name), fChanges(changes) {}
    VUndoStep(const VUndoStep&) = default;
    VUndoStep& operator=(VUndoStep other)
    {
        Swap(other);
        return *this;
    }
    void Swap(VUndoStep& other)
    {
        fName.swap(other.fName);
        fChanges.swap(other.fChanges);
    }

    std::u16string GetName() const { return fName; }
    const TChangeList& GetChanges() const { return fChanges; }

private:
    std::u16string fName;
    TChangeList fChanges;
};

// The bounded history of steps with its current position. Every operation
// works on a copy and swaps it in at the end, so a failure leaves the queue
// as it was.
class CUndoQueue
{
public:
    // A limit below 1 is taken as 1.
    explicit CUndoQueue(uint64_t stepLimit);
    CUndoQueue(const CUndoQueue&) = default;
    CUndoQueue& operator=(const CUndoQueue&) = delete;
    ~CUndoQueue() = default;
    void Swap(CUndoQueue& other);

    uint64_t GetFirstIndex() const { return fFirstIndex; }
    uint64_t GetCurrentIndex() const { return fCurrentIndex; }
    uint64_t GetStepLimit() const { return fStepLimit; }
    bool CanUndo() const { return fCurrentIndex > fFirstIndex; }
    bool CanRedo() const { return fCurrentIndex < fFirstIndex + fSteps.size(); }

    // Records the transaction as a new step, or adds it to the last step when
    // the key equals the key of the previous submission. The transaction is
    // empty afterwards.
    void Submit(VTransaction& transaction, const std::u16string& name, const std::u16string& key);
    void SubmitClosed(VTransaction& transaction, const std::u16string& name);
    // The next submission starts a new step whatever its key.
    void ClearPendingName()
    {
        fPendingName.clear();
        fHasPendingName = false;
    }
    void MoveTo(uint64_t target);
    std::vector<std::u16string> GetStepNames() const;

private:
    std::vector<std::shared_ptr<VUndoStep>> fSteps;
    std::u16string fPendingName;
    bool fHasPendingName{false};
    uint64_t fFirstIndex{0};
    uint64_t fCurrentIndex{0};
    uint64_t fStepLimit;
};

// Undo a list from the last change to the first; redo it from the first to the last.
void ExecuteUndo(const TChangeList& changes);
void ExecuteDo(const TChangeList& changes);

const char* ObjectTypeUndoStep();

} // namespace NSUndoPackage
