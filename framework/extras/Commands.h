#pragma once

// Commands that can be done, undone and redone, merged with a following
// command when the earlier one allows it, and collected into groups.

namespace NSTrasko {

class CABCCommand
{
public:
    virtual ~CABCCommand() = default;
    // Performs the command; also redoes it after an undo.
    virtual void Do() = 0;
    virtual void Undo() = 0;
    // Whether Merge can fold other, done after this one, into this one.
    virtual bool CanMerge(const CABCCommand& other) const = 0;
    // The caller destroys other afterwards.
    virtual void Merge(CABCCommand& other) = 0;
    // Commands that leave the document's content alone do not cut off the redo list.
    virtual bool IsTransparent() const = 0;
    // Whether doing or undoing changes the document (counts towards its dirty state).
    virtual bool ModifiesDocument() const = 0;
};

class CABCUndoableCommand : public CABCCommand
{
public:
    bool CanMerge(const CABCCommand&) const override { return false; }
    void Merge(CABCCommand&) override {}
    bool IsTransparent() const override { return false; }
    bool ModifiesDocument() const override { return true; }
};

class CABCTransparentCommand : public CABCCommand
{
public:
    bool CanMerge(const CABCCommand&) const override { return false; }
    void Merge(CABCCommand&) override {}
    bool IsTransparent() const override { return true; }
    bool ModifiesDocument() const override { return false; }
};

} // namespace NSTrasko
