// Tests of the command table and its dispatch: registration from tables, default keys, alias
// categories, running commands through windows, handlers and the application, the enabled
// flag, the last executed command, and key presses running their commands.
#include "gui/menus/gcommand.h"

#include "collect/fmessage.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/uapplication.h"
#include "gui/menus/gkeycommand.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using desktoptest::TestWindow;

// Copies the string into a `String` to get its 8-bit text, so that the checks compare
// `std::string` values and print them readably when they fail.
std::string text(const ConstString& s) { return String(s).text8(); }

// Answers the requests of one category with a set answer and logs what it saw.
class Interpreter : public CmObject
{
public:
    // The log is kept by reference and must outlive the interpreter. The tests share one log
    // between several receivers, which is what makes the order of their answers visible.
    Interpreter(std::string name, std::vector<std::string>& log, const char* category, int64_t answer = 1)
        : name_(std::move(name)), log_(log), category_(category), answer_(answer)
    {
    }
    // Logs a request before deciding on it, so a refused request still leaves a line. A message
    // without a `GAction` under "Action" gets 0 and leaves none.
    int64_t notify(FMessage* message) override
    {
        // The cast is unchecked; the `isTypeOf` test that follows has to pass before the pointer
        // is used as an action.
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action || !action->isTypeOf("GAction"))
            return 0;
        // Answered before the logging step, so being asked for a claim never shows up in the log.
        if (message->isId("EditorCanInterpret"))
            return claimsEditor ? 1 : 0;
        log_.push_back(name_ + " " + message->getId().text8() + " " + text(action->getName()));
        // Only an "Interpret" message updates these two fields. A "CanInterpret" query in between
        // leaves the values of the last run in place.
        if (message->isId("Interpret")) {
            lastKey = action->getKeyCommand();
            lastTitle = text(action->getTitle());
        }
        // Zero means "not mine" and lets the dispatch go on to the next receiver; the set answer
        // is given for the one matching category.
        return text(action->getCategory()) == category_ ? answer_ : 0;
    }
    bool claimsEditor = false;
    int32_t lastKey = 0;
    std::string lastTitle;

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::string category_;
    int64_t answer_;
};

// Stands at the end of the dispatch chain: it logs each action that reaches it and accepts those
// of the category "App". Tests create it with `new` and release it themselves.
class LoggingApplication : public UApplication
{
public:
    explicit LoggingApplication(std::vector<std::string>& log) : log_(log) {}
    int64_t notify(FMessage* message) override
    {
        if (auto* action = static_cast<GAction*>(message->getObject("Action")); action && action->isTypeOf("GAction")) {
            log_.push_back("application " + std::string(message->getId().text8()) + " " + text(action->getName()));
            return text(action->getCategory()) == "App" ? 1 : 0;
        }
        return 0;
    }

private:
    std::vector<std::string>& log_;
};

// A fresh manager installed as the command interpreter for one test, on a fresh desktop.
class CommandManagerTest : public desktoptest::DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The global manager installs itself when it is made: made first, it cannot replace
        // the test's.
        GCommandManager::instance();
        // Kept so that `TearDown` can put it back. The interpreter is global state, and a later
        // test would otherwise find this test's manager installed.
        previous_ = getCommandInterpreter();
        setCommandInterpreter(manager.get());
    }
    void TearDown() override
    {
        // Must come before the fixture is destroyed: the interpreter was set from a raw pointer,
        // and the manager goes away with the fixture's members after `TearDown`.
        setCommandInterpreter(previous_);
        DesktopTest::TearDown();
    }

    // Built with the fixture, so it exists before `SetUp` installs it. `adopt` takes over the
    // reference that `new` created.
    IPtr<GCommandManager> manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    std::vector<std::string> log;

private:
    ICommandInterpreter* previous_ = nullptr;
};

// Covers each kind of row: one with a key, one without a category, one with an empty name, a
// repeat that brings a second key, one with its own title, and one with an alias category.
TEST_F(CommandManagerTest, TablesRegisterRowsAndSkipEmptyOnes)
{
    const GCommandDefinition table[] = {
        {"Edit", "Delete", 0, 22, 0, nullptr, nullptr},
        {nullptr, "Reserved", 0, 0, 0, nullptr, nullptr},
        {"Edit", "", 0, 0, 0, nullptr, nullptr},
        {"Edit", "Delete", 0, UKeyType::kBackspace, 0, nullptr, nullptr},
        {"Edit", "Move to Front", 0, 0, 0, "Move to Front (Uncover)", nullptr},
        {"Quantize Category", "Quantize", 'Q', 0, 0, nullptr, "MIDI"},
    };
    // The count covers the skipped rows too. A row without a category is passed over and does not
    // end the table, since the rows after it are still registered.
    manager->addCommands(table, 6);
    GCommand* remove = manager->findCommand("Edit", "Delete");
    ASSERT_NE(remove, nullptr);
    // Rows one and four name the same command, so they give one command with two default keys, 22
    // and `kBackspace`.
    EXPECT_EQ(remove->countDefaultKeys(), 2);
    EXPECT_EQ(manager->getKeys("Edit", "Delete").size(), 2u);
    // A null category is not filled in from the row before it, so "Reserved" does not land in
    // "Edit".
    EXPECT_EQ(manager->findCommand("Edit", "Reserved"), nullptr);
    ASSERT_NE(manager->findCommand("Edit", "Move to Front"), nullptr);
    EXPECT_EQ(text(manager->findCommand("Edit", "Move to Front")->getTitle()), "Move to Front (Uncover)");
    // Without a title in the table, the command's name serves as its title.
    EXPECT_EQ(text(remove->getTitle()), "Delete");

    GCommand* quantize = manager->findCommand("Quantize Category", "Quantize");
    ASSERT_NE(quantize, nullptr);
    // `resolveCommand` follows the alias to the real command, while `findCommand` looks at real
    // categories alone and finds nothing under "MIDI".
    EXPECT_EQ(manager->resolveCommand("MIDI", "Quantize"), quantize);
    EXPECT_EQ(manager->findCommand("MIDI", "Quantize"), nullptr);
    String real;
    ASSERT_TRUE(manager->findAliasTarget("MIDI", "Quantize", real));
    EXPECT_EQ(std::string(real.text8()), "Quantize Category");
    // The alias is also the category under which the command is stored; the stored tree lists it
    // as "MIDI".
    EXPECT_EQ(text(quantize->getStorageCategory()), "MIDI");
    ASSERT_NE(manager->findAliasCategory("MIDI"), nullptr);
    EXPECT_NE(manager->findAliasCategory("MIDI")->findCommand("Quantize"), quantize);
    // "Edit" and "Quantize Category" make two; the alias category is not counted.
    EXPECT_EQ(manager->countCategories(), 2);
}

// A default key that another command already holds is refused at registration. The second command
// is still created, but the key is not even recorded among its defaults.
TEST_F(CommandManagerTest, KeyHeldByAnotherCommandStaysWithTheFirst)
{
    const UKeyCode key(u'k', 0, UModifier::kCtrl);
    GCommand* first = manager->addCommand("A", "First", ConstString(), key);
    GCommand* second = manager->addCommand("A", "Second", ConstString(), UKeyCode(u'K', 0, UModifier::kCtrl));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->countDefaultKeys(), 1);
    EXPECT_EQ(second->countDefaultKeys(), 0);
    EXPECT_TRUE(manager->getKeys("A", "Second").empty());
    // Searching with the capital letter finds the key registered as a small one, and the
    // assignment keeps the character it was given.
    GKeyCommand* holder = manager->findKeyCommand(UKeyCode(u'K', 0, UModifier::kCtrl));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(text(holder->getName()), "First");
    EXPECT_EQ(holder->getKey().character, u'k');

    // Two commands with the same default key: a reset gives it to the first again.
    manager->unassignKeys("A", "First");
    ASSERT_TRUE(manager->assignKey("A", "Second", key));
    // Adding the key to both commands directly creates the conflict that registration would have
    // prevented.
    first->addDefaultKey(key);
    second->addDefaultKey(key);
    manager->resetKeyCommands();
    EXPECT_EQ(text(manager->findKeyCommand(key)->getName()), "First");
    // The reset drops the assignment of "Second" and gives the key out once, so one key command is
    // left, not two.
    EXPECT_EQ(manager->countKeyCommands(), 1);
}

// Registering the same rows again has to be harmless: the two keys of "Save" stay two and do not
// become four, both among the defaults and in the assignments.
TEST_F(CommandManagerTest, ATableRegisteredTwiceKeepsOneCopyOfEachDefaultKey)
{
    const GCommandDefinition rows[] = {{"A", "Save", 's', 0, uint8_t(UModifier::kCtrl), nullptr, nullptr},
                                       {"A", "Save", 0, UKeyType::kEnd, 0, nullptr, nullptr}};
    manager->addCommands(rows, 2);
    manager->addCommands(rows, 2);
    GCommand* save = manager->findCommand("A", "Save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->countDefaultKeys(), 2);
    EXPECT_EQ(manager->getKeys("A", "Save").size(), 2u);
}

// While registration is closed, commands, categories, keys and whole tables are refused without
// leaving a partial entry; the category count stays 0.
TEST_F(CommandManagerTest, RegistrationClosedAddsNothing)
{
    manager->setRegistrationClosed(true);
    EXPECT_EQ(manager->addCommand("A", "B", ConstString(), UKeyCode()), nullptr);
    EXPECT_FALSE(manager->addCategory("A"));
    EXPECT_FALSE(manager->assignKey("A", "B", UKeyCode(u'x', 0, 0)));
    const GCommandDefinition row[] = {{"A", "C", 0, 0, 0, nullptr, nullptr}};
    manager->addCommands(row, 1);
    EXPECT_EQ(manager->countCategories(), 0);
    manager->setRegistrationClosed(false);
    // The same call that returned null above works once registration is open again, so the flag
    // was the reason for the refusal.
    EXPECT_NE(manager->addCommand("A", "B", ConstString(), UKeyCode()), nullptr);
}

TEST_F(CommandManagerTest, DispatchAsksPopupPanelDocumentHandlersThenTheApplication)
{
    LoggingApplication* application = new LoggingApplication(log);
    TestWindow* document = openWindow(0, 0);
    TestWindow* panel = openWindow(100, 1);
    TestWindow* popup = openWindow(200, 3);
    Interpreter handler("handler", log, "Handled");
    manager->addCommandHandler(&handler);
    // The second registration of the same handler is deliberate. The log below holds one line from
    // it, so a handler is not asked twice.
    manager->addCommandHandler(&handler);
    GCommand* command = manager->addCommand("App", "Go", ConstString(), UKeyCode());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->execute(), 1);
    // The handler logs the request but returns 0 for "App", so the request goes on to the
    // application, whose 1 becomes the result of `execute`.
    EXPECT_EQ(log, (std::vector<std::string>{"handler Interpret Go", "application Interpret Go"}));
    EXPECT_EQ(popup->messages, (std::vector<std::string>{"Interpret"}));
    EXPECT_EQ(panel->messages, (std::vector<std::string>{"Interpret"}));
    EXPECT_EQ(document->messages, (std::vector<std::string>{"Interpret"}));

    log.clear();
    GCommand* handled = manager->addCommand("Handled", "Go", ConstString(), UKeyCode());
    EXPECT_EQ(handled->execute(), 1);
    // The handler's answer of 1 ends the dispatch, so the application gets no request and logs
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"handler Interpret Go"}));

    log.clear();
    GCommand* nobody = manager->addCommand("Nobody", "Go", ConstString(), UKeyCode());
    // When each receiver returns 0, `execute` returns 0 as well, and `canExecute` reports false
    // for the same reason.
    EXPECT_EQ(nobody->execute(), 0);
    EXPECT_FALSE(nobody->canExecute());
    // The handler lives on the stack of this test while the manager belongs to the fixture and
    // outlives it, so it has to be taken out before the test returns.
    manager->removeCommandHandler(&handler);
    closeAndRelease({document, panel, popup});
    application->release();
}

// The handler and the application would both accept "App", so a result of 0 with an empty log
// shows that neither was asked while the dialog was open.
TEST_F(CommandManagerTest, ModalDialogAloneAnswersWhileOpen)
{
    LoggingApplication* application = new LoggingApplication(log);
    TestWindow* modal = openWindow(0, 2);
    Interpreter handler("handler", log, "App");
    manager->addCommandHandler(&handler);
    GCommand* command = manager->addCommand("App", "Go", ConstString(), UKeyCode());
    EXPECT_EQ(command->execute(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(modal->messages, (std::vector<std::string>{"Interpret"}));
    manager->removeCommandHandler(&handler);
    closeAndRelease({modal});
    // With the dialog closed and the handler removed, the same command reaches the application,
    // which accepts it.
    EXPECT_EQ(command->execute(), 1);
    application->release();
}

TEST_F(CommandManagerTest, ExecuteCarriesTitleAndKeyAndTheDisabledFlagRefuses)
{
    Interpreter handler("handler", log, "Edit");
    manager->addCommandHandler(&handler);
    GCommand* command = manager->addCommand("Edit", "Crop", ConstString("Crop Range"), UKeyCode());
    // The key passed to `execute` travels with the action unchanged, and the title is the one
    // given at registration, not the name "Crop".
    EXPECT_EQ(command->execute(0x04000063), 1);
    EXPECT_EQ(handler.lastKey, 0x04000063);
    EXPECT_EQ(handler.lastTitle, "Crop Range");

    command->setEnabled(false);
    EXPECT_FALSE(command->isEnabled());
    log.clear();
    // A disabled command returns -1, which differs from the 0 of a command nobody answered, and no
    // receiver is asked.
    EXPECT_EQ(command->execute(), -1);
    EXPECT_TRUE(log.empty());
    // `canExecute` does not look at the enabled flag: it still asks the receivers, and the handler
    // accepts "Edit".
    EXPECT_TRUE(command->canExecute());
    EXPECT_EQ(text(GCommand::lastExecutedCommand().getName()), "Crop");

    GCommand* undo = manager->addCommand("Edit", "Undo", ConstString(), UKeyCode());
    // "Undo" cannot be disabled: the call is ignored and the command stays enabled.
    undo->setEnabled(false);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(undo->canDisableMenuItem());
    manager->removeCommandHandler(&handler);
}

TEST_F(CommandManagerTest, FileCommandsAndKeyCommandsDoNotBecomeTheLastCommand)
{
    GCommand* marker = manager->addCommand("Marker", "Set", ConstString(), UKeyCode());
    // No handler is registered in this test, yet the command counts as the last one executed.
    // Being recorded does not depend on an answer.
    marker->execute();
    manager->addCommand("File", "Save", ConstString(), UKeyCode())->execute();
    // Both later commands run after the marker, so either of them would show up below if it were
    // recorded.
    manager->addCommand("Options", "Key Commands", ConstString(), UKeyCode())->execute();
    EXPECT_EQ(text(GCommand::lastExecutedCommand().getCategory()), "Marker");
    EXPECT_EQ(text(GCommand::lastExecutedCommand().getName()), "Set");
}

TEST_F(CommandManagerTest, MenuMessagesCarryTheKeyAndTheMenuItem)
{
    Interpreter handler("handler", log, "Edit");
    manager->addCommandHandler(&handler);
    GCommand* command = manager->addCommand("Edit", "Copy", ConstString(), UKeyCode());
    FMessage select("MenuSelect");
    // The "Key" value of the menu message reaches the handler as the key of the action, as if it
    // had been passed to `execute`.
    select.setInt("Key", 42);
    EXPECT_EQ(command->notify(&select), 1);
    EXPECT_EQ(handler.lastKey, 42);
    FMessage can("MenuCanSelect");
    EXPECT_EQ(command->notify(&can), 1);
    GCommand* other = manager->addCommand("Other", "Copy", ConstString(), UKeyCode());
    // The handler refuses the category "Other", and the command turns that into -1 for the menu
    // rather than 0.
    EXPECT_EQ(other->notify(&can), -1);
    manager->removeCommandHandler(&handler);
}

// Editors are asked in the order of registration whether they claim the request. The first
// refuses, the second claims it and gets "CanInterpret", and the third is left out although it
// would claim too.
TEST_F(CommandManagerTest, EditorCanInterpretGoesToTheFirstEditorThatClaims)
{
    Interpreter first("first", log, "Edit");
    Interpreter second("second", log, "Edit");
    Interpreter third("third", log, "Edit");
    second.claimsEditor = true;
    third.claimsEditor = true;
    manager->addCommandHandler(&first);
    manager->addCommandHandler(&second);
    manager->addCommandHandler(&third);
    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Edit", "Cut"));
    FMessage ask("CanInterpret");
    // The last argument is false because `request` keeps its own reference; the message must not
    // release the action.
    ask.setObject("Action", request, false);
    EXPECT_TRUE(manager->editorCanInterpret(&ask));
    EXPECT_EQ(log, (std::vector<std::string>{"second CanInterpret Cut"}));
    FMessage empty("CanInterpret");
    // Without an action in the message there is nothing to ask about, and the result is false.
    EXPECT_FALSE(manager->editorCanInterpret(&empty));
    manager->removeCommandHandler(&first);
    manager->removeCommandHandler(&second);
    manager->removeCommandHandler(&third);
}

// A command can listen to a value like a button's: a sender that is not a value and a value of
// zero are ignored, and a nonzero value executes the command.
TEST_F(CommandManagerTest, ValueTurningNonzeroRunsTheCommand)
{
    Interpreter handler("handler", log, "Edit");
    manager->addCommandHandler(&handler);
    GCommand* command = manager->addCommand("Edit", "Paste", ConstString(), UKeyCode());
    IPtr<CmObject> notAValue = IPtr<CmObject>::adopt(new CmObject());
    command->onChanged(notAValue, kMsgChanged);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    command->onChanged(value, kMsgChanged);
    EXPECT_TRUE(log.empty());
    value->setInt(1);
    command->onChanged(value, kMsgChanged);
    EXPECT_EQ(log, (std::vector<std::string>{"handler Interpret Paste"}));
    manager->removeCommandHandler(&handler);
}

TEST_F(CommandManagerTest, RemoveCommandTakesItsKeysAlong)
{
    manager->addCommand("A", "Gone", ConstString(), UKeyCode(u'g', 0, 0));
    ASSERT_TRUE(manager->hasKeyCommand("A", "Gone"));
    manager->removeCommand("A", "Gone");
    EXPECT_EQ(manager->findCommand("A", "Gone"), nullptr);
    EXPECT_FALSE(manager->hasKeyCommand("A", "Gone"));
    // Removing from a known category with an unknown name, or from an unknown category, has to
    // pass without effect.
    manager->removeCommand("A", "Unknown");
    manager->removeCommand("Unknown", "Gone");
    manager->addCommand("A", "Old", ConstString(), UKeyCode(u'o', 0, 0));
    // Renaming moves the key assignments to the new name, so the key "o" keeps working and nothing
    // stays under "Old".
    manager->renameCommand("A", "Old", "New");
    EXPECT_NE(manager->findCommand("A", "New"), nullptr);
    EXPECT_TRUE(manager->hasKeyCommand("A", "New"));
    EXPECT_FALSE(manager->hasKeyCommand("A", "Old"));
    manager->removeAllCommands();
    EXPECT_EQ(manager->countCategories(), 0);
    EXPECT_EQ(manager->countKeyCommands(), 0);
}

// A pending key is stronger than a default key. "Default" already holds "p", but registering
// "Late" moves the key to it, where a mere default would have stayed with the first command.
TEST_F(CommandManagerTest, PendingKeysAreTakenOverAtRegistration)
{
    manager->addCommand("A", "Default", ConstString(), UKeyCode(u'p', 0, 0));
    manager->addPendingKey(new GKeyCommand("Plug", "Late", UKeyCode(u'p', 0, 0)));
    manager->addPendingKey(new GKeyCommand("Plug", "Other", UKeyCode(u'q', 0, 0)));
    std::vector<GKeyCommand*> pending;
    EXPECT_TRUE(manager->takePendingKeys("Plug", "Late", pending));
    EXPECT_EQ(pending.size(), 1u);
    manager->addCommand("Plug", "Late", ConstString(), UKeyCode());
    // Two keys were waiting; "Late" received its own, and the one for "Other" still waits for its
    // command.
    EXPECT_EQ(manager->countPendingKeys(), 1);
    EXPECT_EQ(text(manager->findKeyCommand(UKeyCode(u'p', 0, 0))->getName()), "Late");
    EXPECT_FALSE(manager->hasKeyCommand("A", "Default"));
}

// One assignment, one key press, and whether the press should find the assignment.
struct KeyCase
{
    UKeyCode assigned;
    UKeyCode pressed;
    bool same;
};

// Letters match in either case and also by key type: 'S' lies 35 above '0', so `kCharacterKey` +
// 35 is the S key. Shift makes a difference for a letter but not for '+', and Ctrl is never taken
// for Alt.
TEST_F(CommandManagerTest, KeysMatchByTheirNormalForm)
{
    const KeyCase cases[] = {
        {UKeyCode(u's', 0, 0), UKeyCode(u'S', 0, 0), true},
        {UKeyCode(u's', 0, 0), UKeyCode(0, UKeyType::kCharacterKey + (u'S' - u'0'), 0), true},
        {UKeyCode(u's', 0, 0), UKeyCode(u's', 0, UModifier::kShift), false},
        {UKeyCode(u'+', 0, 0), UKeyCode(u'+', 0, UModifier::kShift), true},
        {UKeyCode(u'x', 0, UModifier::kCtrl), UKeyCode(u'x', 0, UModifier::kAlt), false},
    };
    for (const KeyCase& c : cases) {
        // Several cases use the key "s", so each gets its own manager; an assignment left from an
        // earlier case would match or block the next one.
        IPtr<GCommandManager> fresh = IPtr<GCommandManager>::adopt(new GCommandManager());
        ASSERT_TRUE(fresh->assignKey("A", "B", c.assigned));
        EXPECT_EQ(fresh->findKeyCommand(c.pressed) != nullptr, c.same)
            << int(c.assigned.character) << " against " << int(c.pressed.character) << "/" << int(c.pressed.modifiers);
    }
}

TEST_F(CommandManagerTest, PerformKeyRunsTheAssignedCommand)
{
    Interpreter handler("handler", log, "Edit");
    manager->addCommandHandler(&handler);
    manager->addCommand("Edit", "Split", ConstString(), UKeyCode(u'x', 0, UModifier::kAlt));
    const UKeyCode pressed(u'X', 0, UModifier::kAlt);
    EXPECT_TRUE(manager->performKey(pressed));
    EXPECT_EQ(log, (std::vector<std::string>{"handler Interpret Split"}));
    // The handler receives the packed form of the key that was pressed, with the capital "X",
    // although the assignment was made with "x".
    EXPECT_EQ(uint32_t(handler.lastKey), pressed.pack());

    // A modifier key by itself can be assigned, but pressing it runs nothing even then.
    for (uint8_t alone : {UKeyType::kShiftKey, UKeyType::kControlKey, UKeyType::kAltKey}) {
        ASSERT_TRUE(manager->assignKey("Edit", "Split", UKeyCode(0, alone, 0)));
        EXPECT_FALSE(manager->performKey(UKeyCode(0, alone, 0)));
    }
    EXPECT_FALSE(manager->performKey(UKeyCode(u'z', 0, 0)));

    // An assignment may name a command that does not exist. The press counts as handled, returning
    // true, although no command runs and the log stays empty.
    ASSERT_TRUE(manager->assignKey("Gone", "Command", UKeyCode(u'g', 0, 0)));
    log.clear();
    EXPECT_TRUE(manager->performKey(UKeyCode(u'g', 0, 0)));
    EXPECT_TRUE(log.empty());

    manager->addCommand("Nobody", "Plain", ConstString(), UKeyCode(u'n', 0, 0));
    manager->addCommand("Nobody", "WithAlt", ConstString(), UKeyCode(u'n', 0, UModifier::kAlt));
    // Both commands go unanswered, but the result depends on the modifier: the plain key is
    // reported as not handled, the one with Alt as handled.
    EXPECT_FALSE(manager->performKey(UKeyCode(u'n', 0, 0)));
    EXPECT_TRUE(manager->performKey(UKeyCode(u'n', 0, UModifier::kAlt)));
    manager->removeCommandHandler(&handler);
}

TEST_F(CommandManagerTest, DescribeKeysListsTheAssignments)
{
    manager->addCommand("Edit", "Two", ConstString(), UKeyCode(0, UKeyType::kF1, 0));
    manager->addCommand("Edit", "Two", ConstString(), UKeyCode(u'y', 0, UModifier::kCtrl));
    // The text already in the string is kept and the key list is appended in parentheses, in the
    // order of assignment, with letters shown as capitals.
    String out("Two ");
    ASSERT_TRUE(manager->describeKeys("Edit", "Two", out));
    EXPECT_EQ(std::string(out.text8()), "Two (F1, Ctrl+Y)");
    String none;
    // A command without keys gives false and leaves the string as it was.
    EXPECT_FALSE(manager->describeKeys("Edit", "None", none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(CommandManagerTest, PostedRequestRunsWhenTheManagerGetsIt)
{
    Interpreter handler("handler", log, "Edit");
    manager->addCommandHandler(&handler);
    auto* request = new GAction("Edit", "Later");
    FMessage perform("PerformAction");
    // Here the message takes over the reference, as the last argument is true, so the test does
    // not release the request.
    perform.setObject("Action", request, true);
    EXPECT_EQ(manager->notify(&perform), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"handler Interpret Later"}));
    FMessage other("Unrelated");
    // A message the manager does not know returns 0 and runs nothing.
    EXPECT_EQ(manager->notify(&other), 0);
    manager->removeCommandHandler(&handler);
}

} // namespace
} // namespace vorn
