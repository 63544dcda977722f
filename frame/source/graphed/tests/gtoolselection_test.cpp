// Tests of tool selection in the edit controller: one tool per class across units, the tool
// commands with wrap-around and option stepping, the tool value, and the stored tool state.
#include "graphed/geditor.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "gui/menus/gaction.h"
#include "gui/menus/umenu.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

class Arrow : public GTool
{
public:
    VORN_DECLARE_TYPE(Arrow, GTool)
    Arrow() : GTool(ConstString("Arrow")) {}
    CmObject* clone() const override { return new Arrow(*this); }
};

class Pencil : public GTool
{
public:
    VORN_DECLARE_TYPE(Pencil, GTool)
    Pencil() : GTool(ConstString("Pencil")) {}
    CmObject* clone() const override { return new Pencil(*this); }
};

class Eraser : public GTool
{
public:
    VORN_DECLARE_TYPE(Eraser, GTool)
    Eraser() : GTool(ConstString("Eraser")) {}
    CmObject* clone() const override { return new Eraser(*this); }
};

struct ToolSelectionTest : ::testing::Test
{
    void SetUp() override
    {
        editor = IPtr<GEditController>::adopt(new GEditController);
        unit = new GEditUnitController;
        unit->addTool(new Arrow);
        pencil = new Pencil;
        pencil->addOption(ConstString("Line"), 10);
        pencil->addOption(ConstString("Curve"), 20);
        unit->addTool(pencil);
        unit->addTool(new Eraser);
        viewer = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("v")));
        unit->addViewer(viewer.get());
        editor->addUnit(unit);
    }
    bool command(const char* name, bool checkOnly = false)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Tool", name));
        return editor->switchTool(action.get(), checkOnly);
    }
    std::string current() const { return editor->getCurrentTool()->getName().text8(); }

    IPtr<GEditController> editor;
    GEditUnitController* unit = nullptr;
    Pencil* pencil = nullptr;
    IPtr<GViewer> viewer;
};

TEST_F(ToolSelectionTest, AddingAUnitMakesTheFirstToolCurrent)
{
    EXPECT_EQ(current(), "Arrow");
    EXPECT_EQ(editor->getToolValue()->getMax(), 2);
    ASSERT_TRUE(viewer->getTool());
    EXPECT_TRUE(viewer->getTool()->isA("Arrow"));
    EXPECT_EQ(editor->getValue("tool"), editor->getToolValue());
}

TEST_F(ToolSelectionTest, NextAndPreviousWrapAround)
{
    struct { const char* command; const char* expected; } steps[] = {
        {"Previous Tool", "Eraser"}, {"Next Tool", "Arrow"}, {"Next Tool", "Pencil"}, {"Tool 3", "Eraser"},
        {"Tool 10", "Eraser"},       {"Arrow", "Arrow"},
    };
    for (auto step : steps) {
        ASSERT_TRUE(command(step.command)) << step.command;
        EXPECT_EQ(current(), step.expected) << step.command;
        EXPECT_TRUE(viewer->getTool()->isA(step.expected));
    }
    EXPECT_FALSE(command("Lasso"));
}

TEST_F(ToolSelectionTest, ChoosingTheCurrentToolStepsThroughItsOptions)
{
    ASSERT_TRUE(command("Pencil"));
    EXPECT_EQ(viewer->getTool()->getOption(), 10);
    ASSERT_TRUE(command("Pencil"));
    EXPECT_EQ(pencil->getOption(), 20);
    // The viewer's copy follows the option.
    EXPECT_EQ(viewer->getTool()->getOption(), 20);
    ASSERT_TRUE(command("Tool 2"));
    EXPECT_EQ(pencil->getOption(), 10);
    EXPECT_EQ(current(), "Pencil");
}

TEST_F(ToolSelectionTest, CheckingACommandChangesNothing)
{
    EXPECT_TRUE(command("Next Tool", true));
    EXPECT_EQ(current(), "Arrow");
    IPtr<GEditController> empty = IPtr<GEditController>::adopt(new GEditController);
    empty->addUnit(new GEditUnitController);
    IPtr<GAction> next = IPtr<GAction>::adopt(new GAction("Tool", "Next Tool"));
    EXPECT_FALSE(empty->switchTool(next.get(), true));
}

TEST_F(ToolSelectionTest, OneToolPerClassAcrossUnits)
{
    auto* second = new GEditUnitController;
    second->addTool(new Pencil);
    second->addTool(new Arrow);
    editor->addUnit(second);
    std::vector<GTool*> tools;
    ASSERT_TRUE(editor->collectTools(tools, true));
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[1], pencil);
    EXPECT_TRUE(editor->hasUnitWithSeveralTools());
}

TEST_F(ToolSelectionTest, HiddenToolsCountForTheValueButNotForTheToolbox)
{
    auto* second = new GEditUnitController;
    auto* lasso = new GTool(ConstString("Lasso"));
    lasso->setFlags(GTool::kHidden);
    second->addTool(lasso);
    editor->addUnit(second);
    std::vector<GTool*> all;
    std::vector<GTool*> visible;
    editor->collectTools(all, true);
    editor->collectTools(visible, false);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(visible.size(), 3u);
    ASSERT_TRUE(command("Tool 4"));
    EXPECT_EQ(current(), "Lasso");
}

TEST_F(ToolSelectionTest, ToolStateIsStoredAndRestored)
{
    command("Pencil");
    command("Pencil");
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(editor->storeToolState(*state));
    EXPECT_EQ(state->getDoubleValue("SelectedToolIndex"), 1.0);

    command("Arrow");
    pencil->setOptionByIndex(0);
    ASSERT_TRUE(editor->restoreToolState(*state));
    EXPECT_EQ(current(), "Pencil");
    EXPECT_EQ(pencil->getOption(), 20);

    IPtr<FAttributes> beyond = IPtr<FAttributes>::adopt(new FAttributes);
    beyond->setInt("SelectedToolIndex", 9);
    ASSERT_TRUE(editor->restoreToolState(*beyond));
    EXPECT_EQ(current(), "Arrow");
    IPtr<FAttributes> none = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(editor->restoreToolState(*none));
}

TEST_F(ToolSelectionTest, SelectToolMessageAndClassSearch)
{
    IPtr<FMessage> select = IPtr<FMessage>::adopt(new FMessage("Select Tool"));
    select->setInt("Index", 2);
    EXPECT_EQ(editor->notify(select.get()), 1);
    EXPECT_EQ(current(), "Eraser");
    editor->selectToolByClass("Pencil");
    EXPECT_EQ(current(), "Pencil");
    EXPECT_EQ(editor->findToolIndex("Nothing"), 0);
    IPtr<GAction> next = IPtr<GAction>::adopt(new GAction("Tool", "Next Tool"));
    IPtr<FMessage> interpret = IPtr<FMessage>::adopt(new FMessage("Interpret"));
    interpret->setObject("Action", next.get(), false);
    EXPECT_EQ(editor->notify(interpret.get()), 1);
    EXPECT_EQ(current(), "Eraser");
}

TEST_F(ToolSelectionTest, TheToolMenuListsTheVisibleToolsOnlyWhenThereIsAChoice)
{
    editor->getCurrentTool();
    unit->getTool(2)->setFlags(GTool::kHidden);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString("Tools")));
    editor->appendToolMenu(menu.get());
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_STREQ(String(menu->getItem(0)->getTitle()).text8(), "Arrow");
    EXPECT_STREQ(String(menu->getItem(1)->getTitle()).text8(), "Pencil");

    IPtr<GEditController> single = IPtr<GEditController>::adopt(new GEditController);
    auto* alone = new GEditUnitController;
    alone->addTool(new Arrow);
    single->addUnit(alone);
    IPtr<UMenu> empty = IPtr<UMenu>::adopt(new UMenu(ConstString("Tools")));
    single->appendToolMenu(empty.get());
    EXPECT_EQ(empty->countItems(), 0);
}

} // namespace
} // namespace vorn
