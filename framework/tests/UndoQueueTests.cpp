/*
 * Drives the undo queue and its transactions with changes that write each redo and undo to a
 * shared log, so that tests can compare the exact order of calls. Adding a change to a transaction
 * runs its redo at once. Submitting hands the changes to the queue as a named step, which may
 * merge into the previous step when the keys match. MoveTo() then undoes or redoes whole steps
 * until the requested index is reached. A transaction that is not submitted rolls its changes back
 * when it goes out of scope.
 */
#include "framework/UndoQueue.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace NSUndoPackage;

namespace {

// Records every redo and undo; can be told to fail.
class CLoggedChange : public CABCChange
{
public:
    // The log is held by reference and must outlive the change.
    CLoggedChange(std::vector<std::string>& log, std::string name) : fLog(log), fName(std::move(name)) {}
    void Redo() override
    {
        // Throws before logging, so a failed call leaves no entry in the log.
        if (failRedo)
            throw std::runtime_error("redo " + fName);
        fLog.push_back("redo " + fName);
    }
    void Undo() override
    {
        if (failUndo)
            throw std::runtime_error("undo " + fName);
        fLog.push_back("undo " + fName);
    }
    // Public so that a test can switch failures on and off through a pointer it kept after adding
    // the change.
    bool failRedo{false};
    bool failUndo{false};

private:
    std::vector<std::string>& fLog;
    std::string fName;
};

class UndoQueueTest : public ::testing::Test
{
protected:
    CLoggedChange* Change(const std::string& name) { return new CLoggedChange(log, name); }
    // Submits a single change as one step. The transaction must be empty afterwards, since
    // anything left in it would be undone by its destructor.
    void Submit(const std::string& change, const std::u16string& name, const std::u16string& key)
    {
        VTransaction transaction;
        transaction.Add(Change(change));
        queue.Submit(transaction, name, key);
        EXPECT_TRUE(transaction.GetChanges().empty());
    }

    // Declared before the queue and so destroyed after it, because the changes in the queue refer
    // to this log.
    std::vector<std::string> log;
    // Keeps at most 10 steps.
    CUndoQueue queue{10};
};

} // namespace

TEST_F(UndoQueueTest, LimitDropsOldestSteps)
{
    // The eleventh step pushes out step0. Each step has its own key, so none merge. The last digit
    // is u'0' + 10, which is a colon, hence "step:" below.
    for (int i = 0; i < 11; ++i) {
        std::string change = "c";
        change += std::to_string(i);
        const char16_t digit = char16_t(u'0' + i);
        Submit(change, std::u16string(u"step") + digit, std::u16string(u"k") + digit);
    }
    // Indexes are not renumbered when old steps are dropped: the first moves up to 1 while the
    // current one is 11.
    EXPECT_EQ(queue.GetFirstIndex(), 1u);
    EXPECT_EQ(queue.GetCurrentIndex(), 11u);
    const std::vector<std::u16string> names = queue.GetStepNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), u"step1");
    EXPECT_EQ(names.back(), u"step:");
}

TEST_F(UndoQueueTest, MergeKeys)
{
    Submit("a", u"first", u"drag");
    Submit("b", u"second", u"drag");
    // Equal keys merge into one step, which takes the newer name, and the current index does not
    // advance.
    EXPECT_EQ(queue.GetStepNames(), std::vector<std::u16string>{u"second"});
    EXPECT_EQ(queue.GetCurrentIndex(), 1u);
    // Clearing the pending name ends merging, so the next submission starts a new step despite its
    // equal key.
    queue.ClearPendingName();
    Submit("c", u"third", u"drag");
    EXPECT_EQ(queue.GetStepNames().size(), 2u);
    // Moving away and back has the same effect, even though the queue returns to the index it had.
    queue.MoveTo(1);
    queue.MoveTo(2);
    Submit("d", u"fourth", u"drag");
    EXPECT_EQ(queue.GetStepNames().size(), 3u);

    // The merged step undoes both changes, newest first.
    log.clear();
    queue.MoveTo(0);
    EXPECT_EQ(log, (std::vector<std::string>{"undo d", "undo c", "undo b", "undo a"}));

    // An empty key never merges into nothing.
    CUndoQueue fresh(1);
    VTransaction transaction;
    transaction.Add(Change("e"));
    fresh.Submit(transaction, u"e", u"");
    EXPECT_EQ(fresh.GetStepNames().size(), 1u);
}

TEST_F(UndoQueueTest, EmptySubmissionChangesNothing)
{
    Submit("a", u"A", u"ka");
    Submit("b", u"B", u"kb");
    queue.MoveTo(1);
    VTransaction empty;
    // A submission without changes must not discard the undone step B, so there are still two
    // steps with the current index at 1.
    queue.Submit(empty, u"C", u"kc");
    EXPECT_EQ(queue.GetStepNames().size(), 2u);
    EXPECT_EQ(queue.GetCurrentIndex(), 1u);
    // The pending name stayed cleared by the move: "ka" starts a new step.
    Submit("c", u"C", u"ka");
    EXPECT_EQ(queue.GetStepNames(), (std::vector<std::u16string>{u"A", u"C"}));
}

TEST_F(UndoQueueTest, SubmitAfterUndoDiscardsUndoneSteps)
{
    Submit("a", u"A", u"ka");
    Submit("b", u"B", u"kb");
    Submit("c", u"C", u"kc");
    queue.MoveTo(1);
    // Steps B and C are undone at this point and can no longer be redone; D takes their place as
    // step 2.
    Submit("d", u"D", u"kd");
    EXPECT_EQ(queue.GetStepNames(), (std::vector<std::u16string>{u"A", u"D"}));
    EXPECT_EQ(queue.GetCurrentIndex(), 2u);
}

TEST_F(UndoQueueTest, MoveOrder)
{
    for (const char* name : {"a", "b", "c"}) {
        VTransaction transaction;
        transaction.Add(Change(std::string(name) + "1"));
        transaction.Add(Change(std::string(name) + "2"));
        // The steps share a name but take their key from the letter, which keeps them separate.
        queue.Submit(transaction, u"step", std::u16string(1, char16_t(name[0])));
    }
    log.clear();
    // Moving to the current index calls no change at all.
    queue.MoveTo(queue.GetCurrentIndex());
    EXPECT_TRUE(log.empty());
    queue.MoveTo(0);
    // Undo runs backwards through the steps and through the changes within each step; redo runs
    // forwards through both.
    EXPECT_EQ(log, (std::vector<std::string>{"undo c2", "undo c1", "undo b2", "undo b1", "undo a2", "undo a1"}));
    log.clear();
    queue.MoveTo(3);
    EXPECT_EQ(log, (std::vector<std::string>{"redo a1", "redo a2", "redo b1", "redo b2", "redo c1", "redo c2"}));
    EXPECT_THROW(queue.MoveTo(4), NSCorvel::XIllegalCallSequence);
}

TEST_F(UndoQueueTest, MoveToKeepsPendingNameWhenNotMoving)
{
    Submit("a", u"A", u"key");
    // The queue is already at 1, so this move does nothing and, unlike a real move, leaves the key
    // pending. The next submission therefore merges.
    queue.MoveTo(1);
    Submit("b", u"B", u"key");
    EXPECT_EQ(queue.GetStepNames(), std::vector<std::u16string>{u"B"});
}

TEST_F(UndoQueueTest, FailingRedoRollsBack)
{
    VTransaction transaction;
    transaction.Add(Change("a"));
    CLoggedChange* failing = Change("b");
    transaction.Add(failing);
    transaction.Add(Change("c"));
    queue.Submit(transaction, u"step", u"k");
    queue.MoveTo(0);
    failing->failRedo = true;
    log.clear();
    // The redo of "b" throws after "a" was redone, so "a" is undone again and "c" is never
    // reached. The index stays at 0.
    EXPECT_THROW(queue.MoveTo(1), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"redo a", "undo a"}));
    EXPECT_EQ(queue.GetCurrentIndex(), 0u);

    // A failing undo stops there and reports with the package's message.
    failing->failRedo = false;
    queue.MoveTo(1);
    failing->failUndo = true;
    log.clear();
    try {
        queue.MoveTo(0);
        // Without this the test would pass when nothing is thrown, because the catch block would
        // be skipped.
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Exception in ExecuteUndo()");
    }
    // Undo starts with "c" and fails at "b". Unlike a failed redo, nothing is rolled back: "c"
    // stays undone, although the index still reads 1.
    EXPECT_EQ(log, (std::vector<std::string>{"undo c"}));
    EXPECT_EQ(queue.GetCurrentIndex(), 1u);
    failing->failUndo = false;
}

TEST_F(UndoQueueTest, TransactionRollsBackUnlessSubmitted)
{
    {
        VTransaction transaction;
        transaction.Add(Change("a"));
        transaction.Add(Change("b"));
        CLoggedChange* failing = Change("c");
        failing->failRedo = true;
        EXPECT_THROW(transaction.Add(failing), std::runtime_error);
        // A change whose redo fails is not kept, so the rollback at the end of the scope covers
        // just the first two, newest first.
        EXPECT_EQ(transaction.GetChanges().size(), 2u);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"redo a", "redo b", "undo b", "undo a"}));

    log.clear();
    {
        VTransaction transaction;
        transaction.Add(Change("a"));
        CLoggedChange* failing = Change("b");
        transaction.Add(failing);
        // Set after Add(), so the redo succeeds and the failure comes during the rollback. As "b"
        // is undone first, "a" is never reached.
        failing->failUndo = true;
    }
    // The rollback stops at the failing undo and never throws out.
    EXPECT_EQ(log, (std::vector<std::string>{"redo a", "redo b"}));

    log.clear();
    VTransaction closed;
    closed.Add(Change("x"));
    queue.SubmitClosed(closed, u"closed");
    // A step from SubmitClosed() accepts no merge, even when the next key is spelled like the
    // method's name.
    Submit("y", u"Y", u"<SubmitClosed>");
    EXPECT_EQ(queue.GetStepNames().size(), 2u);
}
