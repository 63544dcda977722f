// Tests of the menu service of plug-in components: made by its class id, items placed at the end
// of a numbered section, bound to their commands, marked by their owner and removed by owner,
// the menu bar's own interface reached through it, and its refusals.
#include "graphed/uhostmenubar.h"

#include "base/classfactory.h"
#include "graphed/gapp.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/imenu.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/shell/tests/shelltesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Returns a copy, so the text outlives the temporary String it is read from.
std::string text8(const FString& text) { return String(text).text8(); }

// One menu with three sections, a bar holding it and the service made through the class factory.
// The application and the bar are members with initialisers, so both exist before the constructor
// body runs.
class HostMenuBar : public shelltest::ShellTest
{
protected:
    HostMenuBar()
    {
        // "Tools": A, B | C | D
        tools = new UMenu(ConstString("Tools"));
        tools->setName(ConstString("Tools"));
        tools->appendItem(u"A", 1, nullptr);
        tools->appendItem(u"B", 2, nullptr);
        tools->appendSeparator();
        tools->appendItem(u"C", 3, nullptr);
        tools->appendSeparator();
        tools->appendItem(u"D", 4, nullptr);
        // The bar takes over the reference.
        bar->addMenu(tools);
        // The service finds the bar through the controller, which is why clearing it there later
        // makes the calls fail.
        controller().setMenuBar(bar);
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(IHostMenuBar::iid().data()));
        void* face = nullptr;
        EXPECT_NE(made.get(), nullptr);
        // A successful query hands out a reference of its own. It keeps the service alive when
        // made lets go at the end of the constructor, and the destructor releases it.
        if (made && made->queryInterface(IHostMenuBar::iid().data(), &face) == kResultOk)
            service = static_cast<IHostMenuBar*>(face);
    }
    ~HostMenuBar() override
    {
        if (service)
            service->release();
        controller().setMenuBar(nullptr);
    }
    // Lists the menu from top to bottom with "|" for a separator, so one comparison checks both
    // place and order.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < tools->countItems(); ++i)
            out.push_back(tools->getItem(i)->isSeparator() ? "|" : text8(tools->getItem(i)->getTitle()));
        return out;
    }

    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(new UMenuBar());
    UMenu* tools = nullptr;
    IHostMenuBar* service = nullptr;
};

TEST_F(HostMenuBar, ItemsEndTheNumberedSectionOrAreAppended)
{
    ASSERT_NE(service, nullptr);
    // The position counts sections, not items. Position 1 is the section holding C, so "New" lands
    // after C and before the second separator. Position 7 lies past the last section and appends.
    const struct
    {
        int32_t position;
        std::vector<std::string> titles;
    } cases[] = {
        {0, {"A", "B", "New", "|", "C", "|", "D"}},
        {1, {"A", "B", "|", "C", "New", "|", "D"}},
        {2, {"A", "B", "|", "C", "|", "D", "New"}},
        {7, {"A", "B", "|", "C", "|", "D", "New"}},
    };
    for (const auto& c : cases) {
        // The menu is called "Tools"; the odd spelling shows that upper and lower case do not
        // matter in the search.
        EXPECT_EQ(service->insertCommand(42, "tOOLS", u"New", c.position, "Plug", "Run"), kResultOk);
        EXPECT_EQ(titles(), c.titles) << c.position;
        // Brings the menu back to its starting state, so the cases do not depend on each other.
        EXPECT_EQ(service->removeCommands(42, 0, 0), kResultOk);
        EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "|", "C", "|", "D"}));
    }
}

TEST_F(HostMenuBar, TheItemIsBoundToItsCommandWhoseMenuStateIsNotManaged)
{
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->insertCommand(7, "Tools", u"Bounce", 0, "Plug", "Bounce"), kResultOk);
    // Nothing registered this command beforehand, so finding it shows that inserting the item did.
    GCommand* command = GCommandManager::instance()->findCommand("Plug", "Bounce");
    ASSERT_NE(command, nullptr) << "registered";
    EXPECT_EQ(command->getFlags() & GCommand::kMenuStateManaged, 0);
    // A and B have the indices 0 and 1, so an item that ends section 0 is at 2.
    UMenuItem* item = tools->getItem(2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getTarget(), command);
    EXPECT_EQ(text8(item->getName()), "7") << "the owner id";
    EXPECT_TRUE(item->hasFlag(0x100));
    service->removeCommands(7, 0, 0);
}

TEST_F(HostMenuBar, RemovingOneOwnersItemsLeavesTheOthers)
{
    ASSERT_NE(service, nullptr);
    // The largest 64-bit owner id. It would not survive being narrowed or read back as a signed
    // number, and then its two items would not be found for removal.
    const uint64_t big = 18446744073709551615ull;
    service->insertCommand(big, "Tools", u"First", 0, "Plug", "One");
    service->insertCommand(5, "Tools", u"Second", 1, "Plug", "Two");
    service->insertCommand(big, "Tools", u"Third", 9, "Plug", "Three");
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "First", "|", "C", "Second", "|", "D", "Third"}));
    EXPECT_EQ(service->removeCommands(big, 0, 0), kResultOk);
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "|", "C", "Second", "|", "D"}));
    service->removeCommands(5, 0, 0);
}

TEST_F(HostMenuBar, RefusalsAndTheMenuBarsOwnInterface)
{
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->insertCommand(1, "Nowhere", u"X", 0, "Plug", "X"), kInvalidArgument);
    void* found = nullptr;
    // The service hands out the bar's interface, not one of its own, with a reference the caller
    // must release.
    EXPECT_EQ(service->queryInterface(IMenuBar::iid().data(), &found), kResultOk);
    EXPECT_EQ(found, bar->getBarInterface());
    static_cast<FUnknown*>(found)->release();

    controller().setMenuBar(nullptr);
    EXPECT_EQ(service->insertCommand(1, "Tools", u"X", 0, "Plug", "X"), UHostMenuBar::kFailed);
    EXPECT_EQ(service->removeCommands(1, 0, 0), UHostMenuBar::kFailed);
    // Filled with something other than null, so the check below proves that the refused query
    // cleared it.
    found = &found;
    EXPECT_EQ(service->queryInterface(IMenuBar::iid().data(), &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    // Four items and two separators.
    EXPECT_EQ(titles().size(), 6u) << "nothing changed";
}

TEST_F(HostMenuBar, WithoutAGApplicationNothingIsInserted)
{
    ASSERT_NE(service, nullptr);
    // The bar and its menu are still there, so the refusal can only come from the kind of
    // application now running.
    application = nullptr;
    IPtr<UApplication> plain = IPtr<UApplication>::adopt(new UApplication());
    EXPECT_EQ(service->insertCommand(1, "Tools", u"X", 0, "Plug", "X"), UHostMenuBar::kFailed);
    EXPECT_EQ(titles().size(), 6u);
}

} // namespace
} // namespace vorn
