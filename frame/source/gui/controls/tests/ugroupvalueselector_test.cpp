// Tests of the grouped value selector as a user drives it: the rows, clicks on values, on the
// "all" row and on recent combinations, the choice written back when the list closes, the
// recent combinations kept in the user defaults, the space key and the list's size.
#include "gui/controls/ugroupvalueselector.h"

#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr const char* kSection = "GroupValueSelectorTest";

// Four media types as values; the test decides which are offered and whether "all" is explicit.
class MediaTypes : public IGroupValueAccessor
{
public:
    MediaTypes()
    {
        for (const char* name : {"audio", "midi", "video", "marker"}) {
            names.push_back(name);
            values.push_back(IPtr<UIntValue>::adopt(new UIntValue(0, 1)));
        }
    }
    int32_t indexOf(const ConstString& name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (name.compare(ConstString(names[i].c_str())) == 0)
                return int32_t(i);
        return -1;
    }
    bool hasAllRow() override { return true; }
    bool hasRecentCombinations() override { return true; }
    bool keepsExplicitAll() override { return explicitAll; }
    int32_t countValues() override { return int32_t(values.size()); }
    UValue* getValueAt(int32_t index) override { return index >= 0 && index < countValues() ? values[size_t(index)].get() : nullptr; }
    bool isValueOffered(const ConstString& name) override { return hidden.count(name.text8()) == 0; }
    String getValueName(int32_t index) override { return String(ConstString(names[size_t(index)].c_str())); }
    String getValueTitle(int32_t index) override { return String(ConstString(("Type " + names[size_t(index)]).c_str())); }
    String getAllTitle() override { return String(ConstString("All Types")); }
    bool isValueChosen(const ConstString& name) override
    {
        const int32_t i = indexOf(name);
        return i >= 0 && values[size_t(i)]->getInt() != 0;
    }
    void setValueChosen(const ConstString& name, bool chosen) override
    {
        const int32_t i = indexOf(name);
        if (i >= 0)
            values[size_t(i)]->setInt(chosen ? 1 : 0);
    }
    CmObject* getRowIcon(const ConstString&) override { return nullptr; }
    String getCombinationTitle(const ConstString& combination) override { return String(combination); }
    String getDefaultsSection() override { return String(ConstString(kSection)); }

    std::vector<int32_t> chosen() const
    {
        std::vector<int32_t> out;
        for (const auto& value : values)
            out.push_back(value->getInt());
        return out;
    }

    std::vector<std::string> names;
    std::vector<IPtr<UIntValue>> values;
    std::set<std::string> hidden;
    bool explicitAll = true;
};

class GroupValueSelectorTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        FDefaultPool::instance().removeSection(kSection, 0);
    }
    void TearDown() override
    {
        close();
        controltest::ControlTest::TearDown();
        FDefaultPool::instance().removeSection(kSection, 0);
    }
    // Opens the list as the pop-up does: its controller builds and sizes it.
    void open()
    {
        controller_ = IPtr<GroupValueSelectorController>::adopt(new GroupValueSelectorController(&types_));
        auto* node = static_cast<FViewNode*>(FTagNode::createByKind(kTagView));
        node->setName(ConstString("GroupValueSelector"));
        view_ = controller_->createView(node, nullptr);
        delete node;
        ASSERT_NE(view_, nullptr);
        controller_->viewsCreated(view_, nullptr);
        // Tall enough for every row, so that each can be clicked.
        window_->setFrame(URect(kWindowLeft, kWindowTop, kWindowLeft + 400, kWindowTop + 400), false);
        show(view_);
        controller().flushDeferred();
        definition_ = static_cast<GroupValueSelectorDef*>(static_cast<UMatrixView*>(view_)->getDefinition());
    }
    // Closes the list: the choice goes back to the owner.
    void close()
    {
        if (!view_)
            return;
        window_->removeView(view_);
        view_->release();
        view_ = nullptr;
        definition_ = nullptr;
        controller().flushDeferred();
    }
    void clickRow(int32_t row)
    {
        UMatrixClient* client = static_cast<UMatrixView*>(view_)->getMatrixClient();
        URect cell;
        ASSERT_TRUE(client->getCellRect(0, row, cell));
        press(client, UPoint(cell.left + 40, (cell.top + cell.bottom) / 2));
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < definition_->countRows(); ++i)
            out.push_back(definition_->rowAt(i)->getTitle().text8());
        return out;
    }
    std::vector<bool> chosenRows() const
    {
        std::vector<bool> out;
        for (int32_t i = 0; i < definition_->countRows(); ++i)
            out.push_back(definition_->rowAt(i)->isChosen());
        return out;
    }
    // Opens, clicks the value rows (1-based after the "all" row and the recent rows), closes.
    void chooseValues(std::vector<int32_t> valueIndexes)
    {
        open();
        const int32_t first = definition_->countRows() - types_.countValues();
        for (int32_t index : valueIndexes)
            clickRow(first + index);
        close();
    }

    MediaTypes types_;
    IPtr<GroupValueSelectorController> controller_;
    UView* view_ = nullptr;
    GroupValueSelectorDef* definition_ = nullptr;
};

TEST_F(GroupValueSelectorTest, RowsAreAllThenTheValuesAndAllIsChosenWhenNothingIs)
{
    types_.hidden.insert("video");
    open();
    EXPECT_EQ(titles(), (std::vector<std::string>{"All Types", "Type audio", "Type midi", "Type marker"}));
    EXPECT_EQ(chosenRows(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(GroupValueSelectorDef::current(), definition_);
}

TEST_F(GroupValueSelectorTest, ClicksToggleValuesAndTheAllRowClearsThem)
{
    open();
    clickRow(1);
    clickRow(3);
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(std::string(definition_->buildChoiceText().text8()), "audio,video,");
    clickRow(3);
    EXPECT_EQ(std::string(definition_->buildChoiceText().text8()), "audio,");
    clickRow(0);
    EXPECT_EQ(chosenRows(), (std::vector<bool>{true, false, false, false, false}));
    clickRow(2);
    close();
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(GroupValueSelectorTest, EveryValueWithoutAnExplicitAllMeansNone)
{
    types_.explicitAll = false;
    chooseValues({0, 1, 2, 3});
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 0, 0, 0}));
    open();
    EXPECT_TRUE(definition_->getRecent().empty());
}

TEST_F(GroupValueSelectorTest, CombinationsOfTwoOrMoreAreRememberedUpToFour)
{
    chooseValues({0});
    open();
    EXPECT_TRUE(definition_->getRecent().empty()) << "one value is never remembered";
    close();
    types_.values[0]->setInt(0);
    const std::vector<std::vector<int32_t>> picks = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {0, 3}};
    for (const auto& pick : picks) {
        for (const auto& value : types_.values)
            value->setInt(0);
        chooseValues(pick);
    }
    open();
    std::vector<std::string> recent;
    for (const String& text : definition_->getRecent())
        recent.push_back(text.text8());
    EXPECT_EQ(recent, (std::vector<std::string>{"audio,marker,", "video,marker,", "midi,video,", "audio,video,"}));
    // The rows: all, four recent ones, four values chosen as the owner has them.
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, false, false, false, false, true, false, false, true}));
    // A click on a value recomputes which recent row the choice is.
    clickRow(6);
    clickRow(6);
    EXPECT_TRUE(definition_->rowAt(1)->isChosen());
    EXPECT_FALSE(definition_->rowAt(2)->isChosen());
}

TEST_F(GroupValueSelectorTest, ARecentCombinationChoosesTheRowsThatStillExist)
{
    chooseValues({1, 2});
    for (const auto& value : types_.values)
        value->setInt(0);
    types_.hidden.insert("video");
    open();
    ASSERT_EQ(titles()[1], "midi,video,");
    clickRow(1);
    // all, recent, audio, midi, marker.
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, false, false, true, false}));
    close();
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(GroupValueSelectorTest, TheSpaceKeyClicksTheFocusRow)
{
    open();
    auto* list = static_cast<UMatrixView*>(view_);
    list->setFocusRowAndAnchor(2);
    EXPECT_TRUE(definition_->handleKey(UKeyCode(u' ', 7, 0)));
    EXPECT_TRUE(definition_->rowAt(2)->isChosen());
    EXPECT_FALSE(definition_->handleKey(UKeyCode(0, 4, 0)));
}

TEST_F(GroupValueSelectorTest, TheListIsAtLeast218WideAndAsHighAsItsRows)
{
    open();
    auto* list = static_cast<UMatrixView*>(view_);
    EXPECT_EQ(list->getRowHeight(), GroupValueSelectorDef::kDefaultRowHeight);
    EXPECT_EQ(list->getFrameRect().getWidth(), GroupValueSelectorController::kMinimumWidth);
    EXPECT_EQ(list->getHeight(), 5 * GroupValueSelectorDef::kDefaultRowHeight);
    close();
    types_.names[0] = std::string(60, 'w');
    open();
    EXPECT_EQ(static_cast<UMatrixView*>(view_)->getFrameRect().getWidth(), definition_->getWidestRow() + 10);
    EXPECT_GT(definition_->getWidestRow() + 10, GroupValueSelectorController::kMinimumWidth);
}

TEST_F(GroupValueSelectorTest, AChosenRowsSquareTakesTheSelectColour)
{
    open();
    clickRow(1);
    clickRow(3);
    controller().flushDeferred();
    window_->redraw();
    UMatrixClient* client = static_cast<UMatrixView*>(view_)->getMatrixClient();
    auto squareColour = [&](int32_t row) {
        URect cell;
        client->getCellRect(0, row, cell);
        UPoint at(cell.left + cell.getHeight() / 2, (cell.top + cell.bottom) / 2);
        client->localToWindow(at);
        return window_->getNativeWindow()->surface().pixelAt(at.x, at.y) & 0xFFFFFFu;
    };
    EXPECT_EQ(squareColour(1), UColor(1).getRGB());
    EXPECT_EQ(squareColour(2), UColor(7).getRGB());
}

} // namespace
} // namespace vorn
