// Tests of undoable actions: the state machine of actions and steps, failure recovery, merging,
// descriptions, attributes and command requests.
#include "gui/menus/gaction.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "gui/menus/tests/actiontesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using actiontest::LoggingStep;
using Log = std::vector<std::string>;

// Drives an action and its steps through perform, undo, redo, merging, descriptions and
// attributes. Most tests let the steps write their calls into a log and compare it whole, so a
// missing, extra or misplaced call fails. This fixture holds one action over steps named 1, 2 and
// 3, and a test sets flags on the step pointers between operations to provoke failures. The steps
// refer to the log, so it must be declared before the fixture. The last tests replace the
// process-wide command interpreter and put the previous one back.
struct ThreeSteps
{
    explicit ThreeSteps(Log& log) : action(IPtr<GAction>::adopt(new GAction("Edit", "Delete")))
    {
        for (const char* name : {"1", "2", "3"}) {
            auto* step = new LoggingStep(log, name);
            steps.push_back(step);
            // With false the action takes over the reference from new. The pointers in steps add
            // none, so they are good only while an action still holds the step.
            action->addTarget(step, false);
        }
    }
    IPtr<GAction> action;
    std::vector<LoggingStep*> steps;
};

TEST(GAction, NewActionIsFailedUntilItsFirstStepGivesItsState)
{
    Log log;
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Delete"));
    EXPECT_EQ(action->getState(), kActionFailed);
    action->addTarget(new LoggingStep(log, "a"), false);
    EXPECT_EQ(action->getState(), kActionNew);

    IPtr<LoggingStep> done = IPtr<LoggingStep>::adopt(new LoggingStep(log, "d"));
    // Set by hand, without running the step, to show that an action takes its state from the first
    // step added.
    done->setState(kActionDone);
    IPtr<GAction> around = IPtr<GAction>::adopt(new GAction(nullptr, nullptr));
    // With true the action adds a reference of its own, so the count is 2: the test's and the
    // action's.
    around->addTarget(done, true);
    EXPECT_EQ(around->getState(), kActionDone);
    EXPECT_EQ(done->getRefCount(), 2);
    EXPECT_TRUE(around->getCategory().isEmpty());
}

TEST(GAction, PerformUndoRedoRunTheStepsInOrder)
{
    Log log;
    ThreeSteps three(log);
    ASSERT_TRUE(three.action->perform());
    EXPECT_EQ(three.action->getState(), kActionDone);
    ASSERT_TRUE(three.action->undo());
    EXPECT_EQ(three.action->getState(), kActionUndone);
    ASSERT_TRUE(three.action->redo());
    EXPECT_EQ(three.action->getState(), kActionDone);
    // The log runs on through all three operations: undo goes backwards because a later step may
    // build on an earlier one, and redo goes forwards again.
    EXPECT_EQ(log, (Log{"do 1", "do 2", "do 3", "undo 3", "undo 2", "undo 1", "redo 1", "redo 2", "redo 3"}));
    for (LoggingStep* step : three.steps)
        EXPECT_EQ(step->getState(), kActionDone);
}

TEST(GAction, OperationsInTheWrongStateCallNoStep)
{
    Log log;
    ThreeSteps three(log);
    EXPECT_FALSE(three.action->undo());
    EXPECT_FALSE(three.action->redo());
    ASSERT_TRUE(three.action->perform());
    // Drops the entries from the successful perform, so an empty log proves that the two calls
    // below were refused before reaching a step.
    log.clear();
    EXPECT_FALSE(three.action->perform());
    EXPECT_FALSE(three.action->redo());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(three.action->getState(), kActionDone);
}

TEST(GAction, PerformWithoutStepsEndsEmpty)
{
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Nothing"));
    // A null step is not added, so the action has nothing to run and ends empty, not failed.
    action->addTarget(nullptr, false);
    EXPECT_FALSE(action->perform());
    EXPECT_EQ(action->getState(), kActionEmpty);

    Log log;
    IPtr<GAction> emptied = IPtr<GAction>::adopt(new GAction("Edit", "Nothing"));
    auto* step = new LoggingStep(log, "e");
    // The step reports during its own run that there is nothing to undo. The action then drops it
    // and has no steps left, so perform answers false.
    step->emptyAfterDo = true;
    emptied->addTarget(step, false);
    EXPECT_FALSE(emptied->perform());
    EXPECT_EQ(emptied->getState(), kActionEmpty);
    // The action held the only reference to the step, so step must not be used from here on.
    EXPECT_EQ(emptied->countTargets(), 0);
}

TEST(GAction, StepWithNothingToUndoIsDroppedAndTheOthersStay)
{
    Log log;
    ThreeSteps three(log);
    // The middle step is chosen because its removal happens while the steps are being run: step 3
    // must still get its turn.
    three.steps[1]->emptyAfterDo = true;
    ASSERT_TRUE(three.action->perform());
    EXPECT_EQ(three.action->countTargets(), 2);
    // The dropped step may no longer exist, so its pointer is passed for comparison and not
    // dereferenced here.
    EXPECT_FALSE(three.action->containsTarget(three.steps[1]));
    EXPECT_TRUE(three.action->containsTarget(three.steps[2]));
}

TEST(GAction, FailingStepUndoesTheEarlierOnesAndFails)
{
    Log log;
    ThreeSteps three(log);
    three.steps[2]->failDo = true;
    EXPECT_FALSE(three.action->perform());
    EXPECT_EQ(three.action->getState(), kActionFailed);
    // Step 3 failed and is not undone itself; only the steps that succeeded are taken back, the
    // latest first.
    EXPECT_EQ(log, (Log{"do 1", "do 2", "do 3", "undo 2", "undo 1"}));
    EXPECT_EQ(three.steps[2]->getState(), kActionFailed);
}

TEST(GAction, FailedUndoRedoesTheLaterStepsAndStaysDone)
{
    Log log;
    ThreeSteps three(log);
    ASSERT_TRUE(three.action->perform());
    // Undo starts at step 3, so the refusal comes last, when steps 3 and 2 are already undone.
    three.steps[0]->failUndo = true;
    log.clear();
    EXPECT_FALSE(three.action->undo());
    EXPECT_EQ(three.action->getState(), kActionDone);
    // Steps 2 and 3 are redone in forward order, which brings the document back to where it was,
    // so the action can still count as done.
    EXPECT_EQ(log, (Log{"undo 3", "undo 2", "undo 1", "redo 2", "redo 3"}));
}

TEST(GAction, FailedRedoUndoesTheEarlierStepsAndStaysUndone)
{
    Log log;
    ThreeSteps three(log);
    ASSERT_TRUE(three.action->perform());
    ASSERT_TRUE(three.action->undo());
    three.steps[2]->failRedo = true;
    log.clear();
    EXPECT_FALSE(three.action->redo());
    EXPECT_EQ(three.action->getState(), kActionUndone);
    // The mirror of a failed undo: steps 1 and 2 had been redone and are undone again in reverse,
    // while the failing step 3 is left alone.
    EXPECT_EQ(log, (Log{"redo 1", "redo 2", "redo 3", "undo 2", "undo 1"}));
}

TEST(GAction, StepPerformWithUnknownModeFails)
{
    Log log;
    IPtr<LoggingStep> step = IPtr<LoggingStep>::adopt(new LoggingStep(log, "s"));
    // A mode the step does not know marks it failed without calling any of its operations.
    EXPECT_FALSE(step->perform(7));
    EXPECT_EQ(step->getState(), kActionFailed);
    EXPECT_TRUE(log.empty());
}

TEST(GAction, MergeAsksEachStepAndTakesBackOnRefusal)
{
    Log log;
    ThreeSteps older(log);
    ThreeSteps newer(log);
    // Step 3 keeps its default refusal, so the merge breaks off after two steps have already
    // accepted.
    older.steps[0]->acceptMerge = true;
    older.steps[1]->acceptMerge = true;
    EXPECT_FALSE(older.action->merge(newer.action));
    // Both fixtures use the same names, but merge and unmerge are called on the older steps. The
    // two that accepted are unmerged in reverse; step 3 took nothing in, so it gets no unmerge.
    EXPECT_EQ(log, (Log{"merge 1", "merge 2", "merge 3", "unmerge 2", "unmerge 1"}));
    // The refused action keeps its steps, so it can still stand as an entry of its own.
    EXPECT_EQ(newer.action->countTargets(), 3);

    older.steps[2]->acceptMerge = true;
    log.clear();
    EXPECT_TRUE(older.action->merge(newer.action));
    EXPECT_EQ(log, (Log{"merge 1", "merge 2", "merge 3"}));
}

TEST(GAction, MergeOfDifferentStepCountsAsksNoStep)
{
    Log log;
    ThreeSteps older(log);
    IPtr<GAction> newer = IPtr<GAction>::adopt(new GAction());
    // Steps are merged pairwise, so three against one is refused before any step is asked.
    newer->addTarget(new LoggingStep(log, "x"), false);
    EXPECT_FALSE(older.action->merge(newer));
    EXPECT_TRUE(log.empty());
}

TEST(GAction, DescriptionJoinsStepTextsAndTheAttributeReplacesIt)
{
    Log log;
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction());
    // A step with an empty text answers that it has no description and is left out together with
    // its separator, giving "a, b" and not "a, , b".
    for (const char* text : {"a", "", "b"}) {
        auto* step = new LoggingStep(log, text);
        step->description = text;
        action->addTarget(step, false);
    }
    String description;
    EXPECT_TRUE(action->getDescription(description));
    EXPECT_EQ(std::string(description.text8()), "a, b");

    action->setDescriptionID(u"x");
    // Filled beforehand to show that the text is replaced and not appended to.
    String replaced("old");
    EXPECT_TRUE(action->getDescription(replaced));
    EXPECT_EQ(std::string(replaced.text8()), "x");

    // An empty text removes the attribute, so the description is joined from the steps again.
    action->setDescriptionID(u"");
    EXPECT_EQ(action->getString(GAction::kDescriptionAttribute), nullptr);
    String back;
    EXPECT_TRUE(action->getDescription(back));
    EXPECT_EQ(std::string(back.text8()), "a, b");

    IPtr<GAction> silent = IPtr<GAction>::adopt(new GAction());
    silent->addTarget(new LoggingStep(log, "s"), false);
    String none;
    EXPECT_FALSE(silent->getDescription(none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(GAction, LongDescriptionIsCutAfterTheTextThatReachesTheLimit)
{
    Log log;
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction());
    // The first text has 60 characters, below the limit; the separator and the second bring it to
    // 112, which reaches it. The text that crosses the limit is kept whole, and the dots stand for
    // the third.
    const std::string first(60, 'a');
    const std::string second(50, 'b');
    for (const std::string& text : {first, second, std::string("third")}) {
        auto* step = new LoggingStep(log, text);
        step->description = text;
        action->addTarget(step, false);
    }
    String description;
    ASSERT_TRUE(action->getDescription(description));
    EXPECT_EQ(std::string(description.text8()), first + ", " + second + " ...");
}

TEST(GAction, AttributesAnswerByKindAndZeroOrNullWhenAbsent)
{
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Paste"));
    EXPECT_EQ(action->getInt("Missing"), 0);
    EXPECT_EQ(action->getFloat("Missing"), 0.0);
    EXPECT_EQ(action->getString("Missing"), nullptr);
    action->setInt("Count", 5);
    // Setting a name again replaces its value, so there is one entry and not two.
    action->setInt("Count", 7);
    EXPECT_EQ(action->getInt("Count"), 7);
    // An attribute read as another kind answers null; the integer 7 is not handed out as an
    // address.
    EXPECT_EQ(action->getObject("Count"), nullptr);
    EXPECT_EQ(action->getPointer("Count"), nullptr);
    action->setFloat("Gain", 0.5);
    EXPECT_EQ(action->getFloat("Gain"), 0.5);
    action->setString("Name", u"Take");
    EXPECT_EQ(std::u16string(action->getString("Name")), u"Take");
    int cell = 0;
    action->setPointer("Where", &cell);
    EXPECT_EQ(action->getPointer("Where"), &cell);

    IPtr<CmObject> kept = IPtr<CmObject>::adopt(new CmObject());
    // With false the attribute only points at the object, so the count stays 1 and the caller must
    // keep the object alive.
    action->setObject("Plain", kept, false);
    EXPECT_EQ(action->getObject("Plain"), kept.get());
    EXPECT_EQ(kept->getRefCount(), 1);
    // With true the attribute takes over a reference instead of adding one, so one is made for it
    // here: 2 after this line, still 2 once set, and 1 when the attribute is cleared. Without this
    // line the action would release the test's own reference.
    kept->addRef();
    action->setObject("Owned", kept, true);
    EXPECT_EQ(kept->getRefCount(), 2);
    action->setObject("Owned", nullptr, true);
    EXPECT_EQ(action->getObject("Owned"), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1);

    action->setKeyCommand(3);
    EXPECT_EQ(action->getKeyCommand(), 3);
    EXPECT_TRUE(action->removeAttribute("Count"));
    EXPECT_FALSE(action->removeAttribute("Count"));
    // Clears the key command too, which reads 0 again afterwards.
    action->removeAllAttributes();
    EXPECT_EQ(action->getFloat("Gain"), 0.0);
    EXPECT_EQ(action->getKeyCommand(), 0);
}

TEST(GAction, CopyKeepsStepsTextsAndAttributesButNoHistory)
{
    Log log;
    ThreeSteps three(log);
    three.action->setTitle(ConstString("Delete Events"));
    three.action->setInt("Count", 2);
    IPtr<GAction> copy = IPtr<GAction>::adopt(static_cast<GAction*>(three.action->clone()));
    EXPECT_EQ(copy->countTargets(), 3);
    // The copy shares the steps and does not clone them, so each now has two references, and
    // running the copy would run the very same steps.
    EXPECT_EQ(three.steps[0]->getRefCount(), 2);
    EXPECT_EQ(copy->getState(), kActionNew);
    EXPECT_EQ(std::string(copy->getName().text8()), "Delete");
    EXPECT_EQ(std::string(copy->getTitle().text8()), "Delete Events");
    EXPECT_EQ(copy->getInt("Count"), 2);
    // The original's place in an undo history does not carry over to a copy.
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_TRUE(copy->isTypeOf("CmObject"));
    EXPECT_TRUE(copy->isA("GAction"));
}

TEST(GAction, TakeTargetsMovesTheStepsAndTheState)
{
    Log log;
    ThreeSteps three(log);
    // Performed first, so that the state to be taken over differs from that of a new action.
    ASSERT_TRUE(three.action->perform());
    IPtr<GAction> group = IPtr<GAction>::adopt(new GAction());
    EXPECT_TRUE(group->takeTargets(three.action));
    EXPECT_EQ(group->countTargets(), 3);
    EXPECT_EQ(group->getState(), kActionDone);
    // The steps are moved and not shared as in a copy, so the source is left with none.
    EXPECT_EQ(three.action->countTargets(), 0);
    EXPECT_TRUE(group->containsTarget(three.steps[0]));
}

TEST(GAction, StepAnswersItsInterfaceAndTypes)
{
    Log log;
    IPtr<LoggingStep> step = IPtr<LoggingStep>::adopt(new LoggingStep(log, "s"));
    IPtr<IActionTarget> face = queryInterface<IActionTarget>(static_cast<CmObject*>(step.get()));
    ASSERT_TRUE(face);
    // Compared as CmObject pointers, because the interface may sit at another address within the
    // same object.
    EXPECT_EQ(toCmObject(face), static_cast<CmObject*>(step.get()));
    // LoggingStep declares no type of its own, so it answers with the name of its base class.
    EXPECT_TRUE(step->isA("GActionTarget"));
    EXPECT_TRUE(step->isTypeOf("FObject"));
}

// Records the request it is handed and answers a set value.
class RecordingInterpreter : public ICommandInterpreter
{
public:
    int32_t interpret(FMessage* message) override
    {
        // The id is copied as text, so it stays readable after the message is gone.
        ids.push_back(message->getId().text8());
        // Kept without a reference, so it may be compared only while the test still holds the
        // request.
        seen = static_cast<GAction*>(message->getObject("Action"));
        return answer;
    }
    std::vector<std::string> ids;
    GAction* seen = nullptr;
    int32_t answer = 1;
};

TEST(InterpretAction, WithoutInterpreterAnswersMinusOne)
{
    ICommandInterpreter* previous = getCommandInterpreter();
    setCommandInterpreter(nullptr);
    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Edit", "Undo"));
    // No interpreter gives -1 for both running and querying, the same value an interpreter may
    // answer itself.
    EXPECT_EQ(interpretAction(request, true), -1);
    EXPECT_EQ(interpretAction(request, false), -1);
    setCommandInterpreter(previous);
}

TEST(InterpretAction, HandsTheRequestToTheInterpreterAndAnswersItsResult)
{
    ICommandInterpreter* previous = getCommandInterpreter();
    // Lives on the stack and is installed by pointer, so the previous interpreter must be back in
    // place before the test returns.
    RecordingInterpreter recording;
    RecordingInterpreter* interpreter = &recording;
    setCommandInterpreter(interpreter);
    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Edit", "Undo"));
    // An unusual answer shows that the result is passed through unchanged and not reduced to yes
    // or no.
    interpreter->answer = 5;
    EXPECT_EQ(interpretAction(request, true), 5);
    interpreter->answer = -1;
    EXPECT_EQ(interpretAction(request, false), -1);
    setCommandInterpreter(previous);
    // The flag picks the message: true sends "Interpret" to run the command, false sends
    // "CanInterpret" to ask about it.
    EXPECT_EQ(interpreter->ids, (std::vector<std::string>{"Interpret", "CanInterpret"}));
    EXPECT_EQ(interpreter->seen, request.get());
    // Whatever the messages held on the request has been released again, so the caller is still
    // its only owner.
    EXPECT_EQ(request->getRefCount(), 1);
}

} // namespace
} // namespace vorn
