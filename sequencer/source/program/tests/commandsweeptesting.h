// The fixture of the tests that run every command the program registers: the program with its
// window manager, the listing of the commands, a new project, the closing of the modal windows a
// command opens, and of the projects and windows a command left.
#pragma once

#include "psequencerapplication.h"

#include "graphed/gapp.h"
#include "graphed/gdocument.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gcommand.h"
#include "gui/os/oswindow.h"
#include "gui/workspace/uwindowmanager.h"
#include "project/parrange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::commandsweep {

struct Command
{
    std::string category;
    std::string name;
};

class CommandSweepTest : public dialogtest::DialogTest
{
protected:
    // An initialised window manager would give the window menus of later tests a Workspaces
    // submenu.
    ~CommandSweepTest() override { UWindowManager::releaseInstance(); }
    void SetUp() override
    {
        GApplication::registerCommands();
        UWindowManager::instance().initialize();
    }

    // Every registered command but those the test leaves to their own tests.
    static std::vector<Command> registeredCommands(
        const std::function<bool(const std::string& category, const std::string& name)>& leftOut)
    {
        std::vector<Command> commands;
        GCommandManager* manager = GCommandManager::instance();
        for (int32_t c = 0; c < manager->countCategories(); ++c) {
            GCommandCategory* category = manager->getCategory(c);
            for (int32_t i = 0; i < category->countCommands(); ++i) {
                GCommand* command = category->getCommand(i);
                const std::string categoryName = command->getCategory().text8();
                const std::string name = command->getName().text8();
                if (!leftOut(categoryName, name))
                    commands.push_back({categoryName, name});
            }
        }
        return commands;
    }
    // A new project, the active one; the application holds it.
    PArrangement* newProject()
    {
        IPtr<GDocument> document = IPtr<GDocument>::adopt(application->newDocument(nullptr));
        EXPECT_TRUE(document && document->isTypeOf("PArrangement"));
        return static_cast<PArrangement*>(document.get());
    }
    // Every modal window the command opens is closed through its close box, as a user who
    // changes their mind closes it, at whichever of the idle turns given it opens.
    void closeModalsAsTheyOpen(int32_t turnsLeft)
    {
        if (turnsLeft <= 0)
            return;
        then([this, turnsLeft] {
            if (UWindow* window = dialogtest::ScriptedDisplay::frontModal())
                display().injectCloseRequest(*window->getNativeWindow());
            closeModalsAsTheyOpen(turnsLeft - 1);
        });
    }
    // The projects are discarded, and the windows the commands left open (an Edit History, say)
    // close while the display lives.
    void closeProjectsAndWindows()
    {
        for (GDocument* document : std::vector<GDocument*>(application->getDocuments())) {
            IPtr<GDocument> keep(document);
            application->discardDocument(*document);
        }
        for (UWindow* window : std::vector<UWindow*>(UDesktop::instance()->getWindows())) {
            IPtr<UWindow> held(window);
            window->close();
        }
    }

    IPtr<PSequencerApplication> application =
        IPtr<PSequencerApplication>::adopt(new PSequencerApplication(temp_.native("start.png")));
};

} // namespace vorn::commandsweep
