// Every command registered with the command manager, run as a menu pick runs it (the command's
// own enabled query, then its execution through the global interpreter), in each state the
// program can be in when the user picks it: no project open, an empty project, a project with an
// edit to undo, and a modal dialog in front. No command may crash; one shown as disabled changes
// nothing when run anyway; a command that changed nothing puts nothing in the undo history; and
// Undo after a command that recorded an edit gives back the project as it was.
#include "psequencerapplication.h"

#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "graphed/gdocument.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/os/oswindow.h"
#include "gui/shell/ualertbox.h"
#include "gui/workspace/uwindowmanager.h"
#include "project/parrange.h"
#include "tests/commandsweeptesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using commandsweep::Command;
using commandsweep::CommandSweepTest;
using dialogtest::ScriptedDisplay;

// What a command can change of the program's projects.
struct Snapshot
{
    std::vector<GDocument*> documents;
    GDocument* active = nullptr;
    bool modified = false;
    GAction* undo = nullptr;
    GAction* redo = nullptr;
    actiontest::Document cells{};

    bool operator==(const Snapshot& other) const
    {
        return documents == other.documents && active == other.active && modified == other.modified &&
               undo == other.undo && redo == other.redo && cells == other.cells;
    }
};

class ProgramCommands : public CommandSweepTest
{
protected:
    void TearDown() override
    {
        display().steps.clear();
        closeProjectsAndWindows();
        controller_->idle(false);
    }

    // The open projects, the active one and its undo history.
    Snapshot snapshot()
    {
        Snapshot taken;
        taken.documents = application->getDocuments();
        taken.active = application->getActiveDocument();
        if (taken.active)
            taken.modified = taken.active->isModified();
        if (GActionProcessor* history = application->getCurrentProcessor()) {
            taken.undo = history->getUndoAction();
            taken.redo = history->getRedoAction();
        }
        taken.cells = cells;
        return taken;
    }
    // An agreed Quit leaves the controller quitting for the rest of the process: its own tests
    // run it.
    static std::vector<Command> registeredCommands()
    {
        return CommandSweepTest::registeredCommands(
            [](const std::string& category, const std::string& name) { return category == "File" && name == "Quit"; });
    }

    actiontest::Document cells{};
};

TEST_F(ProgramCommands, EveryCommandInEveryProjectStateChangesNothingWhenDisabledAndUndoesWhatItRecorded)
{
    const std::vector<Command> commands = registeredCommands();
    ASSERT_GT(commands.size(), 20u);
    int32_t enabledCount = 0;
    int32_t disabledCount = 0;
    auto check = [&](const char* state, const Command& command) {
        GCommand* registered = GCommandManager::instance()->findCommand(command.category.c_str(), command.name.c_str());
        ASSERT_NE(registered, nullptr);
        const std::string what = std::string(state) + ": \"" + command.category + "/" + command.name + "\"";
        const Snapshot before = snapshot();
        const bool enabled = registered->canExecute();
        ++(enabled ? enabledCount : disabledCount);
        EXPECT_EQ(snapshot(), before) << what << ": asking whether it may run changed the project";
        closeModalsAsTheyOpen(4);
        const int32_t done = registered->execute();
        display().steps.clear();
        const Snapshot after = snapshot();
        if (!enabled) {
            EXPECT_LE(done, 0) << what << " is disabled but reported done";
            EXPECT_EQ(after, before) << what << " is disabled but changed the project";
            return;
        }
        if (after.active == before.active && after.cells == before.cells && after.modified == before.modified) {
            EXPECT_EQ(after.undo, before.undo) << what << " changed nothing but put an edit in the undo history";
        }
        // Undo and Redo move the history's own actions; any other new action there is a recorded edit.
        const bool recorded = after.undo && after.undo != before.undo && after.undo != before.redo;
        if (recorded && after.active == before.active) {
            GActionProcessor* history = application->getCurrentProcessor();
            ASSERT_NE(history, nullptr);
            EXPECT_TRUE(history->undo()) << what;
            const Snapshot undone = snapshot();
            EXPECT_EQ(undone.cells, before.cells) << what << ": Undo did not give the project back";
            EXPECT_EQ(undone.undo, before.undo) << what << ": Undo did not give the history back";
        }
    };
    const struct
    {
        const char* name;
        std::function<void()> enter;
    } states[] = {
        {"no project", [] {}},
        {"empty project", [this] { newProject(); }},
        {"project with an edit",
         [this] {
             PArrangement* project = newProject();
             GActionProcessor* history = project->getRoot()->getActionProcessor();
             IPtr<GAction> edit = IPtr<GAction>::adopt(actiontest::newCellAction(cells, 0, 7));
             ASSERT_TRUE(history->performAction(edit, u"Set"));
         }},
    };
    // With a modal dialog in front the commands go to it alone: none touches the projects.
    for (const Command& command : commands) {
        TearDown();
        newProject();
        const Snapshot before = snapshot();
        bool ran = false;
        then([&] {
            ran = true;
            UWindow* alert = ScriptedDisplay::frontModal();
            ASSERT_NE(alert, nullptr);
            GCommand* registered =
                GCommandManager::instance()->findCommand(command.category.c_str(), command.name.c_str());
            registered->canExecute();
            registered->execute();
            EXPECT_EQ(snapshot(), before) << "modal dialog: \"" << command.category << "/" << command.name
                                          << "\" reached the project behind the dialog";
            EXPECT_EQ(ScriptedDisplay::frontModal(), alert) << command.name;
            display().injectCloseRequest(*alert->getNativeWindow());
        });
        showAlert(u"A dialog in front", u"OK");
        EXPECT_TRUE(ran) << command.name;
    }
    for (const auto& state : states)
        for (const Command& command : commands) {
            TearDown();
            cells = {};
            state.enter();
            check(state.name, command);
        }
    EXPECT_GT(enabledCount, 0);
    EXPECT_GT(disabledCount, 0) << "some commands are disabled without a project";
}

} // namespace
} // namespace vorn
