// Tests of the commands as menus use them: registration, key assignments, hiding, and running
// through the application's "Interpret" and "CanInterpret" answers.
#include "gui/menus/gcommand.h"

#include "collect/fmessage.h"
#include "gui/app/uapplication.h"
#include "gui/tests/activityrecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace {

// An application that interprets the commands of one category.
class InterpretingApplication : public UApplication
{
public:
    // The category is checked before the message, so an action outside "Run", or a message without
    // an action, gets 0 for both questions. "Interpret" records the name, while "CanInterpret"
    // answers 1 and leaves no trace, which lets a test tell asking from running.
    int64_t notify(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action || action->getCategory().compare(ConstString("Run")) != 0)
            return 0;
        if (message->isId("Interpret")) {
            interpreted.push_back(action->getName().text8());
            return 1;
        }
        return message->isId("CanInterpret") ? 1 : 0;
    }
    std::vector<std::string> interpreted;
};

// In a process of its own, where no manager was made yet.
TEST(GCommandManager, PeekAnswersTheManagerOnlyOnceItWasMade)
{
    // The style is a global flag, so it is kept here and put back at the end for the tests that
    // follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child process starts the test program afresh and runs just this test, so a
    // manager made by an earlier test does not exist there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if all the conditions hold. The second peek shows that the first
    // one made nothing, and the last that peek answers the very manager instance() made.
    EXPECT_EXIT(
        {
            const bool noneAtFirst = GCommandManager::peek() == nullptr;
            const bool noneMadeByPeeking = GCommandManager::peek() == nullptr;
            GCommandManager* made = GCommandManager::instance();
            std::exit(noneAtFirst && noneMadeByPeeking && made && GCommandManager::peek() == made ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GCommandManager, AddCommandAnswersTheExistingCommand)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    GCommand* first = manager->addCommand("TestAdd", "One", ConstString("One"), UKeyCode{u'o', 0, 4});
    ASSERT_NE(first, nullptr);
    // Category and name decide which command is meant. The new title does not make a second
    // command, and the empty key code adds no key, as the count of two below shows.
    EXPECT_EQ(manager->addCommand("TestAdd", "One", ConstString("Other"), UKeyCode()), first);
    EXPECT_EQ(manager->findCommand("TestAdd", "One"), first);
    EXPECT_EQ(manager->findCommand("TestAdd", "Two"), nullptr);
    // An empty category is refused with null.
    EXPECT_EQ(manager->addCommand("", "One", ConstString("x"), UKeyCode()), nullptr);
    // Assigning adds to the keys already there, so the answer is the first key, o, followed by p.
    manager->assignKey("TestAdd", "One", UKeyCode{u'p', 0, 4});
    std::vector<UKeyCode> keys = manager->getKeys("TestAdd", "One");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (UKeyCode{u'o', 0, 4}));
    EXPECT_EQ(keys[1], (UKeyCode{u'p', 0, 4}));
}

TEST(GCommand, PageSetupIsNeverHideable)
{
    IPtr<GCommand> pageSetup = IPtr<GCommand>::adopt(new GCommand("File", "PageSetup", ConstString("Page Setup")));
    IPtr<GCommand> other = IPtr<GCommand>::adopt(new GCommand("File", "Export", ConstString("Export")));
    // Both are made optional, so the differing answers below come from the command itself and not
    // from this flag.
    pageSetup->setOptional(true);
    other->setOptional(true);
    EXPECT_FALSE(pageSetup->isHideable());
    EXPECT_TRUE(other->isHideable());
}

TEST(GCommand, MenuMessagesRunThroughTheApplication)
{
    ASSERT_NE(GCommandManager::instance(), nullptr);
    // The application is not handed to the commands; making it is enough for them to find it.
    auto* application = new InterpretingApplication();
    IPtr<GCommand> run = IPtr<GCommand>::adopt(new GCommand("Run", "Go", ConstString("Go")));
    IPtr<GCommand> unknown = IPtr<GCommand>::adopt(new GCommand("Elsewhere", "Go", ConstString("Go")));
    FMessage canSelect("MenuCanSelect");
    EXPECT_EQ(run->notify(&canSelect), 1);
    // The application answers 0 for this category, and the command turns that into -1 for the
    // menu.
    EXPECT_EQ(unknown->notify(&canSelect), -1);
    FMessage select("MenuSelect");
    EXPECT_EQ(run->notify(&select), 1);
    // One entry, although run was notified twice: "MenuCanSelect" asked without running.
    EXPECT_EQ(application->interpreted, std::vector<std::string>{"Go"});
    // Gives back the reference that came with new. The pointer must not be used after this.
    application->release();
    EXPECT_EQ(run->notify(&canSelect), -1) << "no application, nothing runs";
}

TEST(GCommand, RunningAnEnabledCommandIsReportedToActivityObservers)
{
    auto* application = new InterpretingApplication();
    IPtr<GCommand> run = IPtr<GCommand>::adopt(new GCommand("Run", "Go", ConstString("Go Now")));
    IPtr<GCommand> disabled = IPtr<GCommand>::adopt(new GCommand("Run", "Stop", ConstString("Stop")));
    disabled->setEnabled(false);
    {
        // The recorder listens for as long as this block lasts.
        hooktest::ActivityRecorder observer;
        FMessage select("MenuSelect");
        EXPECT_EQ(run->notify(&select), 1);
        // The report is made of category, name and title, which is why the title "Go Now" differs
        // from the name.
        EXPECT_EQ(observer.heard, std::vector<std::string>{"command:Run/Go/Go Now"});
        // The application would interpret this category, so the -1 comes from the disabled state
        // alone.
        EXPECT_EQ(disabled->execute(), -1);
        EXPECT_EQ(observer.heard.size(), 1u) << "a disabled command is not reported";
    }
    // With the last observer gone there is no broadcaster, so the run below takes the path without
    // one.
    EXPECT_EQ(UEventHookService::broadcaster, nullptr);
    FMessage select("MenuSelect");
    EXPECT_EQ(run->notify(&select), 1) << "without observers the command runs as before";
    application->release();
}

} // namespace
} // namespace vorn
