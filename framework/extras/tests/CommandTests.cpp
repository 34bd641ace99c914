/*
 * Tests undoable commands at four levels: groups, change lists, the command target with its undo
 * history, and the document base on top. The command classes act on a CModel and log each call, so
 * a test can compare the resulting values and the exact order of do and undo. Commands go through
 * an open change list, whose commit turns them into one history step of a CTarget, and that target
 * records the notifications it gets. Failures are armed per command: runtime errors stand for a
 * step that can be rolled back, domain errors for a document left inconsistent.
 */
#include "framework/extras/CABCDocument.h"
#include "framework/extras/CGroupCommand.h"
#include "framework/extras/ChangeList.h"

#include "base/CExceptionBodyRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace NSTrasko;

namespace {

// The document: a list of numbers; every command appends or removes one and
// logs what it did.
struct CModel
{
    // Works as a stack: doing a command pushes a value and undoing one pops the last, whichever it
    // is. The values therefore come out right only if commands are undone in exact reverse order.
    std::vector<int> fValues;
    std::vector<std::string> fLog;
};

// The two exceptions are unrelated branches of the standard hierarchy (domain_error is a
// logic_error), so an expectation of one cannot be met by the other.
enum class EFailure { kNone, kRuntime, kDomain };

class CAppend : public CABCUndoableCommand
{
public:
    CAppend(CModel& model, int value, EFailure doFailure = EFailure::kNone, EFailure undoFailure = EFailure::kNone)
        : fDoFailure(doFailure), fUndoFailure(undoFailure), fModel(model), fValue(value)
    {}
    void Do() override
    {
        // Fails before touching the model, so a failed command leaves neither a value nor a log
        // entry behind.
        Fail(fDoFailure);
        fModel.fValues.push_back(fValue);
        fModel.fLog.push_back("do " + std::to_string(fValue));
    }
    void Undo() override
    {
        Fail(fUndoFailure);
        fModel.fValues.pop_back();
        fModel.fLog.push_back("undo " + std::to_string(fValue));
    }
    // Public and changeable, so a test can do a command first and arm its failure for a later undo
    // or redo.
    EFailure fDoFailure;
    EFailure fUndoFailure;

protected:
    static void Fail(EFailure failure)
    {
        if (failure == EFailure::kRuntime)
            throw std::runtime_error("failed");
        if (failure == EFailure::kDomain)
            throw std::domain_error("inconsistent");
    }
    CModel& fModel;
    int fValue;
};

// Typing: consecutive edits fold into one; merging adds the other's value.
class CTyping : public CAppend
{
public:
    using CAppend::CAppend;
    bool CanMerge(const CABCCommand& other) const override { return dynamic_cast<const CTyping*>(&other) != nullptr; }
    void Merge(CABCCommand& other) override
    {
        auto& typing = static_cast<CTyping&>(other);
        // Both commands are already done when this runs, with the other's value last. For 1 merged
        // with 2 the model goes from {1, 2} to {1} and then to {3}. One value is left, so a single
        // Undo of the merged command removes it. The cast above relies on CanMerge having accepted
        // the other command.
        fValue += typing.fValue;
        // The merged command is already done: fold its effect into ours.
        fModel.fValues.pop_back();
        fModel.fValues.back() = fValue;
        fModel.fLog.push_back("merge " + std::to_string(typing.fValue));
    }
    void Do() override
    {
        fModel.fValues.push_back(fValue);
        fModel.fLog.push_back("do " + std::to_string(fValue));
    }
};

// Selection changes: leave the content alone.
class CSelect : public CABCTransparentCommand
{
public:
    explicit CSelect(CModel& model) : fModel(model) {}
    void Do() override { fModel.fLog.push_back("select"); }
    void Undo() override { fModel.fLog.push_back("unselect"); }
    CModel& fModel;
};

// Its CanMerge throws: whatever is recorded after it fails to be recorded.
enum class EPoison { kBadAlloc, kRuntime, kDomain };
class CPoisonedMerge : public CAppend
{
public:
    CPoisonedMerge(CModel& model, int value, EPoison poison) : CAppend(model, value), fPoison(poison) {}
    // Doing and undoing work as in CAppend; only the question whether a later command can be
    // merged fails.
    bool CanMerge(const CABCCommand&) const override
    {
        if (fPoison == EPoison::kBadAlloc)
            throw std::bad_alloc();
        if (fPoison == EPoison::kDomain)
            throw std::domain_error("inconsistent");
        throw std::runtime_error("cannot tell");
    }
    EPoison fPoison;
};

// Turns each notification into a string, so the tests can check which ones came and in what order.
// The undo and redo state is shortened to two places: "can U-" means undo is possible and redo is
// not.
class CTarget : public CCommandTarget
{
public:
    explicit CTarget(uint32_t maxSteps = 100) : CCommandTarget(maxSteps) {}
    std::vector<std::string> fEvents;

protected:
    void OnDirtyChanged(bool dirty) override { fEvents.push_back(dirty ? "dirty" : "clean"); }
    void OnStepAdded(bool transparent) override { fEvents.push_back(transparent ? "step transparent" : "step"); }
    void OnTouched() override { fEvents.push_back("touched"); }
    void OnUndoRedoChanged(bool canUndo, bool, bool canRedo, bool) override
    {
        fEvents.push_back(std::string("can ") + (canUndo ? "U" : "-") + (canRedo ? "R" : "-"));
    }
    void OnWillUndo(bool, uint32_t, uint32_t) override { fEvents.push_back("will undo"); }
    void OnDidUndo() override { fEvents.push_back("did undo"); }
    void OnWillRedo() override { fEvents.push_back("will redo"); }
    void OnDidRedo() override { fEvents.push_back("did redo"); }
};

// Opens a change list, performs the commands and commits it.
template <class... TCommands>
void Commit(CCommandTarget& target, const std::u16string& name, std::unique_ptr<TCommands>... commands)
{
    // The fold over the comma operator runs from left to right, so the commands are done in
    // argument order. The holder goes out of scope on return, which closes the list before the
    // caller continues.
    TChangeListHolder list;
    OpenChangeList(list, target, name);
    (list->Do(std::move(commands)), ...);
    list->Commit();
}

std::unique_ptr<CAppend> Append(CModel& model, int value) { return std::make_unique<CAppend>(model, value); }

using TValues = std::vector<int>;

// ---- groups

std::unique_ptr<CGroupCommand> DoneGroup(std::vector<std::shared_ptr<CABCCommand>> commands)
{
    // AddCommand takes commands that are already done and counts them as done, so the group can be
    // undone right away. The pointers are shared, so a test can keep one and arm a failure inside
    // the group later.
    auto group = std::make_unique<CGroupCommand>();
    for (auto& command : commands) {
        command->Do();
        group->AddCommand(command);
    }
    return group;
}

TEST(GroupCommand, FailedSubCommandRollsTheGroupBack)
{
    CModel model;
    auto second = std::make_shared<CAppend>(model, 2);
    auto group = DoneGroup({Append(model, 1), second, Append(model, 3)});
    group->Undo();
    // Emptied in place, as the commands hold references to this object; the log then covers only
    // the failing redo.
    model = {};
    second->fDoFailure = EFailure::kRuntime;
    EXPECT_THROW(group->Do(), std::runtime_error);
    EXPECT_EQ(group->GetDoneCount(), 0u);
    // The second command throws before logging, the group takes the first one back, and the third
    // is never reached.
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"do 1", "undo 1"}));
    EXPECT_TRUE(model.fValues.empty());

    // A failing restore makes the group say the document may be inconsistent.
    CModel broken;
    auto first = std::make_shared<CAppend>(broken, 1);
    auto failing = std::make_shared<CAppend>(broken, 2);
    auto fragile = DoneGroup({first, failing});
    fragile->Undo();
    // Redo now fails at the second command, and the rollback then fails at the first. The runtime
    // error is replaced by a domain error that carries the object type "command".
    first->fUndoFailure = EFailure::kRuntime;
    failing->fDoFailure = EFailure::kRuntime;
    try {
        fragile->Do();
        ADD_FAILURE();
    } catch (const std::domain_error& e) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&e), "command"));
    }
    // A domain error from a sub-command passes without a restore.
    CModel plain;
    auto last = std::make_shared<CAppend>(plain, 2);
    auto passing = DoneGroup({Append(plain, 1), last});
    last->fUndoFailure = EFailure::kDomain;
    EXPECT_THROW(passing->Undo(), std::domain_error);
    // The last command is the first to be undone and throws at once, so nothing was undone and
    // both still count as done.
    EXPECT_EQ(passing->GetDoneCount(), 2u);
}

TEST(GroupCommand, FailedUndoRedoesWhatItUndid)
{
    CModel model;
    auto group = DoneGroup({std::make_shared<CAppend>(model, 1, EFailure::kNone, EFailure::kRuntime),
                            std::make_shared<CAppend>(model, 2), std::make_shared<CAppend>(model, 3)});
    EXPECT_THROW(group->Undo(), std::runtime_error);
    EXPECT_EQ(group->GetDoneCount(), 3u);
    // Undo takes back 3 and 2, then fails at 1. Without redoing 2 and 3 the model would hold only
    // {1}.
    EXPECT_EQ(model.fValues, (TValues{1, 2, 3}));
}

TEST(GroupCommand, RollBackUndoesInReverseAndDrops)
{
    CModel model;
    auto group = DoneGroup({Append(model, 1), Append(model, 2), Append(model, 3)});
    model.fLog.clear();
    // The argument is the number of commands to keep: the first stays done, the other two are
    // undone and removed.
    group->RollBackTo(1);
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"undo 3", "undo 2"}));
    EXPECT_EQ(group->GetCommandCount(), 1u);
    EXPECT_EQ(group->GetDoneCount(), 1u);
}

TEST(GroupCommand, MergeForwardsForSingleCommandsAndAppendsGroups)
{
    CModel model;
    auto typing = DoneGroup({std::make_shared<CTyping>(model, 1)});
    auto moreTyping = DoneGroup({std::make_shared<CTyping>(model, 2)});
    auto plain = DoneGroup({Append(model, 9)});
    // Two groups of one command each pass the question on to their commands, and a bare command is
    // accepted as well. CTyping refuses the plain append because its cast yields null.
    EXPECT_TRUE(typing->CanMerge(*moreTyping));
    EXPECT_FALSE(typing->CanMerge(*plain));
    EXPECT_TRUE(typing->CanMerge(CTyping(model, 5)));
    typing->Merge(*moreTyping);
    EXPECT_EQ(typing->GetCommandCount(), 1u);

    auto three = DoneGroup({Append(model, 1), Append(model, 2), Append(model, 3)});
    auto two = DoneGroup({Append(model, 4), Append(model, 5)});
    EXPECT_FALSE(three->CanMerge(*two));
    // Merge works on larger groups even though CanMerge says no. The commands move over with their
    // done state: 3 and 2 give 5, and the source is left empty with nothing done.
    three->Merge(*two);
    EXPECT_EQ(three->GetCommandCount(), 5u);
    EXPECT_EQ(three->GetDoneCount(), 5u);
    EXPECT_TRUE(two->IsEmpty());
    EXPECT_EQ(two->GetDoneCount(), 0u);
    model.fLog.clear();
    three->Undo();
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"undo 5", "undo 4", "undo 3", "undo 2", "undo 1"}));
}

TEST(GroupCommand, TransparencyAndModification)
{
    CModel model;
    CGroupCommand empty;
    EXPECT_TRUE(empty.IsTransparent());
    EXPECT_FALSE(empty.ModifiesDocument());
    auto mixed = DoneGroup({std::make_shared<CSelect>(model), Append(model, 1)});
    // One command that changes the document is enough to make the whole group non-transparent.
    EXPECT_FALSE(mixed->IsTransparent());
    EXPECT_TRUE(mixed->ModifiesDocument());
    auto selections = DoneGroup({std::make_shared<CSelect>(model)});
    EXPECT_TRUE(selections->IsTransparent());
    EXPECT_FALSE(selections->ModifiesDocument());
    mixed->Clear();
    EXPECT_EQ(mixed->GetDoneCount(), 0u);
    // A cleared group can still be done and undone; both simply have nothing to do.
    EXPECT_NO_THROW(mixed->Do());
    EXPECT_NO_THROW(mixed->Undo());
}

// ---- target and change lists

TEST(CommandTarget, UndoAndRedoOneNamedStepAtATime)
{
    CModel model;
    CTarget target;
    Commit(target, u"A", Append(model, 1));
    Commit(target, u"B", Append(model, 2), Append(model, 3));
    EXPECT_EQ(model.fValues, (TValues{1, 2, 3}));
    target.Undo();
    // Step B holds two commands, and one Undo takes back both 3 and 2.
    EXPECT_EQ(model.fValues, (TValues{1}));
    EXPECT_EQ(target.GetUndoName(), u"A");
    EXPECT_EQ(target.GetRedoName(), u"B");
    target.Undo();
    EXPECT_FALSE(target.CanUndo());
    EXPECT_TRUE(model.fValues.empty());
    target.Redo();
    target.Redo();
    EXPECT_EQ(model.fValues, (TValues{1, 2, 3}));
    EXPECT_FALSE(target.CanRedo());
    EXPECT_EQ(target.CountNamedSteps(), 2u);
}

TEST(CommandTarget, KeepsAtMostTheGivenNumberOfSteps)
{
    CModel model;
    CTarget target(2);
    Commit(target, u"A", Append(model, 1));
    Commit(target, u"B", Append(model, 2));
    Commit(target, u"C", Append(model, 3));
    EXPECT_EQ(target.CountNamedSteps(), 2u);
    EXPECT_EQ(target.GetHistoryLength(), 2u);
    target.Undo();
    target.Undo();
    EXPECT_FALSE(target.CanUndo());
    // The third commit pushes A out of the history of two steps. Its effect stays in the model,
    // but can no longer be undone.
    EXPECT_EQ(model.fValues, (TValues{1}));
}

TEST(CommandTarget, NonTransparentCommitCutsRedoTransparentOneKeepsIt)
{
    CModel model;
    CTarget target;
    Commit(target, u"A", Append(model, 1));
    Commit(target, u"B", Append(model, 2));
    target.Undo();
    Commit(target, u"C", Append(model, 3));
    // B was undone and its redo is lost when C is committed, which leaves A and C.
    EXPECT_FALSE(target.CanRedo());
    EXPECT_EQ(target.CountNamedSteps(), 2u);

    target.Undo();
    EXPECT_EQ(target.GetRedoName(), u"C");
    model.fLog.clear();
    Commit(target, u"Select", std::make_unique<CSelect>(model));
    Commit(target, u"Select", std::make_unique<CSelect>(model));
    EXPECT_TRUE(target.CanRedo());
    // The two selections stand between A and the still redoable C, which makes four entries.
    EXPECT_EQ(target.GetHistoryLength(), 4u);
    // The next undo first takes the selections back and forgets them.
    target.Undo();
    // The log was cleared before the two selections were committed, so it shows them being done
    // and then taken back ahead of A.
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"select", "select", "unselect", "unselect", "undo 1"}));
    EXPECT_EQ(target.GetHistoryLength(), 2u);
    target.Redo();
    target.Redo();
    EXPECT_EQ(model.fValues, (TValues{1, 3}));

    // The same through a redo.
    target.Undo();
    Commit(target, u"Select", std::make_unique<CSelect>(model));
    model.fLog.clear();
    target.Redo();
    // The selection is taken back before the redo, so C runs on the state it was first done in.
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"unselect", "do 3"}));
    EXPECT_EQ(target.GetHistoryLength(), 2u);
}

TEST(CommandTarget, MergesIntoTheOpenPreviousStepUntilClosed)
{
    CModel model;
    CTarget target;
    Commit(target, u"Typing", std::make_unique<CTyping>(model, 1));
    target.fEvents.clear();
    Commit(target, u"Typing", std::make_unique<CTyping>(model, 2));
    EXPECT_EQ(target.GetHistoryLength(), 1u);
    EXPECT_EQ(model.fValues, (TValues{3}));
    // A merge extends the existing step, so no added step may be reported.
    for (const std::string& event : target.fEvents)
        EXPECT_NE(event, "step");
    // Closing the step ends merging: 4 becomes a step of its own next to the merged 3, and two
    // undos are needed.
    target.CloseLastStep();
    Commit(target, u"Typing", std::make_unique<CTyping>(model, 4));
    EXPECT_EQ(target.GetHistoryLength(), 2u);
    EXPECT_EQ(model.fValues, (TValues{3, 4}));
    target.Undo();
    target.Undo();
    EXPECT_TRUE(model.fValues.empty());
}

TEST(CommandTarget, StepsThatMergeAcrossAnUnnamedEntryGoTogether)
{
    CModel model;
    CTarget target;
    Commit(target, u"Typing", std::make_unique<CTyping>(model, 1));
    Commit(target, u"", std::make_unique<CSelect>(model));
    Commit(target, u"Typing", std::make_unique<CTyping>(model, 2));
    // The unnamed selection keeps the two typing steps from being folded into one, so the history
    // has three entries, two of them named. They are still undone and redone together, with the
    // selection in its place between them.
    EXPECT_EQ(target.GetHistoryLength(), 3u);
    EXPECT_EQ(target.CountNamedSteps(), 2u);
    model.fLog.clear();
    target.Undo();
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"undo 2", "unselect", "undo 1"}));
    EXPECT_FALSE(target.CanUndo());
    model.fLog.clear();
    target.Redo();
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"do 1", "select", "do 2"}));
    EXPECT_EQ(model.fValues, (TValues{1, 2}));
}

TEST(CommandTarget, NestedChangeListJoinsTheOuterOne)
{
    CModel model;
    CTarget target;
    TChangeListHolder outer;
    OpenChangeList(outer, target, u"Outer");
    outer->Do(Append(model, 1));
    {
        TChangeListHolder inner;
        OpenChangeList(inner, target, u"Inner");
        inner->Do(Append(model, 2));
        inner->Commit();
    }
    // The inner commit hands its command to the outer list, so nothing reaches the history until
    // the outer one commits. Both commands then form one step under the outer name.
    EXPECT_EQ(target.GetHistoryLength(), 0u);
    EXPECT_TRUE(target.IsChangeListOpen());
    outer->Commit();
    outer.reset();
    EXPECT_FALSE(target.IsChangeListOpen());
    EXPECT_EQ(target.GetHistoryLength(), 1u);
    EXPECT_EQ(target.GetUndoName(), u"Outer");
    target.Undo();
    EXPECT_TRUE(model.fValues.empty());
}

TEST(CommandTarget, UncommittedChangeListTakesItsCommandsBack)
{
    CModel model;
    CTarget target;
    {
        // Declared after the model and the target, so it is destroyed first. Its destructor undoes
        // the uncommitted commands and still needs both.
        TChangeListHolder list;
        OpenChangeList(list, target, u"Dropped");
        list->Do(Append(model, 1));
        list->Do(Append(model, 2));
        // Cleared inside the scope, so the log holds only what the destructor does.
        model.fLog.clear();
    }
    EXPECT_EQ(model.fLog, (std::vector<std::string>{"undo 2", "undo 1"}));
    EXPECT_EQ(target.GetHistoryLength(), 0u);
    EXPECT_FALSE(target.IsChangeListOpen());

    // An empty commit keeps the list open.
    TChangeListHolder list;
    OpenChangeList(list, target, u"Empty");
    list->Commit();
    EXPECT_TRUE(target.IsChangeListOpen());
    list.reset();
    EXPECT_FALSE(target.IsChangeListOpen());
}

TEST(CommandTarget, UndoNeverMakesADirtyTargetClean)
{
    CModel model;
    CTarget target;
    target.MarkClean();
    // Drops whatever was reported so far; the list compared below starts with the commit.
    target.fEvents.clear();
    Commit(target, u"A", Append(model, 1));
    target.Undo();
    EXPECT_TRUE(target.IsDirty());
    EXPECT_TRUE(target.IsTouched());
    EXPECT_EQ(std::count(target.fEvents.begin(), target.fEvents.end(), "dirty"), 1);
    // The first four events come from the commit and the last three from the undo, which reports
    // neither touched nor dirty a second time.
    EXPECT_EQ(target.fEvents,
              (std::vector<std::string>{"step", "touched", "dirty", "can U-", "will undo", "did undo", "can -R"}));
    target.MarkClean();
    EXPECT_FALSE(target.IsDirty());
    EXPECT_FALSE(target.IsTouched());
}

TEST(CommandTarget, UndoWithNothingToUndoOnlyReports)
{
    CTarget target;
    target.Undo();
    // The pair of notifications comes even with an empty history, but no change of the undo and
    // redo state is reported.
    EXPECT_EQ(target.fEvents, (std::vector<std::string>{"will undo", "did undo"}));
    EXPECT_FALSE(target.IsTouched());
}

TEST(CommandTarget, DomainErrorDropsTheHistory)
{
    CModel model;
    CTarget target;
    target.MarkClean();
    Commit(target, u"A", Append(model, 1));
    // Leaves one redoable step in a target that is then marked clean. The checks below therefore
    // show that the domain error itself empties the history and makes the target dirty.
    target.Undo();
    target.MarkClean();
    TChangeListHolder list;
    OpenChangeList(list, target, u"B");
    EXPECT_THROW(list->Do(std::make_unique<CAppend>(model, 2, EFailure::kDomain)), std::domain_error);
    EXPECT_EQ(target.GetHistoryLength(), 0u);
    EXPECT_TRUE(target.IsDirty());
    EXPECT_TRUE(target.IsTouched());

    // The same from an undo that finds the document inconsistent.
    list.reset();
    Commit(target, u"C", std::make_unique<CAppend>(model, 3, EFailure::kNone, EFailure::kDomain));
    EXPECT_THROW(target.Undo(), std::domain_error);
    EXPECT_EQ(target.GetHistoryLength(), 0u);
}

TEST(ChangeList, ACommandWhoseRecordingFailsIsTakenBackNotDoneTwice)
{
    for (const EPoison poison : {EPoison::kBadAlloc, EPoison::kRuntime, EPoison::kDomain}) {
        for (const bool withHistory : {false, true}) {
            // Numbers the six combinations for failure messages: a runtime error with history
            // gives 1 * 2 + 1 = 3.
            SCOPED_TRACE(int(poison) * 2 + withHistory);
            CModel model;
            CTarget target;
            if (withHistory)
                Commit(target, u"Old", Append(model, 7));
            // Marked clean here, so the dirty state checked at the end can only come from the
            // commands below.
            target.MarkClean();
            model.fLog.clear();
            TChangeListHolder list;
            OpenChangeList(list, target, u"Edit");
            // The first command is recorded normally. The second is done, and only then does
            // recording it ask the first about merging, which throws.
            list->Do(std::make_unique<CPoisonedMerge>(model, 1, poison));
            if (poison == EPoison::kBadAlloc)
                EXPECT_THROW(list->Do(Append(model, 2)), std::bad_alloc);
            else if (poison == EPoison::kDomain)
                EXPECT_THROW(list->Do(Append(model, 2)), std::domain_error);
            else
                EXPECT_THROW(list->Do(Append(model, 2)), std::runtime_error);
            // "do 2" appears once and is followed by its undo, whichever exception was thrown, so
            // the command was not tried a second time.
            EXPECT_EQ(model.fLog, (std::vector<std::string>{"do 1", "do 2", "undo 2"}));
            // Only the first command is left in the list; the one taken back is not part of it.
            EXPECT_EQ(list->GetGroup()->GetCommandCount(), 1u);
            // Out of memory frees the history; a domain error resets the target and leaves it changed.
            EXPECT_EQ(target.GetHistoryLength(), withHistory && poison == EPoison::kRuntime ? 1u : 0u);
            EXPECT_EQ(target.IsDirty(), poison == EPoison::kDomain);
        }
    }
}

TEST(ChangeList, FailingCommandIsNotRecorded)
{
    CModel model;
    CTarget target;
    TChangeListHolder list;
    OpenChangeList(list, target, u"Edit");
    list->Do(Append(model, 1));
    EXPECT_THROW(list->Do(std::make_unique<CAppend>(model, 2, EFailure::kRuntime)), std::runtime_error);
    list->Commit();
    EXPECT_EQ(target.GetHistoryLength(), 1u);
    target.Undo();
    // Had the failed command been recorded too, this undo would pop twice from a model that holds
    // one value.
    EXPECT_TRUE(model.fValues.empty());
}

// ---- document base

class CFakeFile : public NSArkel::IFileSpec
{
public:
    explicit CFakeFile(std::u16string name) : fName(std::move(name)) {}
    // The caller's buffer comes without a size and has to hold the name and its terminating zero.
    int GetName(char16_t* name) const override
    {
        std::copy(fName.begin(), fName.end(), name);
        name[fName.size()] = 0;
        return NSArkel::kArkelSuccess;
    }
    NSArkel::IFileSpec* Clone(int* result) const override
    {
        *result = NSArkel::kArkelSuccess;
        return new CFakeFile(fName);
    }
    // The cast is unchecked: both sides have to be a CFakeFile, which holds for the files made in
    // these tests.
    int IsEqual(const NSArkel::IFileSpec* other, int* equal) const override
    {
        *equal = static_cast<const CFakeFile*>(other)->fName == fName;
        return NSArkel::kArkelSuccess;
    }
    bool IsValid() const override { return true; }
    std::u16string fName;
};

// The target is a member of this class, so it is built after the CABCDocument part and destroyed
// before it. The base can reach it through the accessors only between those two moments.
class CDocument : public CABCDocument
{
public:
    using CABCDocument::CABCDocument;
    const CCommandTarget& GetCommandTarget() const override { return fTarget; }
    CCommandTarget& GetCommandTarget() override { return fTarget; }
    CTarget fTarget;
};

std::shared_ptr<NSArkel::IFileSpec> File(const std::u16string& name)
{
    return std::shared_ptr<NSArkel::IFileSpec>(new CFakeFile(name));
}

TEST(Document, TitlesFromTheFile)
{
    const NSArkel::TFileType type{};
    CDocument named(File(u"Loop.one.vk2"), type, false);
    // Only the last extension is removed, and not every one: "Other.wav" below keeps its own.
    EXPECT_EQ(named.GetTitle(), u"Loop.one");
    EXPECT_FALSE(named.NeedsSaving());
    named.SetFile(File(u"Other.wav"));
    EXPECT_EQ(named.GetTitle(), u"Other.wav");

    CDocument untitled(u"Untitled 1", type, true);
    EXPECT_TRUE(untitled.IsUntitled());
    EXPECT_TRUE(untitled.NeedsSaving());
    CModel model;
    TChangeListHolder list;
    OpenChangeList(list, named, u"Edit");
    list->Do(Append(model, 1));
    list->Commit();
    // A committed change makes the document need saving, although it had nothing to save when it
    // was opened.
    EXPECT_TRUE(named.NeedsSaving());
}

TEST(Document, FileNameFailureIsReported)
{
    class CBrokenFile : public CFakeFile
    {
    public:
        CBrokenFile() : CFakeFile(u"x") {}
        // The constructor asks the file for its name, so this error code surfaces there as a
        // runtime error with the object type "file".
        int GetName(char16_t*) const override { return NSArkel::kArkelInvalidObject; }
    };
    const NSArkel::TFileType type{};
    try {
        CDocument document(std::shared_ptr<NSArkel::IFileSpec>(new CBrokenFile), type, true);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&e), "file"));
    }
}

TEST(Document, DestroyedDocumentsFillTheRecentListNewestFirst)
{
    // The list is shared by the whole process, so it is emptied here before the test and again at
    // its end.
    TRecentDocumentFiles& recent = GetRecentDocumentFiles();
    recent.clear();
    const NSArkel::TFileType type{};
    for (int i = 0; i < 10; ++i) {
        std::u16string name = u"f";
        // Adding the index to the digit zero gives a single digit, so this works only up to 9.
        name += char16_t(u'0' + i);
        name += u".wav";
        // The document is a temporary and is destroyed at the end of this statement, which is when
        // its file enters the list.
        CDocument(File(name), type, true);
    }
    CDocument(File(u"f5.wav"), type, true);
    CDocument(File(u"forgotten.wav"), type, false);
    CDocument(u"Untitled", type, true);
    ASSERT_EQ(recent.size(), 8u);
    std::vector<std::u16string> names;
    for (const auto& file : recent)
        names.push_back(static_cast<CFakeFile&>(*file).fName);
    // After the loop the list holds f9 down to f2, the newest eight. Reopening f5 moves it to the
    // front instead of adding a second entry, so the length stays 8. The file passed with false
    // and the untitled document leave no entry.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"f5.wav", u"f9.wav", u"f8.wav", u"f7.wav", u"f6.wav", u"f4.wav",
                                                  u"f3.wav", u"f2.wav"}));
    recent.clear();
}

} // namespace
