// Tests of the custom view setup dialog's controller: the visible and hidden item lists, showing,
// hiding and moving the items the user selected, and the preset sub-controller.
#include "gui/view/ucustomviewsetup.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/umenu.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/ucustomview.h"
#include "storage/fdefaultpool.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

const char* const kSkin = R"(<skin>
<resources>
  <customsettings name="SuPanel">
    <customitem name="SuA" title="Item A"/>
    <customitem name="SuB" title="Item B" style="hidden"/>
    <customitem name="SuC" title="Item C" style="fixed"/>
    <customitem name="SuD" title="Item D" condition="SuNever"/>
    <customitem name="SuE" title="Item E"/>
  </customsettings>
</resources>
<templates>
  <template name="SuA" size="0,0,40,20"/>
  <template name="SuB" size="0,0,30,20"/>
  <template name="SuC" size="0,0,50,20"/>
  <template name="SuD" size="0,0,20,20"/>
  <template name="SuE" size="0,0,10,20"/>
  <template name="CustomViewSetup" size="0,0,280,150">
    <view name="visibleItems" size="0,0,130,120"/>
    <view name="hiddenItems" size="140,0,130,120"/>
  </template>
</templates>
</skin>)";

class CustomViewSetupTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        UIWizard* wizard = UIWizard::getGlobal();
        ASSERT_NE(wizard, nullptr);
        previous_ = wizard->getDescription();
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        ASSERT_NE(description, nullptr);
        wizard->setDescription(description);
        description->release();
        // The panel saves its arrangement when it goes; every case starts from the skin's.
        FDefaultPool::instance().removeSection("SuPanel", 0);
        host_ = IPtr<FController>::adopt(new FController);
        settings_ = IPtr<UCustomViewSettings>::adopt(UCustomViewSettings::createFromSkin("SuPanel"));
        ASSERT_TRUE(settings_);
        panel_ = new UCustomView(URect(0, 160, 10, 170), ConstString("SuPanel"), settings_, host_);
        show(panel_);
        setup_ = IPtr<UCustomViewSetupController>::adopt(new UCustomViewSetupController(settings_));
        dialog_ = wizard->createView(UCustomViewSetupController::kTemplateName, setup_);
        ASSERT_NE(dialog_, nullptr);
        show(dialog_);
        ASSERT_NE(setup_->getVisibleList(), nullptr);
        ASSERT_NE(setup_->getHiddenList(), nullptr);
    }
    void TearDown() override
    {
        controltest::ControlTest::TearDown();
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(previous_);
        if (previous_)
            previous_->release();
        FDefaultPool::instance().removeSection("SuPanel", 0);
    }

    static std::vector<std::string> rows(UCustomItemListDef* list)
    {
        std::vector<std::string> titles;
        for (int32_t row = 0; row < list->getMatrixView()->getRowCount(); ++row)
            titles.push_back(list->itemAt(row)->title.text8());
        return titles;
    }
    static std::vector<std::string> childNames(const UView* view)
    {
        std::vector<std::string> names;
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            names.push_back(child->getName().text8());
        return names;
    }
    // Clicks the row of the list as the user selects it.
    void clickRow(UCustomItemListDef* list, int32_t row)
    {
        UMatrixClient* client = list->getMatrixView()->getMatrixClient();
        URect cell;
        ASSERT_TRUE(client->getCellRect(0, row, cell));
        press(client, UPoint(cell.left + 5, (cell.top + cell.bottom) / 2));
    }
    void push(const char* name)
    {
        UValue* value = setup_->getValue(name);
        ASSERT_NE(value, nullptr) << name;
        value->editInt(1);
        controller().flushDeferred();
    }

    UIDescription* previous_ = nullptr;
    IPtr<FController> host_;
    IPtr<UCustomViewSettings> settings_;
    IPtr<UCustomViewSetupController> setup_;
    UCustomView* panel_ = nullptr;
    UView* dialog_ = nullptr;
};

TEST_F(CustomViewSetupTest, TheListsHoldTheMovableAvailableItems)
{
    EXPECT_EQ(rows(setup_->getVisibleList()), (std::vector<std::string>{"Item A", "Item E"}));
    EXPECT_EQ(rows(setup_->getHiddenList()), (std::vector<std::string>{"Item B"}));
    EXPECT_EQ(setup_->getVisibleList()->itemAt(2), nullptr);
}

TEST_F(CustomViewSetupTest, ShowAndHideToggleTheSelectedItems)
{
    clickRow(setup_->getHiddenList(), 0);
    push("showItems");
    EXPECT_EQ(rows(setup_->getVisibleList()), (std::vector<std::string>{"Item A", "Item B", "Item E"}));
    EXPECT_TRUE(rows(setup_->getHiddenList()).empty());
    EXPECT_EQ(childNames(panel_), (std::vector<std::string>{"SuA", "SuB", "SuC", "SuE"}));

    clickRow(setup_->getVisibleList(), 2);
    push("hideItems");
    EXPECT_EQ(rows(setup_->getHiddenList()), (std::vector<std::string>{"Item E"}));
    EXPECT_EQ(childNames(panel_), (std::vector<std::string>{"SuA", "SuB", "SuC"}));
}

TEST_F(CustomViewSetupTest, MovesGoPastTheNeighbourAndKeepTheSelection)
{
    clickRow(setup_->getVisibleList(), 0);
    push("moveDown");
    EXPECT_EQ(rows(setup_->getVisibleList()), (std::vector<std::string>{"Item E", "Item A"}));
    EXPECT_EQ(setup_->getVisibleList()->getMatrixView()->getSelectedRow(), 1);
    EXPECT_EQ(childNames(panel_), (std::vector<std::string>{"SuC", "SuE", "SuA"}));

    // The last row cannot go down, the first cannot go up.
    push("moveDown");
    EXPECT_EQ(rows(setup_->getVisibleList()), (std::vector<std::string>{"Item E", "Item A"}));
    clickRow(setup_->getVisibleList(), 0);
    push("moveUp");
    EXPECT_EQ(rows(setup_->getVisibleList()), (std::vector<std::string>{"Item E", "Item A"}));
}

TEST_F(CustomViewSetupTest, ThePresetSubControllerIsMadeOnceForNamedSettings)
{
    IController* presets = setup_->getSubController("Preset");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(setup_->getSubController("Preset"), presets);
    EXPECT_EQ(setup_->getSubController("preset"), nullptr);
    auto* unnamed = new UCustomViewSettings(ConstString(""), ConstString(""));
    IPtr<UCustomViewSetupController> other = IPtr<UCustomViewSetupController>::adopt(new UCustomViewSetupController(unnamed));
    unnamed->release();
    EXPECT_EQ(other->getSubController("Preset"), nullptr);
}

TEST_F(CustomViewSetupTest, TheMenuOffersTheSetupWhenTheSkinHasItsTemplate)
{
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(settings_->buildMenu());
    UMenuItem* entry = menu->findItemByTag(UCustomViewSettings::kSetupTag);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->getTitle().text8()), "Setup...");
}

} // namespace
} // namespace vorn
