// Tests of the command table as plug-ins reach it: adding and removing commands and handlers,
// running and asking commands (also from another thread), reading categories, commands and
// titles, and plug-in handlers answering the dispatch.
#include "gui/menus/gplugcommands.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/menus/gcommand.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A plug-in's handler: answers the commands of its category with a set result and logs them.
class PluginHandler : public IPlugCommandHandler, public IPlugEditorCommandHandler
{
public:
    explicit PluginHandler(tresult answer) : answer_(answer) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // Offered only while editor is set, so clearing the flag later makes the same object
        // refuse the interface; a refusal also nulls the result.
        if (editor && answerInterface<IPlugEditorCommandHandler>(this, iid, obj))
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    // Nothing is deleted at zero, because the tests keep their handlers on the stack. The count
    // starts at 1 for the test itself, so a value back at 1 shows that the manager has given back
    // what it took.
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    tresult interpretCommand(const char* category, const char* name, bool query) override
    {
        // Logged before the category is looked at, so a command of another category leaves an
        // entry too, although it is answered with kResultFalse. A query for Plug/Do is logged as
        // "can Plug/Do", a run as "run Plug/Do".
        calls.push_back(std::string(query ? "can " : "run ") + category + "/" + name);
        return std::string(category) == "Plug" ? answer_ : kResultFalse;
    }
    tresult canInterpretInEditor(const char* category, const char*) override
    {
        return std::string(category) == "Plug" ? kResultOk : kResultFalse;
    }

    int count = 1;
    bool editor = true;
    std::vector<std::string> calls;

private:
    tresult answer_;
};

class PlugCommands : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        GCommandManager::instance();
        // The interpreter outlasts a single test, so the previous one is kept and TearDown puts it
        // back before the manager member is destroyed with the fixture.
        previous_ = getCommandInterpreter();
        setCommandInterpreter(manager.get());
    }
    void TearDown() override { setCommandInterpreter(previous_); }

    // gtest builds a new fixture for each test, so each one starts with a manager of its own.
    // adopt takes over the reference that new created.
    IPtr<GCommandManager> manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    IPlugCommands* plug() { return manager->getPlugCommands(); }

private:
    ICommandInterpreter* previous_ = nullptr;
};

TEST_F(PlugCommands, ManagerAnswersTheInterfaceUnderBothIdentifiers)
{
    IPtr<IPlugCommands> first = queryInterface<IPlugCommands>(static_cast<CmObject*>(manager.get()));
    ASSERT_TRUE(first);
    void* second = nullptr;
    // The raw call hands out a reference with the pointer, which is why it is released by hand
    // below, while the first one is held by an IPtr.
    ASSERT_EQ(manager->queryInterface(IPlugCommands::secondIid().data(), &second), kResultOk);
    EXPECT_EQ(second, first.get());
    static_cast<IPlugCommands*>(second)->release();

    // The factory makes no new object here: it answers with the interface of the process's
    // manager, which is not the fixture's. The reference it hands out still has to be released.
    FUnknown* made = ClassFactory::instance()->createInstance(IPlugCommands::iid().data());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, GCommandManager::instance()->getPlugCommands());
    made->release();
}

TEST_F(PlugCommands, AddedCommandsAreListedWithUnmanagedMenuState)
{
    EXPECT_EQ(plug()->addCommand("Plug", "Do"), kResultOk);
    EXPECT_EQ(plug()->addCommand("", "Do"), kResultFalse);
    GCommand* command = manager->findCommand("Plug", "Do");
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->canDisableMenuItem());
    ASSERT_EQ(plug()->countCategories(), 1);
    const char* text = nullptr;
    ASSERT_EQ(plug()->getCategoryName(0, &text), kResultOk);
    EXPECT_EQ(std::string(text), "Plug");
    // One category exists, so 0 is the last valid index and 1 is already out of range.
    EXPECT_EQ(plug()->getCategoryName(1, &text), kInvalidArgument);
    EXPECT_EQ(plug()->getCategoryName(0, nullptr), kInvalidArgument);
    EXPECT_EQ(plug()->findCategoryIndex("Plug"), 0);
    EXPECT_EQ(plug()->findCategoryIndex("None"), -1);
    EXPECT_EQ(plug()->countCommands(0), 1);
    // Failures are told apart by method: countCommands answers -1 for a bad category index,
    // whereas findCommandIndex answers -1 for an unknown name and kInvalidArgument for a bad
    // category index.
    EXPECT_EQ(plug()->countCommands(3), -1);
    ASSERT_EQ(plug()->getCommandName(0, 0, &text), kResultOk);
    EXPECT_EQ(std::string(text), "Do");
    EXPECT_EQ(plug()->findCommandIndex(0, "Do"), 0);
    EXPECT_EQ(plug()->findCommandIndex(0, "Other"), -1);
    EXPECT_EQ(plug()->findCommandIndex(5, "Do"), kInvalidArgument);

    plug()->addCommand("Plug", "Second");
    const char* firstTitle = nullptr;
    ASSERT_EQ(plug()->getCommandTitle(0, 0, &firstTitle), kResultOk);
    // Copied before the second title is asked for, so that the check does not depend on the first
    // pointer staying valid across the next call.
    const std::string kept = firstTitle;
    const char* secondTitle = nullptr;
    ASSERT_EQ(plug()->getCommandTitle(0, 1, &secondTitle), kResultOk);
    EXPECT_EQ(std::string(secondTitle), "Second");
    EXPECT_EQ(kept, "Do");
    const char16_t* wide = nullptr;
    ASSERT_EQ(plug()->getCommandTitleW(0, 1, &wide), kResultOk);
    EXPECT_EQ(std::u16string(wide), u"Second");

    EXPECT_EQ(plug()->removeCommand("Plug", "Do"), kResultOk);
    EXPECT_EQ(manager->findCommand("Plug", "Do"), nullptr);
}

TEST_F(PlugCommands, HandlersAnswerTheDispatchAndARefusalEndsIt)
{
    PluginHandler refusing(kPlugFailed);
    PluginHandler accepting(kResultOk);
    plug()->addCommand("Plug", "Do");
    ASSERT_EQ(plug()->addCommandHandler(&refusing), kResultOk);
    ASSERT_EQ(plug()->addCommandHandler(&accepting), kResultOk);
    // A query turns the handler's kPlugFailed into kResultFalse, while a run hands the code back
    // unchanged. Handlers are asked in the order they were added, so the refusing one comes first
    // both times.
    EXPECT_EQ(plug()->canExecuteCommand("Plug", "Do"), kResultFalse);
    EXPECT_EQ(plug()->executeCommand("Plug", "Do"), kPlugFailed);
    EXPECT_TRUE(accepting.calls.empty()) << "the refusal ends the dispatch";
    EXPECT_EQ(refusing.calls, (std::vector<std::string>{"can Plug/Do", "run Plug/Do"}));

    EXPECT_EQ(plug()->removeCommandHandler(&refusing), kResultOk);
    EXPECT_EQ(plug()->removeCommandHandler(&refusing), kResultFalse);
    EXPECT_EQ(refusing.count, 1);
    EXPECT_EQ(plug()->executeCommand("Plug", "Do"), kResultOk);
    EXPECT_EQ(plug()->executeCommand("Plug", "Unknown"), kResultOk) << "a temporary command asks the handlers too";
    // The remaining handler answers kResultFalse for a category other than "Plug", and with nobody
    // else to take the command that becomes the result.
    EXPECT_EQ(plug()->executeCommand("Other", "Thing"), kResultFalse);
    EXPECT_EQ(plug()->canExecuteCommand("Plug", "Do"), kResultOk);

    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Plug", "Do"));
    FMessage ask("CanInterpret");
    ask.setObject("Action", request, false);
    EXPECT_TRUE(manager->editorCanInterpret(&ask));
    // The flag changes after the handler was added and canInterpretInEditor does not look at it,
    // so the false answer shows that the manager asks for the editor interface anew on each
    // request.
    accepting.editor = false;
    EXPECT_FALSE(manager->editorCanInterpret(&ask));
    plug()->removeCommandHandler(&accepting);
    EXPECT_EQ(accepting.count, 1);
}

TEST_F(PlugCommands, HandlerAddedTwiceIsRemovedOneWrapperAtATime)
{
    PluginHandler handler(kResultOk);
    plug()->addCommandHandler(&handler);
    plug()->addCommandHandler(&handler);
    // One reference belongs to the test and one to each of the two registrations: 1 + 2 = 3. Each
    // removal takes one registration away, so the third finds none.
    EXPECT_EQ(handler.count, 3);
    EXPECT_EQ(plug()->removeCommandHandler(&handler), kResultOk);
    EXPECT_EQ(plug()->removeCommandHandler(&handler), kResultOk);
    EXPECT_EQ(plug()->removeCommandHandler(&handler), kResultFalse);
    EXPECT_EQ(handler.count, 1);
}

TEST_F(PlugCommands, CommandFromAnotherThreadRunsLaterOnTheGuiThread)
{
    PluginHandler handler(kResultOk);
    plug()->addCommand("Plug", "Do");
    plug()->addCommandHandler(&handler);
    // Starts as a failure, so that kResultOk below can only come from the call in the thread. It
    // is read after join, which makes the thread's write visible here.
    tresult fromThread = kResultFalse;
    std::thread other([&] { fromThread = plug()->executeCommand("Plug", "Do"); });
    other.join();
    EXPECT_EQ(fromThread, kResultOk);
    // The call has answered kResultOk although the handler has not run yet: the result tells that
    // the request was taken, not how the command ended. The run comes with the delivery on the
    // test's thread.
    EXPECT_TRUE(handler.calls.empty());
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"run Plug/Do"}));
    plug()->removeCommandHandler(&handler);
}

TEST_F(PlugCommands, CommandRemovedBeforeItsPostedRunArrivesIsStillSafe)
{
    PluginHandler handler(kResultOk);
    plug()->addCommand("Plug", "Gone");
    plug()->addCommandHandler(&handler);
    std::thread other([&] { plug()->executeCommand("Plug", "Gone"); });
    other.join();
    // The request is already posted when the command leaves the table. The delivery must not
    // depend on the table still holding it, and the handler gets the run under the old name.
    plug()->removeCommand("Plug", "Gone");
    ASSERT_EQ(manager->findCommand("Plug", "Gone"), nullptr);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"run Plug/Gone"}));
    plug()->removeCommandHandler(&handler);
}

TEST_F(PlugCommands, CommandFromAnotherThreadIsLookedUpOnTheGuiThreadWhenItRuns)
{
    PluginHandler handler(kResultOk);
    plug()->addCommandHandler(&handler);
    // No command is registered under Plug/Later when the thread asks.
    std::thread other([&] { plug()->executeCommand("Plug", "Later"); });
    other.join();
    // Registered on the GUI thread after the request: under its alias category "Plug" it names
    // the command "Real/Later", which the run finds.
    ASSERT_NE(manager->addCommand("Real", "Later", ConstString(), UKeyCode(), "Plug"), nullptr);
    EXPECT_TRUE(handler.calls.empty());
    FMessenger::instance()->deliverPostedMessages();
    // The handler sees the command's real category, not the alias. It answers kResultFalse for
    // "Real", but its log is written first, so the entry is there.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"run Real/Later"}));
    plug()->removeCommandHandler(&handler);
}

// Runs a command when the controller's idle pass reaches it.
class IdleRunner : public CmObject
{
public:
    explicit IdleRunner(GCommand* command) : command_(command) {}
    int64_t notify(FMessage* message) override
    {
        // The flag is set before the command is executed, so a further idle message, even one
        // arriving during execute, does not run it again.
        if (message->isId("Idle") && !ran) {
            ran = true;
            answer = command_->execute(0);
        }
        return 0;
    }
    bool ran = false;
    int32_t answer = 0;

private:
    // Not owned: the command has to stay in the manager for as long as the runner can be notified.
    GCommand* command_;
};

TEST_F(PlugCommands, CommandRunDuringTheIdlePassWaitsForALaterDelivery)
{
    PluginHandler handler(kResultOk);
    plug()->addCommand("Plug", "Idle");
    plug()->addCommandHandler(&handler);
    IPtr<IdleRunner> runner = IPtr<IdleRunner>::adopt(new IdleRunner(manager->findCommand("Plug", "Idle")));
    controller().addIdleClient(runner);
    controller().idle(false);
    controller().removeIdleClient(runner);
    ASSERT_TRUE(runner->ran);
    EXPECT_EQ(runner->answer, 1) << "answered at once";
    EXPECT_TRUE(handler.calls.empty()) << "nothing ran inside the idle pass";
    // The test does not fix which delivery brings the run: it stops at the first log entry and
    // gives up after three passes, in which case the comparison below fails.
    for (int pass = 0; pass < 3 && handler.calls.empty(); ++pass)
        FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"run Plug/Idle"}));
    plug()->removeCommandHandler(&handler);
}

TEST_F(PlugCommands, LastCommandIsTheOneThatRanLast)
{
    const char* category = nullptr;
    const char* name = nullptr;
    // Both out pointers are required, so a null one is refused even though the other is valid.
    EXPECT_EQ(plug()->getLastCommand(nullptr, &name), kInvalidArgument);
    plug()->addCommand("Plug", "Last");
    // The test registers no handler and ignores the result; the command counts as the last one all
    // the same.
    plug()->executeCommand("Plug", "Last");
    ASSERT_EQ(plug()->getLastCommand(&category, &name), kResultOk);
    EXPECT_EQ(std::string(category), "Plug");
    EXPECT_EQ(std::string(name), "Last");
}

} // namespace
} // namespace vorn
